// Runs one example image on its simulated board for a stretch of virtual time and prints what a
// person would look at. Each run is its own process, so static state starts fresh as after reset.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/bench.h"
#include "sim/board.h"
#include "sim/card_image.h"
#include "sim/cpu.h"
#include "sim/devices/graphic_panel.h"
#include "sim/devices/sd_card.h"
#include "sim/flash.h"

// Called inside main's try block, because a run can end in two ways: this function returns, or a
// sim::Stop is thrown out of it.
int norvo_image_main(void);          // the example's main, renamed for the host build
void configure_board(sim::Board&);   // the image's wiring

namespace {

// Set by --card while the options are parsed, before the board is built; stays empty when no card
// was given, and the code below tests for that.
std::string card_file;

void usage() {
    std::fprintf(stderr,
                 "usage: %s [--time T] [--at \"T PART ACTION [ARGS]\"]... [--script FILE] [--record FILE] [--flash FILE]\n"
                 "       [--card FILE] [--png FILE] [--bench FD] [--chip FILE.elf [--no-wait-skip]]\n"
                 "  T is a time such as 5s, 250ms, 40us or 1000cyc (default 1s)\n"
                 "  --flash: the program flash as a raw little-endian image, read at the start when FILE\n"
                 "  exists (erased flash otherwise) and written back at the end, so that a second run\n"
                 "  boots with what the first one programmed\n"
                 "  --card: an SD card image (a raw disk image from sector 0, such as mkfs.fat makes) in\n"
                 "  the board's card socket from power-up; the card writes into it, so after the run it\n"
                 "  holds what the program wrote (mdir -i FILE ::, or mount it)\n"
                 "  --png: the glass of the board's graphic panel at the end of the run as a picture\n"
                 "  (FILE for the first panel, FILE with -<part> before .png for the others)\n"
                 "  --bench FD: one board of a bench, run in lock-step by the bench runner over FD\n"
                 "  --chip: run this board with the chip image FILE.elf executed instruction by instruction\n"
                 "  in place of the host program; the image goes into flash over what --flash read\n"
                 "  --no-wait-skip: with --chip, execute every instruction of the loops that only poll the core\n"
                 "  timer and of the idle loop (by default virtual time jumps over them, with the same results)\n",
                 NORVO_IMAGE_NAME);
}

// A bad option or input ends the run before it starts, naming what was wrong.
[[noreturn]] void refuse(const std::string& message) {
    // std::exit is not an exception, so a refusal from inside main's try block skips its handlers
    // and ends the process with status 2. It also skips the destructors of main's locals, so no
    // flash, picture or report is written.
    std::fprintf(stderr, "%s: %s\n", NORVO_IMAGE_NAME, message.c_str());
    std::exit(2);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A script line with where it came from, for the message when it is refused.
struct ScriptLine {
    // origin is used for messages only; text is the line exactly as given, which Board::script
    // splits itself.
    std::string origin, text;
};

// Accepts the text only if the whole of it is one non-negative number: "3" gives 3, while "3x"
// stops at end = 1 of 2 characters and is refused, as is "-1".
int file_descriptor(const std::string& text) {
    std::size_t end = 0;
    int fd = -1;
    // std::stoi throws invalid_argument for text without a number and out_of_range for one too
    // large. Both are logic_errors, and end = 0 sends them to the same refusal as trailing
    // characters.
    try {
        fd = std::stoi(text, &end);
    } catch (const std::logic_error&) {
        end = 0;
    }
    if (end == 0 || end != text.size() || fd < 0) refuse("--bench: " + quoted(text) + " is not a file descriptor");
    return fd;
}

// A chip image runs on its own board only: another image's code would drive this board's pins and
// buses as that image's board wires them.
sim::ElfImage board_image(const std::string& path) {
    sim::ElfImage image = sim::ElfImage::read(path);
    // Tested before the comparison below, so that a file without a note gets its own message and
    // not one that names an empty image. Both errors leave as exceptions, which main prints before
    // it returns 2.
    if (image.name.empty()) throw std::runtime_error(path + ": no image note: not a chip image of this build");
    if (image.name != NORVO_IMAGE_NAME || image.processor != NORVO_SIM_PART)
        throw std::runtime_error(path + ": the chip image of " + image.name + " (" + image.processor + "), not of this board's " +
                                 NORVO_IMAGE_NAME + " (" + NORVO_SIM_PART + ")");
    return image;
}

}  // namespace

// The reference is to a static of this process, so it stays valid for the whole run.
const std::string& sim::card_image_file() { return card_file; }

// Options are parsed in full before the board exists, so --flash, --card and --chip may come in
// any order. Script lines keep their command-line order, with --at and --script mixed as given.
// The exit status is 0 for a finished run, 2 for a refusal or an error and 3 for a stop by fault.
int main(int argc, char** argv) {
    std::string time = "1s", record, flash_file, png_file, chip_file;
    bool skip_waits = true;
    std::vector<ScriptLine> script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, which is why i is captured by reference:
        // the loop then goes on after the value and does not read it as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) refuse(arg + " needs a value (--help lists the options)");
            return argv[++i];
        };
        if (arg == "--time") {
            time = value();
        } else if (arg == "--at") {
            const std::string line = value();
            script.push_back({"--at " + quoted(line), line});
        } else if (arg == "--script") {
            const std::string file = value();
            std::ifstream in(file);
            if (!in) refuse("--script: cannot read " + quoted(file));
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                // Counted before blank and # lines are skipped, so the number in a message is the
                // line's number in the file.
                ++number;
                // With \r in the set, an empty line of a file with CRLF line ends counts as blank
                // too.
                const std::size_t first = line.find_first_not_of(" \t\r");
                if (first == std::string::npos || line[first] == '#') continue;
                script.push_back({"--script " + file + " line " + std::to_string(number), line});
            }
        } else if (arg == "--record") {
            record = value();
        } else if (arg == "--png") {
            png_file = value();
        } else if (arg == "--flash") {
            flash_file = value();
        } else if (arg == "--card") {
            card_file = value();
        } else if (arg == "--chip") {
            chip_file = value();
        } else if (arg == "--no-wait-skip") {
            skip_waits = false;
        } else if (arg == "--bench") {
            sim::bench::open(file_descriptor(value()));
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            refuse("unknown option " + quoted(arg));
        }
    }
    // The record is opened before the run, so that a path that cannot be written is said at once.
    std::ofstream record_file;
    if (!record.empty()) {
        record_file.open(record);
        if (!record_file) refuse("--record: cannot write " + quoted(record));
    }

    sim::Board board(sim::part_named(NORVO_SIM_PART), NORVO_SIM_CRYSTAL_HZ);
    // A placeholder: the reason and message are read only when stopped is true, and by then the
    // handler has overwritten them.
    sim::Stop stop{sim::Stop::Reason::idle, 0, ""};
    bool stopped = false;
    // Declared after the board, so it is destroyed first; it is built on the board's chip.
    std::unique_ptr<sim::Cpu> cpu;
    try {
        // A missing file is no error here, as a first run has none yet. This load must come before
        // the chip image is placed, or the old contents would overwrite the new program.
        if (!flash_file.empty() && std::ifstream(flash_file)) board.chip().get<sim::Flash>().load(flash_file);
        if (!chip_file.empty()) {
            cpu = std::make_unique<sim::Cpu>(board.chip(), board_image(chip_file));
            cpu->set_skip_waits(skip_waits);
        }
        // The parts exist only from here on, so the socket and panel checks and the script lines,
        // which look parts up by name, have to follow.
        configure_board(board);
        sim::bench::join(board);
        if (!card_file.empty() && board.parts_of<sim::SdCard>().empty()) refuse("--card: this board has no card socket");
        if (!png_file.empty() && board.parts_of<sim::GraphicPanel>().empty()) refuse("--png: this board has no graphic panel");
        for (const ScriptLine& line : script) {
            // Catches what can be told from the line itself, such as a bad time or an unknown
            // part, and adds its origin. The action and its arguments are tried only when the
            // scheduled time comes.
            try {
                board.script(line.text);
            } catch (const std::invalid_argument& e) {
                refuse(line.origin + ": " + e.what());
            }
        }
        try {
            board.set_time_budget(sim::parse_time(board.chip(), time));
        } catch (const std::invalid_argument& e) {
            refuse("--time: " + std::string(e.what()));
        }
        // Throwing the result brings a chip run to the same sim::Stop handler as a stop thrown out
        // of the host program, so everything after it serves both.
        if (cpu) throw cpu->run();
        norvo_image_main();
    } catch (const sim::Stop& s) {
        stop = s;
        stopped = true;
    } catch (const std::exception& e) {
        // Reached for instance by a chip image of another board. The run then ends without saving
        // flash or printing a report, and a --record file, already opened, stays empty.
        std::fprintf(stderr, "%s: %s\n", NORVO_IMAGE_NAME, e.what());
        return 2;
    }
    sim::bench::leave();

    // Done after any sim::Stop, a fault included, so the file holds what was programmed up to that
    // moment.
    if (!flash_file.empty()) {
        try {
            board.chip().get<sim::Flash>().save(flash_file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", NORVO_IMAGE_NAME, e.what());
            return 2;
        }
    }

    if (!png_file.empty()) {
        try {
            const auto panels = board.parts_of<sim::GraphicPanel>();
            for (std::size_t i = 0; i < panels.size(); ++i) {
                std::string path = png_file;
                // With --png out.png, a second panel named aux goes to out-aux.png. If the name
                // has no .png, rfind gives npos, substr keeps all of it and the suffix is simply
                // appended.
                if (i > 0) path = path.substr(0, path.rfind(".png")) + "-" + panels[i]->name() + ".png";
                panels[i]->write_png(path);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", NORVO_IMAGE_NAME, e.what());
            return 2;
        }
    }

    // The text is collected once, so standard output and the record file get identical bytes.
    std::ostringstream out;
    char head[256];
    // The fields are image, part, crystal frequency in Hz, virtual seconds at the end and the
    // reason the run ended, with "main returned" when no stop was thrown.
    std::snprintf(head, sizeof head, "run %s %s %u %.9f %s\n", NORVO_IMAGE_NAME, NORVO_SIM_PART,
                  board.chip().crystal_hz(), board.chip().seconds(board.chip().now()),
                  stopped ? sim::to_string(stop.reason) : "main returned");
    out << head;
    if (stopped && !stop.message.empty()) out << "note " << stop.message << "\n";
    board.report(out);
    board.chip().report_restarts(out);
    std::cout << out.str();
    if (record_file.is_open()) record_file << out.str();
    // Only a fault gives 3; other stops, and a main that returned, count as success.
    return stopped && stop.reason == sim::Stop::Reason::fault ? 3 : 0;
}

// Spawns an image's host executable and parses its report.
#include "sim/image_run.h"

#include "sim/process.h"

#include <sstream>
#include <stdexcept>

#if !defined(NORVO_HOST_IMAGES_DIR) || !defined(NORVO_CHIP_IMAGES_DIR)
#error "NORVO_HOST_IMAGES_DIR and NORVO_CHIP_IMAGES_DIR must name the folders of the host and chip images"
#endif

namespace sim {

std::vector<std::vector<std::string>> ImageRun::lines(const std::string& kind, const std::string& part_name) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& r : records)
        if (r.size() >= 2 && r[0] == kind && r[1] == part_name) found.push_back(r);
    return found;
}

// Fields 3, 4 and 5 of a record hold the state, an integer and a decimal number; at() throws on a
// record that is too short.
std::vector<LedChange> ImageRun::led(const std::string& name) const {
    std::vector<LedChange> changes;
    for (const auto& r : lines("led", name))
        changes.push_back({std::stoull(r.at(4)), std::stod(r.at(5)), r.at(3) == "on"});
    return changes;
}

std::string chip_image_path(const std::string& image) { return std::string(NORVO_CHIP_IMAGES_DIR) + "/" + image + ".elf"; }

ImageRun run_image(const std::string& image, const RunOptions& options) {
    const std::string record = temporary_file();
    std::vector<std::string> args = image_command(image, NORVO_HOST_IMAGES_DIR, NORVO_CHIP_IMAGES_DIR);
    args.insert(args.end(), {"--time", options.time, "--record", record});
    if (!options.flash.empty()) {
        args.push_back("--flash");
        args.push_back(options.flash);
    }
    if (!options.card.empty()) {
        args.push_back("--card");
        args.push_back(options.card);
    }
    for (const auto& line : options.script) {
        args.push_back("--at");
        args.push_back(line);
    }
    // The report goes to the record file; the test's output stays quiet.
    const int exit_code = wait_exit(start_quiet(args));
    ImageRun run = read_report(take_file(record));
    run.exit_code = exit_code;
    if (run.image.empty())
        throw std::runtime_error("image " + image + " left no report (exit " + std::to_string(exit_code) + ")");
    check_restarts(run, options.restarts);
    return run;
}

void check_restarts(const ImageRun& run, int expected) {
    if (run.restarts < 0) throw std::runtime_error("image " + run.image + " reported no restart count:\n" + run.text);
    if (run.restarts <= expected) return;
    std::string lines;
    for (const auto& r : run.records)
        if (r[0] == "restart") {
            for (const auto& f : r) lines += " " + f;
            lines += "\n";
        }
    throw std::runtime_error("image " + run.image + " restarted " + std::to_string(run.restarts) + " time(s), the test expects " +
                             (expected ? "at most " + std::to_string(expected) : "none") + ":\n" + lines);
}

ImageRun read_report(const std::string& text) {
    ImageRun run;
    run.text = text;
    std::istringstream lines(run.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> r;
        for (std::string f; fields >> f;) r.push_back(f);
        if (r.empty()) continue;
        if (r[0] == "run" && r.size() >= 6) {
            run.image = r[1];
            run.part = r[2];
            run.crystal_hz = static_cast<unsigned>(std::stoul(r[3]));
            run.ran_seconds = std::stod(r[4]);
            run.ended = line.substr(line.find(r[5], line.find(r[4]) + r[4].size()));
        }
        if (r[0] == "restarts" && r.size() == 2) run.restarts = std::stoi(r[1]);
        run.records.push_back(std::move(r));
    }
    return run;
}

}  // namespace sim

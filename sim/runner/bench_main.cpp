// Runs a bench: several example images, each in its own process with its own board, in lock-step
// on one virtual time, joined by one radio air and by wires between their I2C or SPI modules.
//
// The lock-step. Every board reports where it stands (now), the earliest moment at which a
// message of its own could act on another board (out), and the least time its messages leave the
// other side for a hardware answer (lead: 130 us for a radio frame's acknowledge, one half SCL
// bit for an I2C acknowledge, an SPI byte less half a bit for the slave's byte). From these and
// from the messages still to act, the runner works out for each board the earliest time E at
// which it could act on another: E_i = min(out_i, answers board i owes, E_j + lead_j for every
// board j it is joined to). A board is granted up to the smallest E of the boards joined to it,
// so nothing can reach it in a past it has already run; a message that would is a fault of the
// bench ("lost step"), not a silent difference.
//
// What that makes the quantum: on an idle radio bench 130 us plus the shortest frame (the
// settling into TX before any frame starts, then the frame itself, which acts when it ends),
// 142.5 us; a frame in flight or a settling already under way shortens it to that frame's end.
// An I2C master's board may end a condition or a byte at any moment, so its slave follows it
// exactly and the master runs one half SCL bit ahead (5 us at the examples' divider); an SPI
// master runs one byte less half a bit ahead of its slave. A run therefore gives the same result
// every time, whatever the host does.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bench/channel.h"
#include "sim/bench_lockstep.h"
#include "sim/bench.h"
#include "sim/process.h"
#include "sim/time.h"

#ifndef NORVO_HOST_IMAGES_DIR
#error "NORVO_HOST_IMAGES_DIR must name the folder of the host images"
#endif

namespace {

using sim::bench::LineChannel;
using sim::bench::never;
using sim::bench::Ps;
using sim::bench::ps_text;

struct Wire {
    std::string name;  // "i2c1", "spi1" ...
    std::size_t master, slave;
};

struct Message {
    Ps effect, reply_at;
    std::size_t from;
    std::size_t order;  // as it came in
    std::string body;   // "<kind> <fields...>"
};

struct Board {
    std::string label, image;
    std::vector<std::string> script;
    std::string record;
    pid_t pid = -1;
    std::unique_ptr<LineChannel> channel;
    bool alive = true, radio = false;
    Ps now = 0, out = 0, lead = never, granted = 0;
    std::vector<Message> outbox;                 // sent in the last round
    std::vector<std::pair<Ps, Ps>> owed;         // effect and reply_at of messages it may still answer
    std::string inbox;                           // lines for its next grant
};

struct Bench {
    std::vector<Board> boards;
    std::vector<Wire> wires;
    std::string time = "1s";
    std::string record;
};

void usage() {
    std::fprintf(stderr,
                 "usage: bench [FILE] [--board LABEL=IMAGE]... [--wire \"KIND MASTER SLAVE\"]... [--time T]\n"
                 "             [--at \"T BOARD.PART ACTION [ARGS]\"]... [--record FILE]\n"
                 "  FILE: a bench file, one statement a line ('#' starts a comment):\n"
                 "    board LABEL IMAGE          a board running the host image IMAGE\n"
                 "    wire KIND MASTER SLAVE     i2c1, i2c2 (SCL and SDA) or spi1, spi2 (SCK, SDO to SDI)\n"
                 "                               between the master's module and the slave's\n"
                 "    time T                     how long to run (default 1s)\n"
                 "    at T BOARD.PART ACTION ... a scripted action on one board, as the image runner's --at\n"
                 "  Every nRF24L01 on the bench is on one air. BOARD.BENCH lose N loses the next N packets\n"
                 "  that board sends. The report is each board's report, every line prefixed by its label.\n");
}

std::size_t board_index(const Bench& bench, const std::string& label) {
    for (std::size_t i = 0; i < bench.boards.size(); ++i)
        if (bench.boards[i].label == label) return i;
    throw std::invalid_argument("no board labelled " + label);
}

void add_board(Bench& bench, const std::string& label, const std::string& image) {
    for (const Board& b : bench.boards)
        if (b.label == label) throw std::invalid_argument("two boards labelled " + label);
    if (label.empty() || label == "bench" || label.find('.') != std::string::npos) throw std::invalid_argument("bad board label: " + label);
    Board board;
    board.label = label;
    board.image = image;
    bench.boards.push_back(std::move(board));
}

// A statement with where it came from ("sim/bench/radio.bench line 4", "--wire"), for the message
// when it is refused.
struct Source {
    std::string origin, text;
};

// Kept as text until every board is known.
struct Statements {
    std::vector<Source> wires, actions;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The words of a statement, exactly `count` of them.
std::vector<std::string> words(const std::string& text, std::size_t count, const std::string& form) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.size() < count) throw std::invalid_argument(quoted(text) + ": give " + form);
    if (w.size() > count) throw std::invalid_argument(quoted(text) + ": " + form + ", and nothing after it");
    return w;
}

// The bench's own time: every board runs it, each at its own crystal, so it is given in seconds
// (a number of cycles would be another length on each board).
void check_bench_time(const std::string& text) {
    if (sim::parse_time_text(text).cycles) throw std::invalid_argument(quoted(text) + ": give the bench's time in s, ms, us or ns");
}

void statement(Bench& bench, Statements& later, const std::string& origin, const std::string& line) {
    std::istringstream in(line);
    std::string what;
    if (!(in >> what) || what[0] == '#') return;
    std::string rest;
    std::getline(in, rest);
    const std::size_t first = rest.find_first_not_of(' ');
    rest = first == std::string::npos ? "" : rest.substr(first);
    if (what == "board") {
        const auto w = words(rest, 2, "board LABEL IMAGE");
        add_board(bench, w[0], w[1]);
    } else if (what == "wire") {
        later.wires.push_back({origin, rest});
    } else if (what == "time") {
        bench.time = words(rest, 1, "time T").at(0);
        check_bench_time(bench.time);
    } else if (what == "at") {
        later.actions.push_back({origin, rest});
    } else {
        throw std::invalid_argument("not a bench statement: " + quoted(line));
    }
}

// Runs `step`, giving its refusal the origin of what it refused.
template <class Step>
void from(const std::string& origin, Step step) {
    try {
        step();
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(origin + ": " + e.what());
    }
}

void resolve(Bench& bench, const Statements& later) {
    for (const Source& source : later.wires) from(source.origin, [&] {
        const auto w = words(source.text, 3, "wire KIND MASTER SLAVE");
        Wire wire;
        wire.name = w[0];
        if (wire.name != "i2c1" && wire.name != "i2c2" && wire.name != "spi1" && wire.name != "spi2")
            throw std::invalid_argument("no such wire: " + wire.name + " (i2c1, i2c2, spi1 or spi2)");
        wire.master = board_index(bench, w[1]);
        wire.slave = board_index(bench, w[2]);
        if (wire.master == wire.slave) throw std::invalid_argument("a wire joins two boards: " + quoted(source.text));
        for (const Wire& other : bench.wires)
            if (other.name == wire.name && (other.master == wire.master || other.slave == wire.slave ||
                                            other.master == wire.slave || other.slave == wire.master))
                throw std::invalid_argument("a board's " + wire.name + " is on two wires");
        bench.wires.push_back(wire);
    });
    // "T BOARD.PART ACTION ..." becomes that board's "T PART ACTION ...".
    for (const Source& source : later.actions) from(source.origin + " " + quoted(source.text), [&] {
        std::istringstream f(source.text);
        std::string when, target;
        if (!(f >> when >> target)) throw std::invalid_argument("an action needs a time and BOARD.PART");
        sim::parse_time_text(when);
        const std::size_t dot = target.find('.');
        if (dot == std::string::npos) throw std::invalid_argument("an action names BOARD.PART");
        std::string rest;
        std::getline(f, rest);
        bench.boards[board_index(bench, target.substr(0, dot))].script.push_back(when + " " + target.substr(dot + 1) + rest);
    });
}

bool joined(const Bench& bench, std::size_t i, std::size_t j) {
    if (i == j) return false;
    if (bench.boards[i].radio && bench.boards[j].radio) return true;
    for (const Wire& w : bench.wires)
        if ((w.master == i && w.slave == j) || (w.master == j && w.slave == i)) return true;
    return false;
}

// Every board's image is there before any board starts.
void check_images(const Bench& bench) {
    for (const Board& b : bench.boards) {
        const std::vector<std::string> args = sim::image_command(b.image, NORVO_HOST_IMAGES_DIR, NORVO_CHIP_IMAGES_DIR);
        for (std::size_t i = 0; i < args.size(); ++i)
            if ((i == 0 && access(args[i].c_str(), X_OK) != 0) || (i > 0 && args[i - 1] == "--chip" && access(args[i].c_str(), R_OK) != 0))
                throw std::invalid_argument("board " + b.label + ": no image " + quoted(b.image) + " (" + args[i] + ")");
    }
}

void spawn(Bench& bench) {
    check_images(bench);
    for (std::size_t i = 0; i < bench.boards.size(); ++i) {
        Board& b = bench.boards[i];
        b.record = sim::temporary_file();
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair failed");
        // On the chip backend every board runs its chip image.
        std::vector<std::string> args = sim::image_command(b.image, NORVO_HOST_IMAGES_DIR, NORVO_CHIP_IMAGES_DIR);
        args.insert(args.end(), {"--time", bench.time, "--record", b.record, "--bench", std::to_string(pair[1])});
        for (const std::string& line : b.script) {
            args.push_back("--at");
            args.push_back(line);
        }
        const pid_t child = sim::start_quiet(args, pair[1]);
        close(pair[1]);
        b.pid = child;
        b.channel = std::make_unique<LineChannel>(pair[0]);
        std::string set_up;
        for (const Wire& w : bench.wires) {
            if (w.master == i) set_up += "wire " + w.name + " master\n";
            if (w.slave == i) set_up += "wire " + w.name + " slave\n";
        }
        b.channel->send(set_up + "go\n");
    }
}

// Reads one board's lines up to its report or its goodbye.
void collect(Board& b, std::size_t index, std::size_t& order) {
    b.outbox.clear();
    for (std::string line;;) {
        if (!b.channel->read_line(line))
            throw std::runtime_error(b.label + " (" + b.image + ") stopped on an error of its own, which it gave above");
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "h") {
            int radios = 0;
            in >> radios;
            b.radio = radios > 0;
        } else if (tag == "m") {
            std::string effect, reply_at, body;
            in >> effect >> reply_at;
            std::getline(in, body);
            b.outbox.push_back({sim::bench::parse_ps(effect), sim::bench::parse_ps(reply_at), index, order++, body.substr(1)});
        } else if (tag == "s") {
            std::string now, out, lead;
            in >> now >> out >> lead;
            b.now = sim::bench::parse_ps(now);
            b.out = sim::bench::parse_ps(out);
            b.lead = sim::bench::parse_ps(lead);
            return;
        } else if (tag == "e") {
            b.alive = false;
            return;
        } else if (tag == "f") {  // the board cannot take its place on the bench
            std::string why;
            std::getline(in, why);
            throw std::runtime_error(b.label + " (" + b.image + "):" + why);
        } else {
            throw std::runtime_error(b.label + ": unexpected line from the board: " + line);
        }
    }
}

void deliver(Bench& bench, std::size_t to, const Message& m, const std::string& body) {
    Board& b = bench.boards[to];
    if (!b.alive) return;
    if (m.effect < b.granted)
        throw std::runtime_error("lost step: a message from " + bench.boards[m.from].label + " would act on " + b.label +
                                 " at " + ps_text(m.effect) + " ps, before " + ps_text(b.granted) + " ps where it already stands");
    b.inbox += "m " + ps_text(m.effect) + " " + ps_text(m.reply_at) + " " + body + "\n";
    if (m.reply_at != never) b.owed.emplace_back(m.effect, m.reply_at);
}

// A frame goes to every other board on the air, an acknowledge to the frame's sender, a wire's
// traffic to the other end of the wire.
std::size_t route(Bench& bench) {
    std::vector<Message> all;
    for (Board& b : bench.boards) all.insert(all.end(), b.outbox.begin(), b.outbox.end());
    std::sort(all.begin(), all.end(), [](const Message& a, const Message& b) {
        if (a.effect != b.effect) return a.effect < b.effect;
        if (a.from != b.from) return a.from < b.from;
        return a.order < b.order;
    });
    for (const Message& m : all) {
        std::istringstream in(m.body);
        std::string kind;
        in >> kind;
        std::string rest;
        std::getline(in, rest);
        if (kind == "frame") {
            for (std::size_t j = 0; j < bench.boards.size(); ++j)
                if (j != m.from && bench.boards[j].radio) deliver(bench, j, m, "frame " + std::to_string(m.from) + rest);
        } else if (kind == "ack") {
            std::size_t to = 0;
            std::string at;
            std::istringstream f(rest);
            f >> to >> at;
            if (to < bench.boards.size()) deliver(bench, to, m, "ack " + at);
        } else {
            bool sent = false;
            for (const Wire& w : bench.wires) {
                if (w.name != kind || (w.master != m.from && w.slave != m.from)) continue;
                deliver(bench, w.master == m.from ? w.slave : w.master, m, m.body);
                sent = true;
            }
            if (!sent) throw std::runtime_error(bench.boards[m.from].label + " sent on no wire: " + m.body);
        }
    }
    return all.size();
}

// The grants: see the top of the file.
void grant(Bench& bench) {
    const std::size_t n = bench.boards.size();
    std::vector<sim::bench::Standing> standing(n);
    std::vector<std::vector<bool>> links(n, std::vector<bool>(n));
    for (std::size_t i = 0; i < n; ++i) {
        Board& b = bench.boards[i];
        // Answers to messages it has run past are in its outbox already.
        std::erase_if(b.owed, [&](const std::pair<Ps, Ps>& o) { return o.first < b.now; });
        standing[i] = {b.alive, b.out, b.lead, never};
        for (const auto& o : b.owed) standing[i].owed = std::min(standing[i].owed, o.second);
        for (std::size_t j = 0; j < n; ++j) links[i][j] = joined(bench, i, j);
    }
    const std::vector<Ps> g = sim::bench::grants(standing, links);
    for (std::size_t i = 0; i < n; ++i) {
        Board& b = bench.boards[i];
        if (!b.alive) continue;
        b.granted = std::max(b.granted, g[i]);
        b.channel->send(b.inbox + "g " + ps_text(g[i]) + "\n");
        b.inbox.clear();
    }
}

int run(Bench& bench) {
    // The record is opened before the boards start, so that a path that cannot be written is said at once.
    std::ofstream record;
    if (!bench.record.empty()) {
        record.open(bench.record);
        if (!record) throw std::invalid_argument("--record: cannot write " + quoted(bench.record));
    }
    spawn(bench);
    std::size_t order = 0, rounds = 0, messages = 0, stuck = 0;
    std::vector<Ps> before(bench.boards.size(), never);
    for (;;) {
        for (std::size_t i = 0; i < bench.boards.size(); ++i)
            if (bench.boards[i].alive) collect(bench.boards[i], i, order);
        const std::size_t routed = route(bench);
        messages += routed;
        bool any = false, moved = routed > 0;
        for (std::size_t i = 0; i < bench.boards.size(); ++i) {
            const Board& b = bench.boards[i];
            const Ps at = b.alive ? b.now : never;
            moved = moved || at != before[i];
            before[i] = at;
            any = any || b.alive;
        }
        if (!any) break;
        stuck = moved ? 0 : stuck + 1;
        if (stuck > 2) throw std::runtime_error("the bench cannot advance: every board waits for another");
        grant(bench);
        ++rounds;
    }

    int status_all = 0;
    std::ostringstream out;
    for (Board& b : bench.boards) {
        const int code = sim::wait_exit(b.pid);
        status_all = std::max(status_all, code);
        std::istringstream in(sim::take_file(b.record));
        for (std::string line; std::getline(in, line);) out << b.label << " " << line << "\n";
        if (code != 0 && code != 3) std::fprintf(stderr, "bench: %s (%s) ended with %d\n", b.label.c_str(), b.image.c_str(), code);
    }
    out << "bench boards " << bench.boards.size() << " wires " << bench.wires.size() << " rounds " << rounds
        << " messages " << messages << "\n";
    std::cout << out.str();
    if (record.is_open()) record << out.str();
    return status_all;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);  // a board that dies shows as the end of its channel
    Bench bench;
    Statements later;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value (--help lists the options)");
                return argv[++i];
            };
            if (arg == "--board") {
                const std::string v = value();
                const std::size_t eq = v.find('=');
                if (eq == std::string::npos) throw std::invalid_argument("--board " + quoted(v) + ": give LABEL=IMAGE");
                from("--board", [&] { add_board(bench, v.substr(0, eq), v.substr(eq + 1)); });
            } else if (arg == "--wire") {
                later.wires.push_back({"--wire", value()});
            } else if (arg == "--time") {
                bench.time = value();
                from("--time", [&] { check_bench_time(bench.time); });
            } else if (arg == "--at") {
                later.actions.push_back({"--at", value()});
            } else if (arg == "--record") {
                bench.record = value();
            } else if (arg == "--help" || arg == "-h") {
                usage();
                return 0;
            } else if (!arg.empty() && arg[0] == '-') {
                usage();
                throw std::invalid_argument("unknown option " + quoted(arg));
            } else {
                std::ifstream in(arg);
                if (!in) throw std::invalid_argument("cannot read the bench file " + quoted(arg));
                int number = 0;
                for (std::string line; std::getline(in, line);)
                    from(arg + " line " + std::to_string(++number), [&] { statement(bench, later, arg + " line " + std::to_string(number), line); });
            }
        }
        resolve(bench, later);
        if (bench.boards.empty()) {
            usage();
            throw std::invalid_argument("no boards: give a bench file or --board LABEL=IMAGE");
        }
        return run(bench);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        for (const Board& b : bench.boards) {
            if (b.pid > 0) {
                kill(b.pid, SIGTERM);
                sim::wait_exit(b.pid);
            }
            if (!b.record.empty()) std::remove(b.record.c_str());
        }
        return 2;
    }
}

// Spawns the bench runner and splits its report by board.
#include "sim/bench_run.h"

#include "sim/process.h"

#include <sstream>
#include <stdexcept>

#ifndef NORVO_BENCH_RUNNER
#error "NORVO_BENCH_RUNNER must name the bench runner"
#endif

namespace sim {

const ImageRun& BenchRun::board(const std::string& label) const {
    auto it = boards.find(label);
    if (it == boards.end()) throw std::invalid_argument("no report of a board labelled " + label + "\n" + text);
    return it->second;
}

BenchRun run_bench(const BenchOptions& options) {
    const std::string record = temporary_file();
    std::vector<std::string> args = {NORVO_BENCH_RUNNER};
    if (!options.file.empty()) args.push_back(options.file);
    if (!options.time.empty()) args.insert(args.end(), {"--time", options.time});
    args.insert(args.end(), {"--record", record});
    for (const auto& [label, image] : options.boards) {
        args.push_back("--board");
        args.push_back(label + "=" + image);
    }
    for (const auto& w : options.wires) {
        args.push_back("--wire");
        args.push_back(w);
    }
    for (const auto& line : options.script) {
        args.push_back("--at");
        args.push_back(line);
    }
    BenchRun run;
    run.exit_code = wait_exit(start_quiet(args));
    run.text = take_file(record);
    // "<label> <report line>" per board, then the runner's own "bench ..." line.
    std::map<std::string, std::string> texts;
    std::istringstream lines(run.text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string label = line.substr(0, space);
        if (label == "bench") {
            std::istringstream f(line);
            for (std::string w; f >> w;) run.bench_line.push_back(w);
            continue;
        }
        texts[label] += line.substr(space + 1) + "\n";
    }
    for (const auto& [label, text] : texts) run.boards.emplace(label, read_report(text));
    if (run.bench_line.empty()) throw std::runtime_error("the bench left no report (exit " + std::to_string(run.exit_code) + ")\n" + run.text);
    // A board that restarts on a bench is a fault of its image, as in a run of its own.
    for (const auto& [label, board] : run.boards) check_restarts(board, 0);
    return run;
}

}  // namespace sim

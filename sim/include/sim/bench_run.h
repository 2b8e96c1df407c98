// For tests: run a bench of host images (sim/runner/bench_main.cpp) and read back each board's
// report.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sim/image_run.h"

namespace sim {

struct BenchOptions {
    std::string file{};                                       // a bench file, read before the rest
    std::vector<std::pair<std::string, std::string>> boards;  // label, image
    std::vector<std::string> wires;                           // "i2c1 MASTER SLAVE"
    std::string time = "1s";                                  // empty: the bench file's own
    std::vector<std::string> script;                          // "<time> <board>.<part> <action> [args]"
};

struct BenchRun {
    int exit_code = 0;
    std::string text;                     // the whole report
    std::map<std::string, ImageRun> boards;
    std::vector<std::string> bench_line;  // "bench boards ... rounds ..." split into fields
    const ImageRun& board(const std::string& label) const;
};

BenchRun run_bench(const BenchOptions& options);

}  // namespace sim

// For tests: run a built example image in its own process and read back its report.
#pragma once
#include <string>
#include <vector>

#include "sim/process.h"
#include "sim/time.h"

namespace sim {

struct RunOptions {
    std::string time = "1s";
    std::vector<std::string> script;  // "<time> <part> <action> [args]"
    // Program-flash image file: read when it exists, written back at the end. (The braces keep
    // designated initialisers that leave it out free of warnings.)
    std::string flash{};
    // SD card image file in the board's card socket from power-up, written in place.
    std::string card{};
    // Restarts the test expects at most (software resets, exceptions, NMIs): a run with more
    // fails. The host program ends its run at its first software reset (its main cannot start
    // again), with the same report lines as the chip image.
    int restarts{0};
};

struct LedChange {
    Cycles at;
    double seconds;
    bool lit;
};

class ImageRun {
public:
    std::string image, part, ended;
    unsigned crystal_hz = 0;
    double ran_seconds = 0;
    int exit_code = 0;
    int restarts = -1;  // the report's count; -1 without one
    std::vector<std::vector<std::string>> records;  // report lines split into fields
    std::string text;                               // the whole report

    // Report lines of one kind ("led", ...) and part name.
    std::vector<std::vector<std::string>> lines(const std::string& kind, const std::string& part_name) const;
    std::vector<LedChange> led(const std::string& name) const;
};

// Runs the image's host executable on its board: as the host program, or, on the chip backend,
// with the chip image of the same name executed in its place.
ImageRun run_image(const std::string& image, const RunOptions& options = {});
// A report as an image writes it ("run ..." first; image stays empty without that line).
ImageRun read_report(const std::string& text);
// Throws when the report has no restart count, or more restarts than `expected`; the message
// quotes the restart lines.
void check_restarts(const ImageRun& run, int expected);

// The backend of this process's image runs is backend() (sim/process.h). A figure that depends on
// how each backend charges time states its tolerance per backend (on_chip() ? ... : ...).
// The chip image (ELF) that the chip backend runs for an image.
std::string chip_image_path(const std::string& image);

}  // namespace sim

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
    return run;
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
        run.records.push_back(std::move(r));
    }
    return run;
}

}  // namespace sim

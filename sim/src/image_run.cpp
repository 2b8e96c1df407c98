// Spawns an image's host executable and parses its report.
#include "sim/image_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <cstdlib>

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

Backend backend() {
    const char* name = std::getenv("NORVO_BACKEND");
    return name && std::string(name) == "chip" ? Backend::chip : Backend::host;
}

std::string chip_image_path(const std::string& image) { return std::string(NORVO_CHIP_IMAGES_DIR) + "/" + image + ".elf"; }

ImageRun run_image(const std::string& image, const RunOptions& options) {
    char record[] = "/tmp/norvo-run-XXXXXX";
    const int fd = mkstemp(record);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    close(fd);

    std::vector<std::string> args = {std::string(NORVO_HOST_IMAGES_DIR) + "/" + image, "--time", options.time,
                                      "--record", record};
    if (backend() == Backend::chip) {
        args.push_back("--chip");
        args.push_back(chip_image_path(image));
    }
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
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // The report goes to the record file; keep the test's output quiet.
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);

    ImageRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(record);
    std::ostringstream all;
    all << in.rdbuf();
    std::remove(record);
    run.text = all.str();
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
    if (run.image.empty())
        throw std::runtime_error("image " + image + " left no report (exit " + std::to_string(run.exit_code) + ")");
    return run;
}

}  // namespace sim

// Child processes of the runners.
#include "sim/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {

// mkstemp creates the file as well as choosing its name, so the name stays taken after the close;
// take_file later reads and removes it.
std::string temporary_file() {
    char path[] = "/tmp/norvo-run-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("cannot make a temporary file");
    close(fd);
    return path;
}

std::string take_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    std::remove(path.c_str());
    return all.str();
}

// Only stdout is silenced, so the child's errors still show. args[0] must be a path, since execv
// does not search PATH.
pid_t start_quiet(const std::vector<std::string>& args, int keep_fd) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Clearing close-on-exec here, after the fork, lets keep_fd survive execv without changing
        // the parent's own flag.
        if (keep_fd >= 0 && fcntl(keep_fd, F_SETFD, 0) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        // _exit, unlike exit, does not flush the stdio buffers copied from the parent, which would
        // write their text twice.
        _exit(127);
    }
    return child;
}

int wait_exit(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Backend backend() {
    const char* name = std::getenv("NORVO_BACKEND");
    // Unset or any other value means host.
    return name && std::string(name) == "chip" ? Backend::chip : Backend::host;
}

std::vector<std::string> image_command(const std::string& image, const std::string& host_dir,
                                       const std::string& chip_dir) {
    std::vector<std::string> args = {host_dir + "/" + image};
    if (backend() == Backend::chip) args.insert(args.end(), {"--chip", chip_dir + "/" + image + ".elf"});
    return args;
}

}  // namespace sim

// Child processes for the image and bench runners: each board's image runs in its own process
// with its report in a file.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace sim {

std::string temporary_file();                   // a new empty file under /tmp
std::string take_file(const std::string& path);  // its contents; the file is removed
// Starts args[0] with `args`, its standard output on /dev/null; `keep_fd` stays open across exec.
pid_t start_quiet(const std::vector<std::string>& args, int keep_fd = -1);
int wait_exit(pid_t child);  // the exit code, or 128 + the signal that ended it

// Which build the image runs of this process use: NORVO_BACKEND=chip in the environment selects
// the chip images; anything else, the host programs.
enum class Backend { host, chip };
Backend backend();
inline bool on_chip() { return backend() == Backend::chip; }

// The command that runs `image` on its board: its runner in host_dir, and on the chip backend
// with its chip image from chip_dir executed in place of the host program.
std::vector<std::string> image_command(const std::string& image, const std::string& host_dir,
                                       const std::string& chip_dir);

}  // namespace sim

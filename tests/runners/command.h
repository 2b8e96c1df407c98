// Runs a command line as a person types it, under a time limit, and keeps what it printed.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

struct Outcome {
    int exit_code = -1;  // 124: the time limit ended it
    std::string output;  // standard output and standard error, interleaved
};

// `args` run in `directory` under coreutils' timeout, which ends a run that hangs.
inline Outcome run(const std::vector<std::string>& args, const std::string& directory, int limit_seconds = 120) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<std::string> all = {"timeout", "-k", "5", std::to_string(limit_seconds)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("timeout", argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// A line of shell, as in the README.
inline Outcome shell(const std::string& line, const std::string& directory, int limit_seconds = 120) {
    return run({"sh", "-c", line}, directory, limit_seconds);
}

}  // namespace test

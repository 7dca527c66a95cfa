#pragma once

// Running a command-line tool from a benchmark (the ffmpeg that makes the
// media, a reference command) and waiting for it to end.

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ovenquill::bench {

// Runs `args` (the program, found on the PATH, then its arguments); throws
// when it cannot be started or does not exit with status 0.
inline void runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

}  // namespace ovenquill::bench

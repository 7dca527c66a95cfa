#pragma once

// Running a command-line tool from a benchmark (the ffmpeg that makes the
// media, a reference command) and waiting for it to end.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ovenquill::bench {

// What a command took: wall-clock seconds, and the CPU seconds (user and
// system, all its threads) it used.
struct CommandTimes {
    double wall = 0;
    double cpu = 0;
};

// Runs `args` (the program, found on the PATH, then its arguments); throws
// when it cannot be started or does not exit with status 0.
inline CommandTimes runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    CommandTimes times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = s(usage.ru_utime) + s(usage.ru_stime);
    return times;
}

}  // namespace ovenquill::bench

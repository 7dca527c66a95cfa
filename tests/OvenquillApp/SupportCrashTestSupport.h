#pragma once

// Makes a real crash: runs this test program again as a child process that
// installs the crash handler into a folder and then dereferences a null
// pointer, or waits for another process to send it a signal.

#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace ovenquill {

inline constexpr const char* crashChildFolderVariable = "OVENQUILL_TEST_CRASH_FOLDER";
inline constexpr const char* crashChildTest = "SupportCrashChild.DISABLED_CrashesWithTheHandlerInstalled";
inline constexpr const char* waitingChildTest = "SupportCrashChild.DISABLED_WaitsWithTheHandlerInstalled";

// The file the waiting child makes beside the folder once its handler is in.
inline std::filesystem::path childReadyFile(const std::filesystem::path& folder) {
    return folder.parent_path() / "child-ready";
}

// Starts the child that runs `test`; its pid, or 0 when it did not start.
inline pid_t spawnCrashChild(const std::filesystem::path& folder, const char* test) {
    std::string filter = std::string("--gtest_filter=") + test;
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    std::string program = "/proc/self/exe";
    std::vector<char*> arguments{program.data(), filter.data(), alsoDisabled.data(), nullptr};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        // The child runs its one test whichever shard of the suite this
        // process runs.
        std::string_view entry(*variable);
        if (entry.starts_with("GTEST_SHARD_INDEX=") || entry.starts_with("GTEST_TOTAL_SHARDS=")) continue;
        environment.emplace_back(entry);
    }
    environment.push_back(std::string(crashChildFolderVariable) + "=" + folder.string());
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(environment.size() + 1);
    for (auto& variable : environment) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    pid_t child = 0;
    int spawned =
        ::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environmentPointers.data());
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? child : 0;
}

inline int waitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// The child's wait status.
inline int runCrashingChild(const std::filesystem::path& folder) {
    pid_t child = spawnCrashChild(folder, crashChildTest);
    return child ? waitForChild(child) : -1;
}

// Sends `signal` from this process to a waiting child once its handler is
// in; the child's wait status.
inline int signalWaitingChild(const std::filesystem::path& folder, int signal) {
    pid_t child = spawnCrashChild(folder, waitingChildTest);
    if (!child) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(childReadyFile(folder))) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ADD_FAILURE() << "the child ended before it was ready";
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child never got ready";
            ::kill(child, SIGKILL);
            return waitForChild(child);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, signal);
    return waitForChild(child);
}

}  // namespace ovenquill

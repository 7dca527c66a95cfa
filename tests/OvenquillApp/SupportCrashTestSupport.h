#pragma once

// Makes a real crash: runs this test program again as a child process that
// installs the crash handler into a folder and then dereferences a null
// pointer.

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace ovenquill {

inline constexpr const char* crashChildFolderVariable = "OVENQUILL_TEST_CRASH_FOLDER";
inline constexpr const char* crashChildTest = "SupportCrashChild.DISABLED_CrashesWithTheHandlerInstalled";

// The child's wait status.
inline int runCrashingChild(const std::filesystem::path& folder) {
    std::string filter = std::string("--gtest_filter=") + crashChildTest;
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
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

}  // namespace ovenquill

#pragma once

// The recorder that a test kills: the child process records a take and, once
// the take's own clock has run 3 s from its first picture, prints "RECORDED"
// and the moment of that first picture (steady clock, shared by every process
// of the machine). The parent kills it and can then bound what the file may
// hold by the time from that first picture to the kill, however busy the
// machine was.
//
// A killed child removes nothing, so the child keeps its settings in a folder
// the parent made, and the parent removes that folder once the child is gone.

#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace ovenquill::testing {

// What the child is given: the take to record and the folder it keeps its
// settings in.
inline constexpr const char* killedRecorderTakeVariable = "OVENQUILL_CAPTURE_CHILD_TAKE";
inline constexpr const char* killedRecorderFolderVariable = "OVENQUILL_CAPTURE_CHILD_FOLDER";

inline void announceRecorded(std::chrono::steady_clock::time_point firstPicture) {
    long long since = std::chrono::duration_cast<std::chrono::nanoseconds>(firstPicture.time_since_epoch()).count();
    std::printf("RECORDED %lld\n", since);
    std::fflush(stdout);
}

// The first picture's moment from the child's output, once it said RECORDED.
inline std::optional<std::chrono::steady_clock::time_point> recordedFirstPicture(const std::string& output) {
    auto at = output.find("RECORDED ");
    if (at == std::string::npos) return std::nullopt;
    auto end = output.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    long long since = std::stoll(output.substr(at + 9, end - at - 9));
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(since));
}

// Seconds from the first picture to `until`.
inline double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point until) {
    return std::chrono::duration<double>(until - from).count();
}

// How a killed recorder ended.
struct KilledRecorderRun {
    std::string output;  // what the child printed
    std::optional<std::chrono::steady_clock::time_point> firstPicture;
    std::chrono::steady_clock::time_point killedAt;
    bool killedBySignal = false;
    // The child's settings folder, already removed.
    std::filesystem::path settingsFolder;
};

// Starts this test binary's recorder child on `take`, waits until it said
// RECORDED (or ended), kills it with SIGKILL, reaps it and removes the
// folder it kept its settings in.
inline KilledRecorderRun recordUntilKilled(const std::filesystem::path& take) {
    KilledRecorderRun run;
    QTemporaryDir settings;
    run.settingsFolder = settings.path().toStdString();
    int output[2];
    if (!settings.isValid() || ::pipe(output) != 0) return run;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(output[0]);
        ::close(output[1]);
        return run;
    }
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::setenv(killedRecorderTakeVariable, take.c_str(), 1);
        ::setenv(killedRecorderFolderVariable, run.settingsFolder.c_str(), 1);
        ::execl("/proc/self/exe", "OvenquillAppTests", "--gtest_filter=CaptureKilledRecordingChild.RecordsUntilKilled",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    char buffer[256];
    while (run.output.find("RECORDED") == std::string::npos) {
        ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output[0]);
    run.killedAt = std::chrono::steady_clock::now();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.killedBySignal = WIFSIGNALED(status);
    run.firstPicture = recordedFirstPicture(run.output);
    // The child is gone: nothing writes into its folder any more.
    settings.remove();
    return run;
}

}  // namespace ovenquill::testing

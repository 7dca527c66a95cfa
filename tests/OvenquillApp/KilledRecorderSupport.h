#pragma once

// The recorder that a test kills: the child process records a take and, once
// the take's own clock has run 3 s from its first picture, prints "RECORDED"
// and the moment of that first picture (steady clock, shared by every process
// of the machine). The parent kills it and can then bound what the file may
// hold by the time from that first picture to the kill, however busy the
// machine was.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace ovenquill::testing {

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

}  // namespace ovenquill::testing

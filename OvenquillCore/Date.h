#pragma once

#include <chrono>
#include <compare>
#include <string>

namespace ovenquill {

// A point in time as seconds since 1 January 2001 00:00:00 UTC (negative
// before it), with the fraction of a second. Compares exactly.
struct Date {
    double secondsSinceReferenceDate = 0;

    // Seconds between 1 January 1970 and 1 January 2001.
    static constexpr double unixOffset = 978307200.0;

    static Date now();
    static Date fromUnixSeconds(double seconds) { return Date{seconds - unixOffset}; }
    double unixSeconds() const { return secondsSinceReferenceDate + unixOffset; }

    // ISO 8601 in UTC with a "Z" suffix and whole seconds ("2024-05-01T12:00:00Z").
    std::string iso8601() const;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace ovenquill

#pragma once

// A point or length of media time: a signed 64-bit tick count over a positive
// 32-bit number of ticks per second. Mirrors the media framework's rational
// time, so it converts without loss. New values are made from seconds with
// the timescale 600; nothing ever normalises a value.
//
// Equality is field by field while the ordering compares seconds, so 600/600
// and 1000/1000 are not equal and neither is smaller than the other.

#include "OvenquillCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

namespace ovenquill {

struct MediaTime {
    static constexpr int32_t defaultTimescale = 600;

    int64_t value = 0;
    int32_t timescale = defaultTimescale;  // ticks per second; positive in every value made here

    MediaTime() = default;

    // Throws std::invalid_argument unless timescale > 0.
    MediaTime(int64_t value, int32_t timescale);

    // value = seconds x timescale, rounded to the nearest integer with halves
    // away from zero. Throws std::invalid_argument unless timescale > 0 and the
    // product is finite and its rounded value fits a signed 64-bit integer.
    static MediaTime fromSeconds(double seconds, int32_t timescale = defaultTimescale);

    // value / timescale in double precision.
    double seconds() const { return static_cast<double>(value) / static_cast<double>(timescale); }

    // A stored timescale of 0 or less makes the document unreadable.
    static MediaTime fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;

    friend bool operator==(const MediaTime&, const MediaTime&) = default;
    friend bool operator<(const MediaTime& a, const MediaTime& b) { return a.seconds() < b.seconds(); }
    friend bool operator>(const MediaTime& a, const MediaTime& b) { return b < a; }
    friend bool operator<=(const MediaTime& a, const MediaTime& b) { return !(b < a); }
    friend bool operator>=(const MediaTime& a, const MediaTime& b) { return !(a < b); }

    friend std::ostream& operator<<(std::ostream& out, const MediaTime& t) {
        return out << t.value << "/" << t.timescale;
    }
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::MediaTime> {
    std::size_t operator()(const ovenquill::MediaTime& t) const noexcept {
        std::size_t h = std::hash<int64_t>{}(t.value);
        return h ^ (std::hash<int32_t>{}(t.timescale) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
};

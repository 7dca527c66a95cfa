/*
 * Builds media times from a tick pair, from seconds or from JSON, refusing a timescale of 0 or
 * less on each of these paths, and writes them back as the same two integers.
 */
#include "OvenquillCore/MediaTime.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ovenquill {

namespace {

void requirePositiveTimescale(int32_t timescale) {
    if (timescale <= 0) {
        throw std::invalid_argument("A media time needs a timescale greater than 0, not " + std::to_string(timescale) +
                                    ".");
    }
}

}  // namespace

MediaTime::MediaTime(int64_t value, int32_t timescale) : value(value), timescale(timescale) {
    requirePositiveTimescale(timescale);
}

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    requirePositiveTimescale(timescale);
    // For example, 0.75 s at timescale 2 gives 1.5, which rounds to 2, and -0.75 s gives -2.
    const double product = static_cast<double>(timescale) * seconds;
    // std::round rounds halves away from zero.
    const double rounded = std::round(product);
    // 2^63 is exactly representable; every double below it (and at or above
    // -2^63) converts to int64 without overflow. NaN fails both tests.
    constexpr double limit = 9223372036854775808.0;
    // Must come before the cast below, since converting an out-of-range double to int64_t is
    // undefined behaviour.
    if (!(rounded >= -limit && rounded < limit)) {
        throw std::invalid_argument(std::isfinite(seconds) ? "A media time is too far from zero to be stored."
                                                           : "A media time must be a finite number of seconds.");
    }
    MediaTime t;
    t.value = static_cast<int64_t>(rounded);
    t.timescale = timescale;
    return t;
}

MediaTime MediaTime::fromJson(const json::ObjectReader& r) {
    MediaTime t;
    t.value = r.required<int64_t>("value");
    t.timescale = r.required<int32_t>("timescale");
    // Checked here rather than through the constructor, so the failure is a DecodingError carrying
    // the key's path, not std::invalid_argument.
    if (t.timescale <= 0) json::failInvalid(r.path().child("timescale"), "must be greater than 0");
    return t;
}

void MediaTime::toJson(json::ObjectWriter& w) const {
    // Written unreduced, so 600/600 reads back equal to itself.
    w.set("value", value);
    w.set("timescale", timescale);
}

}  // namespace ovenquill

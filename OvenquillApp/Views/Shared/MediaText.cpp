/*
 * Formats times and aspects for display and bounds transition lengths, dealing with NaN and
 * infinities before a number is cast.
 */
#include "OvenquillApp/Views/Shared/MediaText.h"

#include "OvenquillCore/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovenquill::EditorText {

int64_t wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    // Just under the largest 64-bit integer, about 9.22e18; casting a double beyond that range is
    // undefined.
    constexpr double limit = 9.2e18;
    return static_cast<int64_t>(std::clamp(std::trunc(seconds), -limit, limit));
}

QString aspectRaw(VideoAspect aspect) {
    const std::string_view raw = enumString(aspect);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

QString timecode(double t) {
    if (!std::isfinite(t)) t = 0;
    t = std::max(t, 0.0);
    const int64_t s = wholeSeconds(t);
    // The fraction of the second in thirtieths, cut down: 75.5 gives "01:15:15". Minutes are not
    // carried into hours, so 3600 gives "60:00:00".
    const int64_t f = wholeSeconds((t - std::trunc(t)) * 30);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60), static_cast<long long>(f));
    return QString::fromUtf8(text);
}

double boundedTransitionSeconds(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) return 0.45;
    return std::clamp(*seconds, 0.15, 1.2);
}

}  // namespace ovenquill::EditorText

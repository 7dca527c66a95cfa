#include "OvenquillCore/Date.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace ovenquill {

Date Date::now() {
    using namespace std::chrono;
    auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(since) / 1e6);
}

std::string Date::iso8601() const {
    // Keep the conversion to time_t defined for any stored number: years
    // outside 0001...9999 are clamped.
    double unix = std::floor(unixSeconds());
    if (!std::isfinite(unix)) unix = 0;
    unix = std::clamp(unix, -62135596800.0, 253402300799.0);
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace ovenquill

#include "OvenquillCore/Date.h"

#include <cmath>
#include <ctime>

namespace ovenquill {

Date Date::now() {
    using namespace std::chrono;
    auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(since) / 1e6);
}

std::string Date::iso8601() const {
    double unix = std::floor(unixSeconds());
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace ovenquill

#pragma once

#include <stdexcept>
#include <stop_token>

namespace ovenquill {

// Long work (rendering, exporting) was stopped because its caller asked it to
// stop. Callers report it as a cancellation, never as a failure.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Throws CancellationError when a stop has been requested.
inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace ovenquill

#pragma once

// The one way long work is stopped in every library: the caller passes a
// std::stop_token; work that sees a stop requested throws CancellationError.
// Callers report it as a cancellation, never as a failure.

#include <stdexcept>
#include <stop_token>

namespace ovenquill {

class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Throws CancellationError when a stop has been requested.
inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace ovenquill

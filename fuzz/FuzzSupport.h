#pragma once

// Shared by the libFuzzer targets: each feeds its bytes to one reader of
// outside input. A reader may refuse the input with an exception; only a
// crash, a sanitizer report, a hang or runaway memory is a finding.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace ovenquill::fuzzing {

inline std::string_view bytes(const uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Runs the reader; refusals are expected.
template <class Read>
void tolerateRefusal(Read read) {
    try {
        read();
    } catch (const std::exception&) {}
}

}  // namespace ovenquill::fuzzing

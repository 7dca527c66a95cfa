#pragma once

// Standard Base64 (RFC 4648 alphabet, with padding, no line breaks), on
// OpenSSL's codec: the one Base64 of the program.

#include <optional>
#include <string>
#include <string_view>

namespace ovenquill::base64 {

std::string encode(std::string_view bytes);

// Strict reading: only the standard alphabet, a length that is a multiple of
// four, padding only at the end and no stray bits in the last group. Nothing
// for any other text (line breaks and spaces included).
std::optional<std::string> decode(std::string_view text);

}  // namespace ovenquill::base64

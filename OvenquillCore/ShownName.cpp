/*
 * Copies a name byte by byte, decoding UTF-8 at each position so that a bidirectional control can
 * be swapped for its visible code.
 */
#include "OvenquillCore/ShownName.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace ovenquill {

namespace {

bool isBidiControl(std::uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string shownName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto* s = reinterpret_cast<const uint8_t*>(name.data() + i);
        const auto length = static_cast<int32_t>(std::min<std::size_t>(name.size() - i, U8_MAX_LENGTH));
        int32_t end = 0;
        UChar32 code = 0;
        U8_NEXT(s, end, length, code);
        if (code >= 0 && isBidiControl(static_cast<std::uint32_t>(code))) {
            char text[16];
            std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(code));
            out += text;
            i += static_cast<std::size_t>(end);
            continue;
        }
        // Copies one byte even of a longer character: its trail bytes then decode as errors
        // (negative code), skip the branch above and follow unchanged, as malformed input does.
        out += name[i];
        ++i;
    }
    return out;
}

}  // namespace ovenquill

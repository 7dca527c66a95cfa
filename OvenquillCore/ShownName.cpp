#include "OvenquillCore/ShownName.h"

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
        const auto lead = static_cast<unsigned char>(name[i]);
        // Every control above is a three-byte sequence (U+061C is two).
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead >= 0xD8 && lead <= 0xDB && i + 1 < name.size()) {
            length = 2;
            code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
        } else if (lead == 0xE2 && i + 2 < name.size()) {
            length = 3;
            code = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(name[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(name[i + 2]) & 0x3Fu);
        }
        bool continuation = length > 0;
        for (std::size_t k = 1; k < length; ++k) {
            continuation = continuation && (static_cast<unsigned char>(name[i + k]) & 0xC0u) == 0x80u;
        }
        if (continuation && isBidiControl(code)) {
            char text[16];
            std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(code));
            out += text;
            i += length;
            continue;
        }
        out += name[i];
        ++i;
    }
    return out;
}

}  // namespace ovenquill

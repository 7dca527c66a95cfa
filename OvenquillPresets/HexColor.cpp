/*
 * Converts colour texts to four bytes and back. The strict parse and the lenient readOrBlack both
 * pass the bare digits to readDigits, and differ in how they treat "#" and a text that cannot be
 * read. No state is kept between calls.
 */
#include "OvenquillPresets/HexColor.h"

#include <array>

namespace ovenquill {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly six or eight hexadecimal digits.
std::optional<HexColor> readDigits(std::string_view digits) {
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    // Alpha starts at 255 because six digits fill only the first three parts, leaving the colour
    // opaque.
    std::array<uint8_t, 4> parts{0, 0, 0, 255};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = hexDigit(digits[i]);
        int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "80" this gives 8 * 16 + 0 = 128; offsets 0, 2, 4 and 6 land in parts 0 to 3.
        parts[i / 2] = static_cast<uint8_t>(high * 16 + low);
    }
    return HexColor{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

std::optional<HexColor> HexColor::parse(std::string_view text) {
    if (text.empty() || text.front() != '#') return std::nullopt;
    return readDigits(text.substr(1));
}

bool HexColor::isValid(std::string_view text, bool allowAlpha) {
    if (!allowAlpha && text.size() != 7) return false;
    return parse(text).has_value();
}

HexColor HexColor::readOrBlack(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    return readDigits(text).value_or(HexColor{});
}

std::string HexColor::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "#";
    auto put = [&](uint8_t v) {
        out += digits[v >> 4];
        out += digits[v & 15];
    };
    put(red);
    put(green);
    put(blue);
    // An opaque "#ff8800ff" therefore comes back as "#FF8800".
    if (alpha != 255) put(alpha);
    return out;
}

}  // namespace ovenquill

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovenquill {

// A colour written as "#RRGGBB" or "#RRGGBBAA": a "#" and six or eight
// hexadecimal digits of either case, red, green, blue and, when eight, alpha
// last. This is the one reader of colour texts: presets, creator layouts,
// slides and every renderer use it, so a text means the same colour
// everywhere.
struct HexColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    // The colour of a text that is exactly "#RRGGBB" or "#RRGGBBAA" (nothing
    // before or after, not even a line break); nothing otherwise.
    static std::optional<HexColor> parse(std::string_view text);

    // True when parse() reads the text. With allowAlpha false only the
    // six-digit form is accepted.
    static bool isValid(std::string_view text, bool allowAlpha = true);

    // The reading used for drawing, which never fails: "#" characters at
    // either end are ignored (so "FF8800" and "#FF8800" are the same colour),
    // then the rest must be six or eight hexadecimal digits; any other text
    // is opaque black.
    static HexColor readOrBlack(std::string_view text);

    // Components as fractions from 0 to 1.
    double redFraction() const { return red / 255.0; }
    double greenFraction() const { return green / 255.0; }
    double blueFraction() const { return blue / 255.0; }
    double alphaFraction() const { return alpha / 255.0; }

    // "#RRGGBB" in upper case when opaque, "#RRGGBBAA" otherwise.
    std::string toString() const;

    friend bool operator==(const HexColor&, const HexColor&) = default;
};

}  // namespace ovenquill

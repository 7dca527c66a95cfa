/*
 * Pins two ways of reading a preset colour against each other: parse and isValid, which take only
 * # with six or eight hex digits, and readOrBlack, which yields a colour for whatever text it is
 * given here. The tests also cover writing a colour back and its blue share.
 */
#include "OvenquillPresets/HexColor.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

TEST(PresetHexColor, StrictFormsAreReadWithAlphaLast) {
    struct Case {
        const char* text;
        // nullopt marks text that parse must refuse; isValid is then expected to be false for the
        // same text.
        std::optional<HexColor> expected;
    };
    const Case cases[] = {
        {"#FF8800", HexColor{0xFF, 0x88, 0x00, 0xFF}},
        {"#ff8800", HexColor{0xFF, 0x88, 0x00, 0xFF}},
        {"#fF88aB", HexColor{0xFF, 0x88, 0xAB, 0xFF}},
        {"#FF880080", HexColor{0xFF, 0x88, 0x00, 0x80}},  // orange at half alpha, not purple
        {"#00000000", HexColor{0, 0, 0, 0}},
        {"FF8800", std::nullopt},
        {"#FFF", std::nullopt},
        {"#FFFFFFF", std::nullopt},
        {"#FFFFFFFFF", std::nullopt},
        {"#FFFFFF\n", std::nullopt},
        {" #FFFFFF", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"##FFFFFF", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexColor::parse(c.text), c.expected) << c.text;
        EXPECT_EQ(HexColor::isValid(c.text), c.expected.has_value()) << c.text;
    }
    // With false as the second argument the eight-digit form is refused.
    EXPECT_TRUE(HexColor::isValid("#102B32", false));
    EXPECT_FALSE(HexColor::isValid("#102B32FF", false));
}

TEST(PresetHexColor, DrawingReadingNeverFailsAndAgreesWithStrictReading) {
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(HexColor::readOrBlack("#FF8800"), (HexColor{0xFF, 0x88, 0x00, 0xFF}));
    EXPECT_EQ(HexColor::readOrBlack("FF8800"), (HexColor{0xFF, 0x88, 0x00, 0xFF}));
    EXPECT_EQ(HexColor::readOrBlack("#FF0000#"), (HexColor{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(HexColor::readOrBlack("#FF880080"), (HexColor{0xFF, 0x88, 0x00, 0x80}));
    for (const char* unreadable : {"", "#", "zzzzzz", " #FFFFFF", "blue", "#FFF"}) {
        EXPECT_EQ(HexColor::readOrBlack(unreadable), HexColor{}) << unreadable;
    }
    EXPECT_EQ(HexColor{}.toString(), "#000000");
    EXPECT_EQ((HexColor{0xAB, 0x01, 0xFF, 0x80}).toString(), "#AB01FF80");
    // 0x33 is 51, and 51 / 255 is 0.2; the zero alpha plays no part.
    EXPECT_DOUBLE_EQ((HexColor{0xFF, 0, 0x33, 0x00}).blueFraction(), 0.2);
}

}  // namespace
}  // namespace ovenquill

/*
 * Checks that a name is shown with its bidirectional control characters written out as visible
 * codes, while the rest of its bytes stays as it is.
 */
#include "OvenquillCore/ShownName.h"

#include <gtest/gtest.h>

using namespace ovenquill;

TEST(ShownName, WritesOutEveryBidirectionalControlAndKeepsTheRest) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // U+202E is the three bytes E2 80 AE: complete, they become "<U+202E>", but the first two
    // alone are copied unchanged.
    const Case cases[] = {
        {"clip\u202Evom.txt", "clip<U+202E>vom.txt"},
        {"plain take.mov", "plain take.mov"},
        {"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        {"a\u2066b\u2067c\u2068d\u2069", "a<U+2066>b<U+2067>c<U+2068>d<U+2069>"},
        {"\u200Eleft\u200Fright\u061C", "<U+200E>left<U+200F>right<U+061C>"},
        // Neighbours of the controls, other scripts and broken bytes stay.
        {"\u2065\u202F\u2010\u061B", "\u2065\u202F\u2010\u061B"},
        {"\u05E9\u05DC\u05D5\u05DD.mp4", "\u05E9\u05DC\u05D5\u05DD.mp4"},
        {"caf\u00E9 \xE2\x80", "caf\u00E9 \xE2\x80"},
        {"\xE2\x80\xAE", "<U+202E>"},
        {"\xE2\x80", "\xE2\x80"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

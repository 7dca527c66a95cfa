#include "OvenquillImport/ImportText.h"

#include <gtest/gtest.h>

using namespace ovenquill;

TEST(ImportText, DecodesUtf8ReplacingEachIllFormedPart) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"cr\xC3\xA8me \xF0\x9F\x8D\xB0", "cr\xC3\xA8me \xF0\x9F\x8D\xB0"},
        {"caf\xE9", "caf" + r},                      // Latin-1
        {"\x80\xBF", r + r},                          // lone continuation bytes
        {"\xC0\xAF", r + r},                          // overlong "/"
        {"\xED\xA0\x80", r + r + r},                  // a surrogate
        {"\xF0\x9F\x8D", r},                          // cut short at the end
        {"\xF0\x9F\x8Dx", r + "x"},                   // cut short before text
        {"\xF4\x90\x80\x80", r + r + r + r},          // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(importtext::decodeUtf8Lossy(c.bytes), c.text) << c.bytes;
}

TEST(ImportText, MakesFileAddresses) {
    EXPECT_EQ(importtext::fileURL("/home/cook/My Recipes/pâté #1.json").text(),
              "file:///home/cook/My%20Recipes/p%C3%A2t%C3%A9%20%231.json");
    EXPECT_EQ(importtext::fileURL("/home/cook/My Recipes/pâté #1.json").lastPathComponent(), "pâté #1.json");
}

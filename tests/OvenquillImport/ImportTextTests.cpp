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
        {"caf\xE9", "caf" + r},               // Latin-1
        {"\x80\xBF", r + r},                  // lone continuation bytes
        {"\xC0\xAF", r + r},                  // overlong "/"
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF0\x9F\x8D", r},                  // cut short at the end
        {"\xF0\x9F\x8Dx", r + "x"},           // cut short before text
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(importtext::decodeUtf8Lossy(c.bytes), c.text) << c.bytes;
}

TEST(ImportText, MakesFileAddresses) {
    EXPECT_EQ(importtext::fileURL("/home/cook/My Recipes/pâté #1.json").text(),
              "file:///home/cook/My%20Recipes/p%C3%A2t%C3%A9%20%231.json");
    EXPECT_EQ(importtext::fileURL("/home/cook/My Recipes/pâté #1.json").lastPathComponent(), "pâté #1.json");
}

TEST(ImportText, DecodesHtmlCharacterReferencesOnce) {
    const std::pair<const char*, const char*> table[] = {
        {"Kwame&#39;s", "Kwame's"},
        {"&#x27;&#X27;&apos;", "'''"},
        {"Fish &amp; Chips", "Fish & Chips"},
        {"&lt;b&gt; &quot;x&quot;", "<b> \"x\""},
        {"Cr&egrave;me br&ucirc;l&eacute;e", "Crème brûlée"},
        {"&frac12;&nbsp;cup", "½\u00A0cup"},
        {"&amp;amp; &amp;#39;", "&amp; &#39;"},
        {"&&amp;", "&&"},
        // Not references: no ";", unknown names, empty bodies, huge numbers.
        {"AT&T and R&D", "AT&T and R&D"},
        {"&nosuch; &; &#; &#x;", "&nosuch; &; &#; &#x;"},
        {"&#0; &#xD800; &#99999999999999999999;", "\uFFFD \uFFFD \uFFFD"},
        {"&#1234567890123456789012345678901234567890;", "&#1234567890123456789012345678901234567890;"},
        {"", ""},
        {"&", "&"},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(importtext::decodeHtmlCharacterReferences(in), out) << in;
}

TEST(ImportText, EscapesControlCharactersOnlyInsideStrings) {
    EXPECT_EQ(importtext::escapingControlCharactersInStrings("{\n\"a\":\"x\ny\tz\x01\",\t\"b\\\"\n\":1}"),
              "{\n\"a\":\"x\\ny\\tz\\u0001\",\t\"b\\\"\\n\":1}");
    EXPECT_EQ(importtext::escapingControlCharactersInStrings("\"\\"), "\"\\");
}

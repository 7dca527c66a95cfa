#include "OvenquillImport/HtmlScriptFinder.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <memory>
#include <random>

#include <string>
#include <vector>

using namespace ovenquill;

namespace {

std::vector<std::string> scripts(std::string_view page) {
    std::vector<std::string> out;
    HtmlScriptFinder finder(page);
    while (auto s = finder.next()) out.emplace_back(*s);
    return out;
}

using List = std::vector<std::string>;

}  // namespace

TEST(HtmlScriptFinder, FindsJsonLdScriptsAsPagesWriteThem) {
    struct Case {
        const char* page;
        List expected;
    };
    const Case cases[] = {
        {R"(<script type="application/ld+json">{"a":1}</script>)", {R"({"a":1})"}},
        {R"(<script type='application/ld+json'>A</script>)", {"A"}},
        {R"(<SCRIPT TYPE="APPLICATION/LD+JSON">A</SCRIPT>)", {"A"}},
        {R"(<script id="x" type="application/ld+json" data-n="1">A</script>)", {"A"}},
        {"<script\n  type =\n 'application/ld+json'\n>A</script>", {"A"}},
        // Mixed quotes are accepted, as are other attributes ending in "type".
        {R"(<script type="application/ld+json'>A</script>)", {"A"}},
        {R"(<script data-type="application/ld+json">A</script>)", {"A"}},
        // Not JSON-LD, or the type is not quoted.
        {R"(<script type=application/ld+json>A</script>)", {}},
        {R"(<script type="text/javascript">A</script>)", {}},
        {R"(<script type="application/json">A</script>)", {}},
        {R"(<script>{"@type":"Recipe"}</script>)", {}},
        // The content runs to the first closing tag, "</script >" is not one.
        {R"(<script type="application/ld+json">A</script >B</script>)", {"A</script >B"}},
        {R"(<script type="application/ld+json"></script>)", {""}},
        // No closing tag: nothing, also for later tags.
        {R"(<script type="application/ld+json">A<script type="application/ld+json">B)", {}},
        // No ">" after the tag name.
        {R"(<script type="application/ld+json")", {}},
        // Several scripts in page order, other scripts in between skipped.
        {R"(<head><script type="application/ld+json">1</script><script>x</script>)"
         R"(<script type="application/ld+json">2</script></head>)",
         {"1", "2"}},
        // A "<script" inside another tag's attributes shares its attributes.
        {R"(<script title="<script" type="application/ld+json">A</script>)", {"A"}},
        // A type attribute outside the tag does not count.
        {R"(<script>x</script> type="application/ld+json">A</script>)", {}},
        // A script inside another script's content is part of that content.
        {R"(<script type="application/ld+json">A<script type="application/ld+json">B</script>C</script>)",
         {R"(A<script type="application/ld+json">B)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(scripts(c.page), c.expected) << c.page;
}

TEST(HtmlScriptFinder, AcceptsUnicodeSpaceAroundTheEqualsSign) {
    EXPECT_EQ(scripts("<script type\xC2\xA0=\xE2\x80\xA8\"application/ld+json\">A</script>"), List{"A"});
    // A vertical tab is not white space to this rule.
    EXPECT_EQ(scripts("<script type\v=\"application/ld+json\">A</script>"), List{});
}

TEST(HtmlScriptFinder, DecodesOnlyTheTwoEntitiesInOrder) {
    EXPECT_EQ(HtmlScriptFinder::decodeEntities(R"({&quot;name&quot;:&quot;Fish &amp; Chips&quot;})"),
              R"({"name":"Fish & Chips"})");
    // "&amp;quot;" becomes "&quot;" (the ampersand is decoded last), and
    // other entities stay as they are.
    EXPECT_EQ(HtmlScriptFinder::decodeEntities("&amp;quot; &lt; &#39; &apos;"), "&quot; &lt; &#39; &apos;");
}

TEST(HtmlScriptFinder, HostilePagesEndWithoutScripts) {
    // Megabytes of unterminated script tags, of "<script" without ">", and of
    // type attributes inside one endless tag: each is one pass.
    std::string unterminated;
    while (unterminated.size() < 5'000'000) unterminated += R"(<script type="application/ld+json">{"a":)";
    EXPECT_EQ(scripts(unterminated), List{});

    std::string openTags;
    while (openTags.size() < 5'000'000) openTags += "<script ";
    EXPECT_EQ(scripts(openTags + ">"), List{});

    std::string attributes = "<script";
    while (attributes.size() < 5'000'000) attributes += R"( <script type="application/ld+json")";
    attributes += ">A</script>";
    EXPECT_EQ(scripts(attributes).size(), 1u);
}

// The finder must accept exactly what the pattern
//   (?is)<script[^>]*type\s*=\s*["']application/ld\+json["'][^>]*>(.*?)</script>
// accepts (for ASCII pages), only in linear time. Compare both on pages made
// of fragments that exercise its corners.
TEST(HtmlScriptFinder, AgreesWithTheReferencePatternOnGeneratedPages) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(
            R"((?is)<script[^>]*type\s*=\s*[\"']application/ld\+json[\"'][^>]*>(.*?)</script>)"),
        0, status));
    ASSERT_TRUE(U_SUCCESS(status));
    // A page is a few script-like tags, each part of which may be missing,
    // doubled, upper-cased or replaced by something close.
    auto pick = [](std::mt19937& r, const std::vector<std::string>& options) { return options[r() % options.size()]; };
    const std::vector<std::string> opens = {"<script", "<SCRIPT", "<scripts", "<scrip", "<script<script"};
    const std::vector<std::string> spaces = {"", " ", "\n ", "\t", "\r\n"};
    const std::vector<std::string> types = {"type", "TYPE", "data-type", "typ", "type type"};
    const std::vector<std::string> equals = {"=", "", "==", " = "};
    const std::vector<std::string> quotes = {"\"", "'", "", "`"};
    const std::vector<std::string> values = {"application/ld+json", "APPLICATION/LD+JSON", "application/json",
                                             "application/ld+jsonx", "application/ld json"};
    const std::vector<std::string> rests = {"", " id=\"a\"", " a=\"<script\"", " b='>'", " c=\"x\""};
    const std::vector<std::string> ends = {">", "", ">>", " >"};
    const std::vector<std::string> contents = {"{}", "", "x<y", "<script type=\"application/ld+json\">", "</scrip"};
    const std::vector<std::string> closes = {"</script>", "</SCRIPT>", "", "</script >", "</script"};
    const std::vector<std::string> noise = {"", "<p>", ">", "<", "type=\"application/ld+json\"", "</script>"};
    std::mt19937 random(20240501);
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        int tags = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < tags; ++i) {
            page += pick(random, noise) + pick(random, opens) + pick(random, spaces) + pick(random, rests) +
                    pick(random, spaces) + pick(random, types) + pick(random, spaces) + pick(random, equals) +
                    pick(random, spaces) + pick(random, quotes) + pick(random, values) + pick(random, quotes) +
                    pick(random, rests) + pick(random, ends) + pick(random, contents) + pick(random, closes);
        }

        std::vector<std::string> expected;
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(page);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
        while (matcher->find(status)) {
            std::string content;
            matcher->group(1, status).toUTF8String(content);
            expected.push_back(content);
        }
        matched += expected.empty() ? 0 : 1;
        ASSERT_EQ(scripts(page), expected) << page;
    }
    EXPECT_GT(matched, 100);  // the generated pages do hold scripts
}

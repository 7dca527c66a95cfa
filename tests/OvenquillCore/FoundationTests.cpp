/*
 * Google Test cases for the small building blocks of the library: Text, Uuid, Url, Date, the JSON
 * layer and whole-file reads and writes. The JSON cases pass a Sample through its own toJson and
 * fromJson, so encode and decode are checked together with the reader's and writer's rules for
 * absent, null and out-of-range members. Refusals are tested as closely as successes, since
 * callers depend on the exception type and, for JSON, on the message naming the member at fault.
 * Cases share no state, and the one that touches the disk works in a directory of its own.
 */
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace ovenquill;

namespace {

// Record for the JSON cases. Its members cover each way of reading a key: required, optional with
// no default, and optional with a fallback.
struct Sample {
    Uuid id;
    Text name;
    std::optional<int64_t> count;
    int32_t small = 0;
    bool flag = false;
    std::vector<double> values;

    // A required member that is missing or null throws json::DecodingError, an optional one comes
    // back empty, and optionalOr puts in its fallback for both cases. The keys must match those in
    // toJson or the round trips fail.
    static Sample fromJson(const json::ObjectReader& r) {
        Sample s;
        s.id = r.required<Uuid>("id");
        s.name = r.required<Text>("name");
        s.count = r.optional<int64_t>("count");
        s.small = r.required<int32_t>("small");
        s.flag = r.optionalOr<bool>("flag", false);
        s.values = r.optionalOr<std::vector<double>>("values", {});
        return s;
    }
    void toJson(json::ObjectWriter& w) const {
        w.set("id", id);
        w.set("name", name);
        // An empty count leaves the key out of the text instead of writing null; RoundTripsARecord
        // checks this.
        w.set("count", count);
        w.set("small", small);
        w.set("flag", flag);
        w.set("values", values);
    }
    // Compares doubles exactly, so the round trips pass only if each number in values reads back
    // to the very same double.
    friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace

// The same é is spelled once as the single code point U+00E9 and once as e followed by the
// combining accent U+0301.
TEST(Text, ComparesUnderCanonicalEquivalence) {
    EXPECT_EQ(Text("caf\xC3\xA9"), Text("cafe\xCC\x81"));
    EXPECT_NE(Text("cafe"), Text("caf\xC3\xA9"));
    // Equal texts must hash alike, or a hashed container would hold both spellings as separate
    // keys.
    EXPECT_EQ(std::hash<Text>{}(Text("caf\xC3\xA9")), std::hash<Text>{}(Text("cafe\xCC\x81")));
    EXPECT_EQ(Text("abc"), "abc");
}

// The comparison sets aside what two texts share at both ends; it must give
// what comparing their whole NFC forms gives, whatever sits next to the
// difference (marks that combine or reorder across it, Hangul jamo).
TEST(Text, ComparesLongTextsAsTheirWholeNfcFormsDo) {
    const std::pair<std::string, std::string> pairs[] = {
        {"caf\xC3\xA9", "cafe\xCC\x81"},               // é, composed and not
        {"e\xCC\xA3\xCC\x81", "e\xCC\x81\xCC\xA3"},    // two marks in either order
        {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},  // jamo and the syllable
        {"e", "e\xCC\x81"},                            // a mark added
        {"e\xCC\x81", "e\xCC\x80"},                    // another mark
        {"x", "y"},
        {"", "\xCC\x81"},
        {"\xE6\x8A\x8A", "\xE6\x8A\x8B"},  // CJK
        {"a\xFF", "a\xFE"},                // not UTF-8
    };
    // The shared ends are 5,000 one-byte letters or 2,000 three-byte characters (6,000 bytes), so
    // a cut made by bytes could land inside a character.
    const std::string latin(5'000, 'a');
    std::string cjk;
    for (int i = 0; i < 2'000; ++i) cjk += "\xE7\x82\x92";
    const std::pair<std::string, std::string> contexts[] = {
        {"", ""},
        {latin, latin},
        {cjk, cjk},
        {latin + "e", "\xCC\x81" + latin},  // marks on either side of the difference
        {cjk + "\xE1\x84\x80", "\xE1\x85\xA1" + cjk},
        {"", "\xCC\xA3" + latin},
    };
    for (const auto& [before, after] : contexts) {
        for (const auto& [x, y] : pairs) {
            const std::string a = before + x + after;
            const std::string b = before + y + after;
            // Normalising both whole strings gives the reference answer. Some pairs are equal and
            // others not, so the expected result is worked out afresh for each context.
            const bool whole = toNfc(a) == toNfc(b);
            EXPECT_EQ(Text(a) == Text(b), whole) << x << " | " << y << " in " << before.size() << "+" << after.size();
            // The swapped order is checked too, because equality has to be symmetric.
            EXPECT_EQ(Text(b) == Text(a), whole) << y << " | " << x;
        }
    }
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    // The bytes C2 A0 are the no-break space U+00A0, which a trim that knows only ASCII white
    // space would leave in place.
    EXPECT_EQ(trimmed("  \n\t hello world \xC2\xA0\n"), "hello world");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed(""), "");
}

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    auto u = Uuid::fromString("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // ASSERT ends the test here on failure, so the dereferences below never touch an empty result.
    ASSERT_TRUE(u);
    EXPECT_EQ(u->toString(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(Uuid::fromString(u->toString()), u);
    // The hyphens are required: the same 32 digits without them are refused. The next line fails
    // on its last character, as g is no hex digit.
    EXPECT_FALSE(Uuid::fromString("3f2504e04f8911d39a0c0305e82c3301"));
    EXPECT_FALSE(Uuid::fromString("3f2504e0-4f89-11d3-9a0c-0305e82c330g"));
    EXPECT_NE(Uuid::random(), Uuid::random());
}

TEST(Json, RoundTripsARecord) {
    Sample s{Uuid::random(), "Crème brûlée", 42, -7, true, {1.5, -0.25, 1e-300}};
    std::string text = json::encode(s);
    EXPECT_EQ(json::decode<Sample>(text), s);
    s.count.reset();
    text = json::encode(s);
    EXPECT_EQ(text.find("count"), std::string::npos);
    EXPECT_EQ(json::decode<Sample>(text), s);
}

TEST(Json, WritesSortedKeysAndUnescapedSlashes) {
    // Brace lists of two-item lists that start with a string become a JSON object. The keys are
    // given as b, a, so the expected text shows the sorting.
    json::Value v = {{"b", "a/b"}, {"a", 1}};
    EXPECT_EQ(json::dump(v), "{\n  \"a\": 1,\n  \"b\": \"a/b\"\n}");
}

TEST(Json, ReadingRules) {
    // A valid id shared by the cases, so that a refusal comes from the member each case is about.
    const std::string id = "\"id\": \"3f2504e0-4f89-11d3-9a0c-0305e82c3301\"";
    // The mentions text is a part of the error message that must appear; it is not looked at when
    // readable is true.
    struct Case {
        std::string text;
        bool readable;
        std::string mentions;
    };
    // The number limits are missed by one: 2147483648 is the 32-bit maximum plus 1, and
    // 9223372036854775808 the 64-bit maximum plus 1. List positions count from 0, so values[1]
    // names the second element.
    const Case cases[] = {
        {"{" + id + ", \"name\": \"x\", \"small\": 1}", true, ""},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"unknown\": [1,2]}", true, ""},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"count\": null, \"flag\": null}", true, ""},
        {"{" + id + ", \"small\": 1}", false, "\"name\" is missing"},
        {"{" + id + ", \"name\": null, \"small\": 1}", false, "\"name\" is missing"},
        {"{" + id + ", \"name\": 3, \"small\": 1}", false, "\"name\" is not a string"},
        {"{" + id + ", \"name\": \"x\", \"small\": 2147483648}", false, "\"small\" does not fit a 32-bit integer"},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"count\": 9223372036854775808}", false, "\"count\""},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"count\": 1.5}", false, "\"count\""},
        {"{" + id + ", \"name\": \"x\", \"small\": true}", false, "\"small\" is not an integer"},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"values\": [1, \"a\"]}", false, "values[1]"},
        {"{" + id + ", \"name\": \"x\", \"small\": 1, \"values\": [1, null]}", false, "values[1]"},
        {"{\"id\": \"nope\", \"name\": \"x\", \"small\": 1}", false, "\"id\" is not a valid UUID"},
        {"[1]", false, "is not an object"},
        {"{", false, "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.readable) {
            EXPECT_NO_THROW(json::decode<Sample>(c.text));
        } else {
            // Caught by hand instead of with EXPECT_THROW because the message is checked as well.
            // An exception of another type is not caught here and fails the test.
            try {
                json::decode<Sample>(c.text);
                ADD_FAILURE() << "read without error";
            } catch (const json::DecodingError& e) {
                EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            }
        }
    }
}

// A 64-bit limit such as 9223372036854775807 has no exact double, so this fails if integers pass
// through floating point on the way.
TEST(Json, ExtremeIntegersRoundTrip) {
    Sample s{Uuid::random(), "x", std::numeric_limits<int64_t>::min(), std::numeric_limits<int32_t>::min(), false, {}};
    EXPECT_EQ(json::decode<Sample>(json::encode(s)), s);
    s.count = std::numeric_limits<int64_t>::max();
    s.small = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(json::decode<Sample>(json::encode(s)), s);
}

TEST(Json, NonFiniteNumbersFailTheWholeWrite) {
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        // A good number stands before the bad one, so the error arises after part of the list has
        // been dealt with; encode must still throw and not return a shortened text.
        Sample s{Uuid::random(), "x", std::nullopt, 0, false, {1.0, bad}};
        EXPECT_THROW(json::encode(s), json::EncodingError);
    }
}

TEST(Json, RefusesDeepNesting) {
    // One level past the limit must be refused, and exactly maxDepth levels must still parse,
    // which pins the limit from both sides.
    std::string deep(json::maxDepth + 1, '[');
    deep += std::string(json::maxDepth + 1, ']');
    EXPECT_THROW(json::parse(deep), json::DecodingError);
    std::string fine(json::maxDepth, '[');
    fine += std::string(json::maxDepth, ']');
    EXPECT_NO_THROW(json::parse(fine));
    // Brackets inside a string are plain text; this array is one level deep.
    EXPECT_NO_THROW(json::parse("[\"[[[[[[\"]"));
}

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary) {
    namespace fs = std::filesystem;
    // The random name keeps runs that happen at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("oq-atomic-" + Uuid::random().toString());
    fs::create_directories(dir);
    writeFileAtomically(dir / "a.json", "first");
    writeFileAtomically(dir / "a.json", "second");
    EXPECT_EQ(readWholeFile(dir / "a.json"), "second");
    // A temporary left beside the target would make this count 2. It has to be taken before the
    // pipe is made below, which adds an entry of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // The second argument is a size limit: the file holds the 6 bytes of "second", so a limit of 3
    // throws instead of returning a cut text.
    EXPECT_THROW(readWholeFile(dir / "a.json", 3), fs::filesystem_error);
    // The missing parent directory is not created on the way; the write fails.
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "a.json", "x"), fs::filesystem_error);
    // A named pipe with no writer must be refused, not waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_THROW(readWholeFile(dir / "pipe"), fs::filesystem_error);
    EXPECT_THROW(readWholeFile(dir), fs::filesystem_error);
    fs::remove_all(dir);
}

TEST(Url, ParsesAbsoluteAddresses) {
    auto u = Url::parse("https://user@example.com/recipes/soup%20pot.html?x=1");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme(), "https");
    // The user part before the @ is not counted into the host.
    EXPECT_EQ(u->host(), "example.com");
    EXPECT_TRUE(u->hasUser());
    // Percent escapes are decoded, so %20 becomes a space, and the query after the question mark
    // is left out.
    EXPECT_EQ(u->lastPathComponent(), "soup pot.html");
    EXPECT_FALSE(Url::parse("not a url"));
    EXPECT_FALSE(Url::parse(""));
}

TEST(Date, WritesIso8601ForAnyStoredNumber) {
    // The stored number counts seconds from the start of 2001 in UTC, so -1 falls in the last
    // second of 2000. Numbers too large for a four-digit year stop at the end of 9999, and NaN
    // gives the start of 1970, so a string comes back for each of them.
    EXPECT_EQ(Date{0}.iso8601(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(Date{-1}.iso8601(), "2000-12-31T23:59:59Z");
    EXPECT_EQ(Date{1e300}.iso8601(), "9999-12-31T23:59:59Z");
    EXPECT_EQ(Date{std::nan("")}.iso8601(), "1970-01-01T00:00:00Z");
}

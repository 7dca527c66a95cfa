// The one text writer: records, lists and Values come out as the text the JSON
// library itself prints for the same values (keys sorted, two-space indent).

#include "OvenquillCore/Json.h"
#include "OvenquillCore/ValueHasher.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ovenquill;

namespace {

// The enumerators' texts below include a slash and double quotes, so enum values also go through
// the escaping code.
enum class Flavour { sweet, sour, umami };

}  // namespace

// A specialisation must stand in a namespace that encloses the template, so the unnamed namespace
// is closed before it and opened again after. It also has to come before the first use that would
// instantiate EnumStrings<Flavour>.
template <>
struct ovenquill::EnumStrings<Flavour> {
    static constexpr std::array table{
        std::pair{Flavour::sweet, std::string_view("sweet")},
        std::pair{Flavour::sour, std::string_view("sour/tart")},
        std::pair{Flavour::umami, std::string_view("umami \"savoury\"")},
    };
};

namespace {

struct Inner {
    std::optional<Text> label;
    std::vector<int64_t> numbers;

    static Inner fromJson(const json::ObjectReader& r) {
        return Inner{r.optional<Text>("label"), r.required<std::vector<int64_t>>("numbers")};
    }
    // Sets numbers before label although label sorts first, so even this small record depends on
    // the writer to put keys in order.
    void toJson(json::ObjectWriter& w) const {
        w.set("numbers", numbers);
        w.set("label", label);
    }
};

// Members set out of key order, a repeated key, raw values and every codec.
struct Outer {
    Uuid id;
    Date when;
    std::optional<Url> link;
    std::set<Flavour> flavours;
    std::vector<Inner> inners;
    std::optional<Inner> single;
    int32_t small = 0;
    bool flag = false;
    double real = 0;
    // A key held in a member instead of a literal, to cover names known only at run time.
    std::string key = "zeta";

    // Returns a default record without looking at the reader, as the tests in this file write
    // Outer but never decode it.
    static Outer fromJson(const json::ObjectReader&) { return Outer{}; }
    void toJson(json::ObjectWriter& w) const {
        w.set("zulu", real);
        w.set("id", id);
        w.set("when", when);
        w.set("link", link);
        w.set("flavours", flavours);
        w.set("inners", inners);
        w.set("single", single);
        w.set("alpha", small);
        w.set("flag", flag);
        // With small at -7 the first alpha is -7 and this one -6; only -6 may appear in the
        // output.
        w.set("alpha", static_cast<int32_t>(small + 1));  // the later value wins
        w.set(key, std::string("dynamic key"));
        // Keys need escaping just as values do: this one holds a tab and double quotes.
        w.set("key\twith \"escapes\"", true);
        w.setRaw("raw", json::parse(R"({"b": [1, {"c": []}, {}], "a": "x/y"})"));
        // Empty objects and lists have to print as {} and [] with no line break inside, as the
        // library prints them.
        w.setRaw("emptyRaw", json::Value::object());
        w.set("emptyList", std::vector<Text>{});
    }
};

// Writes another document as text inside its own member while being written.
struct Nesting {
    Outer inner;
    void toJson(json::ObjectWriter& w) const {
        w.set("zz", inner);
        // Starts a second encode while the first is still in the middle of a record. Any working
        // state the two shared would be overwritten here and spoil the outer text.
        w.set("asText", json::encode(inner));
        w.set("aa", std::vector<Outer>{inner});
    }
    static Nesting fromJson(const json::ObjectReader&) { return Nesting{}; }
};

// Builds a record with the awkward values set: a negative fractional date, an absent and an empty
// label, an empty number list, non-ASCII text and the lowest 64-bit integer.
Outer sampleOuter() {
    Outer o;
    o.id = *Uuid::fromString("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3");
    o.when = Date{-1.25};
    o.link = Url::parse("https://example.com/a/b?c=d");
    // std::set keeps these in enum order, whatever order they are listed in here.
    o.flavours = {Flavour::umami, Flavour::sweet, Flavour::sour};
    o.inners = {Inner{Text("first"), {1, -2, 3}}, Inner{std::nullopt, {}}, Inner{Text(""), {0}}};
    o.single = Inner{Text("crème"), {std::numeric_limits<int64_t>::min()}};
    o.small = -7;
    o.flag = true;
    o.real = 0.1;
    return o;
}

// Turns the outcome into a string so that a test can compare messages with EXPECT_EQ. A write that
// succeeds gives "(no error)", which then shows up in the failure output.
std::string dumpError(const json::Value& v) {
    try {
        json::dump(v);
    } catch (const json::EncodingError& e) {
        return e.what();
    }
    return "(no error)";
}

// The counterpart of dumpError for json::encode, so both routes to text can be held to the same
// message.
std::string encodeError(const std::string& s) {
    try {
        json::encode(s);
    } catch (const json::EncodingError& e) {
        return e.what();
    }
    return "(no error)";
}

// What the JSON library prints for the document's values.
std::string libraryText(const std::string& text, int indent = 2) { return nlohmann::json::parse(text).dump(indent); }

// A record that lists its fields once.
struct Listed {
    Uuid id;
    std::optional<Text> note;
    bool toTaste = false;
    int64_t count = 0;
    std::vector<Text> words;

    // Reads ten times the stored number, and -1 when the key is absent. Neither result could come
    // from the ordinary reader, so the test can tell that this function was called.
    static int64_t readCount(const json::ObjectReader& r, std::string_view key) {
        return r.has(key) ? r.required<int64_t>(key) * 10 : -1;
    }

    // Static and templated on Self so that one list can serve a const record being written or
    // hashed and a mutable one being read. Each visit call may carry a third argument that changes
    // how the field is read.
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("note", self.note);
        // The fallback true differs from the member's own initialiser false, so a test can see
        // which of them was applied to a missing key.
        visit("toTaste", self.toTaste, json::orDefault(true));
        visit("count", self.count, &Listed::readCount);
        visit("words", self.words);
    }

    friend bool operator==(const Listed&, const Listed&) = default;
};

}  // namespace

TEST(JsonEncode, RecordsAreWrittenAsTheLibraryPrintsThem) {
    Outer o = sampleOuter();
    const std::string text = json::encode(o);
    // The text is parsed by the library and printed again; the two match only if key order, indent
    // and escapes agree. A repeated key left in the text would show too, as parsing keeps just one
    // of them.
    EXPECT_EQ(text, libraryText(text));
    // The second route builds a Value first and then prints it, and must give the same text as
    // encoding straight from the record.
    EXPECT_EQ(json::dump(json::write(o)), text);
    std::vector<Outer> many{o, Outer{}, o};
    EXPECT_EQ(json::encode(many), libraryText(json::encode(many)));
    EXPECT_EQ(json::encode(std::vector<Outer>{}), "[]");
    EXPECT_EQ(json::encode(Inner{std::nullopt, {}}), "{\n  \"numbers\": []\n}");
    // Of a repeated key the value set last is kept; raw values keep their members.
    const json::Value back = json::write(o);
    EXPECT_EQ(back["alpha"], -6);
    EXPECT_EQ(back["raw"], json::parse(R"({"b": [1, {"c": []}, {}], "a": "x/y"})"));
}

TEST(JsonEncode, TextsAreEscapedAsTheLibraryEscapesThem) {
    const std::string texts[] = {
        "",
        "plain",
        "a/b/c",
        "quote \" and backslash \\",
        "\b\f\n\r\t",
        std::string("nul \0 inside", 12),
        "\x01\x02\x1f\x7f",
        "Crème brûlée",
        "200 °C",
        "emoji \xF0\x9F\x98\x80 and \xEF\xBF\xBF and \xF4\x8F\xBF\xBF",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split to end the \xBF escape
        "\xEF\xBB\xBF"
        "byte order mark",
        "\xE2\x80\x93 en dash",
        std::string(600, 'x'),
    };
    // Three routes to text are held to the library's output: a std::string, a Text and a
    // ready-made Value.
    for (const auto& s : texts) {
        EXPECT_EQ(json::encode(s), nlohmann::json(s).dump(2)) << s;
        EXPECT_EQ(json::encode(Text(s)), nlohmann::json(s).dump(2)) << s;
        EXPECT_EQ(json::dump(json::Value(s)), nlohmann::json(s).dump(2)) << s;
    }
}

TEST(JsonEncode, InvalidUtf8FailsWithOurOwnMessage) {
    const std::string invalid[] = {
        "\xC3",              // cut short
        "ok \xC0\x80",       // overlong
        "\xE0\x80\x80",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split to end the \x80 escape
        "a\x80"
        "b",
        "\xF0\x9F\x98",  // cut short
    };
    const std::string expected = "The data could not be written because a text is not valid UTF-8.";
    for (const auto& s : invalid) {
        // The library throws an exception type of its own for invalid UTF-8, so both routes must
        // report json::EncodingError with this one message. The bad bytes themselves are not
        // quoted in it.
        EXPECT_EQ(encodeError(s), expected);
        EXPECT_EQ(dumpError(json::Value(s)), expected);
    }
}

TEST(JsonEncode, NumbersAreTheShortestTextThatReadsBack) {
    // Includes both zeros, the largest double, the smallest normal one and 5e-324, the smallest
    // above zero.
    const double reals[] = {
        0.0,           -0.0,    1.0,     1.5,    -2.5e-7, 0.1,   1e-300,     1e300, 1e21, 1e15, 123456789012345680000.0,
        733000000.125, DBL_MAX, DBL_MIN, 5e-324, -1.0,    29.97, 12000000.0, 1e-4,  1e-5, 1e16};
    for (double d : reals) EXPECT_EQ(json::encode(d), nlohmann::json(d).dump()) << d;
    // Every finite number reads back exactly.
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        // Random bit patterns spread over the whole range of exponents, which random decimal
        // values would not. Patterns that are infinite or NaN are skipped, since they cannot be
        // written.
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        const std::string text = json::encode(d);
        // ASSERT stops at the first mismatch instead of reporting up to 100,000 of them.
        ASSERT_EQ(json::parse(text).get<double>(), d) << text;
    }
    const int64_t integers[] = {0, -1, 42, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    for (int64_t i : integers) EXPECT_EQ(json::encode(i), nlohmann::json(i).dump());
    EXPECT_EQ(json::encode(std::numeric_limits<int32_t>::min()), "-2147483648");
    // Above the signed 64-bit maximum, so it comes out right only if printed as unsigned.
    EXPECT_EQ(json::dump(json::Value(std::numeric_limits<uint64_t>::max())), "18446744073709551615");
}

TEST(JsonEncode, NonFiniteNumbersFailTheWholeWrite) {
    Outer o = sampleOuter();
    o.real = std::nan("");
    EXPECT_THROW(json::encode(o), json::EncodingError);
    // Back to a finite number, so that the date alone is at fault in the next check.
    o.real = 0;
    o.when = Date{-std::numeric_limits<double>::infinity()};
    // The bad record is second in the list; the valid one before it must not come back as partial
    // output.
    EXPECT_THROW(json::encode(std::vector<Outer>{Outer{}, o}), json::EncodingError);
    EXPECT_THROW(json::dump(json::Value(std::numeric_limits<double>::infinity())), json::EncodingError);
}

TEST(JsonEncode, CompactTextWithEscapedSlashes) {
    Outer o = sampleOuter();
    const std::string compact = json::encode(o, json::TextStyle{.pretty = false, .escapeSlashes = true});
    std::string expected;
    // An indent of -1 makes the library print without line breaks or spaces. A slash in JSON text
    // can occur only inside a string, so putting a backslash before each one gives the expected
    // escaped form.
    for (char c : libraryText(json::encode(o), -1)) {
        if (c == '/') expected += '\\';
        expected += c;
    }
    EXPECT_EQ(compact, expected);
    // An escaped slash reads back as a plain one, so the style must not change the values.
    EXPECT_EQ(json::parse(compact), json::write(o));
}

TEST(JsonEncode, MapsAreObjectsInKeyOrder) {
    std::map<std::string, std::vector<int64_t>> map{{"b/x", {1}}, {"a", {}}, {"", {2, 3}}};
    const std::string text = json::encode(map);
    EXPECT_EQ(text, libraryText(text));
    EXPECT_EQ(json::decode<decltype(map)>(text), map);
    // A null where a list is expected is refused and not taken for an empty list.
    EXPECT_THROW(json::decode<decltype(map)>(R"({"a": null})"), json::DecodingError);
}

TEST(JsonEncode, DocumentsWrittenInsideDocumentsAndOnOtherThreads) {
    Nesting nesting{sampleOuter()};
    const std::string expected = json::encode(nesting);
    EXPECT_EQ(expected, libraryText(expected));

    // Sized before the threads start and not resized after, so the reference each thread holds
    // stays valid. Each thread writes only its own slot and reads the shared nesting without
    // changing it.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    threads.reserve(results.size());
    for (auto& result : results) {
        threads.emplace_back([&result, &nesting] {
            for (int i = 0; i < 50; ++i) result = json::encode(nesting);
        });
    }
    // All threads must have finished before their results are read below.
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(JsonEncode, AFailedWriteLeavesNothingBehindForTheNext) {
    Outer bad = sampleOuter();
    // A lone lead byte in the second inner record makes the write fail part way through a nested
    // list. The next encode on this thread must start clean.
    bad.inners[1].label = Text("\xC3");
    EXPECT_THROW(json::encode(bad), json::EncodingError);
    Outer good = sampleOuter();
    const std::string text = json::encode(good);
    EXPECT_EQ(text, libraryText(text));
}

TEST(JsonFields, OneListReadsWritesAndHashes) {
    Listed value{*Uuid::fromString("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"), Text("salt"), false, 3, {"a", "b"}};
    const std::string text = json::encode(value);
    EXPECT_EQ(text, libraryText(text));
    // The custom rule applies to reading only; the number is written as it stands.
    EXPECT_EQ(json::write(value)["count"], 3);
    Listed back = json::decode<Listed>(text);
    EXPECT_EQ(back.count, 30);  // read by the field's own rule
    // Undoes the factor of ten so that the comparison covers the remaining fields.
    back.count = 3;
    EXPECT_EQ(back, value);

    // An absent optional is omitted, a missing key with a default takes it,
    // a missing required key names itself.
    Listed bare{value.id, std::nullopt, false, 0, {}};
    EXPECT_FALSE(json::write(bare).contains("note"));
    Listed read = json::decode<Listed>(R"({"id": "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3", "words": []})");
    EXPECT_TRUE(read.toTaste);
    EXPECT_EQ(read.count, -1);
    EXPECT_FALSE(read.note);
    try {
        json::decode<Listed>(R"({"id": "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"})");
        ADD_FAILURE() << "a missing required key was accepted";
    } catch (const json::DecodingError& e) {
        // The path is the bare key, so a caller can find the member without taking the message
        // apart.
        EXPECT_EQ(e.path(), "words");
    }

    // Hashing walks the same list: equal values hash alike, a changed field changes the hash.
    auto hashOf = [](const Listed& l) {
        // A fresh hasher for each call, so that nothing from an earlier record flows into the
        // result.
        ValueHasher h;
        h.add(l);
        return h.h;
    };
    Listed same = value;
    EXPECT_EQ(hashOf(same), hashOf(value));
    same.words.push_back("c");
    EXPECT_NE(hashOf(same), hashOf(value));
}

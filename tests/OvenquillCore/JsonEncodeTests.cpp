// json::encode writes text directly; it must give exactly dump(write(value)).

#include "OvenquillCore/Json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ovenquill;

namespace {

enum class Flavour { sweet, sour, umami };

}  // namespace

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
    std::string key = "zeta";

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
        w.set("alpha", static_cast<int32_t>(small + 1));  // the later value wins
        w.set(key, std::string("dynamic key"));
        w.set("key\twith \"escapes\"", true);
        w.setRaw("raw", json::parse(R"({"b": [1, {"c": []}, {}], "a": "x/y"})"));
        w.setRaw("emptyRaw", json::Value::object());
        w.set("emptyList", std::vector<Text>{});
    }
};

// Writes another document as text inside its own member while being written.
struct Nesting {
    Outer inner;
    void toJson(json::ObjectWriter& w) const {
        w.set("zz", inner);
        w.set("asText", json::encode(inner));
        w.set("aa", std::vector<Outer>{inner});
    }
    static Nesting fromJson(const json::ObjectReader&) { return Nesting{}; }
};

Outer sampleOuter() {
    Outer o;
    o.id = *Uuid::fromString("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3");
    o.when = Date{-1.25};
    o.link = Url::parse("https://example.com/a/b?c=d");
    o.flavours = {Flavour::umami, Flavour::sweet, Flavour::sour};
    o.inners = {Inner{Text("first"), {1, -2, 3}}, Inner{std::nullopt, {}}, Inner{Text(""), {0}}};
    o.single = Inner{Text("crème"), {std::numeric_limits<int64_t>::min()}};
    o.small = -7;
    o.flag = true;
    o.real = 0.1;
    return o;
}

std::string dumpError(const json::Value& v) {
    try {
        json::dump(v);
    } catch (const json::EncodingError& e) {
        return e.what();
    }
    return "(no error)";
}

std::string encodeError(const std::string& s) {
    try {
        json::encode(s);
    } catch (const json::EncodingError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(JsonEncode, RecordsMatchDumpOfWrite) {
    Outer o = sampleOuter();
    EXPECT_EQ(json::encode(o), json::dump(json::write(o)));
    std::vector<Outer> many{o, Outer{}, o};
    EXPECT_EQ(json::encode(many), json::dump(json::write(many)));
    EXPECT_EQ(json::encode(std::vector<Outer>{}), "[]");
    EXPECT_EQ(json::encode(Inner{std::nullopt, {}}), json::dump(json::write(Inner{std::nullopt, {}})));
}

TEST(JsonEncode, TextsMatchDumpOfWrite) {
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
        "\xEF\xBB\xBF" "byte order mark",
        "\xE2\x80\x93 en dash",
        std::string(600, 'x'),
    };
    for (const auto& s : texts) {
        EXPECT_EQ(json::encode(s), json::dump(json::Value(s))) << s;
        EXPECT_EQ(json::encode(Text(s)), json::dump(json::Value(s))) << s;
    }
}

TEST(JsonEncode, InvalidUtf8FailsAsDumpFails) {
    const std::string invalid[] = {
        "\xC3",                  // cut short
        "ok \xC0\x80",           // overlong
        "\xE0\x80\x80",          // overlong
        "\xED\xA0\x80",          // surrogate
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "\xFF",
        "a\x80" "b",
        "\xF0\x9F\x98",          // cut short
    };
    for (const auto& s : invalid) {
        std::string expected = dumpError(json::Value(s));
        ASSERT_NE(expected, "(no error)");
        EXPECT_EQ(encodeError(s), expected);
    }
}

TEST(JsonEncode, NumbersMatchDumpOfWrite) {
    const double reals[] = {0.0,     -0.0,   1.0,   1.5,     -2.5e-7, 0.1,      1e-300, 1e300,
                            1e21,    1e15,   123456789012345680000.0, 733000000.125,    DBL_MAX,
                            DBL_MIN, 5e-324, -1.0,  29.97,   12000000.0};
    for (double d : reals) EXPECT_EQ(json::encode(d), json::dump(json::write(d))) << d;
    const int64_t integers[] = {0, -1, 42, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    for (int64_t i : integers) EXPECT_EQ(json::encode(i), json::dump(json::write(i)));
    EXPECT_EQ(json::encode(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(JsonEncode, NonFiniteNumbersFailTheWholeWrite) {
    Outer o = sampleOuter();
    o.real = std::nan("");
    EXPECT_THROW(json::encode(o), json::EncodingError);
    o.real = 0;
    o.when = Date{-std::numeric_limits<double>::infinity()};
    EXPECT_THROW(json::encode(std::vector<Outer>{Outer{}, o}), json::EncodingError);
}

TEST(JsonEncode, DocumentsWrittenInsideDocumentsAndOnOtherThreads) {
    Nesting nesting{sampleOuter()};
    const std::string expected = json::dump(json::write(nesting));
    EXPECT_EQ(json::encode(nesting), expected);

    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result, &nesting] {
            for (int i = 0; i < 50; ++i) result = json::encode(nesting);
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(JsonEncode, AFailedWriteLeavesNothingBehindForTheNext) {
    Outer bad = sampleOuter();
    bad.inners[1].label = Text("\xC3");
    EXPECT_THROW(json::encode(bad), json::EncodingError);
    Outer good = sampleOuter();
    EXPECT_EQ(json::encode(good), json::dump(json::write(good)));
}

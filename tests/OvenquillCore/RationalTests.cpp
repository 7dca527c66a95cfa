/*
 * Checks two ways of making a fraction and what each one promises. The public constructor reduces,
 * moves the sign to the numerator and throws on what it cannot hold, while Rational::stored and
 * JSON reading keep the two integers as given. Tables of cases run through loops, with
 * SCOPED_TRACE naming the failing row. Amount is a small JSON type with an optional fraction, used
 * for the rule that a zero denominator means no amount.
 */
#include "OvenquillCore/Rational.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace ovenquill;

namespace {

// The range is lopsided: kMin is -kMax - 1, so negating kMin overflows. That is why the
// constructor takes kMax in either position but refuses kMin.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Reads its one member through Rational::readOptional, the path that turns a missing, null or
// zero-denominator fraction into an empty optional.
struct Amount {
    std::optional<Rational> quantity;
    static Amount fromJson(const json::ObjectReader& r) { return {Rational::readOptional(r, "quantity")}; }
    void toJson(json::ObjectWriter& w) const { w.set("quantity", quantity); }
};

}  // namespace

TEST(Rational, ConstructorReducesAndMovesTheSignToTheNumerator) {
    struct Case {
        int64_t n, d;
        int64_t wantN, wantD;
        const char* text;
        double value;
    };
    // 3/-6 loses its common factor 3 and hands its minus to the numerator, giving -1/2. In the
    // text one minus covers whole part and fraction together: -9/4 is -(2 + 1/4), shown as "-2
    // 1/4". Zero ends as 0/1 whatever the sign of the denominator.
    const Case cases[] = {
        {6, 4, 3, 2, "1 1/2", 1.5},
        {1, -3, -1, 3, "-1/3", -1.0 / 3},
        {-9, 4, -9, 4, "-2 1/4", -2.25},
        {10, -5, -2, 1, "-2", -2},
        {5, 1, 5, 1, "5", 5},
        {0, 7, 0, 1, "0", 0},
        {0, -7, 0, 1, "0", 0},
        {2, 4, 1, 2, "1/2", 0.5},
        {3, -6, -1, 2, "-1/2", -0.5},
        {-4, -2, 2, 1, "2", 2},
        {15000, 10000, 3, 2, "1 1/2", 1.5},
        {-7, 2, -7, 2, "-3 1/2", -3.5},
        {kMax, kMax, 1, 1, "1", 1},
        {-kMax, 1, -kMax, 1, "-9223372036854775807", -9223372036854775807.0},
        {1, -kMax, -1, kMax, "-1/9223372036854775807", -1.0 / 9223372036854775807.0},
        {kMax, 2, kMax, 2, "4611686018427387903 1/2", 4611686018427387903.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        Rational r(c.n, c.d);
        EXPECT_EQ(r.numerator(), c.wantN);
        EXPECT_EQ(r.denominator(), c.wantD);
        EXPECT_EQ(r.mixedNumberText(), c.text);
        EXPECT_DOUBLE_EQ(r.decimalValue(), c.value);
    }
}

TEST(Rational, EqualValuesHashAlike) {
    EXPECT_EQ(Rational(2, 4), Rational(1, 2));
    EXPECT_EQ(std::hash<Rational>{}(Rational(2, 4)), std::hash<Rational>{}(Rational(1, 2)));
    EXPECT_NE(Rational(1, 2), Rational(-1, 2));
    EXPECT_NE(Rational(1, 2), Rational(1, 3));
}

TEST(Rational, ConstructorRefusesWhatItCannotHold) {
    EXPECT_THROW(Rational(1, 0), std::invalid_argument);
    EXPECT_THROW(Rational(0, 0), std::invalid_argument);
    // kMin is refused even over 1. Over -1, or as a denominator, moving the sign would need
    // 9223372036854775808, one more than kMax.
    EXPECT_THROW(Rational(kMin, 1), std::invalid_argument);
    EXPECT_THROW(Rational(1, kMin), std::invalid_argument);
    EXPECT_THROW(Rational(kMin, -1), std::invalid_argument);
}

// Stored values are taken as they are; showing them must never trap, whatever
// the integers (INT64_MIN / -1 and a zero denominator included).
TEST(Rational, StoredValuesDisplayWithoutTrapping) {
    struct Case {
        int64_t n, d;
        const char* text;
    };
    // The two signs are combined and the text is built from magnitudes: -7/-2 is "3 1/2". kMin has
    // magnitude 9223372036854775808, so kMin/3 gives 3074457345618258602 with 2 left over.
    // Denominator 1 drops the fraction, but a zero remainder alone does not, hence "1
    // 0/9223372036854775808" for kMin/kMin. A zero denominator shows as empty text.
    const Case cases[] = {
        {2, 4, "2/4"},
        {6, 4, "1 2/4"},
        {1, -2, "-1/2"},
        {-7, -2, "3 1/2"},
        {7, -2, "-3 1/2"},
        {kMin, 1, "-9223372036854775808"},
        {kMin, -1, "9223372036854775808"},
        {kMin, 3, "-3074457345618258602 2/3"},
        {kMax, kMin, "-9223372036854775807/9223372036854775808"},
        {kMin, kMin, "1 0/9223372036854775808"},
        {5, 0, ""},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
        EXPECT_EQ(Rational::stored(c.n, c.d).mixedNumberText(), c.text);
    }
    EXPECT_DOUBLE_EQ(Rational::stored(1, -4).decimalValue(), -0.25);
    EXPECT_DOUBLE_EQ(Rational::stored(kMin, -1).decimalValue(), 9223372036854775808.0);
    EXPECT_TRUE(std::isnan(Rational::stored(5, 0).decimalValue()));
    EXPECT_TRUE(std::isnan(Rational::stored(0, 0).decimalValue()));
    // Hashing and equality of any stored pair are safe too.
    EXPECT_EQ(Rational::stored(kMin, 0), Rational::stored(kMin, 0));
    (void)std::hash<Rational>{}(Rational::stored(kMin, kMin));
}

TEST(Rational, JsonFormAndRoundTrip) {
    EXPECT_EQ(json::encode(Rational(3, 2)), "{\n  \"denominator\": 2,\n  \"numerator\": 3\n}");
    // The list mixes reduced and stored fractions, both integer limits in both positions, and a
    // negative denominator; none may change on its way through text.
    for (auto r : {Rational(3, 2), Rational(-1, 3), Rational(0, 1), Rational::stored(kMin, kMax),
                   Rational::stored(kMax, kMin), Rational::stored(2, 4), Rational::stored(1, -2)}) {
        SCOPED_TRACE(json::encode(r));
        Rational back = json::decode<Rational>(json::encode(r));
        EXPECT_EQ(back.numerator(), r.numerator());
        EXPECT_EQ(back.denominator(), r.denominator());
    }
}

TEST(Rational, ReadingKeepsStoredFractionsAsTheyAre) {
    Rational r = json::decode<Rational>(R"({"numerator": 2, "denominator": 4})");
    EXPECT_EQ(r.numerator(), 2);
    EXPECT_EQ(r.denominator(), 4);
    EXPECT_EQ(r.mixedNumberText(), "2/4");
    // Equality compares the stored integers, not the value, so 2/4 and 1/2 differ unless the
    // constructor has reduced both.
    EXPECT_NE(r, Rational(1, 2));

    Rational negative = json::decode<Rational>(R"({"numerator": 3, "denominator": -6})");
    EXPECT_EQ(negative.numerator(), 3);
    EXPECT_EQ(negative.denominator(), -6);
}

TEST(Rational, ReadingRules) {
    struct Case {
        const char* text;
        const char* mentions;  // nullptr: readable
    };
    // Null counts as missing, and a number in quotes is not converted. The bounds are exact:
    // 9223372036854775807 reads, while 9223372036854775808 no longer fits. Where a row names just
    // the key, the rest of the message is left open.
    const Case cases[] = {
        {R"({"numerator": 1, "denominator": 2})", nullptr},
        {R"({"numerator": 1, "denominator": 2, "extra": "ignored"})", nullptr},
        {R"({"numerator": -9223372036854775808, "denominator": 9223372036854775807})", nullptr},
        {R"({"numerator": 1})", "\"denominator\" is missing"},
        {R"({"denominator": 2})", "\"numerator\" is missing"},
        {R"({"numerator": null, "denominator": 2})", "\"numerator\" is missing"},
        {R"({"numerator": "1", "denominator": 2})", "\"numerator\" is not an integer"},
        {R"({"numerator": 1, "denominator": true})", "\"denominator\" is not an integer"},
        {R"({"numerator": 1.5, "denominator": 2})", "\"numerator\""},
        {R"({"numerator": 1, "denominator": 9223372036854775808})", "\"denominator\" does not fit"},
        {R"({"numerator": -9223372036854775809, "denominator": 1})", "\"numerator\""},
        {R"([1, 2])", "is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.mentions) {
            EXPECT_NO_THROW(json::decode<Rational>(c.text));
            continue;
        }
        // EXPECT_THROW would not look at the message, so the exception is caught by hand;
        // ADD_FAILURE reports a read that succeeded and lets the remaining rows run.
        try {
            json::decode<Rational>(c.text);
            ADD_FAILURE() << "read without error";
        } catch (const json::DecodingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(Rational, StoredZeroDenominatorReadsAsNoAmount) {
    EXPECT_FALSE(json::decode<Amount>(R"({"quantity": {"numerator": 1, "denominator": 0}})").quantity);
    EXPECT_FALSE(json::decode<Amount>(R"({"quantity": {"numerator": 0, "denominator": 0}})").quantity);
    EXPECT_FALSE(json::decode<Amount>(R"({"quantity": null})").quantity);
    EXPECT_FALSE(json::decode<Amount>(R"({})").quantity);
    EXPECT_EQ(json::decode<Amount>(R"({"quantity": {"numerator": 2, "denominator": 4}})").quantity,
              Rational::stored(2, 4));
    // A present amount must still be a complete one.
    EXPECT_THROW(json::decode<Amount>(R"({"quantity": {"numerator": 1}})"), json::DecodingError);
    EXPECT_THROW(json::decode<Amount>(R"({"quantity": 3})"), json::DecodingError);
}

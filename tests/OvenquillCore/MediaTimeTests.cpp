/*
 * Tests for MediaTime, a whole-number value counted in units of 1/timescale seconds, so 1500 at
 * 600 is 2.5 seconds. They cover the conversion from seconds with its rounding and range limits,
 * the ordering and equality rules, and the JSON form. The thread through them is that a timescale
 * is always above zero and a value always fits 64 bits: the constructor, fromSeconds and the JSON
 * reader must each refuse input that breaks this.
 */
#include "OvenquillCore/MediaTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ovenquill;

TEST(MediaTime, FromSecondsRoundsHalvesAwayFromZero) {
    struct Row {
        double seconds;
        int32_t timescale;
        int64_t value;
    };
    // The value is seconds times timescale, rounded. 1.25 at 2 gives 2.5 and so 3, where rounding
    // halves to even would give 2; 0.2499 at 2 gives 0.4998 and so 0.
    const Row rows[] = {
        {0.75, 2, 2},
        {-0.75, 2, -2},
        {1.0, 600, 600},
        {2.5, 600, 1500},
        {0.001, 600, 1},
        {1.0 / 3.0, 600, 200},
        {0.0, 600, 0},
        {-0.0, 600, 0},
        {0.0024999, 600, 1},
        {1.25, 2, 3},
        {-1.25, 2, -3},
        {0.2499, 2, 0},
        {-0.0008, 600, 0},
        {3600.5, 600, 2160300},
        {1.0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        // The largest product below 2^63 still fits.
        {9223372036854774784.0, 1, 9223372036854774784},
        {-9223372036854775808.0, 1, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.seconds) + " @ " + std::to_string(row.timescale));
        MediaTime t = MediaTime::fromSeconds(row.seconds, row.timescale);
        EXPECT_EQ(t.value, row.value);
        EXPECT_EQ(t.timescale, row.timescale);
    }
    EXPECT_EQ(MediaTime::fromSeconds(1.0).seconds(), 1.0);
    // Equality compares the fields, so this also fixes the default timescale at 600.
    EXPECT_EQ(MediaTime::fromSeconds(2.5), MediaTime(1500, 600));
}

TEST(MediaTime, RefusesWhatCannotBeAMediaTime) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(MediaTime(1, 0), std::invalid_argument);
    EXPECT_THROW(MediaTime(1, -600), std::invalid_argument);
    EXPECT_THROW(MediaTime::fromSeconds(1.0, 0), std::invalid_argument);
    EXPECT_THROW(MediaTime::fromSeconds(1.0, std::numeric_limits<int32_t>::min()), std::invalid_argument);
    // The limit applies to the product, not to the seconds: 1.6e16 fits 64 bits by itself, but
    // times 600 it is 9.6e18, above the maximum of about 9.22e18.
    for (double bad : {std::nan(""), inf, -inf, 9223372036854775808.0, -9.3e18, 1e300, 1.6e16}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(MediaTime::fromSeconds(bad, 600), std::invalid_argument);
    }
}

TEST(MediaTime, OrderingFollowsSecondsWhileEqualityFollowsFields) {
    // Both are exactly one second. Neither is less than the other, yet they are not equal, so an
    // ordered container using < would treat them as one key while == tells them apart.
    MediaTime a(600, 600), b(1000, 1000);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b <= a);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a > b);

    EXPECT_TRUE(MediaTime(1, 600) < MediaTime(2, 600));
    // The same value at a larger timescale is a shorter time: 1/1000 of a second comes before
    // 1/600.
    EXPECT_FALSE(MediaTime(1, 600) < MediaTime(1, 1000));
    EXPECT_TRUE(MediaTime(1, 1000) < MediaTime(1, 600));
    EXPECT_TRUE(MediaTime(1, 600) > MediaTime(1, 1000));

    MediaTime negative(-300, 600);
    EXPECT_EQ(negative.seconds(), -0.5);
    EXPECT_TRUE(negative < MediaTime(0, 600));

    // In seconds these are 1.5, just below 0, 1 and 0. Sorting by the raw value would put 900
    // before 1000, which is the wrong way round.
    std::vector<MediaTime> starts{MediaTime(900, 600), MediaTime(-1, 600), MediaTime(1000, 1000), MediaTime(0, 1)};
    std::stable_sort(starts.begin(), starts.end());
    // The outer parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(starts, (std::vector<MediaTime>{MediaTime(-1, 600), MediaTime(0, 1), MediaTime(1000, 1000),
                                              MediaTime(900, 600)}));

    EXPECT_EQ(std::hash<MediaTime>{}(MediaTime(600, 600)), std::hash<MediaTime>{}(MediaTime(600, 600)));
}

TEST(MediaTime, JsonFormAndReadingRules) {
    MediaTime t = MediaTime::fromSeconds(2.5);
    // Compared as parsed values, so key order and spacing in the literal do not matter.
    EXPECT_EQ(json::write(t), json::parse(R"({"timescale": 600, "value": 1500})"));
    EXPECT_EQ(json::read<MediaTime>(json::write(t)), t);
    MediaTime extreme(std::numeric_limits<int64_t>::min(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(json::decode<MediaTime>(json::encode(extreme)), extreme);

    struct Case {
        const char* text;
        const char* mentions;  // nullptr: readable
    };
    // A timescale of 0 or below must be reported as a DecodingError that names the key. The catch
    // below takes no unrelated type, so a plain std::invalid_argument from the constructor would
    // fail the test.
    const Case cases[] = {
        {R"({"value": 1, "timescale": 600, "extra": 1})", nullptr},
        {R"({"value": -7, "timescale": 1})", nullptr},
        {R"({"value": 1500})", "\"timescale\" is missing"},
        {R"({"timescale": 600})", "\"value\" is missing"},
        {R"({"value": 1500, "timescale": null})", "\"timescale\" is missing"},
        {R"({"value": 1500, "timescale": 0})", "\"timescale\" must be greater than 0"},
        {R"({"value": 1500, "timescale": -600})", "\"timescale\" must be greater than 0"},
        {R"({"value": 1500, "timescale": 2147483648})", "\"timescale\" does not fit a 32-bit integer"},
        {R"({"value": 9223372036854775808, "timescale": 600})", "\"value\""},
        {R"({"value": 1.5, "timescale": 600})", "\"value\""},
        {R"({"value": "1500", "timescale": 600})", "\"value\" is not an integer"},
        {R"([1500, 600])", "is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.mentions) {
            EXPECT_NO_THROW(json::decode<MediaTime>(c.text));
            // Readable cases stop here, as they have no message to look for.
            continue;
        }
        try {
            json::decode<MediaTime>(c.text);
            ADD_FAILURE() << "read without error";
        } catch (const json::DecodingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

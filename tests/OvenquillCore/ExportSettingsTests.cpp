/*
 * Pins down the export settings' stored form: the strings of the two enums, the names and sizes
 * that belong to each video aspect, and the JSON rules for reading a whole settings object. The
 * enum tests walk enumCases next to a table, so both the declaration order and the spelling are
 * fixed. The settings tests then build on those strings, going through JSON and back and comparing
 * the results as sets. Changing an expected string here means that settings already saved would no
 * longer be read.
 */
#include "OvenquillCore/ExportSettings.h"

#include <gtest/gtest.h>

#include <string>

using namespace ovenquill;

TEST(VideoAspect, CasesNamesSuffixesAndSizes) {
    struct Row {
        VideoAspect aspect;
        const char* value;
        const char* name;
        const char* suffix;
        PixelSize size;
    };
    // The rows must stand in declaration order, because case i is compared with row i.
    const Row rows[] = {
        {VideoAspect::vertical9x16, "9:16", "Vertical", "9x16", {1080, 1920}},
        {VideoAspect::portrait4x5, "4:5", "Portrait", "4x5", {1080, 1350}},
        {VideoAspect::square1x1, "1:1", "Square", "1x1", {1080, 1080}},
        {VideoAspect::landscape16x9, "16:9", "Landscape", "16x9", {1920, 1080}},
    };
    auto cases = enumCases<VideoAspect>();
    // Fatal on purpose: the loop indexes rows by the number of cases, and a new aspect without a
    // row would read past the end.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.value);
        EXPECT_EQ(cases[i], row.aspect);
        EXPECT_EQ(enumString(row.aspect), row.value);
        EXPECT_EQ(enumFromString<VideoAspect>(row.value), row.aspect);
        EXPECT_EQ(displayName(row.aspect), row.name);
        EXPECT_EQ(fileSuffix(row.aspect), row.suffix);
        EXPECT_EQ(pixelSize(row.aspect), row.size);
        // The stored form is the ratio with a colon, not the suffix used in file names.
        EXPECT_EQ(json::write(row.aspect), json::Value(row.value));
    }
    // Neither the file suffix nor the C++ name is accepted in place of the stored value.
    EXPECT_FALSE(enumFromString<VideoAspect>("9x16"));
    EXPECT_FALSE(enumFromString<VideoAspect>("vertical9x16"));
}

TEST(ExportArtifactKind, ElevenCasesNamedAfterThemselves) {
    const char* names[] = {"video",         "thumbnail",    "subtitlesSRT",       "captionsWebVTT",
                           "socialCopy",    "recipeHTML",   "seoMetadata",        "recipeJSONLD",
                           "audioLicenses", "musicCredits", "audioLicenseReceipt"};
    auto cases = enumCases<ExportArtifactKind>();
    ASSERT_EQ(cases.size(), 11u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(enumString(cases[i]), names[i]);
        // A trip through JSON has to return the same case.
        EXPECT_EQ(json::read<ExportArtifactKind>(json::write(cases[i])), cases[i]);
    }
}

TEST(ExportSettings, RoundTripsAndComparesSetsAsSets) {
    ExportSettings all;
    for (auto a : enumCases<VideoAspect>()) all.videoAspects.insert(a);
    for (auto k : enumCases<ExportArtifactKind>()) all.artifacts.insert(k);
    all.videoBitrate = 12'000'000;
    EXPECT_EQ(json::decode<ExportSettings>(json::encode(all)), all);

    ExportSettings none{{}, {}, 0};
    json::Value v = json::write(none);
    // Empty sets are written as empty arrays and not left out, since reading requires all three
    // keys.
    EXPECT_EQ(v, json::parse(R"({"videoAspects": [], "artifacts": [], "videoBitrate": 0})"));
    EXPECT_EQ(json::read<ExportSettings>(v), none);

    ExportSettings given{
        {VideoAspect::landscape16x9, VideoAspect::vertical9x16}, {ExportArtifactKind::video}, 8'000'000};
    // Repeated entries collapse, so three listed aspects give a set of two. The order in the text
    // does not matter either.
    auto repeated = json::decode<ExportSettings>(
        R"({"videoAspects": ["9:16", "16:9", "9:16"], "artifacts": ["video", "video"], "videoBitrate": 8000000})");
    EXPECT_EQ(repeated, given);
    // Iteration follows the declaration order whatever the stored order: 9:16 first.
    EXPECT_EQ(*repeated.videoAspects.begin(), VideoAspect::vertical9x16);

    ExportSettings otherRate = given;
    // Equality covers the bitrate exactly: a difference of one bit per second is enough.
    otherRate.videoBitrate = 8'000'001;
    EXPECT_NE(otherRate, given);
}

TEST(ExportSettings, ReadingRules) {
    struct Case {
        const char* text;
        bool readable;
    };
    // An unknown extra key is ignored, but all three known keys are required with the right type.
    // Enum strings are case-sensitive, a bitrate must be whole, and 9223372036854775808 is 2^63,
    // one more than a signed 64-bit integer can hold.
    const Case cases[] = {
        {R"({"videoAspects": ["1:1"], "artifacts": [], "videoBitrate": 1})", true},
        {R"({"videoAspects": ["1:1"], "artifacts": [], "videoBitrate": 1, "extra": true})", true},
        {R"({"videoAspects": ["1:1"], "artifacts": []})", false},
        {R"({"videoAspects": ["1:1"], "artifacts": [], "videoBitrate": null})", false},
        {R"({"videoAspects": ["1:1"], "artifacts": [], "videoBitrate": 1.5})", false},
        {R"({"videoAspects": ["1:1"], "artifacts": [], "videoBitrate": 9223372036854775808})", false},
        {R"({"artifacts": [], "videoBitrate": 1})", false},
        {R"({"videoAspects": ["9x16"], "artifacts": [], "videoBitrate": 1})", false},
        {R"({"videoAspects": ["vertical9x16"], "artifacts": [], "videoBitrate": 1})", false},
        {R"({"videoAspects": "9:16", "artifacts": [], "videoBitrate": 1})", false},
        {R"({"videoAspects": [null], "artifacts": [], "videoBitrate": 1})", false},
        {R"({"videoAspects": [], "artifacts": ["Video"], "videoBitrate": 1})", false},
        {R"({"videoAspects": [], "videoBitrate": 1})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.readable) {
            EXPECT_NO_THROW(json::decode<ExportSettings>(c.text));
        } else {
            // Every failure has to surface as DecodingError, so a caller needs to catch one type
            // only.
            EXPECT_THROW(json::decode<ExportSettings>(c.text), json::DecodingError);
        }
    }
}

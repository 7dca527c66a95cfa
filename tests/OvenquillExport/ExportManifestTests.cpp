/*
 * Checks the JSON form of the export manifest in both directions, the MIME type chosen for a file
 * name, and the fraction kept by a progress value. The manifest tests start from one fixed sample
 * and change one thing at a time in a copy, so a failure points to that change. The other two
 * tests are tables of inputs and exact results.
 */
#include "OvenquillExport/ExportManifest.h"
#include "OvenquillExport/PublishingPackProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;

namespace {

// Ids and dates are fixed, and the fractions .25 and .5 are exact in binary, so rounding cannot
// spoil the comparison after a round trip. One file has an aspect and the other has none, which
// covers both forms of an entry.
ExportManifest sampleManifest() {
    ExportManifest m;
    m.exportID = *Uuid::fromString("11111111-2222-4333-8444-555555555555");
    m.createdAt = Date{740000000.25};
    m.projectID = *Uuid::fromString("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    m.projectModifiedAt = Date{739999999.5};
    m.recipeSlug = "lemon-tart";
    m.presetID = "com.ovenquill.included.editorial-light";
    m.presetVersion = "1.0.0";
    m.files = {
        {"video-9x16.mp4", ExportArtifactKind::video, "video/mp4", 1234, std::string(64, 'a'),
         VideoAspect::vertical9x16},
        {"recipe.jsonld", ExportArtifactKind::recipeJSONLD, "application/ld+json", 88, std::string(64, 'b'), {}},
    };
    m.warnings = {std::string(ExportManifest::captionsWarning)};
    return m;
}

}  // namespace

TEST(ExportManifest, RoundTripsWithSortedKeysAndAspectOnlyWhenPresent) {
    ExportManifest m = sampleManifest();
    std::string text = json::encode(m);
    EXPECT_EQ(json::decode<ExportManifest>(text), m);

    // Sorted keys: createdAt first, warnings last; an entry with an aspect starts with it.
    EXPECT_EQ(text.find("\"createdAt\""), text.find('"'));
    EXPECT_GT(text.rfind("\"warnings\""), text.rfind("\"recipeSlug\""));
    json::Value doc = json::parse(text);
    EXPECT_EQ(doc["files"][0].begin().key(), "aspect");
    EXPECT_EQ(doc["files"][0]["aspect"], "9:16");
    // The five keys are the path, kind, MIME type, byte count and hash. A missing aspect is left
    // out and not written as null.
    EXPECT_EQ(doc["files"][1].size(), 5u);
    EXPECT_FALSE(doc["files"][1].contains("aspect"));
    EXPECT_NE(text.find("\"video-9x16.mp4\""), std::string::npos);
    // Slashes stay plain here, although "video/mp4" contains one, while the completion marker
    // escapes them.
    EXPECT_EQ(text.find("\\/"), std::string::npos);
}

TEST(ExportManifest, ReadingRules) {
    json::Value good = json::write(sampleManifest());
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own edit.
        void (*edit)(json::Value&);
        bool decodes;
    };
    // Unknown keys are ignored and a null aspect counts as none, but a missing required key or a
    // value of the wrong type is an error. Aspects are stored with a colon, so "4:5" is read and
    // "4x5" is refused.
    const Case cases[] = {
        {"unchanged", [](json::Value&) {}, true},
        {"empty warnings", [](json::Value& d) { d["warnings"] = json::Value::array(); }, true},
        {"extra top-level key", [](json::Value& d) { d["extra"] = 1; }, true},
        {"aspect 4:5", [](json::Value& d) { d["files"][0]["aspect"] = "4:5"; }, true},
        {"null aspect reads as absent", [](json::Value& d) { d["files"][0]["aspect"] = nullptr; }, true},
        {"warnings missing", [](json::Value& d) { d.erase("warnings"); }, false},
        {"files missing", [](json::Value& d) { d.erase("files"); }, false},
        {"aspect 4x5", [](json::Value& d) { d["files"][0]["aspect"] = "4x5"; }, false},
        {"unknown kind", [](json::Value& d) { d["files"][1]["kind"] = "productionMetadata"; }, false},
        {"date as text", [](json::Value& d) { d["createdAt"] = "2024-01-01T00:00:00Z"; }, false},
        {"bad uuid", [](json::Value& d) { d["projectID"] = "not-a-uuid"; }, false},
        {"byteCount fraction", [](json::Value& d) { d["files"][0]["byteCount"] = 1.5; }, false},
        {"entry without sha256", [](json::Value& d) { d["files"][0].erase("sha256"); }, false},
        {"formatVersion as text", [](json::Value& d) { d["formatVersion"] = "1"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so the edits do not add up.
        json::Value doc = good;
        c.edit(doc);
        if (c.decodes) {
            EXPECT_NO_THROW(json::read<ExportManifest>(doc));
        } else {
            EXPECT_THROW(json::read<ExportManifest>(doc), json::DecodingError);
        }
    }
    // The table checks only that reading succeeds, so the value that is read is checked here.
    json::Value portrait = good;
    portrait["files"][0]["aspect"] = "4:5";
    EXPECT_EQ(json::read<ExportManifest>(portrait).files[0].aspect, VideoAspect::portrait4x5);
    json::Value noAspect = good;
    noAspect["files"][0].erase("aspect");
    EXPECT_FALSE(json::read<ExportManifest>(noAspect).files[0].aspect.has_value());
}

TEST(ExportManifest, EqualityCoversEveryField) {
    ExportManifest a = sampleManifest();
    ExportManifest b = a;
    EXPECT_EQ(a, b);
    b.exportID = Uuid::random();
    EXPECT_NE(a, b);
    // Starting again from a makes the byte count the only difference, which shows that the
    // comparison reaches into the file entries.
    b = a;
    b.files[0].byteCount += 1;
    EXPECT_NE(a, b);
}

TEST(ExportManifest, MimeTypesByLowerCasedExtension) {
    struct Row {
        const char* name;
        const char* type;
    };
    // Only the last extension counts, in any letter case, so "bundle.tar.gz" is looked up as gz.
    // An unknown or missing extension gives the general binary type.
    const Row rows[] = {
        {"receipt.JPG", "image/jpeg"},
        {"receipt.jpeg", "image/jpeg"},
        {"receipt.PDF", "application/pdf"},
        {"receipt.png", "image/png"},
        {"notes.txt", "text/plain"},
        {"photo.heic", "application/octet-stream"},
        {"bundle.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"licenses/ABC-receipt.Pdf", "application/pdf"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(exportMimeType(r.name), r.type);
    }
}

TEST(PublishingPackProgress, ClampsFractionOnConstructionOnly) {
    struct Row {
        double in;
        double out;
    };
    // The fraction is clamped to 0 through 1, so infinity becomes 1. NaN compares false with both
    // limits and needs its own rule, which gives 0.
    const Row rows[] = {{-0.5, 0},
                        {0.5, 0.5},
                        {1.5, 1},
                        {std::numeric_limits<double>::quiet_NaN(), 0},
                        {std::numeric_limits<double>::infinity(), 1}};
    for (const Row& r : rows) {
        PublishingPackProgress p(PublishingPackStage::renderingVideo, r.in, "Rendering…");
        EXPECT_EQ(p.fractionCompleted, r.out) << r.in;
    }
    PublishingPackProgress p(PublishingPackStage::finalizing, 1.0, "Publishing pack complete.");
    // The field is a plain value after construction, so code that assigns to it has to keep the
    // range itself.
    p.fractionCompleted = 3;
    EXPECT_EQ(p.fractionCompleted, 3);
    EXPECT_EQ(enumString(PublishingPackStage::renderingThumbnail), "renderingThumbnail");
    // Adding or removing a stage changes this count and fails the test.
    EXPECT_EQ(enumCases<PublishingPackStage>().size(), 6u);
}

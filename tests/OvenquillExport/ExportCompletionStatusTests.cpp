/*
 * Runs the export and publication status against real folders on disk. Recording an export writes
 * two markers: the manifest under exports, and a small publication file in the package root, which
 * a manual mark also writes. The published state comes from the publication file if it is readable
 * and belongs to the project, and otherwise from the completion marker. The tests overwrite,
 * damage, delete or redirect these files and then ask for the status again.
 */
#include "OvenquillExport/ExportCompletionStatus.h"

#include "OvenquillCore/StorageTestSupport.h"

#include <gtest/gtest.h>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// The export id is random, so two manifests for the same project still differ.
ExportManifest manifestFor(const Uuid& projectID, std::vector<ExportedFile> files) {
    ExportManifest m;
    m.exportID = Uuid::random();
    m.createdAt = Date::now();
    m.projectID = projectID;
    m.projectModifiedAt = Date::now();
    m.recipeSlug = "soup";
    m.presetID = "com.ovenquill.included.editorial-light";
    m.presetVersion = "1.0.0";
    m.files = std::move(files);
    m.warnings = {std::string(ExportManifest::captionsWarning)};
    return m;
}

// Just an entry for the manifest: no such file is created in the package, so these tests rest on
// the recorded byte count and not on a real video.
ExportedFile video(int64_t bytes) {
    return {"video-9x16.mp4",     ExportArtifactKind::video, "video/mp4", bytes,
            std::string(64, '0'), VideoAspect::vertical9x16};
}

ExportedFile thumbnail() {
    return {"thumbnail-9x16.png", ExportArtifactKind::thumbnail, "image/png", 10,
            std::string(64, '1'), VideoAspect::vertical9x16};
}

class ExportCompletionStatusTest : public ::testing::Test {
protected:
    TestFolder folder;
    // Built from folder, which therefore has to be declared first, as members are initialised in
    // order of declaration.
    fs::path package = folder.path() / "soup.ovenquill";
    Uuid projectID = Uuid::random();
    // This marker lies inside exports and the other in the package root, so replacing exports with
    // a link moves this one alone.
    fs::path completion() const { return package / "exports" / ".completed-video-export.json"; }
    fs::path publication() const { return package / ".brasswick-publication.json"; }
    // The package is created without an exports folder, so a test can tell from that folder
    // whether record wrote anything.
    void SetUp() override { fs::create_directories(package); }
};

}  // namespace

TEST_F(ExportCompletionStatusTest, NeverExportedIsNotPublished) {
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    EXPECT_FALSE(ExportCompletionStatus::isPublished(projectID, package));
}

TEST_F(ExportCompletionStatusTest, RecordWritesNothingWithoutANonEmptyVideo) {
    // A video of 0 bytes counts as no video, and a thumbnail does not make up for it.
    ExportCompletionStatus::record(manifestFor(projectID, {video(0), thumbnail()}), package);
    ExportCompletionStatus::record(manifestFor(projectID, {thumbnail()}), package);
    EXPECT_FALSE(fs::exists(package / "exports"));
    EXPECT_FALSE(fs::exists(publication()));
    EXPECT_FALSE(ExportCompletionStatus::isPublished(projectID, package));
}

TEST_F(ExportCompletionStatusTest, RecordMarksExportedAndPublishedCompactWithEscapedSlashes) {
    // The thumbnail comes first, so the video has to be found anywhere in the list and not just at
    // the front.
    ExportManifest m = manifestFor(projectID, {thumbnail(), video(5)});
    m.files[0].relativePath = "licenses/a/b.pdf";
    ExportCompletionStatus::record(m, package);
    EXPECT_TRUE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    EXPECT_TRUE(ExportCompletionStatus::isPublished(projectID, package));

    std::string marker = readTestFile(completion());
    EXPECT_EQ(marker.find('\n'), std::string::npos);
    // The file contains a backslash before each slash. JSON reads that as a plain slash, so
    // decoding gives back an equal manifest.
    EXPECT_NE(marker.find("licenses\\/a\\/b.pdf"), std::string::npos);
    EXPECT_EQ(json::decode<ExportManifest>(marker), m);

    json::Value status = json::parse(readTestFile(publication()));
    EXPECT_EQ(status["source"], "export");
    EXPECT_EQ(status["published"], true);
    EXPECT_EQ(status["projectID"], projectID.toString());
    EXPECT_TRUE(status["updatedAt"].is_number());
}

TEST_F(ExportCompletionStatusTest, ManualMarkWinsUntilTheNextExport) {
    ExportCompletionStatus::record(manifestFor(projectID, {video(5)}), package);
    // This replaces the publication marker and leaves the completion marker alone, so the project
    // is unpublished but still has a completed video.
    ExportCompletionStatus::setPublished(false, projectID, package);
    EXPECT_FALSE(ExportCompletionStatus::isPublished(projectID, package));
    EXPECT_TRUE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    EXPECT_EQ(json::parse(readTestFile(publication()))["source"], "manual");

    ExportCompletionStatus::record(manifestFor(projectID, {video(7)}), package);
    EXPECT_TRUE(ExportCompletionStatus::isPublished(projectID, package));

    ExportCompletionStatus::setPublished(true, projectID, package);
    // A manual mark is enough without any completed export. When the publication marker is removed
    // too, nothing is left to say the project is published.
    fs::remove(completion());
    EXPECT_TRUE(ExportCompletionStatus::isPublished(projectID, package));
    fs::remove(publication());
    EXPECT_FALSE(ExportCompletionStatus::isPublished(projectID, package));
}

TEST_F(ExportCompletionStatusTest, DamagedOrForeignMarkersCountAsAbsent) {
    Uuid other = Uuid::random();
    // Another project's publication marker is ignored; the completion marker decides.
    ExportCompletionStatus::setPublished(true, other, package);
    EXPECT_FALSE(ExportCompletionStatus::isPublished(projectID, package));
    ExportCompletionStatus::record(manifestFor(projectID, {video(1)}), package);
    // This overwrites the publication marker that record has just written, so the result below can
    // come only from the completion marker.
    ExportCompletionStatus::setPublished(false, other, package);
    EXPECT_TRUE(ExportCompletionStatus::isPublished(projectID, package));

    // The second and third texts say false, so a true result shows that they were passed over: one
    // has an invalid project id, the other has none.
    const char* badPublications[] = {
        "{not json",
        R"({"projectID":"X","published":false})",
        R"({"published":false,"source":"manual","updatedAt":1})",
    };
    for (const char* text : badPublications) {
        writeTestFile(publication(), text);
        EXPECT_TRUE(ExportCompletionStatus::isPublished(projectID, package)) << text;
    }

    // A completion marker of another project, or with unknown texts or textual dates.
    std::string good = readTestFile(completion());
    ExportCompletionStatus::record(manifestFor(other, {video(1)}), package);
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    json::Value doc = json::parse(good);
    doc["files"][0]["kind"] = "movie";
    writeTestFile(completion(), doc.dump());
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    doc = json::parse(good);
    doc["files"][0]["aspect"] = "9x16";
    writeTestFile(completion(), doc.dump());
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
    doc = json::parse(good);
    doc["createdAt"] = "yesterday";
    writeTestFile(completion(), doc.dump());
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
}

TEST_F(ExportCompletionStatusTest, SetPublishedOnAMissingPackageThrows) {
    EXPECT_ANY_THROW(ExportCompletionStatus::setPublished(true, projectID, folder.path() / "gone.ovenquill"));
    // The failed call must not leave a new package folder behind.
    EXPECT_FALSE(fs::exists(folder.path() / "gone.ovenquill"));
}

TEST_F(ExportCompletionStatusTest, MarkersBehindASymbolicLinkOutOfThePackageAreNotUsed) {
    fs::path outside = folder.path() / "elsewhere";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, package / "exports");
    // The call has to fail before it writes, as the empty target folder shows.
    EXPECT_ANY_THROW(ExportCompletionStatus::record(manifestFor(projectID, {video(3)}), package));
    EXPECT_TRUE(fs::is_empty(outside));

    // Here record creates the package folder itself. The result is a valid marker for the same
    // project, which is then placed behind the link, so the refusal below is due to the link and
    // not to the content.
    ExportCompletionStatus::record(manifestFor(projectID, {video(3)}), folder.path() / "plain.ovenquill");
    fs::copy_file(folder.path() / "plain.ovenquill" / "exports" / ".completed-video-export.json",
                  outside / ".completed-video-export.json");
    EXPECT_FALSE(ExportCompletionStatus::hasCompletedVideo(projectID, package));
}

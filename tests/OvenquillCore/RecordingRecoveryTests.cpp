/*
 * Exercises crash recovery for recordings and imports against real files in a temporary folder. A
 * recording's marker is written beside its future movie before capture starts; a later scan finds
 * the markers still there, and completing or cancelling a recording takes its marker away again.
 * Imports follow a similar path, but their markers lie at the package root and are written twice,
 * first for the plan and then for the finished copy. The tests put markers on disk either through
 * the stores or by hand, then compare whole decoded records and check which files remain. Both
 * fixtures share one package layout, and the import fixture builds on the recording one.
 */
#include "OvenquillCore/RecordingRecovery.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Fixed values, so that a record written to JSON and read back can be compared as a whole.
ResolvedCaptureSettings sampleSettings() {
    ResolvedCaptureSettings s;
    s.videoDeviceID = "/dev/video0";
    s.videoDeviceName = "Kitchen Camera";
    s.codec = "QuickTime movie";
    s.width = 1920;
    s.height = 1080;
    s.framesPerSecond = 30;
    return s;
}

// The two ids are random, so two calls never give equal contexts. Compare with the record that
// begin returned, not with a second call.
CaptureContextSnapshot sampleContext() {
    CaptureContextSnapshot c;
    c.projectID = Uuid::random();
    c.recipeID = Uuid::random();
    c.recipeTitle = "Seared Scallops";
    c.shotPurpose = ShotPurpose::instruction;
    c.shotTitle = "Step 2";
    c.shotPrompt = "Sear the scallops.";
    c.framing = Framing::overhead;
    return c;
}

// Googletest builds a new fixture object for each test, so each one starts with its own folder.
// The package is a child of that folder, which leaves room beside it for files that must count as
// outside the package.
class RecordingRecoveryTest : public ::testing::Test {
protected:
    fs::path package() const { return folder.path() / "scallops.ovenquill"; }
    // Makes only media/originals. Shot folders are left out on purpose, since begin has to make
    // the missing ones itself and import markers record which folders did not exist yet.
    void SetUp() override { fs::create_directories(package() / "media/originals"); }

    // A marker written by hand, as a crash or another program may leave it.
    PendingRecording writeMarker(const std::string& mediaRelativePath, double startedAt,
                                 std::optional<std::string> markerRelativePath = std::nullopt) {
        // Fields not set here keep their defaults, so the marker has the current schema version
        // and no capture context. A test that needs a broken marker changes a copy of the returned
        // record and writes that itself.
        PendingRecording p;
        p.id = Uuid::random();
        p.shotID = Uuid::random();
        p.mediaRelativePath = mediaRelativePath;
        p.startedAt = Date{startedAt};
        p.captureSettings = sampleSettings();
        // By default the marker lands where the store would look for it. Scan compares a marker's
        // own location with the movie it names, so a marker put anywhere else would be listed as
        // unreadable.
        fs::path marker = markerRelativePath ? package() / *markerRelativePath
                                             : RecordingRecoveryStore::markerURL(package() / mediaRelativePath);
        writeTestFile(marker, json::encode(p));
        return p;
    }

    TestFolder folder;
};

}  // namespace

// The versions tried lie on both sides of 1, the version begin writes. The number goes into the
// text with its sign, as in "version -7 is not supported."
TEST(RecordingRecoveryErrors, TextsAsWritten) {
    for (int64_t version : {int64_t{0}, int64_t{2}, int64_t{-7}}) {
        RecordingRecoveryError e = RecordingRecoveryError::unsupportedMarkerVersion(version);
        EXPECT_EQ(e.kind(), RecordingRecoveryErrorKind::unsupportedMarkerVersion);
        EXPECT_EQ(e.markerVersion(), version);
        EXPECT_EQ(std::string(e.what()),
                  "Recording recovery marker version " + std::to_string(version) + " is not supported.");
    }
}

// The name is worked out from the path alone; none of these files exist. Only the last extension
// is replaced, so take.v2.mov keeps its ".v2", and a name without an extension just gets the
// suffix added.
TEST(RecordingRecoveryStoreNames, MarkerSitsBesideTheMovie) {
    EXPECT_EQ(RecordingRecoveryStore::markerURL("/p/x.ovenquill/media/originals/step-002-sear/take-003.mov"),
              fs::path("/p/x.ovenquill/media/originals/step-002-sear/take-003.ovenquill-pending.json"));
    EXPECT_EQ(RecordingRecoveryStore::markerURL("/p/a/take"), fs::path("/p/a/take.ovenquill-pending.json"));
    EXPECT_EQ(RecordingRecoveryStore::markerURL("/p/a/take.v2.mov"), fs::path("/p/a/take.v2.ovenquill-pending.json"));
    EXPECT_EQ(RecordingRecoveryStore::markerSuffix, ".ovenquill-pending.json");
}

// Begin runs before there is a movie, so a crash at any later moment leaves a trace on disk. It
// must also make the shot folder, because SetUp does not.
TEST_F(RecordingRecoveryTest, BeginWritesTheMarkerBesideTheFutureMovie) {
    fs::path movie = package() / "media/originals/step-002-sear/take-001.mov";
    Uuid shot = Uuid::random();
    // Taken before the call so that startedAt has a lower bound. The check below allows equality,
    // since both readings may fall on the same clock tick.
    Date before = Date::now();
    PendingRecording p = RecordingRecoveryStore::begin(movie, shot, sampleSettings(), std::nullopt, package());

    fs::path marker = package() / "media/originals/step-002-sear/take-001.ovenquill-pending.json";
    ASSERT_TRUE(fs::is_regular_file(marker));
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_EQ(p.mediaRelativePath, "media/originals/step-002-sear/take-001.mov");
    EXPECT_EQ(p.schemaVersion, 1);
    EXPECT_EQ(p.shotID, shot);
    EXPECT_GE(p.startedAt, before);
    EXPECT_FALSE(p.captureContext);

    std::string text = readTestFile(marker);
    // An absent context leaves its key out of the JSON altogether; it is not written as null.
    EXPECT_EQ(text.find("captureContext"), std::string::npos);
    EXPECT_NE(text.find("\"media/originals/step-002-sear/take-001.mov\""), std::string::npos);  // slashes unescaped
    EXPECT_LT(text.find("\"captureSettings\""), text.find("\"id\""));                           // keys sorted
    // Covers every compared field at once, including startedAt, which must come through the JSON
    // without losing precision.
    EXPECT_EQ(json::decode<PendingRecording>(text), p);

    // With a context, and a movie path written with "." components.
    PendingRecording withContext = RecordingRecoveryStore::begin(
        package() / "media/./originals/hook/take-001.mov", shot, sampleSettings(), sampleContext(), package() / ".");
    // Both the movie path and the package path held a "." component, so comparing the raw paths
    // would not find one inside the other. The stored path is the normalized one, which scan later
    // matches with the marker's location.
    EXPECT_EQ(withContext.mediaRelativePath, "media/originals/hook/take-001.mov");
    EXPECT_EQ(json::decode<PendingRecording>(
                  readTestFile(package() / "media/originals/hook/take-001.ovenquill-pending.json")),
              withContext);
}

TEST_F(RecordingRecoveryTest, BeginRefusesMediaOutsideThePackage) {
    // This name begins with the package's full name. A plain string prefix test would take it for
    // the inside of the package; the comparison has to go component by component.
    fs::path sibling = folder.path() / "scallops.ovenquill-old";
    fs::path outside = folder.path() / "elsewhere";
    fs::create_directories(outside);
    // By its spelling a path through this link is inside the package, but it resolves to a folder
    // outside. Begin therefore has to follow links before it decides.
    fs::create_directory_symlink(outside, package() / "media/originals/linked");

    const std::vector<fs::path> movies = {
        folder.path() / "take-001.mov",
        sibling / "media/originals/take-001.mov",  // the package's path followed by other letters
        package(),                                 // the package itself
        package() / "media/originals/linked/take-001.mov",
    };
    // ADD_FAILURE records the problem and lets the loop go on, so one wrongly accepted path does
    // not hide the others. An exception of another type escapes the loop and fails the test.
    for (const auto& movie : movies) {
        try {
            RecordingRecoveryStore::begin(movie, Uuid::random(), sampleSettings(), std::nullopt, package());
            ADD_FAILURE() << movie << ": accepted";
        } catch (const RecordingRecoveryError& e) {
            EXPECT_EQ(e.kind(), RecordingRecoveryErrorKind::mediaOutsideProject);
            EXPECT_STREQ(e.what(), "A recording recovery marker can only refer to media inside its project package.");
        }
    }
    // The test never makes the sibling folder, so finding it would mean begin had created folders
    // before it refused the path.
    EXPECT_FALSE(fs::exists(sibling));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(folder.path() / "take-001.ovenquill-pending.json"));
}

// Complete derives the marker's path from the record's media path and never touches the movie. It
// may be called twice: a missing marker counts as done.
TEST_F(RecordingRecoveryTest, CompleteRemovesOnlyTheMarker) {
    fs::path movie = package() / "media/originals/hook/take-001.mov";
    PendingRecording p =
        RecordingRecoveryStore::begin(movie, Uuid::random(), sampleSettings(), std::nullopt, package());
    writeTestFile(movie, "movie data");
    RecordingRecoveryStore::complete(p, package());
    EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie)));
    EXPECT_EQ(readTestFile(movie), "movie data");
    // Already gone: nothing to do.
    EXPECT_NO_THROW(RecordingRecoveryStore::complete(p, package()));

    // This path climbs out and comes back into the same package, so it resolves to the very movie
    // used above. It is still refused, because a ".." component is rejected for itself and not for
    // where it leads.
    PendingRecording unsafe = p;
    unsafe.mediaRelativePath = "../scallops.ovenquill/media/originals/hook/take-001.mov";
    EXPECT_THROW(RecordingRecoveryStore::complete(unsafe, package()), PackagePathError);
    EXPECT_THROW(RecordingRecoveryStore::cancelIfNoMedia(unsafe, package()), PackagePathError);
}

// An empty movie holds nothing to recover, so it goes together with its marker. A single byte of
// data is enough to keep both.
TEST_F(RecordingRecoveryTest, CancelIfNoMediaRemovesOnlyEmptyRecordings) {
    struct Case {
        const char* label;
        // The optional tells an empty file from no file at all: an empty string still creates a
        // zero-byte movie.
        std::optional<std::string> movieContent;  // nothing: no movie file
        bool removed;
    };
    const std::vector<Case> cases = {
        {"zero-byte movie", std::string(), true},
        {"missing movie", std::nullopt, true},
        {"movie with data", std::string("partial movie"), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own take number, take-001 to take-003, so files left by one case
        // cannot affect the next.
        fs::path movie = package() / ("media/originals/shot/take-00" + std::to_string(++n) + ".mov");
        PendingRecording p =
            RecordingRecoveryStore::begin(movie, Uuid::random(), sampleSettings(), std::nullopt, package());
        if (c.movieContent) writeTestFile(movie, *c.movieContent);
        RecordingRecoveryStore::cancelIfNoMedia(p, package());
        EXPECT_EQ(fs::exists(RecordingRecoveryStore::markerURL(movie)), !c.removed) << c.label;
        // A movie should remain only if the case wrote one and it was not removed. For the three
        // rows in order this gives false, false and true.
        EXPECT_EQ(fs::exists(movie), c.movieContent && !c.removed) << c.label;
        if (c.movieContent && !c.removed) {
            EXPECT_EQ(readTestFile(movie), *c.movieContent) << c.label;
        }
    }
}

TEST_F(RecordingRecoveryTest, ScanSortsRecordingsByStartTime) {
    // Started at 10:02, 10:00 and 10:01.
    PendingRecording late = writeMarker("media/originals/a/take-001.mov", 1000.0 + 120);
    // Folder order a, b, c differs from time order: the starts are 1120, 1000 and 1060. A scan
    // that merely kept the order of the walk would fail here.
    PendingRecording early = writeMarker("media/originals/b/take-001.mov", 1000.0);
    PendingRecording middle = writeMarker("media/originals/c/take-001.mov", 1000.0 + 60);
    // Two with the same start time keep the enumeration's (name) order.
    PendingRecording tieFirst = writeMarker("media/originals/d/take-001.mov", 5000.0);
    PendingRecording tieSecond = writeMarker("media/originals/d/take-002.mov", 5000.0);

    RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package());
    EXPECT_TRUE(scan.unreadableMarkerRelativePaths.empty());
    // By start time this is 1000, 1060, 1120 and then the two at 5000, where take-001 comes before
    // take-002. The sort must not swap records with equal times.
    EXPECT_EQ(scan.recordings, (std::vector<PendingRecording>{early, middle, late, tieFirst, tieSecond}));
}

TEST_F(RecordingRecoveryTest, UnreadableMarkersAreListedAndKept) {
    PendingRecording good = writeMarker("media/originals/step-001-whisk/take-001.mov", 10);

    std::map<std::string, std::string> bad;  // package-relative marker path -> content
    {
        // The media path matches the marker's own name, so the version is the only thing wrong
        // with this one.
        PendingRecording v2 = good;
        v2.schemaVersion = 2;
        v2.mediaRelativePath = "media/originals/step-001-whisk/take-002.mov";
        bad["media/originals/step-001-whisk/take-002.ovenquill-pending.json"] = json::encode(v2);
    }
    bad["media/originals/step-001-whisk/take-003.ovenquill-pending.json"] = "{ not json";
    {
        PendingRecording rooted = good;
        rooted.mediaRelativePath = "/etc/passwd";
        bad["media/originals/step-002-sear/take-001.ovenquill-pending.json"] = json::encode(rooted);
        PendingRecording climbing = good;
        // Normalized, this would be x.mov at the package root, still inside the package. Such a
        // path is refused all the same.
        climbing.mediaRelativePath = "media/originals/../../x.mov";
        bad["media/originals/step-002-sear/take-002.ovenquill-pending.json"] = json::encode(climbing);
        // Names a movie in another folder: completing it could never remove this marker.
        PendingRecording elsewhere = good;
        elsewhere.mediaRelativePath = "media/originals/step-001-whisk/take-001.mov";
        bad["media/originals/step-003-plate/take-001.ovenquill-pending.json"] = json::encode(elsewhere);
        // Lacks a required key.
        auto v = json::parse(json::encode(good));
        v.erase("shotID");
        bad["media/originals/step-003-plate/take-002.ovenquill-pending.json"] = json::dump(v);
    }
    // An empty file is no valid JSON. The capital Z also matters for the order checked below: in
    // byte order it comes before the small "s" of the step folders, while an order ignoring case
    // would put it last.
    bad["media/originals/Zeta/take-001.ovenquill-pending.json"] = "";
    for (const auto& [path, content] : bad) writeTestFile(package() / path, content);

    // A marker that is a link to a file outside the package.
    fs::path outsideMarker = folder.path() / "outside.ovenquill-pending.json";
    // The record is valid and names the movie that belongs beside the link, so the link itself is
    // the only reason to refuse it.
    PendingRecording outsideRecord = good;
    outsideRecord.mediaRelativePath = "media/originals/step-004-serve/take-001.mov";
    writeTestFile(outsideMarker, json::encode(outsideRecord));
    fs::create_directories(package() / "media/originals/step-004-serve");
    fs::create_symlink(outsideMarker, package() / "media/originals/step-004-serve/take-001.ovenquill-pending.json");

    RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package());
    // One bad marker does not stop the scan; the good recording is still found among the others.
    EXPECT_EQ(scan.recordings, std::vector<PendingRecording>{good});
    std::vector<std::string> expected;
    expected.reserve(bad.size() + 1);
    for (const auto& [path, content] : bad) expected.push_back(path);
    expected.push_back("media/originals/step-004-serve/take-001.ovenquill-pending.json");
    // The map's keys are already in order, but the link's path was added at the end. Sorting the
    // strings gives the byte order that the scan must return.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scan.unreadableMarkerRelativePaths, expected);
    EXPECT_EQ(scan.unreadableMarkerRelativePaths.front(), "media/originals/Zeta/take-001.ovenquill-pending.json");

    // Nothing was deleted or changed.
    for (const auto& [path, content] : bad) EXPECT_EQ(readTestFile(package() / path), content) << path;
    // is_symlink looks at the link itself and not at its target, so this shows that the link was
    // neither deleted nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(package() / "media/originals/step-004-serve/take-001.ovenquill-pending.json"));
    EXPECT_TRUE(fs::exists(outsideMarker));
}

TEST_F(RecordingRecoveryTest, ScanSkipsHiddenItemsNestedPackagesAndLinkedFolders) {
    PendingRecording found = writeMarker("media/originals/a/take-001.mov", 1);
    // A hidden marker, a marker in a hidden folder and one in a package nested
    // under media/originals.
    writeMarker("media/originals/a/.take-002.mov", 2);
    // Hidden means a leading dot, on the marker's own name or on a folder above it. The nested
    // package below holds recordings of its own, which belong to a scan of that package.
    writeMarker("media/originals/.cache/take-001.mov", 3);
    writeMarker("media/originals/old.ovenquill/media/originals/a/take-001.mov", 4);
    // A folder that links elsewhere in the package is not walked twice.
    fs::create_directory_symlink(package() / "media/originals/a", package() / "media/originals/z-link");
    // Other files are ignored.
    writeTestFile(package() / "media/originals/a/take-001.mov", "movie");
    writeTestFile(package() / "media/originals/a/notes.json", "{}");

    RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package());
    // Walking z-link would meet the marker in folder a again, under a path that does not fit the
    // movie it names. Skipped items must also stay out of the unreadable list, which the next
    // check covers.
    EXPECT_EQ(scan.recordings, std::vector<PendingRecording>{found});
    EXPECT_TRUE(scan.unreadableMarkerRelativePaths.empty());
}

TEST_F(RecordingRecoveryTest, PackageWithoutOriginalsGivesAnEmptyScan) {
    // Undoes what SetUp made. A missing media folder and a missing package both count as nothing
    // to recover, so neither throws.
    fs::remove_all(package() / "media");
    EXPECT_EQ(RecordingRecoveryStore::scan(package()), RecordingRecoveryScan{});
    EXPECT_EQ(RecordingRecoveryStore::scan(folder.path() / "missing.ovenquill"), RecordingRecoveryScan{});

    // "media/originals" leading out of the package through a link: nothing
    // outside is read.
    fs::path outside = folder.path() / "outside";
    fs::create_directories(package() / "media");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, package() / "media/originals");
    // The media path fits the marker's place as seen through the link. If scan followed the link,
    // the marker would turn up in one of the two lists and the result would no longer be empty.
    PendingRecording p;
    p.mediaRelativePath = "media/originals/take-001.mov";
    writeTestFile(outside / "take-001.ovenquill-pending.json", json::encode(p));
    EXPECT_EQ(RecordingRecoveryStore::scan(package()), RecordingRecoveryScan{});
}

TEST_F(RecordingRecoveryTest, ARecordingRoundTripsThroughBeginScanAndComplete) {
    fs::path movie = package() / "media/originals/step-001-whisk/take-001.mov";
    PendingRecording p =
        RecordingRecoveryStore::begin(movie, Uuid::random(), sampleSettings(), sampleContext(), package());
    writeTestFile(movie, "frames");
    RecordingRecoveryStore::cancelIfNoMedia(p, package());  // holds data: kept for recovery

    RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package());
    ASSERT_EQ(scan.recordings.size(), 1u);
    EXPECT_EQ(scan.recordings[0], p);
    // Completes with the record that came from disk instead of the one begin returned, as a
    // program started again after a crash would have to.
    RecordingRecoveryStore::complete(scan.recordings[0], package());
    EXPECT_EQ(RecordingRecoveryStore::scan(package()), RecordingRecoveryScan{});
    EXPECT_EQ(readTestFile(movie), "frames");
}

// --- Imports -------------------------------------------------------------------

namespace {

// The shot folder is only named here and not created, so a test decides whether it exists when
// prepare looks.
class ImportRecoveryTest : public RecordingRecoveryTest {
protected:
    fs::path shotFolder() const { return package() / "media/originals/step-001-whisk"; }
    // The name has to come from importCopyName, because removing leftovers deletes a copy only if
    // it is named like an import copy.
    fs::path copy() const { return shotFolder() / ProjectPackageStore::importCopyName(".mov"); }
};

}  // namespace

// The marker lists the folders the import will make, from the package down;
// it survives as written, a live import's marker is left out of the scan,
// and completing it removes it alone.
TEST_F(ImportRecoveryTest, AnImportMarkerRoundTripsAndListsTheFoldersTheImportMakes) {
    fs::path inner = shotFolder() / "b-roll";
    // Prepare only works out the record: the scan below finds no marker yet, and no folder has
    // been made by the end of the test. It lists missing folders, outermost first; media/originals
    // already exists and so is left out.
    PendingImport p = ImportRecoveryStore::prepare(inner, inner / "x.mov", package());
    EXPECT_EQ(p.createdFolders,
              (std::vector<Text>{"media/originals/step-001-whisk", "media/originals/step-001-whisk/b-roll"}));
    EXPECT_EQ(p.copyRelativePath, Text("media/originals/step-001-whisk/b-roll/x.mov"));
    // The name depends on the id and not on the media path. That path is filled in only later, and
    // the second write can therefore replace the first marker instead of adding another.
    EXPECT_EQ(ImportRecoveryStore::markerURL(p, package()),
              package() / (".import-" + p.id.toString() + ".ovenquill-pending.json"));
    EXPECT_TRUE(ImportRecoveryStore::scan(package()).imports.empty());

    ImportRecoveryStore::write(p, package());
    p.mediaRelativePath = Text("media/originals/step-001-whisk/b-roll/take-001-imported.mov");
    p.byteCount = 6;
    // Has the length of a SHA-256 in hex but belongs to no file. Scan reports the import anyway,
    // so it does not look for the copy or check its hash; holdsFinishedCopy does that.
    p.sha256 = Text(std::string(64, 'a'));
    p.take = Take{};
    p.take->relativeMediaPath = *p.mediaRelativePath;
    ImportRecoveryStore::write(p, package());  // the second state replaces the first
    ImportRecoveryScan scan = ImportRecoveryStore::scan(package());
    ASSERT_EQ(scan.imports.size(), 1u);
    EXPECT_EQ(scan.imports[0], p);
    EXPECT_TRUE(scan.unreadableMarkerRelativePaths.empty());

    {
        // While this claim on the marker's path is held, the import counts as still running and
        // scan passes it over. The inner block ends the claim before complete is called.
        TemporaryFileClaim live(ImportRecoveryStore::markerURL(p, package()));
        EXPECT_TRUE(ImportRecoveryStore::scan(package()).imports.empty());
    }
    ImportRecoveryStore::complete(p, package());
    EXPECT_FALSE(fs::exists(ImportRecoveryStore::markerURL(p, package())));
    ImportRecoveryStore::complete(p, package());  // already gone: fine
    // Nothing was made for it.
    EXPECT_FALSE(fs::exists(shotFolder()));
    EXPECT_THROW(
        ImportRecoveryStore::prepare(folder.path() / "elsewhere", folder.path() / "elsewhere/x.mov", package()),
        RecordingRecoveryError);
}

// A marker that cannot be read or names a path out of the package is listed
// and kept.
TEST_F(ImportRecoveryTest, UnreadableImportMarkersAreListedAndKept) {
    PendingImport outside = ImportRecoveryStore::prepare(shotFolder(), copy(), package());
    // Only the copy path is changed after prepare. The id still fits the file name and the JSON is
    // well formed, so the path leading out of the package is what makes the marker unreadable.
    outside.copyRelativePath = Text("../elsewhere/.importing-x.mov");
    std::string outsideName = ImportRecoveryStore::markerURL(outside, package()).filename().string();
    // Written by hand, so the record gets to disk without going through the store's own write.
    writeTestFile(package() / outsideName, json::encode(outside));
    std::string damagedName = ".import-" + Uuid::random().toString() + ".ovenquill-pending.json";
    // JSON cut off in the middle, as an interrupted write could leave it.
    writeTestFile(package() / damagedName, "{\"id\":");

    ImportRecoveryScan scan = ImportRecoveryStore::scan(package());
    EXPECT_TRUE(scan.imports.empty());
    std::vector<std::string> expected = {outsideName, damagedName};
    // Both names hold random ids, so which comes first changes from run to run.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scan.unreadableMarkerRelativePaths, expected);
    EXPECT_TRUE(fs::exists(package() / outsideName));
    EXPECT_TRUE(fs::exists(package() / damagedName));
}

// Undoing an import removes its hidden copy and the folders it made, each
// only while it is empty; whatever else arrived stays.
TEST_F(ImportRecoveryTest, UndoingAnImportRemovesItsCopyAndOnlyItsEmptyFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> otherFiles;  // relative to the shot folder
        // Outer is the shot folder and inner is b-roll within it. The inner one cannot stay
        // without the outer one.
        bool outerStays, innerStays;
    };
    const std::vector<Case> cases = {
        {"nothing else arrived", {}, false, false},
        {"a file beside the inner folder", {"take-001.mov"}, true, false},
        {"a file in the inner folder", {"b-roll/take-001.mov"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path inner = shotFolder() / "b-roll";
        fs::path hidden = inner / ProjectPackageStore::importCopyName(".mov");
        // Must come before the folders are created. Prepare records the folders that are missing
        // at that moment; called later, it would list none and nothing would be removed.
        PendingImport p = ImportRecoveryStore::prepare(inner, hidden, package());
        fs::create_directories(inner);
        writeTestFile(hidden, "half a copy");
        for (const std::string& file : c.otherFiles) writeTestFile(shotFolder() / file, "frames");

        // Folders have to go from the inside out. With take-001.mov beside b-roll, the hidden copy
        // goes, then the empty b-roll, and the shot folder stays because it still holds the take.
        ImportRecoveryStore::removeLeftovers(p, package());
        EXPECT_FALSE(fs::exists(hidden));
        EXPECT_EQ(fs::exists(shotFolder()), c.outerStays);
        EXPECT_EQ(fs::exists(inner), c.innerStays);
        for (const std::string& file : c.otherFiles) EXPECT_TRUE(fs::exists(shotFolder() / file)) << file;
        // This folder was there before the import, so it stays even when nothing is left in it.
        EXPECT_TRUE(fs::exists(package() / "media/originals"));
        // Clears what the case left, so that the next prepare finds both folders missing again.
        fs::remove_all(shotFolder());
    }

    // A copy path that is not an import copy's name is never removed.
    fs::create_directories(shotFolder());
    writeTestFile(shotFolder() / "take-001.mov", "frames");
    // The record names a real take as its copy, as a damaged or wrongly written marker might. The
    // file name decides, so a recording is not deleted on the marker's word alone.
    PendingImport p = ImportRecoveryStore::prepare(shotFolder(), shotFolder() / "take-001.mov", package());
    ImportRecoveryStore::removeLeftovers(p, package());
    EXPECT_TRUE(fs::exists(shotFolder() / "take-001.mov"));
}

// The finished copy is the file at the marker's media path of the recorded
// size and hash.
TEST_F(ImportRecoveryTest, AFinishedCopyIsKnownByItsSizeAndHash) {
    const std::string bytes = "the frames of the take";
    // Taken from the intended bytes for all cases, whatever a case puts on disk.
    const std::string hash = FileIntegrity::sha256Hex(bytes);
    const std::string media = "media/originals/step-001-whisk/take-001-imported.mov";
    struct Case {
        const char* name;
        std::optional<std::string> onDisk;  // nothing: no file
        bool hasMedia;
        int64_t byteCount;
        bool whole;
    };
    // The recorded size is always 22 bytes. With "!" added the file has 23 and the size already
    // differs; the row of 22 times "x" has the right size, so only the hash can tell it apart. In
    // the second row the file is complete, but the marker is still in its first state and names no
    // media.
    const std::vector<Case> cases = {
        {"the finished copy", bytes, true, int64_t(bytes.size()), true},
        {"no media recorded yet", bytes, false, int64_t(bytes.size()), false},
        {"no file", std::nullopt, true, int64_t(bytes.size()), false},
        {"another size", bytes + "!", true, int64_t(bytes.size()), false},
        {"the same size, other bytes", std::string(bytes.size(), 'x'), true, int64_t(bytes.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, or "no file" would find one. On the first pass
        // there is nothing to remove, which fs::remove reports by returning false and not by
        // throwing.
        fs::remove(package() / media);
        if (c.onDisk) writeTestFile(package() / media, *c.onDisk);
        PendingImport p = ImportRecoveryStore::prepare(shotFolder(), copy(), package());
        // Path, size and hash are set together, as in the marker's second write. Without them
        // there is nothing to compare the file with, and the answer is false.
        if (c.hasMedia) {
            p.mediaRelativePath = Text(media);
            p.byteCount = c.byteCount;
            p.sha256 = Text(hash);
        }
        EXPECT_EQ(ImportRecoveryStore::holdsFinishedCopy(p, package()), c.whole);
    }
}

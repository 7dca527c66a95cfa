/*
 * Checks what a production readiness test reports for three questions: may a take be recorded, may
 * a folder receive an export, and may a project be rendered. Each call returns a report of issues,
 * and the tests compare exact lists, so the order and the number of issues count as much as their
 * codes. A fake file system supplies write permission and free space, while existence, file kind
 * and symbolic links come from real folders made for each test. Export tests start from a fixture
 * whose project has no blocking issue, then break one part at a time so that the expected list
 * names just that part.
 */
#include "OvenquillCore/ProductionReadiness.h"

#include "OvenquillCore/Project.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// The 64-bit type matters for the sums below: 3 * GiB is 3221225472, which is more than a signed
// 32-bit integer can hold.
constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t GiB = 1024 * MiB;

// Answers for the file system: folders listed as read-only are not writable
// (tests run as root, for whom permission bits do not refuse writing), and a
// fixed capacity when one is set.
class FakeFileSystem : public ReadinessFileSystem {
public:
    // Paths are matched exactly as written, so listing a folder does not cover what lies inside
    // it, and another spelling of the same folder is not found.
    std::set<fs::path> readOnly;
    // Left empty, this stands for a volume whose free space is unknown, which is different from a
    // capacity of 0.
    std::optional<int64_t> capacity;
    // Mutable because the query that counts itself is a const override.
    mutable int capacityQueries = 0;

    // A listed path is refused at once. An unlisted one still has to pass the real check, so the
    // fake can take write permission away but never grant it.
    bool isWritable(const fs::path& path) const override {
        return !readOnly.contains(path) && ReadinessFileSystem::isWritable(path);
    }
    // The path is ignored, so one capacity answers for each folder. The count goes up before the
    // answer, which means a query that yields nothing is counted too.
    std::optional<int64_t> availableCapacity(const fs::path&) const override {
        ++capacityQueries;
        return capacity;
    }
};

// Keeps report order and repeats, so comparing the result with a list also catches an issue that
// is duplicated, extra or out of place.
std::vector<std::string> codes(const ReadinessReport& report) {
    std::vector<std::string> out;
    for (const auto& i : report.issues) out.push_back(i.code);
    return out;
}

// Gets a new id on each call. The capture tests depend only on a shot being present, not on which
// one it is.
Shot sampleShot() {
    Shot s;
    s.id = Uuid::random();
    s.title = "Hook";
    return s;
}

}  // namespace

TEST(ProductionReadiness, IssueCatalogueTexts) {
    TestFolder folder;
    FakeFileSystem files;
    // The folder does exist, so the checks get past the existence test and reach the question of
    // write permission.
    files.readOnly.insert(folder.path());

    // No shot is given and the capacity is 0, yet one issue comes back: without a package the
    // check stops there, since the other findings would mean nothing to the user yet.
    ReadinessReport unsaved = ProductionReadiness::capture(std::nullopt, std::nullopt, 0, files);
    ASSERT_EQ(unsaved.issues.size(), 1u);
    EXPECT_EQ(unsaved.issues[0],
              (ReadinessIssue{"capture.project.unsaved", ReadinessSeverity::blocking, "Create or open a project",
                              "Recordings need a local project package so originals can be saved safely."}));

    // A read-only package does not end the check. The missing shot and the 100 MiB, below the 512
    // MiB limit, are still added after it, so the user sees all three problems together.
    ReadinessReport capture = ProductionReadiness::capture(folder.path(), std::nullopt, 100 * MiB, files);
    EXPECT_EQ(capture.issues,
              (std::vector<ReadinessIssue>{
                  {"project.package.readonly", ReadinessSeverity::blocking, "Project package is read-only",
                   "Move it to a writable drive or adjust its permissions."},
                  {"capture.shot.missing", ReadinessSeverity::blocking, "Choose a shot",
                   "Select the shot that this take belongs to."},
                  {"capture.disk.blocking", ReadinessSeverity::blocking, "Not enough free space",
                   "Free at least 512 MB on the project drive before recording."},
              }));
    // An unavailable package replaces the read-only issue but lets the later checks run. 600 MiB
    // lies between the blocking limit of 512 MiB and the warning limit of 2 GiB, so the disk issue
    // is only a warning.
    ReadinessReport low = ProductionReadiness::capture(folder.path() / "missing", sampleShot(), 600 * MiB, files);
    EXPECT_EQ(low.issues, (std::vector<ReadinessIssue>{
                              {"project.package.missing", ReadinessSeverity::blocking, "Project package is unavailable",
                               "Reconnect its drive or reopen the project before continuing."},
                              {"capture.disk.warning", ReadinessSeverity::warning, "Free space is running low",
                               "Less than 2 GB is available on the project drive; a longer shoot may stop early."},
                          }));

    // 500 MiB would pass the blocking limit for recording but fails here, because an export
    // destination needs 1 GiB.
    ReadinessReport destination = ProductionReadiness::exportDestination(folder.path(), 500 * MiB, files);
    EXPECT_EQ(destination.issues,
              (std::vector<ReadinessIssue>{
                  {"export.destination.readonly", ReadinessSeverity::blocking, "Export folder is read-only",
                   "Choose a folder where Ovenquill can create the publishing pack."},
                  {"export.destination.disk", ReadinessSeverity::blocking, "Not enough export space",
                   "Free at least 1 GB on the destination drive or choose another folder."},
              }));
    // A destination that does not exist ends the check: the capacity of 0 adds no disk issue,
    // unlike the capture check, which goes on after a missing package.
    ReadinessReport missing = ProductionReadiness::exportDestination(folder.path() / "gone", 0, files);
    EXPECT_EQ(missing.issues,
              (std::vector<ReadinessIssue>{{"export.destination.missing", ReadinessSeverity::blocking,
                                            "Export folder is unavailable", "Choose an existing local folder."}}));
}

TEST(ProductionReadiness, CaptureCheck) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    fs::create_directories(package);
    writeTestFile(folder.path() / "file.ovenquill", "not a folder");
    FakeFileSystem files;

    struct Case {
        const char* label;
        std::optional<fs::path> package;
        bool shot;
        std::optional<int64_t> capacity;
        std::vector<std::string> expected;
        // Kept apart from the expected codes because a report can hold issues and still be ready:
        // the rows with only a disk warning expect true.
        bool ready;
    };
    // Both limits are strict lower bounds. 512 MiB is 536870912 bytes and only warns, while
    // 536870911 blocks; exactly 2 GiB gives no issue at all. The rows about the shot and the
    // package use 3 GiB so that no disk issue mixes with theirs.
    const std::vector<Case> cases = {
        {"no package, no shot", std::nullopt, false, 0, {"capture.project.unsaved"}, false},
        {"600 MiB free", package, true, 600 * MiB, {"capture.disk.warning"}, true},
        {"100 MiB free", package, true, 100 * MiB, {"capture.disk.blocking"}, false},
        {"3 GiB free", package, true, 3 * GiB, {}, true},
        {"exactly 512 MiB", package, true, 512 * MiB, {"capture.disk.warning"}, true},
        {"one byte under 512 MiB", package, true, 512 * MiB - 1, {"capture.disk.blocking"}, false},
        {"exactly 2 GiB", package, true, 2 * GiB, {}, true},
        {"no shot", package, false, 3 * GiB, {"capture.shot.missing"}, false},
        {"package is a file", folder.path() / "file.ovenquill", true, 3 * GiB, {"project.package.missing"}, false},
        {"package is missing", folder.path() / "gone.ovenquill", true, 3 * GiB, {"project.package.missing"}, false},
    };
    for (const auto& c : cases) {
        // Stays empty for rows without a shot, which is how the check is told that none is
        // selected.
        std::optional<Shot> shot;
        if (c.shot) shot = sampleShot();
        ReadinessReport report = ProductionReadiness::capture(c.package, shot, c.capacity, files);
        EXPECT_EQ(codes(report), c.expected) << c.label;
        EXPECT_EQ(report.isReady(), c.ready) << c.label;
    }
}

TEST(ProductionReadiness, CapacityIsAskedOnlyWhenNotGiven) {
    TestFolder folder;
    FakeFileSystem files;
    files.capacity = 100 * MiB;
    // With no capacity passed in, the 100 MiB of the fake must be what triggers the blocking
    // issue.
    EXPECT_EQ(codes(ProductionReadiness::capture(folder.path(), sampleShot(), std::nullopt, files)),
              std::vector<std::string>{"capture.disk.blocking"});
    EXPECT_EQ(files.capacityQueries, 1);
    // The given 3 GiB wins over the 100 MiB that the fake would report. The counter still reads 1
    // afterwards, which shows that the file system was not asked and then overruled.
    EXPECT_TRUE(ProductionReadiness::capture(folder.path(), sampleShot(), 3 * GiB, files).issues.empty());
    EXPECT_EQ(files.capacityQueries, 1);

    // Unknown capacity: no capacity issue at all.
    files.capacity.reset();
    // An unknown capacity must not be treated as 0, or people on volumes that cannot report their
    // free space could not record or export.
    EXPECT_TRUE(ProductionReadiness::capture(folder.path(), sampleShot(), std::nullopt, files).issues.empty());
    EXPECT_TRUE(ProductionReadiness::exportDestination(folder.path(), std::nullopt, files).issues.empty());
}

TEST(ProductionReadiness, AvailableCapacityOfARealVolume) {
    TestFolder folder;
    // This goes to the actual volume, so the test can only demand a positive number and not a
    // particular one.
    auto free = ProductionReadiness::availableCapacity(folder.path());
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0);
    // A path that does not exist gives an empty result rather than 0, which keeps "unknown" apart
    // from "full".
    EXPECT_FALSE(ProductionReadiness::availableCapacity(folder.path() / "missing"));
    // With the standard file system the check asks the volume itself.
    ReadinessReport report = ProductionReadiness::capture(folder.path(), sampleShot());
    // The result depends on the machine running the test: under 2 GiB free, a disk issue is
    // correct, so an empty report is demanded only when there is enough space.
    if (*free >= 2 * GiB) {
        EXPECT_TRUE(report.issues.empty());
    }
}

TEST(ProductionReadiness, ReadOnlyFolderByPermissions) {
    TestFolder folder;
    fs::path locked = folder.path() / "locked";
    fs::create_directories(locked);
    // Replaces the permission bits as a whole: the owner may list and enter the folder but not
    // write to it, and other users get nothing.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Shared by the direct run and the child process. The capacities of 3 GiB and 2 GiB lie clear
    // of the disk limits, so each list must hold the read-only issue and nothing else. No file
    // system is passed, so the standard one is under test.
    auto check = [&] {
        return codes(ProductionReadiness::capture(locked, sampleShot(), 3 * GiB)) ==
                   std::vector<std::string>{"project.package.readonly"} &&
               codes(ProductionReadiness::exportDestination(locked, 2 * GiB)) ==
                   std::vector<std::string>{"export.destination.readonly"};
    };
    // An ordinary user owns the folder just created and is bound by its permission bits, so the
    // check can run in this process.
    if (::geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // Permission bits do not stop root from writing: the check runs in a
    // child process that owns the folders and has dropped to an unprivileged
    // user.
    constexpr uid_t nobody = 65534;
    // Both folders change hands. The unprivileged user must own the locked one for the owner bits
    // to apply, and owning the parent lets that user pass through it when the parent is closed to
    // others.
    ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(locked.c_str(), nobody, nobody), 0);
    // A process that gives up root this way cannot take it back, so the change happens in a child
    // and the remaining tests keep their rights.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order is essential: changing groups needs root, so the user id goes last. Leaving
        // through _exit skips destructors and exit handlers, so the child does not run the cleanup
        // of the folder object it shares with its parent, and the test runner does not finish
        // twice.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // Waiting here also keeps the folder in place until the child has finished with it, because
    // the parent removes nothing before this returns.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code below has a meaning only if the child ended by itself; a child killed by a
    // signal is stopped here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the folder was not reported read-only; 2: the user could not be changed";
}

TEST(ProductionReadiness, DestinationCheck) {
    TestFolder folder;
    writeTestFile(folder.path() / "plain.txt", "x");
    FakeFileSystem files;
    EXPECT_TRUE(
        ProductionReadiness::exportDestination(folder.path(), GiB, files).issues.empty());  // exactly 1 GiB passes
    // One byte less than the accepted 1073741824 is enough to block, so the limit is compared in
    // bytes and not in rounded units.
    EXPECT_EQ(codes(ProductionReadiness::exportDestination(folder.path(), GiB - 1, files)),
              std::vector<std::string>{"export.destination.disk"});
    // A plain file is reported like a missing folder, and as with a missing one the capacity of 0
    // adds nothing.
    EXPECT_EQ(codes(ProductionReadiness::exportDestination(folder.path() / "plain.txt", 0, files)),
              std::vector<std::string>{"export.destination.missing"});
}

TEST(ProductionReadiness, ReportsAndErrors) {
    ReadinessIssue warning{"a.warning", ReadinessSeverity::warning, "Careful", "Look twice."};
    ReadinessIssue first{"a.first", ReadinessSeverity::blocking, "First problem", "Fix the first."};
    ReadinessIssue second{"a.second", ReadinessSeverity::blocking, "Second problem", "Fix the second."};

    // Readiness depends on blocking issues alone, so a report that holds only a warning is ready.
    ReadinessReport onlyWarnings{{warning}};
    EXPECT_TRUE(onlyWarnings.isReady());
    EXPECT_TRUE(onlyWarnings.blockers().empty());
    // The message is built from blockers. With none to list it falls back to a fixed sentence
    // instead of being blank.
    EXPECT_STREQ(ReadinessError(onlyWarnings).what(), "The production check did not complete.");

    // The warning sits between the two blockers to show that filtering keeps the relative order
    // and that the warning does not leak into the error message.
    ReadinessReport blocked{{first, warning, second}};
    EXPECT_FALSE(blocked.isReady());
    EXPECT_EQ(blocked.blockers(), (std::vector<ReadinessIssue>{first, second}));
    EXPECT_EQ(blocked.warnings(), std::vector<ReadinessIssue>{warning});
    ReadinessError error(blocked);
    // Each blocker becomes one line of title, colon and guidance. Line breaks stand only between
    // the lines, with none at the end.
    EXPECT_STREQ(error.what(), "First problem: Fix the first.\nSecond problem: Fix the second.");
    EXPECT_EQ(error.report(), blocked);

    EXPECT_EQ(json::decode<ReadinessIssue>(json::encode(warning)), warning);
    // The severity is stored as a word and not as a number, and the encoded text has a space after
    // the colon, which this search relies on.
    EXPECT_NE(json::encode(warning).find("\"severity\": \"warning\""), std::string::npos);
}

namespace {

MediaTime seconds(double s) { return MediaTime::fromSeconds(s); }

// A saved project with three shots, one recorded take selected for the first
// shot with valid trims, on a package where everything is in place.
class ExportReadinessTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so tests may damage the project and the package freely
    // without affecting one another.
    void SetUp() override {
        package = folder.path() / "pie.ovenquill";
        fs::create_directories(package / "media/originals/hook");
        writeTestFile(package / "media/originals/hook/take-001.mov", "movie bytes");

        project.recipe.title = "Apple Pie";
        project.recipe.slug = "apple-pie";
        // Only the first of these shots receives a take below. The other two stay uncovered and
        // cause the single warning of the untouched fixture.
        for (const char* title : {"Hook", "Step 1", "Outro"}) {
            Shot shot;
            shot.id = Uuid::random();
            shot.title = title;
            project.shotPlan.shots.push_back(shot);
        }
        Take take;
        take.id = Uuid::random();
        // The ids tie the three records together: the take names its shot, and the decision names
        // both that shot and the take. Breaking one of these links changes which issues appear.
        take.shotID = project.shotPlan.shots[0].id;
        take.relativeMediaPath = "media/originals/hook/take-001.mov";
        take.duration = seconds(10);
        project.takes.push_back(take);
        EditDecision decision;
        decision.id = Uuid::random();
        decision.shotID = take.shotID;
        decision.selectedTakeID = take.id;
        // The clip from 1 s to 9 s lies inside the 10 s take, so the trim check has nothing to
        // report.
        decision.trimIn = seconds(1);
        decision.trimOut = seconds(9);
        project.editDecisions.push_back(decision);
        project.exportSettings.videoAspects = {VideoAspect::vertical9x16};
    }

    // The defaults describe the good case, with an available preset and ample space, so a test
    // passes only what it wants to go wrong. The fixture's current state is read at each call, so
    // changes made between two calls take effect.
    ReadinessReport check(bool presetAvailable = true, std::optional<int64_t> capacity = 10 * GiB) const {
        return ProductionReadiness::exportProject(project, package, presetAvailable, capacity, files);
    }

    // By default the track is audible, since a muted track or one at volume 0 would be skipped.
    // The returned value is a copy: it serves for looking up the id, while later changes must go
    // through the project's own list.
    ProjectAudioTrack addTrack(ProjectAudioRole role, const std::string& relativePath, double volume = 0.5,
                               bool muted = false) {
        ProjectAudioTrack track;
        track.id = Uuid::random();
        track.role = role;
        track.displayName = "Sunny Morning";
        track.relativePath = relativePath;
        track.volume = volume;
        track.isMuted = muted;
        project.audioTracks.push_back(track);
        return track;
    }

    // Declared before the members that describe its contents, so it is created first and removed
    // last.
    TestFolder folder;
    fs::path package;
    FakeFileSystem files;
    ProductionProject project;
};

}  // namespace

TEST_F(ExportReadinessTest, ProjectInOrderWarnsOnlyAboutShotsWithoutTakes) {
    ReadinessReport report = check();
    ASSERT_EQ(report.issues.size(), 1u);
    EXPECT_EQ(report.issues[0],
              (ReadinessIssue{"export.shots.incomplete", ReadinessSeverity::warning, "2 shots will be omitted",
                              "The pack can still render, but only shots with a selected take will appear."}));
    EXPECT_TRUE(report.isReady());

    // Removing uncovered shots from the end takes the count from 2 to 1, where the title switches
    // to the singular, and then to 0, where the warning disappears. The first shot, which has the
    // take, remains.
    project.shotPlan.shots.pop_back();
    EXPECT_EQ(check().issues.at(0).title, "1 shot will be omitted");
    project.shotPlan.shots.pop_back();
    EXPECT_TRUE(check().issues.empty());
}

TEST_F(ExportReadinessTest, UnsavedProjectGivesOnlyOneIssue) {
    project.recipe.title = "";
    // The preset is unavailable and the capacity is 0 as well, but without a package the check
    // ends after its first issue, as it does for recording.
    ReadinessReport report = ProductionReadiness::exportProject(project, std::nullopt, false, 0, files);
    EXPECT_EQ(
        report.issues,
        (std::vector<ReadinessIssue>{{"export.project.unsaved", ReadinessSeverity::blocking, "Create or open a project",
                                      "The publishing pack must be rendered from a saved local project."}}));
}

TEST_F(ExportReadinessTest, EveryProjectLevelProblemInOrder) {
    files.readOnly.insert(package);
    // Spaces, line breaks and tabs do not count as a title, so the text is judged after trimming.
    // The same goes for the slug.
    project.recipe.title = " \n\t";
    project.recipe.slug = "  ";
    // No rights basis is set here, and for a recipe taken from a webpage that alone is enough to
    // block.
    project.recipe.provenance.kind = ImportSourceKind::webpage;
    project.exportSettings.videoAspects.clear();
    project.editDecisions.clear();
    // 100 MiB would block a recording, but for the project drive it is only a warning, because the
    // rendered pack may go to another drive.
    ReadinessReport report = check(false, 100 * MiB);
    EXPECT_EQ(report.issues,
              (std::vector<ReadinessIssue>{
                  {"project.package.readonly", ReadinessSeverity::blocking, "Project package is read-only",
                   "Move it to a writable drive or adjust its permissions."},
                  {"export.preset.missing", ReadinessSeverity::blocking, "Choose an available style",
                   "The selected preset is unavailable, so the video cannot be styled reproducibly."},
                  {"export.recipe.title", ReadinessSeverity::blocking, "Add a recipe title",
                   "The title is required for the video, webpage and metadata."},
                  {"export.recipe.slug", ReadinessSeverity::blocking, "Add a recipe slug",
                   "Regenerate the slug in Recipe Outline before exporting."},
                  {"export.recipe.import-rights", ReadinessSeverity::blocking, "Confirm rights for the imported recipe",
                   "Publishing is disabled for personal-reference imports. Confirm ownership or permission in Recipe "
                   "Details before exporting."},
                  {"export.clips.empty", ReadinessSeverity::blocking, "Select at least one take",
                   "Record a take and select it in Review & Trim."},
                  {"export.formats.empty", ReadinessSeverity::blocking, "Choose a video format",
                   "Select at least one social-video format in Publishing."},
                  {"export.project.disk.warning", ReadinessSeverity::warning, "Project drive is nearly full",
                   "Rendering can continue to another drive, but free space soon so project saves remain reliable."},
              }));
    // With no edit decision at all, uncovered shots are not counted.
    std::vector<std::string> found = codes(report);
    EXPECT_EQ(std::count(found.begin(), found.end(), "export.shots.incomplete"), 0);

    // A package that is a plain file, or gone.
    fs::remove_all(package);
    // The path is still listed as read-only, yet the first issue is the missing package, so
    // existence is tested before write permission. Only the first code is compared because the
    // other problems of the project follow it.
    writeTestFile(package, "plain file");
    EXPECT_EQ(codes(check()).at(0), "project.package.missing");
}

TEST_F(ExportReadinessTest, ImportRights) {
    // Leaves just the shot that has a take, which removes the warning about omitted shots and lets
    // each case expect an otherwise empty report.
    project.shotPlan.shots.resize(1);
    struct Case {
        ImportSourceKind kind;
        std::optional<ImportRightsBasis> basis;
        bool blocked;
    };
    // A webpage needs a stated basis of ownership or permission, so an absent one blocks. The
    // other sources listed with no basis, plain text and manual entry, pass.
    const std::vector<Case> cases = {
        {ImportSourceKind::webpage, std::nullopt, true},
        {ImportSourceKind::webpage, ImportRightsBasis::personalReferenceOnly, true},
        {ImportSourceKind::webpage, ImportRightsBasis::ownedByUser, false},
        {ImportSourceKind::webpage, ImportRightsBasis::permissionOrLicence, false},
        {ImportSourceKind::plainText, std::nullopt, false},
        {ImportSourceKind::manual, std::nullopt, false},
        // Personal reference only never publishes, whatever the source.
        {ImportSourceKind::plainText, ImportRightsBasis::personalReferenceOnly, true},
        {ImportSourceKind::localFile, ImportRightsBasis::personalReferenceOnly, true},
        {ImportSourceKind::recipeJSONLD, ImportRightsBasis::personalReferenceOnly, true},
        {ImportSourceKind::recipeJSONLD, ImportRightsBasis::ownedByUser, false},
    };
    for (const auto& c : cases) {
        project.recipe.provenance.kind = c.kind;
        project.recipe.provenance.rightsBasis = c.basis;
        EXPECT_EQ(codes(check()),
                  c.blocked ? std::vector<std::string>{"export.recipe.import-rights"} : std::vector<std::string>{})
            << enumString(c.kind) << " " << (c.basis ? enumString(*c.basis) : "absent");
    }
}

TEST_F(ExportReadinessTest, TrimPoints) {
    project.shotPlan.shots.resize(1);
    struct Case {
        double in, out;
        bool invalid;
    };
    // The shortest accepted clip is 0.05 s: 1.00 to 1.05 passes and 1.00 to 1.04 does not. The
    // range must also stay within the take, so 0 to 10 passes on the 10 s take, while 10.5 runs
    // past its end and -0.5 starts before it. Reversed and zero-length ranges fail as well.
    const std::vector<Case> cases = {
        {1.00, 1.04, true}, {1.00, 1.10, false}, {1.00, 1.05, false}, {0.0, 10.0, false},
        {0.0, 10.5, true},  {-0.5, 2.0, true},   {5.0, 4.0, true},    {3.0, 3.0, true},
    };
    for (const auto& c : cases) {
        project.editDecisions[0].trimIn = seconds(c.in);
        project.editDecisions[0].trimOut = seconds(c.out);
        std::vector<std::string> expected;
        // The code ends in the id of the decision and not of the take, since the trim points
        // belong to the decision.
        if (c.invalid) expected.push_back("export.trim.invalid." + project.editDecisions[0].id.toString());
        EXPECT_EQ(codes(check()), expected) << c.in << " .. " << c.out;
    }
    // Other timescales count by their seconds.
    project.editDecisions[0].trimIn = MediaTime(1000, 1000);
    // 96000 units at 48000 per second make 2 s, and the in point is 1000 / 1000 = 1 s. Comparing
    // the raw values or demanding equal timescales would go wrong on such a pair.
    project.editDecisions[0].trimOut = MediaTime(48000 * 2, 48000);
    EXPECT_TRUE(check().issues.empty());

    // The issue as the user sees it.
    project.editDecisions[0].trimIn = seconds(2);
    project.editDecisions[0].trimOut = seconds(1);
    EXPECT_EQ(check().issues,
              (std::vector<ReadinessIssue>{{"export.trim.invalid." + project.editDecisions[0].id.toString(),
                                            ReadinessSeverity::blocking, "A clip has invalid trim points",
                                            "Reset its in and out points in Review & Trim."}}));
}

TEST_F(ExportReadinessTest, MissingTakeReferenceSkipsTheOtherTakeChecks) {
    project.shotPlan.shots.resize(1);
    // A new random id matches no take in the project, which leaves the decision pointing at
    // nothing.
    project.editDecisions[0].selectedTakeID = Uuid::random();
    project.editDecisions[0].trimIn = seconds(-5);  // would be invalid, but there is no take to check
    ReadinessReport report = check();
    std::string id = project.editDecisions[0].id.toString();
    // The issue code carries the id as text, so a change of letter case would alter codes that are
    // compared as strings.
    ASSERT_EQ(id.find_first_of("abcdef"), std::string::npos);  // upper case
    EXPECT_EQ(report.issues,
              (std::vector<ReadinessIssue>{{"export.take.reference." + id, ReadinessSeverity::blocking,
                                            "A selected take is missing",
                                            "Choose another take for the affected shot in Review & Trim."}}));
}

TEST_F(ExportReadinessTest, TakeMedia) {
    project.shotPlan.shots.resize(1);
    // A reference into the project's list, so each new path set through it is seen by the next
    // check. Adding takes while it is held could leave it dangling.
    Take& take = project.takes[0];
    std::string takeID = take.id.toString();
    fs::create_directories(folder.path() / "outside");
    writeTestFile(folder.path() / "outside/take.mov", "movie bytes");
    // As text the linked path stays inside the package, but the file it reaches does not. Only
    // resolving the link reveals that.
    fs::create_directory_symlink(folder.path() / "outside", package / "media/originals/linked");
    writeTestFile(package / "media/originals/hook/empty.mov", "");
    // A folder with the name of a movie exists on disk, so testing for existence alone would
    // accept it.
    fs::create_directories(package / "media/originals/hook/folder.mov");

    struct Case {
        std::string path;
        std::string expectedCode;  // empty: no issue
    };
    // Backslashes are read as separators, so the second path finds the same file as the first.
    // Paths that are absolute, climb out of the package or leave it through a link give a path
    // issue even where the target exists. The climbing row ends at the valid take and is still
    // refused, so where a path ends up is not enough.
    const std::vector<Case> cases = {
        {"media/originals/hook/take-001.mov", ""},
        {"media\\originals\\hook\\take-001.mov", ""},
        {"media/originals/hook/missing.mov", "export.media.missing."},
        {"media/originals/hook/empty.mov", "export.media.missing."},
        {"media/originals/hook/folder.mov", "export.media.missing."},
        {"/etc/passwd", "export.media.path."},
        {"media/../../pie.ovenquill/media/originals/hook/take-001.mov", "export.media.path."},
        {"media/originals/linked/take.mov", "export.media.path."},
    };
    for (const auto& c : cases) {
        take.relativeMediaPath = c.path;
        ReadinessReport report = check();
        if (c.expectedCode.empty()) {
            EXPECT_TRUE(report.issues.empty()) << c.path;
            continue;
        }
        ASSERT_EQ(report.issues.size(), 1u) << c.path;
        // Here the suffix is the id of the take, because the problem lies in the media and not in
        // the edit that uses it.
        EXPECT_EQ(report.issues[0].code, c.expectedCode + takeID) << c.path;
        if (c.expectedCode == "export.media.missing.") {
            EXPECT_EQ(report.issues[0].title, "Selected media is unavailable");
            // The guidance repeats the stored path unchanged, so the user can tell which file to
            // restore.
            EXPECT_EQ(report.issues[0].guidance,
                      "Restore the original file for " + c.path + ", or select another take.");
        } else {
            EXPECT_EQ(report.issues[0].title, "A media path is unsafe");
            EXPECT_EQ(report.issues[0].guidance, "Select a valid take stored inside the project package.");
        }
    }
}

TEST_F(ExportReadinessTest, TwoDecisionsOnOneMissingTakeReportItOnce) {
    project.shotPlan.shots.resize(2);
    project.takes[0].relativeMediaPath = "media/originals/hook/missing.mov";
    // A copy of the first decision with its own id and shot, still selecting the same take. Both
    // remaining shots are covered, so no warning about omitted shots appears.
    EditDecision second = project.editDecisions[0];
    second.id = Uuid::random();
    second.shotID = project.shotPlan.shots[1].id;
    project.editDecisions.push_back(second);
    // Media issues are keyed by take, so two clips cut from one lost file lead to a single issue
    // to repair.
    EXPECT_EQ(codes(check()), std::vector<std::string>{"export.media.missing." + project.takes[0].id.toString()});
}

TEST_F(ExportReadinessTest, AudioTracks) {
    project.shotPlan.shots.resize(1);
    writeTestFile(package / "media/audio/music.m4a", "audio bytes");
    writeTestFile(package / "media/audio/empty.m4a", "");
    fs::create_directories(package / "media/audio/folder.m4a");

    // Muted or silent tracks are skipped entirely.
    addTrack(ProjectAudioRole::music, "media/audio/missing.m4a", 0.5, true);
    // The path lies outside the package, but at volume 0 the track is not heard in the result and
    // its path is not examined.
    addTrack(ProjectAudioRole::music, "/etc/passwd", 0.0);
    EXPECT_TRUE(check().issues.empty());
    project.audioTracks.clear();

    // With neither a file nor a licence record, this one track yields two issues: first the
    // missing audio, then the licence.
    ProjectAudioTrack missingMusic = addTrack(ProjectAudioRole::music, "media/audio/missing.m4a");
    ProjectAudioTrack unknownLicence = addTrack(ProjectAudioRole::music, "media/audio/music.m4a");
    // The change goes through the project's list because the returned track is a copy. The record
    // has to exist before its basis can be set.
    project.audioTracks.back().licenseRecord = AudioLicenseRecord{};
    project.audioTracks.back().licenseRecord->basis = AudioLicenseBasis::unknown;
    // Shares its file with the previous track and differs only in its commercial basis, which is
    // enough to drop the licence warning.
    ProjectAudioTrack licensed = addTrack(ProjectAudioRole::music, "media/audio/music.m4a");
    project.audioTracks.back().licenseRecord = AudioLicenseRecord{};
    project.audioTracks.back().licenseRecord->basis = AudioLicenseBasis::commercial;
    // The same file in the voice-over role has no licence record and still gives no issue: only
    // music is asked for one.
    ProjectAudioTrack voice = addTrack(ProjectAudioRole::voiceOver, "media/audio/music.m4a");
    // The backslash acts as a separator here too, so the path climbs out of the package.
    ProjectAudioTrack unsafeVoice = addTrack(ProjectAudioRole::voiceOver, "..\\voice.m4a");
    ProjectAudioTrack emptyVoice = addTrack(ProjectAudioRole::voiceOver, "media/audio/empty.m4a");
    ProjectAudioTrack folderVoice = addTrack(ProjectAudioRole::voiceOver, "media/audio/folder.m4a");
    ProjectAudioTrack packageItself = addTrack(ProjectAudioRole::voiceOver, "");

    ReadinessReport report = check();
    auto id = [](const ProjectAudioTrack& t) { return t.id.toString(); };
    // Issues are grouped by track in the order the tracks were added, not by kind. The indexes
    // used below, 0, 1 and 3, depend on that order.
    EXPECT_EQ(codes(report), (std::vector<std::string>{
                                 "export.audio.missing." + id(missingMusic),
                                 "export.audio.license." + id(missingMusic),
                                 "export.audio.license." + id(unknownLicence),
                                 "export.audio.path." + id(unsafeVoice),
                                 "export.audio.missing." + id(emptyVoice),
                                 "export.audio.missing." + id(folderVoice),
                                 "export.audio.missing." + id(packageItself),
                             }));
    EXPECT_EQ(report.issues[0].title, "Added audio is unavailable");
    EXPECT_EQ(report.issues[0].guidance, "Restore Sunny Morning inside the project or remove it from the edit.");
    // An unconfirmed licence only warns, so on its own it does not stop an export.
    EXPECT_EQ(report.issues[1].severity, ReadinessSeverity::warning);
    EXPECT_EQ(report.issues[1].title, "Music licence is not confirmed");
    EXPECT_EQ(report.issues[1].guidance, "Record the provider and licence for Sunny Morning before publishing.");
    EXPECT_EQ(report.issues[3].title, "An audio path is unsafe");
    EXPECT_EQ(report.issues[3].guidance, "Remove the affected audio track and import it again.");
    (void)licensed;
    (void)voice;
}

TEST_F(ExportReadinessTest, ChecksChangeNothingOnDisk) {
    // Broken references are used on purpose, so that the paths that report missing files are also
    // shown to create nothing in their place.
    project.takes[0].relativeMediaPath = "media/originals/hook/missing.mov";
    addTrack(ProjectAudioRole::music, "media/audio/missing.m4a");
    // Lists each path below the test folder. The order of directory iteration is not specified, so
    // the list is sorted before it is compared. File contents are not read, so the comparison
    // shows entries added, removed or renamed.
    auto before = [&] {
        std::vector<std::string> listing;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) listing.push_back(e.path().string());
        std::sort(listing.begin(), listing.end());
        return listing;
    };
    auto listing = before();
    (void)check();
    (void)ProductionReadiness::capture(package, std::nullopt);
    (void)ProductionReadiness::exportDestination(package);
    // The listing is taken again and must match the first. A temporary file left behind by a test
    // for write permission would show up here.
    EXPECT_EQ(before(), listing);
}

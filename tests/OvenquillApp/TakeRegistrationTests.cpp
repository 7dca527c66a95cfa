// Takes entering the project: registration after a recording, failed
// recordings, import of a chosen file and the check of what a take file is.

#include "FilmingTestSupport.h"

#include <QThreadPool>

#include <chrono>
#include <thread>

#include "OvenquillCore/FileIntegrity.h"

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// Wraps the asynchronous registration and import calls so that a test can look at the project, the
// status line and the disk once the outcome is known. Tests that must do something while a job is
// still running call filming() directly and wait for the outcome themselves.
class TakeRegistrationTest : public FilmingTest {
protected:
    // Each call builds equal values, so what was handed to a marker or a registration can be
    // compared later with a fresh call.
    ResolvedCaptureSettings cameraSettings() const {
        ResolvedCaptureSettings settings;
        settings.codec = "QuickTime movie";
        settings.width = 160;
        settings.height = 90;
        return settings;
    }

    // Registers and waits for the outcome.
    bool registerAndWait(const fs::path& media, const Shot& shot, const std::optional<PendingRecording>& marker = {}) {
        // An empty optional means the callback has not run, which false could not tell apart from
        // a refusal. After a timeout the EXPECT records the failure and value_or gives false, so
        // an empty optional is not read.
        std::optional<bool> outcome;
        filming().registerRecording(media, shot, cameraSettings(), marker, "Recorded", [&](bool ok) { outcome = ok; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(false);
    }

    // Waits in the same way, but the media starts outside the package and importTake makes the
    // copy itself, so no marker or settings are passed.
    bool importAndWait(const fs::path& source, const Shot& shot) {
        std::optional<bool> outcome;
        filming().importTake(source, shot, [&](bool ok) { outcome = ok; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(false);
    }

    // Every file below the package's media folder, relative to the package.
    std::vector<std::string> mediaFiles() const {
        std::vector<std::string> out;
        // A media folder that is missing or unreadable sets ec, which gives an empty list instead
        // of an exception.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(package / "media", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // A cancelled job's worker may still remove its copy while this
            // lists the folder: nothing here may look at a listed file again.
            if (!it->is_directory(ec)) out.push_back(it->path().lexically_relative(package).string());
            // The is_directory call and the loop condition share ec. Clearing it here keeps an
            // error about one vanished file from being taken for a failure of the listing.
            ec.clear();
        }
        // Directory iteration has no promised order, so the names are sorted before they are
        // returned.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// --- What a take file is -------------------------------------------------------------------

TEST_F(TakeRegistrationTest, TheDurationCheckRefusesWhatIsNotAPlayableMovieAndNamesTheFile) {
    fs::path movie = root.path() / "in/good.mov";
    // The count works out at thirty to the second: 30 gives 1.0 s here, and 45 gives 1.5 s in the
    // registration test below.
    recordTestMovie(movie, 30);
    EXPECT_NEAR(FilmingActions::validatedRecordingDuration(movie), 1.0, 0.05);

    writeBytes(root.path() / "in/empty.mov", "");
    writeBytes(root.path() / "in/noise.mov", std::string(4096, 'x'));
    // A valid PNG under a movie's name: the contents must decide, not the extension.
    writeBytes(root.path() / "in/picture.mov", encodedPicture("png"));
    {
        // The first 200 bytes are those of the good movie, so the file starts like a real one and
        // then breaks off.
        std::string bytes;
        std::ifstream in(movie, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        writeBytes(root.path() / "in/truncated.mov", bytes.substr(0, 200));
    }
    // The link leads to the movie that has just passed, so a refusal can come only from its being
    // a link.
    fs::create_symlink(movie, root.path() / "in/link.mov");
    struct Case {
        const char* name;
        const char* expectedStart;
    };
    // Each text is compared with the start of the message. For the truncated file that is just the
    // quoted name, which leaves the wording of the refusal open.
    const std::vector<Case> cases = {
        {"empty.mov", "“empty.mov” is empty"},
        {"noise.mov", "“noise.mov” is not a playable movie"},
        {"picture.mov", "“picture.mov” is not a playable movie"},
        {"truncated.mov", "“truncated.mov”"},
        {"link.mov", "“link.mov” is a symbolic link"},
    };
    for (const Case& c : cases) {
        try {
            FilmingActions::validatedRecordingDuration(root.path() / "in" / c.name);
            // Reached only when nothing was thrown. The failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.name << " passed";
        } catch (const std::exception& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.expectedStart)) << error.what();
        }
        // Checking an import's hidden copy names the file the cook chose.
        const fs::path chosen = "/home/cook/Videos/Dinner.mov";
        // The same file is checked again, now with a second path that supplies the name for the
        // message. For empty.mov the text must begin with “Dinner.mov” and must not mention
        // empty.mov anywhere, as the cook never saw that name.
        try {
            FilmingActions::validatedRecordingDuration(root.path() / "in" / c.name, chosen);
            ADD_FAILURE() << c.name << " passed";
        } catch (const std::exception& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("“Dinner.mov”")) << message;
            EXPECT_EQ(message.find(c.name), std::string::npos) << message;
        }
    }
    // A file that is not there is reported by the filesystem's own exception type, not by one of
    // the worded refusals above.
    EXPECT_THROW(FilmingActions::validatedRecordingDuration(root.path() / "in/missing.mov"), fs::filesystem_error);
}

// --- Registration --------------------------------------------------------------------------

TEST_F(TakeRegistrationTest, ARecordedTakeBecomesTheShotsClipAndItsMarkerIsCompleted) {
    Shot hook = shotTitled("Hook");
    Uuid outro = shotTitled("Outro").id;
    timeline().addShotToTimeline(outro);
    // An edited earlier clip of the shot, twice over.
    Take old = shotWithClip(hook.id, 10);
    // Together with the decision added next, this gives the shot two clips, one of them with a
    // cut. Registration must replace them all: the checks below expect one decision that names the
    // new take, runs to its full length and has no cuts.
    timeline().addCut(hook.id, 1, 2);
    model->session().mutateProject(
        [&](ProductionProject& p) { p.editDecisions.push_back(TimelineActions::fullLengthClip(old)); });

    // The steps follow the order of a recording: reserve the name, write the marker, record the
    // movie, register it. The shot already has one take, so the name reserved is take-002.mov.
    fs::path url = filming().nextRecordingURL(hook);
    PendingRecording marker = RecordingRecoveryStore::begin(url, hook.id, cameraSettings(), std::nullopt, package);
    recordTestMovie(url, 45);
    ASSERT_TRUE(registerAndWait(url, hook, marker));

    EXPECT_EQ(model->statusMessage(), "Recorded Hook · take 2.");
    ASSERT_EQ(project().takes.size(), 2u);
    const Take& take = project().takes.back();
    EXPECT_EQ(take.relativeMediaPath.str(), "media/originals/step-001-hook/take-002.mov");
    // The stored hash must be that of the file at its final place, computed here independently of
    // the take.
    EXPECT_EQ(take.sha256.str(), FileIntegrity::sha256(url));
    EXPECT_NEAR(take.duration.seconds(), 1.5, 0.05);
    // With 600 units to the second, a take of 1.5 s has a value of about 900.
    EXPECT_EQ(take.duration.timescale, 600);
    EXPECT_EQ(take.captureSettings, cameraSettings());
    ASSERT_TRUE(take.captureContext);
    EXPECT_EQ(take.captureContext->shotTitle.str(), "Hook");
    EXPECT_EQ(take.captureContext->recipeTitle.str(), "Tomato Soup");
    ASSERT_EQ(project().editDecisions.size(), 1u);
    EXPECT_EQ(project().editDecisions[0].selectedTakeID, take.id);
    EXPECT_EQ(project().editDecisions[0].trimOut, take.duration);
    EXPECT_EQ(project().editDecisions[0].cuts, std::vector<ClipCut>{});
    // The outro was put on the timeline before the hook had a clip, so it stays first. The hook
    // has a single slot, although it had two clips before the registration.
    EXPECT_EQ(project().timelineSlotShotIDs, (std::vector<Uuid>{outro, hook.id}));
    // The marker stands for an unfinished recording, so it must be gone once the take is
    // registered, or a later recovery would find it again.
    EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(url)));
    // By the time the callback has reported success the project is saved: the disk holds the same
    // takes as memory and nothing is left unsaved.
    EXPECT_EQ(onDisk().takes, project().takes);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
}

// A marker's snapshot is taken when the recording begins, and the recipe may be edited before the
// take is registered. The take must keep the earlier state.
TEST_F(TakeRegistrationTest, TheContextComesFromTheMarkerAndStepShotsNameTheirStep) {
    Shot fry = stepShot(fryStep);
    CaptureContextSnapshot fresh = filming().captureContext(fry);
    EXPECT_EQ(fresh.methodStepID, fryStep);
    EXPECT_EQ(fresh.methodText, Text("Fry it gently."));
    EXPECT_FALSE(fresh.recipeVersionID);

    CaptureContextSnapshot earlier = fresh;
    // The changed title makes this snapshot differ from one built at registration. Equality with
    // it at the end therefore proves that the context was read from the marker.
    earlier.recipeTitle = "As it was";
    fs::path url = filming().nextRecordingURL(fry);
    PendingRecording marker = RecordingRecoveryStore::begin(url, fry.id, cameraSettings(), earlier, package);
    recordTestMovie(url, 10);
    ASSERT_TRUE(registerAndWait(url, fry, marker));
    EXPECT_EQ(project().takes.back().captureContext, earlier);
}

// The first file is a real movie in the wrong place; the other two are in the right place but are
// not movies. So the location and the contents are each tested alone. The file called audioOnly
// holds a thousand letters, not sound.
TEST_F(TakeRegistrationTest, FilesThatAreNotTakesOrLieOutsideThePackageAreRefused) {
    Shot hook = shotTitled("Hook");
    fs::path outside = root.path() / "elsewhere/take.mov";
    recordTestMovie(outside, 10);
    fs::path empty = package / "media/originals/step-001-hook/take-001.mov";
    writeBytes(empty, "");
    fs::path audioOnly = package / "media/originals/step-001-hook/take-002.mov";
    writeBytes(audioOnly, std::string(1000, 'a'));
    ProductionProject before = project();
    for (const fs::path& file : {outside, empty, audioOnly}) {
        // Resets the status line, so that the message expected below cannot be one left over from
        // the previous round.
        model->showStatus("before");
        EXPECT_FALSE(registerAndWait(file, hook)) << file;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << file;
        ASSERT_TRUE(model->errorMessage()) << file;
        EXPECT_NE(model->errorMessage()->find(file.filename().string()), std::string::npos) << *model->errorMessage();
        // Compares the whole project, so a refused file may not leave a take, a clip or a timeline
        // slot behind.
        EXPECT_EQ(project(), before);
    }
}

TEST_F(TakeRegistrationTest, AFailedSaveLeavesTheFileTheMarkerAndTheProjectAsTheyWereWithANotice) {
    Shot hook = shotTitled("Hook");
    fs::path url = filming().nextRecordingURL(hook);
    PendingRecording marker = RecordingRecoveryStore::begin(url, hook.id, cameraSettings(), std::nullopt, package);
    recordTestMovie(url, 10);
    // A file cannot take the place of a folder, so with a folder at this path the save fails while
    // the rest of the package stays usable.
    fs::remove(package / "project.json");
    fs::create_directory(package / "project.json");
    // Taken from memory, as the project file on disk is gone by now. The take must not remain in
    // the open project either when it could not be saved.
    ProductionProject before = project();

    EXPECT_FALSE(registerAndWait(url, hook, marker));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(project(), before);
    EXPECT_TRUE(fs::exists(url));
    EXPECT_TRUE(fs::exists(RecordingRecoveryStore::markerURL(url)));
    // The movie is good but not part of the project, so the cook gets a notice that points at the
    // file itself.
    ASSERT_EQ(model->session().recordingRecoveryNotices().size(), 1u);
    EXPECT_EQ(model->session().recordingRecoveryNotices()[0].title.str(), "Interrupted recording preserved");
    EXPECT_EQ(model->session().recordingRecoveryNotices()[0].locationURL, url);
}

TEST_F(TakeRegistrationTest, NothingIsRegisteredWithoutAPackage) {
    std::unique_ptr<StudioModel> unsaved = makeModel();
    unsaved->showStatus("before");
    std::optional<bool> outcome;
    unsaved->filming().registerRecording(root.path() / "x.mov", unsaved->session().project().shotPlan.shots[0], {},
                                         std::nullopt, "Recorded", [&](bool ok) { outcome = ok; });
    // Checked without waiting: with no package the callback runs before registerRecording returns.
    // The status line keeps its text as well, unlike an import without a project, which reports an
    // error.
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(unsaved->statusMessage(), "before");
}

TEST_F(TakeRegistrationTest, SwitchingProjectsWhileATakeIsMeasuredWritesIntoNeitherProject) {
    Shot hook = shotTitled("Hook");
    fs::path url = filming().nextRecordingURL(hook);
    recordTestMovie(url, 30);
    fs::path other = writePackage(projectsFolder, "Other.ovenquill", "Other");
    // Both projects are read from disk before the switch, so that a write into either of them
    // shows up in the comparisons below.
    ProductionProject otherBefore = ProjectPackageStore::load(other);
    ProductionProject mineBefore = onDisk();

    std::optional<bool> outcome;
    filming().registerRecording(url, hook, cameraSettings(), std::nullopt, "Recorded", [&](bool ok) { outcome = ok; });
    model->session().openProject(other);  // before the job's result arrives
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    // The callback still runs when the project has changed, with false, so a caller is not left
    // waiting for it.
    EXPECT_EQ(outcome, false);
    waitUntilIdle();
    EXPECT_TRUE(model->session().project().takes.empty());
    EXPECT_EQ(ProjectPackageStore::load(other).takes, otherBefore.takes);
    EXPECT_EQ(onDisk(), mineBefore);
    EXPECT_TRUE(fs::exists(url));  // a recording's file stays for the recovery
}

// --- Failed recordings ---------------------------------------------------------------------

TEST_F(TakeRegistrationTest, AFailedRecordingKeepsOnlyAMovieThatHoldsData) {
    Shot hook = shotTitled("Hook");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        bool kept;
    };
    // Size decides, not whether the movie can be played: the seven bytes of “partial” are kept
    // although no player would open them. A missing or empty file is dropped together with its
    // marker.
    const std::vector<Case> cases = {
        {"never written", [](const fs::path&) {}, false},
        {"zero bytes", [](const fs::path& movie) { writeBytes(movie, ""); }, false},
        {"holds data", [](const fs::path& movie) { writeBytes(movie, "partial"); }, true},
    };
    for (const Case& c : cases) {
        fs::path url = filming().nextRecordingURL(hook);
        PendingRecording marker = RecordingRecoveryStore::begin(url, hook.id, cameraSettings(), std::nullopt, package);
        c.prepare(url);
        // Notices add up over the rounds, so the expected number is this count, plus one when the
        // movie is kept.
        std::size_t notices = model->session().recordingRecoveryNotices().size();
        filming().handleRecordingFailure(marker, "The camera stopped.");
        EXPECT_EQ(model->statusMessage(), "Action failed.") << c.name;
        EXPECT_EQ(model->errorMessage(), std::optional<std::string>("The camera stopped.")) << c.name;
        EXPECT_EQ(fs::exists(url), c.kept) << c.name;
        // Movie and marker share one fate: a kept movie without its marker could not be recovered,
        // and a marker without a movie would point at nothing.
        EXPECT_EQ(fs::exists(RecordingRecoveryStore::markerURL(url)), c.kept) << c.name;
        const auto& list = model->session().recordingRecoveryNotices();
        ASSERT_EQ(list.size(), notices + (c.kept ? 1 : 0)) << c.name;
        if (c.kept) {
            // The notice takes the marker's id, which ties it to this one recording.
            EXPECT_EQ(list.back().id.str(), marker.id.toString());
            EXPECT_EQ(list.back().title.str(), "Interrupted recording preserved");
            EXPECT_EQ(list.back().locationURL, url);
        }
        if (c.kept) fs::rename(url, url.parent_path() / ("kept-" + url.filename().string()));
    }
}

TEST_F(TakeRegistrationTest, AMarkerWithAnUnsafePathDeletesNothingAndPointsAtThePackage) {
    PendingRecording marker;
    marker.id = Uuid::random();
    marker.shotID = shotTitled("Hook").id;
    // The path climbs out of the package to a file that really exists and holds data. A deletion
    // that followed the marker would be noticed at the end of this block.
    marker.mediaRelativePath = "../outside.mov";
    writeBytes(package.parent_path() / "outside.mov", "data");
    filming().handleRecordingFailure(marker, "The camera stopped.");
    ASSERT_EQ(model->session().recordingRecoveryNotices().size(), 1u);
    const RecordingRecoveryNotice& notice = model->session().recordingRecoveryNotices()[0];
    EXPECT_EQ(notice.title.str(), "Recording recovery marker needs attention");
    // The marker's path is not to be followed, so the notice shows the package folder instead.
    EXPECT_EQ(notice.locationURL, package);
    EXPECT_TRUE(fs::exists(package.parent_path() / "outside.mov"));

    // A marker that cannot be read has no id to offer, so the notice builds one from “unreadable-”
    // and the marker's relative path. A path that leaves the package falls back to the package
    // folder, as the last check shows.
    RecordingRecoveryNotice unreadable = FilmingActions::unreadableMarkerNotice(
        "media/originals/step-002-hook/take-001.ovenquill-pending.json", package);
    EXPECT_EQ(unreadable.id.str(), "unreadable-media/originals/step-002-hook/take-001.ovenquill-pending.json");
    EXPECT_EQ(unreadable.locationURL, package / "media/originals/step-002-hook/take-001.ovenquill-pending.json");
    EXPECT_EQ(FilmingActions::unreadableMarkerNotice("../x.json", package).locationURL, package);
}

// --- Import --------------------------------------------------------------------------------

TEST_F(TakeRegistrationTest, AnImportedMovieIsCopiedNamedAndRegisteredAndTheSourceIsUntouched) {
    Shot ingredients = shotTitled("Ingredients");
    // The two earlier takes lie in another folder, yet they count: the number follows the shot's
    // takes, so 1 and 2 lead to take-003-imported.mov in the shot's own folder.
    addTake(ingredients.id, 1, "media/originals/a/take-001.mov");
    addTake(ingredients.id, 1, "media/originals/a/take-002.mov");
    fs::path source = root.path() / "camera/Clip.MOV";
    recordTestMovie(source, 20);
    // Hashed before the import, then compared with both the take and the source afterwards. One
    // value shows that the copy is exact and that the source did not change.
    std::string sourceHash = FileIntegrity::sha256(source);

    ASSERT_TRUE(importAndWait(source, ingredients));
    EXPECT_EQ(model->statusMessage(),
              "Imported take-003-imported.mov into Ingredients. The original file was not changed.");
    const Take& take = project().takes.back();
    EXPECT_EQ(take.relativeMediaPath.str(), "media/originals/step-002-ingredients/take-003-imported.mov");
    EXPECT_EQ(take.captureSettings.codec, Text("Imported video"));
    // An import leaves the width unset and gives a general codec text, as there were no capture
    // settings to record.
    EXPECT_FALSE(take.captureSettings.width);
    EXPECT_EQ(take.sha256.str(), sourceHash);
    EXPECT_EQ(FileIntegrity::sha256(source), sourceHash);
    EXPECT_EQ(clipOf(ingredients.id)->selectedTakeID, take.id);
    EXPECT_EQ(onDisk().takes.size(), 3u);

    // Again from the same source: the next number; an mkv becomes .mov.
    ASSERT_TRUE(importAndWait(source, ingredients));
    EXPECT_EQ(project().takes.back().relativeMediaPath.str(),
              "media/originals/step-002-ingredients/take-004-imported.mov");
    fs::path mkv = root.path() / "camera/clip.mkv";
    // The bytes are still those of the first movie and only the name says mkv, so this round is
    // about how the copy is named.
    fs::copy_file(source, mkv);
    ASSERT_TRUE(importAndWait(mkv, ingredients));
    EXPECT_EQ(project().takes.back().relativeMediaPath.str(),
              "media/originals/step-002-ingredients/take-005-imported.mov");
    // No hidden copy is left behind.
    for (const std::string& file : mediaFiles()) EXPECT_EQ(file.find(".importing-"), std::string::npos) << file;
}

TEST_F(TakeRegistrationTest, AnImportNeverReplacesWhatIsAlreadyAtATakeName) {
    Shot hook = shotTitled("Hook");
    fs::path folder = package / "media/originals/step-001-hook";
    // Names taken by a file no take refers to and by a dangling link.
    writeBytes(folder / "take-001-imported.mov", "not ours");
    // The link take-002-imported.mov points at gone.mov, which does not exist. An existence check
    // that follows links would call the name free, and writing through the link would create
    // gone.mov.
    fs::create_symlink(folder / "gone.mov", folder / "take-002-imported.mov");
    fs::path source = root.path() / "in/clip.mov";
    recordTestMovie(source, 10);
    ASSERT_TRUE(importAndWait(source, hook));
    // The shot has no takes, so numbering would start at 1. Both 1 and 2 are occupied on disk,
    // which leaves 3.
    EXPECT_EQ(project().takes.back().relativeMediaPath.str(), "media/originals/step-001-hook/take-003-imported.mov");
    std::ifstream in(folder / "take-001-imported.mov", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not ours");
    EXPECT_TRUE(fs::is_symlink(folder / "take-002-imported.mov"));
    EXPECT_FALSE(fs::exists(folder / "gone.mov"));
}

TEST_F(TakeRegistrationTest, BadImportsLeaveNoFileAndTheProjectUnchanged) {
    Shot hook = shotTitled("Hook");
    fs::path good = root.path() / "in/good.mov";
    recordTestMovie(good, 10);
    writeBytes(root.path() / "in/empty.mov", "");
    writeBytes(root.path() / "in/photo.mov", encodedPicture("jpeg"));
    fs::create_symlink(good, root.path() / "in/link.mov");
    ProductionProject before = project();
    // These fail for four different reasons: no bytes, a picture instead of a movie, a link to a
    // good movie, and no file at all. The message must name the file that was chosen, not a hidden
    // copy.
    for (const char* name : {"empty.mov", "photo.mov", "link.mov", "missing.mov"}) {
        EXPECT_FALSE(importAndWait(root.path() / "in" / name, hook)) << name;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << name;
        ASSERT_TRUE(model->errorMessage());
        EXPECT_NE(model->errorMessage()->find(name), std::string::npos) << *model->errorMessage();
        EXPECT_EQ(project(), before) << name;
        // Looks at the whole media folder, so a leftover hidden copy would be found as well as a
        // finished one.
        EXPECT_EQ(mediaFiles(), std::vector<std::string>{}) << name;
    }

    // A shot that left the plan: nothing copied, the busy flag untouched.
    Shot gone = FilmingActions::newCustomShot();
    // The source is the good movie and the shot was never added to the plan, so the shot alone is
    // the reason for the refusal.
    EXPECT_FALSE(importAndWait(good, gone));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(mediaFiles(), std::vector<std::string>{});
}

TEST_F(TakeRegistrationTest, ImportIntoAPackageDeletedBeforeOrDuringItFailsClearlyAndRecreatesNothing) {
    Shot hook = shotTitled("Hook");
    fs::path good = root.path() / "in/good.mov";
    recordTestMovie(good, 10);
    // The first round deletes the package before the import starts, the second while its worker
    // may be busy in it.
    for (bool whileRunning : {false, true}) {
        if (!whileRunning) fs::remove_all(package);
        std::optional<bool> outcome;
        filming().importTake(good, hook, [&](bool ok) { outcome = ok; });
        // The comma operator makes ec the loop's condition, so the removal is repeated until one
        // pass ends without an error. A folder created by the worker during a pass can make that
        // pass fail because the directory is no longer empty.
        if (whileRunning) {
            // The import's worker may be creating the take folder meanwhile.
            std::error_code ec;
            while (fs::remove_all(package, ec), ec) ec.clear();
        }
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        waitUntilIdle();
        EXPECT_EQ(outcome, false) << whileRunning;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << whileRunning;
        ASSERT_TRUE(model->errorMessage());
        EXPECT_FALSE(model->errorMessage()->empty());
        // Creating the take folder together with its missing parents would bring the deleted
        // package back as an empty shell, so the package folder itself must stay absent.
        EXPECT_FALSE(fs::exists(package)) << whileRunning << ": " << *model->errorMessage();
        EXPECT_TRUE(project().takes.empty());
        ASSERT_TRUE(fs::exists(good));
        // Back for the next round.
        ProjectPackageStore::create(package, project());
    }
}

TEST_F(TakeRegistrationTest, ClosingTheProjectWhileATakeIsCheckedWritesNothingAndKeepsTheRecording) {
    Shot hook = shotTitled("Hook");
    fs::path url = filming().nextRecordingURL(hook);
    PendingRecording marker = RecordingRecoveryStore::begin(url, hook.id, cameraSettings(), std::nullopt, package);
    recordTestMovie(url, 30);
    fs::path source = root.path() / "in/good.mov";
    recordTestMovie(source, 30);
    // Read from disk, since the open project is closed before the results are compared.
    ProductionProject before = onDisk();

    std::optional<bool> registered, imported;
    filming().registerRecording(url, hook, cameraSettings(), marker, "Recorded", [&](bool ok) { registered = ok; });
    filming().importTake(source, hook, [&](bool ok) { imported = ok; });
    // Both jobs have been started but this thread has not run its event loop since, so their
    // results meet a closed project.
    ASSERT_TRUE(StudioModelTestAccess::closeProject(*model));
    ASSERT_TRUE(waitUntil([&] { return registered && imported; }, 30000));
    waitUntilIdle();
    EXPECT_EQ(registered, false);
    EXPECT_EQ(imported, false);
    // Neither job may write to the package it was started for, even though both movies are good.
    EXPECT_EQ(onDisk(), before);
    // The recording and its marker stay for the recovery; the import's copy is gone.
    EXPECT_TRUE(fs::exists(url));
    EXPECT_TRUE(fs::exists(RecordingRecoveryStore::markerURL(url)));
    // Two files are expected, the recording and the marker beside it. The import's callback can
    // come before its worker has removed the copy, so the count is polled.
    EXPECT_TRUE(waitUntil([&] { return mediaFiles().size() == 2; }, 30000)) << ::testing::PrintToString(mediaFiles());
}

TEST_F(TakeRegistrationTest, AProjectFileWithATrimPastTheTakesEndOpensAndItsEditsStayInsideTheTake) {
    Shot hook = shotTitled("Hook");
    fs::path url = filming().nextRecordingURL(hook);
    recordTestMovie(url, 30);
    ASSERT_TRUE(registerAndWait(url, hook));
    // Edited by hand: the clip runs from 20 s to 25 s of a one-second take.
    ProductionProject edited = onDisk();
    // Both ends lie far beyond the take, so moving the out point alone could not make the clip
    // valid.
    edited.editDecisions[0].trimIn = MediaTime::fromSeconds(20);
    edited.editDecisions[0].trimOut = MediaTime::fromSeconds(25);
    ProjectPackageStore::save(edited, package);
    model->session().openProject(package);
    ASSERT_EQ(model->session().projectURL(), package);
    // Opening keeps the clip as it was written; the trim is brought inside the take only when it
    // is edited.
    EXPECT_EQ(clipOf(hook.id)->trimOut, MediaTime::fromSeconds(25));

    double takeEnd = project().takes[0].duration.seconds();
    // Changes the out point while the in point still stands at 20 s. The result must have its ends
    // in order and inside the take, so the in point has to move too.
    timeline().setTrim(hook.id, std::nullopt, 0.5);
    EXPECT_LE(clipOf(hook.id)->trimIn.seconds(), clipOf(hook.id)->trimOut.seconds());
    EXPECT_LE(clipOf(hook.id)->trimOut.seconds(), takeEnd);
    timeline().setTrim(hook.id, 0.25, std::nullopt);
    EXPECT_DOUBLE_EQ(clipOf(hook.id)->trimIn.seconds(), 0.25);
    // Only the in point was passed, yet the clip now ends at the take's own end of about 1.0 s,
    // not at the 25 s from the file.
    EXPECT_DOUBLE_EQ(clipOf(hook.id)->trimOut.seconds(), takeEnd);
    // A new take of the shot replaces the clip as usual.
    fs::path next = filming().nextRecordingURL(hook);
    recordTestMovie(next, 15);
    ASSERT_TRUE(registerAndWait(next, hook));
    EXPECT_EQ(onDisk().editDecisions.size(), 1u);
    // The replacement starts at 0 and does not take over the 0.25 s set on the earlier clip.
    EXPECT_EQ(onDisk().editDecisions[0].trimIn.seconds(), 0);
}

TEST_F(TakeRegistrationTest, AProjectFileWithANumberThatIsNotFiniteIsRefusedAndLeftAsItWas) {
    Shot hook = shotTitled("Hook");
    fs::path url = filming().nextRecordingURL(hook);
    recordTestMovie(url, 15);
    ASSERT_TRUE(registerAndWait(url, hook));
    std::string text;
    {
        std::ifstream in(package / "project.json", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // JSON has no NaN or infinity; a hand edit may still try.
    for (const char* value : {"NaN", "1e400", "-Infinity"}) {
        // Each round starts again from the good text. NaN and -Infinity are not JSON at all, while
        // 1e400 is well formed but beyond the largest double, about 1.8e308, so it tests the
        // number and not the syntax.
        std::string broken = text;
        std::size_t key = broken.find("\"trimOut\"");
        ASSERT_NE(key, std::string::npos);
        // Finds the first “value” after trimOut and replaces what lies between its colon and the
        // next comma, line end or brace. A half-second take would turn “value”: 300 into “value”:
        // NaN and leave the rest of the file alone.
        std::size_t number = broken.find("\"value\"", key);
        std::size_t from = broken.find(':', number) + 1;
        std::size_t to = broken.find_first_of(",\n}", from);
        broken.replace(from, to - from, std::string(" ") + value);
        fs::path other = projectsFolder / (std::string("Broken ") + value + ".ovenquill");
        fs::create_directories(other);
        writeBytes(other / "project.json", broken);

        model->session().openProject(other);
        // The project that was open stays open when another one is refused.
        EXPECT_EQ(model->session().projectURL(), package) << value;
        ASSERT_TRUE(model->errorMessage()) << value;
        EXPECT_NE(model->errorMessage()->find(other.filename().string()), std::string::npos) << *model->errorMessage();
        // Compared byte for byte, so a repaired or rewritten file would fail here too.
        std::ifstream in(other / "project.json", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken) << value;
    }
    EXPECT_EQ(project().takes.size(), 1u);
}

TEST_F(TakeRegistrationTest, SwitchingProjectsDuringAnImportRemovesTheCopyAndWritesNowhere) {
    Shot hook = shotTitled("Hook");
    fs::path source = root.path() / "in/good.mov";
    recordTestMovie(source, 30);
    fs::path other = writePackage(projectsFolder, "Other.ovenquill", "Other");
    ProductionProject mineBefore = onDisk();

    std::optional<bool> outcome;
    filming().importTake(source, hook, [&](bool ok) { outcome = ok; });
    // The movie is good and the shot is in the plan, so the switch of projects is the only cause
    // for the import to end with false.
    model->session().openProject(other);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(outcome, false);
    waitUntilIdle();
    // A job ends as cancelled at once; its worker may still be finishing the
    // copy, which it then removes. Wait for the worker itself.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(onDisk(), mineBefore);
    EXPECT_TRUE(ProjectPackageStore::load(other).takes.empty());
    EXPECT_EQ(mediaFiles(), std::vector<std::string>{});
}

TEST_F(TakeRegistrationTest, AFailedOrDroppedImportRemovesTheTakeFolderItMade) {
    fs::path source = root.path() / "in/good.mov";
    recordTestMovie(source, 30);
    fs::path other = writePackage(projectsFolder, "Other.ovenquill", "Other");
    const fs::path folder = package / "media/originals/step-001-hook";
    // The two endings reach the import differently: in one its project is still open but the shot
    // is gone, in the other the project itself has been replaced.
    enum class Ending { shotLeavesThePlan, anotherProjectOpens };
    struct Case {
        Ending ending;
        bool folderWasThere;
    };
    const Case cases[] = {
        {Ending::shotLeavesThePlan, false},
        {Ending::anotherProjectOpens, false},
        // A folder the import did not make stays.
        {Ending::shotLeavesThePlan, true},
        {Ending::anotherProjectOpens, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.ending)) + (c.folderWasThere ? ", folder there" : ", no folder"));
        // A round that ended by opening the other project leaves that one open, so the package is
        // opened again before the folder is prepared.
        if (model->session().projectURL() != package) model->session().openProject(package);
        ASSERT_EQ(model->session().projectURL(), package);
        fs::remove_all(folder);
        if (c.folderWasThere) fs::create_directories(folder);
        Shot hook = shotTitled("Hook");
        // Keeps the plan with the hook still in it, to be put back at the end of the round.
        ProductionProject plan = project();
        std::optional<bool> outcome;
        filming().importTake(source, hook, [&](bool ok) { outcome = ok; });
        if (c.ending == Ending::shotLeavesThePlan) {
            // The shot is in the plan when the import starts and leaves it before this thread
            // takes the result, so the check at the start of an import cannot catch this.
            model->session().mutateProject([&](ProductionProject& p) {
                auto& shots = p.shotPlan.shots;
                shots.erase(std::remove_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.id == hook.id; }),
                            shots.end());
            });
        } else {
            model->session().openProject(other);
        }
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
        EXPECT_EQ(outcome, false);
        waitUntilIdle();
        // The folder can be judged only after the worker has stopped, since until then its copy
        // may still be there.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        // Covers both rules at once: a folder the import made is removed, and one that was there
        // before stays even though it is empty.
        EXPECT_EQ(fs::exists(folder), c.folderWasThere);
        EXPECT_EQ(mediaFiles(), std::vector<std::string>{});
        if (c.ending == Ending::shotLeavesThePlan) {
            // Puts the hook back, as the next round looks it up by its title.
            model->session().mutateProject([&](ProductionProject& p) { p.shotPlan = plan.shotPlan; });
        }
    }
}

TEST_F(TakeRegistrationTest, OpeningThePackageAgainWhileAnImportRunsLeavesItsCopyAlone) {
    Shot hook = shotTitled("Hook");
    fs::path source = root.path() / "in/good.mov";
    recordTestMovie(source, 60);
    const fs::path folder = package / "media/originals/step-001-hook";
    // The take folder may not exist yet when this is first called. The error is caught in ec and
    // counts as no copy, so the caller can simply ask again.
    auto copyExists = [&] {
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (ProjectPackageStore::isImportCopyName(it->path().filename().string())) return true;
        }
        return false;
    };
    std::optional<bool> outcome;
    filming().importTake(source, hook, [&](bool ok) { outcome = ok; });
    // The copy is made on a worker while this thread, not running its event
    // loop, cannot take the import's result yet.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!copyExists() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // If the wait ran out, the package would be opened with no copy to protect and the test would
    // prove nothing.
    ASSERT_TRUE(copyExists());
    // Opening a package also clears away what interrupted imports left there. The copy found above
    // has the name of such a leftover but belongs to a running import, so it must survive.
    model->session().openProject(package);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    // Unlike a switch to another project, opening the same package lets the running import finish
    // and register its take.
    EXPECT_EQ(outcome, true) << model->errorMessage().value_or("");
    ASSERT_EQ(onDisk().takes.size(), 1u);
    EXPECT_TRUE(fs::exists(package / onDisk().takes.front().relativeMediaPath.str()));
}

TEST_F(TakeRegistrationTest, TheImportPanelAsksForAMovieAndNeedsAPackage) {
    Shot hook = shotTitled("Hook");
    // An answer without a path stands for a cancelled panel, after which the status line must keep
    // its text.
    panels->answers.push_back(std::nullopt);
    model->showStatus("before");
    filming().presentTakeImportPanel(hook);
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Import Recording for Hook");
    EXPECT_EQ(panels->requests[0].prompt, "Import as Take");
    EXPECT_FALSE(panels->requests[0].canChooseDirectories);
    EXPECT_EQ(model->statusMessage(), "before");

    std::unique_ptr<StudioModel> unsaved = makeModel();
    unsaved->filming().presentTakeImportPanel(hook);
    EXPECT_EQ(unsaved->statusMessage(), "Save or open a recipe project before importing a recording.");
    // The count is still one, so without a package the panel was not shown at all.
    EXPECT_EQ(panels->requests.size(), 1u);

    // An import with no project open says so, whatever shot it names.
    fs::path good = root.path() / "in/good.mov";
    recordTestMovie(good, 10);
    std::optional<bool> outcome;
    // No job is started, so the result is null, and the callback has already run with false when
    // the call returns. That is why nothing is waited for here.
    EXPECT_EQ(unsaved->filming().importTake(good, hook, [&](bool ok) { outcome = ok; }), nullptr);
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(unsaved->statusMessage(), "Action failed.");
    EXPECT_EQ(unsaved->errorMessage(), "Save or open a recipe project before importing a recording.");
}

}  // namespace
}  // namespace ovenquill

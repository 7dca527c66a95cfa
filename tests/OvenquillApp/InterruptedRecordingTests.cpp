// Recordings an interruption left in a package: found when the project
// opens, measured, hashed and made takes of their shots; markers that cannot
// be handled stay, with a notice each. One take here is cut off for real: a
// child process records from the synthetic camera and is killed.

#include "FilmingTestSupport.h"
#include "KilledRecorderSupport.h"

#include "OvenquillCore/FileIntegrity.h"

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class InterruptedRecordingTest : public FilmingTest {
protected:
    ResolvedCaptureSettings cameraSettings() const {
        ResolvedCaptureSettings settings;
        settings.codec = "QuickTime movie";
        settings.videoDeviceID = "synthetic-camera-1";
        settings.width = 160;
        settings.height = 90;
        return settings;
    }

    // A marker written before a take of the shot began, as the record page
    // writes it; the movie is made by `record` (nothing: never written).
    PendingRecording startTake(const Shot& shot, const std::function<void(const fs::path&)>& record) {
        fs::path url = filming().nextRecordingURL(shot);
        PendingRecording marker =
            RecordingRecoveryStore::begin(url, shot.id, cameraSettings(), filming().captureContext(shot), package);
        record(url);
        return marker;
    }
    PendingRecording interruptedTake(const Shot& shot, int frames = 20) {
        return startTake(shot, [frames](const fs::path& url) { recordTestMovie(url, frames); });
    }

    fs::path movieOf(const PendingRecording& marker) const { return package / marker.mediaRelativePath.str(); }
    fs::path markerOf(const PendingRecording& marker) const {
        return RecordingRecoveryStore::markerURL(movieOf(marker));
    }

    // Runs the recovery for the open package and waits for its end.
    void recover(const fs::path& url) {
        bool ended = false;
        filming().recoverInterruptedRecordings(url, [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
        waitUntilIdle();
    }
    // Opens the package again, as after a crash, and waits for its recovery.
    void reopen() {
        QSignalSpy ended(&filming(), &FilmingActions::recoveryFinished);
        model->session().openProject(package);
        ASSERT_EQ(model->session().projectURL(), package) << model->errorMessage().value_or("");
        ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 60000));
        waitUntilIdle();
    }

    const std::vector<RecordingRecoveryNotice>& notices() const { return model->session().recordingRecoveryNotices(); }

    // Every file of the package below "media", relative to the package.
    std::vector<std::string> mediaFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(package / "media", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // A cancelled job's worker may still remove its copy while this
            // lists the folder: nothing here may look at a listed file again.
            if (!it->is_directory(ec)) out.push_back(it->path().lexically_relative(package).string());
            ec.clear();
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(InterruptedRecordingTest, APackageWithoutMarkersChangesNothingAndClearsOldNotices) {
    StudioModelTestAccess::setRecordingRecoveryNotices(
        *model, {{"OLD", "Interrupted recording preserved", "Earlier.", package}});
    model->showStatus("before");
    ProductionProject before = onDisk();
    recover(package);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_EQ(onDisk(), before);
    EXPECT_EQ(project(), before);
}

TEST_F(InterruptedRecordingTest, AHealthyMarkerBecomesTheShotsTakeOnTheTimelineAndGoes) {
    Shot hook = shotTitled("Hook");
    Uuid outro = shotTitled("Outro").id;
    timeline().addShotToTimeline(outro);
    // An edited clip of the shot, which the recovered take replaces.
    shotWithClip(hook.id, 10);
    timeline().addCut(hook.id, 1, 2);
    // ...and is not on the timeline.
    model->session().mutateProject([&](ProductionProject& p) { std::erase(p.timelineSlotShotIDs, hook.id); });
    ASSERT_TRUE(model->session().save(false));
    PendingRecording marker = interruptedTake(hook, 45);

    reopen();
    EXPECT_EQ(model->statusMessage(), "Recovered 1 interrupted take.");
    EXPECT_TRUE(notices().empty());
    ASSERT_EQ(project().takes.size(), 2u);
    const Take& take = project().takes.back();
    EXPECT_EQ(take.shotID, hook.id);
    EXPECT_EQ(take.relativeMediaPath, marker.mediaRelativePath);
    EXPECT_EQ(take.createdAt, marker.startedAt);
    EXPECT_NEAR(take.duration.seconds(), 1.5, 0.05);
    EXPECT_EQ(take.duration.timescale, 600);
    EXPECT_EQ(take.sha256.str(), FileIntegrity::sha256(movieOf(marker)));
    EXPECT_EQ(take.captureSettings, cameraSettings());
    EXPECT_EQ(take.captureContext, marker.captureContext);
    ASSERT_NE(clipOf(hook.id), nullptr);
    EXPECT_EQ(clipOf(hook.id)->selectedTakeID, take.id);
    EXPECT_EQ(clipOf(hook.id)->trimIn, MediaTime::fromSeconds(0));
    EXPECT_EQ(clipOf(hook.id)->trimOut, take.duration);
    EXPECT_EQ(clipOf(hook.id)->cuts, std::vector<ClipCut>{});
    EXPECT_EQ(std::count_if(project().editDecisions.begin(), project().editDecisions.end(),
                            [&](const EditDecision& d) { return d.shotID == hook.id; }),
              1);
    EXPECT_EQ(project().timelineSlotShotIDs, (std::vector<Uuid>{outro, hook.id}));
    EXPECT_FALSE(fs::exists(markerOf(marker)));
    EXPECT_TRUE(fs::exists(movieOf(marker)));
    EXPECT_EQ(onDisk(), project());
    EXPECT_FALSE(model->session().hasUnsavedChanges());

    // Again: nothing left to do.
    ProductionProject after = onDisk();
    reopen();
    EXPECT_EQ(onDisk(), after);
    EXPECT_EQ(model->statusMessage(), "Opened " + package.filename().string() + ".");
}

// A take whose file the recorder could not close is not lost: its fragments
// become the shot's take at once, and the error says what happened.
TEST_F(InterruptedRecordingTest, ACutOffTakeIsRecoveredAtOnceAndTheErrorSaysSo) {
    Shot hook = shotTitled("Hook");
    ASSERT_TRUE(model->session().save(false));
    PendingRecording marker = interruptedTake(hook, 45);
    bool ended = false;
    filming().recoverCutOffRecording(marker, "The recording did not finish in time.", [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
    waitUntilIdle();
    ASSERT_EQ(project().takes.size(), 1u);
    EXPECT_EQ(project().takes.back().relativeMediaPath, marker.mediaRelativePath);
    EXPECT_NEAR(project().takes.back().duration.seconds(), 1.5, 0.05);
    EXPECT_FALSE(fs::exists(markerOf(marker)));
    EXPECT_EQ(onDisk(), project());
    EXPECT_EQ(model->statusMessage(), "Recovered 1 interrupted take.");
    EXPECT_EQ(model->errorMessage(), "The recording did not finish in time.");
}

TEST_F(InterruptedRecordingTest, EachKindOfMarkerIsRecoveredDroppedOrKeptWithANotice) {
    Shot hook = shotTitled("Hook");
    Shot ingredients = shotTitled("Ingredients");
    Shot outro = shotTitled("Outro");
    // Two healthy takes of one shot, oldest first.
    PendingRecording first = interruptedTake(hook, 15);
    PendingRecording second = interruptedTake(hook, 30);
    // A take whose shot has left the plan.
    PendingRecording orphan = interruptedTake(outro, 10);
    // A take the camera never wrote a byte of.
    PendingRecording empty = startTake(ingredients, [](const fs::path& url) { writeBytes(url, ""); });
    // A take already registered before the interruption.
    PendingRecording registered = interruptedTake(ingredients, 10);
    addTake(ingredients.id, 1, registered.mediaRelativePath.str());
    // Markers that cannot be read.
    std::string garbled = "media/originals/step-002-ingredients/take-009.ovenquill-pending.json";
    writeBytes(package / garbled, "{ not json");
    model->session().mutateProject([&](ProductionProject& p) {
        std::erase_if(p.shotPlan.shots, [&](const Shot& s) { return s.id == outro.id; });
    });
    ASSERT_TRUE(model->session().save(false));
    std::size_t takesBefore = project().takes.size();

    reopen();
    EXPECT_EQ(model->statusMessage(), "Recovered 2 interrupted takes; 3 items need attention.");
    ASSERT_EQ(notices().size(), 3u);
    EXPECT_EQ(notices()[0].id.str(), "unreadable-" + garbled);
    EXPECT_EQ(notices()[0].title.str(), "Unreadable recording recovery marker");
    EXPECT_EQ(notices()[0].detail.str(), "The marker was preserved. Reveal it for manual inspection: " + garbled);
    EXPECT_EQ(notices()[0].locationURL, package / garbled);
    EXPECT_EQ(notices()[1].id.str(), orphan.id.toString());
    EXPECT_EQ(notices()[1].title.str(), "Interrupted take has no matching shot");
    EXPECT_EQ(notices()[1].detail.str(), "The media and recovery marker were preserved for manual inspection.");
    EXPECT_EQ(notices()[1].locationURL, movieOf(orphan));
    EXPECT_EQ(notices()[2].id.str(), empty.id.toString());
    EXPECT_EQ(notices()[2].title.str(), "Interrupted take could not be recovered automatically");
    EXPECT_TRUE(notices()[2].detail.str().starts_with("The file was preserved because it may be incomplete: "))
        << notices()[2].detail.str();
    EXPECT_NE(notices()[2].detail.str().find(movieOf(empty).filename().string()), std::string::npos);
    EXPECT_EQ(notices()[2].locationURL, movieOf(empty));

    // Both healthy takes are in; the later one is the shot's clip.
    ASSERT_EQ(project().takes.size(), takesBefore + 2);
    EXPECT_EQ(project().takes[takesBefore].relativeMediaPath, first.mediaRelativePath);
    EXPECT_EQ(project().takes[takesBefore + 1].relativeMediaPath, second.mediaRelativePath);
    EXPECT_EQ(clipOf(hook.id)->selectedTakeID, project().takes[takesBefore + 1].id);
    EXPECT_EQ(onDisk(), project());
    // Recovered and registered markers are gone; the others stay, with every movie.
    for (const PendingRecording* gone : {&first, &second, &registered}) EXPECT_FALSE(fs::exists(markerOf(*gone)));
    for (const PendingRecording* kept : {&orphan, &empty}) EXPECT_TRUE(fs::exists(markerOf(*kept)));
    for (const PendingRecording* m : {&first, &second, &orphan, &empty, &registered})
        EXPECT_TRUE(fs::exists(movieOf(*m)));
    EXPECT_TRUE(fs::exists(package / garbled));

    // Running it again changes nothing and lists the same items.
    ProductionProject after = onDisk();
    std::vector<std::string> files = mediaFiles();
    std::vector<RecordingRecoveryNotice> listed = notices();
    reopen();
    EXPECT_EQ(onDisk(), after);
    EXPECT_EQ(project(), after);
    EXPECT_EQ(mediaFiles(), files);
    EXPECT_EQ(notices(), listed);
    EXPECT_EQ(model->statusMessage(), "Recovered 0 interrupted takes; 3 items need attention.");
}

// An import cut off once its whole copy had its name is registered when the
// package opens, as the import would have registered it; one cut off
// earlier, or whose copy cannot be registered, is undone: no marker, no copy
// of its own and no folder it made are left. A file that is not the copy
// the marker describes is nobody's to remove.
TEST_F(InterruptedRecordingTest, AnImportCutOffIsRegisteredOrUndoneWhenThePackageOpens) {
    const Shot hook = shotTitled("Hook");
    const fs::path folder = package / "media/originals/step-001-hook";
    const fs::path audioFolder = package / "media/audio";
    struct Case {
        const char* name;
        bool music;
        bool whole;         // the marker knows the finished copy
        bool otherBytes;    // the file at its name is not that copy
        bool shotLeftPlan;  // the take's shot is no longer in the plan
        bool alreadyNamed;  // the project names the file already
        bool registered, fileStays;
    };
    const std::vector<Case> cases = {
        {"a whole take", false, true, false, false, false, true, true},
        {"whole music", true, true, false, false, false, true, true},
        {"a take cut off in its copy", false, false, false, false, false, false, false},
        {"music cut off in its copy", true, false, false, false, false, false, false},
        {"a take of a shot no longer planned", false, true, false, true, false, false, false},
        {"another file at its name", false, true, true, false, false, false, true},
        {"a take already registered", false, true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionProject before = onDisk();
        fs::path into = c.music ? audioFolder : folder;
        fs::path hidden = into / ProjectPackageStore::importCopyName(c.music ? ".wav" : ".mov");
        fs::path media = into / (c.music ? "music-1.wav" : "take-001-imported.mov");
        std::string relative = *ProjectPackageStore::relativePath(media, package);
        PendingImport marker = ImportRecoveryStore::prepare(into, hidden, package);
        ASSERT_EQ(marker.createdFolders.size(), 1u);
        if (c.music) {
            testing::writeWavTone(media);
        } else {
            recordTestMovie(media);
        }
        if (!c.whole) fs::rename(media, hidden);
        std::string sha = FileIntegrity::sha256(c.whole ? media : hidden);
        std::uintmax_t bytes = fs::file_size(c.whole ? media : hidden);
        if (c.whole) {
            marker.mediaRelativePath = Text(relative);
            marker.byteCount = static_cast<int64_t>(bytes);
            marker.sha256 = Text(sha);
            if (c.music) {
                marker.audioTrack = ProjectAudioTrack(Uuid::random(), ProjectAudioRole::music, Text("Music"),
                                                      Text(relative), MediaTime::fromSeconds(1),
                                                      MediaTime::fromSeconds(0), 0.25, false, true, 0.5, 1.0);
            } else {
                Take take;
                take.id = Uuid::random();
                take.shotID = hook.id;
                take.relativeMediaPath = relative;
                take.duration = MediaTime::fromSeconds(1);
                take.sha256 = sha;
                take.captureSettings.codec = "Imported video";
                marker.take = take;
            }
        }
        if (c.otherBytes) writeBytes(media, std::string(bytes, 'x'));
        ProductionProject killed = before;
        if (c.shotLeftPlan) std::erase_if(killed.shotPlan.shots, [&](const Shot& s) { return s.id == hook.id; });
        if (c.alreadyNamed) killed.takes.push_back(*marker.take);
        ProjectPackageStore::save(killed, package);
        ImportRecoveryStore::write(marker, package);

        reopen();
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_TRUE(notices().empty());
        EXPECT_FALSE(fs::exists(ImportRecoveryStore::markerURL(marker, package)));
        EXPECT_FALSE(fs::exists(hidden));
        EXPECT_EQ(fs::exists(media), c.fileStays);
        EXPECT_EQ(fs::exists(into), c.fileStays);
        bool named = std::any_of(project().takes.begin(), project().takes.end(),
                                 [&](const Take& t) { return t.relativeMediaPath.str() == relative; }) ||
                     std::any_of(project().audioTracks.begin(), project().audioTracks.end(),
                                 [&](const ProjectAudioTrack& t) { return t.relativePath.str() == relative; });
        EXPECT_EQ(named, c.registered);
        EXPECT_EQ(onDisk(), project());
        if (c.registered && !c.alreadyNamed && !c.music) {
            EXPECT_EQ(model->statusMessage(), "Recovered 1 interrupted take.");
            ASSERT_NE(clipOf(hook.id), nullptr);
            EXPECT_EQ(clipOf(hook.id)->selectedTakeID, marker.take->id);
        }
        if (c.registered && c.music) {
            EXPECT_EQ(project().audioTracks.back(), *marker.audioTrack);
        }

        // The next case starts from the same project.
        fs::remove_all(into);
        ProjectPackageStore::save(before, package);
    }
}

TEST_F(InterruptedRecordingTest, AProjectThatCannotBeWrittenKeepsTheMarkersAndReportsTheFailure) {
    Shot hook = shotTitled("Hook");
    PendingRecording marker = interruptedTake(hook);
    fs::remove(package / "project.json");
    fs::create_directory(package / "project.json");
    recover(package);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(fs::exists(markerOf(marker)));
    EXPECT_TRUE(fs::exists(movieOf(marker)));
}

TEST_F(InterruptedRecordingTest, OpeningAnotherProjectDuringTheRunLeavesBothProjectsAlone) {
    Shot hook = shotTitled("Hook");
    PendingRecording marker = interruptedTake(hook, 60);
    fs::path other = writePackage(projectsFolder, "Other.ovenquill", "Other");
    ProductionProject mineBefore = onDisk();
    ProductionProject otherBefore = ProjectPackageStore::load(other);

    bool ended = false;
    filming().recoverInterruptedRecordings(package, [&] { ended = true; });
    model->session().openProject(other);  // before the measurement is back
    ASSERT_EQ(model->session().projectURL(), other);
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
    waitUntilIdle();
    EXPECT_EQ(onDisk(), mineBefore);
    EXPECT_EQ(ProjectPackageStore::load(other), otherBefore);
    EXPECT_TRUE(project().takes.empty());
    EXPECT_TRUE(fs::exists(markerOf(marker)));

    // A run for a package that is not open does nothing at all.
    model->showStatus("before");
    recover(package);
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_TRUE(fs::exists(markerOf(marker)));
}

// A real take cut off by SIGKILL: the child half is the capture test's
// recorder, started from this binary with the take's file name.
class KilledRecordingRecovery : public InterruptedRecordingTest {};

TEST_F(KilledRecordingRecovery, ATakeWhoseRecorderWasKilledIsRecoveredWhenThePackageOpens) {
    Shot hook = shotTitled("Hook");
    fs::path url;
    PendingRecording marker = startTake(hook, [&](const fs::path& file) { url = file; });
    std::string garbled = "media/originals/step-001-hook/take-099.ovenquill-pending.json";
    writeBytes(package / garbled, "[]");

    testing::KilledRecorderRun run = testing::recordUntilKilled(url);
    ASSERT_TRUE(run.firstPicture) << run.output;
    ASSERT_TRUE(run.killedBySignal);
    EXPECT_FALSE(fs::exists(run.settingsFolder));
    ASSERT_TRUE(fs::exists(markerOf(marker)));

    reopen();
    EXPECT_EQ(model->statusMessage(), "Recovered 1 interrupted take; 1 item need attention.");
    ASSERT_EQ(project().takes.size(), 1u);
    const Take& take = project().takes[0];
    EXPECT_EQ(take.relativeMediaPath.str(), "media/originals/step-001-hook/take-001.mov");
    EXPECT_EQ(take.createdAt, marker.startedAt);
    // Written in fragments: what reached the disk before the kill, at least
    // most of the 3 s the child waited for and never more than was filmed.
    EXPECT_GE(take.duration.seconds(), 2.0);
    EXPECT_LE(take.duration.seconds(), testing::secondsBetween(*run.firstPicture, run.killedAt) + 0.3);
    EXPECT_EQ(take.sha256.str(), FileIntegrity::sha256(url));
    EXPECT_EQ(clipOf(hook.id)->selectedTakeID, take.id);
    EXPECT_EQ(clipOf(hook.id)->trimOut, take.duration);
    EXPECT_EQ(project().timelineSlotShotIDs, std::vector<Uuid>{hook.id});
    EXPECT_EQ(onDisk(), project());
    EXPECT_FALSE(fs::exists(markerOf(marker)));
    // The unreadable marker is listed and kept.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].id.str(), "unreadable-" + garbled);
    EXPECT_TRUE(fs::exists(package / garbled));

    // Again: the project and the files stay as they are.
    ProductionProject after = onDisk();
    std::vector<std::string> files = mediaFiles();
    reopen();
    EXPECT_EQ(onDisk(), after);
    EXPECT_EQ(mediaFiles(), files);
    EXPECT_EQ(notices().size(), 1u);
}

}  // namespace
}  // namespace ovenquill

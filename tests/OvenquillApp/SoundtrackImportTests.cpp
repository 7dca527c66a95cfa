// Bringing voice-over and music into the package: files made here, copied
// under new names, measured, with the defaults and first rights record of
// their role; bad files refused with nothing copied.

#include "SoundtrackTestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

using SoundtrackImportTest = SoundtrackTest;

// Every entry of media/audio, hidden ones included.
std::vector<std::string> audioFolderEntries(const fs::path& package) { return filesIn(package / "media/audio"); }

// Follows one import from the source file to the saved project: the copy and its name, the
// measured length, the defaults for music, the rights record, the status text, and finally the
// match between disk and memory.
TEST_F(SoundtrackImportTest, AWavToneBecomesAMusicTrackWithTheMusicDefaults) {
    fs::path source = root.path() / "sources" / "Kitchen Ambience.wav";
    writeWavTone(source, 1.0);
    AudioImportResult result = importAndWait(source, ProjectAudioRole::music);
    ASSERT_TRUE(result.added) << model->errorMessage().value_or("");
    EXPECT_TRUE(result.saved);
    ASSERT_EQ(tracks().size(), 1u);
    const ProjectAudioTrack& t = track();
    EXPECT_EQ(result.trackID, t.id);
    EXPECT_EQ(t.role, ProjectAudioRole::music);
    EXPECT_EQ(t.displayName.str(), "Kitchen Ambience");
    EXPECT_TRUE(matchesUuidName(t.relativePath.str(), "media/audio/music-", ".wav")) << t.relativePath;
    // The copy is byte for byte the source; nothing is encoded again on the way in.
    EXPECT_EQ(readBytes(package / t.relativePath.str()), readBytes(source));
    EXPECT_EQ(t.duration.timescale, 600);
    EXPECT_NEAR(t.duration.seconds(), 1.0, 0.01);
    EXPECT_EQ(t.startTime, MediaTime(0, 600));
    EXPECT_EQ(t.volume, 0.25);
    EXPECT_FALSE(t.isMuted);
    EXPECT_TRUE(t.loopToFit);
    EXPECT_EQ(t.fadeInSeconds, 0.5);
    EXPECT_EQ(t.fadeOutSeconds, 1.0);
    EXPECT_FALSE(t.trimIn);
    EXPECT_FALSE(t.trimOut);
    // The list is present and empty. An absent list would not compare equal to an empty vector, so
    // this also tells the two apart.
    EXPECT_EQ(t.cuts, std::vector<ClipCut>{});
    EXPECT_FALSE(t.linkedShotID);
    ASSERT_TRUE(t.licenseRecord);
    EXPECT_EQ(t.licenseRecord->basis, AudioLicenseBasis::unknown) << "music's licence is not confirmed yet";
    EXPECT_EQ(t.licenseRecord->providerName.str(), "Your Files");
    EXPECT_EQ(t.licenseRecord->licenseName.str(), "Licence details not confirmed");
    EXPECT_FALSE(t.licenseRecord->receiptRelativePath);
    EXPECT_GT(t.licenseRecord->recordedAt.secondsSinceReferenceDate, 0);
    EXPECT_EQ(model->statusMessage(), "Added music to this edit.");
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(onDisk().audioTracks, tracks());
    EXPECT_TRUE(fs::exists(source)) << "the source is kept unless asked";
    // The count includes hidden files, so a leftover working copy would make it two.
    EXPECT_EQ(audioFolderEntries(package).size(), 1u) << "no hidden copy is left behind";
}

// The other role with everything passed in. The given name wins over the file's name, the suffix
// is written in lower case, and the start of 3.2 seconds is stored as 3.2 × 600 = 1920. A
// voice-over plays at full volume, once and without fades.
TEST_F(SoundtrackImportTest, AacInMp4BecomesAVoiceOverWithItsStartAndShot) {
    fs::path source = root.path() / "sources" / "Narration.M4A";
    writeAacInMp4(source);
    Uuid hook = shotTitled("Hook").id;
    AudioImportResult result = importAndWait(source, ProjectAudioRole::voiceOver, "Intro words", false, hook, 3.2);
    ASSERT_TRUE(result.added) << model->errorMessage().value_or("");
    const ProjectAudioTrack& t = track();
    EXPECT_EQ(t.role, ProjectAudioRole::voiceOver);
    EXPECT_EQ(t.displayName.str(), "Intro words");
    EXPECT_TRUE(matchesUuidName(t.relativePath.str(), "media/audio/voice-over-", ".m4a")) << t.relativePath;
    // The tolerance is wider than for the WAV tone, because AAC stores sound in fixed blocks and
    // the encoder may add padding.
    EXPECT_NEAR(t.duration.seconds(), 2.0, 0.2);
    EXPECT_EQ(t.startTime, MediaTime(1920, 600));
    EXPECT_EQ(t.volume, 1.0);
    EXPECT_FALSE(t.loopToFit);
    EXPECT_EQ(t.fadeInSeconds, 0);
    EXPECT_EQ(t.fadeOutSeconds, 0);
    EXPECT_EQ(t.linkedShotID, hook);
    ASSERT_TRUE(t.licenseRecord);
    EXPECT_EQ(t.licenseRecord->basis, AudioLicenseBasis::userSupplied);
    EXPECT_EQ(t.licenseRecord->providerName.str(), "Recorded by creator");
    EXPECT_EQ(t.licenseRecord->licenseName.str(), "Creator-owned recording");
    EXPECT_EQ(model->statusMessage(), "Added the voice-over to this edit.");
}

// The sound is not taken out of the movie. The whole file is copied and keeps its .mov suffix, so
// the package grows by the size of the pictures too.
TEST_F(SoundtrackImportTest, AMoviesSoundIsImportedAsTheWholeMovie) {
    fs::path source = root.path() / "sources" / "clip.mov";
    writeMovieWithSound(source);
    AudioImportResult result = importAndWait(source, ProjectAudioRole::voiceOver);
    ASSERT_TRUE(result.added) << model->errorMessage().value_or("");
    EXPECT_TRUE(matchesUuidName(track().relativePath.str(), "media/audio/voice-over-", ".mov"));
    EXPECT_EQ(readBytes(package / track().relativePath.str()), readBytes(source));
    EXPECT_EQ(track().displayName.str(), "clip");
}

TEST_F(SoundtrackImportTest, StartTimesAndNamesFollowTheirRules) {
    struct Case {
        const char* name;
        const char* file;
        std::optional<std::string> displayName;
        double start;
        std::string expectName;
        MediaTime expectStart;
        const char* expectSuffix;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A missing extension, or one with spaces in it, gives the copy the suffix .m4a, while .WAV
    // becomes .wav. A blank name counts as none and falls back to the file's name. The byte E9
    // alone is not valid UTF-8 and becomes the replacement character U+FFFD. A start of 1.5
    // seconds is 900 units.
    const std::vector<Case> cases = {
        {"negative start", "a.wav", std::nullopt, -2.5, "a", MediaTime(0, 600), ".wav"},
        {"start not a number", "b.wav", std::nullopt, nan, "b", MediaTime(0, 600), ".wav"},
        {"no extension", "voice", std::nullopt, 0, "voice", MediaTime(0, 600), ".m4a"},
        {"blank name", "c.WAV", std::string("  "), 1.5, "c", MediaTime(900, 600), ".wav"},
        {"odd extension", "d.w a v", std::nullopt, 0, "d", MediaTime(0, 600), ".m4a"},
        {"name not UTF-8", "caf\xe9.wav", std::nullopt, 0, "caf\uFFFD", MediaTime(0, 600), ".wav"},
    };
    for (const Case& c : cases) {
        fs::path source = root.path() / "sources" / c.file;
        // Each file holds real WAV sound whatever it is called, so a row can pass only if the
        // import judges the content and not the extension.
        writeWavTone(source, 0.5);
        AudioImportResult result = importAndWait(source, ProjectAudioRole::music, c.displayName, false, {}, c.start);
        ASSERT_TRUE(result.added) << c.name << ": " << model->errorMessage().value_or("");
        const ProjectAudioTrack& t = tracks().back();
        EXPECT_EQ(t.displayName.str(), c.expectName) << c.name;
        EXPECT_EQ(t.startTime, c.expectStart) << c.name;
        EXPECT_TRUE(matchesUuidName(t.relativePath.str(), "media/audio/music-", c.expectSuffix)) << c.name;
    }
    EXPECT_EQ(tracks().size(), cases.size());
    EXPECT_EQ(onDisk().audioTracks, tracks()) << "every track was saved";
}

// Each kind of refusal is reported with the file's name, and the message says what is wrong where
// that can be told. The track list and the audio folder must be empty after each row, hidden files
// included.
TEST_F(SoundtrackImportTest, FilesWithoutSoundAreRefusedAndNothingIsCopied) {
    fs::path sources = root.path() / "sources";
    fs::create_directories(sources);
    // A picture under a sound file's name: the extension alone must not be enough to get in.
    writeBytes(sources / "photo.wav", encodedPicture("PNG"));
    writeBytes(sources / "photo.png", encodedPicture("PNG"));
    writeBytes(sources / "empty.wav", "");
    writeBytes(sources / "notes.mp3", "just some words, not sound");
    // A movie that can be read but has no sound track, so it passes as media and has to fail on
    // the missing sound.
    recordTestMovie(sources / "silent.mov");
    fs::create_directories(sources / "folder.wav");
    writeWavTone(sources / "real.wav");
    // The link leads to a good WAV file, so the refusal is about the link itself and not about
    // what it points to.
    fs::create_symlink(sources / "real.wav", sources / "link.wav");

    struct Case {
        const char* file;
        const char* expectInError;
    };
    const std::vector<Case> cases = {
        {"photo.wav", "“photo.wav” is not a sound or movie file that can be read"},
        {"photo.png", "“photo.png”"},
        {"empty.wav", "“empty.wav” is empty, so it has no sound to add."},
        {"notes.mp3", "“notes.mp3”"},
        {"silent.mov", "“silent.mov” has no sound track, so it cannot be added to the edit."},
        {"folder.wav", "“folder.wav” is not an audio file."},
        {"link.wav", "“link.wav” is a symbolic link. Choose the audio file itself."},
        {"missing.wav", "missing.wav"},
    };
    ASSERT_TRUE(model->session().save(false));
    for (const Case& c : cases) {
        // The error and the status are reset for each row, so a row cannot pass on the message
        // left by the one before.
        model->dismissError();
        model->showStatus("before");
        AudioImportResult result = importAndWait(sources / c.file, ProjectAudioRole::music);
        EXPECT_FALSE(result.added) << c.file;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << c.file;
        ASSERT_TRUE(model->errorMessage()) << c.file;
        EXPECT_NE(model->errorMessage()->find(c.expectInError), std::string::npos)
            << c.file << ": " << *model->errorMessage();
        EXPECT_TRUE(tracks().empty()) << c.file;
        EXPECT_TRUE(audioFolderEntries(package).empty()) << c.file;
        EXPECT_FALSE(model->isBusy());
    }
    EXPECT_TRUE(onDisk().audioTracks.empty());
}

// With no package there is nowhere to copy to. importAudio returns no job and calls back before it
// returns, which is why the outcome is checked without waiting. The source stays although its
// deletion was asked for.
TEST_F(SoundtrackImportTest, WithoutAPackageNothingHappens) {
    auto fresh = makeModel();
    fs::path source = root.path() / "sources" / "a.wav";
    writeWavTone(source);
    std::string status = fresh->statusMessage();
    std::optional<AudioImportResult> outcome;
    EXPECT_EQ(fresh->soundtrack().importAudio(source, ProjectAudioRole::music, {}, true, {}, 0,
                                              [&](AudioImportResult r) { outcome = r; }),
              nullptr);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->added);
    EXPECT_TRUE(fresh->session().project().audioTracks.empty());
    EXPECT_EQ(fresh->statusMessage(), status);
    EXPECT_FALSE(fresh->errorMessage());
    EXPECT_TRUE(fs::exists(source));

    // The panel call does speak up, through the status line and without an error, and no file
    // panel is opened.
    fresh->soundtrack().presentAudioImportPanel(ProjectAudioRole::music);
    EXPECT_EQ(fresh->statusMessage(), "Save the recipe project before adding audio.");
    EXPECT_FALSE(fresh->errorMessage());
    EXPECT_TRUE(panels->requests.empty());
}

// The order matters: the recording may be the only copy, so it is deleted only when the project
// file naming the new track is on disk. "added" and "saved" are reported apart, because the first
// can succeed without the second.
TEST_F(SoundtrackImportTest, TheSourceIsDeletedOnlyAfterTheTrackIsSaved) {
    fs::path source = root.path() / "sources" / "take-voice.wav";
    writeWavTone(source);
    AudioImportResult saved = importAndWait(source, ProjectAudioRole::voiceOver, {}, true);
    EXPECT_TRUE(saved.added && saved.saved);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(onDisk().audioTracks.size(), 1u);

    // The project file cannot be written: the track stays in memory, the
    // failure shows and the recording is kept.
    writeWavTone(source);
    // A folder in the place of project.json makes the write fail while the rest of the package
    // still works, so the import gets as far as saving.
    fs::remove(package / "project.json");
    fs::create_directory(package / "project.json");
    AudioImportResult unsaved = importAndWait(source, ProjectAudioRole::voiceOver, {}, true);
    EXPECT_TRUE(unsaved.added);
    EXPECT_FALSE(unsaved.saved);
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(tracks().size(), 2u);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
}

// The project is switched right after the import starts. The result comes back on the main thread,
// which is busy creating the other project, so it can only arrive once the switch is done. It must
// then reach neither project.
TEST_F(SoundtrackImportTest, AnImportForAProjectThatWasClosedMeanwhileIsDropped) {
    fs::path source = root.path() / "sources" / "a.wav";
    writeWavTone(source);
    // Keeps the first package's path, because the checks below look into it after the model has
    // moved on to another one.
    fs::path first = package;
    std::optional<AudioImportResult> outcome;
    soundtrack().importAudio(source, ProjectAudioRole::music, {}, true, {}, 0,
                             [&](AudioImportResult r) { outcome = r; });
    ASSERT_TRUE(model->session().createProject("Other Dish", projectsFolder));
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    waitUntilIdle();
    EXPECT_FALSE(outcome->added);
    EXPECT_TRUE(model->session().project().audioTracks.empty());
    EXPECT_TRUE(ProjectPackageStore::load(first).audioTracks.empty());
    // The worker may still hold the copy when the dropped import is reported;
    // its owner removes it once the worker lets go.
    EXPECT_TRUE(waitUntil([&] { return audioFolderEntries(first).empty(); }, 30000))
        << "the copy made for the closed project is removed";
    EXPECT_TRUE(fs::exists(source)) << "nothing was saved, so the source stays";
}

// Like the test before, but about the folder: an import that made media/audio itself must take it
// away again, while the rest of the media folder stays.
TEST_F(SoundtrackImportTest, AnImportDroppedByAProjectSwitchRemovesTheFolderItMade) {
    fs::path source = root.path() / "sources" / "a.wav";
    writeWavTone(source);
    fs::path first = package;
    // The folder must be missing at the start, or its absence at the end would say nothing about
    // the import.
    ASSERT_FALSE(fs::exists(first / "media/audio"));
    std::optional<AudioImportResult> outcome;
    soundtrack().importAudio(source, ProjectAudioRole::music, {}, false, {}, 0,
                             [&](AudioImportResult r) { outcome = r; });
    ASSERT_TRUE(model->session().createProject("Other Dish", projectsFolder));
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    waitUntilIdle();
    EXPECT_FALSE(outcome->added);
    // Once the worker lets go of the copy, the folder made for it goes too.
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(first / "media/audio"); }, 30000));
    EXPECT_TRUE(fs::exists(first / "media/originals"));
}

// Holds an import's worker at its last moment (the copy made and checked,
// about to be moved into place) until the test has done what it wants then.
class LastMoment {
public:
    // The hook runs on the worker and may outlast this object, so it owns what it uses: a shared
    // copy of the future to wait on and a shared pointer to the promise. The pointer also keeps
    // the hook copyable, since a promise can only be moved. A promise can be fulfilled once, so
    // one object serves one import.
    explicit LastMoment(SoundtrackActions& soundtrack) {
        std::shared_future<void> released = release_.get_future().share();
        auto reached = std::make_shared<std::promise<void>>();
        reached_ = reached->get_future();
        soundtrack.setBeforeMoveHook([reached, released] {
            reached->set_value();
            // Wakes the test's event loop to see it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            released.wait();
        });
    }
    // Lets the worker go however the scope is left, also when an ASSERT returns from the test
    // early. Without this the worker would wait for ever and block its thread.
    ~LastMoment() { letGo(); }
    // A wait of zero seconds only asks for the state, so the test's event loop is not held up.
    bool isReached() const { return reached_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Setting the promise twice would throw, and the destructor calls this again after an explicit
    // call, so the flag makes the second call do nothing. It is a plain bool and belongs to the
    // test's thread alone.
    void letGo() {
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    std::future<void> reached_;
    bool released_ = false;
};

// Every hidden ".importing-" file anywhere in the folder.
std::vector<std::string> hiddenCopies(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // Uses the forms that report errors through ec, because files may vanish while the folder is
    // being walked. A missing folder gives an empty list, and an error on the way ends the walk
    // with what was found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().starts_with(".importing-")) found.push_back(it->path().string());
    }
    return found;
}

// Stops an import when its copy is complete but not yet in place, ends it in four different ways,
// and then lets the worker run on. Whoever still holds the hidden copy has to remove it, and the
// source must survive although its deletion was asked for.
TEST_F(SoundtrackImportTest, AnImportEndedAtItsLastMomentLeavesNoCopyBehind) {
    fs::path source = root.path() / "sources" / "late.wav";
    writeWavTone(source);
    fs::path first = package;

    struct Case {
        const char* name;
        std::function<void(StudioJob*)> act;  // on the main thread while the worker waits
        bool failureShown;
    };
    // The order of the rows matters. The third opens another project, so the fourth works in that
    // one. The fourth destroys the model and must stay last, because each row begins by using it.
    const std::vector<Case> cases = {
        {"cancelled", [](StudioJob* job) { job->cancel(); }, false},
        {"package deleted", [&](StudioJob*) { fs::remove_all(first); }, true},
        {"another project opened",
         [&](StudioJob*) { ASSERT_TRUE(model->session().createProject("Other Dish", projectsFolder)); }, false},
        {"model closed", [&](StudioJob*) { model.reset(); }, false},
    };
    for (const Case& c : cases) {
        // Asks the model for the package, since it changes after the third row. This is a copy, so
        // it is still usable once the model is gone.
        fs::path current = *model->session().projectURL();
        model->dismissError();
        std::optional<AudioImportResult> outcome;
        {
            // Its scope ends right after the row's act, and that is what releases the worker: the
            // act is complete before the copy could be moved.
            LastMoment moment(soundtrack());
            StudioJob* job = soundtrack().importAudio(source, ProjectAudioRole::music, {}, true, {}, 0,
                                                      [&](AudioImportResult r) { outcome = r; });
            ASSERT_TRUE(job) << c.name;
            ASSERT_TRUE(waitUntil([&] { return moment.isReached(); }, 30000)) << c.name;
            // Proves that the row really starts with a copy to clean up. Without this the later
            // check for none would pass even if nothing had been made.
            EXPECT_EQ(hiddenCopies(current).size(), 1u) << c.name << ": the checked copy waits to be moved";
            c.act(job);
        }
        // The worker lets go of the copy after the job has ended, and the
        // ended job of its result once deleted.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000)) << c.name;
        // After the last row there is no model left to ask, and its callback may not have run, so
        // only the files are checked then.
        if (model) {
            ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000)) << c.name;
            waitUntilIdle();
            EXPECT_FALSE(outcome->added) << c.name;
            // Compares two truths: the failure text must be there when the row expects it and
            // absent when it does not. Cancelling and switching projects are the user's own acts
            // and end quietly; a package that vanished is an error.
            EXPECT_EQ(model->statusMessage() == "Action failed.", c.failureShown) << c.name;
            EXPECT_EQ(model->errorMessage().has_value(), c.failureShown) << c.name;
        }
        // The result is ignored on purpose of the next line, which repeats the question and names
        // the files left over if there are any.
        waitUntil([&] { return hiddenCopies(current).empty(); }, 5000);
        EXPECT_EQ(hiddenCopies(current), std::vector<std::string>{}) << c.name;
        EXPECT_TRUE(fs::exists(source)) << c.name << ": nothing was saved, so the source stays";
        if (fs::exists(current)) {
            EXPECT_TRUE(audioFolderEntries(current).empty()) << c.name;
            EXPECT_TRUE(ProjectPackageStore::load(current).audioTracks.empty()) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(current)) << c.name << ": the deleted package is not made again";
            // Builds the deleted package again from the project still in memory, so the next row
            // has somewhere to import to.
            ProjectPackageStore::create(current, model->session().project());
        }
        if (model) {
            EXPECT_TRUE(model->session().project().audioTracks.empty()) << c.name;
        }
    }
    // The last row destroyed the fixture's model, so a new one takes its place before the test
    // ends.
    model = makeModel();
}

// Takes the package away either before the import starts or while it runs. In both rounds the
// import has to report an error, and it must not bring the package back by creating its folders
// again.
TEST_F(SoundtrackImportTest, AnImportIntoAPackageDeletedBeforeOrDuringItFailsClearlyAndRecreatesNothing) {
    fs::path source = root.path() / "sources" / "a.wav";
    writeWavTone(source);
    for (bool whileRunning : {false, true}) {
        // Without the media folder the import has to make its own, which is the moment when a
        // deleted package could come back to life.
        fs::remove_all(package / "media");
        if (!whileRunning) fs::remove_all(package);
        model->dismissError();
        std::optional<AudioImportResult> outcome;
        soundtrack().importAudio(source, ProjectAudioRole::music, {}, false, {}, 0,
                                 [&](AudioImportResult r) { outcome = r; });
        // Deleting can fail when the worker adds an entry to a folder that was just emptied. The
        // loop throws away the returned count, looks only at the error and tries again until a
        // pass succeeds.
        if (whileRunning) {
            // The import's worker may be creating the audio folder meanwhile.
            std::error_code ec;
            while (fs::remove_all(package, ec), ec) ec.clear();
        }
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000)) << whileRunning;
        waitUntilIdle();
        EXPECT_FALSE(outcome->added) << whileRunning;
        EXPECT_EQ(model->statusMessage(), "Action failed.") << whileRunning;
        ASSERT_TRUE(model->errorMessage()) << whileRunning;
        EXPECT_FALSE(model->errorMessage()->empty());
        EXPECT_FALSE(fs::exists(package)) << whileRunning << ": " << *model->errorMessage();
        EXPECT_TRUE(tracks().empty());
        EXPECT_TRUE(fs::exists(source));
        // Back for the next round.
        ProjectPackageStore::create(package, project());
    }
}

// The take's movie is copied like any other source and named from the given title. The take itself
// still uses its file, so that must stay where it is.
TEST_F(SoundtrackImportTest, ATakesCameraSoundBecomesAVoiceOverNamedAfterTheShot) {
    Shot hook = shotTitled("Hook");  // a copy: the import's save replaces the plan
    std::string relative = "media/originals/step-001-hook/take-001.mov";
    writeMovieWithSound(package / relative);
    Take take = addTake(hook.id, 1, relative);
    std::optional<AudioImportResult> outcome;
    ASSERT_TRUE(soundtrack().importTakeAudio(take, "Hook", [&](AudioImportResult r) { outcome = r; }));
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    waitUntilIdle();
    ASSERT_TRUE(outcome->added) << model->errorMessage().value_or("");
    EXPECT_EQ(track().displayName.str(), "Hook · camera audio");
    EXPECT_EQ(track().role, ProjectAudioRole::voiceOver);
    EXPECT_TRUE(matchesUuidName(track().relativePath.str(), "media/audio/voice-over-", ".mov"));
    EXPECT_TRUE(fs::exists(package / relative)) << "the take's movie stays where it is";

    // A take whose path leaves the package does nothing and says nothing.
    Take outside = addTake(hook.id, 1, "../elsewhere/take.mov");
    model->showStatus("before");
    outcome.reset();
    // As without a package, there is no job and the callback runs before the call returns, so the
    // outcome can be checked at once.
    EXPECT_EQ(soundtrack().importTakeAudio(outside, "Hook", [&](AudioImportResult r) { outcome = r; }), nullptr);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->added);
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_EQ(tracks().size(), 1u);
}

TEST_F(SoundtrackImportTest, ThePanelAsksForSoundByRoleAndImportsTheChoice) {
    // Queues the panel's answer before it is asked. An empty answer stands for a panel the user
    // cancelled.
    panels->answers.push_back(std::nullopt);
    model->showStatus("before");
    soundtrack().presentAudioImportPanel(ProjectAudioRole::voiceOver);
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Choose Voice-over Audio or a Video");
    EXPECT_EQ(panels->requests[0].prompt, "Import Sound");
    EXPECT_FALSE(panels->requests[0].canChooseDirectories);
    // Tells whether the panel offers a file type. Movies are offered for a voice-over, whose sound
    // may come from a video, but not for music.
    auto allows = [](const OpenPanelRequest& r, const char* type) {
        return std::find(r.allowedContentTypes.begin(), r.allowedContentTypes.end(), type) !=
               r.allowedContentTypes.end();
    };
    EXPECT_TRUE(allows(panels->requests[0], "mov"));
    EXPECT_TRUE(allows(panels->requests[0], "wav"));
    // Gives anything queued by the panel a chance to run, so an import started by mistake would
    // show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(model->statusMessage(), "before") << "a cancelled panel reports nothing";

    fs::path source = root.path() / "sources" / "theme.wav";
    writeWavTone(source);
    panels->answers.push_back(source);
    soundtrack().presentAudioImportPanel(ProjectAudioRole::music);
    EXPECT_EQ(panels->requests[1].title, "Choose Music");
    EXPECT_EQ(panels->requests[1].prompt, "Add Music");
    EXPECT_FALSE(allows(panels->requests[1], "mov"));
    // The import runs in the background after the panel closes, and no callback is at hand here,
    // so the test watches for the track to appear.
    ASSERT_TRUE(waitUntil([&] { return tracks().size() == 1; }, 30000));
    waitUntilIdle();
    EXPECT_EQ(track().role, ProjectAudioRole::music);
    EXPECT_EQ(model->statusMessage(), "Added music to this edit.");
}

}  // namespace
}  // namespace ovenquill

// The voice-over sheet offscreen over a synthetic microphone: its texts and
// locks by recorder state, recording against the shot's picture, previewing,
// adding the recording as a track, closing without leaving a recording or a
// running microphone behind; and the whole soundtrack flow end to end.

#include "AudioViewTestSupport.h"

#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Capture/VoiceOverRecorder.h"
#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Audio/VoiceOverRecordingSheet.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimeline.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimelineView.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using State = VoiceOverRecorder::State;
using testing::waitUntil;

// The name is built as title, " voice-over · ", then the date. Without a title the word
// "Voice-over" stands in for it, so an unlinked recording really begins "Voice-over voice-over ·
// ". Only the year is looked for in the date, which leaves the order of day and month free to
// follow the locale.
TEST(VoiceOverSheetRules, DisplayNameAndClock) {
    QDateTime at(QDate(2026, 12, 16), QTime(14, 5));
    QString named = VoiceOverRecordingSheet::voiceOverDisplayName(QString("Whisk the eggs"), at);
    EXPECT_TRUE(named.startsWith(QString::fromUtf8("Whisk the eggs voice-over \u00b7 "))) << named.toStdString();
    EXPECT_TRUE(named.contains("2026")) << named.toStdString();
    QString unnamed = VoiceOverRecordingSheet::voiceOverDisplayName(std::nullopt, at);
    EXPECT_TRUE(unnamed.startsWith(QString::fromUtf8("Voice-over voice-over \u00b7 "))) << unnamed.toStdString();
}

// Each test gets its own temporary folder and a synthetic microphone in place of the machine's
// devices. The tests change the microphones through the catalog while a sheet is open, and look in
// the folder to see whether a recording was left behind.
class VoiceOverSheet : public AudioStudioTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. TearDown needs that difference to put the environment back
        // exactly.
        previousTmp = qgetenv("TMPDIR");
        // This must happen before a sheet records, so that its temporary file lands in this test's
        // folder, where temporaryHasRecordings looks and where files of other runs cannot be
        // mistaken for it.
        qputenv("TMPDIR", temporary.path().toUtf8());
        // The catalog is kept as a member and shared with the backend, so a microphone added or
        // removed by a test is what the backend finds at its next look.
        catalog = std::make_shared<SyntheticDeviceCatalog>(
            std::vector<SyntheticCamera>{}, std::vector<SyntheticMicrophone>{{"mic-a", "Desk Microphone"}});
        auto backend = std::make_shared<GstVoiceOverBackend>(catalog, "fakesink");
        // The lambda hands out the same backend each time, so every sheet opened in a test works
        // with the one catalog. The factory is set on the class and not on a sheet, since most
        // tests open the sheet by a click and never construct it themselves.
        VoiceOverRecordingSheet::setBackendFactory([backend] { return backend; });
    }
    void TearDown() override {
        // The base goes first, while the backend factory and TMPDIR are still the test's own, so
        // whatever it closes down still finds them in place.
        AudioStudioTest::TearDown();
        // The factory is static and outlives the fixture. Left in place, its lambda would keep
        // this test's backend and catalog alive and hand them to sheets of later tests.
        VoiceOverRecordingSheet::setBackendFactory({});
        if (previousTmp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previousTmp);
        }
    }

    // A shot of the plan with a 4 s take (picture and sound) as its chosen
    // take, trimmed to 0.5–3.5 s.
    Shot shotWithPicture(std::size_t index = 0) {
        // The shot is copied, because the project is changed below and a reference into its plan
        // might not survive that. An index past the end of the plan throws.
        Shot shot = project().shotPlan.shots.at(index);
        Take take = takeOf(shot.id);
        take.relativeMediaPath = Text("media/originals/take-" + std::to_string(index) + ".mov");
        take.duration = MediaTime::fromSeconds(4);
        // The movie is written before the take joins the project, so anything that reacts to the
        // new take already finds its file in the package.
        testing::writeMovieWithSound(package / take.relativeMediaPath.str(), 4);
        // The order matters: the take joins the project, becomes the shot's chosen take, and only
        // then is the shot trimmed. Keeping 0.5 to 3.5 s of the 4 s take leaves 3 s, the picture
        // length the tests expect.
        model->session().mutateProject([&](ProductionProject& p) { p.takes.push_back(take); });
        model->timeline().selectTake(take);
        model->timeline().setTrim(shot.id, 0.5, 3.5);
        settle();
        return shot;
    }

    // Opens the sheet by the button of the mix page, so openAudioStudio must have run. It returns
    // once the picture has finished loading, with or without a result, so callers can read its
    // duration and the state of the controls at once.
    VoiceOverRecordingSheet* openSheet() {
        click("audio.mix.record");
        VoiceOverRecordingSheet* sheet = mix()->voiceOverRecorder();
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer. The failure is recorded here, null is returned, and the callers assert on it.
        EXPECT_NE(sheet, nullptr);
        if (!sheet) return nullptr;
        EXPECT_TRUE(waitUntil([&] { return !sheet->pictureIsLoading(); }));
        settle();
        return sheet;
    }

    // Takes the sheet from idle to recorded. The clip lasts at least the given seconds, usually a
    // little more, because stop is clicked only after the elapsed time has passed the mark; checks
    // on its length need a tolerance. A failed ASSERT leaves only this helper, and the calling
    // test carries on.
    void record(VoiceOverRecordingSheet* sheet, double seconds) {
        clickIn(sheet, "voiceover.start");
        // Starting is asynchronous: the click only asks for the microphone. Without this wait the
        // elapsed time would be read before anything is being recorded. If it fails, the
        // recorder's own message is printed.
        ASSERT_TRUE(waitUntil([&] { return sheet->recorder().state() == State::recording; }))
            << sheet->recorder().errorMessage().value_or("");
        ASSERT_TRUE(waitUntil([&] { return sheet->recorder().elapsedSeconds() >= seconds; }));
        clickIn(sheet, "voiceover.stop");
        ASSERT_TRUE(waitUntil([&] { return sheet->recorder().state() == State::recorded; }))
            << sheet->recorder().errorMessage().value_or("");
        settle();
    }

    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // "starts with" test. Other temporary files are ignored, and folders inside this one are not
    // searched.
    bool temporaryHasRecordings() const {
        for (const auto& entry : fs::directory_iterator(temporary.path().toStdString())) {
            if (entry.path().filename().string().rfind("Brasswick-Voice-Over-", 0) == 0) return true;
        }
        return false;
    }

    QTemporaryDir temporary;
    QByteArray previousTmp;
    std::shared_ptr<SyntheticDeviceCatalog> catalog;
};

TEST_F(VoiceOverSheet, RecordsAgainstThePictureAndAddsTheTrack) {
    openAudioStudio();
    // Two shots get a picture and the third stays bare. This gives the shot list both kinds of
    // entry, so index 2 below is the one marked as having no selected take.
    const Shot first = shotWithPicture(0);
    const Shot second = shotWithPicture(1);
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 900);
    EXPECT_EQ(sheet->selectedShotID(), first.id);
    auto* shots = in<QComboBox>(sheet, "voiceover.shot");
    ASSERT_EQ(shots->count(), static_cast<int>(project().shotPlan.shots.size()));
    EXPECT_EQ(shots->itemText(0), QString::fromStdString(first.title.str()));
    EXPECT_EQ(shots->itemText(2), QString::fromStdString(project().shotPlan.shots[2].title.str()) +
                                      QString::fromUtf8(" \u00b7 no selected take"));
    EXPECT_EQ(in<QComboBox>(sheet, "voiceover.microphone")->currentText(), "Desk Microphone");
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.status")->text(), "Ready to record");
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.input")->text(), "VOICE-OVER INPUT");
    EXPECT_TRUE(in<QCheckBox>(sheet, "voiceover.mute")->isChecked());
    auto* picture = in<VoiceOverPictureView>(sheet, "voiceover.picture");
    EXPECT_EQ(picture->label(),
              QString::fromStdString(first.title.str()).toUpper() + QString::fromUtf8(" \u00b7 PICTURE EDIT"));
    // The trimmed picture: 3 s of the 4 s take.
    EXPECT_NEAR(sheet->pictureDuration(), 3.0, 0.05);
    EXPECT_EQ(picture->content(), VoiceOverPictureView::Content::picture);
    EXPECT_TRUE(in<QAbstractButton>(sheet, "voiceover.play")->isEnabled());
    // Seeking past the end is clamped: 10 s on a picture of about 3 s puts the playhead at its
    // end. The back button then has a real distance to cover to 0.
    sheet->seekPicture(10);
    EXPECT_NEAR(sheet->picturePlayhead(), sheet->pictureDuration(), 1e-9);
    clickIn(sheet, "voiceover.back");
    EXPECT_NEAR(sheet->picturePlayhead(), 0, 1e-9);

    record(sheet, 2.0);
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.status")->text(), "Recording ready to preview or add");
    const QString clock = in<QLabel>(sheet, "voiceover.time")->text();
    // The recording runs for at least 2.0 s and the stop takes a moment. A length such as 2.3 s
    // shows as 00:02, and a slow machine may carry it past 3 s, so both clocks are accepted.
    EXPECT_TRUE(clock == "00:02" || clock == "00:03") << clock.toStdString();
    EXPECT_FALSE(shots->isEnabled()) << "the shot is locked while a recording exists";
    EXPECT_FALSE(sheet->pictureIsPlaying()) << "stopping the recording stops the picture";
    auto* timeline = in<VoiceOverTimelineView>(sheet, "voiceover.timeline");
    EXPECT_EQ(timeline->headerText(), "SHOT VOICE-OVER TIMELINE");
    EXPECT_TRUE(in<QAbstractButton>(sheet, "voiceover.use")->isVisible());
    EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.start")->isVisible());
    screenshotOf(sheet, "audio-voice-over-sheet");

    // Preview with the picture, then pause both (the test's audio output
    // plays faster than time, so the states are read at once).
    auto* preview = in<QAbstractButton>(sheet, "voiceover.preview");
    ASSERT_TRUE(preview->isVisible());
    // The button is clicked directly because clickIn also settles, which lets events run. The
    // short preview could reach its end in that time, and the state would no longer be playing
    // when it is read.
    preview->click();
    EXPECT_EQ(sheet->recorder().state(), State::playing);
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.status")->text(), "Playing voice-over preview");
    auto* pause = in<QAbstractButton>(sheet, "voiceover.pausePreview");
    ASSERT_TRUE(pause->isVisible());
    EXPECT_FALSE(preview->isVisible());
    pause->click();
    EXPECT_EQ(sheet->recorder().state(), State::recorded);
    EXPECT_FALSE(sheet->pictureIsPlaying());
    settle();

    // Adding: discarding and previewing are locked until the import ends.
    const fs::path recording = *sheet->recorder().recordedURL();
    // The spy has to be in place before the click, since the import may finish while clickIn
    // settles and the signal would be missed.
    QSignalSpy used(sheet, &VoiceOverRecordingSheet::recordingUsed);
    // The sheet is deleted after it closes, perhaps before clickIn returns. The guarded pointer
    // turns null then, and has to be tested before the plain pointer is used again.
    QPointer<VoiceOverRecordingSheet> alive(sheet);
    clickIn(sheet, "voiceover.use");
    // A quick import may be over already, so the locks are checked only when it is still running.
    // The order of the two conditions keeps a deleted sheet from being asked.
    if (alive && sheet->isAdding()) {
        EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.discard")->isEnabled());
        EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.preview")->isEnabled());
        EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.use")->isEnabled());
        EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.close")->isEnabled());
        sheet->reject();  // refused while adding
        EXPECT_TRUE(sheet->isVisible());
    }
    // Either sign will do: the signal if the sheet still exists, or the null pointer if it has
    // been deleted.
    ASSERT_TRUE(waitUntil([&] { return !alive || !used.isEmpty(); }));
    settle();
    EXPECT_EQ(mix()->voiceOverRecorder(), nullptr) << "the sheet closes once the track is added";
    ASSERT_EQ(project().audioTracks.size(), 1u);
    const ProjectAudioTrack& track = project().audioTracks[0];
    EXPECT_EQ(track.role, ProjectAudioRole::voiceOver);
    EXPECT_EQ(track.linkedShotID, first.id);
    // The track starts where its shot starts on the timeline of the selected preset, and not at
    // the playhead of the sheet.
    EXPECT_NEAR(track.startTime.seconds(),
                timelineStartTime(project(), model->presetCatalog().selectedPreset(), first.id), 0.01);
    EXPECT_NEAR(track.duration.seconds(), 2.0, 0.3);
    EXPECT_EQ(track.displayName.str().rfind(first.title.str() + " voice-over \u00b7 ", 0), 0u)
        << track.displayName.str();
    EXPECT_FALSE(fs::exists(recording)) << "the temporary recording became the project's copy";
    EXPECT_TRUE(fs::exists(package / track.relativePath.str()));
    (void)second;
}

TEST_F(VoiceOverSheet, ClosingDiscardsTheRecordingAndReleasesTheMicrophone) {
    openAudioStudio();
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // No picture for a project whose shots have no takes.
    EXPECT_EQ(sheet->pictureDuration(), 0);
    EXPECT_EQ(in<VoiceOverPictureView>(sheet, "voiceover.picture")->content(), VoiceOverPictureView::Content::empty);
    EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.play")->isEnabled());
    EXPECT_FALSE(in<AudioSlider>(sheet, "voiceover.positionSlider")->isEnabled());
    // The play button is disabled at this point, so the method is called directly to show that it
    // refuses by itself and does not rely on the button.
    sheet->playPicture();
    EXPECT_FALSE(sheet->pictureIsPlaying()) << "nothing plays without a picture";

    // While recording the sheet cannot be closed.
    clickIn(sheet, "voiceover.start");
    ASSERT_TRUE(waitUntil([&] { return sheet->recorder().state() == State::recording; }));
    settle();
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.input")->text(), "RECORDING VOICE-OVER");
    EXPECT_EQ(in<VoiceOverTimelineView>(sheet, "voiceover.timeline")->headerText(), "RECORDING WAVEFORM");
    EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.close")->isEnabled());
    EXPECT_FALSE(in<QComboBox>(sheet, "voiceover.microphone")->isEnabled());
    // The close button is locked, but a dialog can also be dismissed with Escape, which ends in
    // reject. Calling it directly covers that way out.
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    clickIn(sheet, "voiceover.stop");
    ASSERT_TRUE(waitUntil([&] { return sheet->recorder().state() == State::recorded; }));
    settle();
    // The path is copied while the recorder still holds the recording. After the close there is no
    // sheet to ask, yet the file has to be looked for.
    const fs::path recording = *sheet->recorder().recordedURL();
    EXPECT_TRUE(fs::exists(recording));
    clickIn(sheet, "voiceover.close");
    settle();
    EXPECT_EQ(mix()->voiceOverRecorder(), nullptr);
    EXPECT_FALSE(fs::exists(recording)) << "a recording that was not used is thrown away";
    EXPECT_TRUE(project().audioTracks.empty());

    // A start still opening the microphone when the sheet closes never
    // leaves it recording.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The method is called directly because clickIn would settle and could let the start complete.
    // The next line makes sure the microphone is still being opened, as otherwise the close would
    // not meet a start in progress.
    sheet->startRecordingWithPicture();
    ASSERT_TRUE(sheet->recorder().isStarting());
    sheet->reject();
    settle();
    ASSERT_TRUE(waitUntil([&] {
        // The sheet goes away by a deferred delete, which an ordinary pass over the events may
        // leave waiting. Sending those events by hand lets the sheet be deleted while the test
        // waits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mix()->voiceOverRecorder() == nullptr && !temporaryHasRecordings();
    }));
}

TEST_F(VoiceOverSheet, MicrophoneProblemsShowInTheSheet) {
    // The microphone is removed before the sheet exists, so its first listing is already empty and
    // shows one placeholder row.
    catalog->removeMicrophone("mic-a");
    openAudioStudio();
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* microphones = in<QComboBox>(sheet, "voiceover.microphone");
    auto* status = in<QLabel>(sheet, "voiceover.status");
    auto* start = in<QAbstractButton>(sheet, "voiceover.start");
    ASSERT_EQ(microphones->count(), 1);
    EXPECT_EQ(microphones->itemText(0), "No microphone connected");
    emit microphones->activated(0);  // changes nothing
    // Nothing to record from: the sheet says so and offers no start.
    EXPECT_EQ(status->text(), "No microphone connected. Connect one, then choose Refresh.");
    EXPECT_FALSE(start->isEnabled());

    // Plugged in and refreshed: ready. Unplugged before the start: the
    // recorder says why it cannot start.
    catalog->addMicrophone({"mic-b", "Lapel Microphone"});
    clickIn(sheet, "voiceover.refresh");
    EXPECT_EQ(microphones->currentText(), "Lapel Microphone");
    EXPECT_EQ(status->text(), "Ready to record");
    EXPECT_TRUE(start->isEnabled());
    // The sheet is not refreshed after this, so it still lists the microphone and keeps the start
    // enabled. clickIn insists on an enabled button, and the failure then comes from the recorder
    // and not from the sheet's own list.
    catalog->removeMicrophone("mic-b");
    clickIn(sheet, "voiceover.start");
    ASSERT_TRUE(waitUntil([&] { return sheet->recorder().errorMessage().has_value(); }));
    settle();
    EXPECT_TRUE(in<QWidget>(sheet, "voiceover.error")->isVisible());
    EXPECT_EQ(in<QLabel>(sheet, "voiceover.error.text")->text(), "Connect or select a microphone before recording.");
    // A failed start falls back to idle and not to recorded, so there is nothing to preview, add
    // or discard.
    EXPECT_EQ(sheet->recorder().state(), State::idle);
    EXPECT_FALSE(start->isEnabled());

    // Plugged in, refreshed and chosen: it records.
    catalog->addMicrophone({"mic-b", "Lapel Microphone"});
    clickIn(sheet, "voiceover.refresh");
    EXPECT_EQ(microphones->currentText(), "Lapel Microphone");
    // The helper clicks the start through clickIn, which also proves that the refresh enabled it
    // again after the failure.
    record(sheet, 0.4);
    EXPECT_FALSE(in<QWidget>(sheet, "voiceover.error")->isVisible());
    clickIn(sheet, "voiceover.discard");
    EXPECT_EQ(sheet->recorder().state(), State::idle);
    EXPECT_TRUE(in<QAbstractButton>(sheet, "voiceover.start")->isVisible());
}

// A sheet that grows once shown (here by its error box, after a start that
// found no microphone) stays on the screen: it is moved back up, the picture
// gives way on a short screen, the actions stay in view and so does the
// error, scrolled to where the body scrolls.
TEST_F(VoiceOverSheet, GrowingAfterAFailedStartKeepsTheSheetOnTheScreen) {
    // The area is remembered when this object is built, before the loop changes it, and put back
    // by the destructor. An ASSERT that leaves the test early therefore cannot pass the pretended
    // screen on to other tests. An override that was not set is restored as not set.
    struct ScreenAreaRestore {
        std::optional<QRect> before = availableScreenAreaOverride();
        ~ScreenAreaRestore() { setAvailableScreenAreaOverride(before); }
    } restore;
    struct Screen {
        const char* name;
        QRect available;
        bool grows;
    } const screens[] = {
        {"1280x1024", QRect(0, 0, 1280, 1024), true},
        {"1280x800, where it may stand at its tallest already", QRect(0, 0, 1280, 800), false},
    };
    openAudioStudio();
    shotWithPicture(0);
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        const QRect available = screen.available;
        // Set before the sheet opens, so that its first size and place are already worked out for
        // this screen.
        setAvailableScreenAreaOverride(available);
        // The pass before this one took the microphone away. The sheet has to open with one
        // listed, or the start would be disabled and could not fail later on.
        catalog->addMicrophone({"mic-a", "Desk Microphone"});
        VoiceOverRecordingSheet* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        // geometry() leaves out the title bar and borders, so their margins are added to get what
        // the window really covers. It is worked out anew at each call because the sheet moves and
        // grows.
        auto wholeFrame = [&] { return sheet->geometry().marginsAdded(sheetWindowFrame); };
        EXPECT_TRUE(available.contains(wholeFrame())) << "as it opens";
        // Its bottom edge on the screen's: any growth would take it off.
        sheet->setGeometry(sheet->geometry().translated(
            0, available.bottom() - sheetWindowFrame.bottom() - sheet->geometry().bottom()));
        settle();
        ASSERT_TRUE(available.contains(wholeFrame()));
        // QRect's bottom is its top plus its height less one, so it is 1023 on the taller screen
        // and 799 on the shorter. The shift above left room for the lower border, which puts the
        // frame's edge, and not the sheet's, on that row.
        ASSERT_EQ(wholeFrame().bottom(), available.bottom()) << "placed on the bottom edge";
        const int before = sheet->height();

        // Removed behind the sheet's back, as in the test of microphone problems: the start stays
        // enabled, fails, and brings up the error box that makes the sheet grow.
        catalog->removeMicrophone("mic-a");
        clickIn(sheet, "voiceover.start");
        ASSERT_TRUE(waitUntil([&] { return sheet->recorder().errorMessage().has_value(); }));
        settle();
        ASSERT_TRUE(in<QWidget>(sheet, "voiceover.error")->isVisible());
        // On the short screen it may already stand at its tallest, or grow
        // to it: either way it stays on the screen, as checked below.
        if (screen.grows) {
            EXPECT_GT(sheet->height(), before);
        }
        const QRect frame = wholeFrame();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // A wish of 5000 × 5000 exceeds both screens, so the fitted size is the largest a sheet
        // may have there. The grown sheet must not be taller.
        EXPECT_LE(sheet->height(), fittedSheetSize(QSize(5000, 5000), available).height());
        for (const char* name : {"voiceover.start", "voiceover.close"}) {
            auto* widget = in<QWidget>(sheet, name);
            const QRect inSheet(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(sheet->rect().contains(inSheet)) << name;
        }
        auto* body = sheet->findChild<QScrollArea*>("sheet.body");
        ASSERT_NE(body, nullptr);
        auto* error = in<QWidget>(sheet, "voiceover.error");
        // Mapping to the viewport takes the scroll position into account. An error box scrolled
        // out of sight would lie outside the viewport's rectangle even though isVisible() is true.
        const QRect errorShown(error->mapTo(body->viewport(), QPoint(0, 0)), error->size());
        EXPECT_TRUE(body->viewport()->rect().contains(errorShown)) << "the error is in view";
        EXPECT_GE(in<QWidget>(sheet, "voiceover.picture")->height(), VoiceOverPictureView::leastHeight);
        if (!screen.grows) screenshotOf(sheet, "audio-voice-over-sheet-error");
        // Each pass needs a sheet of its own, opened for its own screen. This also shows that a
        // failed start leaves the close button usable.
        clickIn(sheet, "voiceover.close");
        settle();
        ASSERT_EQ(mix()->voiceOverRecorder(), nullptr);
    }
}

TEST_F(VoiceOverSheet, AProjectNeverSavedHasNoPictureAndKeepsTheRecording) {
    start();
    ASSERT_FALSE(model->session().projectURL());
    // The sheet is built directly because this test starts the window without opening the Audio
    // section, whose button the helper clicks. The window is its parent.
    auto* sheet = new VoiceOverRecordingSheet(*model, window.get());
    QPointer<VoiceOverRecordingSheet> alive(sheet);
    sheet->open();
    ASSERT_TRUE(waitUntil([&] { return !sheet->pictureIsLoading(); }));
    settle();
    EXPECT_EQ(sheet->pictureDuration(), 0);
    EXPECT_EQ(in<VoiceOverPictureView>(sheet, "voiceover.picture")->content(), VoiceOverPictureView::Content::empty);
    EXPECT_FALSE(in<QAbstractButton>(sheet, "voiceover.forward")->isEnabled());
    // With a picture of 0 s the slider's maximum is 0.1 and not 0, although there is nothing to
    // move through.
    EXPECT_DOUBLE_EQ(in<AudioSlider>(sheet, "voiceover.positionSlider")->maximumValue(), 0.1);
    EXPECT_FALSE(in<AudioSlider>(sheet, "voiceover.timeline.slider")->isEnabled());

    // Recording still works; adding it needs a saved project, so the sheet
    // stays open with the recording intact.
    record(sheet, 0.4);
    const fs::path recording = *sheet->recorder().recordedURL();
    QSignalSpy used(sheet, &VoiceOverRecordingSheet::recordingUsed);
    clickIn(sheet, "voiceover.use");
    // No wait is needed: without a project to import into, the answer has arrived by the time
    // clickIn returns. It comes once, and its first value is false for "not added".
    ASSERT_EQ(used.size(), 1);
    EXPECT_FALSE(used.front().front().toBool());
    ASSERT_TRUE(alive);
    EXPECT_FALSE(sheet->isAdding());
    EXPECT_TRUE(sheet->recorder().canUseRecording());
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(in<QAbstractButton>(sheet, "voiceover.use")->isEnabled());
    sheet->reject();
    settle();
    // The failed attempt kept the file, but closing the sheet afterwards discards it like any
    // other unused recording.
    EXPECT_FALSE(fs::exists(recording));
}

TEST_F(VoiceOverSheet, MusicLibraryWithoutASavedProjectOnlySaysSo) {
    start();
    auto* sheet = new MusicLibrarySheet(*model, window.get());
    QPointer<MusicLibrarySheet> alive(sheet);
    sheet->open();
    settle();
    clickIn(sheet, "audio.library.choose");
    EXPECT_EQ(model->statusMessage(), "Save the recipe project before adding audio.");
    // The refusal comes before the file panel is asked for, so nobody picks a file that cannot be
    // added.
    EXPECT_TRUE(panels->requests.empty());
    ASSERT_TRUE(alive);
    EXPECT_TRUE(sheet->isVisible());
    sheet->accept();
}

TEST_F(VoiceOverSheet, AShotWithoutPictureNeverPlaysThePreviousOne) {
    openAudioStudio();
    const Shot first = shotWithPicture(0);
    // Only shot 0 was given a take, so shot 2 has no picture.
    const Shot bare = project().shotPlan.shots.at(2);
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_GT(sheet->pictureDuration(), 0);
    sheet->playPicture();
    EXPECT_TRUE(sheet->pictureIsPlaying());
    // Created after the first picture was prepared, so it counts only what the change of shot
    // brings about.
    QSignalSpy prepared(sheet, &VoiceOverRecordingSheet::picturePrepared);
    sheet->selectShot(bare.id);
    EXPECT_FALSE(sheet->pictureIsPlaying()) << "changing the shot stops the picture";
    ASSERT_TRUE(waitUntil([&] { return !prepared.isEmpty(); }));
    EXPECT_EQ(sheet->pictureDuration(), 0);
    EXPECT_FALSE(sheet->hasPicture()) << "the previous shot's picture is gone";
    sheet->playPicture();
    EXPECT_FALSE(sheet->pictureIsPlaying());
    // Back to the first shot, and at once to the bare one: only the last
    // choice shows.
    prepared.clear();
    sheet->selectShot(first.id);
    sheet->selectShot(bare.id);
    ASSERT_TRUE(waitUntil([&] { return !prepared.isEmpty(); }));
    // The picture of the first choice may still be in the making when the signal for the bare shot
    // arrives. Waiting for the pool and then settling lets a late result be delivered, so the
    // checks below show that it is dropped.
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_EQ(sheet->pictureDuration(), 0);
    EXPECT_FALSE(sheet->hasPicture());
    sheet->reject();
}

TEST_F(VoiceOverSheet, APlanWithoutShotsRecordsAnUnlinkedVoiceOver) {
    openAudioStudio();
    // The shots are removed before the sheet opens, so it never has one to select.
    model->session().mutateProject([](ProductionProject& p) { p.shotPlan.shots.clear(); });
    settle();
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->selectedShotID());
    EXPECT_EQ(in<QComboBox>(sheet, "voiceover.shot")->count(), 0);
    EXPECT_EQ(in<VoiceOverPictureView>(sheet, "voiceover.picture")->label(), "CHOOSE A PLANNED SHOT");
    record(sheet, 0.4);
    QPointer<VoiceOverRecordingSheet> alive(sheet);
    clickIn(sheet, "voiceover.use");
    // The sheet is deleted only after the recording was added, so once the pointer is null the
    // track can be read from the project.
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    ASSERT_EQ(project().audioTracks.size(), 1u);
    const ProjectAudioTrack& track = project().audioTracks[0];
    EXPECT_FALSE(track.linkedShotID);
    EXPECT_EQ(track.startTime.seconds(), 0);
    EXPECT_EQ(track.displayName.str().rfind("Voice-over voice-over \u00b7 ", 0), 0u) << track.displayName.str();
}

// The whole soundtrack of a project, from an empty mix to a saved package
// whose rights are recorded.
TEST_F(VoiceOverSheet, EndToEndSoundtrack) {
    openAudioStudio();
    const Shot shot = shotWithPicture(0);

    // Music from the library.
    addMusic(toneFile("Farmers Market.wav", 12, 0.6));
    // The library sheet is closed before the work goes on with the track cards of the mix behind
    // it.
    clickIn(mix()->musicLibrary(), "audio.library.done");
    ASSERT_EQ(project().audioTracks.size(), 1u);
    const Uuid musicID = project().audioTracks[0].id;

    // The take's own sound.
    QMenu* menu = mix()->recordedTakeMenu();
    // Sent by hand in place of opening the menu, which would put a popup on the screen. The
    // entries are read only after it.
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->actions()[0]->trigger();
    waitForJobs(*model);
    settle();
    ASSERT_EQ(project().audioTracks.size(), 2u);
    const Uuid cameraID = project().audioTracks[1].id;

    // Volume, mute, loop, a trim and a cut on the music; mute on the camera sound.
    ProjectAudioTrackCard* music = card(0);
    ASSERT_NE(music, nullptr);
    in<AudioSlider>(music, "audio.track.volume")->editTo(0.4);
    clickIn(music, "audio.track.loop");
    // The click turns looping over from whatever it was for a new track. The value is noted here
    // and compared with the saved one, so the test does not depend on the default.
    const bool looping = project().audioTracks[0].loopToFit;
    in<AudioSlider>(music, "audio.track.trimIn")->editTo(1);
    in<AudioSlider>(music, "audio.track.trimOut")->editTo(10);
    auto* cutStart = in<DecimalField>(music, "audio.track.cutStart");
    // The number is written in the current locale, for instance "4,0" where the comma is the
    // decimal sign, so that the field can read it. setText does not send editingFinished, which is
    // why it is emitted by hand. The cut from 4 to 5.5 s lies inside the trim from 1 to 10 s.
    cutStart->setText(QLocale().toString(4.0, 'f', 1));
    emit cutStart->editingFinished();
    auto* cutEnd = in<DecimalField>(music, "audio.track.cutEnd");
    cutEnd->setText(QLocale().toString(5.5, 'f', 1));
    emit cutEnd->editingFinished();
    clickIn(music, "audio.track.cutSelection");
    ProjectAudioTrackCard* camera = card(1);
    ASSERT_NE(camera, nullptr);
    clickIn(camera, "audio.track.mute");

    // Rights: first marked as not confirmed, which the export check warns
    // about; then a receipt and a confirmed licence.
    auto rightsWarnings = [&] {
        // The export check is run afresh at each call, and the count covers the whole mix. One
        // warning while both the music and the camera sound are present, and none once the music
        // is licensed, shows that the camera sound adds none.
        int count = 0;
        for (const ReadinessIssue& issue : model->exportCheck().exportReadiness().warnings()) {
            if (issue.code.rfind("export.audio.license.", 0) == 0) ++count;
        }
        return count;
    };
    // Freshly imported music has no confirmed licence: its line is a
    // warning, never the green shield.
    EXPECT_EQ(rightsWarnings(), 1);
    EXPECT_EQ(in<SymbolView>(music, "audio.track.licenceIcon")->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(in<SymbolView>(music, "audio.track.licenceIcon")->colour(), SystemColors::orange());
    EXPECT_EQ(in<QLabel>(music, "audio.track.licenceText")->text(), "Licence details not confirmed");
    clickIn(music, "audio.track.licence");
    AudioLicenseEditor* editor = music->licenseEditor();
    ASSERT_NE(editor, nullptr);
    auto* basis = in<QComboBox>(editor, "audio.licence.basis");
    EXPECT_EQ(basis->currentIndex(), 5) << "the editor opens on \"Not confirmed\"";
    basis->setCurrentIndex(5);
    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user. It is emitted by hand, here and for the next basis; textEdited is treated the same way
    // after setText.
    emit basis->activated(5);
    auto* name = in<QLineEdit>(editor, "audio.licence.licenseName");
    name->setText("Licence details not confirmed");
    emit name->textEdited(name->text());
    clickIn(editor, "audio.licence.save");
    settle();
    // Saving the editor is not enough to clear the warning: the basis is still "Not confirmed", so
    // the count stays at 1.
    EXPECT_EQ(rightsWarnings(), 1);
    EXPECT_EQ(in<SymbolView>(music, "audio.track.licenceIcon")->symbol(), "exclamationmark.triangle.fill");

    clickIn(music, "audio.track.licence");
    // The button opens the editor anew, so the editor and its fields are looked up again and the
    // earlier pointers are not used any more.
    editor = music->licenseEditor();
    ASSERT_NE(editor, nullptr);
    writeTestFile(source("market-licence.pdf"), "%PDF-1.4 licence");
    // The answer is queued before the click, because the file panel takes it as soon as the attach
    // button asks for a file.
    panels->answers.push_back(source("market-licence.pdf"));
    clickIn(editor, "audio.licence.attach");
    basis = in<QComboBox>(editor, "audio.licence.basis");
    basis->setCurrentIndex(3);
    emit basis->activated(3);
    name = in<QLineEdit>(editor, "audio.licence.licenseName");
    name->setText("Standard Music Licence");
    emit name->textEdited(name->text());
    auto* page = in<QLineEdit>(editor, "audio.licence.licensePage");
    page->setText("https://example.com/licences/standard");
    emit page->textEdited(page->text());
    clickIn(editor, "audio.licence.save");
    settle();
    EXPECT_EQ(rightsWarnings(), 0);

    // A 2 s voice-over over the shot's picture.
    VoiceOverRecordingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->selectedShotID(), shot.id);
    record(sheet, 2.0);
    QPointer<VoiceOverRecordingSheet> alive(sheet);
    clickIn(sheet, "voiceover.use");
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    settle();
    ASSERT_EQ(project().audioTracks.size(), 3u);
    // The new track's waveform loads in the background, and the screenshot should show it drawn.
    waitForWaveforms();
    EXPECT_EQ(audio()->shownMetricValues()[0], "2");
    EXPECT_EQ(audio()->shownMetricValues()[1], "1");
    screenshot("audio-studio-page");

    // Every track is in the saved package with its settings.
    model->session().flushAutosave();
    // The package is read back from disk into a separate project, so a setting that lived only in
    // the open session would fail the checks below. The flush has to come first, or the last
    // changes might still be waiting to be written.
    ProductionProject saved = ProjectPackageStore::load(package);
    ASSERT_EQ(saved.audioTracks.size(), 3u);
    const ProjectAudioTrack& m = saved.audioTracks[0];
    EXPECT_EQ(m.id, musicID);
    EXPECT_EQ(m.role, ProjectAudioRole::music);
    EXPECT_NEAR(m.volume, 0.4, 1e-3);
    EXPECT_EQ(m.loopToFit, looping);
    ASSERT_TRUE(m.trimIn && m.trimOut);
    EXPECT_NEAR(m.trimIn->seconds(), 1, 0.01);
    EXPECT_NEAR(m.trimOut->seconds(), 10, 0.01);
    ASSERT_TRUE(m.cuts);
    ASSERT_EQ(m.cuts->size(), 1u);
    EXPECT_NEAR(m.cuts->front().start.seconds(), 4, 0.01);
    EXPECT_NEAR(m.cuts->front().end.seconds(), 5.5, 0.01);
    ASSERT_TRUE(m.licenseRecord);
    EXPECT_EQ(m.licenseRecord->basis, AudioLicenseBasis::commercial);
    EXPECT_EQ(m.licenseRecord->licenseName.str(), "Standard Music Licence");
    ASSERT_TRUE(m.licenseRecord->licenseURL);
    EXPECT_EQ(m.licenseRecord->licenseURL->text(), "https://example.com/licences/standard");
    ASSERT_TRUE(m.licenseRecord->receiptRelativePath);
    // The receipt was picked from a folder outside the package. Finding it under the package by
    // its relative path shows that the project holds its own copy.
    EXPECT_TRUE(fs::is_regular_file(package / m.licenseRecord->receiptRelativePath->str()));
    const ProjectAudioTrack& c = saved.audioTracks[1];
    EXPECT_EQ(c.id, cameraID);
    EXPECT_TRUE(c.isMuted);
    const ProjectAudioTrack& v = saved.audioTracks[2];
    EXPECT_EQ(v.role, ProjectAudioRole::voiceOver);
    EXPECT_EQ(v.linkedShotID, shot.id);
    EXPECT_NEAR(v.duration.seconds(), 2.0, 0.3);
    for (const ProjectAudioTrack& t : saved.audioTracks) {
        EXPECT_TRUE(fs::is_regular_file(package / t.relativePath.str())) << t.relativePath.str();
    }
    // Still none with three tracks: the voice-over was given no licence and needs none for the
    // export check.
    EXPECT_EQ(rightsWarnings(), 0);
}

}  // namespace
}  // namespace ovenquill

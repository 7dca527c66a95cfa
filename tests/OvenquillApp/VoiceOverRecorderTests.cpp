// The voice-over recorder over synthetic microphones: real recordings, the
// meter and waveform, preview playback and handing the file over.

#include "CaptureTestSupport.h"

#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Capture/VoiceOverRecorder.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;
using State = VoiceOverRecorder::State;

// Each test gets its own pair of temporary folders: folder_ holds settings.ini and temporary_
// stands in for TMPDIR, so temporaryIsEmpty() sees recordings and not settings. The catalogue is
// shared with the backend, which lets a test add, remove or deny microphones after a recorder has
// been made.
class VoiceOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(temporary_.isValid());
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary_.path().toUtf8());
        catalog_ = std::make_shared<SyntheticDeviceCatalog>(
            std::vector<SyntheticCamera>{},
            std::vector<SyntheticMicrophone>{{"mic-a", "Desk Microphone"},
                                             {"mic-b", "Lapel Microphone", "F32LE", 48000, 1}});
        // GStreamer's fakesink throws away what it receives, so preview playback needs no sound
        // card.
        backend_ = std::make_shared<GstVoiceOverBackend>(catalog_, "fakesink");
    }
    void TearDown() override {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. Testing for null puts back exactly the earlier condition for later tests in the
        // process.
        if (previousTmp_.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previousTmp_);
        }
    }

    // Recorders are made on demand and not in SetUp, because a test may have to change the device
    // list or the stored preference before the recorder first reads them.
    std::unique_ptr<VoiceOverRecorder> make() {
        return std::make_unique<VoiceOverRecorder>(backend_, folder_.filePath("settings.ini"));
    }
    // Waits for the completion callback, which also arrives when the start is refused. A fatal
    // assertion in here leaves this helper only, so callers check the recorder's state themselves.
    static void start(VoiceOverRecorder& recorder) {
        bool done = false;
        recorder.start([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Records until the clock shows `seconds`, then stops and waits for the file.
    static void record(VoiceOverRecorder& recorder, double seconds) {
        start(recorder);
        ASSERT_EQ(recorder.state(), State::recording) << recorder.errorMessage().value_or("");
        ASSERT_TRUE(waitUntil([&] { return recorder.elapsedSeconds() >= seconds; }));
        recorder.stop();
        // stop() only asks for the end: the state leaves recording later, once the file has been
        // dealt with. The wait accepts whichever state follows, so callers still have to check for
        // recorded.
        ASSERT_TRUE(waitUntil([&] { return recorder.state() != State::recording; }));
    }
    bool temporaryIsEmpty() const { return fs::is_empty(temporary_.path().toStdString()); }

    QTemporaryDir folder_;
    QTemporaryDir temporary_;
    QByteArray previousTmp_;
    std::shared_ptr<SyntheticDeviceCatalog> catalog_;
    std::shared_ptr<GstVoiceOverBackend> backend_;
};

TEST_F(VoiceOverTest, RecordsTwoSecondsIntoATemporaryM4a) {
    auto recorder = make();
    // Nothing is stored yet, so the first listed microphone is the choice.
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-a");
    record(*recorder, 2.0);
    ASSERT_EQ(recorder->state(), State::recorded) << recorder->errorMessage().value_or("");
    ASSERT_TRUE(recorder->recordedURL());
    // Copied, because the recorder's own path changes with the second recording below.
    const fs::path file = *recorder->recordedURL();
    std::string name = file.filename().string();
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(name.rfind("Brasswick-Voice-Over-", 0), 0u) << name;
    EXPECT_EQ(file.extension(), ".m4a");
    EXPECT_EQ(file.parent_path(), fs::path(temporary_.path().toStdString()));
    MediaInfo info = probeMedia(file, name);
    ASSERT_TRUE(info.audio);
    // Encoding and the late stop make the length inexact: anything from 1.7 to 2.3 seconds passes.
    EXPECT_NEAR(info.duration, 2.0, 0.3);
    // The clock may trail the file by no more than 0.05 seconds, so the time shown to the user is
    // not shorter than what they get.
    EXPECT_GE(recorder->elapsedSeconds(), info.duration - 0.05);
    EXPECT_TRUE(recorder->canUseRecording());
    EXPECT_EQ(recorder->audioLevel(), 0);
    // A sine at half scale: levels were metered while recording.
    EXPECT_FALSE(recorder->waveformSamples().empty());
    // No step above picked a microphone, yet the one that was used is remembered under the
    // preference key.
    EXPECT_EQ(QSettings(folder_.filePath("settings.ini"), QSettings::IniFormat)
                  .value(VoiceOverRecorder::preferredMicrophoneKey)
                  .toString(),
              "mic-a");

    // A second recording replaces the first file.
    record(*recorder, 0.3);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(recorder->recordedURL());
    EXPECT_NE(*recorder->recordedURL(), file);

    // Handing over keeps the file; a later discard does not touch it.
    auto released = recorder->releaseRecordingForImport();
    ASSERT_TRUE(released);
    EXPECT_EQ(recorder->state(), State::idle);
    EXPECT_FALSE(recorder->recordedURL());
    // After the handover the recorder holds no path, so discard() has nothing to delete and the
    // file belongs to the caller.
    recorder->discard();
    EXPECT_TRUE(fs::exists(*released));
}

TEST_F(VoiceOverTest, WithoutAMicrophoneStartIsRefused) {
    // Both devices go before make(), so the recorder finds nothing to select.
    catalog_->removeMicrophone("mic-a");
    catalog_->removeMicrophone("mic-b");
    auto recorder = make();
    start(*recorder);
    EXPECT_EQ(recorder->state(), State::idle);
    EXPECT_EQ(recorder->errorMessage(), "Connect or select a microphone before recording.");

    catalog_->setAuthorization(CaptureMediaType::audio, CaptureAuthorizationState::denied);
    catalog_->addMicrophone({"mic-a", "Desk Microphone"});
    // The microphone is listed again but access is denied. The message must now be the one about
    // access, not the one about connecting a device.
    start(*recorder);
    EXPECT_EQ(recorder->errorMessage(),
              "Microphone access is required to record a voice-over. Give your account access to the "
              "microphone (usually by adding it to the audio group), then try again.");
    EXPECT_TRUE(temporaryIsEmpty());
}

TEST_F(VoiceOverTest, MicrophoneChoice) {
    // The unnamed QSettings is destroyed at the end of this statement, which saves the value
    // before make() reads the same path.
    QSettings(folder_.filePath("settings.ini"), QSettings::IniFormat)
        .setValue(VoiceOverRecorder::preferredMicrophoneKey, "mic-b");
    auto recorder = make();
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-b");
    // An ID that is not in the list is ignored and the earlier choice stays.
    recorder->selectMicrophone("mic-unknown");
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-b");
    recorder->selectMicrophone("mic-a");
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-a");
    // The remembered one coming back does not replace a listed choice.
    catalog_->removeMicrophone("mic-b");
    // The first refresh takes in the removal and the second the return. With one refresh only,
    // mic-b would never have been seen as gone.
    recorder->refreshMicrophones();
    catalog_->addMicrophone({"mic-b", "Lapel Microphone"});
    recorder->refreshMicrophones();
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-a");

    start(*recorder);
    recorder->selectMicrophone("mic-b");
    EXPECT_EQ(recorder->selectedMicrophoneID(), "mic-a") << "no change while recording";
    recorder->discard();
}

TEST_F(VoiceOverTest, MeterSmoothingAndWaveformLimit) {
    catalog_->removeMicrophone("mic-a");
    // A silent source adds no loudness of its own, so the meter is still at 0 when the first level
    // is fed in by hand.
    catalog_->addMicrophone({"mic-a", "Silent Microphone", "S16LE", 48000, 2, "silence"});
    auto recorder = make();
    recorder->selectMicrophone("mic-a");
    start(*recorder);
    ASSERT_EQ(recorder->state(), State::recording);
    recorder->receiveLevel(1.0);
    // Each level moves the meter 36% of the way to the new value: 0 + 0.36 * (1 - 0) = 0.36, then
    // 0.36 + 0.36 * (1 - 0.36) = 0.5904.
    EXPECT_DOUBLE_EQ(recorder->audioLevel(), 0.36);
    recorder->receiveLevel(1.0);
    EXPECT_DOUBLE_EQ(recorder->audioLevel(), 0.5904);
    for (int i = 0; i < 400; ++i) recorder->receiveLevel(i % 2 ? 0.0 : 1.0);
    EXPECT_EQ(recorder->waveformSamples().size(), VoiceOverRecorder::waveformLimit);
    // The last level fed in was 0.0 (i = 399), while the meter is still above zero. Equality
    // therefore shows that the waveform stores smoothed values, with the newest at the back.
    EXPECT_DOUBLE_EQ(recorder->waveformSamples().back(), recorder->audioLevel());
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return recorder->state() != State::recording; }));
    double level = recorder->audioLevel();
    recorder->receiveLevel(1.0);
    EXPECT_EQ(recorder->audioLevel(), level) << "levels count only while recording";
}

TEST_F(VoiceOverTest, PreviewPlaybackAndHandingOver) {
    auto recorder = make();
    recorder->startPlayback(0);
    EXPECT_EQ(recorder->state(), State::idle) << "nothing to play";
    record(*recorder, 1.0);
    ASSERT_EQ(recorder->state(), State::recorded);

    // A negative start time is clamped to 0 and does not prevent playback.
    recorder->startPlayback(-3);
    EXPECT_EQ(recorder->state(), State::playing);
    EXPECT_EQ(recorder->playbackStartTime(-3), 0);
    // While the preview plays, the file can be neither used nor released; pausing returns to
    // recorded, which allows both again.
    EXPECT_FALSE(recorder->canUseRecording());
    EXPECT_FALSE(recorder->releaseRecordingForImport());
    recorder->pausePlayback();
    EXPECT_EQ(recorder->state(), State::recorded);

    // From beyond the end: starts at the end and finishes at once.
    double end = recorder->playbackStartTime(1000);
    // The clamped start is the length of the recording, about one second, so the bounds are wide
    // on purpose.
    EXPECT_GT(end, 0.5);
    EXPECT_LT(end, 1000);
    recorder->startPlayback(1000);
    ASSERT_TRUE(waitUntil([&] { return recorder->state() == State::recorded; }));
    EXPECT_TRUE(recorder->canUseRecording());

    // The path has to be copied before discard(), which clears it in the recorder.
    fs::path file = *recorder->recordedURL();
    recorder->discard();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(recorder->state(), State::idle);
    EXPECT_EQ(recorder->elapsedSeconds(), 0);
}

TEST_F(VoiceOverTest, UnplayableFileReportsThePreviewError) {
    auto recorder = make();
    record(*recorder, 0.3);
    ASSERT_TRUE(recorder->recordedURL());
    { std::ofstream(*recorder->recordedURL(), std::ios::trunc) << "not audio"; }
    // The file keeps its path, so the recorder still believes in it until the player tries to open
    // it. The failure is reported before startPlayback returns, hence no wait.
    recorder->startPlayback(0);
    EXPECT_EQ(recorder->state(), State::recorded);
    ASSERT_TRUE(recorder->errorMessage());
    // Only the opening words are fixed; the detail after them is printed if the check fails.
    EXPECT_EQ(recorder->errorMessage()->rfind("The voice-over preview could not be played: ", 0), 0u)
        << *recorder->errorMessage();
}

TEST_F(VoiceOverTest, FailedRestartKeepsTheEarlierRecording) {
    auto recorder = make();
    record(*recorder, 0.3);
    ASSERT_EQ(recorder->state(), State::recorded);
    fs::path file = *recorder->recordedURL();
    // The microphone is listed but cannot be opened.
    catalog_->removeMicrophone("mic-a");
    // The same ID keeps the selection valid, so the start gets as far as opening the device and
    // fails there on the format.
    catalog_->addMicrophone({"mic-a", "Broken Microphone", "NOT-A-FORMAT"});
    start(*recorder);
    ASSERT_TRUE(recorder->errorMessage());
    EXPECT_EQ(recorder->errorMessage()->rfind("The selected microphone could not be started: ", 0), 0u)
        << *recorder->errorMessage();
    EXPECT_EQ(recorder->state(), State::recorded);
    // The earlier file may be given up only once a new recording has really begun.
    EXPECT_EQ(recorder->recordedURL(), file);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(VoiceOverTest, DiscardWhileRecordingLeavesNoFile) {
    auto recorder = make();
    start(*recorder);
    ASSERT_EQ(recorder->state(), State::recording);
    // Lets some audio arrive first, so that discard() interrupts a recording that is truly under
    // way.
    ASSERT_TRUE(waitUntil([&] { return recorder->elapsedSeconds() > 0.3; }));
    recorder->discard();
    // The state is idle at once, although the file may go only later.
    EXPECT_EQ(recorder->state(), State::idle);
    // The late end of the discarded recording changes nothing and removes its file.
    ASSERT_TRUE(waitUntil([&] { return temporaryIsEmpty(); }));
    EXPECT_EQ(recorder->state(), State::idle);
    EXPECT_FALSE(recorder->recordedURL());
}

}  // namespace
}  // namespace ovenquill

// Takes recorded while the machine is busy: what the cook saw recorded is
// what the package keeps. These checks mean something only under load, so
// they run when OVENQUILL_LOAD_CHECKS is set (`LOAD=1 scripts/test.sh` runs
// them beside scripts/busy-machine.sh) and skip themselves otherwise.

#include "ShellTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Capture/VoiceOverRecorder.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <sstream>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

bool loadChecksWanted() { return std::getenv("OVENQUILL_LOAD_CHECKS") != nullptr; }

class TakesUnderLoad : public SyntheticCaptureShellTest {
protected:
    void SetUp() override {
        if (!loadChecksWanted()) GTEST_SKIP() << "run by LOAD=1 scripts/test.sh";
        SyntheticCaptureShellTest::SetUp();
        startFilming();
    }

    static bool waitUntil(const std::function<bool()>& condition, int milliseconds = 120000) {
        return ovenquill::testing::waitForEvents(condition, milliseconds);
    }
};

// Ten 3 s takes in a row through the filming part's take workflow: each is
// registered, plays to its end, holds at least 2.6 s of picture, and its
// picture runs as long as the take's clock showed, within 0.2 s.
TEST_F(TakesUnderLoad, TenThreeSecondTakesAreAllKeptAtTheLengthShown) {
    createOpenProject("Tomato Soup");
    model->filming().addShot();
    ASSERT_TRUE(model->session().save(false));
    Uuid shotID = model->session().project().shotPlan.shots.front().id;
    ASSERT_TRUE(waitUntil([&] { return capture().selectedCameraID().has_value() && !capture().isConfiguring(); }));
    bool configured = false;
    capture().configure([&] { configured = true; });
    ASSERT_TRUE(waitUntil([&] { return configured; }));
    ASSERT_EQ(capture().state(), CaptureState::live) << capture().statusMessage();

    std::vector<double> clocks;
    std::ostringstream measured;
    for (int i = 0; i < 10; ++i) {
        std::optional<bool> registered;
        model->filming().recordTake(shotID, [&](bool ok) { registered = ok; });
        ASSERT_TRUE(capture().isRecording()) << "take " << i + 1 << ": " << model->errorMessage().value_or("");
        ASSERT_TRUE(waitUntil([&] { return capture().recordingSeconds() >= 3.0 || !capture().isRecording(); }));
        model->filming().stopTake();
        clocks.push_back(capture().recordingSeconds());
        ASSERT_TRUE(waitUntil([&] { return registered.has_value() && !model->isBusy(); }));
        ASSERT_TRUE(*registered) << "take " << i + 1 << ": " << model->errorMessage().value_or("") << " / "
                                 << model->statusMessage();
    }

    const auto& takes = model->session().project().takes;
    ASSERT_EQ(takes.size(), 10u);
    for (std::size_t i = 0; i < takes.size(); ++i) {
        fs::path file = *model->session().projectURL() / takes[i].relativeMediaPath.str();
        MediaInfo info = probeMedia(file, file.filename().string());
        ASSERT_TRUE(info.video) << file;
        double picture = info.video->duration;
        measured << "take " << i + 1 << ": clock " << clocks[i] << " s, picture " << picture << " s";
        if (info.audio) measured << ", sound " << info.audio->duration << " s";
        measured << "\n";
        EXPECT_GE(picture, 2.6) << file;
        EXPECT_NEAR(picture, clocks[i], 0.2) << file;
        // It plays to its end: the last picture decodes.
        VideoFrameReader reader(file, file.filename().string());
        EXPECT_NE(reader.frameAt(picture - 0.01), nullptr) << file;
    }
    std::printf("%s", measured.str().c_str());
}

// A voice-over's file holds as much sound as its clock showed.
TEST_F(TakesUnderLoad, AVoiceOverHoldsTheLengthItsClockShowed) {
    QTemporaryDir temporary;
    QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    auto backend = std::make_shared<GstVoiceOverBackend>(catalog, "fakesink");
    {
        VoiceOverRecorder recorder(
            backend, QString::fromStdString((fs::path(temporary.path().toStdString()) / "settings.ini").string()));
        recorder.selectMicrophone("synthetic-microphone-1");
        for (int i = 0; i < 3; ++i) {
            bool started = false;
            recorder.start([&] { started = true; });
            ASSERT_TRUE(waitUntil([&] { return started; }));
            ASSERT_EQ(recorder.state(), VoiceOverRecorder::State::recording) << recorder.errorMessage().value_or("");
            ASSERT_TRUE(waitUntil([&] { return recorder.elapsedSeconds() >= 2.0; }));
            recorder.stop();
            double shown = recorder.elapsedSeconds();
            ASSERT_TRUE(waitUntil([&] { return recorder.state() == VoiceOverRecorder::State::recorded; }))
                << recorder.errorMessage().value_or("");
            std::optional<double> length = backend->fileDuration(*recorder.recordedURL());
            ASSERT_TRUE(length);
            std::printf("voice-over %d: clock %.3f s, sound %.3f s\n", i + 1, shown, *length);
            EXPECT_NEAR(*length, shown, 0.2);
        }
    }
    if (previous.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", previous);
    }
}

}  // namespace

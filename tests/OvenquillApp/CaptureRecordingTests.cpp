// Real recordings from synthetic devices: takes, photos, the smoke test, a
// take cut off by SIGKILL, and failures during a take.

#include "CaptureTestSupport.h"
#include "KilledRecorderSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::waitUntil;

struct ProbedMovie {
    bool opened = false;
    std::string videoCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    bool hasAudio = false;
    std::string audioCodec;
    double duration = 0;
    // Each track's length in seconds (0 when the file does not say).
    double videoDuration = 0;
    double audioDuration = 0;
};

ProbedMovie probe(const fs::path& file) {
    ProbedMovie movie;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return movie;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return movie;
    }
    movie.opened = true;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        double seconds = stream->duration > 0 ? double(stream->duration) * av_q2d(stream->time_base) : 0;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && movie.videoCodec.empty()) {
            movie.videoDuration = seconds;
            movie.videoCodec = avcodec_get_name(stream->codecpar->codec_id);
            movie.width = stream->codecpar->width;
            movie.height = stream->codecpar->height;
            movie.frameRate = av_q2d(stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate);
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            movie.hasAudio = true;
            movie.audioDuration = seconds;
            movie.audioCodec = avcodec_get_name(stream->codecpar->codec_id);
        }
    }
    if (context->duration > 0) movie.duration = double(context->duration) / AV_TIME_BASE;
    avformat_close_input(&context);
    return movie;
}

class CaptureRecording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        catalog_ = SyntheticDeviceCatalog::standard();
    }

    std::unique_ptr<CaptureController> makeController() {
        auto controller = std::make_unique<CaptureController>(std::make_shared<GstCaptureBackend>(catalog_),
                                                              folder_.filePath("settings.ini"));
        controller->setSelectedResolution(CaptureResolution::hd720);
        controller->selectMicrophone(std::string("synthetic-microphone-1"));
        waitUntil([&] { return controller->state() == CaptureState::idle; });
        return controller;
    }

    static void goLive(CaptureController& controller) {
        bool done = false;
        controller.configure([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_EQ(controller.state(), CaptureState::live) << controller.errorMessage().value_or("");
    }

    // Records until the camera has made `frames` more pictures after the
    // take got its first picture, then stops; keeps the take's clock.
    CaptureResult<fs::path> record(CaptureController& controller, const fs::path& file, long long frames,
                                   const std::string& cameraID = "synthetic-camera-1") {
        std::optional<CaptureResult<fs::path>> result;
        controller.startRecording(file, [&](const CaptureResult<fs::path>& r) { result = r; });
        waitUntil([&] { return result.has_value() || controller.recordingStartedAt().has_value(); });
        long long start = catalog_->framesDelivered(cameraID);
        waitUntil([&] { return result.has_value() || catalog_->framesDelivered(cameraID) >= start + frames; });
        controller.stopRecording();
        lastTakeFrames_ = catalog_->framesDelivered(cameraID) - start;
        lastTakeClock_ = controller.recordingSeconds();
        waitUntil([&] { return result.has_value(); });
        if (!result) return CaptureResult<fs::path>::failure(CaptureError::platform("no result"));
        return *result;
    }

    fs::path path(const std::string& name) const {
        return fs::path(folder_.filePath(QString::fromStdString(name)).toStdString());
    }

    QTemporaryDir folder_;
    std::shared_ptr<SyntheticDeviceCatalog> catalog_;
    // The camera's pictures between the take's first picture and its stop,
    // and the take's clock at the stop.
    long long lastTakeFrames_ = 0;
    double lastTakeClock_ = 0;
};

TEST_F(CaptureRecording, TwoSecondTakeIsH264WithSoundAtTheRequestedSizeAndRate) {
    auto controller = makeController();
    goLive(*controller);
    EXPECT_EQ(controller->detectedResolution(), "1280 \u00D7 720");
    EXPECT_EQ(controller->detectedFrameRate(), "30 fps");
    EXPECT_EQ(controller->statusMessage(), "Camera and microphone are live.");

    auto result = record(*controller, path("take-001.mov"), 60);
    ASSERT_TRUE(result.ok()) << result.error->description();
    EXPECT_EQ(*result.value, path("take-001.mov"));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->statusMessage(), "Recording finished. Verifying the new take\u2026");

    ProbedMovie movie = probe(*result.value);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.width, 1280);
    EXPECT_EQ(movie.height, 720);
    EXPECT_NEAR(movie.frameRate, 30, 0.5);
    EXPECT_TRUE(movie.hasAudio);
    EXPECT_EQ(movie.audioCodec, "aac");
    // The picture runs as long as the take's clock showed, from zero: a take
    // that kept the session's earlier running time would be seconds longer,
    // and one that lost pictures to a slow start would be shorter. Sound
    // covers the same span.
    EXPECT_GE(lastTakeFrames_, 60);
    EXPECT_GE(lastTakeClock_, 1.9);
    EXPECT_NEAR(movie.videoDuration, lastTakeClock_, 0.2) << lastTakeFrames_ << " frames";
    EXPECT_NEAR(movie.audioDuration, movie.videoDuration, 0.2);
    EXPECT_NEAR(movie.duration, movie.videoDuration, 0.2);
}

TEST_F(CaptureRecording, TakesInARowEachCompleteOnTheSameSession) {
    auto controller = makeController();
    goLive(*controller);
    for (std::string name : {"take-001.mov", "take-002.mov"}) {
        auto result = record(*controller, path(name), 15);
        ASSERT_TRUE(result.ok()) << name << ": " << result.error->description();
        EXPECT_TRUE(probe(*result.value).hasAudio) << name;
    }
}

TEST_F(CaptureRecording, TakeInAFolderThatCannotBeWrittenFailsCleanlyAndTheSessionStaysLive) {
    auto controller = makeController();
    goLive(*controller);
    fs::path earlier = path("take-001.mov");
    std::ofstream(earlier) << "earlier take";

    auto result = record(*controller, path("missing-folder/take-002.mov"), 10);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->isFinishingRecording());
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_EQ(controller->errorMessage()->rfind("Recording stopped before it completed: ", 0), 0u)
        << *controller->errorMessage();
    EXPECT_EQ(controller->statusMessage(), "Recording failed. The existing takes were not changed.");
    EXPECT_EQ(controller->state(), CaptureState::live);
    EXPECT_EQ(fs::file_size(earlier), std::string("earlier take").size());

    // The next take records normally.
    auto next = record(*controller, path("take-003.mov"), 15);
    EXPECT_TRUE(next.ok()) << (next.error ? next.error->description() : "");
}

TEST_F(CaptureRecording, CameraLostDuringATakeEndsItAsFailedAndStopsTheSession) {
    SyntheticCamera flaky{"flaky-camera", "Flaky Camera", {{1280, 720, {{1, 30}}}}, "ball"};
    catalog_->addCamera(flaky);
    auto controller = makeController();
    controller->selectCamera(std::string("flaky-camera"));
    waitUntil([&] { return controller->state() == CaptureState::idle; });
    // The camera goes away after a second of pictures.
    catalog_->setCameraFailsAfterFrames("flaky-camera", 30);
    goLive(*controller);

    std::optional<CaptureResult<fs::path>> result;
    controller->startRecording(path("take-lost.mov"), [&](const CaptureResult<fs::path>& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(result->error->description(), "The camera was disconnected.");
    // The session has stopped; the last word is the take's.
    EXPECT_EQ(controller->state(), CaptureState::error);
    EXPECT_EQ(controller->statusMessage(), "Recording failed. The existing takes were not changed.");
    EXPECT_EQ(controller->errorMessage(), "Recording stopped before it completed: The camera was disconnected.");
    EXPECT_NE(
        std::find_if(controller->diagnostics().begin(), controller->diagnostics().end(),
                     [](const CaptureDiagnosticEvent& e) { return e.message == "Recording finished with an error."; }),
        controller->diagnostics().end());
}

TEST_F(CaptureRecording, ATakeAskedForAfterTheCameraFailedEndsAtOnceWithTheReason) {
    // The camera is lost between the press of Record and the take joining
    // the pipeline: the controller still thought the session live. The take
    // must end with the camera's reason instead of waiting for pictures that
    // never come.
    SyntheticCamera flaky{"flaky-camera", "Flaky Camera", {{1280, 720, {{1, 30}}}}, "ball"};
    catalog_->addCamera(flaky);
    catalog_->setCameraFailsAfterFrames("flaky-camera", 10);
    std::mutex mutex;
    bool failed = false;
    std::optional<std::optional<std::string>> finished;
    // The session calls back on its own threads; each call also wakes the
    // test's event loop, where the waits below look at what it set.
    auto wakeWait = [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    };
    CaptureSessionCallbacks callbacks;
    callbacks.runtimeError = [&](const std::optional<std::string>&) {
        {
            std::lock_guard lock(mutex);
            failed = true;
        }
        wakeWait();
    };
    callbacks.recordingFinished = [&](const fs::path&, const std::optional<std::string>& error) {
        {
            std::lock_guard lock(mutex);
            finished = error;
        }
        wakeWait();
    };
    GstCaptureBackend backend(catalog_);
    auto session = backend.makeSession(callbacks);
    session->build(CaptureSessionRequest{"flaky-camera", std::nullopt, CaptureResolution::hd720, 30});
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return failed;
    }));
    session->startRecording(path("take-late.mov"));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return finished.has_value();
    }));
    EXPECT_EQ(*finished, std::optional<std::string>("The camera was disconnected."));
    session->release();
}

TEST_F(CaptureRecording, PhotoIsAJpegAtTheCameraSize) {
    auto controller = makeController();
    goLive(*controller);
    std::optional<CaptureResult<std::vector<uint8_t>>> photo;
    controller->captureHeroPhoto([&](const CaptureResult<std::vector<uint8_t>>& r) { photo = r; });
    EXPECT_EQ(controller->statusMessage(), "Taking finished dish photo\u2026");
    ASSERT_TRUE(waitUntil([&] { return photo.has_value(); }));
    ASSERT_TRUE(photo->ok()) << photo->error->description();
    const auto& bytes = *photo->value;
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
    EXPECT_EQ(image.size(), QSize(1280, 720));
    EXPECT_EQ(controller->statusMessage(), "Finished dish photo captured.");
    EXPECT_EQ(controller->diagnostics().front().message, "Finished dish photo captured with the active camera.");
}

TEST_F(CaptureRecording, SmokeTestPassesWithSyntheticDevicesAndDeletesItsFile) {
    // The smoke test records into the temporary folder: a folder of this test's own.
    QTemporaryDir temporary;
    QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    auto controller = makeController();
    std::optional<CaptureResult<ResolvedCaptureSettings>> result;
    controller->runLocalSmokeTest([&](const CaptureResult<ResolvedCaptureSettings>& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->ok()) << result->error->description();
    EXPECT_EQ(result->value->codec, Text("QuickTime movie"));
    EXPECT_EQ(result->value->width, 1280);
    EXPECT_EQ(result->value->height, 720);
    EXPECT_EQ(result->value->framesPerSecond, 30.0);
    EXPECT_EQ(result->value->videoDeviceID, Text("synthetic-camera-1"));
    EXPECT_EQ(result->value->audioDeviceName, Text("Synthetic Microphone"));
    const std::string& passed = controller->diagnostics().front().message;
    EXPECT_EQ(passed.rfind("Local capture smoke test passed with a ", 0), 0u) << passed;
    EXPECT_EQ(controller->state(), CaptureState::live);
    // No smoke-test movie is left in the temporary folder.
    EXPECT_EQ(CaptureController::smokeTestFileURL().parent_path(), fs::path(temporary.path().toStdString()));
    EXPECT_TRUE(fs::is_empty(temporary.path().toStdString()));
    if (previous.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", previous);
    }
}

TEST(CaptureSmokeTestFile, NamesAreFreshMoviesInTheTemporaryFolder) {
    fs::path first = CaptureController::smokeTestFileURL();
    fs::path second = CaptureController::smokeTestFileURL();
    EXPECT_NE(first, second);
    for (const fs::path& file : {first, second}) {
        std::string name = file.filename().string();
        EXPECT_EQ(name.rfind("brasswick-capture-smoke-", 0), 0u) << name;
        EXPECT_EQ(file.extension(), ".mov");
        EXPECT_EQ(name.size(), std::string("brasswick-capture-smoke-").size() + 36 + 4);
    }
}

TEST_F(CaptureRecording, SmokeTestWithoutACameraFailsWithThePreviewMessage) {
    catalog_->removeCamera("synthetic-camera-1");
    auto controller = makeController();
    std::optional<CaptureResult<ResolvedCaptureSettings>> result;
    controller->runLocalSmokeTest([&](const CaptureResult<ResolvedCaptureSettings>& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->kind(), CaptureError::Kind::previewDidNotStart);
    EXPECT_EQ(result->error->description(),
              "The live preview did not start: No camera is connected. Connect a camera, then choose Refresh Devices.");
}

// The child half of the SIGKILL test: records until told to stop by being
// killed. Runs only when the parent test starts this binary for it, and keeps
// its settings in the folder the parent made (and removes after the kill).
TEST(CaptureKilledRecordingChild, RecordsUntilKilled) {
    const char* file = std::getenv(testing::killedRecorderTakeVariable);
    const char* folder = std::getenv(testing::killedRecorderFolderVariable);
    if (!file || !folder) GTEST_SKIP() << "run by CaptureKilledRecording only";
    auto catalog = SyntheticDeviceCatalog::standard();
    CaptureController controller(std::make_shared<GstCaptureBackend>(catalog),
                                 QString::fromStdString((fs::path(folder) / "settings.ini").string()));
    controller.setSelectedResolution(CaptureResolution::hd720);
    controller.selectMicrophone(std::string("synthetic-microphone-1"));
    waitUntil([&] { return controller.state() == CaptureState::idle; });
    bool done = false;
    controller.configure([&] { done = true; });
    waitUntil([&] { return done; });
    ASSERT_EQ(controller.state(), CaptureState::live);
    controller.startRecording(file, [](const CaptureResult<fs::path>&) {});
    // 3 s of filming with at least 2 s of it in the file, then the parent is
    // told to kill us: on a busy machine the encoder and the muxer may lag
    // behind the camera, and only what reached the disk can be kept.
    waitUntil([&] { return controller.recordingSeconds() >= 3.0 && probe(file).duration >= 2.0; }, 120000);
    ASSERT_TRUE(controller.recordingStartedAt().has_value());
    testing::announceRecorded(*controller.recordingStartedAt());
    waitUntil([] { return false; }, 60000);
}

TEST(CaptureKilledRecording, TakeCutOffBySigkillStillOpensWithWhatWasRecorded) {
    QTemporaryDir folder;
    fs::path take = fs::path(folder.filePath("take-killed.mov").toStdString());
    testing::KilledRecorderRun run = testing::recordUntilKilled(take);
    ASSERT_TRUE(run.firstPicture) << run.output;
    ASSERT_TRUE(run.killedBySignal);
    EXPECT_FALSE(fs::exists(run.settingsFolder));

    ProbedMovie movie = probe(take);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, "h264");
    // Written in fragments of a quarter second: what reached the disk before
    // the kill, never more than was filmed until then.
    EXPECT_GE(movie.duration, 2.0);
    EXPECT_LE(movie.duration, testing::secondsBetween(*run.firstPicture, run.killedAt) + 0.3);
    // Sound and picture of what was kept end together.
    EXPECT_TRUE(movie.hasAudio);
    EXPECT_NEAR(movie.audioDuration, movie.videoDuration, 0.5);
    std::printf("killed take: picture %.3f s, sound %.3f s\n", movie.videoDuration, movie.audioDuration);
}

}  // namespace
}  // namespace ovenquill

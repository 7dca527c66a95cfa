// The capture controller's rules over a scripted backend: device choice,
// preferences, frame-rate choices, the session's states and messages,
// switching cameras, refusals of takes and photos, and the level meter.

#include "CaptureTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::camera;
using testing::FakeCaptureBackend;
using testing::microphone;
using testing::waitUntil;

// Each test gets its own folder and therefore its own settings file, so preferences saved by one
// test can't steer the device choice of another. The tests create their controllers themselves,
// after arranging devices and stored preferences, because both are read at creation.
class CaptureControllerTest : public ::testing::Test {
protected:
    // Two cameras and one microphone are the starting point; cam-b has its own format range of 1
    // to 60 fps. A test may call this again to get a fresh backend, but the folder and the
    // settings in it stay.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        backend_ = std::make_shared<FakeCaptureBackend>();
        backend_->cameraList = {camera("cam-a", "Desk Camera"), camera("cam-b", "Overhead Camera", {{1, 60}})};
        backend_->microphoneList = {microphone("mic-a", "USB Microphone")};
    }

    QString settingsFile() const { return folder_.filePath("settings.ini"); }
    // The QSettings object lives only for this call, so the value is written out when it is
    // destroyed, before a controller is made over the same file.
    void store(const char* key, const QVariant& value) {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    // Reads with a new QSettings object rather than asking the controller, so it shows what was
    // really saved. A key that was never written or was removed gives an invalid QVariant, which
    // the tests check with isValid().
    QVariant stored(const char* key) const {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(key);
    }

    // Settles before returning, so that a test sees the final state even when creation had to
    // replace a remembered device and left the controller stopping.
    std::unique_ptr<CaptureController> make() {
        auto controller = std::make_unique<CaptureController>(backend_, settingsFile());
        settle(*controller);
        return controller;
    }
    // Waits only for the end of stopping. It returns at once in the starting state, so it can't be
    // used to wait for a live session. The outcome of the wait is dropped; a timeout shows in the
    // expectations that follow.
    static void settle(CaptureController& controller) {
        waitUntil([&] { return controller.state() != CaptureState::stopping; });
    }
    // Waits for the completion callback and not for a state, because configuring also completes
    // when it fails, as with no camera or a refused permission. The assertion leaves just this
    // helper, so callers check the state themselves.
    static void configure(CaptureController& controller) {
        bool done = false;
        controller.configure([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // The microphone is chosen and settled before configuring: a changed device puts the
    // controller into stopping, and configure() called in that state returns without building a
    // session. The state check is an EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    std::unique_ptr<CaptureController> makeLive(bool withMicrophone = false) {
        auto controller = make();
        if (withMicrophone) {
            controller->selectMicrophone(std::string("mic-a"));
            settle(*controller);
        }
        configure(*controller);
        EXPECT_EQ(controller->state(), CaptureState::live);
        return controller;
    }
    // Starts a take that the fake keeps running until stopped.
    std::optional<CaptureResult<fs::path>> startTake(CaptureController& controller,
                                                     const fs::path& file = "/tmp/take.mov") {
        // Holds what startRecording reports before it returns, which is a refusal. An empty result
        // therefore means that the take was accepted. Tests that follow a take to its end pass
        // their own callback instead.
        std::optional<CaptureResult<fs::path>> result;
        controller.startRecording(file, [this, &result](const CaptureResult<fs::path>& r) {
            result = r;
            (void)this;
        });
        return result;
    }

    QTemporaryDir folder_;
    // Shared with the controllers, so a test can change the device lists, script failures and read
    // the recorded calls while a controller is using the backend.
    std::shared_ptr<FakeCaptureBackend> backend_;
};

// --- devices and preferences --------------------------------------------------

TEST_F(CaptureControllerTest, StartsIdleWithTheFirstCameraAndNoMicrophone) {
    // Diagnostics are newest first: the discovery at index 1 was logged before the initialised
    // message at index 0. The size is checked with an assertion because both entries are indexed
    // below.
    auto controller = make();
    EXPECT_EQ(controller->state(), CaptureState::idle);
    EXPECT_EQ(controller->statusMessage(), "Choose devices, then configure capture.");
    EXPECT_EQ(controller->selectedCameraID(), "cam-a");
    EXPECT_EQ(controller->selectedMicrophoneID(), std::nullopt);
    EXPECT_EQ(controller->detectedResolution(), "Not active");
    EXPECT_EQ(controller->detectedFrameRate(), "\u2014");
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_EQ(controller->cameraAuthorization(), CaptureAuthorizationState::authorized);
    ASSERT_GE(controller->diagnostics().size(), 2u);
    EXPECT_EQ(controller->diagnostics()[0].message, "Capture controller initialised.");
    EXPECT_EQ(controller->diagnostics()[1].message, "Discovered 2 camera(s) and 1 microphone(s).");
    EXPECT_EQ(backend_->calls(), std::vector<std::string>{}) << "no session is started by creation";
}

TEST_F(CaptureControllerTest, NoCameraGivesNoChoiceAndTheDefaultRates) {
    // With no camera the choice is the fixed 24, 25 and 30. This is not the same as a camera that
    // lists no formats, which gives 30 alone in the next test.
    backend_->cameraList.clear();
    auto controller = make();
    EXPECT_TRUE(controller->cameras().empty());
    EXPECT_EQ(controller->selectedCameraID(), std::nullopt);
    EXPECT_EQ(controller->supportedFrameRates(), (std::vector<double>{24, 25, 30}));
}

TEST_F(CaptureControllerTest, SupportedFrameRatesFollowTheCameraFormats) {
    struct Case {
        std::vector<CaptureFrameRateRange> ranges;
        std::vector<double> rates;
    };
    // A rate is offered when one of the camera's ranges contains it. The range 1 to 60 admits 24,
    // 25, 30, 50 and 60, while the two single-rate ranges admit 25 and 50 but not the 30 between
    // them. When nothing fits, as with a fixed 15 fps or no range, 30 is the fallback.
    const std::vector<Case> cases = {
        {{{15, 15}}, {30}},
        {{{1, 30}}, {24, 25, 30}},
        {{{1, 60}}, {24, 25, 30, 50, 60}},
        {{{25, 25}, {50, 50}}, {25, 50}},
        {{{24, 24}}, {24}},
        {{}, {30}},
    };
    for (const Case& c : cases) {
        // The list has to be replaced before the controller is made, since devices are discovered
        // during creation.
        backend_->cameraList = {camera("cam-x", "Camera", c.ranges)};
        auto controller = make();
        EXPECT_EQ(controller->supportedFrameRates(), c.rates) << c.ranges.size();
    }
}

TEST_F(CaptureControllerTest, UnreadablePreferencesAreIgnoredOneByOne) {
    struct Case {
        const char* key;
        QVariant value;
        std::function<void(const CaptureController&)> check;
    };
    // Each case stores one key, and the value it can't use must leave the default: 30 fps and
    // 1080p. Zero and negative rates count as unreadable, just like text. For camera roles one bad
    // entry voids the whole map: cam-a's valid role is dropped along with cam-b's number.
    const std::vector<Case> cases = {
        {CaptureController::preferredFrameRateKey, 0, [](auto& c) { EXPECT_EQ(c.selectedFrameRate(), 30); }},
        {CaptureController::preferredFrameRateKey, -25, [](auto& c) { EXPECT_EQ(c.selectedFrameRate(), 30); }},
        {CaptureController::preferredFrameRateKey, "fast", [](auto& c) { EXPECT_EQ(c.selectedFrameRate(), 30); }},
        {CaptureController::preferredFrameRateKey, 25.0, [](auto& c) { EXPECT_EQ(c.selectedFrameRate(), 25); }},
        {CaptureController::preferredResolutionKey, "8K",
         [](auto& c) { EXPECT_EQ(c.selectedResolution(), CaptureResolution::hd1080); }},
        {CaptureController::preferredResolutionKey, "720p",
         [](auto& c) { EXPECT_EQ(c.selectedResolution(), CaptureResolution::hd720); }},
        {CaptureController::preferredResolutionKey, "4K",
         [](auto& c) { EXPECT_EQ(c.selectedResolution(), CaptureResolution::ultraHD4K); }},
        {CaptureController::mirrorPreviewKey, true, [](auto& c) { EXPECT_TRUE(c.mirrorPreview()); }},
        {CaptureController::cameraRolesKey, QVariantMap{{"cam-a", "Overhead"}, {"cam-b", 7}},
         [](auto& c) { EXPECT_TRUE(c.cameraRoles().empty()); }},
        {CaptureController::cameraRolesKey, QVariantMap{{"cam-a", "Overhead"}},
         [](auto& c) {
             EXPECT_EQ(c.cameraRoles(), (std::map<std::string, std::string>{{"cam-a", "Overhead"}}));
         }},
    };
    for (const Case& c : cases) {
        // Without this the key stored by the previous case would still be there, and a default
        // could no longer be told from a leftover value.
        QFile::remove(settingsFile());
        store(c.key, c.value);
        auto controller = make();
        // The expectations sit inside the lambdas of the table, so a failure there doesn't say
        // which case it came from. The trace adds the key and the value.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        c.check(*controller);
    }
}

TEST_F(CaptureControllerTest, RememberedCameraThatIsMissingIsReplacedAndReported) {
    // The stored identifier matches neither camera, so the first one, cam-a, takes its place. The
    // replacement is an error message but not an error state: the controller ends idle and waits
    // for the user to configure.
    store(CaptureController::preferredCameraKey, "cam-gone");
    auto controller = make();
    EXPECT_EQ(controller->selectedCameraID(), "cam-a");
    EXPECT_EQ(controller->errorMessage(),
              "The selected camera disconnected. A different camera is available; configure it before recording.");
    EXPECT_EQ(controller->state(), CaptureState::idle);
    EXPECT_EQ(controller->statusMessage(), "Device selection changed. Start preview again.");

    // Another discovery keeps the replacement and reports nothing new.
    controller->refreshDevices();
    EXPECT_EQ(controller->selectedCameraID(), "cam-a");
    EXPECT_EQ(controller->state(), CaptureState::idle);
}

TEST_F(CaptureControllerTest, RememberedCameraPresentIsChosenOverTheFirst) {
    // Stores the second camera on purpose, because a controller that ignored the preference would
    // pick cam-a.
    store(CaptureController::preferredCameraKey, "cam-b");
    auto controller = make();
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
}

TEST_F(CaptureControllerTest, RememberedCameraWithNoCameraLeftAsksToReconnect) {
    // Here nothing can take the missing camera's place, so the selection is empty and the message
    // asks for the camera to be reconnected instead of offering another one.
    store(CaptureController::preferredCameraKey, "cam-gone");
    backend_->cameraList.clear();
    auto controller = make();
    EXPECT_EQ(controller->selectedCameraID(), std::nullopt);
    EXPECT_EQ(controller->errorMessage(), "The selected camera disconnected. Reconnect it before recording.");
}

TEST_F(CaptureControllerTest, RememberedMicrophoneThatIsMissingFallsBackToNoAudio) {
    // mic-a is connected but isn't picked as a replacement. A missing camera falls back to another
    // camera, whereas a missing microphone falls back to no audio, so that no other microphone is
    // recorded unasked.
    store(CaptureController::preferredMicrophoneKey, "mic-gone");
    auto controller = make();
    EXPECT_EQ(controller->selectedMicrophoneID(), std::nullopt);
    EXPECT_EQ(
        controller->errorMessage(),
        "The selected microphone disconnected. Capture has switched to no audio; configure again before recording.");
}

TEST_F(CaptureControllerTest, SelectingTheSameCameraDoesNothing) {
    auto controller = make();
    // The log length is taken first because a repeated choice must leave no trace at all, neither
    // a change of state nor a diagnostic.
    size_t logged = controller->diagnostics().size();
    controller->selectCamera(std::string("cam-a"));
    EXPECT_EQ(controller->state(), CaptureState::idle);
    EXPECT_EQ(controller->diagnostics().size(), logged);
    controller->selectCamera(std::string("cam-b"));
    // A real change enters stopping before selectCamera returns, even though no session was ever
    // started. A caller must therefore wait before configuring.
    EXPECT_EQ(controller->state(), CaptureState::stopping);
    settle(*controller);
    // Index 1 and not the front, since the end of the release logs an entry of its own on top of
    // this one.
    EXPECT_EQ(controller->diagnostics()[1].message, "Camera selection changed.");
    EXPECT_EQ(controller->statusMessage(), "Device selection changed. Start preview again.");
}

TEST_F(CaptureControllerTest, CameraRolesAreTrimmedStoredAndRemoved) {
    auto controller = make();
    // Surrounding spaces and the line break are removed before the role is stored, so a role made
    // of blanks alone becomes empty and removes the entry, as the second call shows.
    controller->setSelectedCameraRole("  Overhead \n");
    EXPECT_EQ(controller->selectedCameraRole(), "Overhead");
    // The name is looked up in three steps: the role given to the camera, then the device's own
    // name, then the plain word "Camera" for an identifier that isn't known.
    EXPECT_EQ(controller->positionName("cam-a"), "Overhead");
    EXPECT_EQ(stored(CaptureController::cameraRolesKey).toMap().value("cam-a").toString(), "Overhead");
    controller->setSelectedCameraRole("   ");
    EXPECT_EQ(controller->selectedCameraRole(), "");
    EXPECT_EQ(controller->positionName("cam-a"), "Desk Camera");
    EXPECT_EQ(controller->positionName("cam-unknown"), "Camera");

    backend_->cameraList.clear();
    // The first controller wrote to this file. It is removed so that the validity check at the end
    // can only be satisfied if the second controller saved no roles.
    QFile::remove(settingsFile());
    auto without = make();
    without->setSelectedCameraRole("Overhead");
    EXPECT_TRUE(without->cameraRoles().empty());
    EXPECT_FALSE(stored(CaptureController::cameraRolesKey).isValid()) << "nothing is saved without a camera";
}

TEST_F(CaptureControllerTest, DiagnosticsKeepTheNewestThirty) {
    auto controller = make();
    // Starts with cam-b because cam-a is already selected, so each of the 40 calls is a real
    // change and gets logged. There is no settling in between, which is why the newest entry is
    // still the selection and not the end of a release.
    for (int i = 0; i < 40; ++i) controller->selectCamera(std::string(i % 2 ? "cam-a" : "cam-b"));
    EXPECT_EQ(controller->diagnostics().size(), 30u);
    EXPECT_EQ(controller->diagnostics().front().message, "Camera selection changed.");
}

// --- the session ----------------------------------------------------------

TEST_F(CaptureControllerTest, ConfigureWithoutACameraReportsIt) {
    backend_->cameraList.clear();
    auto controller = make();
    // The helper returns because the completion callback is called here too. A missing camera is
    // reported as deviceUnavailable, not as error, so the message can tell the user to connect one
    // and refresh.
    configure(*controller);
    EXPECT_EQ(controller->state(), CaptureState::deviceUnavailable);
    EXPECT_EQ(controller->statusMessage(), "Capture is not ready.");
    EXPECT_EQ(controller->errorMessage(), "No camera is connected. Connect a camera, then choose Refresh Devices.");
    EXPECT_EQ(controller->diagnostics().front().message, "Configure stopped: no camera is available.");
}

TEST_F(CaptureControllerTest, CameraPermissionDeniedStopsBeforeTheMicrophoneAndTheSession) {
    backend_->cameraStatus = CaptureAuthorizationState::denied;
    backend_->grantCamera = false;
    auto controller = make();
    // A microphone is selected on purpose: without one, a single access request would not prove
    // that the refused camera ended the sequence before the microphone's turn.
    controller->selectMicrophone(std::string("mic-a"));
    settle(*controller);
    // Drops whatever choosing the microphone recorded, so the empty list below speaks for
    // configure() alone.
    backend_->clearCalls();
    configure(*controller);
    EXPECT_EQ(controller->state(), CaptureState::permissionDenied);
    EXPECT_EQ(controller->statusMessage(), "Camera access is blocked.");
    EXPECT_EQ(controller->errorMessage(),
              "Camera access is required to record. Give your account access to the camera (usually by adding it "
              "to the video group), then try again.");
    EXPECT_EQ(backend_->accessRequests.load(), 1) << "the microphone is not asked about";
    EXPECT_EQ(backend_->calls(), std::vector<std::string>{});
}

TEST_F(CaptureControllerTest, MicrophoneRefusedGoesLiveWithoutAudioAndForgetsIt) {
    // Unlike the camera, a refused microphone doesn't stop the session. The controller goes live
    // without sound, explains this in the error message, and removes the stored choice so the next
    // start doesn't ask for it again.
    backend_->microphoneStatus = CaptureAuthorizationState::denied;
    backend_->grantMicrophone = false;
    auto controller = makeLive(true);
    EXPECT_EQ(controller->selectedMicrophoneID(), std::nullopt);
    EXPECT_EQ(controller->statusMessage(), "Live preview ready with no audio.");
    EXPECT_EQ(controller->errorMessage(), "Microphone access was not granted. Capture is configured with no audio.");
    EXPECT_FALSE(stored(CaptureController::preferredMicrophoneKey).isValid());
    // The build request itself carries no microphone, which shows that the refusal was dealt with
    // before the session was built.
    EXPECT_EQ(backend_->locked()->lastRequest->microphoneID, std::nullopt);
}

TEST_F(CaptureControllerTest, LiveSessionReportsItsFormatAndSavesThePreferences) {
    // The rate works out as 30 - 0.03 = 29.97, which is shown rounded as "30 fps". The size
    // differs from the requested 1080p, so the test can tell what was detected from what was asked
    // for.
    backend_->locked()->format = {1280, 720, 1001.0 * 30 / 1001.0 - 0.03, false};
    auto controller = makeLive(true);
    EXPECT_EQ(controller->statusMessage(), "Camera and microphone are live.");
    EXPECT_EQ(controller->detectedResolution(), "1280 \u00D7 720");
    EXPECT_EQ(controller->detectedFrameRate(), "30 fps");
    EXPECT_EQ(controller->diagnostics().front().message, "Session is live at 1280 \u00D7 720, 30 fps.");
    EXPECT_EQ(stored(CaptureController::preferredCameraKey).toString(), "cam-a");
    EXPECT_EQ(stored(CaptureController::preferredMicrophoneKey).toString(), "mic-a");
    // The preference keeps the requested resolution although the camera delivered 1280 by 720.
    // Saving the detected size instead would change the user's choice whenever a camera falls
    // short of it.
    EXPECT_EQ(stored(CaptureController::preferredResolutionKey).toString(), "1080p");
    ASSERT_TRUE(backend_->locked()->lastRequest);
    EXPECT_EQ(backend_->locked()->lastRequest->cameraID, "cam-a");
    EXPECT_EQ(backend_->locked()->lastRequest->frameRate, 30);

    // Configuring again while live rebuilds it.
    backend_->locked()->format = {1920, 1080, 25, false};
    configure(*controller);
    EXPECT_EQ(controller->state(), CaptureState::live);
    EXPECT_EQ(controller->detectedFrameRate(), "25 fps");
}

TEST_F(CaptureControllerTest, BuildFailuresSetTheStateByKind) {
    struct Case {
        std::optional<CaptureError> captureError;
        std::optional<std::string> otherError;
        CaptureState state;
        std::string message;
    };
    // Camera errors of the capture's own kind give deviceUnavailable, as the user can act on the
    // device. Other failures give error and show the backend's text unchanged.
    const std::vector<Case> cases = {
        {CaptureError(CaptureError::Kind::noCamera), std::nullopt, CaptureState::deviceUnavailable,
         "No camera is selected or available."},
        {CaptureError(CaptureError::Kind::cannotAddCamera), std::nullopt, CaptureState::deviceUnavailable,
         "The selected camera could not be added to the capture session."},
        {std::nullopt, "Device or resource busy.", CaptureState::error, "Device or resource busy."},
    };
    for (const Case& c : cases) {
        // Both fields are set on each round, the unused one to empty, so a failure scripted by the
        // previous case doesn't remain in force.
        backend_->locked()->buildCaptureError = c.captureError;
        backend_->locked()->buildError = c.otherError;
        auto controller = make();
        configure(*controller);
        EXPECT_EQ(controller->state(), c.state) << c.message;
        EXPECT_EQ(controller->statusMessage(), "Capture is not ready.");
        EXPECT_EQ(controller->errorMessage(), c.message);
        EXPECT_EQ(controller->diagnostics().front().message, "Session failed: " + c.message);
    }
}

TEST_F(CaptureControllerTest, ConfigureWhileStoppingReturnsAtOnce) {
    auto controller = makeLive();
    // The release is not finished when this returns, which leaves the controller in stopping for
    // the next lines. isConfiguring() is true in that state as well, not just while a session
    // starts.
    controller->stopSession();
    EXPECT_EQ(controller->state(), CaptureState::stopping);
    EXPECT_TRUE(controller->isConfiguring());
    bool done = false;
    controller->configure([&] { done = true; });
    // The callback runs inside the call even though nothing was configured, so a caller waiting
    // for it isn't left hanging. The request isn't queued either: the controller goes on to idle
    // and not to live.
    EXPECT_TRUE(done);
    EXPECT_EQ(controller->state(), CaptureState::stopping);
    settle(*controller);
    EXPECT_EQ(controller->state(), CaptureState::idle);
    EXPECT_EQ(controller->statusMessage(), "Camera is off.");
    EXPECT_EQ(controller->detectedResolution(), "Not active");
    EXPECT_EQ(controller->detectedFrameRate(), "\u2014");
    EXPECT_EQ(controller->audioLevel(), 0);
}

TEST_F(CaptureControllerTest, StopsAreIgnoredDuringATake) {
    auto controller = makeLive();
    // Keeps the fake from ending the take by itself, so the take is still running when the calls
    // below arrive.
    backend_->locked()->finishOnStop = false;
    EXPECT_FALSE(startTake(*controller));
    ASSERT_TRUE(controller->isRecording());
    controller->stopSession();
    controller->pausePreview();
    controller->invalidateConfiguration();
    controller->selectCamera(std::string("cam-b"));
    EXPECT_EQ(controller->state(), CaptureState::live);
}

// Rebuilding or releasing the session would end the take: while it records
// or finishes, configuring, choosing devices, switching cameras and the
// smoke test are refused with the reason, the session is left alone and the
// take is reported when its file is.
TEST_F(CaptureControllerTest, ATakeRefusesConfiguringDeviceChangesAndTheSmokeTestUntilItEnds) {
    auto controller = makeLive(true);
    backend_->locked()->finishOnStop = false;
    std::optional<CaptureResult<fs::path>> take;
    // Uses its own callback because this take is followed to its end: the result must stay empty
    // through the refusals and arrive when the file is reported.
    controller->startRecording("/tmp/take-1.mov", [&](const CaptureResult<fs::path>& r) { take = r; });
    ASSERT_TRUE(controller->isRecording());
    // Removes the build made by makeLive, so that the counts at the end cover only what happened
    // during the take.
    backend_->clearCalls();

    std::optional<CaptureResult<ResolvedCaptureSettings>> smoke;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string refusal;
    };
    const std::string configuring = CaptureController::takeInProgressConfigureMessage;
    const std::string devices = CaptureController::takeInProgressDeviceMessage;
    const std::vector<Case> cases = {
        {"configure",
         [&] {
             // The flag is shared with the callback, so it stays valid for as long as the callback
             // is held, even after this lambda has returned.
             auto done = std::make_shared<bool>(false);
             controller->configure([done] { *done = true; });
             EXPECT_TRUE(*done) << "the refusal ends the call";
         },
         configuring},
        {"choose a camera", [&] { controller->selectCamera(std::string("cam-b")); }, devices},
        {"choose no camera", [&] { controller->selectCamera(std::nullopt); }, devices},
        {"choose no microphone", [&] { controller->selectMicrophone(std::nullopt); }, devices},
        {"switch the camera", [&] { controller->activateCamera(std::string("cam-b")); },
         "Finish the current take before switching cameras."},
        {"smoke test",
         [&] {
             smoke.reset();
             controller->runLocalSmokeTest([&](const CaptureResult<ResolvedCaptureSettings>& r) { smoke = r; });
             // The refusal must arrive before the call returns. The assertion leaves this lambda
             // only, and guards the access on the next line.
             ASSERT_TRUE(smoke.has_value());
             EXPECT_EQ(smoke->error->kind(), CaptureError::Kind::alreadyRecording);
         },
         configuring},
    };
    // Runs the whole table twice, first while the take records and then after the stop. Because
    // finishOnStop is off, the take stays in its finishing phase for the second round, and the
    // controller must refuse just as it did before.
    for (bool finishing : {false, true}) {
        if (finishing) controller->stopRecording();
        for (const Case& c : cases) {
            c.act();
            EXPECT_EQ(controller->state(), CaptureState::live) << c.name;
            EXPECT_FALSE(controller->isSwitchingCamera()) << c.name;
            EXPECT_TRUE(controller->isRecording()) << c.name;
            EXPECT_EQ(controller->isFinishingRecording(), finishing) << c.name;
            EXPECT_EQ(controller->selectedCameraID(), "cam-a") << c.name;
            EXPECT_EQ(controller->selectedMicrophoneID(), "mic-a") << c.name;
            EXPECT_EQ(controller->errorMessage(), c.refusal) << c.name;
        }
    }
    // The refusals wrote to the error message, but the status still tells about the take. A
    // refusal that replaced the status would hide that the file is still being completed.
    EXPECT_EQ(controller->statusMessage(), "Finishing recording\u2026");

    // Ends the take by hand, in place of the fake, with the path it was given. The empty error
    // means success.
    fs::path file = *backend_->locked()->recordingFile;
    backend_->script->callbacks.recordingFinished(file, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return take.has_value(); }));
    EXPECT_TRUE(take->ok());
    // No rebuild, release or camera swap may have reached the session, since each of them would
    // have cut into the running take.
    auto calls = backend_->calls();
    for (const char* call : {"build", "release", "swap cam-b"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 0) << call;

    // Once the take is in, a camera change goes through.
    controller->selectCamera(std::string("cam-b"));
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(controller->state(), CaptureState::stopping);
}

TEST_F(CaptureControllerTest, SwitchingCameras) {
    auto controller = makeLive(true);
    // The live camera again: nothing.
    backend_->clearCalls();
    // Asking for the camera that is already live must not touch the session, since swapping it for
    // itself would interrupt the picture for nothing.
    controller->activateCamera(std::string("cam-a"));
    EXPECT_EQ(backend_->calls(), std::vector<std::string>{});

    bool done = false;
    // While live, the camera is exchanged inside the running session, so the microphone goes on.
    // The switching flag is set before the call returns and cleared by the time the callback runs.
    controller->activateCamera(std::string("cam-b"), [&] { done = true; });
    EXPECT_TRUE(controller->isSwitchingCamera());
    EXPECT_EQ(controller->statusMessage(), "Switching camera position\u2026");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(controller->isSwitchingCamera());
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(controller->statusMessage(), "Camera position switched; microphone remains live.");
    EXPECT_EQ(stored(CaptureController::preferredCameraKey).toString(), "cam-b");

    // A failed swap must leave things as they were: still live, with cam-b selected. The callback
    // runs on failure too, so the selection and the error message tell the outcome, not the
    // callback.
    backend_->locked()->swapError = "The camera is busy.";
    done = false;
    controller->activateCamera(std::string("cam-a"), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(controller->state(), CaptureState::live);
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(controller->statusMessage(), "The previous camera remains live.");
    EXPECT_EQ(controller->errorMessage(), "The camera position could not be selected: The camera is busy.");
    EXPECT_FALSE(controller->isSwitchingCamera());

    // During a take the switch is refused.
    backend_->locked()->finishOnStop = false;
    // Starts a take that stays open, so the refusal comes from the take and not from the swap
    // error still scripted above.
    startTake(*controller);
    controller->activateCamera(std::string("cam-a"));
    EXPECT_EQ(controller->errorMessage(), "Finish the current take before switching cameras.");
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
}

TEST_F(CaptureControllerTest, SwitchingWhileNotLiveChoosesAndConfigures) {
    auto controller = make();
    bool done = false;
    // With no session to swap in, the call selects the camera and then configures. The callback
    // marks the end of both, which includes the release caused by the new selection.
    controller->activateCamera(std::string("cam-b"), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(controller->state(), CaptureState::live);
    EXPECT_EQ(backend_->locked()->lastRequest->cameraID, "cam-b");

    // While a start is under way the choice is not changed behind it.
    controller->stopSession();
    settle(*controller);
    // No callback and no waiting, so the controller is still starting when the next camera is
    // requested. If that request changed the selection now, the session being built for cam-b
    // would no longer match the camera shown as selected.
    controller->configure();
    ASSERT_EQ(controller->state(), CaptureState::starting);
    controller->activateCamera(std::string("cam-a"));
    settle(*controller);
    // settle() has nothing to wait for in the starting state, so the wait for live is made here.
    waitUntil([&] { return controller->state() == CaptureState::live; });
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(backend_->locked()->lastRequest->cameraID, "cam-b");
}

TEST_F(CaptureControllerTest, InterruptionsAndRuntimeErrors) {
    auto controller = makeLive();
    // The session's notices are called directly, which makes their order certain. An interruption
    // ends the live state but isn't an error state.
    controller->sessionWasInterrupted();
    EXPECT_EQ(controller->state(), CaptureState::deviceUnavailable);
    EXPECT_EQ(controller->statusMessage(), "Capture interrupted.");
    EXPECT_EQ(controller->errorMessage(),
              "Capture was interrupted by the system or another app. Existing takes are safe; configure again when the "
              "camera is available.");
    // The end of an interruption doesn't restart the session. Just the status line changes, and
    // the user has to configure again.
    controller->sessionInterruptionEnded();
    EXPECT_EQ(controller->state(), CaptureState::deviceUnavailable);
    EXPECT_EQ(controller->statusMessage(), "The interruption ended. Configure capture to continue.");

    controller->sessionRuntimeError(std::string("Internal data stream error."));
    EXPECT_EQ(controller->state(), CaptureState::error);
    EXPECT_EQ(controller->statusMessage(), "Capture session stopped.");
    EXPECT_EQ(controller->errorMessage(),
              "The capture session stopped: Internal data stream error. Existing takes are safe; configure again to "
              "continue.");
    configure(*controller);
    // Without a reason the message leaves out the colon and the detail, so it still reads as a
    // complete sentence.
    controller->sessionRuntimeError(std::nullopt);
    EXPECT_EQ(controller->errorMessage(),
              "The capture session stopped. Existing takes are safe; configure again to continue.");

    controller->stopSession();
    settle(*controller);
    // A notice can arrive after the session was given up. Acting on it would turn a camera the
    // user switched off into an error, so the state stays idle and the notice is merely logged.
    controller->sessionRuntimeError(std::string("late"));
    EXPECT_EQ(controller->state(), CaptureState::idle);
    EXPECT_EQ(controller->diagnostics().front().message,
              "Ignored a capture runtime notice while the session was being released.");
}

TEST_F(CaptureControllerTest, LosingTheCameraOrMicrophoneWhileLive) {
    auto controller = makeLive(true);
    // The list has to change before the notification, because the notification makes the
    // controller look at the devices again.
    backend_->microphoneList.clear();
    backend_->devicesChanged();
    ASSERT_TRUE(waitUntil([&] { return controller->state() == CaptureState::idle; }));
    EXPECT_EQ(controller->selectedMicrophoneID(), std::nullopt);
    EXPECT_EQ(
        controller->errorMessage(),
        "The selected microphone disconnected. Capture has switched to no audio; configure again before recording.");
    EXPECT_EQ(controller->statusMessage(), "Device selection changed. Start preview again.");

    // Live again, so the wait for idle below can only be met by the loss of the camera. Removing
    // the first entry takes away cam-a, the selected one, and leaves cam-b as the replacement.
    configure(*controller);
    backend_->cameraList.erase(backend_->cameraList.begin());
    backend_->devicesChanged();
    ASSERT_TRUE(waitUntil([&] { return controller->state() == CaptureState::idle; }));
    EXPECT_EQ(controller->selectedCameraID(), "cam-b");
    EXPECT_EQ(controller->errorMessage(),
              "The selected camera disconnected. A different camera is available; configure it before recording.");
}

// --- takes and photos -------------------------------------------------------

TEST_F(CaptureControllerTest, TakeRefusalsInOrder) {
    auto controller = make();
    struct Case {
        std::function<void()> arrange;
        CaptureError::Kind kind;
    };
    // The cases share one controller and build on each other, so their order matters. After the
    // interruption the refusal names it, and the runtime error that follows replaces that state,
    // which brings the answer back to notConfigured.
    std::vector<Case> cases = {
        {[] {}, CaptureError::Kind::notConfigured},
        {[&] { controller->sessionWasInterrupted(); }, CaptureError::Kind::interrupted},
        {[&] { controller->sessionRuntimeError(std::nullopt); }, CaptureError::Kind::notConfigured},
    };
    for (auto& c : cases) {
        c.arrange();
        auto result = startTake(*controller);
        // A refusal is delivered inside the call, and the error is read through this result on the
        // next line.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error->kind(), c.kind);
        EXPECT_FALSE(controller->isRecording());
    }
    configure(*controller);
    backend_->locked()->finishOnStop = false;
    EXPECT_FALSE(startTake(*controller, "/tmp/take-1.mov"));
    // The status changes when the first picture is reported, which may come after startRecording
    // has returned, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return controller->statusMessage() == "Recording\u2026"; }))
        << controller->statusMessage();
    auto again = startTake(*controller, "/tmp/take-2.mov");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->error->description(), "A take is already recording or finishing. Wait before starting another.");
    // The refused second take must not replace the path of the one that is running.
    EXPECT_EQ(controller->currentURL(), fs::path("/tmp/take-1.mov"));
    controller->stopRecording();
    EXPECT_TRUE(controller->isFinishingRecording());
    EXPECT_EQ(controller->statusMessage(), "Finishing recording\u2026");
    // A stopped take still blocks the next one until its file has been reported, which the fake
    // holds back here.
    EXPECT_EQ(startTake(*controller)->error->kind(), CaptureError::Kind::alreadyRecording);
}

// "Recording…" and the take's clock wait for the take's first picture; a
// take whose file could not be closed ends as cut off, not as lost.
TEST_F(CaptureControllerTest, TheTakeStartsAtItsFirstPictureAndACutOffTakeSaysSo) {
    auto controller = makeLive();
    // Holds back the fake's report of the first picture, so the time between the start and that
    // picture can be examined: the take counts as recording, but its clock stands at 0.
    backend_->locked()->pictureOnStart = false;
    std::optional<CaptureResult<fs::path>> result;
    controller->startRecording("/tmp/take-1.mov", [&](const CaptureResult<fs::path>& r) { result = r; });
    EXPECT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->statusMessage(), "Starting recording\u2026");
    EXPECT_FALSE(controller->recordingStartedAt().has_value());
    EXPECT_EQ(controller->recordingSeconds(), 0);

    // The start lies two seconds in the past, so the next check shows that the clock counts from
    // the time in the report and not from the moment the report was handled.
    backend_->script->callbacks.recordingStarted(std::chrono::steady_clock::now() - std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return controller->recordingStartedAt().has_value(); }));
    EXPECT_EQ(controller->statusMessage(), "Recording\u2026");
    EXPECT_GE(controller->recordingSeconds(), 2.0);
    // A second report of a first picture changes nothing.
    auto started = *controller->recordingStartedAt();
    backend_->script->callbacks.recordingStarted(std::chrono::steady_clock::now());
    bool delivered = false;
    // That nothing happens can't be waited for directly. This marker is queued to the controller
    // after the second report; Qt delivers events queued to the same object in order, so once it
    // has run, a report queued before it has been handled too.
    QMetaObject::invokeMethod(
        controller.get(), [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    EXPECT_EQ(*controller->recordingStartedAt(), started);

    backend_->locked()->cutOffOnStop = true;
    controller->stopRecording();
    // Read before the result is in: the clock still shows the take's length while it finishes, and
    // returns to 0 once the take has ended.
    double shown = controller->recordingSeconds();
    EXPECT_GE(shown, 2.0);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // A cut-off take is reported as a failure although its recorded part is kept. Its own error
    // kind lets a caller tell it from a take that holds nothing.
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->kind(), CaptureError::Kind::recordingCutOff);
    EXPECT_EQ(controller->errorMessage(),
              "Recording stopped before it completed: The recording did not finish in time. What it recorded so far "
              "was kept and is recovered as a take.");
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->recordingSeconds(), 0);
}

TEST_F(CaptureControllerTest, CameraLostDuringATakeLeavesTheTakeAndRefusesTheNext) {
    // Leaves cam-a alone, so that losing it later leaves no replacement and the selection becomes
    // empty.
    backend_->cameraList.pop_back();
    auto controller = makeLive();
    backend_->locked()->finishOnStop = false;
    std::optional<CaptureResult<fs::path>> first;
    controller->startRecording("/tmp/take-1.mov", [&](const CaptureResult<fs::path>& r) { first = r; });
    backend_->cameraList.clear();
    backend_->devicesChanged();
    // The selection follows the device change at once, but the session doesn't: it stays live,
    // because releasing it would end the take.
    ASSERT_TRUE(waitUntil([&] { return !controller->selectedCameraID().has_value(); }));
    EXPECT_EQ(controller->errorMessage(), "The selected camera disconnected. Reconnect it before recording.");
    // The running take is not stopped by the device change.
    EXPECT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->state(), CaptureState::live);

    // Lets the fake complete the file on the next stop, which ends the take normally although its
    // camera is no longer listed.
    backend_->locked()->finishOnStop = true;
    controller->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->ok());

    auto next = startTake(*controller, "/tmp/take-2.mov");
    ASSERT_TRUE(next);
    // The loss that was held back during the take now has its effect: a new take is refused for
    // want of a camera, and the session is being released.
    EXPECT_EQ(next->error->kind(), CaptureError::Kind::noCamera);
    EXPECT_EQ(controller->state(), CaptureState::stopping);
    settle(*controller);
    EXPECT_EQ(controller->statusMessage(), "Device selection changed. Start preview again.");
}

TEST_F(CaptureControllerTest, FinishedTakesReportTheFileOrTheError) {
    auto controller = makeLive();
    std::optional<CaptureResult<fs::path>> result;
    controller->startRecording("/tmp/take-1.mov", [&](const CaptureResult<fs::path>& r) { result = r; });
    controller->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->ok());
    EXPECT_EQ(*result->value, fs::path("/tmp/take-1.mov"));
    // The status speaks of verifying because a finished file isn't yet an accepted take; the
    // controller hands over the path and leaves the rest to the callback's owner.
    EXPECT_EQ(controller->statusMessage(), "Recording finished. Verifying the new take\u2026");
    EXPECT_EQ(controller->diagnostics().front().message, "Recording finished.");
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->currentURL(), std::nullopt);

    backend_->locked()->finishError = "No space left on device.";
    result.reset();
    controller->startRecording("/tmp/take-2.mov", [&](const CaptureResult<fs::path>& r) { result = r; });
    controller->stopRecording();
    // The second stop comes while the take may still be finishing and must not reach the session.
    // The count below proves it: two takes with three stop requests make two "stop" calls.
    controller->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->description(), "No space left on device.");
    EXPECT_EQ(controller->errorMessage(), "Recording stopped before it completed: No space left on device.");
    EXPECT_EQ(controller->statusMessage(), "Recording failed. The existing takes were not changed.");
    EXPECT_EQ(controller->diagnostics().front().message, "Recording finished with an error.");
    auto calls = backend_->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 2) << "one stop per take";

    // A take stopped before its first picture holds nothing: it fails with
    // the reason, so that nothing is registered.
    {
        // The handle to the script lives in its own block, so it is gone before the next take
        // begins. The previous error is cleared because this take must fail for being empty and
        // not for the full disk.
        auto script = backend_->locked();
        script->finishError.reset();
        script->emptyOnStop = true;
    }
    // Without this the wait below would be satisfied by the previous take's result.
    result.reset();
    controller->startRecording("/tmp/take-3.mov", [&](const CaptureResult<fs::path>& r) { result = r; });
    controller->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->kind(), CaptureError::Kind::emptyTake);
    EXPECT_EQ(controller->errorMessage(),
              "Recording stopped before it completed: The take was stopped before its first picture, so nothing was "
              "recorded.");
    EXPECT_FALSE(controller->isRecording());
}

TEST_F(CaptureControllerTest, ResolvedSettings) {
    backend_->cameraList.clear();
    backend_->microphoneList.clear();
    // Without devices or a session the device names and the size stay empty. The frame rate is
    // then the requested 30, since no camera has reported one.
    auto none = make();
    ResolvedCaptureSettings empty = none->resolvedSettings();
    EXPECT_EQ(empty.videoDeviceID, std::nullopt);
    EXPECT_EQ(empty.audioDeviceName, std::nullopt);
    EXPECT_EQ(empty.width, std::nullopt);
    EXPECT_EQ(empty.codec, Text("QuickTime movie"));
    EXPECT_EQ(empty.framesPerSecond, 30.0);

    // Replaces the backend with a fresh one that has both device lists again. The first controller
    // keeps the backend it was created with.
    SetUp();
    // Both the size and the rate differ from the request of 1080p at 30 fps, so the settings below
    // can only have come from the live session.
    backend_->locked()->format = {1280, 720, 25, false};
    auto controller = makeLive(true);
    controller->setSelectedCameraRole("Overhead");
    ResolvedCaptureSettings live = controller->resolvedSettings();
    EXPECT_EQ(live.videoDeviceID, Text("cam-a"));
    EXPECT_EQ(live.videoDeviceName, Text("Desk Camera"));
    EXPECT_EQ(live.audioDeviceID, Text("mic-a"));
    EXPECT_EQ(live.audioDeviceName, Text("USB Microphone"));
    EXPECT_EQ(live.cameraRole, Text("Overhead"));
    EXPECT_EQ(live.width, 1280);
    EXPECT_EQ(live.height, 720);
    // The rate the camera really delivers, not the 30 asked for.
    EXPECT_EQ(live.framesPerSecond, 25.0);
}

TEST_F(CaptureControllerTest, PhotoRefusalsAndFailures) {
    auto controller = make();
    std::optional<CaptureResult<std::vector<uint8_t>>> photo;
    // Clears the previous answer first, so after each call the optional holds that request's
    // result or nothing.
    auto take = [&] {
        photo.reset();
        controller->captureHeroPhoto([&](const CaptureResult<std::vector<uint8_t>>& r) { photo = r; });
    };
    take();
    // Refusals are answered inside the call. The failure of a real capture comes later, as the
    // last part shows.
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->error->kind(), CaptureError::Kind::notConfigured);

    configure(*controller);
    // Keeps the take open, so the photo is refused because of the take and not for lack of a
    // session.
    backend_->locked()->finishOnStop = false;
    startTake(*controller);
    take();
    EXPECT_EQ(photo->error->description(), "Finish the current take before capturing a finished dish photo.");
    // The controller with its unfinished take goes first, and then the script is replaced, so the
    // last part starts without the held-back stop and without a running take.
    controller.reset();

    backend_->script = std::make_shared<testing::FakeCaptureSession::Script>();
    // No bytes stand for a camera that answers but delivers no picture, which must be reported as
    // a failure and not passed on as an empty photo.
    backend_->locked()->photo.clear();
    controller = make();
    configure(*controller);
    take();
    // The request was accepted, so the result isn't there yet when the call returns.
    EXPECT_FALSE(photo);
    ASSERT_TRUE(waitUntil([&] { return photo.has_value(); }));
    EXPECT_EQ(photo->error->kind(), CaptureError::Kind::emptyPhoto);
    EXPECT_EQ(controller->errorMessage(), "The photo could not be captured: The camera did not return a usable photo.");
    EXPECT_EQ(controller->statusMessage(), "Photo capture failed.");
    EXPECT_EQ(controller->diagnostics().front().message,
              "Finished dish photo capture failed: The camera did not return a usable photo.");
}

TEST_F(CaptureControllerTest, MeterLevelsAreSmoothed) {
    auto controller = makeLive(true);
    // Each report moves the meter 28 % of the way to the new level. From 0 towards 1.0 that gives
    // 0.28, and the second report adds 0.28 of the remaining 0.72, which makes 0.4816.
    backend_->script->callbacks.level(1.0);
    ASSERT_TRUE(waitUntil([&] { return controller->audioLevel() > 0; }));
    EXPECT_DOUBLE_EQ(controller->audioLevel(), 0.28);
    backend_->script->callbacks.level(1.0);
    // Waits for more than 0.28 because the first report already made the level positive; the
    // earlier condition would pass before the second report was handled.
    ASSERT_TRUE(waitUntil([&] { return controller->audioLevel() > 0.28; }));
    EXPECT_DOUBLE_EQ(controller->audioLevel(), 0.28 + 0.72 * 0.28);
    controller->stopSession();
    settle(*controller);
    // The level is reset with the session and doesn't fade out, since no more reports would arrive
    // to bring it down.
    EXPECT_EQ(controller->audioLevel(), 0);
}

}  // namespace
}  // namespace ovenquill

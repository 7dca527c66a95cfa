// A take on the synthetic camera and microphone is kept whatever happens
// around it: configuring, switching devices or running the camera tests
// while it records or finishes is refused; a take stopped before its first
// picture leaves no file and no marker; leaving the program turns the camera
// off, but only once no take records.

#include "ShellTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillCore/RecordingRecovery.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class CaptureTakeGuard : public SyntheticCaptureShellTest {
protected:
    void SetUp() override {
        SyntheticCaptureShellTest::SetUp();
        startFilming();
        createOpenProject("Tomato Soup");
        if (model->session().project().shotPlan.shots.empty()) model->filming().syncShotPlanWithRecipe();
        ASSERT_FALSE(model->session().project().shotPlan.shots.empty());
        shot = model->session().project().shotPlan.shots.front().id;
        // The selection stays on the shot between takes.
        model->filming().setAdvanceAfterRecording(false);
    }

    void TearDown() override {
        if (model) {
            capture().stopSession();
            waitUntil([&] { return capture().state() == CaptureState::idle; });
        }
        ShellTest::TearDown();
    }

    std::size_t takeCount() const { return model->session().project().takes.size(); }

    void goLive() {
        bool done = false;
        capture().configure([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_EQ(capture().state(), CaptureState::live) << capture().errorMessage().value_or("");
    }

    // Starts a take of the shot; `registered` gets whether it was kept.
    fs::path startTake(std::optional<bool>& registered) {
        model->filming().recordTake(shot, [&registered](bool ok) { registered = ok; });
        EXPECT_TRUE(capture().isRecording()) << model->errorMessage().value_or("");
        return capture().currentURL().value_or(fs::path());
    }

    // Waits until the take has pictures in it.
    void recordAWhile() {
        ASSERT_TRUE(waitUntil([&] { return capture().recordingStartedAt().has_value(); }));
        long long frames = catalog->framesDelivered("synthetic-camera-1");
        ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 10; }));
    }

    bool waitForTheTake(const std::optional<bool>& registered) {
        return waitUntil([&] { return registered.has_value() && !capture().isRecording() && !model->isBusy(); });
    }

    static bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

    // A take stopped at its first picture: registered as a movie that
    // opens, or discarded as empty with no file left; no marker either way.
    void expectOpensOrLeftNothing(bool registered, std::size_t before, const fs::path& movie) {
        if (registered) {
            EXPECT_EQ(takeCount(), before + 1);
            EXPECT_GT(FilmingActions::validatedRecordingDuration(movie), 0.0);
        } else {
            EXPECT_EQ(model->errorMessage(), CaptureError(CaptureError::Kind::emptyTake).description());
            EXPECT_EQ(takeCount(), before);
            EXPECT_FALSE(fs::exists(movie)) << movie;
        }
        EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie))) << movie;
    }

    Uuid shot;
};

// Each of these would rebuild or release the session under the take; they
// are refused while it records and while it finishes, the take goes on and
// is registered, and the choices stay those the take records with.
TEST_F(CaptureTakeGuard, ConfiguringSwitchingOrTestingDuringATakeIsRefusedAndTheTakeIsKept) {
    SyntheticCamera second{"synthetic-camera-2", "Overhead Camera", catalog->cameras().front().formats, "ball"};
    catalog->addCamera(second);
    ASSERT_TRUE(waitUntil([&] { return capture().cameras().size() == 2; }));
    goLive();
    ASSERT_EQ(capture().selectedMicrophoneID(), std::nullopt);
    capture().selectMicrophone(std::string("synthetic-microphone-1"));
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
    goLive();

    std::optional<bool> registered;
    fs::path movie = startTake(registered);
    recordAWhile();

    std::vector<std::optional<CaptureResult<ResolvedCaptureSettings>>> smokeTests;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string refusal;
    };
    const std::string configuring = CaptureController::takeInProgressConfigureMessage;
    const std::string devices = CaptureController::takeInProgressDeviceMessage;
    const std::vector<Case> cases = {
        {"configure", [&] { capture().configure(); }, configuring},
        {"choose a camera", [&] { capture().selectCamera(std::string("synthetic-camera-2")); }, devices},
        {"choose no microphone", [&] { capture().selectMicrophone(std::nullopt); }, devices},
        {"switch the camera", [&] { capture().activateCamera(std::string("synthetic-camera-2")); },
         "Finish the current take before switching cameras."},
        {"the shot's camera", [&] { model->filming().activateCamera(shot, "synthetic-camera-2"); },
         "Finish the current take before switching cameras."},
        {"smoke test",
         [&] {
             smokeTests.emplace_back();
             std::size_t index = smokeTests.size() - 1;
             capture().runLocalSmokeTest(
                 [&smokeTests, index](const CaptureResult<ResolvedCaptureSettings>& r) { smokeTests[index] = r; });
         },
         configuring},
    };
    for (const char* phase : {"recording", "finishing"}) {
        if (std::string(phase) == "finishing") {
            model->filming().stopTake();
            ASSERT_TRUE(capture().isFinishingRecording());
        }
        for (const Case& c : cases) {
            c.act();
            settle();
            EXPECT_TRUE(capture().isRecording()) << phase << ", " << c.name;
            EXPECT_EQ(capture().state(), CaptureState::live) << phase << ", " << c.name;
            EXPECT_EQ(capture().errorMessage(), c.refusal) << phase << ", " << c.name;
            EXPECT_EQ(capture().selectedCameraID(), "synthetic-camera-1") << phase << ", " << c.name;
            EXPECT_EQ(capture().selectedMicrophoneID(), "synthetic-microphone-1") << phase << ", " << c.name;
        }
        // The capture page's test recording is a take of its own: refused.
        model->filming().startDeviceTest();
        EXPECT_EQ(model->filming().deviceTest().message,
                  "Test recording failed: A take is already recording or finishing. Wait before starting another.")
            << phase;
    }

    ASSERT_TRUE(waitForTheTake(registered));
    EXPECT_TRUE(registered.value_or(false)) << model->errorMessage().value_or("");
    ASSERT_EQ(takeCount(), 1u);
    EXPECT_GT(FilmingActions::validatedRecordingDuration(movie), 0.2);
    EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie)));
    EXPECT_EQ(capture().state(), CaptureState::live);
    for (const auto& result : smokeTests) {
        ASSERT_TRUE(result.has_value());
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->error->kind(), CaptureError::Kind::alreadyRecording);
    }

    // Once the take is in, the same calls work again.
    capture().selectCamera(std::string("synthetic-camera-2"));
    EXPECT_EQ(capture().selectedCameraID(), "synthetic-camera-2");
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
    goLive();
}

// A take stopped at once holds no picture: it ends with the reason, and
// neither its file (which would not open) nor its marker is left. One
// stopped at its first picture opens and is registered. A picture can slip
// in between the start and an immediate stop, so the immediate stop is
// tried until one of them ends empty; every one must leave a take that
// opens or nothing at all.
TEST_F(CaptureTakeGuard, ATakeStoppedBeforeItsFirstPictureLeavesNoFileAndNoMarker) {
    goLive();
    const std::string empty = CaptureError(CaptureError::Kind::emptyTake).description();
    int emptyTakes = 0;
    for (int attempt = 0; attempt < 5 && emptyTakes == 0; ++attempt) {
        model->showError(std::nullopt);
        std::size_t before = takeCount();
        std::optional<bool> registered;
        fs::path movie = startTake(registered);
        model->filming().stopTake();
        ASSERT_TRUE(waitForTheTake(registered)) << attempt;
        if (*registered) {
            EXPECT_EQ(takeCount(), before + 1);
            EXPECT_GT(FilmingActions::validatedRecordingDuration(movie), 0.0);
        } else {
            ++emptyTakes;
            EXPECT_EQ(model->errorMessage(), empty);
            EXPECT_EQ(capture().errorMessage(), "Recording stopped before it completed: " + empty);
            EXPECT_EQ(takeCount(), before);
            EXPECT_FALSE(fs::exists(movie)) << movie;
            EXPECT_TRUE(model->session().recordingRecoveryNotices().empty());
        }
        EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie))) << movie;
        ASSERT_EQ(capture().state(), CaptureState::live);
    }
    EXPECT_EQ(emptyTakes, 1);

    // Stopped as its first picture arrives: a take that opens, or (when no
    // sound had come in yet) one discarded as empty.
    model->showError(std::nullopt);
    std::size_t before = takeCount();
    std::optional<bool> registered;
    fs::path movie = startTake(registered);
    ASSERT_TRUE(waitUntil([&] { return capture().recordingStartedAt().has_value(); }));
    model->filming().stopTake();
    ASSERT_TRUE(waitForTheTake(registered));
    expectOpensOrLeftNothing(*registered, before, movie);

    // The next opening would find nothing to recover.
    RecordingRecoveryScan scan = RecordingRecoveryStore::scan(*model->session().projectURL());
    EXPECT_TRUE(scan.recordings.empty());
    EXPECT_TRUE(scan.unreadableMarkerRelativePaths.empty());
}

// Stopped the moment its first picture is in, a take with sound may hold
// no sound yet, and a movie with an empty sound track does not open. Every
// such stop, with and without a microphone, leaves a take that opens or, as
// a take stopped before its first picture, nothing at all.
TEST_F(CaptureTakeGuard, ATakeStoppedAtItsFirstPictureOpensOrLeavesNothing) {
    for (bool microphone : {false, true}) {
        if (microphone) {
            capture().selectMicrophone(std::string("synthetic-microphone-1"));
            ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
        }
        goLive();
        for (int attempt = 0; attempt < 6; ++attempt) {
            SCOPED_TRACE(std::string(microphone ? "with" : "without") + " a microphone, attempt " +
                         std::to_string(attempt));
            model->showError(std::nullopt);
            std::size_t before = takeCount();
            std::optional<bool> registered;
            bool stopped = false;
            auto connection = QObject::connect(&capture(), &CaptureController::recordingChanged, [&] {
                if (stopped || !capture().recordingStartedAt()) return;
                stopped = true;
                model->filming().stopTake();
            });
            fs::path movie = startTake(registered);
            ASSERT_TRUE(waitForTheTake(registered));
            QObject::disconnect(connection);
            ASSERT_TRUE(stopped);
            expectOpensOrLeftNothing(*registered, before, movie);
            EXPECT_TRUE(model->session().recordingRecoveryNotices().empty());
            ASSERT_EQ(capture().state(), CaptureState::live);
        }
    }
}

// Leaving the program turns the camera off at once when no take records;
// during a take (and while the camera starts) it waits for the take to be
// in, unless the program came back meanwhile. The window forwards the
// state.
TEST_F(CaptureTakeGuard, LeavingTheProgramTurnsTheCameraOffOnceNoTakeRecords) {
    goLive();
    view().handleApplicationState(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
    EXPECT_EQ(capture().statusMessage(), "Camera is off.");

    // While the camera starts.
    view().handleApplicationState(Qt::ApplicationActive);
    bool configured = false;
    capture().configure([&] { configured = true; });
    ASSERT_TRUE(capture().isConfiguring());
    view().handleApplicationState(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntil([&] { return configured; }));
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));

    struct Case {
        const char* name;
        bool comesBack;
        CaptureState after;
    };
    const std::vector<Case> cases = {
        {"stays away", false, CaptureState::idle},
        {"comes back during the take", true, CaptureState::live},
    };
    for (const Case& c : cases) {
        view().handleApplicationState(Qt::ApplicationActive);
        goLive();
        std::size_t before = takeCount();
        std::optional<bool> registered;
        startTake(registered);
        recordAWhile();
        view().handleApplicationState(Qt::ApplicationHidden);
        settle();
        EXPECT_TRUE(capture().isRecording()) << c.name;
        EXPECT_EQ(capture().state(), CaptureState::live) << c.name;
        if (c.comesBack) view().handleApplicationState(Qt::ApplicationActive);
        model->filming().stopTake();
        ASSERT_TRUE(waitForTheTake(registered)) << c.name;
        EXPECT_TRUE(registered.value_or(false)) << c.name << ": " << model->errorMessage().value_or("");
        EXPECT_EQ(takeCount(), before + 1) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
        settle();
        EXPECT_EQ(capture().state(), c.after) << c.name;
    }
}

}  // namespace
}  // namespace ovenquill

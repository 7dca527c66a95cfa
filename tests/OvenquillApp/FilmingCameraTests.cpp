// The camera each shot uses, its framing and the finished-dish photo, run by
// the filming part on a scripted capture backend.

#include "CaptureTestSupport.h"
#include "FilmingTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"

#include <QSignalSpy>

#include <algorithm>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::camera;
using testing::FakeCaptureBackend;

class FilmingCameraTest : public FilmingTest {
protected:
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();

    void SetUp() override {
        FilmingTest::SetUp();
        backend->cameraList = {camera("cam-a", "Desk Camera"), camera("cam-b", "Overhead Camera")};
        filming().setCaptureBackend(backend);
        ASSERT_TRUE(waitUntil([&] { return capture().cameras().size() == 2; }, 30000));
        capture().selectCamera(std::string("cam-a"));
        ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }, 30000));
    }

    CaptureController& capture() { return filming().capture(); }

    void goLive() {
        ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }, 30000));
        bool done = false;
        capture().configure([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        ASSERT_EQ(capture().state(), CaptureState::live);
        backend->clearCalls();
    }

    // Runs the work the event loop already holds (a queued camera switch)
    // and waits for the controller to finish what that started.
    void settleCapture() {
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }, 30000));
    }

    // The shot's camera as written in the package.
    CameraIntent cameraOnDisk(const Uuid& shotID) const {
        for (const Shot& shot : onDisk().shotPlan.shots) {
            if (shot.id == shotID) return shot.camera;
        }
        ADD_FAILURE() << "no such shot on disk";
        return {};
    }
    std::optional<std::string> preferredOnDisk(const Uuid& shotID) const {
        auto preferred = cameraOnDisk(shotID).preferredDeviceID;
        return preferred ? std::optional<std::string>(preferred->str()) : std::nullopt;
    }

    void setPreferred(const Uuid& shotID, const std::string& cameraID) {
        model->session().mutateProject([&](ProductionProject& p) {
            for (Shot& shot : p.shotPlan.shots) {
                if (shot.id == shotID) shot.camera.preferredDeviceID = Text(cameraID);
            }
        });
    }

    bool called(const std::string& call) {
        auto calls = backend->calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Takes the photo and waits for its outcome.
    std::optional<bool> takePhoto() {
        std::optional<bool> stored;
        filming().captureFinishedDishPhoto([&](bool ok) { stored = ok; });
        EXPECT_TRUE(waitUntil([&] { return stored.has_value(); }, 30000));
        return stored;
    }
};

TEST_F(FilmingCameraTest, ChoosingACameraSavesItForTheShotAndSwitchesTheLiveSessionAfterQueuedWork) {
    goLive();
    Uuid hook = shotTitled("Hook").id;

    filming().activateCamera(hook, "cam-b");
    // Saved at once; the switch waits for the event loop.
    EXPECT_EQ(preferredOnDisk(hook), "cam-b");
    EXPECT_EQ(model->statusMessage(), "Saved the preferred camera for this shot.");
    EXPECT_EQ(capture().selectedCameraID(), "cam-a");
    settleCapture();
    EXPECT_EQ(capture().selectedCameraID(), "cam-b");
    EXPECT_EQ(capture().state(), CaptureState::live);
    EXPECT_TRUE(called("swap cam-b"));

    // A shot the plan does not hold: nothing saved, nothing switched.
    backend->clearCalls();
    ProductionProject before = onDisk();
    filming().activateCamera(Uuid::random(), "cam-a");
    settleCapture();
    EXPECT_EQ(onDisk(), before);
    EXPECT_EQ(capture().selectedCameraID(), "cam-b");
    EXPECT_TRUE(backend->calls().empty());
}

TEST_F(FilmingCameraTest, TheShotsPreferredCameraIsTakenUpOnlyWhenConnectedAndNotChosenAlready) {
    Uuid hook = shotTitled("Hook").id;
    Uuid outro = shotTitled("Outro").id;
    setPreferred(outro, "cam-gone");

    // No preference, or a camera that is not connected: the choice stays.
    for (const Uuid& shot : {hook, outro, Uuid::random()}) {
        filming().restorePreferredCamera(shot);
        settleCapture();
        EXPECT_EQ(capture().selectedCameraID(), "cam-a");
        EXPECT_EQ(capture().state(), CaptureState::idle);
    }

    // Not live: the preferred camera becomes the choice, and nothing starts.
    setPreferred(hook, "cam-b");
    filming().restorePreferredCamera(hook);
    EXPECT_EQ(capture().selectedCameraID(), "cam-b");
    settleCapture();
    EXPECT_EQ(capture().state(), CaptureState::idle);
    EXPECT_FALSE(called("build"));

    // Live: the session switches once the queued work has run.
    capture().selectCamera(std::string("cam-a"));
    goLive();
    filming().restorePreferredCamera(hook);
    EXPECT_EQ(capture().selectedCameraID(), "cam-a");
    settleCapture();
    EXPECT_EQ(capture().selectedCameraID(), "cam-b");
    EXPECT_EQ(capture().state(), CaptureState::live);
    EXPECT_TRUE(called("swap cam-b"));

    // Already the live camera: nothing is asked of the session.
    backend->clearCalls();
    filming().restorePreferredCamera(hook);
    settleCapture();
    EXPECT_TRUE(backend->calls().empty());
}

TEST_F(FilmingCameraTest, AFinishedFramingChangeIsSavedAsItStands) {
    Uuid hook = shotTitled("Hook").id;
    // While a slider moves nothing is written.
    filming().updateShotCameraFraming(hook, 1.8, std::nullopt, false);
    filming().updateShotCameraFraming(hook, std::nullopt, 2.0, false);
    EXPECT_FALSE(cameraOnDisk(hook).digitalZoomFactor.has_value());

    filming().commitShotCameraFraming(hook);
    CameraIntent saved = cameraOnDisk(hook);
    ASSERT_TRUE(saved.digitalZoomFactor && saved.rotationDegrees);
    EXPECT_DOUBLE_EQ(*saved.digitalZoomFactor, 1.8);
    EXPECT_DOUBLE_EQ(*saved.rotationDegrees, 2.0);
    EXPECT_EQ(onDisk(), project());

    // Back at no zoom and no angle: saved as no framing at all.
    filming().updateShotCameraFraming(hook, 1.0, 0.0, false);
    filming().commitShotCameraFraming(hook);
    EXPECT_FALSE(cameraOnDisk(hook).digitalZoomFactor.has_value());
    EXPECT_FALSE(cameraOnDisk(hook).rotationDegrees.has_value());

    // An unknown shot writes nothing.
    filming().updateShotCameraFraming(hook, 2.0, std::nullopt, false);
    ProductionProject before = onDisk();
    filming().commitShotCameraFraming(Uuid::random());
    EXPECT_EQ(onDisk(), before);
}

TEST_F(FilmingCameraTest, TheFinishedDishPhotoIsStoredAndNamedAfterTheCameraPosition) {
    std::string jpeg = encodedPicture("jpeg");
    backend->locked()->photo.assign(jpeg.begin(), jpeg.end());
    goLive();
    struct Case {
        std::string role;
        std::string status;
    };
    const Case cases[] = {
        {"Overhead", "Captured the finished dish photo with Overhead."},
        {"", "Captured the finished dish photo with Desk Camera."},
    };
    for (const Case& c : cases) {
        capture().setSelectedCameraRole(c.role);
        QSignalSpy changed(&filming(), &FilmingActions::finishedDishPhotoCaptureChanged);
        std::optional<bool> stored;
        filming().captureFinishedDishPhoto([&](bool ok) { stored = ok; });
        EXPECT_TRUE(filming().isCapturingFinishedDishPhoto());
        // One photo at a time: a second press while it is taken does nothing.
        filming().captureFinishedDishPhoto([](bool) { ADD_FAILURE() << "a second photo was taken"; });
        ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }, 30000));
        EXPECT_TRUE(*stored);
        EXPECT_FALSE(filming().isCapturingFinishedDishPhoto());
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(model->statusMessage(), c.status);
        std::vector<std::string> calls = backend->calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "photo"), 1);
        backend->clearCalls();
        ASSERT_TRUE(recipe().featuredImage.has_value());
        EXPECT_TRUE(fs::is_regular_file(package / recipe().featuredImage->relativePath.str()));
        EXPECT_EQ(onDisk(), project());
    }
}

TEST_F(FilmingCameraTest, ARefusedOrFailedPhotoIsReportedAndStoresNothing) {
    // Not live: refused at once.
    EXPECT_EQ(takePhoto(), false);
    EXPECT_EQ(model->errorMessage(), "Configure the camera before recording.");
    EXPECT_FALSE(filming().isCapturingFinishedDishPhoto());

    // The camera fails to deliver.
    goLive();
    backend->locked()->photoError = "the sensor is busy";
    EXPECT_EQ(takePhoto(), false);
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_NE(model->errorMessage()->find("the sensor is busy"), std::string::npos) << *model->errorMessage();
    EXPECT_FALSE(filming().isCapturingFinishedDishPhoto());

    // The camera returns bytes that are no picture.
    backend->locked()->photoError.reset();
    model->showError(std::nullopt);
    EXPECT_EQ(takePhoto(), false);
    EXPECT_TRUE(model->errorMessage().has_value());

    EXPECT_FALSE(recipe().featuredImage.has_value());
    EXPECT_FALSE(onDisk().recipe.featuredImage.has_value());
    EXPECT_TRUE(filesIn(package / "media" / "recipe-images").empty());
}

TEST_F(FilmingCameraTest, APhotoThatArrivesAfterTheProjectWasSwitchedIsStoredNowhere) {
    goLive();
    fs::path first = package;
    std::optional<bool> stored;
    filming().captureFinishedDishPhoto([&](bool ok) { stored = ok; });
    // The still comes back through the event loop: the cook opens another
    // recipe before it does.
    ASSERT_TRUE(model->session().createProject("Pea Soup", projectsFolder));
    ASSERT_NE(*model->session().projectURL(), first);
    ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }, 30000));
    EXPECT_FALSE(*stored);
    EXPECT_EQ(model->statusMessage(), "The finished dish photo was not stored: its recipe project is no longer open.");
    EXPECT_FALSE(recipe().featuredImage.has_value());
    EXPECT_FALSE(ProjectPackageStore::load(first).recipe.featuredImage.has_value());
    EXPECT_FALSE(ProjectPackageStore::load(*model->session().projectURL()).recipe.featuredImage.has_value());
    EXPECT_FALSE(filming().isCapturingFinishedDishPhoto());
}

}  // namespace
}  // namespace ovenquill

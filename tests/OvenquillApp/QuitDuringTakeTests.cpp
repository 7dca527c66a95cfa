// Ending the program during a take on the synthetic camera and microphone
// keeps the take whole: closing the window (Quit, the close box, a signal)
// stops it as Stop Take does and closes once it is registered, and a studio
// torn down under a running take finishes its file, which the next opening
// recovers at its full length.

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

class QuitDuringTake : public SyntheticCaptureShellTest {
protected:
    void SetUp() override {
        SyntheticCaptureShellTest::SetUp();
        startFilming();
        package = createOpenProject("Tomato Soup");
        if (model->session().project().shotPlan.shots.empty()) model->filming().syncShotPlanWithRecipe();
        ASSERT_FALSE(model->session().project().shotPlan.shots.empty());
        shot = model->session().project().shotPlan.shots.front().id;
        model->filming().setAdvanceAfterRecording(false);
    }

    void TearDown() override {
        if (model && model->filming().isTakeUnderWay()) {
            model->filming().stopTake();
            waitUntil([&] { return !model->filming().isTakeUnderWay(); });
        }
        ShellTest::TearDown();
    }

    void goLive() {
        bool done = false;
        capture().configure([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_EQ(capture().state(), CaptureState::live) << capture().errorMessage().value_or("");
    }

    // Records a take of the shot for about `seconds` of pictures; returns
    // its file.
    fs::path recordFor(double seconds, std::optional<bool>& registered) {
        model->filming().recordTake(shot, [&registered](bool ok) { registered = ok; });
        EXPECT_TRUE(capture().isRecording()) << model->errorMessage().value_or("");
        fs::path movie = capture().currentURL().value_or(fs::path());
        EXPECT_TRUE(waitUntil([&] { return capture().recordingStartedAt().has_value(); }));
        EXPECT_TRUE(waitUntil([&] { return capture().recordingSeconds() >= seconds; }));
        return movie;
    }

    static bool waitUntil(const std::function<bool()>& condition, int milliseconds = 30000) {
        return QTest::qWaitFor(condition, milliseconds);
    }

    fs::path package;
    Uuid shot;
};

TEST_F(QuitDuringTake, ClosingTheWindowFinishesAndRegistersTheTakeFirst) {
    goLive();
    std::optional<bool> registered;
    fs::path movie = recordFor(2.5, registered);
    const double recorded = capture().recordingSeconds();

    // The close waits for the take: the window stays until it is in.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(capture().isFinishingRecording());
    EXPECT_EQ(model->statusMessage(), "Finishing the take before quitting\u2026");
    // A second request while it finishes changes nothing.
    EXPECT_FALSE(window->close());

    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(registered.value_or(false)) << model->errorMessage().value_or("");
    ASSERT_EQ(model->session().project().takes.size(), 1u);
    const Take& take = model->session().project().takes.front();
    EXPECT_NEAR(take.duration.seconds(), recorded, 0.2);
    EXPECT_NEAR(FilmingActions::validatedRecordingDuration(movie), recorded, 0.2);
    EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie)));
    // The take is saved with the project the close wrote.
    EXPECT_EQ(ProjectPackageStore::load(package).takes.size(), 1u);
}

TEST_F(QuitDuringTake, AStudioTornDownDuringATakeLeavesItWholeForTheNextOpening) {
    goLive();
    std::optional<bool> registered;
    fs::path movie = recordFor(2.0, registered);
    const double recorded = capture().recordingSeconds();

    // As when the program ends without a window to close: the model goes
    // with the take still recording.
    window.reset();
    model.reset();
    ASSERT_TRUE(fs::exists(movie));
    EXPECT_TRUE(fs::exists(RecordingRecoveryStore::markerURL(movie)));
    // Finished, not cut: the file is a movie of the whole take.
    EXPECT_NEAR(FilmingActions::validatedRecordingDuration(movie), recorded, 0.3);

    model = makeModel();
    model->session().openProject(package);
    ASSERT_TRUE(waitUntil([&] { return model->session().project().takes.size() == 1 && !model->isBusy(); }));
    EXPECT_NEAR(model->session().project().takes.front().duration.seconds(), recorded, 0.3);
    EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(movie)));
}

}  // namespace
}  // namespace ovenquill

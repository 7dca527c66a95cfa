// The status bar speaks of what the cook is doing now: an informational
// sentence ends when its time is up or another workspace or page comes on
// screen; "Action failed." stays until a new message replaces it, and a
// message of running work stays while the work runs.

#include "OvenquillApp/StudioModelTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace ovenquill {
namespace {

using Workspace = StudioModel::Workspace;

TEST(StatusMessageLifetime, OnlyInformationalSentencesAreTransient) {
    struct Case {
        const char* status;
        bool transient;
    };
    const Case cases[] = {
        {"Added the finished-dish photo.", true},
        {"Save the recipe project before adding audio.", true},
        {"Action failed.", false},
        {"Create a project to begin.", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StudioModel::isTransientStatus(c.status), c.transient) << c.status;
    EXPECT_EQ(StudioModel::restingStatus(false), "Create a project to begin.");
    EXPECT_EQ(StudioModel::restingStatus(true), "");
}

class StatusLifetimeTest : public StudioModelTest {
protected:
    std::unique_ptr<StudioModel> model = makeModel();

    QTimer* lifetime() { return model->findChild<QTimer*>("status.lifetime"); }
    // Lets the event loop turn, as it does between two clicks of the cook.
    static void nextTurn() { QCoreApplication::processEvents(); }
};

TEST_F(StatusLifetimeTest, AnInformationalSentenceEndsWithItsTime) {
    ASSERT_NE(lifetime(), nullptr);
    EXPECT_FALSE(lifetime()->isActive()) << "the resting text has no lifetime";
    model->showStatus("Added the finished-dish photo.");
    EXPECT_TRUE(lifetime()->isActive());
    EXPECT_EQ(lifetime()->interval(), StudioModel::statusLifetimeMilliseconds);
    EXPECT_TRUE(lifetime()->isSingleShot());
    model->expireStatus();
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
    EXPECT_FALSE(lifetime()->isActive());

    // With a package open the bar rests empty.
    ASSERT_TRUE(model->session().createProject("Weeknight Dal", projectsFolder));
    ASSERT_TRUE(StudioModel::isTransientStatus(model->statusMessage())) << model->statusMessage();
    model->expireStatus();
    EXPECT_EQ(model->statusMessage(), "");
}

TEST_F(StatusLifetimeTest, MovingToAnotherPageEndsAnEarlierSentenceButNotTheOperationsOwn) {
    model->showStatus("Added the finished-dish photo.");
    nextTurn();
    model->navigation().setSelection(Workspace::recipe);
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");

    // An operation that reports and then changes the page keeps its report.
    model->showStatus("Opened Weeknight Dal.");
    model->navigation().setSelection(Workspace::video);
    EXPECT_EQ(model->statusMessage(), "Opened Weeknight Dal.");
    nextTurn();
    model->pageChanged();
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
}

TEST_F(StatusLifetimeTest, AFailureStaysUntilANewMessageReplacesIt) {
    model->fail(std::string("The disk is full."));
    EXPECT_FALSE(lifetime()->isActive());
    nextTurn();
    model->navigation().setSelection(Workspace::settings);
    model->expireStatus();
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    model->dismissError();
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    model->showStatus("Saved.");
    EXPECT_TRUE(lifetime()->isActive());
}

TEST_F(StatusLifetimeTest, RunningWorkKeepsItsMessageAndItsTimeStartsWhenTheWorkEnds) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    StudioJob* job = model->startJob<int>(
        "Checking", JobScope::application,
        [gate](std::stop_token stop, const JobProgress&) {
            std::unique_lock lock(gate->mutex);
            gate->changed.wait(lock, stop, [&] { return gate->open; });
            return 0;
        },
        [](int) {});
    model->showStatus("Checking the webpage…");
    nextTurn();
    model->expireStatus();
    model->navigation().setSelection(Workspace::media);
    EXPECT_EQ(model->statusMessage(), "Checking the webpage…");

    QSignalSpy ended(job, &StudioJob::ended);
    lifetime()->stop();
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(lifetime()->isActive()) << "the message lives its full time after the work";
    model->expireStatus();
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
}

}  // namespace
}  // namespace ovenquill

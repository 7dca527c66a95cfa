// Jobs of the studio model: results, failures and stops arrive on the main
// thread in order, the model counts running jobs, and open-project work is
// dropped when its project is no longer open.

#include "OvenquillApp/StudioModelTestSupport.h"

#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace ovenquill {
namespace {

// A gate the work waits at until the test opens it (or the job is stopped).
struct Gate {
    std::mutex mutex;
    // The wait that takes a stop token exists only on condition_variable_any, not on
    // std::condition_variable.
    std::condition_variable_any changed;
    bool open = false;

    // The flag changes under the mutex, so a waiter that has just found the gate closed cannot
    // miss the notification. The gate stays open afterwards, so releasing it before the work
    // reaches wait() works too.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    // False when the stop came first.
    bool wait(std::stop_token stop) {
        std::unique_lock lock(mutex);
        // The wait returns the predicate's last value, so a gate already open gives true even when
        // a stop has been requested as well.
        return changed.wait(lock, stop, [this] { return open; });
    }
};

using Work = std::function<int(std::stop_token, const JobProgress&)>;

class StudioJobTest : public StudioModelTest {
protected:
    std::unique_ptr<StudioModel> model = makeModel();
    std::vector<std::string> events;

    // Starts a job on the model and logs what it reports into events as text, so a test can
    // compare the whole sequence at once. The handlers are connected after the work may already be
    // running. Nothing is lost by that, because reports reach the main thread through its event
    // loop, which does not run before start() returns.
    StudioJob* start(Work work, JobScope scope = JobScope::application) {
        StudioJob* job = model->startJob<int>(
            "Test", scope, std::move(work), [this](int value) { events.push_back("result " + std::to_string(value)); });
        QObject::connect(job, &StudioJob::progressChanged, [this](double fraction) {
            // The cast cuts off the fraction of a percent: 0.25 is logged as 25 and 1.0 as 100.
            events.push_back("progress " + std::to_string(static_cast<int>(fraction * 100)));
        });
        QObject::connect(job, &StudioJob::finished, [this] { events.push_back("finished"); });
        QObject::connect(job, &StudioJob::failed,
                         [this](const QString& message) { events.push_back("failed " + message.toStdString()); });
        QObject::connect(job, &StudioJob::cancelled, [this] { events.push_back("cancelled"); });
        QObject::connect(job, &StudioJob::ended, [this] { events.push_back("ended"); });
        return job;
    }

    // Runs the event loop until the job ends, or gives up after ten seconds. The spy sees only
    // signals sent after it is made, so a job whose end was already delivered makes this return
    // false.
    static bool waitForEnd(StudioJob* job) {
        QSignalSpy ended(job, &StudioJob::ended);
        return ended.wait(10000);
    }
};

TEST_F(StudioJobTest, AResultArrivesAfterItsProgressInOrder) {
    StudioJob* job = start([](std::stop_token, const JobProgress& progress) {
        progress(0.25);
        progress(0.1);  // going back is ignored
        progress(7.0);  // clamped to the whole
        return 42;
    });
    EXPECT_TRUE(model->isBusy());
    ASSERT_TRUE(waitForEnd(job));
    // Progress may be thinned out to a few reports a second, but whatever
    // arrives comes before the result, rises, and ends at the whole.
    ASSERT_GE(events.size(), 4u);
    // Only the last four events are certain. If the report of 0.25 also gets through there are
    // five, and the loop below checks the one in front.
    std::vector<std::string> tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"progress 100", "result 42", "finished", "ended"}));
    for (std::size_t i = 0; i + 4 < events.size(); ++i) EXPECT_EQ(events[i], "progress 25");
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(model->jobs().empty());
}

TEST_F(StudioJobTest, AFailureShowsItsMessageAndACancellationDoesNot) {
    // The return type is spelled out because a lambda that only throws would be deduced as void
    // and would not fit Work.
    StudioJob* failing =
        start([](std::stop_token, const JobProgress&) -> int { throw std::runtime_error("The disk is full."); });
    ASSERT_TRUE(waitForEnd(failing));
    EXPECT_EQ(events, (std::vector<std::string>{"failed The disk is full.", "ended"}));
    EXPECT_EQ(model->errorMessage(), std::optional<std::string>("The disk is full."));
    EXPECT_EQ(model->statusMessage(), "Action failed.");

    events.clear();
    // Clears the first failure's message, so the last check proves that a cancellation sets none
    // of its own.
    model->dismissError();
    StudioJob* stopped = start([](std::stop_token, const JobProgress&) -> int { throw CancellationError(); });
    ASSERT_TRUE(waitForEnd(stopped));
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "ended"}));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(StudioJobTest, CancelEndsTheJobAtOnceAndDropsALateResult) {
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> sawStop = false;
    // The gate is never released here, so only the stop from cancel() can end the wait. Capturing
    // sawStop by reference works because the test waits for the thread pool before it returns.
    StudioJob* job = start([gate, &sawStop](std::stop_token stop, const JobProgress&) {
        sawStop = !gate->wait(stop);
        return 1;
    });
    QSignalSpy ended(job, &StudioJob::ended);
    job->cancel();
    // No event has been processed since cancel(), so the signals must have been sent from inside
    // that call.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "ended"}));
    EXPECT_FALSE(model->isBusy());
    // Lets the worker return its 1 and then delivers whatever it posted. Without both steps the
    // unchanged event list would prove nothing about a late result.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "ended"}));
}

TEST_F(StudioJobTest, OneJobEndingNeverHidesAnotherThatStillRuns) {
    auto firstGate = std::make_shared<Gate>();
    auto secondGate = std::make_shared<Gate>();
    QSignalSpy busy(model.get(), &StudioModel::isBusyChanged);
    StudioJob* first =
        start([firstGate](std::stop_token stop, const JobProgress&) { return firstGate->wait(stop) ? 1 : 0; });
    StudioJob* second =
        start([secondGate](std::stop_token stop, const JobProgress&) { return secondGate->wait(stop) ? 2 : 0; });
    EXPECT_EQ(model->jobs(), (std::vector<StudioJob*>{first, second}));
    // Two jobs were started but the signal came once: it marks the change between idle and busy,
    // not the number of jobs. The second signal comes when the last job ends.
    EXPECT_EQ(busy.count(), 1);

    firstGate->release();
    ASSERT_TRUE(waitForEnd(first));
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(model->jobs(), std::vector<StudioJob*>{second});
    EXPECT_EQ(busy.count(), 1);

    secondGate->release();
    ASSERT_TRUE(waitForEnd(second));
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(StudioJobTest, OpenProjectWorkIsDroppedWhenItsProjectIsNoLongerOpen) {
    // No project open: nothing to work for.
    StudioJob* orphan = start([](std::stop_token, const JobProgress&) { return 1; }, JobScope::openProject);
    ASSERT_TRUE(waitForEnd(orphan));
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "ended"}));

    ASSERT_TRUE(model->session().createProject("Flatbread", projectsFolder));
    // In the first pass Flatbread stays open and the 7 is delivered. In the second, another
    // project opens while the work is held at the gate, so the job no longer belongs to the open
    // project.
    for (bool switchProject : {false, true}) {
        SCOPED_TRACE(switchProject);
        events.clear();
        auto gate = std::make_shared<Gate>();
        StudioJob* job = start([gate](std::stop_token stop, const JobProgress&) { return gate->wait(stop) ? 7 : 0; },
                               JobScope::openProject);
        if (switchProject) {
            ASSERT_TRUE(model->session().createProject("Second Bread", projectsFolder));
        }
        gate->release();
        // The spy inside is made after the switch, so the cancellation has to arrive through the
        // event loop and not during createProject().
        ASSERT_TRUE(waitForEnd(job));
        std::vector<std::string> expected = switchProject ? std::vector<std::string>{"cancelled", "ended"}
                                                          : std::vector<std::string>{"result 7", "finished", "ended"};
        EXPECT_EQ(events, expected);
    }
}

TEST_F(StudioJobTest, DestroyingTheModelStopsItsWork) {
    auto gate = std::make_shared<Gate>();
    // Shared with the work, because the worker may still be running after the model is gone.
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    start([gate, sawStop](std::stop_token stop, const JobProgress&) {
        *sawStop = !gate->wait(stop);
        return 0;
    });
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(*sawStop);
    // Destroying the model is silent: not even "cancelled" reaches the handlers, unlike an
    // explicit cancel().
    EXPECT_TRUE(events.empty());
}

TEST_F(StudioJobTest, StoppingAllWorkWaitsForEveryJobAndLeavesLaterJobsAlone) {
    // What runs at the end of the program: running work sees the stop and
    // has returned when the call does, with no event processed in between.
    auto gate = std::make_shared<Gate>();
    auto stopped = std::make_shared<std::atomic<int>>(0);
    auto returned = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i) {
        start([gate, stopped, returned](std::stop_token stop, const JobProgress&) {
            if (!gate->wait(stop)) ++*stopped;
            ++*returned;
            return 0;
        });
    }
    // Work of a job already deleted (its project closed) is waited for too.
    auto orphanReturned = std::make_shared<std::atomic<bool>>(false);
    auto orphan = std::make_unique<StudioJob>("Orphan");
    // Started directly and not through start(), so none of its signals are logged in events.
    orphan->start<int>(
        [gate, orphanReturned](std::stop_token stop, const JobProgress&) {
            (void)gate->wait(stop);
            *orphanReturned = true;
            return 0;
        },
        [](int) {}, {});
    // Deletes the job while its work still waits at the gate. stopAllAndWait() must therefore keep
    // track of running work apart from the job objects.
    orphan.reset();

    StudioJob::stopAllAndWait();
    EXPECT_EQ(*stopped, 2);
    EXPECT_EQ(*returned, 2);
    EXPECT_TRUE(*orphanReturned);

    // The work has returned, but the model learns of it only when events run. Each job then logs
    // its own pair, with "ended" right after "cancelled".
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }, 10000));
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "ended", "cancelled", "ended"}));

    events.clear();
    // A job started after the stop must get a fresh token. If the stop request stuck, this wait
    // would return false and no 7 would arrive.
    auto later = std::make_shared<Gate>();
    StudioJob* job = start([later](std::stop_token stop, const JobProgress&) { return later->wait(stop) ? 7 : 0; });
    later->release();
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(events, (std::vector<std::string>{"result 7", "finished", "ended"}));
}

}  // namespace
}  // namespace ovenquill

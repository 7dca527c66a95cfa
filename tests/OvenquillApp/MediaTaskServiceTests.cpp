// The media-task service: results arrive on the main thread in order, one run
// serves a key, a withdrawn or replaced request never lands, the threads keep
// to their budget and to one while an export runs, and the result cache keeps
// to its bytes.

#include "OvenquillApp/EventLoopWait.h"
#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillCore/Cancellation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ovenquill {
namespace {

// Gates fake work waits at until the test opens them (or the run is stopped).
// Starting and stopping wake the test's event loop.
struct Gates {
    // Guards the three lists below, which worker threads and the test both use. isOpen() reads
    // without locking, so its caller must hold this already; locking it there again would
    // deadlock.
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token; a plain condition_variable
    // has no such wait.
    std::condition_variable_any changed;
    // Names are added and not taken out, so a gate stays open once released, also for work that
    // starts later.
    std::vector<std::string> open;
    std::vector<std::string> started;
    std::vector<std::string> stopped;

    // The lock is dropped before notifying so that woken threads can take it straight away. All
    // are woken because work waiting for different names shares one condition, and waking a single
    // thread might pick the wrong one.
    void release(const std::string& name) {
        {
            std::lock_guard lock(mutex);
            open.push_back(name);
        }
        changed.notify_all();
    }
    // The name "*" opens every gate, including those of work that has not started.
    void releaseAll() { release("*"); }
    bool isOpen(const std::string& name) const {
        return std::find(open.begin(), open.end(), name) != open.end() ||
               std::find(open.begin(), open.end(), "*") != open.end();
    }
    std::size_t startedCount() {
        std::lock_guard lock(mutex);
        return started.size();
    }
    std::vector<std::string> startedNames() {
        std::lock_guard lock(mutex);
        return started;
    }
    // Fake work: note the start, wait for the gate, return the name.
    std::function<std::string(std::stop_token)> work(const std::string& name) {
        // The work keeps a pointer to this object, so the gates have to outlive every run. Tests
        // therefore declare their gates before the service, which is then destroyed first.
        return [this, name](std::stop_token stop) {
            {
                // The start is noted before the wait, so the count tells how many runs have got
                // hold of a thread, even while their gates are closed. The inner block gives the
                // lock back before it is taken again below.
                std::lock_guard lock(mutex);
                started.push_back(name);
            }
            // Posts an empty call to the main thread. It does nothing itself, but it wakes the
            // event loop so a waiting test checks its condition again.
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::QueuedConnection);
            std::unique_lock lock(mutex);
            // Gives false only if a stop was asked for while the gate is still closed; with the
            // gate open the work finishes normally, stop or not. Tests that expect a stop must
            // therefore see it before they open the gates.
            if (!changed.wait(lock, stop, [&] { return isOpen(name); })) {
                // The wait returns with the lock held again, so the list can be changed here.
                stopped.push_back(name);
                QMetaObject::invokeMethod(
                    qApp, [] {}, Qt::QueuedConnection);
                throw CancellationError();
            }
            return name;
        };
    }
};

class MediaTaskServiceTest : public ::testing::Test {
protected:
    Gates gates;
    // Needs no lock: it is filled by the result callbacks, which run on the main thread, the same
    // thread that runs the tests.
    std::vector<std::string> delivered;
    std::vector<QThread*> deliveryThreads;

    // The key defaults to the name, and the work returns the name, so a delivered value tells
    // which request it answers. The caller has to hold on to the ticket, since resetting it
    // withdraws the request.
    MediaTicket ask(MediaTaskService& service, const std::string& name, MediaRequest request = {}) {
        if (request.key.isEmpty()) request.key = QString::fromStdString(name);
        return service.request<std::string>(request, gates.work(name), [this](const std::string& value) {
            delivered.push_back(value);
            deliveryThreads.push_back(QThread::currentThread());
        });
    }
    // Results reach the main thread through its event loop, so a test has to keep events running
    // while it waits; simply sleeping would hold the results back.
    bool waitFor(const std::function<bool()>& condition) { return testing::waitForEvents(condition, 10000); }

    ~MediaTaskServiceTest() override { gates.releaseAll(); }
};

// There is one preview thread in every budget, so the most that can run at once is the interactive
// number plus one. The default cache, 1 << 20 bytes, is large enough that tests not about its size
// lose nothing from it.
MediaTaskService::Budget threads(int interactive, std::size_t cacheBytes = 1 << 20) {
    MediaTaskService::Budget budget;
    budget.interactiveThreads = interactive;
    budget.previewThreads = 1;
    budget.cacheBytes = cacheBytes;
    return budget;
}

TEST_F(MediaTaskServiceTest, ResultsArriveOnTheMainThreadInTheOrderTheRunsEnd) {
    MediaTaskService service(threads(1));
    MediaTicket a = ask(service, "a");
    // The single thread must be busy with a before the rest are asked for; otherwise one of them
    // could start first and the order would be a matter of luck.
    ASSERT_TRUE(waitFor([&] { return gates.startedCount() == 1; }));
    // Waiting behind a: two plain requests in the order asked, a higher
    // priority one before them, and newest-first ones before the plain ones.
    MediaTicket b = ask(service, "b");
    MediaTicket c = ask(service, "c");
    // The number 5 is the priority, against 0 for the others; the true in the two requests below
    // asks for newest first.
    MediaTicket urgent = ask(service, "urgent", MediaRequest{"urgent", MediaLane::interactive, 5});
    MediaTicket card1 = ask(service, "card1", MediaRequest{"card1", MediaLane::interactive, 0, true});
    MediaTicket card2 = ask(service, "card2", MediaRequest{"card2", MediaLane::interactive, 0, true});
    EXPECT_TRUE(delivered.empty()) << "nothing is delivered before its run ends";
    gates.releaseAll();
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 6; }));
    // The priority puts urgent ahead, then the newest-first pair comes out reversed, card2 before
    // card1, and the plain ones keep the order b, c.
    EXPECT_EQ(gates.startedNames(), (std::vector<std::string>{"a", "urgent", "card2", "card1", "b", "c"}));
    // One thread runs everything, so the runs end in the order they started and the results must
    // follow it.
    EXPECT_EQ(delivered, gates.startedNames());
    for (QThread* thread : deliveryThreads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(a.isPending());
    EXPECT_EQ(service.pendingCount(), 0u);
}

TEST_F(MediaTaskServiceTest, OneRunServesAKeyAndItsCachedResultComesAtOnce) {
    MediaTaskService service(threads(2));
    MediaTicket first = ask(service, "still");
    // The gate is still closed, so the first run can't have ended: this request joins a run in
    // progress and doesn't find a cached result.
    MediaTicket second = ask(service, "still");
    gates.releaseAll();
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 2; }));
    EXPECT_EQ(service.runCount(), 1u);
    EXPECT_EQ(service.cached<std::string>("still"), "still");
    EXPECT_FALSE(service.cached<int>("still")) << "another type is not this result";

    // Cached: delivered before request() returns, without a run.
    MediaTicket third = ask(service, "still");
    // There is no wait in between, so the value must have come during the call itself.
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_FALSE(third.isPending());
    EXPECT_EQ(service.runCount(), 1u);

    // Not kept when the request says so.
    MediaTicket once = ask(service, "once", MediaRequest{"once", MediaLane::interactive, 0, false, false});
    ASSERT_TRUE(waitFor([&] { return delivered.size() == 4; }));
    EXPECT_FALSE(service.cached<std::string>("once"));
}

TEST_F(MediaTaskServiceTest, AWithdrawnOrReplacedRequestNeverLands) {
    struct Case {
        const char* name;
        bool running;      // withdrawn while its run works (else while queued)
        bool replace;      // replaced by a request for another key (else dropped)
        bool sharedByTwo;  // another ticket waits for the same key
    };
    const Case cases[] = {
        {"queued, dropped", false, false, false},
        {"queued, replaced", false, true, false},
        {"running, dropped", true, false, false},
        {"running, replaced", true, true, false},
        {"running, still wanted by another ticket", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh gates and results for each case, declared before the service so that they still
        // exist while the service ends its threads.
        Gates local;
        std::vector<std::string> got;
        MediaTaskService service(threads(1));
        auto request = [&](const std::string& name) {
            return service.request<std::string>(MediaRequest{QString::fromStdString(name)}, local.work(name),
                                                [&got](const std::string& value) { got.push_back(value); });
        };
        MediaTicket blocker;
        // Takes the only thread, which keeps "old" in the queue until it is withdrawn.
        if (!c.running) blocker = request("blocker");
        MediaTicket ticket = request("old");
        MediaTicket other;
        if (c.sharedByTwo) other = request("old");
        if (c.running) {
            // Without this wait the request might still be queued when it is withdrawn, and the
            // case would test the wrong situation.
            ASSERT_TRUE(waitFor([&] { return local.startedCount() == 1; }));
        }

        // Assigning a new request to the ticket withdraws the one it held, just as reset does.
        if (c.replace)
            ticket = request("new");
        else
            ticket.reset();
        // A replaced ticket is pending again, now for "new", so this check fits the dropped cases
        // only.
        if (!c.replace) {
            EXPECT_FALSE(ticket.isPending());
        }
        // A run that another ticket still wants must not be stopped, so there is no stop to wait
        // for in the shared case. In the others the stop has to be seen while the gate is closed,
        // before releaseAll below.
        if (c.running && !c.sharedByTwo) {
            // The run sees its stop token.
            ASSERT_TRUE(waitFor([&] {
                std::lock_guard lock(local.mutex);
                return !local.stopped.empty();
            }));
        }
        local.releaseAll();
        service.waitForIdle();
        // Built in the order the runs end. For "queued, replaced" it is blocker, new; for
        // "running, dropped" it stays empty.
        std::vector<std::string> expected;
        if (!c.running) expected.push_back("blocker");
        if (c.sharedByTwo) expected.push_back("old");
        if (c.replace) expected.push_back("new");
        EXPECT_EQ(got, expected);
        if (!c.running) {
            const auto started = local.startedNames();
            EXPECT_EQ(std::count(started.begin(), started.end(), "old"), 0) << "a dropped queued run never starts";
        }
        if (!c.sharedByTwo) {
            EXPECT_FALSE(service.cached<std::string>("old").has_value());
        }
    }
}

TEST_F(MediaTaskServiceTest, AResultForAProjectNoLongerOpenIsDropped) {
    MediaTaskService service(threads(2));
    MediaRequest bound{"take thumbnail"};
    // Ties this request to the open project; the "card" request lacks the flag and must survive
    // the project change.
    bound.openProject = true;
    MediaTicket project = ask(service, "take thumbnail", bound);
    MediaTicket application = ask(service, "card");
    // Both runs are under way, so the change has to deal with work in progress and not only with a
    // queue.
    ASSERT_TRUE(waitFor([&] { return gates.startedCount() == 2; }));
    service.openProjectChanged();
    // Checked without running events: the ticket is let go within the call, not at some later
    // delivery.
    EXPECT_FALSE(project.isPending());
    EXPECT_TRUE(application.isPending());
    gates.releaseAll();
    service.waitForIdle();
    EXPECT_EQ(delivered, (std::vector<std::string>{"card"}));
    // The result is kept out of the cache as well, so a later request can't pick it up.
    EXPECT_FALSE(service.cached<std::string>("take thumbnail"));
}

TEST_F(MediaTaskServiceTest, WorkKeepsToItsThreadsAndToOneWhileAnExportRuns) {
    struct Case {
        const char* name;
        bool exporting;
        int interactive;
        int previews;
        // Follows from the thread numbers: 3 interactive give 3; 2 interactive and the one preview
        // thread give 3, though two previews are asked for; an export brings it down to 1.
        int expectedAtOnce;
    };
    const Case cases[] = {
        {"three interactive threads", false, 3, 0, 3},
        {"interactive threads and the preview thread", false, 2, 2, 3},
        {"an export runs", true, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gates local;
        MediaTaskService service(threads(c.interactive));
        service.setExportRunning(c.exporting);
        std::vector<MediaTicket> tickets;
        // Five requests are more than any case has interactive threads, so some are always left
        // waiting and a limit that failed would show.
        for (int i = 0; i < 5; ++i) {
            const std::string name = "i" + std::to_string(i);
            tickets.push_back(service.request<std::string>(MediaRequest{QString::fromStdString(name)}, local.work(name),
                                                           [](const std::string&) {}));
        }
        for (int i = 0; i < c.previews; ++i) {
            const std::string name = "p" + std::to_string(i);
            tickets.push_back(
                service.request<std::string>(MediaRequest{QString::fromStdString(name), MediaLane::preview},
                                             local.work(name), [](const std::string&) {}));
        }
        ASSERT_TRUE(waitFor([&] { return local.startedCount() == static_cast<std::size_t>(c.expectedAtOnce); }));
        // Give a wrongly woken worker the chance to start one more.
        testing::waitForEvents([&] { return local.startedCount() > static_cast<std::size_t>(c.expectedAtOnce); }, 200);
        // The wait before this is meant to run out: it ends early only if one run too many starts.
        EXPECT_EQ(local.startedCount(), static_cast<std::size_t>(c.expectedAtOnce));
        EXPECT_EQ(service.runningCount(), c.expectedAtOnce);
        if (c.exporting) {
            // The export ends: the waiting work takes the threads again.
            service.setExportRunning(false);
            // With the export over, three interactive threads and the preview thread make 4. The
            // count includes the run that was already going.
            ASSERT_TRUE(waitFor([&] { return local.startedCount() == 4; }));
            EXPECT_EQ(service.runningCount(), 4);
        }
        local.releaseAll();
        service.waitForIdle();
        // Four is the largest budget among the cases, 3 + 1, so it bounds them all.
        EXPECT_LE(service.peakRunningCount(), 4);
    }
}

TEST_F(MediaTaskServiceTest, AnExportStartingLetsRunningWorkEndButStartsNoMore) {
    Gates local;
    MediaTaskService service(threads(2));
    std::vector<MediaTicket> tickets;
    for (const char* name : {"a", "b", "c"}) {
        tickets.push_back(
            service.request<std::string>(MediaRequest{name}, local.work(name), [](const std::string&) {}));
    }
    // a and b hold both threads and c is queued before the export begins.
    ASSERT_TRUE(waitFor([&] { return local.startedCount() == 2; }));
    // Running work is not stopped. It may end in its own time, and until fewer than one is left
    // nothing new starts.
    service.setExportRunning(true);
    local.release("a");
    ASSERT_TRUE(waitFor([&] { return service.runningCount() == 1; }));
    testing::waitForEvents([&] { return local.startedCount() > 2; }, 200);
    EXPECT_EQ(local.startedCount(), 2u) << "one still runs: c waits";
    // With b gone nothing is running, so c may start even though the export goes on: the limit is
    // one, not zero.
    local.release("b");
    ASSERT_TRUE(waitFor([&] { return local.startedCount() == 3; }));
    local.releaseAll();
    service.waitForIdle();
}

TEST(MediaResultCacheTest, KeepsToItsBytesDroppingTheLeastRecentlyUsed) {
    struct Step {
        char op;  // 's' store, 'f' find
        const char* key;
        // Used by the store steps; a find step ignores it and passes 0.
        std::size_t bytes;
    };
    struct Case {
        const char* name;
        std::size_t budget;
        std::vector<Step> steps;
        std::vector<const char*> kept;
        std::size_t bytes;
    };
    // In "a look-up keeps a result", a and b fill 80 of 100 bytes, the find makes a the more
    // recent, and storing c would give 120, so b is dropped and 80 remain. In "several go for
    // one", 90 + 90 is 180, and a, b and c go in turn: 150, 120, 90. In "storing a key again", the
    // old 40 is taken off first, so 70 + 30 just fits. A result over the whole budget pushes out
    // the rest but stays itself.
    const Case cases[] = {
        {"within the budget", 100, {{'s', "a", 40}, {'s', "b", 60}}, {"a", "b"}, 100},
        {"the oldest goes", 100, {{'s', "a", 40}, {'s', "b", 40}, {'s', "c", 40}}, {"b", "c"}, 80},
        {"a look-up keeps a result",
         100,
         {{'s', "a", 40}, {'s', "b", 40}, {'f', "a", 0}, {'s', "c", 40}},
         {"a", "c"},
         80},
        {"one larger than the budget stays alone", 100, {{'s', "a", 40}, {'s', "huge", 500}}, {"huge"}, 500},
        {"storing a key again replaces it", 100, {{'s', "a", 40}, {'s', "a", 70}, {'s', "b", 30}}, {"a", "b"}, 100},
        {"several go for one", 100, {{'s', "a", 30}, {'s', "b", 30}, {'s', "c", 30}, {'s', "d", 90}}, {"d"}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaResultCache cache(c.budget);
        for (const Step& step : c.steps) {
            if (step.op == 's')
                cache.store(step.key, std::any(std::string(step.key)), step.bytes);
            else
                EXPECT_NE(cache.find(step.key), nullptr);
        }
        // The count together with the look-ups below pins down the exact set, so a key that should
        // have been dropped can't go unnoticed.
        EXPECT_EQ(cache.count(), c.kept.size());
        for (const char* key : c.kept) EXPECT_TRUE(cache.contains(key)) << key;
        EXPECT_EQ(cache.bytes(), c.bytes);
    }
}

TEST_F(MediaTaskServiceTest, TheServiceCacheKeepsToItsBudget) {
    // Each result is declared as 100 bytes by the last function given to request(), so two fit
    // into 250 and a third would make 300.
    MediaTaskService service(threads(2, 250));
    // Opened before the requests, so each run passes its gate without waiting.
    gates.releaseAll();
    std::vector<MediaTicket> tickets;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "r" + std::to_string(i);
        tickets.push_back(service.request<std::string>(
            MediaRequest{QString::fromStdString(name)}, gates.work(name), [](const std::string&) {},
            [](const std::string&) -> std::size_t { return 100; }));
    }
    service.waitForIdle();
    EXPECT_EQ(service.cachedCount(), 2u);
    EXPECT_LE(service.cachedBytes(), service.byteBudget());
}

TEST_F(MediaTaskServiceTest, DestroyingTheServiceStopsItsWorkAndDeliversNothing) {
    MediaTicket running, queued;  // outlive the service
    // Held by pointer so that the test can destroy the service while one run is working and
    // another is queued.
    auto service = std::make_unique<MediaTaskService>(threads(1));
    running = ask(*service, "running");
    queued = ask(*service, "queued");
    // The first run must have started; otherwise it could be dropped from the queue and there
    // would be no stop to record.
    ASSERT_TRUE(waitFor([&] { return gates.startedCount() == 1; }));
    service.reset();
    EXPECT_FALSE(running.isPending());
    // Gives a result that was still on its way the chance to arrive, so that an empty list means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
    // Only the started run is listed: the queued one never began, so it had nothing to stop. The
    // list is read without the lock, which relies on the service having ended its threads by now.
    EXPECT_EQ(gates.stopped, (std::vector<std::string>{"running"}));
}

}  // namespace
}  // namespace ovenquill

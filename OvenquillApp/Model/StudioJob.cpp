#include "OvenquillApp/Model/StudioJob.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace ovenquill {

namespace {

// The stop sources of all work that is queued or running, so that the end of
// the program can stop it.
class RunningWorkList {
public:
    static RunningWorkList& instance() {
        // Never destroyed: it may be needed by work that ends during exit.
        static auto* list = new RunningWorkList;
        return *list;
    }

    std::list<std::stop_source>::iterator enter(std::stop_source stop) {
        std::lock_guard lock(mutex_);
        return running_.insert(running_.end(), std::move(stop));
    }

    void leave(std::list<std::stop_source>::iterator entry) {
        std::lock_guard lock(mutex_);
        running_.erase(entry);
    }

    void stopAll() {
        std::list<std::stop_source> running;
        {
            std::lock_guard lock(mutex_);
            running = running_;
        }
        for (std::stop_source& stop : running) stop.request_stop();
    }

private:
    RunningWorkList() = default;
    std::mutex mutex_;
    std::list<std::stop_source> running_;
};

// Holds a place in the list from the moment the work is queued until the
// pool has finished with it.
class RunningWork {
public:
    explicit RunningWork(std::stop_source stop) : entry_(RunningWorkList::instance().enter(std::move(stop))) {}
    ~RunningWork() { RunningWorkList::instance().leave(entry_); }
    RunningWork(const RunningWork&) = delete;
    RunningWork& operator=(const RunningWork&) = delete;

private:
    std::list<std::stop_source>::iterator entry_;
};

// What work left of the TLS library in its pool thread (a download's) goes
// as the work ends, on that thread, rather than when the thread ends, which
// can be after main() has returned, while the library's exit handler runs.
struct ThreadStateRelease {
    ThreadStateRelease() = default;
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
};

}  // namespace

void JobProgress::report(double fraction) const {
    if (!sink_) return;
    if (!std::isfinite(fraction)) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    sink_(static_cast<int>(std::lround(fraction * steps)));
}

StudioJob::StudioJob(std::string title, QObject* parent) : QObject(parent), title_(std::move(title)) {}

StudioJob::~StudioJob() {
    // The work may still run on the pool: it stops early and its result is
    // dropped with the watcher.
    stop_.request_stop();
}

void StudioJob::cancel() {
    if (state_ != State::running) return;
    stop_.request_stop();
    // The job ends at once; work still running on the pool stops early and
    // its result is dropped with the job.
    end(State::cancelled);
}

void StudioJob::start(Work work) {
    if (started_ || state_ != State::running) return;
    started_ = true;
    watcher_ = new QFutureWatcher<Outcome>(this);
    connect(watcher_, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        // Values are reported one above the step, so that the range's own
        // first value (0) is not taken for a report.
        if (state_ != State::running || value <= 0) return;
        double fraction = static_cast<double>(value - 1) / JobProgress::steps;
        if (progress_ && fraction <= *progress_) return;
        progress_ = fraction;
        emit progressChanged(fraction);
    });
    connect(watcher_, &QFutureWatcherBase::finished, this, [this] {
        Outcome outcome = watcher_->future().resultCount() > 0 ? watcher_->result() : Outcome{{}, {}, true};
        complete(std::move(outcome));
    });
    std::stop_token token = stop_.get_token();
    auto running = std::make_shared<RunningWork>(stop_);
    watcher_->setFuture(QtConcurrent::run([work = std::move(work), token, running](QPromise<Outcome>& promise) {
        promise.setProgressRange(0, JobProgress::steps + 1);
        auto last = std::make_shared<std::atomic<int>>(-1);
        JobProgress progress([&promise, last](int value) {
            int previous = last->load();
            while (value > previous) {
                if (last->compare_exchange_weak(previous, value)) {
                    promise.setProgressValue(value + 1);
                    return;
                }
            }
        });
        ThreadStateRelease release;
        promise.addResult(work(token, progress));
    }));
}

void StudioJob::stopAllAndWait() {
    RunningWorkList::instance().stopAll();
    // The global pool exists only while the application object does.
    if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone();
}

void StudioJob::complete(Outcome outcome) {
    if (state_ != State::running) return;
    if (stop_.stop_requested() || outcome.cancelled) {
        end(State::cancelled);
        return;
    }
    if (outcome.failure) {
        failureMessage_ = *outcome.failure;
        end(State::failed);
        return;
    }
    if (acceptance_ && !acceptance_()) {
        end(State::cancelled);
        return;
    }
    state_ = State::finished;
    if (outcome.deliver) outcome.deliver();
    emit finished();
    emit ended();
    deleteLater();
}

void StudioJob::end(State state) {
    state_ = state;
    if (state == State::failed) {
        if (onFailure_) onFailure_(failureMessage_);
        emit failed(QString::fromStdString(failureMessage_));
    } else {
        if (onCancel_) onCancel_();
        emit cancelled();
    }
    emit ended();
    deleteLater();
}

}  // namespace ovenquill

#include "OvenquillApp/Model/StudioJob.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace ovenquill {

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
    watcher_->setFuture(QtConcurrent::run([work = std::move(work), token](QPromise<Outcome>& promise) {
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
        promise.addResult(work(token, progress));
    }));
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

#pragma once

// One piece of long work of the studio (a download, a decode, a scan, a
// render): it runs on the shared thread pool and reports back on the thread
// that owns the job, normally the main thread, in order: progress while it
// runs, then exactly one of finished, failed or cancelled, then ended. The job
// deletes itself after ended.
//
// A job can be asked to stop at any time (cancel()): it ends as cancelled at
// once, and the work, which sees the request through its std::stop_token,
// should end early; whatever it still returns or throws is dropped.
//
// A job bound to the open project (see StudioModel::startJob) checks when it
// ends that the same project is still open; when it is not, its result is
// dropped and the job ends as cancelled.
//
// Work must not touch the model or any widget: it gets its inputs by value
// and returns its result, which the job hands to the model on its own thread.

#ifndef Q_MOC_RUN
#include "OvenquillCore/Cancellation.h"
#endif

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace ovenquill {

// Reports how far the work has come, from the worker thread. Thread-safe and
// cheap; values outside 0…1 are clamped and a value below an earlier one is
// ignored.
class JobProgress {
public:
    JobProgress() = default;
    void report(double fraction) const;
    void operator()(double fraction) const { report(fraction); }

    // Steps of the progress range reported to the job.
    static constexpr int steps = 10'000;

private:
    friend class StudioJob;
    explicit JobProgress(std::function<void(int)> sink) : sink_(std::move(sink)) {}
    std::function<void(int)> sink_;
};

class StudioJob final : public QObject {
    Q_OBJECT

public:
    enum class State { running, finished, failed, cancelled };

    // What the work hands back: a result to deliver on the job's thread, or a
    // failure with its message. Built by the typed start functions.
    struct Outcome {
        std::function<void()> deliver;  // runs on the job's thread; set for a result
        std::optional<std::string> failure;
        bool cancelled = false;
    };
    using Work = std::function<Outcome(std::stop_token, const JobProgress&)>;

    // A job with a title for the views ("Checking the recipe webpage…").
    explicit StudioJob(std::string title, QObject* parent = nullptr);
    ~StudioJob() override;

    const std::string& title() const { return title_; }
    State state() const { return state_; }
    bool isRunning() const { return state_ == State::running; }
    // How far the work has come, 0…1; nothing until the work reports.
    std::optional<double> progress() const { return progress_; }
    // The failure's message once the job failed.
    const std::string& failureMessage() const { return failureMessage_; }

    // Asks the work to stop and ends the job as cancelled. Does nothing once
    // the job has ended.
    void cancel();
    bool isStopRequested() const { return stop_.stop_requested(); }
    std::stop_token stopToken() const { return stop_.get_token(); }

    // Decides, when the work is done and no stop was asked for, whether its
    // result may still land (the open-project check). False ends the job as
    // cancelled without delivering.
    void setAcceptanceCheck(std::function<bool()> check) { acceptance_ = std::move(check); }
    // Called with the message when the work failed, before failed().
    void setFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }
    // Called when the job ends as cancelled, before cancelled().
    void setCancellationHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

    // Starts the work on the shared thread pool. Call once.
    void start(Work work);

    // Asks the work of every job to stop, work still running for jobs already
    // deleted included, and waits until the pool's threads have let go of it.
    // Called before the program (or a test process) ends, so that no work,
    // nor what it left in its thread (the TLS library's per-thread state),
    // is still there when main() returns. Jobs started afterwards run as
    // before.
    static void stopAllAndWait();

    // Runs `work` (returning T, or throwing) and hands its result to
    // `deliver` on the job's thread. An exception thrown by the work is the
    // job's failure; its message is describe(exception).
    template <class T>
    void start(std::function<T(std::stop_token, const JobProgress&)> work, std::function<void(T)> deliver,
               std::function<std::string(const std::exception&)> describe);

signals:
    void progressChanged(double fraction);
    void finished();
    void failed(const QString& message);
    void cancelled();
    // After finished, failed or cancelled; the job is deleted afterwards.
    void ended();

private:
    void complete(Outcome outcome);
    void end(State state);

    std::string title_;
    State state_ = State::running;
    std::optional<double> progress_;
    std::string failureMessage_;
    std::stop_source stop_;
    std::function<bool()> acceptance_;
    std::function<void(const std::string&)> onFailure_;
    std::function<void()> onCancel_;
    QFutureWatcher<Outcome>* watcher_ = nullptr;
    bool started_ = false;
};

template <class T>
void StudioJob::start(std::function<T(std::stop_token, const JobProgress&)> work, std::function<void(T)> deliver,
                      std::function<std::string(const std::exception&)> describe) {
    start([work = std::move(work), deliver = std::move(deliver), describe = std::move(describe)](
              std::stop_token stop, const JobProgress& progress) -> Outcome {
        Outcome outcome;
        try {
            auto result = std::make_shared<T>(work(stop, progress));
            outcome.deliver = [deliver, result] { deliver(std::move(*result)); };
        } catch (const CancellationError&) {
            outcome.cancelled = true;
        } catch (const std::exception& error) {
            outcome.failure = describe ? describe(error) : std::string(error.what());
        } catch (...) {
            outcome.failure = std::string("The operation could not be completed.");
        }
        return outcome;
    });
}

}  // namespace ovenquill

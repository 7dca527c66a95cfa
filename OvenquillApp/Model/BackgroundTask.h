#pragma once

// Runs blocking work (a download, a decode) on the shared thread pool and
// hands its result back on the thread of `owner`, normally the main thread.
// When `owner` is destroyed first, the work is asked to stop through its stop
// token and its result is dropped; `done` then never runs.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <stop_token>
#include <utility>

namespace ovenquill {

// `work` must not throw: catch inside it and return the failure as part of T.
template <class T>
void runInBackground(QObject* owner, std::function<T(std::stop_token)> work, std::function<void(T)> done) {
    std::stop_source stop;
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        T result = watcher->result();
        watcher->deleteLater();
        done(std::move(result));
    });
    QObject::connect(watcher, &QObject::destroyed, [stop]() mutable { stop.request_stop(); });
    watcher->setFuture(QtConcurrent::run([work = std::move(work), token = stop.get_token()] { return work(token); }));
}

}  // namespace ovenquill

#pragma once

// Waiting in tests without sleeping: the event loop blocks until events
// arrive for this thread, and the condition is looked at again after each
// batch. Conditions must change through something that reaches the event
// loop (a queued result, a signal across threads, a timer); the deadline only
// bounds a test that fails.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ovenquill::testing {

inline bool waitForEvents(const std::function<bool()>& condition, int timeoutMilliseconds) {
    if (condition()) return true;
    QDeadlineTimer deadline(timeoutMilliseconds, Qt::PreciseTimer);
    // Wakes the blocked loop once the deadline passes; started again for
    // what remains, so that it can never end the wait's last sleep early.
    QTimer expiry;
    expiry.setSingleShot(true);
    expiry.setTimerType(Qt::PreciseTimer);
    while (!condition()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) return false;
        if (!expiry.isActive()) expiry.start(static_cast<int>(remaining));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Lets queued work run: deferred deletions and single-shot timers at 0.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace ovenquill::testing

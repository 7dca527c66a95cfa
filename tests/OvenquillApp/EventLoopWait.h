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
    QDeadlineTimer deadline(timeoutMilliseconds);
    // Wakes the blocked loop once the deadline passes.
    QTimer expiry;
    expiry.setSingleShot(true);
    expiry.start(timeoutMilliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

}  // namespace ovenquill::testing

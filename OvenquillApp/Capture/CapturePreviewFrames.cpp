/*
 * Keeps one picture under a lock and queues at most one pending frameAvailable to this object's
 * thread, so a burst of frames costs a single announcement.
 */
#include "OvenquillApp/Capture/CapturePreviewFrames.h"

#include <QMetaObject>

namespace ovenquill {

void CapturePreviewFrames::setFrame(const QImage& frame) {
    {
        std::lock_guard lock(mutex_);
        frame_ = frame;
    }
    ++frameCount_;
    if (!announced_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset before the emit, so a frame stored while the slots run queues a fresh
                // announcement instead of staying unannounced.
                announced_ = false;
                emit frameAvailable();
            },
            Qt::QueuedConnection);
    }
}

void CapturePreviewFrames::clear() {
    {
        std::lock_guard lock(mutex_);
        frame_ = QImage();
    }
    if (!announced_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                announced_ = false;
                emit frameAvailable();
            },
            Qt::QueuedConnection);
    }
}

QImage CapturePreviewFrames::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

}  // namespace ovenquill

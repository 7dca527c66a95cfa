#pragma once

// The newest picture of a live camera, handed from the streaming thread to
// the GUI. Only the newest frame is kept: a frame that arrives before the
// previous one was painted replaces it, so a slow view never falls behind.

#include <QImage>
#include <QObject>

#include <atomic>
#include <mutex>

namespace ovenquill {

class CapturePreviewFrames : public QObject {
    Q_OBJECT
public:
    explicit CapturePreviewFrames(QObject* parent = nullptr) : QObject(parent) {}

    // Any thread. Announces the frame unless an announcement is still pending.
    void setFrame(const QImage& frame);
    // Forgets the picture (the session was released).
    void clear();
    // GUI thread. The newest picture; null when there is none.
    QImage frame() const;
    // How many frames have arrived since creation.
    long long frameCount() const { return frameCount_.load(); }

signals:
    void frameAvailable();

private:
    mutable std::mutex mutex_;
    QImage frame_;
    std::atomic<bool> announced_{false};
    std::atomic<long long> frameCount_{0};
};

}  // namespace ovenquill

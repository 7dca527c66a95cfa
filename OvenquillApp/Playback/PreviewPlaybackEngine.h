#pragma once

// The editor's preview player: plays a take file, or kept ranges of it joined
// back to back, framed into an output aspect exactly as the export frames it
// (the same framing transform, motion ramp and compositor), with its sound.
//
// Decoding and composing run on a worker thread of the engine; results come
// back to the GUI thread as signals. The clock is the wall clock (monotonic),
// anchored at each play and seek; the sound is fed to the default audio
// output when there is one and the file has sound, and is simply not played
// otherwise (a machine without an audio device still plays the picture).
//
// Frames are composed at the render size scaled down to the size the view
// asks for (`setOutputSize`); the framing is the same at any scale.
//
// The clock can be replaced (`setClock`): playback then runs on that clock's
// time, and waits for a frame's time through it.

#include "OvenquillApp/Playback/PlayerSyncController.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QAudioSink;

namespace ovenquill {

// The time playback runs on.
class PlaybackClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~PlaybackClock() = default;
    virtual TimePoint now() const = 0;
    // Waits on `wake` (with `lock` held) until `due` or a notification.
    virtual void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint due) = 0;
};

class PreviewPlaybackEngine final : public QObject, public PlayerBackend {
    Q_OBJECT

public:
    explicit PreviewPlaybackEngine(QObject* parent = nullptr);
    ~PreviewPlaybackEngine() override;

    // PlayerBackend
    void makeAsset(uint64_t loadRevision, const std::filesystem::path& file, const PreviewRanges& ranges) override;
    void install(uint64_t loadRevision) override;
    bool hasPlayer() const override;
    double currentTime() const override;
    double itemDuration() const override;
    void makeComposition(uint64_t compositionRevision, const PlayerFraming& framing) override;
    void applyComposition(uint64_t compositionRevision) override;
    void seek(uint64_t seekRevision, double seconds) override;
    void seekQuietly(double seconds) override;
    void play() override;
    void pause() override;
    void stopTimeReports() override;

    // The largest size frames are composed at (device pixels); the render
    // size when empty.
    void setOutputSize(QSize size);
    // Playback on another clock than the monotonic one; set before loading.
    void setClock(std::shared_ptr<PlaybackClock> clock);
    // Sound off (the picture plays on).
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }
    bool isPlaying() const;
    // Whether sound goes to an audio device while playing (false: no device,
    // no sound in the file, or muted).
    bool isPlayingSound() const { return sink_ != nullptr; }

    // The last frame delivered.
    const QImage& frame() const { return frame_; }
    // Frames shown while playing, and frames skipped because they were late.
    int presentedFrames() const;
    int droppedFrames() const;

signals:
    void assetMade(quint64 loadRevision, double duration);
    void assetFailed(quint64 loadRevision, const QString& message);
    void compositionMade(quint64 compositionRevision);
    void compositionFailed(quint64 compositionRevision);
    void seekCompleted(quint64 seekRevision, bool finished);
    void timeReport(quint64 loadRevision, double seconds);
    void playbackFailed(quint64 loadRevision, const QString& message);
    // A new picture: `seconds` in the player's time, `sourceSeconds` in the
    // file's own time.
    void frameReady(double seconds, double sourceSeconds);

private:
    struct Worker;
    void deliverFrame(const QImage& image, double seconds, double sourceSeconds);
    void startSound();
    void stopSound();
    void report();

    std::unique_ptr<Worker> worker_;
    QImage frame_;
    QTimer reports_;
    bool reporting_ = false;
    bool muted_ = false;
    QAudioSink* sink_ = nullptr;
    uint64_t pendingFramingRevision_ = 0;
    PlayerFraming pendingFraming_;
};

}  // namespace ovenquill

#pragma once

// The studio's one player: plays a media file (the whole of it, or kept ranges
// of it joined back to back) with its picture framed into a render frame as
// the export frames it, and its sound on the default audio output. The editor
// pages' framed preview, the voice-over sheet's picture, the soundtrack card's
// preview and the device page's test recording all play through it. Views
// make one with `Player::create` and never see how it decodes.
//
// The requests of `PlayerBackend` (revisioned, as `PlayerSyncController`
// drives them) answer through the signals below, on the GUI thread.
// `FilePlayback` drives a player through a whole file with plain play, pause
// and seek.
//
// A player keeps its own clock (monotonic), anchored at each play and seek;
// a play, and a jump while playing, start that clock once the first frames
// ahead are ready (unless the player is told not to preroll). Its sound
// follows that clock and is simply not played where there is no
// audio output, so a machine without an audio device still plays the picture
// and keeps the time of a file of sound alone.

#include "OvenquillApp/Playback/PlayerSyncController.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

class Player : public QObject, public PlayerBackend {
    Q_OBJECT

public:
    // The player, decoding on a worker thread of its own.
    static Player* create(QObject* parent = nullptr);

    // Whether a file with sound and no picture loads (and plays as sound
    // alone); off, such a file fails to load as having no video track, for
    // pages that show a picture. Set before loading.
    virtual void setPlaysSoundAlone(bool playsSoundAlone) = 0;
    // Whether what is installed has a picture.
    virtual bool hasPicture() const = 0;
    // The installed file's picture turned upright, in its natural pixels;
    // empty without a picture.
    virtual QSizeF pictureSize() const = 0;

    // The largest size frames are composed at (device pixels); the render
    // size when empty.
    virtual void setOutputSize(QSize size) = 0;
    // Whether a play, or a seek while playing, holds the clock (and the
    // sound) until the first frames ahead of a picture are composed, so that
    // on a busy machine playback starts a moment later instead of with a
    // stutter. On by default; off for a picture that has to keep time with
    // something started beside it.
    virtual void setPrerolls(bool prerolls) = 0;
    // Playback on another clock than the monotonic one; set before loading.
    virtual void setClock(std::shared_ptr<PlaybackClock> clock) = 0;
    // Sound off (the picture plays on).
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    // The sound's gain, 0 … 1.
    virtual void setVolume(double volume) = 0;
    virtual bool isPlaying() const = 0;
    // Whether sound goes to an audio device while playing (false: no device,
    // no sound in the file, or muted).
    virtual bool isPlayingSound() const = 0;

    // The last frame delivered.
    virtual const QImage& frame() const = 0;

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
    // Playback reached the end of what plays and stopped there.
    void playbackEnded(quint64 loadRevision);

protected:
    using QObject::QObject;
};

}  // namespace ovenquill

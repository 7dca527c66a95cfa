#pragma once

// The player's implementation: plays a take file, or kept ranges of it
// joined back to back, framed into an output aspect exactly as the export
// frames it (the same framing transform, motion ramp and compositor), with its
// sound; or, when asked to, a file of sound alone.
//
// Decoding and composing run on a worker thread of the engine, a few frames
// ahead of the clock while playing; a second thread hands each composed frame
// over when it is due, and results come back to the GUI thread as signals. The clock is the wall clock (monotonic),
// anchored at each play and seek; the sound is fed to the default audio
// output when there is one and the file has sound, and is simply not played
// otherwise (a machine without an audio device still plays the picture).
//
// Frames are composed at the render size scaled down to the size the view
// asks for (`setOutputSize`); the framing is the same at any scale.
//
// The clock can be replaced (`setClock`): playback then runs on that clock's
// time, and waits for a frame's time through it.

#include "OvenquillApp/Playback/Player.h"

#include <QElapsedTimer>
#include <QTimer>

class QAudioSink;

namespace ovenquill {

class PreviewPlaybackEngine final : public Player {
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

    // Player
    void setPlaysSoundAlone(bool playsSoundAlone) override;
    bool hasPicture() const override;
    QSizeF pictureSize() const override;
    void setOutputSize(QSize size) override;
    void setPrerolls(bool prerolls) override;
    void setClock(std::shared_ptr<PlaybackClock> clock) override;
    void setMuted(bool muted) override;
    bool isMuted() const override { return muted_; }
    void setVolume(double volume) override;
    bool isPlaying() const override;
    bool isPlayingSound() const override { return sink_ != nullptr; }
    const QImage& frame() const override { return frame_; }

    // Frames shown while playing, and frames skipped because they were late.
    int presentedFrames() const;
    int droppedFrames() const;

private:
    struct Worker;
    void deliverFrame(const QImage& image, double seconds, double sourceSeconds);
    void startSound();
    void stopSound();
    void report();

    std::unique_ptr<Worker> worker_;
    QImage frame_;
    QTimer reports_;
    QElapsedTimer lastReport_;
    bool reporting_ = false;
    bool muted_ = false;
    double volume_ = 1;
    QAudioSink* sink_ = nullptr;
    uint64_t pendingFramingRevision_ = 0;
    PlayerFraming pendingFraming_;
};

}  // namespace ovenquill

#pragma once

// Plays one whole media file on a `Player`, as a simple transport: open,
// play, pause, seek, its time and length, and its picture when it has one
// (shown upright, whole, at its own aspect). A file of sound alone plays too.
// Opening reads the file on the player's worker; until it is open, play and
// seek are remembered and take effect once it is. Playback stops by itself at
// the end of the file (`finished`) and on a failure (`failed`), so a caller
// never shows a file as playing when nothing plays.
//
// Everything here runs on the GUI thread.

#include "OvenquillApp/Playback/Player.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ovenquill {

class FilePlayback : public QObject {
    Q_OBJECT

public:
    explicit FilePlayback(QObject* parent = nullptr);

    // Starts opening `file` from its start, paused; `opened` or `failed`
    // answers. A new file replaces the one before.
    void open(const std::filesystem::path& file);
    const std::optional<std::filesystem::path>& file() const { return file_; }
    // Opened and ready to play.
    bool isOpen() const { return isOpen_; }
    // The file's length; 0 until it is open.
    double duration() const { return duration_; }
    // The time played to; the time asked for until the file is open.
    double currentTime() const;
    // Playing, or asked to play while the file opens.
    bool isPlaying() const { return wantsPlayback_; }

    // Plays from the current time; from the start when it is at the end. A
    // file of no length finishes at once.
    void play();
    void pause();
    // Moves to `seconds` (within the file), playing on if it was playing.
    void seek(double seconds);
    // The sound's gain, 0 … 1.
    void setVolume(double volume) { player_->setVolume(volume); }
    // The largest size the picture is drawn at (device pixels).
    void setOutputSize(QSize size) { player_->setOutputSize(size); }

    bool hasPicture() const { return isOpen_ && player_->hasPicture(); }
    // The last picture shown; null before the first one.
    const QImage& frame() const { return player_->frame(); }

    Player& player() { return *player_; }

signals:
    void opened(double duration);
    // The file could not be opened or read; playback has stopped.
    void failed(const QString& message);
    // The file played to its end; playback has stopped.
    void finished();
    void playingChanged(bool playing);
    // A new picture is in `frame()`.
    void frameChanged();

private:
    void assetMade(quint64 revision, double duration);
    void startPlaying();
    // Pauses; tells when that ends playback.
    void stop();

    Player* player_;
    std::optional<std::filesystem::path> file_;
    uint64_t loadRevision_ = 0;
    uint64_t compositionRevision_ = 0;
    bool isOpen_ = false;
    double duration_ = 0;
    double requestedTime_ = 0;
    bool wantsPlayback_ = false;
};

}  // namespace ovenquill

/*
 * Turns open, play, pause and seek into requests to a Player, and its answers into plain signals.
 * open() raises loadRevision_, and load answers bearing an older number are dropped.
 * wantsPlayback_ and requestedTime_ keep what the caller asked for while the file loads, and
 * assetMade() carries it out. Pausing, failing and reaching the end all go through stop(), which
 * clears the wish to play.
 */
#include "OvenquillApp/Playback/FilePlayback.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

FilePlayback::FilePlayback(QObject* parent) : QObject(parent), player_(Player::create(this)) {
    player_->setPlaysSoundAlone(true);
    connect(player_, &Player::assetMade, this, &FilePlayback::assetMade);
    auto fail = [this](quint64 revision, const QString& message) {
        if (revision != loadRevision_) return;
        // Stopped first, so a slot on failed already finds isPlaying() false.
        stop();
        emit failed(message);
    };
    connect(player_, &Player::assetFailed, this, fail);
    connect(player_, &Player::playbackFailed, this, fail);
    connect(player_, &Player::compositionMade, this, [this](quint64 revision) {
        if (revision == compositionRevision_) player_->applyComposition(revision);
    });
    connect(player_, &Player::playbackEnded, this, [this](quint64 revision) {
        if (revision != loadRevision_ || !wantsPlayback_) return;
        stop();
        emit finished();
    });
    connect(player_, &Player::frameReady, this, [this] { emit frameChanged(); });
}

void FilePlayback::open(const std::filesystem::path& file) {
    stop();
    ++loadRevision_;
    file_ = file;
    isOpen_ = false;
    duration_ = 0;
    requestedTime_ = 0;
    player_->makeAsset(loadRevision_, file, std::nullopt);
}

void FilePlayback::assetMade(quint64 revision, double duration) {
    if (revision != loadRevision_) return;
    player_->install(revision);
    player_->stopTimeReports();  // the time is read when wanted
    isOpen_ = true;
    // A non-finite or negative length counts as 0, which startPlaying() treats as already over.
    duration_ = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    if (player_->hasPicture()) {
        // The picture whole and upright, at its own aspect.
        const QSizeF size = player_->pictureSize();
        PlayerFraming framing;
        framing.renderWidth = size.width();
        framing.renderHeight = size.height();
        player_->makeComposition(++compositionRevision_, framing);
    }
    // seek() could not bound the time before the length was known: 90 asked of a 60-second file
    // becomes 60 here.
    requestedTime_ = std::min(requestedTime_, duration_);
    if (requestedTime_ > 0) player_->seekQuietly(requestedTime_);
    emit opened(duration_);
    // Read after the signal, so a slot on opened that pauses keeps the file from starting.
    if (wantsPlayback_) startPlaying();
}

double FilePlayback::currentTime() const {
    if (!isOpen_) return requestedTime_;
    const double t = player_->currentTime();
    return std::isfinite(t) ? t : requestedTime_;
}

void FilePlayback::play() {
    if (!file_ || wantsPlayback_) return;
    wantsPlayback_ = true;
    emit playingChanged(true);
    if (isOpen_) startPlaying();
}

void FilePlayback::startPlaying() {
    if (!(duration_ > 0)) {
        // Nothing to play: over as soon as it starts.
        stop();
        emit finished();
        return;
    }
    // The negated test also rewinds when the player's time is not a number.
    if (!(player_->currentTime() < duration_)) player_->seekQuietly(0);
    player_->play();
}

void FilePlayback::pause() { stop(); }

void FilePlayback::stop() {
    // The player is paused even when no playback was wanted; playingChanged goes out only on a
    // real change.
    player_->pause();
    if (!wantsPlayback_) return;
    wantsPlayback_ = false;
    emit playingChanged(false);
}

void FilePlayback::seek(double seconds) {
    // NaN, infinite and negative times become 0.
    double target = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    if (isOpen_) target = std::min(target, duration_);
    requestedTime_ = target;
    if (isOpen_) player_->seekQuietly(target);
}

}  // namespace ovenquill

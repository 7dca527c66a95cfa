/*
 * Reconciles the page's wishes with a player that answers later. An update runs in a fixed order:
 * load or unload, framing, seek, then play or pause. Loading only asks for an asset; when it
 * arrives, installing it replays what was wanted meanwhile from the stored framing, requested time
 * and play wish. Callbacks to the page run after the state they depend on has been set.
 */
#include "OvenquillApp/Playback/PlayerSyncController.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

// Two playheads handed over by the page are the same (times that are not a
// number included).
bool samePlayhead(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return !a && !b;
    // NaN never equals itself, so without the second test a NaN playhead would look moved at every
    // completion and its time would go unreported.
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

double bounded(double value, double low, double high, double neutral) {
    if (std::isnan(value)) return neutral;
    return std::clamp(value, low, high);
}

}  // namespace

PlayerFraming PlayerFraming::sanitised() const {
    // The copy carries motionStyle over, the one field that is not bounded.
    PlayerFraming f = *this;
    f.digitalZoomFactor = bounded(digitalZoomFactor, 1, 2.5, 1);
    f.formatScale = bounded(formatScale, 1, 3, 1);
    f.offsetX = bounded(offsetX, -1, 1, 0);
    f.offsetY = bounded(offsetY, -1, 1, 0);
    f.rotationDegrees = bounded(rotationDegrees, -20, 20, 0);
    f.renderWidth = bounded(renderWidth, 1, 16384, 1);
    f.renderHeight = bounded(renderHeight, 1, 16384, 1);
    return f;
}

double PlayerSyncController::seekThreshold(bool hasRanges, bool playing) {
    if (!hasRanges) return 0.35;
    return playing ? 0.35 : 0.0001;
}

void PlayerSyncController::update(const PlayerInputs& inputs) {
    if (!inputs.file) {
        unload();
        return;
    }
    // Must precede load and seek: seek copies this value, and a stale copy would make its
    // completion look overtaken.
    pagePlayhead_ = inputs.playheadSeconds;
    pagePlaying_ = inputs.playing;
    load(*inputs.file, inputs.ranges, inputs.playheadSeconds);

    const PlayerFraming framing = inputs.framing.sanitised();
    // Comparing sanitised values matters: a raw NaN would differ from itself and request a
    // composition on every update.
    if (!(framing == framing_)) {
        framing_ = framing;
        refreshComposition();
    }

    // With ranges, a playhead 0.1 s away seeks while paused but is left alone while playing.
    const double threshold = seekThreshold(inputs.ranges.has_value(), inputs.playing);
    double current = backend_.hasPlayer() ? backend_.currentTime() : 0.0;
    // A NaN left here would make the distance test false and suppress the seek.
    if (!std::isfinite(current)) current = 0.0;
    const double playhead = inputs.playheadSeconds;
    if (std::isfinite(playhead) && std::abs(current - playhead) > threshold) seek(playhead);

    if (inputs.playing) {
        play();
    } else {
        wantsPlayback_ = false;
        backend_.pause();
    }
}

void PlayerSyncController::load(const std::filesystem::path& file, const PreviewRanges& ranges, double seconds) {
    if (currentFile_ == file && currentRanges_ == ranges) return;
    currentFile_ = file;
    currentRanges_ = ranges;
    requestedTime_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    ++loadRevision_;
    ++seekRevision_;
    // The raised seekRevision_ makes a pending completion stale, so it can no longer clear this
    // flag.
    isSeeking_ = false;
    endReported_ = false;
    backend_.stopTimeReports();
    backend_.pause();
    backend_.makeAsset(loadRevision_, file, ranges);
}

void PlayerSyncController::unload() {
    if (!currentFile_) return;
    currentFile_.reset();
    currentRanges_.reset();
    hasAsset_ = false;
    ++loadRevision_;
    ++seekRevision_;
    isSeeking_ = false;
    wantsPlayback_ = false;
    backend_.stopTimeReports();
    backend_.pause();
}

void PlayerSyncController::assetMade(uint64_t loadRevision) {
    if (loadRevision != loadRevision_) return;
    install();
}

void PlayerSyncController::assetFailed(uint64_t loadRevision, const std::string& message) {
    if (loadRevision != loadRevision_) return;
    if (onFailure) onFailure(message);
}

void PlayerSyncController::install() {
    // Set first, because refreshComposition returns early without it.
    hasAsset_ = true;
    installedRevision_ = loadRevision_;
    backend_.install(loadRevision_);
    refreshComposition();
    // May be later than the time given to load: seeks made without a player only store their
    // target.
    seek(requestedTime_);
    if (wantsPlayback_) backend_.play();
}

void PlayerSyncController::refreshComposition() {
    if (!hasAsset_) return;
    ++compositionRevision_;
    backend_.makeComposition(compositionRevision_, framing_);
}

void PlayerSyncController::compositionMade(uint64_t compositionRevision) {
    if (compositionRevision != compositionRevision_ || !hasAsset_) return;
    backend_.applyComposition(compositionRevision);
    seek(requestedTime_);
}

void PlayerSyncController::seek(double seconds) {
    if (!std::isfinite(seconds)) return;
    seconds = std::max(seconds, 0.0);
    endReported_ = false;
    requestedTime_ = seconds;
    if (!backend_.hasPlayer()) return;
    ++seekRevision_;
    isSeeking_ = true;
    seekPagePlayhead_ = pagePlayhead_;
    backend_.seek(seekRevision_, seconds);
}

void PlayerSyncController::settle() {
    if (!currentFile_ || pagePlaying_ || !pagePlayhead_) return;
    // Skips the threshold: without ranges, a paused move of 0.2 s is under 0.35 and update alone
    // would not show it.
    seek(*pagePlayhead_);
}

void PlayerSyncController::seekCompleted(uint64_t seekRevision, bool finished) {
    if (seekRevision != seekRevision_) return;
    // Cleared even for an unfinished seek, or time reports would stay blocked.
    isSeeking_ = false;
    // A move of the page's playhead too small to seek came after this seek
    // was asked for: the page's time stands.
    if (!samePlayhead(pagePlayhead_, seekPagePlayhead_)) return;
    if (finished && onTimeChange) onTimeChange(requestedTime_);
}

void PlayerSyncController::play() {
    wantsPlayback_ = true;
    endReported_ = false;
    if (!backend_.hasPlayer()) return;
    const double duration = backend_.itemDuration();
    const double current = backend_.currentTime();
    // The engine's play does nothing at the end, so it rewinds first; the quiet seek leaves
    // isSeeking_ alone.
    if (std::isfinite(duration) && std::isfinite(current) && current >= duration) backend_.seekQuietly(0);
    backend_.play();
}

void PlayerSyncController::timeReport(uint64_t loadRevision, double t) {
    if (!std::isfinite(t)) return;
    if (loadRevision != loadRevision_ || loadRevision != installedRevision_ || isSeeking_ || endReported_) return;
    const double end = backend_.hasPlayer() ? backend_.itemDuration() : 0.0;
    // For ranges lasting 10 s, a report of 9.985 counts as the end and the page receives 10.
    if (currentRanges_ && std::isfinite(end) && end > 0 && t >= end - 0.02) {
        backend_.pause();
        wantsPlayback_ = false;
        endReported_ = true;
        if (onTimeChange) onTimeChange(end);
        if (onPlaybackEnd) onPlaybackEnd();
        return;
    }
    if (onTimeChange) onTimeChange(t);
}

void PlayerSyncController::playbackFailed(uint64_t loadRevision, const std::string& message) {
    if (loadRevision != loadRevision_) return;
    // Read before it is cleared: a failure while paused reports no playback end.
    const bool wasPlaying = wantsPlayback_;
    wantsPlayback_ = false;
    backend_.pause();
    if (onFailure) onFailure(message);
    if (wasPlaying && onPlaybackEnd) onPlaybackEnd();
}

// A seek completing afterwards can still report its time.
void PlayerSyncController::leaveWindow() { backend_.stopTimeReports(); }

}  // namespace ovenquill

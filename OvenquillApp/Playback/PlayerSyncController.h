#pragma once

// Keeps a preview player in step with the page that shows it: what file (and
// which kept ranges of it) plays, how the picture is framed, where the page's
// playhead is and whether it plays. The player itself is a `PlayerBackend`;
// every result it hands back carries the revision it was asked with, and a
// result whose revision is no longer current is dropped:
//
// - `loadRevision` counts loads: a joined asset made for an earlier load is
//   never installed, and time reports of an earlier player are ignored;
// - `seekRevision` counts seeks: only the newest seek's completion clears the
//   seeking state and reports its time (when the page's playhead has not
//   moved on meanwhile);
// - `compositionRevision` counts framing requests: only the newest framing
//   is applied.
//
// Two time bases: without ranges the player's time is the file's own time;
// with ranges it runs along the ranges joined back to back from 0.
//
// Everything here runs on the GUI thread.

#ifndef Q_MOC_RUN
#include "OvenquillCore/Production.h"
#include "OvenquillExport/PreviewCompositions.h"
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

using PreviewRanges = std::optional<std::vector<ClipPreviewRange>>;

// How the picture is composed into the render frame.
struct PlayerFraming {
    double digitalZoomFactor = 1;
    double formatScale = 1;
    double offsetX = 0;
    double offsetY = 0;
    double rotationDegrees = 0;
    ClipMotionStyle motionStyle = ClipMotionStyle::none;
    double renderWidth = 1920;
    double renderHeight = 1080;

    // Zoom 1…2.5, format scale 1…3, offsets −1…1, rotation −20…20 degrees,
    // render sides at least 1 (at most 16384). A value that is not a number
    // takes the neutral value (zoom and scale 1, offsets and rotation 0,
    // sides 1); infinities take the nearer limit.
    PlayerFraming sanitised() const;
    friend bool operator==(const PlayerFraming&, const PlayerFraming&) = default;
};

// What the page hands the player on every change.
struct PlayerInputs {
    std::optional<std::filesystem::path> file;  // none: nothing to show
    PreviewRanges ranges;                       // none: the whole file
    PlayerFraming framing;
    bool playing = false;
    double playheadSeconds = 0;
};

// The player a controller drives. Asynchronous requests answer through the
// controller's `…Made`, `…Failed` and `seekCompleted` calls, on the GUI thread.
class PlayerBackend {
public:
    virtual ~PlayerBackend() = default;

    // Makes what a player plays: the whole file, or the ranges joined. Answers
    // `assetMade(loadRevision, duration)` or `assetFailed(loadRevision, message)`.
    virtual void makeAsset(uint64_t loadRevision, const std::filesystem::path& file, const PreviewRanges& ranges) = 0;
    // A new player for the asset made for `loadRevision`, paused at 0. It
    // reports its time every 1/30 s while it plays (`timeReport`, tagged with
    // `loadRevision`) and stops by itself at its end.
    virtual void install(uint64_t loadRevision) = 0;
    virtual bool hasPlayer() const = 0;
    // The player's time in seconds; not finite when unknown.
    virtual double currentTime() const = 0;
    // The duration of what the player plays; 0 without a player.
    virtual double itemDuration() const = 0;
    // Makes the composition for `framing`; answers `compositionMade(revision)`
    // or `compositionFailed(revision)`.
    virtual void makeComposition(uint64_t compositionRevision, const PlayerFraming& framing) = 0;
    // Makes the composition made for `compositionRevision` the player's.
    virtual void applyComposition(uint64_t compositionRevision) = 0;
    // An exact seek; answers `seekCompleted(seekRevision, finished)`. A seek
    // overtaken by a newer one completes unfinished.
    virtual void seek(uint64_t seekRevision, double seconds) = 0;
    // A seek nobody waits for.
    virtual void seekQuietly(double seconds) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // No more time reports until the next installation.
    virtual void stopTimeReports() = 0;
};

class PlayerSyncController {
public:
    explicit PlayerSyncController(PlayerBackend& backend) : backend_(backend) {}

    // Called with the player's time (and with the end of the joined ranges
    // when playback reaches it).
    std::function<void(double)> onTimeChange;
    // Playback reached the end of the joined ranges, or stopped on a failure.
    std::function<void()> onPlaybackEnd;
    // What was asked for cannot be shown (the file is missing, damaged or has
    // no picture); the message says why. Cleared by the next load.
    std::function<void(const std::string&)> onFailure;

    // The page's inputs changed.
    void update(const PlayerInputs& inputs);
    // Starts showing a file (or its joined ranges) at a time; nothing when the
    // file and the ranges equal the current ones.
    void load(const std::filesystem::path& file, const PreviewRanges& ranges, double seconds);
    // Shows `seconds`; reports it once the seek completes, unless the page's
    // playhead has moved since.
    void seek(double seconds);
    // The cook let go of the playhead (a release after a drag, a click):
    // while the page is paused the picture shows exactly the playhead last
    // handed over, whatever the threshold. Nothing while the page plays or
    // nothing is shown.
    void settle();
    void play();
    // The view left its window: time reports stop; playback goes on.
    void leaveWindow();
    // Nothing is shown any more (the page has no take to show).
    void unload();

    // Backend answers.
    void assetMade(uint64_t loadRevision);
    void assetFailed(uint64_t loadRevision, const std::string& message);
    void compositionMade(uint64_t compositionRevision);
    void compositionFailed(uint64_t compositionRevision) { (void)compositionRevision; }
    void seekCompleted(uint64_t seekRevision, bool finished);
    void timeReport(uint64_t loadRevision, double seconds);
    // Reading the media failed while playing or seeking.
    void playbackFailed(uint64_t loadRevision, const std::string& message);

    uint64_t loadRevision() const { return loadRevision_; }
    uint64_t seekRevision() const { return seekRevision_; }
    uint64_t compositionRevision() const { return compositionRevision_; }
    double requestedTime() const { return requestedTime_; }
    bool wantsPlayback() const { return wantsPlayback_; }
    bool isSeeking() const { return isSeeking_; }
    const PlayerFraming& framing() const { return framing_; }
    const std::optional<std::filesystem::path>& currentFile() const { return currentFile_; }
    const PreviewRanges& currentRanges() const { return currentRanges_; }

    // The seek threshold of an update: 0.35 s without ranges; with ranges
    // 0.35 s while playing and 0.0001 s while paused.
    static double seekThreshold(bool hasRanges, bool playing);

private:
    void install();
    void refreshComposition();

    PlayerBackend& backend_;
    std::optional<std::filesystem::path> currentFile_;
    PreviewRanges currentRanges_;
    PlayerFraming framing_;
    bool hasAsset_ = false;
    uint64_t loadRevision_ = 0;
    uint64_t installedRevision_ = 0;
    uint64_t seekRevision_ = 0;
    uint64_t compositionRevision_ = 0;
    double requestedTime_ = 0;
    bool wantsPlayback_ = false;
    bool isSeeking_ = false;
    bool endReported_ = false;  // the end of the joined ranges was reported; until the next play or seek
    // The page's playhead as last handed over, and as it was when the newest
    // seek was asked for: a completion reports its time only while the two
    // agree, so it never takes the playhead back from where the page put it.
    std::optional<double> pagePlayhead_;
    std::optional<double> seekPagePlayhead_;
    bool pagePlaying_ = false;
};

}  // namespace ovenquill

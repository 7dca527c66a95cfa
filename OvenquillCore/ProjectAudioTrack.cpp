/*
 * Builds an audio track from its parts, bringing the three numeric levels into range on the way
 * in. Everything else is copied or moved across untouched, including trims that lie beyond the
 * duration.
 */
#include "OvenquillCore/ProjectAudioTrack.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

double clampedVolume(double volume) {
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged.
    if (std::isnan(volume)) return 0;
    return std::clamp(volume, 0.0, 1.0);
}

// A fade has no upper limit, but an infinite one could never be written.
double clampedFade(double seconds) {
    // The finiteness test also catches NaN, which `seconds < 0` alone would let through. For
    // example, -2 and infinity become 0, while 90 stays 90.
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return seconds;
}

}  // namespace

ProjectAudioTrack::ProjectAudioTrack(Uuid id, ProjectAudioRole role, Text displayName, Text relativePath,
                                     MediaTime duration, MediaTime startTime, double volume, bool isMuted,
                                     bool loopToFit, double fadeInSeconds, double fadeOutSeconds,
                                     std::optional<AudioLicenseRecord> licenseRecord, std::optional<MediaTime> trimIn,
                                     std::optional<MediaTime> trimOut, std::optional<std::vector<ClipCut>> cuts,
                                     std::optional<Uuid> linkedShotID)
    : id(id),
      role(role),
      displayName(std::move(displayName)),
      relativePath(std::move(relativePath)),
      duration(duration),
      startTime(startTime),
      volume(clampedVolume(volume)),
      isMuted(isMuted),
      loopToFit(loopToFit),
      fadeInSeconds(clampedFade(fadeInSeconds)),
      fadeOutSeconds(clampedFade(fadeOutSeconds)),
      licenseRecord(std::move(licenseRecord)),
      trimIn(trimIn),
      trimOut(trimOut),
      cuts(std::move(cuts)),
      linkedShotID(linkedShotID) {}

}  // namespace ovenquill

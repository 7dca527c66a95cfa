#include "OvenquillCore/ProjectAudioTrack.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

double clampedVolume(double volume) {
    if (std::isnan(volume)) return 0;
    return std::clamp(volume, 0.0, 1.0);
}

// A fade has no upper limit, but an infinite one could never be written.
double clampedFade(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return 0;
    return seconds;
}

}  // namespace

AudioLicenseRecord AudioLicenseRecord::fromJson(const json::ObjectReader& r) {
    AudioLicenseRecord a;
    a.basis = r.required<AudioLicenseBasis>("basis");
    a.providerName = r.required<Text>("providerName");
    a.sourceItemID = r.optional<Text>("sourceItemID");
    a.sourcePageURL = r.optional<Url>("sourcePageURL");
    a.licenseName = r.required<Text>("licenseName");
    a.licenseURL = r.optional<Url>("licenseURL");
    a.attributionText = r.optional<Text>("attributionText");
    a.receiptRelativePath = r.optional<Text>("receiptRelativePath");
    a.recordedAt = r.required<Date>("recordedAt");
    return a;
}

void AudioLicenseRecord::toJson(json::ObjectWriter& w) const {
    w.set("basis", basis);
    w.set("providerName", providerName);
    w.set("sourceItemID", sourceItemID);
    w.set("sourcePageURL", sourcePageURL);
    w.set("licenseName", licenseName);
    w.set("licenseURL", licenseURL);
    w.set("attributionText", attributionText);
    w.set("receiptRelativePath", receiptRelativePath);
    w.set("recordedAt", recordedAt);
}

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

ProjectAudioTrack ProjectAudioTrack::fromJson(const json::ObjectReader& r) {
    ProjectAudioTrack t;
    t.id = r.required<Uuid>("id");
    t.role = r.required<ProjectAudioRole>("role");
    t.displayName = r.required<Text>("displayName");
    t.relativePath = r.required<Text>("relativePath");
    t.duration = r.required<MediaTime>("duration");
    t.startTime = r.required<MediaTime>("startTime");
    t.volume = r.required<double>("volume");
    t.isMuted = r.required<bool>("isMuted");
    t.loopToFit = r.required<bool>("loopToFit");
    t.fadeInSeconds = r.required<double>("fadeInSeconds");
    t.fadeOutSeconds = r.required<double>("fadeOutSeconds");
    t.licenseRecord = r.optional<AudioLicenseRecord>("licenseRecord");
    t.trimIn = r.optional<MediaTime>("trimIn");
    t.trimOut = r.optional<MediaTime>("trimOut");
    t.cuts = r.optional<std::vector<ClipCut>>("cuts");
    t.linkedShotID = r.optional<Uuid>("linkedShotID");
    return t;
}

void ProjectAudioTrack::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("role", role);
    w.set("displayName", displayName);
    w.set("relativePath", relativePath);
    w.set("duration", duration);
    w.set("startTime", startTime);
    w.set("volume", volume);
    w.set("isMuted", isMuted);
    w.set("loopToFit", loopToFit);
    w.set("fadeInSeconds", fadeInSeconds);
    w.set("fadeOutSeconds", fadeOutSeconds);
    w.set("licenseRecord", licenseRecord);
    w.set("trimIn", trimIn);
    w.set("trimOut", trimOut);
    w.set("cuts", cuts);
    w.set("linkedShotID", linkedShotID);
}

}  // namespace ovenquill

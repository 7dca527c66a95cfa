#include "OvenquillCore/ShotPlan.h"

// Seeding and re-sync live in ShotPlanSeeding.cpp.

namespace ovenquill {

CameraIntent CameraIntent::fromJson(const json::ObjectReader& r) {
    CameraIntent c;
    c.preferredDeviceID = r.optional<Text>("preferredDeviceID");
    c.lensDescription = r.optional<Text>("lensDescription");
    c.resolutionWidth = r.optional<int64_t>("resolutionWidth");
    c.resolutionHeight = r.optional<int64_t>("resolutionHeight");
    c.framesPerSecond = r.optional<int64_t>("framesPerSecond");
    c.digitalZoomFactor = r.optional<double>("digitalZoomFactor");
    c.rotationDegrees = r.optional<double>("rotationDegrees");
    return c;
}

void CameraIntent::toJson(json::ObjectWriter& w) const {
    w.set("preferredDeviceID", preferredDeviceID);
    w.set("lensDescription", lensDescription);
    w.set("resolutionWidth", resolutionWidth);
    w.set("resolutionHeight", resolutionHeight);
    w.set("framesPerSecond", framesPerSecond);
    w.set("digitalZoomFactor", digitalZoomFactor);
    w.set("rotationDegrees", rotationDegrees);
}

AudioIntent AudioIntent::fromJson(const json::ObjectReader& r) {
    AudioIntent a;
    a.mode = r.required<AudioMode>("mode");
    a.preferredDeviceID = r.optional<Text>("preferredDeviceID");
    return a;
}

void AudioIntent::toJson(json::ObjectWriter& w) const {
    w.set("mode", mode);
    w.set("preferredDeviceID", preferredDeviceID);
}

Shot Shot::fromJson(const json::ObjectReader& r) {
    Shot s;
    s.id = r.required<Uuid>("id");
    s.instructionStepID = r.optional<Uuid>("instructionStepID");
    s.purpose = r.required<ShotPurpose>("purpose");
    s.title = r.required<Text>("title");
    s.prompt = r.required<Text>("prompt");
    s.framing = r.required<Framing>("framing");
    s.orientation = r.required<CaptureOrientation>("orientation");
    s.camera = r.required<CameraIntent>("camera");
    s.audio = r.required<AudioIntent>("audio");
    s.estimatedDurationSeconds = r.required<double>("estimatedDurationSeconds");
    s.notes = r.optional<Text>("notes");
    return s;
}

void Shot::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("instructionStepID", instructionStepID);
    w.set("purpose", purpose);
    w.set("title", title);
    w.set("prompt", prompt);
    w.set("framing", framing);
    w.set("orientation", orientation);
    w.set("camera", camera);
    w.set("audio", audio);
    w.set("estimatedDurationSeconds", estimatedDurationSeconds);
    w.set("notes", notes);
}

ShotPlan ShotPlan::fromJson(const json::ObjectReader& r) {
    ShotPlan p;
    p.shots = r.required<std::vector<Shot>>("shots");
    return p;
}

void ShotPlan::toJson(json::ObjectWriter& w) const { w.set("shots", shots); }

}  // namespace ovenquill

/*
 * Turns the capture enums into text and picture sizes, and builds the capture errors with their
 * messages. The switches have no default branch, so a compiler that warns about unhandled
 * enumerators points here when one is added; the return after each switch answers only for a value
 * outside the enumerators. Resolution texts work in both directions, because parsing searches the
 * same function that prints them.
 */
#include "OvenquillApp/Capture/CaptureTypes.h"

namespace ovenquill {

std::string_view enumString(CaptureState state) {
    switch (state) {
        case CaptureState::idle:
            return "idle";
        case CaptureState::requestingPermission:
            return "requestingPermission";
        case CaptureState::starting:
            return "starting";
        case CaptureState::live:
            return "live";
        case CaptureState::permissionDenied:
            return "permissionDenied";
        case CaptureState::deviceUnavailable:
            return "deviceUnavailable";
        case CaptureState::error:
            return "error";
        case CaptureState::stopping:
            return "stopping";
    }
    return "idle";
}

std::string_view rawValue(CaptureResolution resolution) {
    switch (resolution) {
        case CaptureResolution::hd720:
            return "720p";
        case CaptureResolution::hd1080:
            return "1080p";
        case CaptureResolution::ultraHD4K:
            return "4K";
    }
    // 1080p is the fallback here and in pixelSize, so an out-of-range value still gets a text and
    // a size that belong together.
    return "1080p";
}

// Compares the text with rawValue of each listed resolution, so the match is exact: "4K" gives
// ultraHD4K, "4k" gives nullopt. A new resolution must also join allCaptureResolutions, or its
// text is not recognised.
std::optional<CaptureResolution> captureResolutionFromRawValue(std::string_view text) {
    for (CaptureResolution resolution : allCaptureResolutions) {
        if (rawValue(resolution) == text) return resolution;
    }
    return std::nullopt;
}

PixelSize pixelSize(CaptureResolution resolution) {
    switch (resolution) {
        case CaptureResolution::hd720:
            return {1280, 720};
        case CaptureResolution::hd1080:
            return {1920, 1080};
        case CaptureResolution::ultraHD4K:
            return {3840, 2160};
    }
    return {1920, 1080};
}

namespace {

// The previewDidNotStart text ends in a colon and a space because its factory appends the reason.
// The other texts are whole sentences.
std::string messageFor(CaptureError::Kind kind) {
    using Kind = CaptureError::Kind;
    switch (kind) {
        case Kind::previewDidNotStart:
            return "The live preview did not start: ";
        case Kind::noCamera:
            return "No camera is selected or available.";
        case Kind::cannotAddCamera:
            return "The selected camera could not be added to the capture session.";
        case Kind::notConfigured:
            return "Configure the camera before recording.";
        case Kind::interrupted:
            return "Capture is interrupted. Wait for the camera to become available, then configure it again.";
        case Kind::emptyRecording:
            return "The camera test created an empty recording.";
        case Kind::emptyPhoto:
            return "The camera did not return a usable photo.";
        case Kind::photoWhileRecording:
            return "Finish the current take before capturing a finished dish photo.";
        case Kind::alreadyRecording:
            return "A take is already recording or finishing. Wait before starting another.";
        case Kind::recordingCutOff:
            return "The recording did not finish in time. What it recorded so far was kept and is recovered as a take.";
        case Kind::emptyTake:
            return "The take was stopped before its first picture, so nothing was recorded.";
        case Kind::platform:
            return "The capture device reported an error.";
    }
    return {};
}

}  // namespace

CaptureError::CaptureError(Kind kind) : std::runtime_error(messageFor(kind)), kind_(kind) {}
CaptureError::CaptureError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

CaptureError CaptureError::previewDidNotStart(const std::string& text) {
    return CaptureError(Kind::previewDidNotStart, messageFor(Kind::previewDidNotStart) + text);
}

CaptureError CaptureError::platform(const std::string& description) {
    // An empty description falls back to the fixed text, so the message shown to the user is not
    // blank.
    return CaptureError(Kind::platform, description.empty() ? messageFor(Kind::platform) : description);
}

}  // namespace ovenquill

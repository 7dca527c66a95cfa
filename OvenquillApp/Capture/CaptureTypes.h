#pragma once

// Value types shared by the capture controller and the voice-over recorder:
// device choices, the capture state, the requested picture size, permission
// states, diagnostics entries and the capture errors with their fixed texts.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Uuid.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovenquill {

// A camera or microphone as the user picks it: the device's stable unique
// identifier and its name.
struct CaptureDeviceChoice {
    std::string id;
    std::string name;
    friend bool operator==(const CaptureDeviceChoice&, const CaptureDeviceChoice&) = default;
};

struct CaptureDiagnosticEvent {
    Uuid id;
    Date date;
    std::string message;
    friend bool operator==(const CaptureDiagnosticEvent&, const CaptureDiagnosticEvent&) = default;
};

enum class CaptureState {
    idle,
    requestingPermission,
    starting,
    live,
    permissionDenied,
    deviceUnavailable,
    error,
    stopping
};
inline constexpr std::array<CaptureState, 8> allCaptureStates = {CaptureState::idle,
                                                                 CaptureState::requestingPermission,
                                                                 CaptureState::starting,
                                                                 CaptureState::live,
                                                                 CaptureState::permissionDenied,
                                                                 CaptureState::deviceUnavailable,
                                                                 CaptureState::error,
                                                                 CaptureState::stopping};
std::string_view enumString(CaptureState state);

enum class CaptureResolution { hd720, hd1080, ultraHD4K };
inline constexpr std::array<CaptureResolution, 3> allCaptureResolutions = {
    CaptureResolution::hd720, CaptureResolution::hd1080, CaptureResolution::ultraHD4K};
// "720p", "1080p", "4K".
std::string_view rawValue(CaptureResolution resolution);
std::optional<CaptureResolution> captureResolutionFromRawValue(std::string_view text);
// The picture size the resolution asks the camera for.
PixelSize pixelSize(CaptureResolution resolution);

enum class CaptureAuthorizationState { notDetermined, authorized, denied, restricted };

enum class CaptureMediaType { video, audio };

// Errors of the capture controller. Own cases carry fixed English texts; a
// problem reported by the media framework (a device that cannot be opened, a
// file that cannot be written) is `platform` and carries the framework's text.
class CaptureError : public std::runtime_error {
public:
    enum class Kind {
        previewDidNotStart,
        noCamera,
        cannotAddCamera,
        notConfigured,
        interrupted,
        emptyRecording,
        emptyPhoto,
        photoWhileRecording,
        alreadyRecording,
        // The take's file was not closed after its stop; it keeps the
        // fragments written so far.
        recordingCutOff,
        // The take was stopped before its first picture: nothing was
        // recorded and no file is left.
        emptyTake,
        platform,
    };

    explicit CaptureError(Kind kind);
    // "The live preview did not start: " followed by the text.
    static CaptureError previewDidNotStart(const std::string& text);
    static CaptureError platform(const std::string& description);

    Kind kind() const { return kind_; }
    // The user-facing text (the same as what()).
    std::string description() const { return what(); }
    bool operator==(const CaptureError& other) const {
        return kind_ == other.kind_ && std::string_view(what()) == other.what();
    }

private:
    CaptureError(Kind kind, const std::string& message);
    Kind kind_;
};

}  // namespace ovenquill

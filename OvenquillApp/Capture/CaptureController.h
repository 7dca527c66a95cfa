#pragma once

// The device controller of filming: one capture session with a camera and an
// optional microphone, the device lists and the user's choices, the capture
// state with a one-line status and an optional error, the smoothed
// microphone level, recording takes and finished-dish photos, the smoke test
// and a short diagnostics log.
//
// Every member runs on the GUI thread. Device work runs on the controller's
// own serial worker; its results come back to the GUI thread as queued calls
// that are dropped once the controller is gone. Public operations never
// throw: they report through completions, results, `statusMessage` and
// `errorMessage`.

// Qt first: moc reads the standard library headers that follow in this order.
#include <QObject>
#include <QSettings>
#include <QString>

#include "OvenquillApp/Capture/CaptureBackend.h"
#include "OvenquillApp/Capture/CapturePreviewFrames.h"
#include "OvenquillApp/Capture/CaptureTypes.h"
#include "OvenquillCore/Production.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

class SerialQueue;

// A value or the capture error that took its place.
template <class T>
struct CaptureResult {
    std::optional<T> value;
    std::optional<CaptureError> error;

    static CaptureResult success(T v) { return CaptureResult{std::move(v), std::nullopt}; }
    static CaptureResult failure(CaptureError e) { return CaptureResult{std::nullopt, std::move(e)}; }
    bool ok() const { return value.has_value(); }
};

class CaptureController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* preferredCameraKey = "BrasswickStudio.capture.preferredCamera";
    static constexpr const char* preferredMicrophoneKey = "BrasswickStudio.capture.preferredMicrophone";
    static constexpr const char* preferredResolutionKey = "BrasswickStudio.capture.resolution";
    static constexpr const char* preferredFrameRateKey = "BrasswickStudio.capture.frameRate";
    static constexpr const char* mirrorPreviewKey = "BrasswickStudio.capture.mirrorPreview";
    static constexpr const char* cameraRolesKey = "BrasswickStudio.capture.cameraRoles";
    static constexpr int diagnosticsLimit = 30;
    // Why a configure, a smoke test or a change of camera or microphone was
    // refused: a take records or finishes on the running session.
    static constexpr const char* takeInProgressConfigureMessage = "Finish the current take before configuring capture.";
    static constexpr const char* takeInProgressDeviceMessage =
        "Finish the current take before changing the camera or microphone.";
    // How long the smoke test records.
    static constexpr int smokeTestRecordingMilliseconds = 1500;

    // Restores the preferences from the settings file (INI), watches the
    // backend's devices and runs one discovery. No camera starts.
    CaptureController(std::shared_ptr<CaptureBackend> backend, const QString& settingsFile, QObject* parent = nullptr);
    ~CaptureController() override;

    const std::vector<CaptureDeviceChoice>& cameras() const { return cameras_; }
    const std::vector<CaptureDeviceChoice>& microphones() const { return microphones_; }
    const std::optional<std::string>& selectedCameraID() const { return selectedCameraID_; }
    const std::optional<std::string>& selectedMicrophoneID() const { return selectedMicrophoneID_; }
    CaptureState state() const { return state_; }
    bool isSwitchingCamera() const { return isSwitchingCamera_; }
    bool isRecording() const { return isRecording_; }
    bool isFinishingRecording() const { return isFinishingRecording_; }
    CaptureAuthorizationState cameraAuthorization() const { return cameraAuthorization_; }
    CaptureAuthorizationState microphoneAuthorization() const { return microphoneAuthorization_; }
    const std::string& statusMessage() const { return statusMessage_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    CaptureResolution selectedResolution() const { return selectedResolution_; }
    double selectedFrameRate() const { return selectedFrameRate_; }
    bool mirrorPreview() const { return mirrorPreview_; }
    const std::string& detectedResolution() const { return detectedResolution_; }
    const std::string& detectedFrameRate() const { return detectedFrameRate_; }
    double audioLevel() const { return audioLevel_; }
    const std::map<std::string, std::string>& cameraRoles() const { return cameraRoles_; }
    const std::vector<CaptureDiagnosticEvent>& diagnostics() const { return diagnostics_; }

    // The newest picture of the live camera, for the preview.
    CapturePreviewFrames& previewFrames() { return *previewFrames_; }

    // Set by the settings page, which then saves the preferences (and, for
    // the size and rate, invalidates the configuration).
    void setSelectedResolution(CaptureResolution resolution);
    void setSelectedFrameRate(double framesPerSecond);
    void setMirrorPreview(bool mirrored);

    // A start, switch or stop is under way.
    bool isConfiguring() const;
    // The rates among 24, 25, 30, 50 and 60 that the chosen camera offers.
    std::vector<double> supportedFrameRates() const;
    // The role stored for the chosen camera; empty without one.
    std::string selectedCameraRole() const;
    // The camera's role, else its name, else "Camera".
    std::string positionName(const std::string& cameraID) const;

    void refreshDevices();
    void selectCamera(const std::optional<std::string>& cameraID);
    void selectMicrophone(const std::optional<std::string>& microphoneID);
    void setSelectedCameraRole(const std::string& role);
    void savePreferences();
    // There is no privacy page to open on this system; kept for the views.
    void openPrivacySettings(CaptureMediaType type);

    // Starts the live session with the current choices (restarts it when
    // live). `done` runs when the attempt has ended, or at once when a
    // start, switch or stop is already under way or a take records or
    // finishes (refused then, with the reason in `errorMessage`). The same
    // holds for camera and microphone changes and the smoke test: while
    // `isRecording()` is true the session is never rebuilt or released.
    void configure(std::function<void()> done = {});
    void stopSession();
    void pausePreview();
    void invalidateConfiguration();
    // Makes the camera the live one; `done` runs when that has ended.
    void activateCamera(const std::optional<std::string>& cameraID, std::function<void()> done = {});

    // Device and session events (also called by the backend's callbacks).
    void captureDeviceChanged();
    void sessionWasInterrupted();
    void sessionInterruptionEnded();
    void sessionRuntimeError(const std::optional<std::string>& description);

    using RecordingCompletion = std::function<void(const CaptureResult<std::filesystem::path>&)>;
    using PhotoCompletion = std::function<void(const CaptureResult<std::vector<uint8_t>>&)>;
    using SmokeTestCompletion = std::function<void(const CaptureResult<ResolvedCaptureSettings>&)>;

    // Records a take into the file. A refused start calls the completion at
    // once; an accepted one calls it exactly once later with the finished
    // file or the recording's error.
    void startRecording(const std::filesystem::path& file, RecordingCompletion completion);
    void stopRecording();
    // The devices and format a take started now is recorded with.
    ResolvedCaptureSettings resolvedSettings() const;
    // One JPEG still of the live camera.
    void captureHeroPhoto(PhotoCompletion completion);

    // Brings the session up, records 1.5 s to a temporary movie, checks that
    // it holds data, deletes it and reports the settings it used.
    void runLocalSmokeTest(SmokeTestCompletion completion);
    // The file name the smoke test records to: "brasswick-capture-smoke-",
    // a fresh identifier, ".mov", in the temporary folder.
    static std::filesystem::path smokeTestFileURL();

    // When the take being recorded got its first picture (nothing before
    // that); "Recording…" and the take's clock start there.
    const std::optional<std::chrono::steady_clock::time_point>& recordingStartedAt() const {
        return recordingStartedAt_;
    }
    // The take's clock: seconds from its first picture to now, or to the
    // stop once one was asked for; 0 before the first picture.
    double recordingSeconds() const;

    // The file of the take being recorded.
    const std::optional<std::filesystem::path>& currentURL() const { return currentURL_; }

signals:
    void devicesChanged();
    void selectionChanged();
    void stateChanged();
    void recordingChanged();
    void authorizationChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void formatChanged();
    void preferencesChanged();
    void audioLevelChanged();
    void rolesChanged();
    void diagnosticsChanged();

private:
    void restorePreferences();
    // While a take records or finishes: shows the reason and returns true.
    bool refuseDuringTake(const char* message);
    void log(const std::string& message);
    void receiveLevel(double level);
    void stopSession(CaptureState nextState, const std::string& message);
    void sessionBuilt(const CaptureActiveFormat& format);
    void sessionFailed(const std::optional<CaptureError>& captureError, const std::string& description);
    void recordingStarted(std::chrono::steady_clock::time_point at);
    void recordingFinished(const std::filesystem::path& file, const std::optional<std::string>& error);
    void recordingFinished(const std::filesystem::path& file, const std::optional<CaptureError>& error);
    void recordingCutOff(const std::filesystem::path& file);
    void photoDelivered(int64_t id, const std::optional<std::vector<uint8_t>>& data,
                        const std::optional<CaptureError>& error);
    void postToMain(std::function<void()> work);
    const CaptureDevice* cameraDevice(const std::string& id) const;

    void setState(CaptureState state);
    void setStatus(const std::string& message);
    void setError(const std::optional<std::string>& message);
    void setSelectedCamera(const std::optional<std::string>& id);
    void setSelectedMicrophone(const std::optional<std::string>& id);
    void setDetected(const std::string& resolution, const std::string& frameRate);
    void setAudioLevel(double level);
    void setRecordingFlags(bool recording, bool finishing);
    void setSwitching(bool switching);

    std::shared_ptr<CaptureBackend> backend_;
    QSettings settings_;
    std::unique_ptr<CapturePreviewFrames> previewFrames_;

    std::vector<CaptureDeviceChoice> cameras_;
    std::vector<CaptureDeviceChoice> microphones_;
    std::vector<CaptureDevice> cameraDevices_;
    std::optional<std::string> selectedCameraID_;
    std::optional<std::string> selectedMicrophoneID_;
    CaptureState state_ = CaptureState::idle;
    bool isSwitchingCamera_ = false;
    bool isRecording_ = false;
    bool isFinishingRecording_ = false;
    CaptureAuthorizationState cameraAuthorization_ = CaptureAuthorizationState::notDetermined;
    CaptureAuthorizationState microphoneAuthorization_ = CaptureAuthorizationState::notDetermined;
    std::string statusMessage_ = "Choose devices, then configure capture.";
    std::optional<std::string> errorMessage_;
    CaptureResolution selectedResolution_ = CaptureResolution::hd1080;
    double selectedFrameRate_ = 30;
    bool mirrorPreview_ = false;
    std::string detectedResolution_ = "Not active";
    std::string detectedFrameRate_ = "\u2014";
    double audioLevel_ = 0;
    std::map<std::string, std::string> cameraRoles_;
    std::vector<CaptureDiagnosticEvent> diagnostics_;

    // The live format and whether the session runs with sound.
    std::optional<CaptureActiveFormat> liveFormat_;
    RecordingCompletion completion_;
    std::optional<std::filesystem::path> currentURL_;
    std::optional<std::chrono::steady_clock::time_point> recordingStartedAt_;
    std::optional<std::chrono::steady_clock::time_point> recordingStoppedAt_;
    // Runs once when the take gets its first picture (the smoke test's timer).
    std::function<void()> afterFirstPicture_;
    std::map<int64_t, PhotoCompletion> photoProcessors_;
    int64_t nextPhotoID_ = 1;

    std::unique_ptr<SerialQueue> sessionQueue_;
    std::unique_ptr<CaptureSession> session_;
};

}  // namespace ovenquill

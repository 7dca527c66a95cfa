/*
 * Runs one long-lived capture session on behalf of the user interface: device choice, preview,
 * takes, photos and saved preferences. Published fields change on the controller's own thread,
 * while calls into the session are queued on a serial worker so that they reach it in order.
 * Results and most session callbacks come back through `postToMain`; preview pictures go straight
 * to the frame store. A take passes from `configure` through `startRecording`, `recordingStarted`
 * and `stopRecording` to `recordingFinished`, and the recording flags stay set until that last
 * step, which is what blocks device changes and rebuilds meanwhile.
 */
#include "OvenquillApp/Capture/CaptureController.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Capture/SerialQueue.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

Q_LOGGING_CATEGORY(captureLog, "studio.brasswick.computer.Capture")

std::string trimmed(const std::string& text) {
    // Text made of nothing but these characters comes back empty, which `setSelectedCameraRole`
    // takes as a request to remove the role.
    const char* space = " \t\n\r\v\f";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string resolutionText(int width, int height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

// Rounds to a whole number for display, so a camera running at 29.97 shows as "30 fps".
std::string frameRateText(double rate) { return std::to_string(static_cast<long long>(std::round(rate))) + " fps"; }

}  // namespace

// The order of the body matters. Refreshing the devices can find a restored camera or microphone
// gone and then queues a session stop, so the queue and the session must exist by then.
// Preferences are restored before the refresh so that the saved choices are the ones checked
// against the connected devices.
CaptureController::CaptureController(std::shared_ptr<CaptureBackend> backend, const QString& settingsFile,
                                     QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      settings_(settingsFile, QSettings::IniFormat),
      previewFrames_(std::make_unique<CapturePreviewFrames>()) {
    sessionQueue_ = std::make_unique<SerialQueue>("capture.session");
    CaptureSessionCallbacks callbacks;
    callbacks.level = [this](double level) { postToMain([this, level] { receiveLevel(level); }); };
    // Pictures skip the main-thread hop the other callbacks make: the callback writes directly
    // into the frame store from whatever thread delivers it. The raw pointer is valid as long as
    // the controller keeps that store.
    CapturePreviewFrames* frames = previewFrames_.get();
    callbacks.frame = [frames](const QImage& image) { frames->setFrame(image); };
    callbacks.recordingStarted = [this](std::chrono::steady_clock::time_point at) {
        postToMain([this, at] { recordingStarted(at); });
    };
    callbacks.recordingFinished = [this](const fs::path& file, const std::optional<std::string>& error) {
        postToMain([this, file, error] { recordingFinished(file, error); });
    };
    callbacks.recordingCutOff = [this](const fs::path& file) { postToMain([this, file] { recordingCutOff(file); }); };
    // A take without a picture ends like a failed one, with its own error kind, so the flags are
    // cleared and the waiting completion is still called.
    callbacks.recordingEmpty = [this](const fs::path& file) {
        postToMain([this, file] { recordingFinished(file, CaptureError(CaptureError::Kind::emptyTake)); });
    };
    callbacks.runtimeError = [this](const std::optional<std::string>& description) {
        postToMain([this, description] { sessionRuntimeError(description); });
    };
    session_ = backend_->makeSession(std::move(callbacks));
    restorePreferences();
    // The backend may call this from any thread, so the refresh is posted rather than run in
    // place.
    backend_->setDevicesChangedHandler([this] { postToMain([this] { captureDeviceChanged(); }); });
    refreshDevices();
    log("Capture controller initialised.");
}

// Takes the device handler away first, so that no new change notice is posted to an object being
// torn down. The release is queued behind the jobs already waiting, which keeps session calls on
// the worker, and the queue goes before the session because its jobs hold a raw pointer to it.
CaptureController::~CaptureController() {
    backend_->setDevicesChangedHandler({});
    CaptureSession* session = session_.get();
    sessionQueue_->async([session] { session->release(); });
    sessionQueue_.reset();
    session_.reset();
}

void CaptureController::postToMain(std::function<void()> work) {
    // A queued connection runs the work later from this object's event loop, even when the caller
    // is already on that thread. Code after a post therefore finishes before the posted work
    // starts, and Qt drops work still pending when the object is destroyed.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// ---- published fields ----

void CaptureController::setState(CaptureState state) {
    // Like the other setters here, it stays silent when nothing changes, and it stores the value
    // before emitting so that a listener reading the field back sees the new one.
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void CaptureController::setStatus(const std::string& message) {
    if (statusMessage_ == message) return;
    statusMessage_ = message;
    emit statusMessageChanged();
}

void CaptureController::setError(const std::optional<std::string>& message) {
    if (errorMessage_ == message) return;
    errorMessage_ = message;
    emit errorMessageChanged();
}

void CaptureController::setSelectedCamera(const std::optional<std::string>& id) {
    if (selectedCameraID_ == id) return;
    selectedCameraID_ = id;
    emit selectionChanged();
}

void CaptureController::setSelectedMicrophone(const std::optional<std::string>& id) {
    if (selectedMicrophoneID_ == id) return;
    selectedMicrophoneID_ = id;
    emit selectionChanged();
}

void CaptureController::setDetected(const std::string& resolution, const std::string& frameRate) {
    if (detectedResolution_ == resolution && detectedFrameRate_ == frameRate) return;
    detectedResolution_ = resolution;
    detectedFrameRate_ = frameRate;
    emit formatChanged();
}

void CaptureController::setAudioLevel(double level) {
    if (audioLevel_ == level) return;
    audioLevel_ = level;
    emit audioLevelChanged();
}

// The two flags form one value: (true, false) while recording, (true, true) while the file is
// being finished, and (false, false) without a take. Setting them together emits one signal, so
// listeners don't see a half-changed pair.
void CaptureController::setRecordingFlags(bool recording, bool finishing) {
    if (isRecording_ == recording && isFinishingRecording_ == finishing) return;
    isRecording_ = recording;
    isFinishingRecording_ = finishing;
    emit recordingChanged();
}

void CaptureController::setSwitching(bool switching) {
    if (isSwitchingCamera_ == switching) return;
    isSwitchingCamera_ = switching;
    // A camera switch has no state of its own, but `isConfiguring` depends on this flag, so
    // listeners are told through the state signal.
    emit stateChanged();
}

void CaptureController::setSelectedResolution(CaptureResolution resolution) {
    if (selectedResolution_ == resolution) return;
    selectedResolution_ = resolution;
    emit preferencesChanged();
}

void CaptureController::setSelectedFrameRate(double framesPerSecond) {
    // The finite test is needed for NaN, which would slip past the `<= 0` comparison and end up in
    // the session request and the settings file.
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0 || selectedFrameRate_ == framesPerSecond) return;
    selectedFrameRate_ = framesPerSecond;
    emit preferencesChanged();
}

void CaptureController::setMirrorPreview(bool mirrored) {
    if (mirrorPreview_ == mirrored) return;
    mirrorPreview_ = mirrored;
    emit preferencesChanged();
}

// ---- devices and preferences ----

bool CaptureController::isConfiguring() const {
    // True while session work is under way whose result will still set the state. `configure` and
    // `activateCamera` turn new requests away during that time.
    return isSwitchingCamera_ || state_ == CaptureState::requestingPermission || state_ == CaptureState::starting ||
           state_ == CaptureState::stopping;
}

// The pointer refers into `cameraDevices_` and is invalid once `refreshDevices` replaces that
// list, so use it at once and don't store it.
const CaptureDevice* CaptureController::cameraDevice(const std::string& id) const {
    for (const CaptureDevice& device : cameraDevices_) {
        if (device.id == id) return &device;
    }
    return nullptr;
}

// Offers the common rates that at least one of the camera's formats covers, whatever that format's
// size. A camera with the ranges 1–30 and 60–60 gives 24, 25, 30 and 60. An unknown camera gets a
// default list, and one that covers none of the candidates gets 30, so the result is not empty.
std::vector<double> CaptureController::supportedFrameRates() const {
    const CaptureDevice* device = selectedCameraID_ ? cameraDevice(*selectedCameraID_) : nullptr;
    if (!device) return {24, 25, 30};
    std::vector<double> rates;
    for (double candidate : {24.0, 25.0, 30.0, 50.0, 60.0}) {
        bool offered = false;
        for (const CaptureVideoFormat& format : device->formats) {
            for (const CaptureFrameRateRange& range : format.frameRateRanges) {
                if (range.minimum <= candidate && range.maximum >= candidate) offered = true;
            }
        }
        if (offered) rates.push_back(candidate);
    }
    if (rates.empty()) return {30};
    return rates;
}

std::string CaptureController::selectedCameraRole() const {
    if (!selectedCameraID_) return {};
    auto found = cameraRoles_.find(*selectedCameraID_);
    return found == cameraRoles_.end() ? std::string() : found->second;
}

// Prefers the role the user gave the camera, then the device's name, then a plain word for a
// camera that is no longer listed.
std::string CaptureController::positionName(const std::string& cameraID) const {
    auto role = cameraRoles_.find(cameraID);
    if (role != cameraRoles_.end() && !role->second.empty()) return role->second;
    for (const CaptureDeviceChoice& camera : cameras_) {
        if (camera.id == cameraID) return camera.name;
    }
    return "Camera";
}

// Brings authorization, device lists and selection in line with the backend. It runs at start, on
// device changes, after an interruption and at the head of `configure`. The selections are copied
// before anything is altered, because the end of the method compares old with new to tell a lost
// device from one that was never chosen.
void CaptureController::refreshDevices() {
    auto cameraStatus = backend_->authorizationStatus(CaptureMediaType::video);
    auto microphoneStatus = backend_->authorizationStatus(CaptureMediaType::audio);
    if (cameraStatus != cameraAuthorization_ || microphoneStatus != microphoneAuthorization_) {
        cameraAuthorization_ = cameraStatus;
        microphoneAuthorization_ = microphoneStatus;
        emit authorizationChanged();
    }
    std::optional<std::string> previousCamera = selectedCameraID_;
    std::optional<std::string> previousMicrophone = selectedMicrophoneID_;

    cameraDevices_ = backend_->cameras();
    std::vector<CaptureDeviceChoice> cameras;
    for (const CaptureDevice& device : cameraDevices_) cameras.push_back({device.id, device.name});
    std::vector<CaptureDeviceChoice> microphones;
    for (const CaptureDevice& device : backend_->microphones()) microphones.push_back({device.id, device.name});
    // The signal goes out after both lists are replaced, so a listener never pairs new cameras
    // with old microphones.
    if (cameras != cameras_ || microphones != microphones_) {
        cameras_ = std::move(cameras);
        microphones_ = std::move(microphones);
        emit devicesChanged();
    }

    auto listed = [](const std::vector<CaptureDeviceChoice>& list, const std::optional<std::string>& id) {
        // An absent id counts as not listed, so having no camera selected also leads to a fallback
        // choice below.
        return id && std::any_of(list.begin(), list.end(), [&](const CaptureDeviceChoice& c) { return c.id == *id; });
    };
    // A selected camera that is still listed is kept. Otherwise the saved one wins if it is
    // connected, then the first in the backend's order, and with no cameras the selection becomes
    // empty.
    if (!listed(cameras_, selectedCameraID_)) {
        std::optional<std::string> choice;
        QVariant stored = settings_.value(preferredCameraKey);
        std::optional<std::string> preferred;
        if (stored.typeId() == QMetaType::QString) preferred = str(stored.toString());
        if (listed(cameras_, preferred)) {
            choice = preferred;
        } else if (!cameras_.empty()) {
            choice = cameras_.front().id;
        }
        setSelectedCamera(choice);
    }
    // A lost microphone is not replaced by another one: capture goes on without sound until the
    // user picks a microphone.
    if (selectedMicrophoneID_ && !listed(microphones_, selectedMicrophoneID_)) setSelectedMicrophone(std::nullopt);

    // Requires an earlier selection, so picking a camera for the first time raises no error.
    // During a take the invalidation does nothing and only the message appears, leaving the take
    // to end through its own callbacks. If camera and microphone vanish together, the camera's
    // message is the one shown.
    if (previousCamera && previousCamera != selectedCameraID_) {
        invalidateConfiguration();
        setError(
            cameras_.empty()
                ? "The selected camera disconnected. Reconnect it before recording."
                : "The selected camera disconnected. A different camera is available; configure it before recording.");
    } else if (previousMicrophone && !selectedMicrophoneID_) {
        invalidateConfiguration();
        setError(
            "The selected microphone disconnected. Capture has switched to no audio; configure again before "
            "recording.");
    }
    log("Discovered " + std::to_string(cameras_.size()) + " camera(s) and " + std::to_string(microphones_.size()) +
        " microphone(s).");
}

void CaptureController::selectCamera(const std::optional<std::string>& cameraID) {
    if (cameraID == selectedCameraID_) return;
    // The take goes on with the camera it started with: a new choice now
    // would name a camera that is not the one recording.
    if (refuseDuringTake(takeInProgressDeviceMessage)) return;
    setSelectedCamera(cameraID);
    // The running session still uses the old device, so it is stopped; the new choice takes effect
    // at the next `configure`. `activateCamera` is the way to change cameras without stopping the
    // preview.
    invalidateConfiguration();
    log("Camera selection changed.");
}

void CaptureController::selectMicrophone(const std::optional<std::string>& microphoneID) {
    if (microphoneID == selectedMicrophoneID_) return;
    if (refuseDuringTake(takeInProgressDeviceMessage)) return;
    setSelectedMicrophone(microphoneID);
    invalidateConfiguration();
    log("Microphone selection changed.");
}

void CaptureController::setSelectedCameraRole(const std::string& role) {
    if (!selectedCameraID_) return;
    std::string value = trimmed(role);
    // Edits a copy, so the signal is sent only when the map really differs, for instance not when
    // an absent role is cleared.
    auto roles = cameraRoles_;
    if (value.empty()) {
        roles.erase(*selectedCameraID_);
    } else {
        roles[*selectedCameraID_] = value;
    }
    if (roles != cameraRoles_) {
        cameraRoles_ = std::move(roles);
        emit rolesChanged();
    }
    savePreferences();
}

// Writes the current choices in one go. A missing selection removes its key instead of storing
// empty text, so restoring finds nothing rather than an id that matches no device. The final sync
// writes the file now instead of leaving that to Qt's own timing.
void CaptureController::savePreferences() {
    if (selectedCameraID_) {
        settings_.setValue(preferredCameraKey, qstr(*selectedCameraID_));
    } else {
        settings_.remove(preferredCameraKey);
    }
    if (selectedMicrophoneID_) {
        settings_.setValue(preferredMicrophoneKey, qstr(*selectedMicrophoneID_));
    } else {
        settings_.remove(preferredMicrophoneKey);
    }
    settings_.setValue(preferredResolutionKey, qstr(std::string(rawValue(selectedResolution_))));
    settings_.setValue(preferredFrameRateKey, selectedFrameRate_);
    settings_.setValue(mirrorPreviewKey, mirrorPreview_);
    QVariantMap roles;
    for (const auto& [camera, role] : cameraRoles_) roles.insert(qstr(camera), qstr(role));
    settings_.setValue(cameraRolesKey, roles);
    settings_.sync();
}

// Fills the fields directly, without signals, because it runs in the constructor before anyone can
// be connected. A value that is missing or does not parse leaves the field's default in place.
// Whether the restored devices exist is not checked here; the `refreshDevices` call that follows
// does that.
void CaptureController::restorePreferences() {
    auto text = [this](const char* key) -> std::optional<std::string> {
        QVariant value = settings_.value(key);
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return str(value.toString());
    };
    selectedCameraID_ = text(preferredCameraKey);
    selectedMicrophoneID_ = text(preferredMicrophoneKey);
    if (auto raw = text(preferredResolutionKey)) {
        if (auto resolution = captureResolutionFromRawValue(*raw)) selectedResolution_ = *resolution;
    }
    QVariant rate = settings_.value(preferredFrameRateKey);
    bool ok = false;
    // Converts instead of checking the type, since an INI file hands numbers back as text. `ok`
    // stays false for a missing or unreadable value, and the default rate is kept.
    double stored = rate.isValid() ? rate.toDouble(&ok) : 0;
    if (ok && std::isfinite(stored) && stored > 0) selectedFrameRate_ = stored;
    QVariant mirror = settings_.value(mirrorPreviewKey);
    // The value is a real boolean while it is still in the settings object's memory, but the text
    // "true" or "false" once read back from an INI file, so both forms are accepted.
    if (mirror.typeId() == QMetaType::Bool) {
        mirrorPreview_ = mirror.toBool();
    } else if (mirror.typeId() == QMetaType::QString) {
        mirrorPreview_ = mirror.toString() == "true";
    }
    QVariant roles = settings_.value(cameraRolesKey);
    cameraRoles_.clear();
    if (roles.typeId() == QMetaType::QVariantMap) {
        // Roles are read into a separate map and taken over as a whole: one entry that is not text
        // discards the lot, rather than leaving a partly restored set.
        std::map<std::string, std::string> read;
        bool allText = true;
        QVariantMap map = roles.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QString) {
                allText = false;
                break;
            }
            read[str(it.key())] = str(it.value().toString());
        }
        if (allText) cameraRoles_ = std::move(read);
    }
}

void CaptureController::openPrivacySettings(CaptureMediaType) {}

void CaptureController::log(const std::string& message) {
    qCInfo(captureLog, "%s", message.c_str());
    // Newest first, so cutting the list at its limit drops the oldest event.
    diagnostics_.insert(diagnostics_.begin(), CaptureDiagnosticEvent{Uuid::random(), Date::now(), message});
    if (diagnostics_.size() > diagnosticsLimit) diagnostics_.resize(diagnosticsLimit);
    emit diagnosticsChanged();
}

// Smooths the meter by moving 28% of the way to each new level. From 0, two buffers at 1.0 give
// 0.28 and then 0.28 + 0.72 * 0.28 ≈ 0.48; when the sound stops, the value falls by the same share
// per buffer.
void CaptureController::receiveLevel(double level) { setAudioLevel(0.28 * level + 0.72 * audioLevel_); }

// ---- the session ----

bool CaptureController::refuseDuringTake(const char* message) {
    if (!isRecording_) return false;
    setError(std::string(message));
    return true;
}

// Checks devices and permissions on the calling thread, then builds the session on the worker.
// `done` runs on each way out, refusals and failures included, so it says that the attempt is over
// and not that it worked; callers look at the state to find out. On an early exit it runs before
// this method returns.
void CaptureController::configure(std::function<void()> done) {
    // Rebuilding the session would release it under the take being
    // recorded or finished, and the take would be lost.
    if (isConfiguring() || refuseDuringTake(takeInProgressConfigureMessage)) {
        if (done) done();
        return;
    }
    setState(CaptureState::requestingPermission);
    setError(std::nullopt);
    setStatus("Checking camera access\u2026");
    log("Configure requested.");
    // Refreshing here makes the empty check and the chosen camera reflect what is connected now,
    // not what was listed at the last change notice.
    refreshDevices();
    if (cameras_.empty()) {
        setError("No camera is connected. Connect a camera, then choose Refresh Devices.");
        setStatus("Capture is not ready.");
        setState(CaptureState::deviceUnavailable);
        log("Configure stopped: no camera is available.");
        if (done) done();
        return;
    }
    if (!backend_->requestAccess(CaptureMediaType::video)) {
        cameraAuthorization_ = backend_->authorizationStatus(CaptureMediaType::video);
        emit authorizationChanged();
        setError(
            "Camera access is required to record. Give your account access to the camera (usually by adding it "
            "to the video group), then try again.");
        setStatus("Camera access is blocked.");
        setState(CaptureState::permissionDenied);
        log("Configure stopped: camera permission was denied.");
        if (done) done();
        return;
    }
    // The stored status may predate the user's answer, so a granted request brings it up to date.
    if (cameraAuthorization_ != CaptureAuthorizationState::authorized) {
        cameraAuthorization_ = CaptureAuthorizationState::authorized;
        emit authorizationChanged();
    }
    // Sound is optional: a refused microphone is deselected and the start carries on, whereas a
    // refused camera ends it above. Deselecting has to come before the request is filled in, or
    // the session would still be asked for that microphone.
    if (selectedMicrophoneID_) {
        if (!backend_->requestAccess(CaptureMediaType::audio)) {
            microphoneAuthorization_ = backend_->authorizationStatus(CaptureMediaType::audio);
            emit authorizationChanged();
            setSelectedMicrophone(std::nullopt);
            setError("Microphone access was not granted. Capture is configured with no audio.");
        } else if (microphoneAuthorization_ != CaptureAuthorizationState::authorized) {
            microphoneAuthorization_ = CaptureAuthorizationState::authorized;
            emit authorizationChanged();
        }
    }
    setState(CaptureState::starting);
    setStatus("Starting camera\u2026");
    // The worker gets its own copy of the choices, so it never reads the controller's fields from
    // another thread.
    CaptureSessionRequest request;
    request.cameraID = selectedCameraID_.value_or(std::string());
    request.microphoneID = selectedMicrophoneID_;
    request.resolution = selectedResolution_;
    request.frameRate = selectedFrameRate_;
    log("Starting session with " + std::string(rawValue(request.resolution)) + " at " +
        std::to_string(static_cast<long long>(request.frameRate)) + " fps.");
    CaptureSession* session = session_.get();
    sessionQueue_->async([this, session, request, done = std::move(done)] {
        // Exceptions are caught inside the job and travel back as values. The specific handler
        // must stand before the general one, because `sessionFailed` uses the presence of a
        // `CaptureError` to choose the state. In each branch the state is settled before `done`
        // runs.
        try {
            CaptureActiveFormat format = session->build(request);
            postToMain([this, format, done] {
                sessionBuilt(format);
                if (done) done();
            });
        } catch (const CaptureError& error) {
            postToMain([this, error, done] {
                sessionFailed(error, error.what());
                if (done) done();
            });
        } catch (const std::exception& error) {
            std::string description = error.what();
            postToMain([this, description, done] {
                sessionFailed(std::nullopt, description);
                if (done) done();
            });
        }
    });
}

void CaptureController::sessionBuilt(const CaptureActiveFormat& format) {
    // The format is stored before the state turns live, so a listener asking for
    // `resolvedSettings` on that signal gets the camera's real size and rate.
    liveFormat_ = format;
    setDetected(resolutionText(format.width, format.height),
                frameRateText(format.frameRate > 0 ? format.frameRate : selectedFrameRate_));
    setState(CaptureState::live);
    setStatus(selectedMicrophoneID_ ? "Camera and microphone are live." : "Live preview ready with no audio.");
    savePreferences();
    log("Session is live at " + detectedResolution_ + ", " + detectedFrameRate_ + ".");
}

void CaptureController::sessionFailed(const std::optional<CaptureError>& captureError, const std::string& description) {
    liveFormat_.reset();
    setError(description);
    setStatus("Capture is not ready.");
    // An error of the capture layer's own type means the device could not be used; any other
    // exception leads to the general error state. This matters later, because `startRecording`
    // answers the two states with different errors.
    setState(captureError ? CaptureState::deviceUnavailable : CaptureState::error);
    log("Session failed: " + description);
}

void CaptureController::stopSession() {
    // Releasing the session now would take it away from a take that is still being recorded or
    // finished.
    if (isRecording_) return;
    stopSession(CaptureState::idle, "Camera is off.");
}

void CaptureController::pausePreview() { stopSession(); }

void CaptureController::invalidateConfiguration() {
    if (isRecording_) return;
    stopSession(CaptureState::idle, "Device selection changed. Start preview again.");
}

// Stops in two steps: the state is `stopping` from this call on, and the final state arrives once
// the worker has released the devices. Until then `isConfiguring` holds off a new start. Callers
// must have ruled out a running take, since nothing here checks for one.
void CaptureController::stopSession(CaptureState nextState, const std::string& message) {
    setState(CaptureState::stopping);
    CaptureSession* session = session_.get();
    sessionQueue_->async([this, session, nextState, message] {
        session->release();
        postToMain([this, nextState, message] {
            liveFormat_.reset();
            // Cleared after the release and not before it, so that pictures delivered while the
            // session was shutting down don't stay on screen.
            previewFrames_->clear();
            setState(nextState);
            setStatus(message);
            setDetected("Not active", "\u2014");
            setAudioLevel(0);
            log("Capture session stopped and released all camera and microphone inputs.");
        });
    });
}

// Switches to a camera by the shortest route: a live session swaps its camera and keeps the
// microphone running, anything else goes through a full `configure`. `done` is called on refusals
// too, so it does not mean that the camera changed.
void CaptureController::activateCamera(const std::optional<std::string>& cameraID, std::function<void()> done) {
    // Holds `done` by reference, so it may only be used in the early returns, before `done` is
    // moved into `configure` or the queued job.
    auto finish = [&done] {
        if (done) done();
    };
    if (refuseDuringTake("Finish the current take before switching cameras.")) return finish();
    if (!cameraID) return finish();
    if (cameraID == selectedCameraID_ && state_ == CaptureState::live) return finish();
    // A start, switch or stop under way would go live with the camera it was
    // given, not this one: the choice would not match the running camera.
    if (isConfiguring()) return finish();
    if (state_ != CaptureState::live) {
        setSelectedCamera(cameraID);
        savePreferences();
        configure(std::move(done));
        return;
    }
    // Set before the job is queued, so a second switch or a `configure` that arrives meanwhile is
    // turned away by `isConfiguring`.
    setSwitching(true);
    setStatus("Switching camera position\u2026");
    CaptureSession* session = session_.get();
    sessionQueue_->async([this, session, id = *cameraID, done = std::move(done)] {
        std::optional<CaptureActiveFormat> format;
        std::string failure;
        try {
            format = session->swapCamera(id);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The selection changes here, after the swap has worked, and not when it is requested.
        // After a failure the selection, the saved preferences and the live state therefore still
        // describe the previous camera, which keeps running.
        postToMain([this, id, format, failure, done] {
            setSwitching(false);
            if (!format) {
                setError("The camera position could not be selected: " + failure);
                setStatus("The previous camera remains live.");
                log("Camera input switch failed: " + failure);
            } else {
                liveFormat_ = *format;
                liveFormat_->hasAudio = liveFormat_->hasAudio || format->hasAudio;
                setSelectedCamera(id);
                setDetected(resolutionText(format->width, format->height),
                            frameRateText(format->frameRate > 0 ? format->frameRate : 30));
                setState(CaptureState::live);
                setError(std::nullopt);
                setStatus(selectedMicrophoneID_ ? "Camera position switched; microphone remains live."
                                                : "Camera position switched with no audio.");
                savePreferences();
                log("Camera input switched to the selected camera.");
            }
            if (done) done();
        });
    });
}

void CaptureController::captureDeviceChanged() { refreshDevices(); }

// Moves to `deviceUnavailable` without touching the recording flags; `startRecording` then reports
// an interruption instead of a missing configuration.
void CaptureController::sessionWasInterrupted() {
    setState(CaptureState::deviceUnavailable);
    setError(
        "Capture was interrupted by the system or another app. Existing takes are safe; configure again when the "
        "camera is available.");
    setStatus("Capture interrupted.");
}

// Updates the devices but does not restart anything: the state stays as it is until the user
// configures again.
void CaptureController::sessionInterruptionEnded() {
    refreshDevices();
    setStatus("The interruption ended. Configure capture to continue.");
}

void CaptureController::sessionRuntimeError(const std::optional<std::string>& description) {
    // Taking devices away from a session can itself raise a late error. Showing it would replace a
    // normal stop with an error state, so it is merely logged.
    if (state_ == CaptureState::idle || state_ == CaptureState::stopping) {
        log("Ignored a capture runtime notice while the session was being released.");
        return;
    }
    setState(CaptureState::error);
    // The device's sentence loses its own full stop before the one that follows.
    std::string detail = description.value_or(std::string());
    // "Device lost." becomes "The capture session stopped: Device lost. Existing takes…", with one
    // full stop instead of two. The recording flags are left alone here, since a take in progress
    // reports its own end.
    if (!detail.empty() && detail.back() == '.') detail.pop_back();
    setError("The capture session stopped" + (description ? ": " + detail : std::string()) +
             ". Existing takes are safe; configure again to continue.");
    setStatus("Capture session stopped.");
}

// ---- takes and photos ----

void CaptureController::startRecording(const fs::path& file, RecordingCompletion completion) {
    // Uses `completion` by reference, so it must not be called after the move into `completion_`
    // below.
    auto refuse = [&completion](CaptureError::Kind kind) {
        if (completion) completion(CaptureResult<fs::path>::failure(CaptureError(kind)));
    };
    if (isRecording_) return refuse(CaptureError::Kind::alreadyRecording);
    // Tested ahead of the general check so that a lost or interrupted device gets its own error
    // rather than "not configured".
    if (state_ == CaptureState::deviceUnavailable) return refuse(CaptureError::Kind::interrupted);
    if (state_ != CaptureState::live) return refuse(CaptureError::Kind::notConfigured);
    // The state can still be live just after the selected camera has left the list, so the list is
    // checked as well, and the stale session is stopped.
    if (!selectedCameraID_ || std::none_of(cameras_.begin(), cameras_.end(), [this](const CaptureDeviceChoice& c) {
            return c.id == *selectedCameraID_;
        })) {
        invalidateConfiguration();
        return refuse(CaptureError::Kind::noCamera);
    }
    setError(std::nullopt);
    // There is a single slot for the completion and the file. Both are filled and the flag is set
    // before the job is queued, so a second request is refused above and cannot overwrite them.
    completion_ = std::move(completion);
    currentURL_ = file;
    recordingStartedAt_.reset();
    setRecordingFlags(true, false);
    CaptureSession* session = session_.get();
    sessionQueue_->async([session, file] { session->startRecording(file); });
    // "Recording…" waits for the take's first picture: until then nothing
    // is being kept.
    setStatus("Starting recording\u2026");
    log("Recording started.");
}

void CaptureController::recordingStarted(std::chrono::steady_clock::time_point at) {
    // Ignores a notice that arrives after the take has ended, and a repeated one, which would
    // otherwise restart the take's clock.
    if (!isRecording_ || recordingStartedAt_) return;
    recordingStartedAt_ = at;
    // A stop may have been requested before the first picture came in; the "Finishing" status then
    // stays.
    if (!isFinishingRecording_) setStatus("Recording\u2026");
    emit recordingChanged();
    // Emptied before it is called, so the action runs once and may itself set a new one.
    if (auto next = std::exchange(afterFirstPicture_, nullptr)) next();
}

// Counts from the first picture and freezes at the moment a stop was requested, not when the file
// is closed. If the stop came at 2.0 s and the first picture at 2.3 s, the difference is −0.3 s,
// which is returned as 0.
double CaptureController::recordingSeconds() const {
    if (!isRecording_ || !recordingStartedAt_) return 0;
    auto end = recordingStoppedAt_.value_or(std::chrono::steady_clock::now());
    return std::max(0.0, std::chrono::duration<double>(end - *recordingStartedAt_).count());
}

void CaptureController::stopRecording() {
    if (!isRecording_ || isFinishingRecording_) return;
    recordingStoppedAt_ = std::chrono::steady_clock::now();
    // The take still counts as recording while its file is being finished. That keeps device
    // changes, stops and new takes out until `recordingFinished` clears both flags.
    setRecordingFlags(true, true);
    setStatus("Finishing recording\u2026");
    CaptureSession* session = session_.get();
    sessionQueue_->async([session] { session->stopRecording(); });
}

void CaptureController::recordingCutOff(const fs::path& file) {
    recordingFinished(file, CaptureError(CaptureError::Kind::recordingCutOff));
}

void CaptureController::recordingFinished(const fs::path& file, const std::optional<std::string>& error) {
    // Wraps the device's text in a `CaptureError`, so that takes ending with text, cut off or
    // empty share the handling in the overload below.
    recordingFinished(file, error ? std::optional<CaptureError>(CaptureError::platform(*error)) : std::nullopt);
}

// The single end point of a take, whatever its outcome. The fields are cleared and the status is
// set before the completion is called, so a completion that starts the next take at once finds a
// free slot and does not have its status overwritten.
void CaptureController::recordingFinished(const fs::path& file, const std::optional<CaptureError>& error) {
    recordingStartedAt_.reset();
    recordingStoppedAt_.reset();
    // A take that ended without a picture leaves its action unused; it must not run at the first
    // picture of the next take.
    afterFirstPicture_ = nullptr;
    setRecordingFlags(false, false);
    RecordingCompletion completion = std::move(completion_);
    // A moved-from `std::function` may still hold something, so the slot is emptied explicitly.
    completion_ = nullptr;
    currentURL_.reset();
    std::optional<CaptureResult<fs::path>> result;
    if (!error) {
        setStatus("Recording finished. Verifying the new take\u2026");
        result = CaptureResult<fs::path>::success(file);
        log("Recording finished.");
    } else {
        const CaptureError& failure = *error;
        setError("Recording stopped before it completed: " + failure.description());
        setStatus("Recording failed. The existing takes were not changed.");
        result = CaptureResult<fs::path>::failure(failure);
        log("Recording finished with an error.");
    }
    if (completion) completion(*result);
}

// Describes the capture setup for storing with a take. Values that are not known stay unset: a
// device missing from the list keeps its id but gets no name, and a camera missing from the list
// gets no size.
ResolvedCaptureSettings CaptureController::resolvedSettings() const {
    ResolvedCaptureSettings settings;
    auto nameOf = [](const std::vector<CaptureDeviceChoice>& list,
                     const std::optional<std::string>& id) -> std::optional<Text> {
        if (!id) return std::nullopt;
        for (const CaptureDeviceChoice& choice : list) {
            if (choice.id == *id) return Text(choice.name);
        }
        return std::nullopt;
    };
    if (selectedCameraID_) settings.videoDeviceID = Text(*selectedCameraID_);
    settings.videoDeviceName = nameOf(cameras_, selectedCameraID_);
    if (selectedMicrophoneID_) settings.audioDeviceID = Text(*selectedMicrophoneID_);
    settings.audioDeviceName = nameOf(microphones_, selectedMicrophoneID_);
    std::string role = selectedCameraRole();
    if (!role.empty()) settings.cameraRole = Text(role);
    settings.codec = Text("QuickTime movie");
    if (selectedCameraID_) {
        if (const CaptureDevice* device = cameraDevice(*selectedCameraID_)) {
            // The live size is what the camera really delivers. Without a live session the first
            // listed format stands in, which need not be the one a later start picks.
            if (state_ == CaptureState::live && liveFormat_) {
                settings.width = liveFormat_->width;
                settings.height = liveFormat_->height;
            } else if (!device->formats.empty()) {
                settings.width = device->formats.front().width;
                settings.height = device->formats.front().height;
            }
        }
    }
    // The rate the live camera delivers; the requested one while nothing runs.
    settings.framesPerSecond = state_ == CaptureState::live && liveFormat_ && liveFormat_->frameRate > 0
                                   ? liveFormat_->frameRate
                                   : selectedFrameRate_;
    return settings;
}

// Hands the request to the worker and returns. As with takes, a refusal calls the completion
// before returning. Being live is checked before recording, so a take whose session has failed
// gives "not configured".
void CaptureController::captureHeroPhoto(PhotoCompletion completion) {
    auto refuse = [&completion](CaptureError::Kind kind) {
        if (completion) completion(CaptureResult<std::vector<uint8_t>>::failure(CaptureError(kind)));
    };
    if (state_ != CaptureState::live) return refuse(CaptureError::Kind::notConfigured);
    if (isRecording_) return refuse(CaptureError::Kind::photoWhileRecording);
    if (!selectedCameraID_ || std::none_of(cameras_.begin(), cameras_.end(), [this](const CaptureDeviceChoice& c) {
            return c.id == *selectedCameraID_;
        })) {
        return refuse(CaptureError::Kind::noCamera);
    }
    // The completion stays in the map on this thread and the worker carries just the id. Several
    // photos can wait at once, and each result finds its own completion.
    int64_t id = nextPhotoID_++;
    photoProcessors_[id] = std::move(completion);
    setStatus("Taking finished dish photo\u2026");
    CaptureSession* session = session_.get();
    sessionQueue_->async([this, session, id] {
        try {
            std::vector<uint8_t> data = session->capturePhoto();
            // No bytes without an exception still counts as a failure, so a completion is never
            // given an empty picture as a success.
            if (data.empty()) {
                postToMain(
                    [this, id] { photoDelivered(id, std::nullopt, CaptureError(CaptureError::Kind::emptyPhoto)); });
            } else {
                postToMain([this, id, data = std::move(data)] { photoDelivered(id, data, std::nullopt); });
            }
        } catch (const std::exception& error) {
            CaptureError failure = CaptureError::platform(error.what());
            postToMain([this, id, failure] { photoDelivered(id, std::nullopt, failure); });
        }
    });
}

void CaptureController::photoDelivered(int64_t id, const std::optional<std::vector<uint8_t>>& data,
                                       const std::optional<CaptureError>& error) {
    auto found = photoProcessors_.find(id);
    PhotoCompletion completion;
    if (found != photoProcessors_.end()) {
        // Taken out of the map before it is called, so that it runs once and may itself request
        // another photo.
        completion = std::move(found->second);
        photoProcessors_.erase(found);
    }
    // Reached both after an exception and after an empty photo; `emptyPhoto` is the fallback
    // should no error come along.
    if (!data) {
        std::string description =
            error ? error->description() : CaptureError(CaptureError::Kind::emptyPhoto).description();
        setError("The photo could not be captured: " + description);
        setStatus("Photo capture failed.");
        log("Finished dish photo capture failed: " + description);
        if (completion) {
            completion(CaptureResult<std::vector<uint8_t>>::failure(
                error ? *error : CaptureError(CaptureError::Kind::emptyPhoto)));
        }
        return;
    }
    setStatus("Finished dish photo captured.");
    log("Finished dish photo captured with the active camera.");
    if (completion) completion(CaptureResult<std::vector<uint8_t>>::success(*data));
}

// ---- smoke test ----

fs::path CaptureController::smokeTestFileURL() {
    return fs::path(QDir::tempPath().toStdString()) / ("brasswick-capture-smoke-" + Uuid::random().toString() + ".mov");
}

// Runs the real path from end to end: configures, records a short take into a temporary file,
// checks that the file has content and deletes it. The chain is `configure`, `startRecording`,
// first picture, timer, `stopRecording`, completion. The session is left running afterwards.
void CaptureController::runLocalSmokeTest(SmokeTestCompletion completion) {
    log("Local capture smoke test started.");
    // The test would configure the session again under the running take.
    if (refuseDuringTake(takeInProgressConfigureMessage)) {
        CaptureError refusal(CaptureError::Kind::alreadyRecording);
        log("Local capture smoke test failed: " + refusal.description());
        completion(CaptureResult<ResolvedCaptureSettings>::failure(refusal));
        return;
    }
    // The later steps run long after this call has returned, so they go through a guarded pointer
    // that turns null if the controller is destroyed.
    QPointer<CaptureController> self(this);
    configure([self, completion = std::move(completion)] {
        if (!self) return;
        CaptureController& controller = *self;
        // `configure` calls back after failures as well, so success is read from the state; the
        // error message, or the status when there is none, gives the reason.
        if (controller.state_ != CaptureState::live) {
            std::string text = controller.errorMessage_.value_or(controller.statusMessage_);
            completion(CaptureResult<ResolvedCaptureSettings>::failure(CaptureError::previewDidNotStart(text)));
            return;
        }
        fs::path file = smokeTestFileURL();
        // Read while the session is known to be live, so the reported settings carry the real
        // format even if the state changes before the take ends.
        ResolvedCaptureSettings settings = controller.resolvedSettings();
        auto accepted = std::make_shared<bool>(false);
        // Shared between the completion and the code after `startRecording`. It makes the
        // completion act once, and being already true when `startRecording` returns reveals a
        // refusal.
        auto handled = std::make_shared<bool>(false);
        controller.startRecording(
            file, [self, file, settings, completion, handled](const CaptureResult<fs::path>& result) {
                if (*handled) return;
                *handled = true;
                std::optional<CaptureResult<ResolvedCaptureSettings>> outcome;
                if (!result.ok()) {
                    if (self) self->log("Local capture smoke test failed: " + result.error->description());
                    outcome = CaptureResult<ResolvedCaptureSettings>::failure(*result.error);
                } else {
                    std::error_code error;
                    // The overload with an error code reports a missing file as a failure of the
                    // test instead of throwing inside the completion.
                    auto size = fs::file_size(file, error);
                    if (!error && size > 0) {
                        if (self)
                            self->log("Local capture smoke test passed with a " + std::to_string(size) +
                                      "-byte recording.");
                        outcome = CaptureResult<ResolvedCaptureSettings>::success(settings);
                    } else {
                        if (self) self->log("Local capture smoke test failed: the recording was empty.");
                        outcome = CaptureResult<ResolvedCaptureSettings>::failure(
                            CaptureError(CaptureError::Kind::emptyRecording));
                    }
                }
                std::error_code ignored;
                // Removes the file after success and failure alike; an error is ignored because
                // the file may never have been created.
                fs::remove(file, ignored);
                completion(*outcome);
            });
        // Only a take this test started is stopped: a refused start means
        // someone else's take is running.
        *accepted = !*handled;
        if (!*accepted) return;
        // 1.5 s of the take's own clock, which starts at its first picture.
        controller.afterFirstPicture_ = [self, file] {
            // The controller is the timer's context, so the timer does not fire once the
            // controller is gone. Comparing the file makes sure that a different take started in
            // the meantime is not stopped.
            QTimer::singleShot(smokeTestRecordingMilliseconds, self.data(), [self, file] {
                if (self && self->currentURL_ == file) self->stopRecording();
            });
        };
    });
}

}  // namespace ovenquill

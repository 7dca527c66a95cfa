/*
 * Stands in for capture hardware with an in-memory backend whose sessions answer from a script the
 * test fills in. The backend hands its one script to each session it makes and stores the
 * callbacks there, so a test can steer a session it doesn't own and read back the calls it
 * received. Starting or stopping a take records the call, then reports the scripted outcome
 * through those callbacks. Since the session may run on another thread, script changes made while
 * one is in use belong under the script's mutex.
 */
#pragma once

// A scripted capture backend for the controller's rules, a temporary
// settings file, and waiting on the event loop until a condition holds.

#include "OvenquillApp/Capture/CaptureBackend.h"
#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <mutex>

namespace ovenquill::testing {

// Runs the event loop until the condition holds (or a generous deadline
// passes, which fails the calling test's next assertion).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 30000) {
    return waitForEvents(condition, timeoutMilliseconds);
}

// Holds nothing but a shared pointer to its script, so the recorded calls and settings outlive the
// session and carry over to the next one made by the same backend.
class FakeCaptureSession : public CaptureSession {
public:
    struct Script {
        // Not recursive: methods that report an event copy the callbacks under this lock and call
        // them after releasing it, otherwise a callback that reached the script again would
        // deadlock.
        std::mutex mutex;
        CaptureSessionCallbacks callbacks;
        // Takes precedence over buildError and is thrown as a CaptureError, keeping its kind;
        // buildError arrives as a plain std::runtime_error.
        std::optional<CaptureError> buildCaptureError;
        std::optional<std::string> buildError;
        std::optional<std::string> swapError;
        CaptureActiveFormat format{1920, 1080, 30, false};
        std::optional<CaptureSessionRequest> lastRequest;
        std::vector<std::string> calls;
        std::vector<uint8_t> photo{0xFF, 0xD8, 0xFF, 0xD9};
        std::optional<std::string> photoError;
        // Finish a take at once when stopped, with this error.
        bool finishOnStop = true;
        // Report the take's first picture as soon as it starts.
        bool pictureOnStart = true;
        // Finish a take by cutting it off (its file not closed) when stopped.
        bool cutOffOnStop = false;
        // Finish a take as empty (stopped before its first picture).
        bool emptyOnStop = false;
        // Passed on only by an ordinary finish; an empty or cut-off take ignores it.
        std::optional<std::string> finishError;
        // Unset until the first start, so a stop before then is recorded but reports nothing.
        std::optional<std::filesystem::path> recordingFile;
    };

    explicit FakeCaptureSession(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    CaptureActiveFormat build(const CaptureSessionRequest& request) override {
        std::lock_guard lock(script_->mutex);
        // Recorded before the scripted errors are thrown, so a failed build still shows up in the
        // calls.
        script_->calls.push_back("build");
        script_->lastRequest = request;
        if (script_->buildCaptureError) throw *script_->buildCaptureError;
        if (script_->buildError) throw std::runtime_error(*script_->buildError);
        CaptureActiveFormat format = script_->format;
        // Sound follows the request, not the script: with a microphone ID the result has audio
        // even though the default format says false.
        format.hasAudio = request.microphoneID.has_value();
        return format;
    }
    CaptureActiveFormat swapCamera(const std::string& cameraID) override {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back("swap " + cameraID);
        if (script_->swapError) throw std::runtime_error(*script_->swapError);
        return script_->format;
    }
    void release() override {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back("release");
    }
    void startRecording(const std::filesystem::path& file) override {
        CaptureSessionCallbacks callbacks;
        {
            std::lock_guard lock(script_->mutex);
            script_->calls.push_back("start");
            script_->recordingFile = file;
            // The file is already stored here, so a take that never reported a picture can still
            // be finished by a later stop.
            if (!script_->pictureOnStart) return;
            callbacks = script_->callbacks;
        }
        // Runs on the caller's thread before startRecording returns.
        if (callbacks.recordingStarted) callbacks.recordingStarted(std::chrono::steady_clock::now());
    }
    void stopRecording() override {
        std::optional<std::filesystem::path> file;
        CaptureSessionCallbacks callbacks;
        std::optional<std::string> error;
        bool cutOff = false;
        bool empty = false;
        {
            std::lock_guard lock(script_->mutex);
            script_->calls.push_back("stop");
            // Leaves the take unfinished, so the test can deliver the ending itself through the
            // script's callbacks.
            if (!script_->finishOnStop) return;
            file = script_->recordingFile;
            callbacks = script_->callbacks;
            error = script_->finishError;
            cutOff = script_->cutOffOnStop;
            empty = script_->emptyOnStop;
        }
        // At most one ending is reported, empty before cut off before finished: with both
        // emptyOnStop and cutOffOnStop set, only recordingEmpty is called.
        if (file && empty && callbacks.recordingEmpty) {
            callbacks.recordingEmpty(*file);
        } else if (file && cutOff && callbacks.recordingCutOff) {
            callbacks.recordingCutOff(*file);
        } else if (file && callbacks.recordingFinished) {
            callbacks.recordingFinished(*file, error);
        }
    }
    std::vector<uint8_t> capturePhoto() override {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back("photo");
        if (script_->photoError) throw std::runtime_error(*script_->photoError);
        return script_->photo;
    }

private:
    std::shared_ptr<Script> script_;
};

class FakeCaptureBackend : public CaptureBackend {
public:
    std::vector<CaptureDevice> cameraList;
    std::vector<CaptureDevice> microphoneList;
    CaptureAuthorizationState cameraStatus = CaptureAuthorizationState::authorized;
    CaptureAuthorizationState microphoneStatus = CaptureAuthorizationState::authorized;
    bool grantCamera = true;
    bool grantMicrophone = true;
    std::atomic<int> accessRequests{0};
    std::shared_ptr<FakeCaptureSession::Script> script = std::make_shared<FakeCaptureSession::Script>();
    std::function<void()> devicesChanged;

    std::vector<CaptureDevice> cameras() override { return cameraList; }
    std::vector<CaptureDevice> microphones() override { return microphoneList; }
    CaptureAuthorizationState authorizationStatus(CaptureMediaType type) override {
        return type == CaptureMediaType::video ? cameraStatus : microphoneStatus;
    }
    bool requestAccess(CaptureMediaType type) override {
        ++accessRequests;
        bool granted = type == CaptureMediaType::video ? grantCamera : grantMicrophone;
        auto& status = type == CaptureMediaType::video ? cameraStatus : microphoneStatus;
        // Only an undecided status changes. With cameraStatus denied and grantCamera true, the
        // request returns false and the status stays denied.
        if (status == CaptureAuthorizationState::notDetermined) {
            status = granted ? CaptureAuthorizationState::authorized : CaptureAuthorizationState::denied;
        }
        return granted && status == CaptureAuthorizationState::authorized;
    }
    void setDevicesChangedHandler(std::function<void()> handler) override { devicesChanged = std::move(handler); }
    std::unique_ptr<CaptureSession> makeSession(CaptureSessionCallbacks callbacks) override {
        // Replaces the callbacks of any earlier session, as all sessions share this script.
        script->callbacks = std::move(callbacks);
        return std::make_unique<FakeCaptureSession>(script);
    }

    // The script under its lock for one statement: the session's thread reads
    // and changes it under that lock, and what it wrote reaches the test
    // through the event loop, an order that ThreadSanitizer cannot see.
    struct LockedScript {
        // Held until the LockedScript is destroyed, which for an unnamed one is the end of the
        // full expression. Keeping one in a variable while calling calls() or clearCalls() on the
        // same thread would deadlock.
        std::unique_lock<std::mutex> lock;
        FakeCaptureSession::Script* script;
        FakeCaptureSession::Script* operator->() const { return script; }
    };
    LockedScript locked() { return {std::unique_lock(script->mutex), script.get()}; }

    // Returns a copy, so the test can compare it while a session goes on appending.
    std::vector<std::string> calls() {
        std::lock_guard lock(script->mutex);
        return script->calls;
    }
    void clearCalls() {
        std::lock_guard lock(script->mutex);
        script->calls.clear();
    }
};

// The defaults agree with the script's default format, 1920 by 1080 at up to 30 frames per second;
// pass other ranges to test rate selection.
inline CaptureDevice camera(const std::string& id, const std::string& name,
                            std::vector<CaptureFrameRateRange> ranges = {{1, 30}}) {
    return CaptureDevice{id, name, {CaptureVideoFormat{1920, 1080, std::move(ranges)}}};
}

inline CaptureDevice microphone(const std::string& id, const std::string& name) { return CaptureDevice{id, name, {}}; }

}  // namespace ovenquill::testing

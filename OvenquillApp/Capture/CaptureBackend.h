#pragma once

// The device layer under the capture controller and the voice-over recorder.
// A backend lists cameras and microphones, answers permission questions and
// makes sessions; a session runs one camera (and optionally one microphone)
// live, records takes and takes photos. The controller calls a session only
// from its own serial worker thread; a session reports what happens later
// (levels, frames, finished takes, runtime errors) through callbacks that may
// run on any thread.
//
// The application uses the GStreamer backend over the system's devices;
// tests and benchmarks give the controller the same backend over synthetic
// devices, or a scripted fake.

#include "OvenquillApp/Capture/CaptureTypes.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

struct CaptureFrameRateRange {
    double minimum = 0;
    double maximum = 0;
    friend bool operator==(const CaptureFrameRateRange&, const CaptureFrameRateRange&) = default;
};

// One picture format a camera offers.
struct CaptureVideoFormat {
    int width = 0;
    int height = 0;
    std::vector<CaptureFrameRateRange> frameRateRanges;
    friend bool operator==(const CaptureVideoFormat&, const CaptureVideoFormat&) = default;
};

struct CaptureDevice {
    std::string id;  // stable across reconnection and restarts
    std::string name;
    std::vector<CaptureVideoFormat> formats;  // cameras only
};

// What a session is asked to run.
struct CaptureSessionRequest {
    std::string cameraID;
    std::optional<std::string> microphoneID;
    CaptureResolution resolution = CaptureResolution::hd1080;
    double frameRate = 30;
};

// The format a live camera delivers.
struct CaptureActiveFormat {
    int width = 0;
    int height = 0;
    double frameRate = 0;  // 0 when the camera does not say
    bool hasAudio = false;
};

struct CaptureSessionCallbacks {
    // A microphone buffer's meter level (0…1).
    std::function<void(double)> level;
    // The newest preview picture.
    std::function<void(const QImage&)> frame;
    // The take being recorded has its first picture: the moment it entered
    // the take (the take's own clock starts here, not at the request).
    std::function<void(std::chrono::steady_clock::time_point)> recordingStarted;
    // A take ended: the file, and the error text when it did not complete.
    std::function<void(const std::filesystem::path&, const std::optional<std::string>&)> recordingFinished;
    // A take ended without its file being closed (the recording did not
    // finish after its stop): the file keeps the fragments written so far.
    // Comes instead of `recordingFinished`.
    std::function<void(const std::filesystem::path&)> recordingCutOff;
    // A take ended before any picture reached its file (stopped before its
    // first picture): the file, which would not open, is removed. Comes
    // instead of `recordingFinished`, unless the take failed for a reason
    // of its own, which `recordingFinished` then reports.
    std::function<void(const std::filesystem::path&)> recordingEmpty;
    // The running session stopped on an error (its text when there is one).
    std::function<void(const std::optional<std::string>&)> runtimeError;
};

class CaptureSession {
public:
    virtual ~CaptureSession() = default;

    // Builds and starts the session. Throws CaptureError (noCamera,
    // cannotAddCamera) or another std::exception with the device's text. A
    // microphone that does not exist or cannot be added is left out.
    virtual CaptureActiveFormat build(const CaptureSessionRequest& request) = 0;
    // Replaces the live camera; the microphone keeps running. On failure the
    // previous camera stays live and the error is thrown.
    virtual CaptureActiveFormat swapCamera(const std::string& cameraID) = 0;
    // Stops everything and releases the devices.
    virtual void release() = 0;

    // Starts recording a take into the file. Every outcome, a failure to
    // start included, arrives once through `recordingFinished`.
    virtual void startRecording(const std::filesystem::path& file) = 0;
    // Finishes the take being recorded; nothing without one.
    virtual void stopRecording() = 0;

    // One still of the live camera as JPEG bytes (empty when the camera gave
    // nothing usable). Throws with the device's text on failure.
    virtual std::vector<uint8_t> capturePhoto() = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // The devices present now, in the system's order. Main thread.
    virtual std::vector<CaptureDevice> cameras() = 0;
    virtual std::vector<CaptureDevice> microphones() = 0;

    virtual CaptureAuthorizationState authorizationStatus(CaptureMediaType type) = 0;
    // Asks the user where the system asks; true when capture is allowed.
    virtual bool requestAccess(CaptureMediaType type) = 0;

    // Called (on any thread) whenever a device is connected or disconnected.
    virtual void setDevicesChangedHandler(std::function<void()> handler) = 0;

    virtual std::unique_ptr<CaptureSession> makeSession(CaptureSessionCallbacks callbacks) = 0;
};

// The voice-over recorder's microphone session.
struct VoiceOverSessionCallbacks {
    // The average power in decibels of each channel of one buffer.
    std::function<void(const std::vector<double>&)> channelPowers;
    // The recording into the file got its first sound, at that moment.
    std::function<void(const std::filesystem::path&, std::chrono::steady_clock::time_point)> recordingStarted;
    std::function<void(const std::filesystem::path&, const std::optional<std::string>&)> recordingFinished;
};

class VoiceOverSession {
public:
    virtual ~VoiceOverSession() = default;
    // The file extension this session records to: "m4a", or "wav" where no
    // AAC encoder is present.
    virtual std::string fileExtension() const = 0;
    // Opens the microphone. Throws with the device's text.
    virtual void configure(const std::string& microphoneID) = 0;
    // Starts writing the file; every outcome arrives through recordingFinished.
    virtual void startRecording(const std::filesystem::path& file) = 0;
    virtual void stopRecording() = 0;
    // Stops the microphone.
    virtual void stop() = 0;
};

// Plays a finished recording back.
class AudioPreviewPlayer {
public:
    virtual ~AudioPreviewPlayer() = default;
    virtual double duration() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};

class VoiceOverBackend {
public:
    virtual ~VoiceOverBackend() = default;
    virtual std::vector<CaptureDevice> microphones() = 0;
    virtual bool hasMicrophone(const std::string& id) = 0;
    virtual CaptureAuthorizationState authorizationStatus() = 0;
    virtual bool requestAccess() = 0;
    virtual std::unique_ptr<VoiceOverSession> makeSession(VoiceOverSessionCallbacks callbacks) = 0;
    // A player for the file; `finished` is called (on any thread) when it
    // plays to the end. Throws with the reason when the file cannot be played.
    virtual std::unique_ptr<AudioPreviewPlayer> makePlayer(const std::filesystem::path& file,
                                                           std::function<void()> finished) = 0;
    // The playable length of a file in seconds; nothing when it cannot be read.
    virtual std::optional<double> fileDuration(const std::filesystem::path& file) = 0;
};

}  // namespace ovenquill

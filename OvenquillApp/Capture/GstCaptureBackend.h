#pragma once

// The GStreamer backends of the capture controller and the voice-over
// recorder, over a catalog of devices: the system's cameras and microphones
// (found and watched with a device monitor), or synthetic ones made from test
// sources with chosen formats, so that tests and benchmarks really record.
//
// The live session is one pipeline: camera → tee → preview (scaled frames to
// the newest-frame holder) and, with a microphone, microphone → tee with a
// meter probe. While a take records, a recording bin (H.264 and AAC into a
// QuickTime movie written in fragments of a quarter second, so that a take cut
// off by a crash still opens) is linked to both tees; stopping sends the end
// of the stream into that bin only.

#include "OvenquillApp/Capture/CaptureBackend.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// GStreamer's own struct tag, declared here so that this header (which views
// reach) needs no GStreamer header. The reserved name is GStreamer's.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreserved-identifier"
#endif
typedef struct _GstElement GstElement;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace ovenquill {

// Initialises GStreamer once; false when it cannot be initialised.
bool ensureGStreamer();

// The devices a GStreamer backend runs on.
class GstDeviceCatalog {
public:
    virtual ~GstDeviceCatalog() = default;
    virtual std::vector<CaptureDevice> cameras() = 0;
    virtual std::vector<CaptureDevice> microphones() = 0;
    virtual CaptureAuthorizationState authorizationStatus(CaptureMediaType type) = 0;
    virtual void setDevicesChangedHandler(std::function<void()> handler) = 0;
    // A bin with one "src" pad giving raw video of that size (and rate, when
    // given); null when there is no such camera.
    virtual GstElement* makeVideoSource(const std::string& cameraID, int width, int height,
                                        std::optional<int> framesPerSecond) = 0;
    // A bin with one "src" pad giving raw audio; null when there is no such
    // microphone.
    virtual GstElement* makeAudioSource(const std::string& microphoneID) = 0;
};

// The system's cameras (V4L2) and microphones (PulseAudio), watched for
// connection and disconnection. A camera's id is its bus and card name, not
// its renumbered device node.
std::shared_ptr<GstDeviceCatalog> makeSystemDeviceCatalog();

struct SyntheticCamera {
    std::string id;
    std::string name;
    std::vector<CaptureVideoFormat> formats;
    std::string pattern = "smpte";
};

struct SyntheticMicrophone {
    std::string id;
    std::string name;
    std::string sampleFormat = "S16LE";  // any raw audio format name
    int sampleRate = 48000;
    int channels = 2;
    std::string wave = "sine";  // "sine", "square", "silence"
    double volume = 0.5;
};

// Live test sources posing as devices. Devices can be plugged in and out
// while running; a camera can be made to fail when opened.
class SyntheticDeviceCatalog : public GstDeviceCatalog {
public:
    SyntheticDeviceCatalog(std::vector<SyntheticCamera> cameras, std::vector<SyntheticMicrophone> microphones);

    // A 1080p/720p camera up to 60 fps and a stereo microphone.
    static std::shared_ptr<SyntheticDeviceCatalog> standard();

    std::vector<CaptureDevice> cameras() override;
    std::vector<CaptureDevice> microphones() override;
    CaptureAuthorizationState authorizationStatus(CaptureMediaType type) override;
    void setDevicesChangedHandler(std::function<void()> handler) override;
    GstElement* makeVideoSource(const std::string& cameraID, int width, int height,
                                std::optional<int> framesPerSecond) override;
    GstElement* makeAudioSource(const std::string& microphoneID) override;

    void addCamera(const SyntheticCamera& camera);
    void removeCamera(const std::string& id);
    void addMicrophone(const SyntheticMicrophone& microphone);
    void removeMicrophone(const std::string& id);
    void setAuthorization(CaptureMediaType type, CaptureAuthorizationState state);
    // The camera's source fails once running (as an unplugged camera does)
    // after this many frames; nothing to deliver normally.
    void setCameraFailsAfterFrames(const std::string& id, std::optional<int> frames);
    // How many pictures the camera's sources have produced so far: the
    // camera's own clock, unaffected by how fast anything downstream runs.
    long long framesDelivered(const std::string& id);

private:
    void changed();
    std::mutex mutex_;
    std::vector<SyntheticCamera> cameras_;
    std::vector<SyntheticMicrophone> microphones_;
    std::map<std::string, int> failAfter_;
    std::map<std::string, std::shared_ptr<std::atomic<long long>>> frameCounters_;
    CaptureAuthorizationState cameraAuthorization_ = CaptureAuthorizationState::authorized;
    CaptureAuthorizationState microphoneAuthorization_ = CaptureAuthorizationState::authorized;
    std::function<void()> handler_;
};

class GstCaptureBackend : public CaptureBackend {
public:
    explicit GstCaptureBackend(std::shared_ptr<GstDeviceCatalog> catalog);
    // The backend over the system's devices.
    static std::shared_ptr<GstCaptureBackend> system();

    std::vector<CaptureDevice> cameras() override;
    std::vector<CaptureDevice> microphones() override;
    CaptureAuthorizationState authorizationStatus(CaptureMediaType type) override;
    bool requestAccess(CaptureMediaType type) override;
    void setDevicesChangedHandler(std::function<void()> handler) override;
    std::unique_ptr<CaptureSession> makeSession(CaptureSessionCallbacks callbacks) override;

    // The recording bin's elements for a take of that frame rate (used by
    // the benchmark's reference pipeline too).
    static std::string videoEncoderDescription(int width, int height, double framesPerSecond);
    static std::string audioEncoderDescription();

private:
    std::shared_ptr<GstDeviceCatalog> catalog_;
};

class GstVoiceOverBackend : public VoiceOverBackend {
public:
    // `audioSink` names the element preview playback plays into
    // ("autoaudiosink" in the application).
    GstVoiceOverBackend(std::shared_ptr<GstDeviceCatalog> catalog, std::string audioSink = "autoaudiosink");
    static std::shared_ptr<GstVoiceOverBackend> system();

    std::vector<CaptureDevice> microphones() override;
    bool hasMicrophone(const std::string& id) override;
    CaptureAuthorizationState authorizationStatus() override;
    bool requestAccess() override;
    std::unique_ptr<VoiceOverSession> makeSession(VoiceOverSessionCallbacks callbacks) override;
    std::unique_ptr<AudioPreviewPlayer> makePlayer(const std::filesystem::path& file,
                                                   std::function<void()> finished) override;
    std::optional<double> fileDuration(const std::filesystem::path& file) override;

private:
    std::shared_ptr<GstDeviceCatalog> catalog_;
    std::string audioSink_;
};

}  // namespace ovenquill

#pragma once

// Records narration from one microphone into a temporary audio file, with a
// live level and a short waveform while recording, a preview from any point,
// and the hand-over of the finished file to the project's audio import. It
// has its own microphone session and choice and never touches the camera.
//
// Every member runs on the GUI thread; failures are reported in
// `errorMessage`, never thrown.

// Qt first: moc reads the standard library headers that follow in this order.
#include <QObject>
#include <QSettings>
#include <QTimer>

#include "OvenquillApp/Capture/CaptureBackend.h"
#include "OvenquillApp/Capture/CaptureTypes.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

class SerialQueue;

class VoiceOverRecorder : public QObject {
    Q_OBJECT
public:
    enum class State { idle, recording, recorded, playing };

    static constexpr const char* preferredMicrophoneKey = "BrasswickStudio.voiceOver.preferredMicrophone";
    static constexpr size_t waveformLimit = 300;
    static constexpr int elapsedIntervalMilliseconds = 80;

    // Lists the microphones; opens nothing.
    VoiceOverRecorder(std::shared_ptr<VoiceOverBackend> backend, const QString& settingsFile,
                      QObject* parent = nullptr);
    ~VoiceOverRecorder() override;

    State state() const { return state_; }
    double elapsedSeconds() const { return elapsedSeconds_; }
    double audioLevel() const { return audioLevel_; }
    const std::vector<double>& waveformSamples() const { return waveformSamples_; }
    const std::optional<std::filesystem::path>& recordedURL() const { return recordedURL_; }
    const std::vector<CaptureDeviceChoice>& microphones() const { return microphones_; }
    const std::optional<std::string>& selectedMicrophoneID() const { return selectedMicrophoneID_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // A start is waiting for the microphone.
    bool isStarting() const { return starting_; }

    void refreshMicrophones();
    void selectMicrophone(const std::string& microphoneID);
    // Opens the microphone and starts recording; `done` runs when the start
    // has succeeded or failed.
    void start(std::function<void()> done = {});
    void stop();
    void discard();
    bool canUseRecording() const { return state_ == State::recorded && recordedURL_.has_value(); }
    void startPlayback(double seconds);
    void pausePlayback();
    // The finished file, which from now on belongs to the caller.
    std::optional<std::filesystem::path> releaseRecordingForImport();

    // The meter's handler: one level (0…1) of the microphone.
    void receiveLevel(double level);
    // The time the preview player would start at for a requested time.
    double playbackStartTime(double requested) const;

signals:
    void stateChanged();
    void elapsedSecondsChanged();
    void audioLevelChanged();
    void waveformChanged();
    void recordedURLChanged();
    void microphonesChanged();
    void errorMessageChanged();

private:
    void setState(State state);
    void setError(const std::optional<std::string>& message);
    void setRecordedURL(const std::optional<std::filesystem::path>& url);
    void setElapsed(double seconds);
    void setLevel(double level);
    void recordingFinished(const std::filesystem::path& file, const std::optional<std::string>& error);
    void playerFinished();
    void stopPlayback();
    void cleanupTemporaryFile();
    void postToMain(std::function<void()> work);

    std::shared_ptr<VoiceOverBackend> backend_;
    QSettings settings_;
    State state_ = State::idle;
    double elapsedSeconds_ = 0;
    double audioLevel_ = 0;
    std::vector<double> waveformSamples_;
    std::optional<std::filesystem::path> recordedURL_;
    std::vector<CaptureDeviceChoice> microphones_;
    std::optional<std::string> selectedMicrophoneID_;
    std::optional<std::string> errorMessage_;
    bool starting_ = false;

    QTimer elapsedTimer_;
    // When the recording's first sound reached the file: the clock starts
    // there, not at the request.
    std::optional<std::chrono::steady_clock::time_point> recordingStartedAt_;
    std::unique_ptr<AudioPreviewPlayer> player_;
    std::unique_ptr<SerialQueue> sessionQueue_;
    std::unique_ptr<VoiceOverSession> session_;
};

}  // namespace ovenquill

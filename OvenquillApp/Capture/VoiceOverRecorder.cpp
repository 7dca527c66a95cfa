/*
 * Takes a voice-over from choosing a microphone through recording and preview to handing over the
 * file. Work on the recording session is queued on a serial queue, and results come back through
 * postToMain, so the state here changes on this object's own thread. A take is recorded only once
 * the session reports it finished, not when stop is called. Because such reports can come late,
 * each is matched to the current take by its file path.
 */
#include "OvenquillApp/Capture/VoiceOverRecorder.h"

#include "OvenquillApp/Capture/CaptureAudioLevel.h"
#include "OvenquillApp/Capture/SerialQueue.h"
#include "OvenquillCore/Uuid.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

VoiceOverRecorder::VoiceOverRecorder(std::shared_ptr<VoiceOverBackend> backend, const QString& settingsFile,
                                     QObject* parent)
    : QObject(parent), backend_(std::move(backend)), settings_(settingsFile, QSettings::IniFormat) {
    sessionQueue_ = std::make_unique<SerialQueue>("voiceover.session");
    VoiceOverSessionCallbacks callbacks;
    // The session calls these three on other threads, so they touch no state themselves and only
    // post work.
    callbacks.channelPowers = [this](const std::vector<double>& powers) {
        if (auto level = voiceOverLevel(powers)) postToMain([this, value = *level] { receiveLevel(value); });
    };
    callbacks.recordingStarted = [this](const fs::path& file, std::chrono::steady_clock::time_point at) {
        postToMain([this, file, at] {
            // The path check drops a late notice from a discarded take, and the first time to
            // arrive is kept.
            if (state_ == State::recording && recordedURL_ == file && !recordingStartedAt_) recordingStartedAt_ = at;
        });
    };
    callbacks.recordingFinished = [this](const fs::path& file, const std::optional<std::string>& error) {
        postToMain([this, file, error] { recordingFinished(file, error); });
    };
    session_ = backend_->makeSession(std::move(callbacks));
    elapsedTimer_.setInterval(elapsedIntervalMilliseconds);
    // The time is worked out from the start each time, so late ticks add no drift. It stands still
    // until the first sound has arrived.
    connect(&elapsedTimer_, &QTimer::timeout, this, [this] {
        if (state_ != State::recording || !recordingStartedAt_) return;
        setElapsed(std::chrono::duration<double>(std::chrono::steady_clock::now() - *recordingStartedAt_).count());
    });
    refreshMicrophones();
}

VoiceOverRecorder::~VoiceOverRecorder() {
    player_.reset();
    // Queued jobs hold a bare pointer to the session, so the queue runs them out before the
    // session goes.
    sessionQueue_.reset();
    // Ends a recording still running; its file is not the caller's.
    session_.reset();
    // A finished take stays on disk; one cut off here is deleted.
    if (recordedURL_ && state_ != State::recorded && state_ != State::playing) {
        std::error_code ignored;
        fs::remove(*recordedURL_, ignored);
    }
}

void VoiceOverRecorder::postToMain(std::function<void()> work) {
    // Queued even when called on this object's thread. Qt drops calls still pending when the
    // object is destroyed.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void VoiceOverRecorder::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void VoiceOverRecorder::setError(const std::optional<std::string>& message) {
    if (errorMessage_ == message) return;
    errorMessage_ = message;
    emit errorMessageChanged();
}

void VoiceOverRecorder::setRecordedURL(const std::optional<fs::path>& url) {
    if (recordedURL_ == url) return;
    recordedURL_ = url;
    emit recordedURLChanged();
}

void VoiceOverRecorder::setElapsed(double seconds) {
    if (elapsedSeconds_ == seconds) return;
    elapsedSeconds_ = seconds;
    emit elapsedSecondsChanged();
}

void VoiceOverRecorder::setLevel(double level) {
    if (audioLevel_ == level) return;
    audioLevel_ = level;
    emit audioLevelChanged();
}

// Keeps the current choice while it is listed, then tries the remembered microphone, then the
// first. With B remembered, a list of A and B gives B, a list of A alone gives A, and an empty
// list gives none. The stored preference is not changed.
void VoiceOverRecorder::refreshMicrophones() {
    std::vector<CaptureDeviceChoice> list;
    for (const CaptureDevice& device : backend_->microphones()) list.push_back({device.id, device.name});
    if (list != microphones_) {
        microphones_ = std::move(list);
        emit microphonesChanged();
    }
    auto listed = [this](const std::optional<std::string>& id) {
        return id && std::any_of(microphones_.begin(), microphones_.end(),
                                 [&](const CaptureDeviceChoice& m) { return m.id == *id; });
    };
    if (listed(selectedMicrophoneID_)) return;
    std::optional<std::string> remembered;
    QVariant stored = settings_.value(preferredMicrophoneKey);
    if (stored.typeId() == QMetaType::QString) remembered = stored.toString().toStdString();
    std::optional<std::string> choice;
    if (listed(remembered)) {
        choice = remembered;
    } else if (!microphones_.empty()) {
        choice = microphones_.front().id;
    }
    if (choice != selectedMicrophoneID_) {
        selectedMicrophoneID_ = choice;
        emit microphonesChanged();
    }
}

void VoiceOverRecorder::selectMicrophone(const std::string& microphoneID) {
    // The session may already be opening the chosen microphone, so the choice is fixed until the
    // take is over.
    if (state_ == State::recording || starting_) return;
    if (std::none_of(microphones_.begin(), microphones_.end(),
                     [&](const CaptureDeviceChoice& m) { return m.id == microphoneID; })) {
        return;
    }
    if (selectedMicrophoneID_ != microphoneID) {
        selectedMicrophoneID_ = microphoneID;
        emit microphonesChanged();
    }
    // Stored even when the selection is unchanged, as it may have been only a fallback until the
    // user picked it.
    settings_.setValue(preferredMicrophoneKey, QString::fromStdString(microphoneID));
    settings_.sync();
}

// Calls done whether or not recording starts: at once when refused, otherwise after the microphone
// check, back on this thread.
void VoiceOverRecorder::start(std::function<void()> done) {
    auto finish = [&done] {
        if (done) done();
    };
    // A second press while the microphone is opening must not start a
    // second recording.
    if (state_ == State::recording || starting_) return finish();
    refreshMicrophones();
    setError(std::nullopt);
    if (!selectedMicrophoneID_ || !backend_->hasMicrophone(*selectedMicrophoneID_)) {
        setError("Connect or select a microphone before recording.");
        return finish();
    }
    if (!backend_->requestAccess()) {
        setError(
            "Microphone access is required to record a voice-over. Give your account access to the "
            "microphone (usually by adding it to the audio group), then try again.");
        return finish();
    }
    // Only after the checks above, so a refused start leaves a running preview alone.
    stopPlayback();
    starting_ = true;
    std::string microphone = *selectedMicrophoneID_;
    VoiceOverSession* session = session_.get();
    // The check can block for seconds, hence the queue. starting_ stays set until the posted
    // result arrives.
    sessionQueue_->async([this, session, microphone, done = std::move(done)] {
        std::optional<std::string> failure;
        try {
            session->configure(microphone);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        postToMain([this, session, microphone, failure, done] {
            starting_ = false;
            if (failure) {
                // The earlier recording stays: nothing new has started.
                setError("The selected microphone could not be started: " + *failure);
                if (done) done();
                return;
            }
            // The microphone has delivered sound, so the earlier take can now go.
            cleanupTemporaryFile();
            // A random name for each take is what lets late callbacks be matched by path.
            fs::path file = fs::path(QDir::tempPath().toStdString()) /
                            ("Brasswick-Voice-Over-" + Uuid::random().toString() + "." + session->fileExtension());
            setRecordedURL(file);
            setElapsed(0);
            setLevel(0);
            if (!waveformSamples_.empty()) {
                waveformSamples_.clear();
                emit waveformChanged();
            }
            recordingStartedAt_.reset();
            setState(State::recording);
            // Uses the same queue as stop, so a stop pressed at once still runs after the start.
            sessionQueue_->async([session, file] { session->startRecording(file); });
            setElapsed(0);
            elapsedTimer_.start();
            settings_.setValue(preferredMicrophoneKey, QString::fromStdString(microphone));
            settings_.sync();
            if (done) done();
        });
    });
}

// Only asks the session to end. The state stays at recording until recordingFinished runs; a
// second press before that is ignored by the session.
void VoiceOverRecorder::stop() {
    if (state_ != State::recording) return;
    VoiceOverSession* session = session_.get();
    sessionQueue_->async([session] { session->stopRecording(); });
    elapsedTimer_.stop();
    // The clock shows the recording up to the stop.
    if (recordingStartedAt_) {
        setElapsed(std::chrono::duration<double>(std::chrono::steady_clock::now() - *recordingStartedAt_).count());
    }
}

void VoiceOverRecorder::recordingFinished(const fs::path& file, const std::optional<std::string>& error) {
    if (!recordedURL_ || *recordedURL_ != file || state_ != State::recording) {
        // A recording that was discarded or replaced meanwhile: its file is
        // nobody's.
        if (!recordedURL_ || *recordedURL_ != file) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
        return;
    }
    elapsedTimer_.stop();
    setLevel(0);
    std::optional<double> duration = backend_->fileDuration(file);
    if (error) {
        setError("Voice-over recording stopped: " + *error);
        // After an error, a take with a readable length is kept and the message shown; one without
        // is deleted and the recorder returns to idle.
        if (!duration || *duration <= 0) {
            std::error_code ignored;
            fs::remove(file, ignored);
            setRecordedURL(std::nullopt);
            setState(State::idle);
            return;
        }
        // What was recorded before the problem is kept.
    }
    // Takes the longer of the two so that the clock never jumps back: 5.2 on the clock and 5.1 in
    // the file stays 5.2.
    if (duration && std::isfinite(*duration)) setElapsed(std::max(elapsedSeconds_, *duration));
    setState(State::recorded);
}

void VoiceOverRecorder::receiveLevel(double level) {
    if (state_ != State::recording) return;
    // Smooths the meter by moving 36% of the way to each new level: from 0, two readings of 1 give
    // 0.36 and then 0.5904. The waveform stores these smoothed values.
    setLevel(0.36 * level + 0.64 * audioLevel_);
    waveformSamples_.push_back(audioLevel_);
    // Over the limit, the oldest samples go, so the waveform shows the latest part of the take.
    if (waveformSamples_.size() > waveformLimit) {
        waveformSamples_.erase(
            waveformSamples_.begin(),
            waveformSamples_.begin() + static_cast<std::ptrdiff_t>(waveformSamples_.size() - waveformLimit));
    }
    emit waveformChanged();
}

double VoiceOverRecorder::playbackStartTime(double requested) const {
    double duration = player_ ? player_->duration() : 0;
    if (!std::isfinite(requested)) return 0;
    // With 8 seconds of sound, 12 becomes 8 and -1 becomes 0. The inner max keeps the upper bound
    // from falling below the lower one.
    return std::clamp(requested, 0.0, std::max(duration, 0.0));
}

void VoiceOverRecorder::startPlayback(double seconds) {
    if (!recordedURL_) return;
    if (!player_) {
        try {
            // The end is reported on a playback thread. It is posted because playerFinished
            // destroys the player, which that thread must not do.
            player_ = backend_->makePlayer(*recordedURL_, [this] { postToMain([this] { playerFinished(); }); });
        } catch (const std::exception& error) {
            setError(std::string("The voice-over preview could not be played: ") + error.what());
            return;
        }
    }
    // Needs the player in place, since the position is limited by its duration.
    player_->setCurrentTime(playbackStartTime(seconds));
    player_->play();
    setState(State::playing);
}

void VoiceOverRecorder::pausePlayback() {
    if (player_) player_->pause();
    if (state_ == State::playing) setState(State::recorded);
}

// Drops the player as well, so the next playback opens the file afresh; pausing keeps it.
void VoiceOverRecorder::stopPlayback() {
    if (player_) {
        player_->stop();
        player_.reset();
    }
    if (state_ == State::playing) setState(State::recorded);
}

void VoiceOverRecorder::playerFinished() {
    player_.reset();
    if (state_ == State::playing) setState(State::recorded);
}

// Deletes the file and forgets its path; the state is left to the caller.
void VoiceOverRecorder::cleanupTemporaryFile() {
    if (recordedURL_) {
        std::error_code ignored;
        fs::remove(*recordedURL_, ignored);
    }
    setRecordedURL(std::nullopt);
}

void VoiceOverRecorder::discard() {
    stopPlayback();
    if (state_ == State::recording) {
        VoiceOverSession* session = session_.get();
        sessionQueue_->async([session] { session->stopRecording(); });
    }
    elapsedTimer_.stop();
    // The session may still be writing, or have yet to create the file. With the path forgotten,
    // recordingFinished sees a stranger's file and deletes it then.
    cleanupTemporaryFile();
    setElapsed(0);
    setLevel(0);
    if (!waveformSamples_.empty()) {
        waveformSamples_.clear();
        emit waveformChanged();
    }
    setState(State::idle);
}

std::optional<fs::path> VoiceOverRecorder::releaseRecordingForImport() {
    if (!canUseRecording()) return std::nullopt;
    stopPlayback();
    std::optional<fs::path> url = recordedURL_;
    // Forgetting the path without deleting hands the file to the caller: neither the next start
    // nor the destructor will remove it.
    setRecordedURL(std::nullopt);
    setState(State::idle);
    return url;
}

}  // namespace ovenquill

/*
 * Plays one audio file by decoding it in small portions on a timer and writing them to an audio
 * sink. The playing time comes from an elapsed-time clock added to the last start point, not from
 * the sink, so playback runs the same with or without an output device. A file has to be opened
 * before play does anything, and seeking while playing pauses and restarts.
 */
#include "OvenquillApp/Views/Audio/AudioTrackPreview.h"

#include "OvenquillExport/MediaDecoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovenquill {

namespace {
constexpr int rate = AudioSampleReader::sampleRate;
// Also bounds how finely the end is noticed, since the same timer checks for it.
constexpr int pumpMilliseconds = 20;
}  // namespace

AudioTrackPreview::AudioTrackPreview(QObject* parent) : QObject(parent) {
    pump_.setInterval(pumpMilliseconds);
    connect(&pump_, &QTimer::timeout, this, &AudioTrackPreview::pump);
}

AudioTrackPreview::~AudioTrackPreview() { stopOutput(); }

bool AudioTrackPreview::open(const std::filesystem::path& file) {
    try {
        reader_ = std::make_unique<AudioSampleReader>(file, file.filename().string());
        duration_ = std::max(0.0, reader_->info().duration);
        position_ = 0;
        startedAt_ = 0;
        return true;
    } catch (const std::exception& error) {
        reader_.reset();
        emit failed(QString::fromStdString(error.what()));
        return false;
    }
}

double AudioTrackPreview::currentTime() const {
    if (!playing_) return startedAt_;
    // Started at 12 s with 1500 ms on the clock, this gives 13.5 s.
    return std::min(duration_, startedAt_ + clock_.elapsed() / 1000.0);
}

void AudioTrackPreview::seek(double seconds) {
    double target = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration_);
    bool wasPlaying = playing_;
    if (wasPlaying) pause();
    // Set after the pause, which stores the current time here and would overwrite the target.
    startedAt_ = target;
    position_ = static_cast<int64_t>(std::llround(target * rate));
    if (wasPlaying) play();
}

void AudioTrackPreview::play() {
    if (!reader_ || playing_) return;
    playing_ = true;
    // Decoding runs ahead of what has been heard, so a resume goes back to the clock's position.
    position_ = static_cast<int64_t>(std::llround(startedAt_ * rate));
    QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (!output.isNull()) {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(AudioSampleReader::channels);
        format.setSampleFormat(QAudioFormat::Float);
        if (output.isFormatSupported(format)) {
            sink_ = new QAudioSink(output, format, this);
            sink_->setVolume(std::clamp(volume_, 0.0, 1.0));
            device_ = sink_->start();
            // A sink that fails to start is dropped, and playback goes on by the clock alone.
            if (!device_) stopOutput();
        }
    }
    clock_.start();
    pump_.start();
    // Fills the sink without waiting for the first tick. Starting at the very end therefore emits
    // finished before play returns.
    pump();
}

void AudioTrackPreview::pause() {
    if (!playing_) return;
    // Read while still marked as playing; afterwards currentTime would return the old start point.
    startedAt_ = currentTime();
    playing_ = false;
    pump_.stop();
    stopOutput();
}

void AudioTrackPreview::stopOutput() {
    if (sink_) {
        sink_->stop();
        sink_->deleteLater();
    }
    // The device belongs to the sink, so both pointers are cleared together.
    sink_ = nullptr;
    device_ = nullptr;
}

void AudioTrackPreview::pump() {
    if (!playing_) return;
    if (sink_ && device_) {
        int bytes = static_cast<int>(sink_->bytesFree());
        int frames = bytes / static_cast<int>(sizeof(float) * AudioSampleReader::channels);
        if (frames > 0) {
            std::vector<float> samples(static_cast<std::size_t>(frames) * AudioSampleReader::channels);
            try {
                reader_->read(position_, frames, samples.data());
            } catch (const std::exception& error) {
                // Paused before the signal, so a receiver already sees playback as stopped.
                pause();
                emit failed(QString::fromStdString(error.what()));
                return;
            }
            position_ += frames;
            device_->write(reinterpret_cast<const char*>(samples.data()),
                           static_cast<qint64>(samples.size()) * static_cast<qint64>(sizeof(float)));
        }
    }
    if (currentTime() >= duration_) {
        pause();
        startedAt_ = duration_;
        emit finished();
    }
}

}  // namespace ovenquill

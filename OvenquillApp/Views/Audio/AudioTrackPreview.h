#pragma once

// Plays a track's whole source file for the track card: the file is decoded
// by the studio's own media reader (local files of the supported containers
// only) and played on the default audio output, or timed by the clock alone
// where there is no audio output. It reports when the file has played to its
// end and when it cannot be played, so the card never shows a preview as
// playing when nothing plays.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <memory>

class QAudioSink;
class QIODevice;

namespace ovenquill {

class AudioSampleReader;

class AudioTrackPreview : public QObject {
    Q_OBJECT
public:
    explicit AudioTrackPreview(QObject* parent = nullptr);
    ~AudioTrackPreview() override;

    // Opens the file; false (with `failed` emitted) when it cannot be read.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return reader_ != nullptr; }
    double duration() const { return duration_; }
    double currentTime() const;
    void seek(double seconds);
    // Gain 0 … 1, taken when playback starts.
    void setVolume(double volume) { volume_ = volume; }
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // Whether sound goes to an audio output (false: timed by the clock).
    bool hasAudioOutput() const { return sink_ != nullptr; }

signals:
    // The file played to its end; playback has stopped.
    void finished();
    // The file could not be read; playback has stopped.
    void failed(const QString& message);

private:
    void pump();
    void stopOutput();

    std::unique_ptr<AudioSampleReader> reader_;
    double duration_ = 0;
    double volume_ = 1;
    bool playing_ = false;
    int64_t position_ = 0;        // next sample frame to decode
    double startedAt_ = 0;        // media time at the last play
    QElapsedTimer clock_;
    QTimer pump_;
    QAudioSink* sink_ = nullptr;
    QIODevice* device_ = nullptr;
};

}  // namespace ovenquill

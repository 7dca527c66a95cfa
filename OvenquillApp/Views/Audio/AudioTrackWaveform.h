#pragma once

// The strip of a track card that draws the track's loudness as bars placed at
// its start on the mix timeline, marks its removed sections in red and labels
// its start and source length. The bars are decoded by the media-task service
// at the number the strip's width holds and kept in its cache; a newer request
// always wins over an older one still running.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillCore/ProjectAudioTrack.h"
#include "OvenquillExport/AudioWaveform.h"
#endif

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace ovenquill {

// What the strip draws for a size.
struct WaveformGeometry {
    std::vector<QRectF> bars;
    std::vector<QRectF> cuts;
    QString label;
};

// The most bars the strip shows.
inline constexpr int waveformMaximumBars = 140;

// How many bars a strip `width` wide holds: at most 140, each at least one
// point wide with 2 points between them inside 8 points of padding.
int waveformBarTarget(double width);

// Bars share the row (the width less 8 points each side, times the part of
// the file decoded) with 2 points between them, shifted right by
// start / T × width, each value × 52 + 3 high, centred; a cut is marked at
// (start + cut start − trim in) / T × width, max(1, length / T × width) wide;
// T = max(timelineDuration, 0.1).
WaveformGeometry waveformGeometry(const WaveformSamples& samples, const ProjectAudioTrack& track,
                                  double timelineDuration, QSizeF size);

class AudioTrackWaveform : public QWidget {
    Q_OBJECT
public:
    explicit AudioTrackWaveform(MediaTaskService& media, QWidget* parent = nullptr);

    // The track's file (none when it cannot be resolved), the track and the
    // mix length. A new file starts a new load; the bars of the previous one
    // stay until it arrives.
    void setTrack(const std::optional<std::filesystem::path>& url, const ProjectAudioTrack& track,
                  double timelineDuration);

    const WaveformSamples& samples() const { return samples_; }
    bool isLoading() const { return loading_; }

signals:
    // A load finished and its bars are shown.
    void samplesLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void requestLoad();
    void showSamples(const WaveformSamples& samples);

    MediaTaskService& media_;
    MediaTicket ticket_;
    std::optional<std::filesystem::path> url_;
    ProjectAudioTrack track_;
    double timelineDuration_ = 0;
    WaveformSamples samples_;
    // What the shown bars or the running load are for.
    std::optional<std::filesystem::path> requestedURL_;
    int requestedTarget_ = 0;
    bool loading_ = false;
};

}  // namespace ovenquill

/*
 * Draws a track's waveform strip: level bars, cut regions and a time label. A change of file or of
 * the bar count that fits asks for samples, which come from the cache or from a background load,
 * and both ways end in the same step that stores them and repaints. Trims, cuts and start time
 * affect the drawing alone, so changing them costs a repaint and no decoding. The geometry is
 * worked out apart from the widget, from plain values.
 */
#include "OvenquillApp/Views/Audio/AudioTrackWaveform.h"

#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillCore/Cancellation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The file as it stands: a changed file (new size or time) is a new key.
std::optional<QString> cacheKey(const fs::path& file, int target) {
    // The error-code overloads do not throw; a file that is missing or unreadable here simply gets
    // no key.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return QString("waveform|%1|%2|%3|%4")
        .arg(QString::fromStdString(file.lexically_normal().string()))
        .arg(static_cast<qulonglong>(size))
        .arg(static_cast<qlonglong>(time.time_since_epoch().count()))
        .arg(target);
}

}  // namespace

// A width of 320 gives floor(306 / 3) = 102 bars, unless the maximum is lower. The clamp comes
// before the cast, so a tiny or negative width still yields one bar.
int waveformBarTarget(double width) {
    if (!std::isfinite(width)) return 1;
    // n bars of at least 1 point with 2 points between them: 3n − 2 ≤ W − 16.
    double fit = std::floor((width - 16 + 2) / 3);
    return static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(waveformMaximumBars)));
}

// Maps seconds to x by time / timeline length * width. The length is held at 0.1 s or more so that
// the division stays valid for an empty mix, and values that are not finite count as 0.
WaveformGeometry waveformGeometry(const WaveformSamples& samples, const ProjectAudioTrack& track,
                                  double timelineDuration, QSizeF size) {
    WaveformGeometry geometry;
    const double width = size.width();
    const double height = size.height();
    const double t = std::max(std::isfinite(timelineDuration) ? timelineDuration : 0.0, 0.1);
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double start = finite(track.startTime.seconds());
    // A start of 5 s on a 20 s timeline 400 wide moves the bars right by 100.
    const double shift = start / t * width;
    const std::size_t n = samples.values.size();
    if (n > 0) {
        double fraction = std::clamp(finite(samples.coveredFraction), 0.0, 1.0);
        double row = std::max(0.0, width - 16) * fraction;
        // Inverts the bar count's formula: 102 bars in a row of 304 leave (304 - 202) / 102 = 1
        // point each. A lower covered fraction shortens the row, and with it the bars.
        double barWidth = std::max(0.0, (row - 2.0 * static_cast<double>(n - 1)) / static_cast<double>(n));
        for (std::size_t i = 0; i < n; ++i) {
            // Silence still shows as a bar 3 high and full level as 55, centred in the strip.
            double barHeight = std::clamp(finite(samples.values[i]), 0.0, 1.0) * 52 + 3;
            double x = 8 + shift + static_cast<double>(i) * (barWidth + 2);
            geometry.bars.emplace_back(x, (height - barHeight) / 2, barWidth, barHeight);
        }
    }
    const double trimIn = track.trimIn ? finite(track.trimIn->seconds()) : 0;
    if (track.cuts) {
        for (const ClipCut& cut : *track.cuts) {
            // Cut times refer to the source, so the trim-in is taken off before adding the track's
            // start. With start 5 s, trim-in 1 s and a cut from 3 s to 5 s, a 20 s timeline 400
            // wide gives x 140 and width 40.
            double x = (start + finite(cut.start.seconds()) - trimIn) / t * width;
            // At least one point wide, so a very short cut stays visible.
            double w = std::max(1.0, finite(cut.end.seconds() - cut.start.seconds()) / t * width);
            geometry.cuts.emplace_back(x, 0, w, height);
        }
    }
    geometry.label = audioClock(start) + QString::fromUtf8("  \u00b7  source ") + audioClock(track.duration.seconds());
    return geometry;
}

AudioTrackWaveform::AudioTrackWaveform(MediaTaskService& media, QWidget* parent) : QWidget(parent), media_(media) {
    setMinimumHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(76);
}

void AudioTrackWaveform::setTrack(const std::optional<fs::path>& url, const ProjectAudioTrack& track,
                                  double timelineDuration) {
    // Compared before the members are overwritten, as the old values are gone afterwards.
    bool drawChanged = !(track == track_) || timelineDuration != timelineDuration_;
    track_ = track;
    timelineDuration_ = timelineDuration;
    if (url != url_) {
        url_ = url;
        requestLoad();
    }
    if (drawChanged) update();
}

void AudioTrackWaveform::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Most small width changes within the same bar count need no new samples; the paint stretches
    // the bars to fit.
    if (waveformBarTarget(width()) != requestedTarget_) requestLoad();
}

void AudioTrackWaveform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (requestedURL_ != url_ || waveformBarTarget(width()) != requestedTarget_) requestLoad();
}

// Settles what to show for the current file and width: nothing without a file, cached samples at
// once even while hidden, otherwise a background load once the strip is visible.
void AudioTrackWaveform::requestLoad() {
    // A newer request always wins: the older load is withdrawn (and stopped)
    // and its result, should it still arrive, is dropped.
    ticket_.reset();
    requestedURL_ = url_;
    requestedTarget_ = waveformBarTarget(width());
    if (!url_) {
        loading_ = false;
        if (!samples_.values.empty()) {
            samples_ = {};
            update();
        }
        // Announced without a file too, so a listener learns that there is nothing left to wait
        // for.
        emit samplesLoaded();
        return;
    }
    const int target = requestedTarget_;
    // The bar count is part of the key, so samples made for another width are not mistaken for
    // these.
    const std::optional<QString> key = cacheKey(*url_, target);
    if (key) {
        if (auto cached = media_.cached<WaveformSamples>(*key)) {
            showSamples(*cached);
            return;
        }
    }
    if (!isVisible()) {
        // Loaded when shown.
        requestedURL_.reset();
        // A real target is at least 1, so 0 cannot match and the next show event asks again.
        requestedTarget_ = 0;
        return;
    }
    loading_ = true;
    MediaRequest request;
    // A file that cannot be looked at is decoded (to nothing) every time.
    request.key = key.value_or("waveform|unkeyed|" + QString::fromStdString(url_->string()));
    request.cache = key.has_value();
    request.openProject = true;
    // Copied for the loading task, which must not read the widget's members while they may change.
    const fs::path file = *url_;
    ticket_ = media_.request<WaveformSamples>(
        request,
        [file, target](std::stop_token stop) {
            WaveformSamples result = loadWaveformSamples(file, target, stop);
            // A stopped load may return incomplete samples; throwing keeps them from being
            // delivered as a result.
            if (stop.stop_requested()) throw CancellationError();
            return result;
        },
        [this](const WaveformSamples& samples) { showSamples(samples); },
        [](const WaveformSamples& samples) {
            // The struct's own size leaves out its bar values, so they are added: 102 bars count
            // 816 bytes more.
            return sizeof(WaveformSamples) + samples.values.size() * sizeof(double);
        });
    // Relabel the strip's own state only; the bars of the previous file stay
    // until the new ones arrive.
    update();
}

void AudioTrackWaveform::showSamples(const WaveformSamples& samples) {
    loading_ = false;
    samples_ = samples;
    update();
    emit samplesLoaded();
}

void AudioTrackWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, 7, 7);
    painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(0.86 * 255)));
    // Keeps bars and cuts that run past the timeline inside the rounded corners.
    painter.setClipPath(shape);
    WaveformGeometry geometry = waveformGeometry(samples_, track_, timelineDuration_, bounds.size());
    QColor bar = track_.role == ProjectAudioRole::music ? BrasswickBrand::purple() : BrasswickBrand::orange();
    bar.setAlphaF(0.9f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    for (const QRectF& r : geometry.bars) {
        // Half the shorter side gives fully round ends whatever the bar's proportions.
        double radius = std::min(r.width(), r.height()) / 2;
        painter.drawRoundedRect(r, radius, radius);
    }
    // Painted after the bars and half transparent, so the waveform under a cut still shows
    // through; the label comes last and stays on top.
    painter.setBrush(withOpacity(SystemColors::red(), 0.42));
    for (const QRectF& r : geometry.cuts) painter.drawRect(r);
    QFont font = textStyleFont(TextStyle::caption2);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, static_cast<int>(0.72 * 255)));
    painter.drawText(bounds.adjusted(7, 7, -7, -7), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, geometry.label);
}

}  // namespace ovenquill

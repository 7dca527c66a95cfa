/*
 * Shows a voice-over recording as level bars with a playhead line, above a slider for seeking. The
 * owner pushes samples, length, position and recording state in through setInputs, which stores
 * them, rewrites the labels and slider and schedules a repaint of the bars. The nested bar widget
 * keeps no data of its own and reads the view's fields when it paints. A slider edit travels the
 * other way, out through the seek signal, and the playhead on screen moves only when setInputs is
 * called again.
 */
#include "OvenquillApp/Views/Audio/VoiceOverTimelineView.h"

#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimeline.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovenquill {

class VoiceOverTimelineView::Bars : public QWidget {
public:
    // The owner is also the parent widget, so the pointer stays valid for as long as the bars
    // exist.
    explicit Bars(VoiceOverTimelineView* owner) : QWidget(owner), owner_(owner) {
        setFixedHeight(58);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        const double w = width();
        const double h = height();
        painter.setPen(Qt::NoPen);
        // The bars are worked out from the samples and the current size on each paint, so a resize
        // needs no stored geometry to be renewed.
        for (const LevelBar& bar : voiceOverLevelBars(owner_->samples_, w, h)) {
            painter.setBrush(bar.loud ? SystemColors::red() : BrasswickBrand::green());
            painter.drawRoundedRect(bar.rect, 1, 1);
        }
        painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.1 * 255)), 1));
        painter.drawLine(QPointF(0, h * 0.5), QPointF(w, h * 0.5));
        // Drawn last, so the playhead lies over the bars and the centre line.
        painter.fillRect(QRectF(voiceOverPlayheadX(owner_->playhead_, owner_->duration_, w), 0, 2, h), Qt::white);
    }

private:
    VoiceOverTimelineView* owner_;
};

VoiceOverTimelineView::VoiceOverTimelineView(QWidget* parent) : QWidget(parent) {
    setObjectName("voiceover.timeline");
    setFixedHeight(120);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    symbol_ = new SymbolView("waveform", QColor(255, 255, 255, 199), 11, this);
    symbol_->setFixedSize(13, 13);
    header->addWidget(symbol_);
    header_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption2, QFont::Bold), Qt::white, this);
    header_->setObjectName("voiceover.timeline.header");
    header->addWidget(header_);
    header->addStretch(1);
    clock_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption2), QColor(255, 255, 255, 184), this);
    clock_->setObjectName("voiceover.timeline.clock");
    header->addWidget(clock_);
    column->addLayout(header);
    bars_ = new Bars(this);
    column->addWidget(bars_);
    slider_ = new AudioSlider(this);
    slider_->setObjectName("voiceover.timeline.slider");
    // The groove colour, %1, also fills the disabled sub-page, so no orange shows while seeking is
    // off. The handle is 16 pixels high with its border and the groove 4, so a margin of -6
    // centres it.
    slider_->setStyleSheet(QString("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                                   "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                                   "QSlider::sub-page:horizontal:disabled { background: %1; }"
                                   "QSlider::handle:horizontal { background: white; border: 1px solid %3;"
                                   " width: 14px; height: 14px; margin: -6px 0; border-radius: 7px; }")
                               .arg(QColor(255, 255, 255, 60).name(QColor::HexArgb), BrasswickBrand::orange().name(),
                                    QColor(0, 0, 0, 60).name(QColor::HexArgb)));
    connect(slider_, &AudioSlider::edited, this, &VoiceOverTimelineView::seek);
    column->addWidget(slider_);
    // Comes last because setInputs touches the labels, symbol, bars and slider made above. It
    // gives the empty state: a range of 0 to 0.1 and a disabled slider.
    setInputs({}, 0, 0, false);
}

QString VoiceOverTimelineView::headerText() const { return header_->text(); }
QString VoiceOverTimelineView::clockText() const { return clock_->text(); }

void VoiceOverTimelineView::setInputs(const std::vector<double>& samples, double duration, double playhead,
                                      bool isRecording) {
    samples_ = samples;
    duration_ = duration;
    playhead_ = playhead;
    isRecording_ = isRecording;
    header_->setText(isRecording ? "RECORDING WAVEFORM" : "SHOT VOICE-OVER TIMELINE");
    QColor colour = isRecording ? SystemColors::red() : QColor(255, 255, 255, static_cast<int>(0.78 * 255));
    setLabelColour(header_, colour);
    symbol_->setSymbol(isRecording ? "record.circle.fill" : "waveform");
    symbol_->setColour(colour);
    clock_->setText(audioClock(playhead) + " / " + audioClock(duration));
    // An infinite or NaN length counts as 0, which also switches the slider off below.
    double safeDuration = std::isfinite(duration) ? duration : 0;
    // Keeps the range from collapsing: a length of 0 gives 0 to 0.1, a length of 12.5 gives 0 to
    // 12.5.
    slider_->setRange(0, std::max(safeDuration, 0.1));
    // The range is set first, so the position is placed against the new length and not the
    // previous one.
    slider_->setValue(playhead);
    slider_->setEnabled(safeDuration > 0 && !isRecording);
    bars_->update();
}

void VoiceOverTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(painter, rect(), QColor(0, 0, 0, static_cast<int>(0.88 * 255)), Qt::transparent, 0, 9,
                    Qt::transparent, 0);
}

}  // namespace ovenquill

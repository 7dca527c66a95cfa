#pragma once

// The dark panel under the voice-over picture: the recording's level bars
// with a playhead line, the position against the length, and a slider to
// seek (not while recording, and not without a length).

#include <QWidget>

#include <vector>

class QLabel;

namespace ovenquill {

class AudioSlider;
class SymbolView;

class VoiceOverTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit VoiceOverTimelineView(QWidget* parent = nullptr);

    void setInputs(const std::vector<double>& samples, double duration, double playhead, bool isRecording);

    AudioSlider* slider() const { return slider_; }
    QString headerText() const;
    QString clockText() const;

signals:
    // The user chose a position.
    void seek(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Bars;
    std::vector<double> samples_;
    double duration_ = 0;
    double playhead_ = 0;
    bool isRecording_ = false;
    SymbolView* symbol_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* clock_ = nullptr;
    QWidget* bars_ = nullptr;
    AudioSlider* slider_ = nullptr;
};

}  // namespace ovenquill

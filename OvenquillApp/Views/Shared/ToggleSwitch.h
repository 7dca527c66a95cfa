#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ovenquill {

// A checkable on/off switch drawn as a rounded track with a knob; the track
// takes the given colour while on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    ToggleSwitch(const QColor& onColour, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor onColour_;
};

}  // namespace ovenquill

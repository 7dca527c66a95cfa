#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace ovenquill {

// A small indeterminate progress indicator: an arc that turns while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
};

}  // namespace ovenquill

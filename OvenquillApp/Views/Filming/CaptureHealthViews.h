#pragma once

// How ready capture is: the capture state in a capsule over the preview
// (`CaptureStateBadge`), one readiness entry (`HealthItem`), and the row of
// camera access, microphone and preview with the capture error below it
// (`CaptureHealthPanel`).

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillApp/Capture/CaptureTypes.h"
#endif

#include <QWidget>

class QLabel;

namespace ovenquill {

class BrandButton;
class CaptureController;
class RoundedBox;
class SymbolView;

class CaptureStateBadge : public QWidget {
    Q_OBJECT
public:
    explicit CaptureStateBadge(CaptureState state, QWidget* parent = nullptr);
    void setState(CaptureState state);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureState state_;
};

class HealthItem : public QWidget {
    Q_OBJECT
public:
    HealthItem(const QString& title, QWidget* parent = nullptr);
    void set(const QString& value, bool ready);
    QString value() const;
    bool isReady() const { return ready_; }

private:
    SymbolView* icon_;
    QLabel* value_;
    bool ready_ = false;
};

// The readiness row and the error banner, stacked as two entries of the
// panel's own column.
class CaptureHealthPanel : public QWidget {
    Q_OBJECT
public:
    explicit CaptureHealthPanel(CaptureController& capture, QWidget* parent = nullptr);
    void refresh();

private:
    CaptureController& capture_;
    HealthItem* camera_;
    HealthItem* microphone_;
    HealthItem* preview_;
    BrandButton* privacy_;
    RoundedBox* banner_;
    QLabel* bannerText_;
};

// Explains device access on this system (there is no privacy page to open).
void showDeviceAccessHelp(QWidget* parent, CaptureMediaType type);

}  // namespace ovenquill

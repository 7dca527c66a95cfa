#pragma once

// How a shot will be framed: the live camera picture with the shot's zoom and
// straightening and the framing guides on top (`FramingPreviewSurface`), the
// guides themselves (`FramingGuideOverlay`), and the "Framing Mode" sheet
// (`FramingModeView`). The guides are drawn on screen only, never into a
// recording.

// moc cannot parse the C++20 headers the rules include; it needs none of them.
#ifndef Q_MOC_RUN
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#endif

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace ovenquill {

class BrandButton;
class CaptureController;
class CapturePreviewView;

struct GuideFlags {
    bool showThirdsGrid = true;
    bool showSafeArea = false;
    bool showCentreMarker = true;
    friend bool operator==(const GuideFlags&, const GuideFlags&) = default;
};

// What the capture controller lets a page offer now (Start Preview, the
// camera and microphone choices, a test recording); `testing` says that the
// recording under way is the Capture Devices page's own test.
FilmingRules::DeviceControls deviceControlsNow(const CaptureController& capture, bool testing = false);

class FramingGuideOverlay {
public:
    // Draws the guides whose flags are on over an area of that size.
    static void paint(QPainter& painter, QSizeF size, const GuideFlags& flags);
};

// A checkable button with a symbol and a title that stays pressed while on.
class PressToggle : public QAbstractButton {
    Q_OBJECT
public:
    PressToggle(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The guide and mirror toggles of the record page and the framing sheet.
struct FramingToggles {
    PressToggle* thirds = nullptr;
    PressToggle* safeArea = nullptr;
    PressToggle* centre = nullptr;
    PressToggle* mirror = nullptr;

    // Makes the four toggles in `row` (named `prefix` + "thirds", "safeArea",
    // "centre", "mirror"), with their long titles or short ones; with a
    // `secondRow`, the centre and mirror toggles go there. A guide's click
    // hands the three guides to `guidesChanged`; the mirror's mirrors the
    // capture preview and keeps the choice at once.
    static FramingToggles add(QBoxLayout* row, QWidget* parent, const QString& prefix, bool longTitles,
                              CaptureController& capture, const QObject* context,
                              const std::function<void(const GuideFlags&)>& guidesChanged,
                              QBoxLayout* secondRow = nullptr);
    // Shows the guides and the capture's mirror choice.
    void show(const GuideFlags& flags, bool mirrored);
};

class FramingPreviewSurface : public QWidget {
    Q_OBJECT
public:
    FramingPreviewSurface(CaptureController& capture, QWidget* parent = nullptr);

    void setPlaceholder(const QString& placeholder);
    void setGuides(const GuideFlags& flags);
    void setFraming(double digitalZoomFactor, double rotationDegrees);
    // The corners are rounded by painting the area outside them in the
    // colour behind the surface.
    void setCorners(double radius, const QColor& behind);

    QString placeholder() const { return placeholder_; }
    GuideFlags guides() const { return guides_; }
    // The picture is live: the controller is live or a take records.
    bool isLive() const;
    CapturePreviewView* preview() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    void refresh();

    CaptureController& capture_;
    CapturePreviewView* preview_ = nullptr;
    Overlay* overlay_ = nullptr;
    QString placeholder_;
    GuideFlags guides_;
    double zoom_ = 1;
    double angle_ = 0;
    double radius_ = 0;
    QColor behind_ = Qt::transparent;
};

// The "Framing Mode" sheet: a large preview, the guide switches and the zoom
// and straighten sliders. Everything it changes goes through the callbacks
// of the record page that opened it.
class FramingModeView : public QDialog {
    Q_OBJECT
public:
    struct Bindings {
        std::function<GuideFlags()> guides;
        std::function<void(const GuideFlags&)> setGuides;
        std::function<double()> zoom;
        std::function<void(double)> setZoom;
        std::function<double()> angle;
        std::function<void(double)> setAngle;
        std::function<void()> onFramingCommitted;
    };

    FramingModeView(CaptureController& capture, const QString& shotTitle, const QString& framingDescription,
                    Bindings bindings, QWidget* parent = nullptr);

    // Reads the bindings and the controller again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return and Enter press "Done Framing", the sheet's default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutPreview();

    CaptureController& capture_;
    Bindings bindings_;
    QWidget* previewBox_ = nullptr;
    FramingPreviewSurface* surface_ = nullptr;
    BrandButton* startButton_ = nullptr;
    FramingToggles toggles_;
    QSlider* zoomSlider_ = nullptr;
    QSlider* angleSlider_ = nullptr;
    QLabel* zoomValue_ = nullptr;
    QLabel* angleValue_ = nullptr;
};

}  // namespace ovenquill

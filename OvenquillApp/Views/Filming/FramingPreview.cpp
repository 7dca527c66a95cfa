/*
 * Shows the camera picture with framing guides over it, and a dialog for setting guides,
 * mirroring, zoom and straightening. FramingPreviewSurface stacks a picture view and an overlay of
 * the same size; the overlay reads guides, placeholder and corners from the surface.
 * FramingModeView keeps no framing values itself: its controls write through the bindings, and
 * refresh() reads them back and passes them to the controls and the surface. Mirroring lives in
 * the shared CaptureController, whose signals make both classes refresh.
 */
#include "OvenquillApp/Views/Filming/FramingPreview.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/CapturePreviewView.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// Flat caps keep the dash lengths true. With Qt's default square caps each dash would grow by half
// the pen's width at both ends, so 7 on and 6 off at 1 pt would show as 8 on and 5 off.
QPen guidePen(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

}  // namespace

// --- Guides ----------------------------------------------------------------------

void FramingGuideOverlay::paint(QPainter& painter, QSizeF size, const GuideFlags& flags) {
    if (size.isEmpty()) return;
    FilmingRules::GuideGeometry g = FilmingRules::guideGeometry(size);
    // The caller goes on drawing with the same painter, so the pen, brush and render hint set
    // below are undone by restore() at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A brush left in the painter by the caller would fill the safe-area box and the centre circle
    // and hide the picture.
    painter.setBrush(Qt::NoBrush);
    if (flags.showThirdsGrid) {
        // Dash lengths are in units of the pen's width: 7 on, 6 off at 1 pt.
        QPen pen = guidePen(withOpacity(Qt::white, 0.62), 1);
        pen.setDashPattern({7, 6});
        painter.setPen(pen);
        for (const QLineF& line : g.thirds) painter.drawLine(line);
    }
    if (flags.showSafeArea) {
        // 10 on, 7 off at 2 pt.
        QPen pen = guidePen(withOpacity(QColor(255, 204, 0), 0.82), 2);
        pen.setDashPattern({5, 3.5});
        painter.setPen(pen);
        painter.drawRoundedRect(g.safeArea, 8, 8);
    }
    if (flags.showCentreMarker) {
        QColor white = withOpacity(Qt::white, 0.85);
        painter.setPen(guidePen(white, 1.5));
        painter.drawEllipse(g.centre, 12, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        // The bars of the cross are filled boxes without a pen, 38 long and 1 thick. Reaching 19
        // from the centre, they stand out 7 beyond the circle of radius 12.
        painter.drawRect(QRectF(g.centre.x() - 19, g.centre.y() - 0.5, 38, 1));
        painter.drawRect(QRectF(g.centre.x() - 0.5, g.centre.y() - 19, 1, 38));
    }
    painter.restore();
}

// --- Toggle button ------------------------------------------------------------------

PressToggle::PressToggle(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    // A checkable button flips its state before clicked is sent, so handlers of that signal read
    // the new state from isChecked().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("symbol", symbol);
    setFont(textStyleFont(TextStyle::callout));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width is 10 margin, 14 icon, 5 gap, the text and 10 margin, so the text starts at 29, the
// offset paintEvent() uses. A text 40 wide gives 79. These numbers and those in paintEvent() have
// to change together.
QSize PressToggle::sizeHint() const {
    QFontMetrics metrics(font());
    return QSize(10 + 14 + 5 + metrics.horizontalAdvance(text()) + 10, std::max(26, metrics.height() + 10));
}

void PressToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from the edge, so that the 1 px border, which is centred on its path, lies
    // fully inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor accent = BrasswickBrand::orange();
    bool on = isChecked();
    QColor fill = on ? withOpacity(accent, 0.16) : withOpacity(SystemColors::secondaryText(), 0.08);
    if (isDown()) fill = fill.darker(110);
    painter.setPen(QPen(on ? withOpacity(accent, 0.7) : withOpacity(SystemColors::secondaryText(), 0.25), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    // Being disabled wins over being checked: a checked but disabled toggle keeps its tinted box
    // and shows grey text and icon.
    QColor content = !isEnabled() ? SystemColors::tertiaryText()
                     : on         ? accent.darker(115)
                                  : SystemColors::primaryText();
    SymbolIcons::paint(painter, QRectF(10, (height() - 14) / 2.0, 14, 14), symbol_, content);
    painter.setPen(content);
    painter.setFont(font());
    // The text gets 2 px more than sizeHint() measured for it, since only 8 of the 10 px right
    // margin are held back.
    painter.drawText(QRectF(29, 0, width() - 29 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent, 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }
}

// --- Surface -------------------------------------------------------------------------

class FramingPreviewSurface::Overlay : public QWidget {
public:
    explicit Overlay(FramingPreviewSurface* surface) : QWidget(surface), surface_(surface) {
        // Clicks go through to whatever lies beneath, and without a background of its own the
        // overlay leaves the picture visible wherever it draws nothing.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QSizeF size = QSizeF(this->size());
        // Without a live picture the whole area is painted black, which hides the preview view
        // below, and the icon and placeholder text are centred on it.
        if (!surface_->isLive()) {
            painter.fillRect(rect(), Qt::black);
            QColor ink = withOpacity(Qt::white, 0.72);
            QFont font = textStyleFont(TextStyle::body);
            QFontMetrics metrics(font);
            double symbolSize = 30;
            double textWidth = std::max(40.0, size.width() - 40);
            // Measured with the same font, width and flags as the drawing below, so the height
            // fits the wrapped text. The 1000 is only room to measure in.
            QRectF textBox = metrics.boundingRect(QRect(0, 0, int(textWidth), 1000),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, surface_->placeholder_);
            double total = symbolSize + 9 + textBox.height();
            // Icon, a gap of 9 and the text are centred as one block. With a text 20 high on a
            // surface 360 high, the total is 59 and the block starts at 150.5.
            double top = (size.height() - total) / 2;
            SymbolIcons::paint(painter, QRectF((size.width() - symbolSize) / 2, top, symbolSize, symbolSize),
                               "video.slash.fill", ink);
            painter.setPen(ink);
            painter.setFont(font);
            painter.drawText(QRectF((size.width() - textWidth) / 2, top + symbolSize + 9, textWidth, textBox.height()),
                             Qt::AlignHCenter | Qt::TextWordWrap, surface_->placeholder_);
        }
        // Drawn after the placeholder, so the guides can be seen and tried before the camera runs.
        FramingGuideOverlay::paint(painter, size, surface_->guides_);
        if (surface_->radius_ > 0 && surface_->behind_.alpha() > 0) {
            // The guide painter restored the painter's state on its way out, so antialiasing has
            // to be switched on again here.
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath outside;
            outside.addRect(QRectF(rect()));
            QPainterPath inside;
            inside.addRoundedRect(QRectF(rect()), surface_->radius_, surface_->radius_);
            // The corners are painted over, not cut away. They look round only if behind_ matches
            // what lies around the surface, as white does on the white framing sheet.
            painter.fillPath(outside.subtracted(inside), surface_->behind_);
        }
    }

private:
    FramingPreviewSurface* surface_;
};

FramingToggles FramingToggles::add(QBoxLayout* row, QWidget* parent, const QString& prefix, bool longTitles,
                                   CaptureController& capture, const QObject* context,
                                   const std::function<void(const GuideFlags&)>& guidesChanged, QBoxLayout* secondRow) {
    FramingToggles t;
    t.thirds = new PressToggle(longTitles ? "Rule of thirds" : "Thirds", "grid", parent);
    t.thirds->setObjectName(prefix + "thirds");
    t.safeArea = new PressToggle("Safe area", "rectangle.inset.filled", parent);
    t.safeArea->setObjectName(prefix + "safeArea");
    t.centre = new PressToggle(longTitles ? "Centre marker" : "Centre", "scope", parent);
    t.centre->setObjectName(prefix + "centre");
    t.mirror = new PressToggle(longTitles ? "Mirror preview" : "Mirror",
                               "arrow.left.and.right.righttriangle.left.righttriangle.right", parent);
    t.mirror->setObjectName(prefix + "mirror");
    // With a second row, thirds and safe area stay in the first, and centre and mirror go to the
    // second. A null secondRow puts all four in one row.
    QBoxLayout* rest = secondRow ? secondRow : row;
    for (PressToggle* toggle : {t.thirds, t.safeArea, t.centre}) {
        (toggle == t.centre ? rest : row)->addWidget(toggle);
        // Each click reports all three guides together, whichever was pressed. The lambda copies
        // t, which holds pointers to the buttons, because the local is gone by the time of a
        // click. The connection ends with context.
        QObject::connect(toggle, &QAbstractButton::clicked, context, [t, guidesChanged] {
            guidesChanged({t.thirds->isChecked(), t.safeArea->isChecked(), t.centre->isChecked()});
        });
    }
    rest->addWidget(t.mirror);
    // capture is held by reference, so the controller has to live at least as long as context or
    // the button.
    QObject::connect(t.mirror, &QAbstractButton::clicked, context, [&capture](bool on) {
        capture.setMirrorPreview(on);
        // Kept at once, so the choice survives a quit before the next start.
        capture.savePreferences();
    });
    return t;
}

// setChecked() sends toggled but not clicked, and the handlers in add() listen to clicked only.
// State can therefore be shown here without being reported back as a user's choice.
void FramingToggles::show(const GuideFlags& flags, bool mirrored) {
    thirds->setChecked(flags.showThirdsGrid);
    safeArea->setChecked(flags.showSafeArea);
    centre->setChecked(flags.showCentreMarker);
    mirror->setChecked(mirrored);
}

FramingPreviewSurface::FramingPreviewSurface(CaptureController& capture, QWidget* parent)
    : QWidget(parent), capture_(capture) {
    setObjectName("framing.surface");
    setMinimumSize(160, 90);
    setAttribute(Qt::WA_OpaquePaintEvent);
    CapturePreviewOptions options;
    options.mirrored = capture_.mirrorPreview();
    preview_ = new CapturePreviewView(&capture_.previewFrames(), options, this);
    preview_->setObjectName("framing.preview");
    // Made after preview_, because Qt puts a later sibling on top. Both must exist before
    // refresh() runs below, as it uses them.
    overlay_ = new Overlay(this);
    overlay_->setObjectName("framing.overlay");
    connect(&capture_, &CaptureController::stateChanged, this, &FramingPreviewSurface::refresh);
    connect(&capture_, &CaptureController::recordingChanged, this, &FramingPreviewSurface::refresh);
    connect(&capture_, &CaptureController::preferencesChanged, this, &FramingPreviewSurface::refresh);
    refresh();
}

// A running recording counts as live whatever the state says, which is why the constructor also
// listens to recordingChanged.
bool FramingPreviewSurface::isLive() const { return capture_.state() == CaptureState::live || capture_.isRecording(); }

void FramingPreviewSurface::setPlaceholder(const QString& placeholder) {
    if (placeholder == placeholder_) return;
    placeholder_ = placeholder;
    overlay_->update();
}

void FramingPreviewSurface::setGuides(const GuideFlags& flags) {
    // The dialog passes its values on at each refresh, so an unchanged one stops here and causes
    // no repaint.
    if (flags == guides_) return;
    guides_ = flags;
    overlay_->update();
}

void FramingPreviewSurface::setFraming(double digitalZoomFactor, double rotationDegrees) {
    // Exact comparison is enough, as it only has to spot the same value being passed again. Unlike
    // guides, zoom and angle change the picture itself, so this needs refresh() and not just an
    // overlay repaint.
    if (digitalZoomFactor == zoom_ && rotationDegrees == angle_) return;
    zoom_ = digitalZoomFactor;
    angle_ = rotationDegrees;
    refresh();
}

void FramingPreviewSurface::setCorners(double radius, const QColor& behind) {
    radius_ = radius;
    behind_ = behind;
    overlay_->update();
}

// The options are built afresh each time, so any new option has to be filled in here too. The
// overlay is repainted as well because going live or stopping decides whether the placeholder is
// drawn.
void FramingPreviewSurface::refresh() {
    CapturePreviewOptions options;
    options.isActive = isLive();
    options.mirrored = capture_.mirrorPreview();
    options.digitalZoomFactor = zoom_;
    options.rotationDegrees = angle_;
    preview_->updateOptions(options);
    overlay_->update();
}

void FramingPreviewSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay lies over the picture from its making on; raising it here
    // would also put it over the widgets a page lays on the surface (the
    // framing button, the state badge), whose first resize comes only when
    // the page is first shown, after the page has placed them.
    preview_->setGeometry(rect());
    // The same rectangle as the picture, since the guides are worked out from the overlay's own
    // size.
    overlay_->setGeometry(rect());
}

// --- Framing mode sheet --------------------------------------------------------------

FramingModeView::FramingModeView(CaptureController& capture, const QString& shotTitle,
                                 const QString& framingDescription, Bindings bindings, QWidget* parent)
    : QDialog(parent), capture_(capture), bindings_(std::move(bindings)) {
    setObjectName("framing.sheet");
    setWindowTitle("Framing Mode");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(1050, 700);
    fillBackground(this, Qt::white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    // 1. Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(makePlainLabel("Framing Mode", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    auto* subtitle = makePlainLabel(shotTitle + QString::fromUtf8(" \u00B7 ") + framingDescription,
                                    textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    subtitle->setObjectName("framing.sheet.subtitle");
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    startButton_ =
        new BrandButton("Start Preview", "video.fill", BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    startButton_->setObjectName("framing.sheet.start");
    connect(startButton_, &QAbstractButton::clicked, this, [this] { capture_.configure(); });
    header->addWidget(startButton_);
    auto* done = new BrandButton("Done Framing", QString(), BrandButton::Kind::borderedProminent,
                                 BrasswickBrand::orange(), this);
    done->setObjectName("framing.sheet.done");
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);

    // 2. The preview, 16:9 as large as fits.
    previewBox_ = new QWidget(this);
    previewBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The box has no layout; layoutPreview() places the surface in it by hand. The surface is made
    // before the event filter goes in, because the filter's resize handling uses it.
    surface_ = new FramingPreviewSurface(capture_, previewBox_);
    surface_->setCorners(16, Qt::white);
    previewBox_->installEventFilter(this);
    column->addWidget(previewBox_, 1);

    // 3. Controls.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    // A click goes to the bindings first, and refresh() then reads the guides back from there, so
    // the toggles and the surface show what was really stored.
    toggles_ =
        FramingToggles::add(controls, this, "framing.sheet.", true, capture_, this, [this](const GuideFlags& flags) {
            bindings_.setGuides(flags);
            refresh();
        });
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(22);
    divider->setStyleSheet("color: #DCE4EA");
    controls->addWidget(divider);

    // Builds one group of icon, title, slider and value label. slider and value are references to
    // the caller's members and are set in here, so the connections to them have to come after the
    // call.
    auto addSlider = [&](const QString& title, const QString& symbol, int minimum, int maximum, int width,
                         QSlider*& slider, QLabel*& value, const QString& name) {
        auto* labelRow = new QHBoxLayout;
        labelRow->setSpacing(5);
        auto* icon = new SymbolView(symbol, SystemColors::primaryText(), 14, this);
        icon->setFixedSize(16, 16);
        labelRow->addWidget(icon);
        labelRow->addWidget(
            makePlainLabel(title, textStyleFont(TextStyle::callout), SystemColors::primaryText(), this));
        controls->addLayout(labelRow);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(name);
        slider->setRange(minimum, maximum);
        // Its full width where the sheet allows, narrower rather than cut off.
        slider->setMinimumWidth(80);
        slider->setMaximumWidth(width);
        slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        controls->addWidget(slider);
        QFont digits = textStyleFont(TextStyle::callout);
        value = makePlainLabel(QString(), digits, SystemColors::primaryText(), this);
        value->setObjectName(name + ".value");
        value->setMinimumWidth(48);
        controls->addWidget(value);
    };
    addSlider("Zoom", "plus.magnifyingglass", 0, FilmingRules::zoomSliderMaximum, 170, zoomSlider_, zoomValue_,
              "framing.sheet.zoom");
    // The range is the same on both sides of zero, so the slider turns the picture either way from
    // its middle position.
    addSlider("Straighten", "rotate.right", -FilmingRules::angleSliderMaximum, FilmingRules::angleSliderMaximum, 150,
              angleSlider_, angleValue_, "framing.sheet.straighten");
    // Every step of a drag changes the zoom at once, but the commit waits for the release.
    // Dragging through 11, 12 and 13 calls setZoom three times and commits once. Keys and clicks
    // on the groove move the slider without holding it down, so they commit straight away.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int position) {
        bindings_.setZoom(FilmingRules::zoomForSliderPosition(position));
        if (!zoomSlider_->isSliderDown()) bindings_.onFramingCommitted();
        refresh();
    });
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int position) {
        bindings_.setAngle(FilmingRules::angleForSliderPosition(position));
        if (!angleSlider_->isSliderDown()) bindings_.onFramingCommitted();
        refresh();
    });
    // The slider no longer counts as held when this signal comes, so refresh() may now set it to
    // the position of the stored zoom.
    connect(zoomSlider_, &QSlider::sliderReleased, this, [this] {
        bindings_.onFramingCommitted();
        refresh();
    });
    connect(angleSlider_, &QSlider::sliderReleased, this, [this] {
        bindings_.onFramingCommitted();
        refresh();
    });
    controls->addStretch(1);
    column->addLayout(controls);
    // The note sits under the controls so that every control keeps its text.
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    noteRow->setSpacing(5);
    auto* eye = new SymbolView("eye", SystemColors::secondaryText(), 14, this);
    eye->setFixedSize(16, 16);
    noteRow->addWidget(eye);
    noteRow->addWidget(makePlainLabel("Guides are preview-only; zoom and straightening are rendered",
                                      textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this));
    column->addLayout(noteRow);

    connect(&capture_, &CaptureController::stateChanged, this, &FramingModeView::refresh);
    connect(&capture_, &CaptureController::recordingChanged, this, &FramingModeView::refresh);
    // A change of camera matters because the start button's state depends on whether one is
    // selected.
    connect(&capture_, &CaptureController::selectionChanged, this, &FramingModeView::refresh);
    connect(&capture_, &CaptureController::preferencesChanged, this, &FramingModeView::refresh);
    // Last in the constructor, since refresh() touches the button, toggles, sliders, labels and
    // surface made above.
    refresh();
}

// Copies the controller's present state into a plain input, so that FilmingRules alone decides
// which controls are enabled and needs no controller to do it.
FilmingRules::DeviceControls deviceControlsNow(const CaptureController& capture, bool testing) {
    FilmingRules::DeviceControlInput input;
    input.state = capture.state();
    input.isConfiguring = capture.isConfiguring();
    input.isRecording = capture.isRecording();
    input.isFinishingRecording = capture.isFinishingRecording();
    input.hasSelectedCamera = capture.selectedCameraID().has_value();
    input.isTesting = testing;
    return FilmingRules::deviceControls(input);
}

void FramingModeView::refresh() {
    bool live = capture_.state() == CaptureState::live || capture_.isRecording();
    startButton_->setVisible(!live);
    // While the camera is being configured the button shows the name of the current state in place
    // of its usual title.
    startButton_->setTitle(capture_.isConfiguring() ? FilmingRules::displayName(capture_.state())
                                                    : QString("Start Preview"));
    startButton_->setEnabled(deviceControlsNow(capture_).startPreview);

    GuideFlags flags = bindings_.guides();
    toggles_.show(flags, capture_.mirrorPreview());

    double zoom = bindings_.zoom();
    double angle = bindings_.angle();
    // A slider in the user's hand is left alone, or it would be moved under the pointer. Otherwise
    // the signal is blocked while it is set: valueChanged would write the value, rounded to a
    // whole position, back into the bindings, commit it and call refresh() again.
    if (!zoomSlider_->isSliderDown()) {
        QSignalBlocker block(zoomSlider_);
        zoomSlider_->setValue(FilmingRules::zoomSliderPosition(zoom));
    }
    if (!angleSlider_->isSliderDown()) {
        QSignalBlocker block(angleSlider_);
        angleSlider_->setValue(FilmingRules::angleSliderPosition(angle));
    }
    // The texts come from the bound values, not from the slider positions, and are updated during
    // a drag too.
    zoomValue_->setText(FilmingRules::zoomText(zoom));
    angleValue_->setText(FilmingRules::angleText(angle));

    surface_->setPlaceholder(FilmingRules::framingModePlaceholder(capture_.state()));
    surface_->setGuides(flags);
    surface_->setFraming(zoom, angle);
}

bool FramingModeView::eventFilter(QObject* watched, QEvent* event) {
    // The dialog's own resize does not tell the final size of the box, so the box itself is
    // watched. The event is passed on, not swallowed.
    if (watched == previewBox_ && event->type() == QEvent::Resize) layoutPreview();
    return QDialog::eventFilter(watched, event);
}

void FramingModeView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter close the sheet as accepted, before QDialog looks for a default button to
    // press. Other keys, such as Escape to reject, keep their usual effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FramingModeView::layoutPreview() {
    QSizeF box = FilmingRules::previewBoxSize(QSizeF(previewBox_->size()));
    // Centres the surface in the box. If a box of 1000 by 600 gives a size of 1000 by 562.5, the
    // top is 18.75 cut to 18 and the height is rounded to 563.
    QRect target(QPoint(int((previewBox_->width() - box.width()) / 2), int((previewBox_->height() - box.height()) / 2)),
                 box.toSize());
    surface_->setGeometry(target);
}

}  // namespace ovenquill

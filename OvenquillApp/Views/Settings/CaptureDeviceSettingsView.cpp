/*
 * Builds a scrolling settings page for choosing capture devices and formats, watching the preview
 * and microphone level, making a test recording and reading recent diagnostics. The controls hold
 * no settings of their own: a user's action goes to the capture controller or to the filming part,
 * whose change signals lead back to refresh, which copies the current state into the widgets. The
 * build methods create those widgets once, and refresh may run only after they have finished.
 * Signal blockers and stored signatures keep this return path from acting as user input or
 * rebuilding unchanged lists. Audio level reports take a shorter path, straight to the meter.
 */
#include "OvenquillApp/Views/Settings/CaptureDeviceSettingsView.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/LabelText.h"
#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Playback/FilePlayback.h"
#include "OvenquillApp/Views/Filming/CaptureHealthViews.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Filming/FramingPreview.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// A 16:9 box that keeps its child surface at that ratio, as wide as it is
// up to 480 high, so that on a large screen the rest of the page stays in
// view. Its height follows its width: the column it stands in gives it no
// more than its size hint otherwise, and leaves the rest of a taller row
// empty below it.
class AspectBox : public QWidget {
public:
    static constexpr int maximumBoxHeight = 480;

    // Takes over the child by reparenting it, so the child may be created without a parent and is
    // deleted along with this box. The starting height of 360 is the 16:9 height for the 640 width
    // given by sizeHint.
    AspectBox(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
        child_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(360);
    }
    QSize sizeHint() const override { return QSize(640, height()); }

protected:
    // The height is derived from the width alone, which is what makes this settle. Changing the
    // height brings another resize event, but that one computes the same value and leaves the
    // height as it is. A formula that also read the height could keep resizing itself.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Integer arithmetic, rounded down: a width of 400 gives 225, and 640 gives 360. From a
        // width of 854 on, the result is held at 480, and the box then becomes wider than 16:9.
        int boxHeight = std::min(width() * 9 / 16, maximumBoxHeight);
        if (height() != boxHeight) setFixedHeight(boxHeight);
        // Reads size() after the height has been set, so the child is fitted to the new height.
        // The child sits at the left edge, and any spare width stays empty to its right.
        QSizeF box = FilmingRules::previewBoxSize(QSizeF(size()));
        child_->setGeometry(QRect(QPoint(0, 0), box.toSize()));
    }

private:
    QWidget* child_;
};

// A combo box with its label in front, the label naming it for assistive
// technology too.
void addLabelled(QVBoxLayout* layout, const QString& label, QComboBox* combo, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(makePlainLabel(label, textStyleFont(TextStyle::body), SystemColors::primaryText(), parent));
    row->addWidget(combo, 1);
    combo->setAccessibleName(label);
    layout->addLayout(row);
}

}  // namespace

// --- Level meter --------------------------------------------------------------------

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setObjectName("capture.devices.meter");
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps the level as given, without limiting it to 0 to 1; paintEvent does that for the width. An
// unchanged level returns early, so frequent reports of the same value cost no repaint.
void LevelMeter::setLevel(double level) {
    // This must come before the comparison below. NaN is unequal even to itself, so once stored it
    // would defeat the early return, and it has no meaningful width to draw.
    if (!std::isfinite(level)) level = 0;
    if (level == level_) return;
    level_ = level;
    // Publishes the tone as a dynamic property, which lets it be read from outside the widget
    // without looking at the painted pixels.
    setProperty("tone", static_cast<int>(FilmingRules::meterTone(level)));
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height as corner radius gives fully round ends: 4.5 for the fixed height of 9.
    double r = height() / 2.0;
    painter.setBrush(withOpacity(SystemColors::secondaryText(), 0.15));
    painter.drawRoundedRect(QRectF(rect()), r, r);
    // The level is the filled share of the track: 0.5 on a 200 wide meter fills 100, while 1.3
    // fills the whole 200 and no more. At zero or below, only the track is drawn.
    double width = this->width() * std::clamp(level_, 0.0, 1.0);
    if (width <= 0) return;
    FilmingRules::Tone tone = FilmingRules::meterTone(level_);
    painter.setBrush(tone == FilmingRules::Tone::green ? BrasswickBrand::green() : toneColour(tone));
    painter.drawRoundedRect(QRectF(0, 0, width, height()), r, r);
}

// --- Playback -----------------------------------------------------------------------

StableCapturePlayback::StableCapturePlayback(QWidget* parent) : QWidget(parent) {
    // Works without a player: until setUrl is called, the button does nothing and paintEvent shows
    // a text in place of a picture.
    setObjectName("capture.devices.playback");
    // 16:9 at most 230 high, at the leading edge.
    setFixedHeight(230);
    play_ =
        new BrandButton("Play", "play.fill", BrandButton::Kind::borderedProminent, withOpacity(Qt::black, 0.6), this);
    play_->setObjectName("capture.devices.playback.play");
    // Asks the player for its state at the moment of the click instead of keeping a flag here. The
    // button's title and symbol are changed by the playingChanged handler in setUrl, not by the
    // click itself.
    connect(play_, &QAbstractButton::clicked, this, [this] {
        if (!player_) return;
        if (player_->isPlaying()) {
            player_->pause();
        } else {
            player_->play();
        }
    });
}

StableCapturePlayback::~StableCapturePlayback() {
    // Pausing here, in the destructor's body, means that a playingChanged signal it may cause
    // still finds play_ alive. The button is a child widget, deleted later by the QWidget
    // destructor.
    if (player_) player_->pause();
}

// Called by the page on each refresh that has a clip, so the same path must leave a running player
// alone. Files are told apart by path only: new content under the same path does not reopen it.
void StableCapturePlayback::setUrl(const fs::path& file) {
    if (player_ && file == url_) return;
    url_ = file;
    ++playersMade_;
    // The old player is stopped before the assignment below destroys it. Its signal connections
    // end with it, so it cannot change the button or cause repaints afterwards.
    if (player_) player_->pause();
    player_ = std::make_unique<FilePlayback>();
    FilePlayback* player = player_.get();
    // The new player knows nothing of the size given to the previous one, and no resize event need
    // follow, so the size is passed on here, before the file is opened.
    sizePicture();
    connect(player, &FilePlayback::frameChanged, this, [this] { update(); });
    connect(player, &FilePlayback::playingChanged, this, [this](bool playing) {
        play_->setTitle(playing ? "Pause" : "Play");
        play_->setSymbol(playing ? "stop.fill" : "play.fill");
    });
    player->open(file);
    // Resets the button by hand, since the previous player may have left it showing "Pause" and
    // the new one need not report a change of state.
    play_->setTitle("Play");
    play_->setSymbol("play.fill");
    update();
}

void StableCapturePlayback::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizePicture();
}

void StableCapturePlayback::sizePicture() {
    // Pictures are drawn at the size of the box they are fitted into.
    if (!player_) return;
    // Converts the box from logical units to device pixels so the picture stays sharp on dense
    // screens: a 400 by 225 box at a ratio of 2 asks for 800 by 450.
    const QSizeF box = FilmingRules::previewBoxSize(QSizeF(size())) * devicePixelRatioF();
    player_->setOutputSize(box.toSize());
}

void StableCapturePlayback::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF box = FilmingRules::previewBoxSize(QSizeF(size()));
    QRectF area(QPointF(0, 0), box);
    QPainterPath shape;
    shape.addRoundedRect(area, 10, 10);
    // The clip rounds the corners of both the black ground and the picture, so it has to be set
    // before either is drawn.
    painter.setClipPath(shape);
    painter.fillRect(area, Qt::black);
    if (player_ && !player_->frame().isNull()) {
        const QImage& frame = player_->frame();
        // Fits the whole frame inside the box without cropping, and the next line centres it. An
        // upright 1080 by 1920 frame in a 400 by 225 box becomes about 127 by 225, leaving black
        // on both sides.
        QSizeF fitted = QSizeF(frame.size()).scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), frame);
    } else {
        painter.setPen(withOpacity(Qt::white, 0.72));
        painter.setFont(textStyleFont(TextStyle::callout));
        painter.drawText(area, Qt::AlignCenter, "Test recording ready to play");
    }
    // The button's width changes with its title, "Play" or "Pause", so it is sized and placed anew
    // on each paint, 12 from the left and bottom of the picture. In a box 230 high, a button 30
    // high lands at y = 188.
    play_->adjustSize();
    play_->move(int(area.left()) + 12, int(area.bottom()) - play_->height() - 12);
}

// --- Page -----------------------------------------------------------------------------

CaptureDeviceSettingsView::CaptureDeviceSettingsView(StudioModel& model, QWidget* parent)
    : QWidget(parent), model_(model), capture_(model.filming().capture()) {
    setObjectName("settings.capture");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName("Capture Devices");
    // Lets the content follow the width of the viewport. The wrapped labels and the height of the
    // preview depend on that width, and with the horizontal scroll bar off, anything wider could
    // not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    // Made without a parent because setWidget hands it over to the scroll area, which then deletes
    // it.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    column->addLayout(buildHeader(content));
    column->addWidget(buildMissingDevices(content));

    auto* columns = new QHBoxLayout;
    columns->setSpacing(18);
    columns->setAlignment(Qt::AlignTop);
    // The preview column takes all the spare width, while the settings column keeps its fixed
    // width. Both are aligned to the top, so the shorter one is not stretched to the height of the
    // other.
    columns->addLayout(buildPreviewColumn(content), 1);
    columns->addWidget(buildSettingsColumn(content), 0, Qt::AlignTop);
    column->addLayout(columns);

    // Health and diagnostics.
    column->addWidget(new CaptureHealthPanel(capture_, content));
    column->addWidget(buildDiagnostics(content));
    column->addStretch(1);

    // These signals all lead to the same full refresh, which reads the complete state again. It
    // therefore does not matter which one arrives, in what order, or whether several report one
    // change. A new piece of state shown on the page needs its signal in this list.
    for (auto signal :
         {&CaptureController::devicesChanged, &CaptureController::selectionChanged, &CaptureController::stateChanged,
          &CaptureController::recordingChanged, &CaptureController::authorizationChanged,
          &CaptureController::formatChanged, &CaptureController::preferencesChanged, &CaptureController::rolesChanged,
          &CaptureController::diagnosticsChanged}) {
        connect(&capture_, signal, this, &CaptureDeviceSettingsView::refresh);
    }
    // The meter follows every level report; nothing else is redrawn for it.
    connect(&capture_, &CaptureController::audioLevelChanged, this,
            [this] { meter_->setLevel(capture_.audioLevel()); });
    connect(&model_.filming(), &FilmingActions::deviceTestChanged, this, &CaptureDeviceSettingsView::refresh);
    // The first fill. It writes to widgets made by the build steps above, so it has to stay after
    // them.
    refresh();
}

// The page title and what the page is for.
QVBoxLayout* CaptureDeviceSettingsView::buildHeader(QWidget* content) {
    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(
        makePlainLabel("Capture Devices", systemFont(28, QFont::Bold), SystemColors::primaryText(), content));
    auto* intro =
        makePlainLabel("Check the camera and microphone before filming. These choices are remembered on this computer.",
                       textStyleFont(TextStyle::body), SystemColors::secondaryText(), content);
    intro->setWordWrap(true);
    header->addWidget(intro);
    return header;
}

// Says plainly when no camera or no microphone is connected.
QWidget* CaptureDeviceSettingsView::buildMissingDevices(QWidget* content) {
    // Built with an empty text; refresh supplies the wording and hides the whole box while there
    // is nothing missing.
    missingDevices_ = new RoundedBox(withOpacity(BrasswickBrand::orange(), 0.08), Qt::transparent, 10, content);
    missingDevices_->setObjectName("capture.devices.missing");
    auto* row = new QHBoxLayout(missingDevices_);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* icon = new SymbolView("camera.badge.ellipsis", SystemColors::primaryText(), 15, missingDevices_);
    icon->setFixedSize(17, 17);
    row->addWidget(icon, 0, Qt::AlignTop);
    missingDevicesText_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::primaryText(), missingDevices_);
    missingDevicesText_->setObjectName("capture.devices.missing.text");
    missingDevicesText_->setWordWrap(true);
    row->addWidget(missingDevicesText_, 1);
    return missingDevices_;
}

// The live preview, the format it runs at, the mirror switch, the microphone
// level and the test clip's playback.
QVBoxLayout* CaptureDeviceSettingsView::buildPreviewColumn(QWidget* content) {
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    // Has no parent for a moment: the AspectBox made below adopts it and from then on controls its
    // size.
    surface_ = new FramingPreviewSurface(capture_, nullptr);
    surface_->setGuides({false, false, false});
    surface_->setCorners(14, BrasswickBrand::workspaceBackground());
    // A child of the surface rather than of a layout, so that it lies over the picture at a fixed
    // offset and moves along with it.
    badge_ = new CaptureStateBadge(capture_.state(), surface_);
    badge_->move(12, 12);
    auto* previewBox = new AspectBox(surface_, content);
    left->addWidget(previewBox);
    auto* format = new QHBoxLayout;
    QFont callout = textStyleFont(TextStyle::callout);
    // Takes the label pointer by reference so that it can set the member refresh later writes to.
    // The lambda captures locals by reference and must not be kept beyond this method.
    auto addIconLabel = [&](const QString& symbol, QLabel*& label, const QString& name) {
        auto* icon = new SymbolView(symbol, SystemColors::primaryText(), 14, content);
        icon->setFixedSize(16, 16);
        format->addWidget(icon);
        label = makePlainLabel(QString(), callout, SystemColors::primaryText(), content);
        label->setObjectName(name);
        format->addWidget(label);
        format->addSpacing(10);
    };
    addIconLabel("rectangle.inset.filled", detectedResolution_, "capture.devices.resolutionDetected");
    addIconLabel("speedometer", detectedFrameRate_, "capture.devices.frameRateDetected");
    format->addStretch(1);
    format->addWidget(makePlainLabel("Mirror preview", callout, SystemColors::primaryText(), content));
    mirror_ = new ToggleSwitch(content);
    mirror_->setObjectName("capture.devices.mirror");
    mirror_->setAccessibleName("Mirror preview");
    // Runs on any change of the switch, including one made by code. That is why refresh blocks the
    // signal while it copies the controller's value in; otherwise each such change would be saved
    // again.
    connect(mirror_, &QAbstractButton::toggled, this, [this](bool on) {
        capture_.setMirrorPreview(on);
        capture_.savePreferences();
    });
    format->addWidget(mirror_);
    left->addLayout(format);
    auto* microphoneBlock = new QVBoxLayout;
    microphoneBlock->setSpacing(6);
    auto* microphoneRow = new QHBoxLayout;
    auto* wave = new SymbolView("waveform", SystemColors::primaryText(), 14, content);
    wave->setFixedSize(16, 16);
    microphoneRow->addWidget(wave);
    microphoneRow->addWidget(makePlainLabel("Microphone level", callout, SystemColors::primaryText(), content));
    microphoneRow->addStretch(1);
    microphoneStatus_ = makePlainLabel(QString(), callout, SystemColors::secondaryText(), content);
    microphoneStatus_->setObjectName("capture.devices.microphoneStatus");
    microphoneRow->addWidget(microphoneStatus_);
    microphoneBlock->addLayout(microphoneRow);
    meter_ = new LevelMeter(content);
    microphoneBlock->addWidget(meter_);
    left->addLayout(microphoneBlock);
    playback_ = new StableCapturePlayback(content);
    // Hidden until refresh finds a test clip, and hidden again when there is none.
    playback_->hide();
    left->addWidget(playback_);
    return left;
}

// The device and format choices, the preview buttons and the test recording.
QWidget* CaptureDeviceSettingsView::buildSettingsColumn(QWidget* content) {
    auto* rightBox = new QWidget(content);
    rightBox->setFixedWidth(350);
    auto* right = new QVBoxLayout(rightBox);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(14);
    // Adds a titled box to the column at once and returns it with its layout: the layout to put
    // rows into, the box to be their parent. The order of the calls is the order on the page.
    auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, rightBox);
        auto* layout = new QVBoxLayout(box);
        layout->setSpacing(12);
        layout->setContentsMargins(12, 17, 12, 12);
        right->addWidget(box);
        return std::pair{box, layout};
    };
    auto [devicesBox, devices] = group("Devices");
    addDeviceChoices(devices, devicesBox);
    auto [formatBox, formatLayout] = group("Capture Format");
    addFormatChoices(formatLayout, formatBox);
    addPreviewAndTestButtons(right, rightBox);
    right->addStretch(1);
    return rightBox;
}

void CaptureDeviceSettingsView::addDeviceChoices(QVBoxLayout* devices, QWidget* devicesBox) {
    camera_ = new QComboBox(devicesBox);
    camera_->setObjectName("capture.devices.camera");
    // The activated signal is sent for a choice by the user, not for setCurrentIndex, so refresh
    // can move the selection without selecting a device again. The "No camera found" row carries
    // an empty id and is ignored here.
    connect(camera_, &QComboBox::activated, this, [this](int index) {
        QString id = camera_->itemData(index).toString();
        if (!id.isEmpty()) capture_.selectCamera(id.toStdString());
    });
    addLabelled(devices, "Camera", camera_, devicesBox);
    microphone_ = new QComboBox(devicesBox);
    microphone_->setObjectName("capture.devices.microphone");
    connect(microphone_, &QComboBox::activated, this, [this](int index) {
        QString id = microphone_->itemData(index).toString();
        // Unlike the camera, an empty id is a real choice here: it is the "No audio" row and is
        // passed on as no microphone.
        capture_.selectMicrophone(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
    });
    addLabelled(devices, "Microphone", microphone_, devicesBox);
    role_ = new QLineEdit(devicesBox);
    role_->setObjectName("capture.devices.role");
    role_->setPlaceholderText("Camera role, e.g. Overhead");
    // textEdited is sent for typing but not for setText, so a role written by refresh does not
    // come back to the controller as an edit.
    connect(role_, &QLineEdit::textEdited, this,
            [this](const QString& text) { capture_.setSelectedCameraRole(text.toStdString()); });
    devices->addWidget(role_);
    auto* refreshDevices = new BrandButton("Refresh Devices", "arrow.clockwise", BrandButton::Kind::bordered,
                                           BrasswickBrand::orange(), devicesBox);
    refreshDevices->setObjectName("capture.devices.refresh");
    connect(refreshDevices, &QAbstractButton::clicked, this, [this] { capture_.refreshDevices(); });
    devices->addWidget(refreshDevices, 0, Qt::AlignLeft);
}

void CaptureDeviceSettingsView::addFormatChoices(QVBoxLayout* formatLayout, QWidget* formatBox) {
    resolution_ = new QComboBox(formatBox);
    resolution_->setObjectName("capture.devices.resolution");
    for (CaptureResolution r : allCaptureResolutions) {
        // The raw value serves as both the text and the item data. The handler below and findData
        // in refresh go by the data, so the text could change without breaking either.
        resolution_->addItem(qstr(std::string(rawValue(r))), qstr(std::string(rawValue(r))));
    }
    connect(resolution_, &QComboBox::activated, this, [this](int index) {
        auto chosen = captureResolutionFromRawValue(resolution_->itemData(index).toString().toStdString());
        // A value that matches no known resolution is dropped before anything is stored or the
        // configuration is invalidated.
        if (!chosen) return;
        capture_.setSelectedResolution(*chosen);
        capture_.savePreferences();
        // Comes after the new value is set, so whatever is configured next reads the new choice.
        // The frame rate handler keeps the same order.
        capture_.invalidateConfiguration();
    });
    addLabelled(formatLayout, "Resolution", resolution_, formatBox);
    frameRate_ = new QComboBox(formatBox);
    frameRate_->setObjectName("capture.devices.frameRate");
    // The item data holds the exact rate as a double, and that is what is used; the text is only
    // for display. The list has no rows until refresh fills it.
    connect(frameRate_, &QComboBox::activated, this, [this](int index) {
        capture_.setSelectedFrameRate(frameRate_->itemData(index).toDouble());
        capture_.savePreferences();
        capture_.invalidateConfiguration();
    });
    addLabelled(formatLayout, "Frame rate", frameRate_, formatBox);
}

void CaptureDeviceSettingsView::addPreviewAndTestButtons(QVBoxLayout* right, QWidget* rightBox) {
    auto* previewRow = new QHBoxLayout;
    start_ = new BrandButton("Start Preview", "video.fill", BrandButton::Kind::borderedProminent,
                             BrasswickBrand::orange(), rightBox);
    start_->setObjectName("capture.devices.start");
    // Only passes the request on. The buttons change when the controller's signals bring refresh
    // round, so they show the state reached and not the one asked for.
    connect(start_, &QAbstractButton::clicked, this, [this] { capture_.configure(); });
    previewRow->addWidget(start_);
    stop_ =
        new BrandButton("Stop Preview", "stop.fill", BrandButton::Kind::bordered, BrasswickBrand::orange(), rightBox);
    stop_->setObjectName("capture.devices.stop");
    connect(stop_, &QAbstractButton::clicked, this, [this] { capture_.stopSession(); });
    previewRow->addWidget(stop_);
    previewRow->addStretch(1);
    right->addLayout(previewRow);
    testButton_ = new BrandButton("Test Recording", "record.circle", BrandButton::Kind::bordered,
                                  BrasswickBrand::orange(), rightBox);
    testButton_->setObjectName("capture.devices.test");
    // One button both starts and stops the test. The choice is made from the state at the time of
    // the click, not from the title, which is only as recent as the last refresh.
    connect(testButton_, &QAbstractButton::clicked, this, [this] {
        if (isTesting()) {
            model_.filming().stopDeviceTest();
        } else {
            startTestRecording();
        }
    });
    right->addWidget(testButton_, 0, Qt::AlignLeft);
    testHint_ = makePlainLabel("Start the live preview before making a test recording.",
                               textStyleFont(TextStyle::caption), SystemColors::secondaryText(), rightBox);
    testHint_->setObjectName("capture.devices.testHint");
    testHint_->setWordWrap(true);
    right->addWidget(testHint_);
    testMessageLabel_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), rightBox);
    testMessageLabel_->setObjectName("capture.devices.testMessage");
    testMessageLabel_->setWordWrap(true);
    right->addWidget(testMessageLabel_);
}

// The capture log, folded away until asked for.
QWidget* CaptureDeviceSettingsView::buildDiagnostics(QWidget* content) {
    auto* diagnostics = new RoundedBox(Qt::white, BrasswickBrand::border(), 11, content);
    auto* diagnosticsColumn = new QVBoxLayout(diagnostics);
    diagnosticsColumn->setContentsMargins(14, 14, 14, 14);
    diagnosticsToggle_ = new QToolButton(diagnostics);
    diagnosticsToggle_->setObjectName("capture.devices.diagnostics");
    diagnosticsToggle_->setText("Capture diagnostics");
    diagnosticsToggle_->setCheckable(true);
    diagnosticsToggle_->setAutoRaise(true);
    diagnosticsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    diagnosticsToggle_->setArrowType(Qt::RightArrow);
    // The body is created only after this connection is made. That works because the toggle starts
    // unchecked and nothing changes it during the build; checking it earlier would run this with
    // diagnosticsBody_ still null.
    connect(diagnosticsToggle_, &QToolButton::toggled, this, [this](bool on) {
        showDiagnostics_ = on;
        diagnosticsToggle_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        diagnosticsBody_->setVisible(on);
    });
    diagnosticsColumn->addWidget(diagnosticsToggle_, 0, Qt::AlignLeft);
    diagnosticsBody_ = new QWidget(diagnostics);
    diagnosticsRows_ = new QVBoxLayout(diagnosticsBody_);
    diagnosticsRows_->setContentsMargins(0, 8, 0, 0);
    diagnosticsRows_->setSpacing(7);
    diagnosticsBody_->hide();
    diagnosticsColumn->addWidget(diagnosticsBody_);
    return diagnostics;
}

// The test clips end with the page; a running test is stopped and the camera
// stays on for it, otherwise the camera stops.
CaptureDeviceSettingsView::~CaptureDeviceSettingsView() {
    // Cuts the filming part's signals to this page first, so that a deviceTestChanged sent while
    // the tests are being ended does not start a refresh on a page that is going away.
    disconnect(&model_.filming(), nullptr, this, nullptr);
    model_.filming().endDeviceTests();
}

// Only asks for a new scan. The lists on the page change when one of the connected signals leads
// to refresh.
void CaptureDeviceSettingsView::appeared() { capture_.refreshDevices(); }

bool CaptureDeviceSettingsView::isTesting() const { return model_.filming().deviceTest().isTesting; }

// Empty while there is no clip. It hands back a reference and not a copy, so read it at once and
// do not keep it across a change of the test.
const std::optional<fs::path>& CaptureDeviceSettingsView::testCaptureURL() const {
    return model_.filming().deviceTest().clip;
}

QString CaptureDeviceSettingsView::testMessage() const { return qstr(model_.filming().deviceTest().message); }

void CaptureDeviceSettingsView::startTestRecording() { model_.filming().startDeviceTest(); }

// Copies the whole state of the controller and the device test into the widgets. It can run at any
// time, even while the user is typing or has a list open, so each part must be repeatable and must
// not send its own changes back as choices.
void CaptureDeviceSettingsView::refresh() {
    CaptureState state = capture_.state();
    bool live = state == CaptureState::live;
    surface_->setPlaceholder(FilmingRules::devicePreviewCover(state));
    badge_->setState(state);
    setTextIfChanged(detectedResolution_, qstr(capture_.detectedResolution()));
    setTextIfChanged(detectedFrameRate_, qstr(capture_.detectedFrameRate()));
    {
        QSignalBlocker block(mirror_);
        mirror_->setChecked(capture_.mirrorPreview());
    }
    // The permission is shown only when a microphone is selected; without one it has no bearing on
    // the recording.
    setTextIfChanged(microphoneStatus_, capture_.selectedMicrophoneID()
                                            ? FilmingRules::displayName(capture_.microphoneAuthorization())
                                            : QString("Audio off"));
    meter_->setLevel(capture_.audioLevel());
    const auto& clip = testCaptureURL();
    playback_->setVisible(clip.has_value());
    // Passing the clip on each refresh is cheap, because setUrl ignores a path it already plays.
    if (clip) playback_->setUrl(*clip);

    QString missing = FilmingRules::missingDevicesNotice(!capture_.cameras().empty(), !capture_.microphones().empty());
    missingDevices_->setVisible(!missing.isEmpty());
    setTextIfChanged(missingDevicesText_, missing);

    // Sums up both lists in one text, such as "ca1=Top" and a line break for a camera with id a1
    // and name Top. The leading c or m keeps a camera from passing for a microphone, and including
    // the name means that a renamed device also counts as a change.
    QString signature;
    for (const auto& c : capture_.cameras()) signature += "c" + qstr(c.id) + "=" + qstr(c.name) + "\n";
    for (const auto& m : capture_.microphones()) signature += "m" + qstr(m.id) + "=" + qstr(m.name) + "\n";
    // The lists are refilled only when a device has changed, so an unrelated signal does not clear
    // a list the user has open. On the first run the stored value is unset, which differs even
    // from the empty signature, so the "No camera found" and "No audio" rows appear without any
    // devices.
    if (signature != deviceSignature_) {
        deviceSignature_ = signature;
        QSignalBlocker blockCamera(camera_);
        QSignalBlocker blockMicrophone(microphone_);
        camera_->clear();
        if (capture_.cameras().empty()) camera_->addItem("No camera found", QString());
        for (const auto& c : capture_.cameras()) camera_->addItem(qstr(c.name), qstr(c.id));
        microphone_->clear();
        microphone_->addItem("No audio", QString());
        for (const auto& m : capture_.microphones()) microphone_->addItem(qstr(m.name), qstr(m.id));
    }
    {
        QSignalBlocker block(camera_);
        const auto& selected = capture_.selectedCameraID();
        // Without cameras, row 0 is the "No camera found" row. With cameras but none selected, -1
        // leaves the box blank instead of suggesting the first one. A selected id that is no
        // longer listed also gives -1, from findData. This must follow the refill, which resets
        // the selection.
        int index = capture_.cameras().empty() ? 0 : selected ? camera_->findData(qstr(*selected)) : -1;
        if (camera_->currentIndex() != index) camera_->setCurrentIndex(index);
    }
    {
        QSignalBlocker block(microphone_);
        const auto& selected = capture_.selectedMicrophoneID();
        // Row 0 is "No audio", so no selection maps to 0 and the first microphone is row 1.
        int index = selected ? microphone_->findData(qstr(*selected)) : 0;
        if (microphone_->currentIndex() != index) microphone_->setCurrentIndex(index);
    }
    QString role = qstr(capture_.selectedCameraRole());
    // Leaves the field alone while the user is typing and it differs from the stored role only by
    // outer spaces. With "Overhead " in the field and "Overhead" stored, setText would remove the
    // space just typed and make a second word impossible to enter. Once the field loses focus, the
    // stored text replaces it.
    if (role_->text() != role && !(role_->hasFocus() && role_->text().trimmed() == role)) role_->setText(role);
    {
        QSignalBlocker block(resolution_);
        resolution_->setCurrentIndex(resolution_->findData(qstr(std::string(rawValue(capture_.selectedResolution())))));
    }
    {
        QSignalBlocker block(frameRate_);
        // Refilled on each refresh from the rates the controller now supports, so a rate that is
        // no longer offered disappears.
        frameRate_->clear();
        int current = -1;
        for (double rate : capture_.supportedFrameRates()) {
            frameRate_->addItem(QString::number(static_cast<long long>(rate)) + " fps", rate);
            // Compared exactly, so the selected rate must be the same double as one in the list.
            // For rates of 24, 30 and 60 with 30 selected, current becomes 1.
            if (rate == capture_.selectedFrameRate()) current = frameRate_->count() - 1;
        }
        // Needed even when current is -1: adding the first item to an empty combo box selects it,
        // which would show a rate that is not the selected one.
        frameRate_->setCurrentIndex(current);
    }
    bool testing = isTesting();
    const FilmingRules::DeviceControls controls = deviceControlsNow(capture_, testing);
    camera_->setEnabled(controls.chooseDevices);
    microphone_->setEnabled(controls.chooseDevices);
    // While the controller is configuring, the button's title names the current state in place of
    // the usual command.
    start_->setTitle(capture_.isConfiguring() ? FilmingRules::displayName(state) : QString("Start Preview"));
    start_->setEnabled(controls.startPreview);
    stop_->setVisible(live);
    QString message = testMessage();
    testButton_->setTitle(testing ? "Stop Test Recording" : "Test Recording");
    testButton_->setSymbol(testing ? "stop.circle" : "record.circle");
    testButton_->setEnabled(controls.testRecording);
    // The hint applies only before a preview is live, and it is also hidden during a test, when
    // advice on how to begin one would be out of place.
    testHint_->setVisible(!live && !testing);
    testMessageLabel_->setVisible(!message.isEmpty());
    setTextIfChanged(testMessageLabel_, message);

    QString diagnosticsSignature;
    // The ids alone identify the log, in order, so an event added, removed or moved rebuilds the
    // rows. Changing the text of an event under the same id would not.
    for (const auto& event : capture_.diagnostics()) diagnosticsSignature += qstr(event.id.toString());
    if (diagnosticsSignature != diagnosticsSignature_) {
        diagnosticsSignature_ = diagnosticsSignature;
        // takeAt hands over the layout item but not its widget, so each needs its own deletion.
        // The widget goes through deleteLater, which waits for the event loop, and the loop ends
        // when the emptied layout returns null.
        while (QLayoutItem* item = diagnosticsRows_->takeAt(0)) {
            if (QWidget* widget = item->widget()) widget->deleteLater();
            delete item;
        }
        QFont time = textStyleFont(TextStyle::caption);
        for (const auto& event : capture_.diagnostics()) {
            auto* row = new QWidget(diagnosticsBody_);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            // Shifts the seconds from the reference date to the Unix epoch, then turns them into
            // milliseconds: an event 10.25 seconds after the reference date becomes (10.25 +
            // unixOffset) * 1000. The result is shown in the computer's local time.
            QDateTime when = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>((event.date.secondsSinceReferenceDate + Date::unixOffset) * 1000));
            layout->addWidget(makePlainLabel(when.toString("HH:mm:ss"), time, SystemColors::secondaryText(), row), 0,
                              Qt::AlignTop);
            auto* message = makePlainLabel(qstr(event.message), textStyleFont(TextStyle::caption),
                                           SystemColors::primaryText(), row);
            message->setWordWrap(true);
            layout->addWidget(message, 1);
            diagnosticsRows_->addWidget(row);
        }
    }
}

}  // namespace ovenquill

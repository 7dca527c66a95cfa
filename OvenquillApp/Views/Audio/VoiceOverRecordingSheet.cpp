/*
 * Lets a user record narration against the edited picture of one planned shot, preview the two
 * together and import the result into the project's soundtrack. The recorder owns the audio state,
 * a player shows the picture, and refresh() sets the widgets from both plus a few fields such as
 * the playhead and picture duration. Choosing a shot starts an asynchronous preparation tagged
 * with a revision number, and results from an older preparation are ignored. A timer copies the
 * player's time into the playhead while the sheet is open. Closing is refused while recording or
 * importing, and accept and reject both end in done(), which discards what the recorder still
 * holds, so a successful import releases the file first.
 */
#include "OvenquillApp/Views/Audio/VoiceOverRecordingSheet.h"

#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Capture/VoiceOverRecorder.h"
#include "OvenquillApp/Playback/Player.h"
#include "OvenquillApp/Views/Audio/AudioControls.h"
#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimeline.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimelineView.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/BusySpinner.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

using State = VoiceOverRecorder::State;

std::function<std::shared_ptr<VoiceOverBackend>()>& backendFactory() {
    // The function-local static is built on the first call and then shared by the whole process.
    // It is returned by reference so that setBackendFactory() can replace it in place.
    static std::function<std::shared_ptr<VoiceOverBackend>()> factory = [] {
        return std::shared_ptr<VoiceOverBackend>(GstVoiceOverBackend::system());
    };
    return factory;
}

QLabel* captionTitle(const QString& text, QWidget* parent) {
    return makePlainLabel(text, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::secondaryText(),
                          parent);
}

QToolButton* transportButton(const QString& symbol, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol, Qt::white, 18));
    button->setIconSize(QSize(18, 18));
    // The symbol's name is kept on the button as a property so that refresh() can compare it and
    // render a new icon only when the symbol really changes.
    button->setProperty("symbol", symbol);
    return button;
}

// With nothing to record from, the idle sheet says so rather than that it
// is ready.
QString stateSentence(State state, bool hasMicrophone) {
    switch (state) {
        case State::idle:
            return hasMicrophone ? QString("Ready to record")
                                 : QString("No microphone connected. Connect one, then choose Refresh.");
        case State::recording:
            return QString::fromUtf8("Recording\u2026 speak naturally and keep an eye on the level");
        case State::recorded:
            return "Recording ready to preview or add";
        case State::playing:
            return "Playing voice-over preview";
    }
    // Reached only for a value not named in the switch. Leaving out a default case lets the
    // compiler warn when a new state is added without a sentence.
    return {};
}

}  // namespace

// Affects sheets built afterwards, because the constructor asks the factory for a backend once and
// keeps the recorder made with it. An empty function restores the default instead of being stored,
// since calling an empty std::function throws.
void VoiceOverRecordingSheet::setBackendFactory(std::function<std::shared_ptr<VoiceOverBackend>()> factory) {
    if (factory) {
        backendFactory() = std::move(factory);
    } else {
        backendFactory() = [] { return std::shared_ptr<VoiceOverBackend>(GstVoiceOverBackend::system()); };
    }
}

// The title "Intro" gives "Intro voice-over · " followed by the date and time. The order of day,
// month and year is fixed by the pattern, while the month's name and the time format come from the
// default locale.
QString VoiceOverRecordingSheet::voiceOverDisplayName(const std::optional<QString>& shotTitle, const QDateTime& at) {
    QLocale locale;
    QString when = locale.toString(at.date(), "d MMM yyyy") + ", " + locale.toString(at.time(), QLocale::ShortFormat);
    return shotTitle.value_or("Voice-over") + QString::fromUtf8(" voice-over \u00b7 ") + when;
}

// --- Picture view -------------------------------------------------------------

VoiceOverPictureView::VoiceOverPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName("voiceover.picture");
    setMinimumHeight(leastHeight);
    setMaximumHeight(fullHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    loading_ = new QWidget(this);
    auto* loading = new QVBoxLayout(loading_);
    loading->addStretch(1);
    auto* spinner = new BusySpinner(22, loading_);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    loading->addWidget(makePlainLabel(QString::fromUtf8("Preparing the current edit\u2026"),
                                      textStyleFont(TextStyle::callout), Qt::white, loading_),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    empty_ = new ContentUnavailableView("film.stack", "No Edited Picture Yet",
                                        "Choose takes in the video editor before recording narration.", this);
    empty_->setObjectName("voiceover.picture.empty");
    QPalette palette = empty_->palette();
    // An alpha of 217 out of 255 makes the text about 85 percent white, which reads on the black
    // frame that paintEvent() fills behind this child widget.
    for (auto role : {QPalette::WindowText, QPalette::Text}) palette.setColor(role, QColor(255, 255, 255, 217));
    empty_->setPalette(palette);
    for (QLabel* label : empty_->findChildren<QLabel*>()) {
        setLabelColour(label, QColor(255, 255, 255, 217));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // Comes last because setContent() shows and hides both child widgets, so loading_ and empty_
    // must exist by now.
    setContent(Content::loading);
}

QSize VoiceOverPictureView::sizeHint() const { return QSize(480, fullHeight); }

QRectF VoiceOverPictureView::frameRect() const {
    // The 16:9 frame, centred in the space given.
    QSizeF box(width(), width() * 9.0 / 16.0);
    // The box starts at full width and switches to full height when that would overflow. At 800 by
    // 300 the first box is 800 by 450, too tall, so it becomes about 533 by 300 with some 133 left
    // free on either side.
    if (box.height() > height()) box = QSizeF(height() * 16.0 / 9.0, height());
    return QRectF(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

void VoiceOverPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The spinner and the empty state sit inside the frame, under its label.
    QRect inside = frameRect().toAlignedRect().adjusted(12, 34, -12, -8);
    // Both children can share one rectangle because setContent() shows at most one of them at a
    // time, and neither while a picture is up.
    loading_->setGeometry(inside);
    empty_->setGeometry(inside);
}

void VoiceOverPictureView::setContent(Content content) {
    content_ = content;
    loading_->setVisible(content == Content::loading);
    empty_->setVisible(content == Content::empty);
    // Dropping the old frame here means that a later switch to picture content shows plain black
    // until the new player delivers its first frame, not a still from the previous shot.
    if (content != Content::picture) frame_ = QImage();
    update();
}

void VoiceOverPictureView::setLabel(const QString& text) {
    label_ = text;
    update();
}

// Stores the frame whatever the current content is. paintEvent() draws it only in picture content,
// so a frame that arrives early does no harm to the spinner or the empty state.
void VoiceOverPictureView::setFrame(const QImage& frame) {
    frame_ = frame;
    update();
}

void VoiceOverPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = frameRect();
    QPainterPath shape;
    shape.addRoundedRect(frame, 11, 11);
    painter.fillPath(shape, Qt::black);
    // Set before the picture is drawn so that its square corners are cut to the rounded frame.
    painter.setClipPath(shape);
    if (content_ == Content::picture && !frame_.isNull()) {
        // Keeps the picture's own proportions inside the 16:9 frame. A 640 by 480 image in a 480
        // by 270 frame is drawn at 360 by 270 and centred, which leaves 60 of black at the left
        // and right.
        QSizeF picture = QSizeF(frame_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        QRectF target(frame.center() - QPointF(picture.width() / 2, picture.height() / 2), picture);
        painter.drawImage(target, frame_);
    }
    // The label in the top-leading corner.
    QFont font = textStyleFont(TextStyle::caption2, QFont::Bold);
    painter.setFont(font);
    QFontMetricsF metrics(font);
    const double symbolSize = 11;
    // The width adds leading padding, symbol, gap, text and trailing padding: a label 100 wide
    // gives 8 + 11 + 4 + 100 + 8 = 131. The corner radius used below is half the height, which
    // makes the ends fully round.
    QSizeF capsule(8 + symbolSize + 4 + metrics.horizontalAdvance(label_) + 8, metrics.height() + 10);
    QRectF badge(frame.topLeft() + QPointF(10, 10), capsule);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.62 * 255)));
    painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    SymbolIcons::paint(painter, QRectF(badge.left() + 8, badge.center().y() - symbolSize / 2, symbolSize, symbolSize),
                       "film", Qt::white);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(badge.left() + 8 + symbolSize + 4, badge.top(), badge.width(), badge.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// --- Sheet ---------------------------------------------------------------------

VoiceOverRecordingSheet::VoiceOverRecordingSheet(StudioModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("voiceover.sheet");
    setWindowTitle("Record Voice-over");
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself once closed, so it must be created with new. Callbacks handed to
    // the recorder or to the import may run later than that, which is why they hold a QPointer and
    // not a bare pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The first pair of parentheses fetches the stored factory and the second calls it, so each
    // sheet asks for a backend of its own. The recorder is a child of the sheet and is deleted
    // with it.
    recorder_ = new VoiceOverRecorder(backendFactory()(), model_.environment().settingsFile, this);

    // 900 wide; as tall as its content up to what the screen leaves, where
    // the picture gives way first and then the body scrolls. The actions
    // stay in view below it.
    SheetFrame frame = makeSheetFrame(this, 20, 24);
    body_ = frame.scroll;
    QVBoxLayout* column = frame.column;
    // A strut in a vertical layout sets a minimum width without adding a widget, so the column
    // keeps its width whatever its contents need.
    column->addStrut(sheetWidth - 48);

    addHeader(column);

    addChoosers(column);

    column->addWidget(buildRecordingPanel(), 1);

    frame.footer->addWidget(buildActions());

    // One loop can connect these signals because they share one member pointer type.
    // microphonesChanged is connected separately since the picker has to be rebuilt before the
    // other widgets are refreshed.
    for (auto signal : {&VoiceOverRecorder::stateChanged, &VoiceOverRecorder::elapsedSecondsChanged,
                        &VoiceOverRecorder::waveformChanged, &VoiceOverRecorder::errorMessageChanged,
                        &VoiceOverRecorder::recordedURLChanged}) {
        connect(recorder_, signal, this, &VoiceOverRecordingSheet::refresh);
    }
    connect(recorder_, &VoiceOverRecorder::microphonesChanged, this, [this] {
        refreshMicrophones();
        // Whether there is a microphone to start with.
        refresh();
    });
    // Rebuilds the picker and, through refresh(), the shot's label. The picture already prepared
    // stays as it is until preparePicturePreview() runs again.
    connect(&model_.session(), &ProjectSession::projectChanged, this, &VoiceOverRecordingSheet::refreshShots);

    poll_.setInterval(pollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &VoiceOverRecordingSheet::poll);
    poll_.start();

    // refreshShots() ends in refresh(), which touches widgets from all the builders above, so
    // these calls must stay after the last of them has assigned its pointers.
    refreshShots();
    refreshMicrophones();
    refresh();

    // Opening: the first planned shot, a fresh microphone list, its picture.
    QTimer::singleShot(0, this, [this] {
        // This runs only when control returns to the event loop, and the sheet may have been
        // closed by then. Without the test a closed sheet would start loading a picture.
        if (closed_) return;
        const auto& shots = model_.session().project().shotPlan.shots;
        recorder_->refreshMicrophones();
        // selectShot() prepares the picture itself. The other branch does so directly, and with no
        // shots in the plan that ends in the empty state.
        if (!selectedShotID_ && !shots.empty()) {
            selectShot(shots.front().id);
        } else {
            preparePicturePreview();
        }
    });
}

// The title, what the sheet does, and Close.
void VoiceOverRecordingSheet::addHeader(QVBoxLayout* column) {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(makePlainLabel("Record Voice-over", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    titles->addWidget(makePlainLabel("Record spoken narration with your selected computer microphone.",
                                     textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this));
    header->addLayout(titles, 1);
    close_ = new BrandButton("Close", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    close_->setObjectName("voiceover.close");
    // Goes through reject() and not straight to done(), so the button obeys the same canClose()
    // test as the Escape key.
    connect(close_, &QAbstractButton::clicked, this, &VoiceOverRecordingSheet::reject);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);
}

// The planned shot and the microphone to record with.
void VoiceOverRecordingSheet::addChoosers(QVBoxLayout* column) {
    auto* choosers = new QHBoxLayout;
    choosers->setSpacing(12);
    auto* shotColumn = new QVBoxLayout;
    shotColumn->setSpacing(4);
    shotColumn->addWidget(captionTitle("Planned shot", this));
    shotPicker_ = new QComboBox(this);
    shotPicker_->setObjectName("voiceover.shot");
    shotPicker_->setAccessibleName("Planned shot");
    shotPicker_->setMinimumWidth(300);
    // activated is emitted for a choice made by the user, not when code sets the index, so
    // rebuilding the list in refreshShots() never selects a shot. Each item carries its shot's id
    // as text, and text that doesn't parse is ignored.
    connect(shotPicker_, &QComboBox::activated, this, [this](int index) {
        auto id = Uuid::fromString(shotPicker_->itemData(index).toString().toStdString());
        if (id) selectShot(*id);
    });
    shotColumn->addWidget(shotPicker_);
    choosers->addLayout(shotColumn);
    auto* micColumn = new QVBoxLayout;
    micColumn->setSpacing(4);
    micColumn->addWidget(captionTitle("Recording microphone", this));
    microphonePicker_ = new QComboBox(this);
    microphonePicker_->setObjectName("voiceover.microphone");
    microphonePicker_->setAccessibleName("Recording microphone");
    microphonePicker_->setMinimumWidth(300);
    connect(microphonePicker_, &QComboBox::activated, this, [this](int index) {
        QString id = microphonePicker_->itemData(index).toString();
        // "No microphone connected" stands for no id and changes nothing.
        if (!id.isEmpty()) recorder_->selectMicrophone(id.toStdString());
    });
    micColumn->addWidget(microphonePicker_);
    choosers->addLayout(micColumn);
    refreshButton_ =
        new BrandButton("Refresh", "arrow.clockwise", BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    refreshButton_->setObjectName("voiceover.refresh");
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] { recorder_->refreshMicrophones(); });
    choosers->addWidget(refreshButton_, 0, Qt::AlignBottom);
    choosers->addStretch(1);
    column->addLayout(choosers);
}

// The picture of the shot with its transport, the input and the clock, the
// timeline, the status line and the error.
QWidget* VoiceOverRecordingSheet::buildRecordingPanel() {
    auto* panel = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 12, this);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(22, 22, 22, 22);
    panelColumn->setSpacing(12);
    picture_ = new VoiceOverPictureView(panel);
    panelColumn->addWidget(picture_, 1);

    panelColumn->addWidget(buildPictureTransport(panel));

    panelColumn->addLayout(buildInputRow(panel));

    timeline_ = new VoiceOverTimelineView(panel);
    connect(timeline_, &VoiceOverTimelineView::seek, this, &VoiceOverRecordingSheet::seekPicture);
    panelColumn->addWidget(timeline_);

    status_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::secondaryText(), panel);
    status_->setObjectName("voiceover.status");
    panelColumn->addWidget(status_, 0, Qt::AlignHCenter);

    panelColumn->addWidget(buildErrorBox(panel));
    return panel;
}

// Back, play or pause, forward, the position and the camera sound switch
// under the picture.
QWidget* VoiceOverRecordingSheet::buildPictureTransport(QWidget* panel) {
    auto* transport = new RoundedBox(QColor(0, 0, 0, static_cast<int>(0.86 * 255)), Qt::transparent, 8, panel);
    transport->setObjectName("voiceover.transport");
    auto* bar = new QHBoxLayout(transport);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(10);
    back_ = transportButton("gobackward.5", "voiceover.back", transport);
    // The result may fall below zero, for example 3 - 5 = -2 near the start. seekPicture() passes
    // its argument through clampedPlayhead() before using it, so the buttons needn't check the
    // range.
    connect(back_, &QToolButton::clicked, this, [this] { seekPicture(picturePlayhead_ - 5); });
    bar->addWidget(back_);
    playPause_ = transportButton("play.fill", "voiceover.play", transport);
    playPause_->setAutoRaise(false);
    playPause_->setStyleSheet(QString("QToolButton { background: %1; border-radius: 6px; padding: 3px 8px; }"
                                      "QToolButton:disabled { background: #55FFFFFF; }")
                                  .arg(BrasswickBrand::orange().name()));
    connect(playPause_, &QToolButton::clicked, this, [this] {
        // The button has two modes. With a usable or playing recording it drives narration and
        // picture together, and before that it drives the picture alone. The playing state is
        // tested separately, just as refresh() does when it works out whether a recording is
        // usable.
        if (recorder_->canUseRecording() || recorder_->state() == State::playing) {
            toggleRecordedSequence();
        } else if (pictureIsPlaying_) {
            pausePicture();
        } else {
            playPicture();
        }
    });
    bar->addWidget(playPause_);
    forward_ = transportButton("goforward.5", "voiceover.forward", transport);
    connect(forward_, &QToolButton::clicked, this, [this] { seekPicture(picturePlayhead_ + 5); });
    bar->addWidget(forward_);
    positionClock_ = makePlainLabel("0:00", textStyleFont(TextStyle::caption), Qt::white, transport);
    positionClock_->setObjectName("voiceover.position");
    // A fixed width keeps the slider beside the clock from shifting as the digits change. The
    // duration clock has the same width for the same reason.
    positionClock_->setFixedWidth(42);
    bar->addWidget(positionClock_);
    positionSlider_ = new AudioSlider(transport);
    positionSlider_->setObjectName("voiceover.positionSlider");
    connect(positionSlider_, &AudioSlider::edited, this, &VoiceOverRecordingSheet::seekPicture);
    bar->addWidget(positionSlider_, 1);
    durationClock_ = makePlainLabel("0:00", textStyleFont(TextStyle::caption), Qt::white, transport);
    durationClock_->setObjectName("voiceover.duration");
    durationClock_->setFixedWidth(42);
    bar->addWidget(durationClock_);
    mute_ = new QCheckBox("Mute camera sound", transport);
    mute_->setObjectName("voiceover.mute");
    mute_->setFont(textStyleFont(TextStyle::caption));
    mute_->setStyleSheet("QCheckBox { color: white; }");
    mute_->setChecked(true);
    connect(mute_, &QCheckBox::toggled, this, [this](bool on) {
        if (on == muteCameraSound_) return;
        // The choice is remembered even when no player exists, because preparePicturePreview()
        // applies it to each new player it creates.
        muteCameraSound_ = on;
        if (engine_) engine_->setMuted(on);
    });
    bar->addWidget(mute_);
    return transport;
}

// The microphone in use and the recording clock.
QHBoxLayout* VoiceOverRecordingSheet::buildInputRow(QWidget* panel) {
    auto* input = new QHBoxLayout;
    inputSymbol_ = new SymbolView("mic.fill", BrasswickBrand::orange(), 12, panel);
    inputSymbol_->setFixedSize(14, 14);
    input->addWidget(inputSymbol_);
    inputLabel_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption, QFont::Bold), BrasswickBrand::orange(), panel);
    inputLabel_->setObjectName("voiceover.input");
    input->addWidget(inputLabel_);
    input->addStretch(1);
    timeText_ = makePlainLabel("00:00", systemFont(19, QFont::DemiBold), SystemColors::primaryText(), panel);
    timeText_->setObjectName("voiceover.time");
    QFont mono = timeText_->font();
    // Digits of equal width stop the running clock from jittering. The style hint guides Qt's
    // substitute if no family called "monospace" is found.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily("monospace");
    timeText_->setFont(mono);
    input->addWidget(timeText_);
    return input;
}

QWidget* VoiceOverRecordingSheet::buildErrorBox(QWidget* panel) {
    errorBox_ = new RoundedBox(withOpacity(SystemColors::red(), 0.07), Qt::transparent, 8, panel);
    errorBox_->setObjectName("voiceover.error");
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(10, 10, 10, 10);
    auto* errorSymbol = new SymbolView("exclamationmark.triangle.fill", SystemColors::red(), 12, errorBox_);
    errorSymbol->setFixedSize(14, 14);
    errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
    errorText_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::red(), errorBox_);
    errorText_->setObjectName("voiceover.error.text");
    errorText_->setWordWrap(true);
    errorRow->addWidget(errorText_, 1);
    return errorBox_;
}

// Start, stop, preview, discard and use.
QWidget* VoiceOverRecordingSheet::buildActions() {
    actions_ = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    startButton_ = new BrandButton("Start Recording", "record.circle", BrandButton::Kind::borderedProminent,
                                   BrasswickBrand::orange(), actions_);
    startButton_->setObjectName("voiceover.start");
    connect(startButton_, &QAbstractButton::clicked, this, &VoiceOverRecordingSheet::startRecordingWithPicture);
    stopButton_ = new BrandButton("Stop Recording", "stop.circle.fill", BrandButton::Kind::borderedProminent,
                                  SystemColors::red(), actions_);
    stopButton_->setObjectName("voiceover.stop");
    connect(stopButton_, &QAbstractButton::clicked, this, [this] {
        // startRecordingWithPicture() started both, so both are stopped here. Otherwise the
        // picture would play on past the end of the narration.
        recorder_->stop();
        pausePicture();
    });
    previewButton_ = new BrandButton("Preview with Picture", "play.fill", BrandButton::Kind::bordered,
                                     BrasswickBrand::orange(), actions_);
    previewButton_->setObjectName("voiceover.preview");
    connect(previewButton_, &QAbstractButton::clicked, this, &VoiceOverRecordingSheet::toggleRecordedSequence);
    pauseButton_ =
        new BrandButton("Pause Preview", "pause.fill", BrandButton::Kind::bordered, BrasswickBrand::orange(), actions_);
    pauseButton_->setObjectName("voiceover.pausePreview");
    connect(pauseButton_, &QAbstractButton::clicked, this, &VoiceOverRecordingSheet::toggleRecordedSequence);
    discardButton_ = new BrandButton("Discard", "trash", BrandButton::Kind::bordered, SystemColors::red(), actions_);
    discardButton_->setObjectName("voiceover.discard");
    connect(discardButton_, &QAbstractButton::clicked, this, [this] {
        // A recording being added is never deleted under the import.
        if (!isAdding_) recorder_->discard();
    });
    useButton_ = new BrandButton("Use Recording", "checkmark.circle.fill", BrandButton::Kind::borderedProminent,
                                 BrasswickBrand::green(), actions_);
    useButton_->setObjectName("voiceover.use");
    connect(useButton_, &QAbstractButton::clicked, this, &VoiceOverRecordingSheet::useRecording);
    actionRow->addWidget(startButton_);
    actionRow->addWidget(stopButton_);
    actionRow->addWidget(previewButton_);
    actionRow->addWidget(pauseButton_);
    actionRow->addWidget(discardButton_);
    // The buttons are created once and refresh() only shows or hides them. Hidden ones take no
    // space in the row, so the visible ones close up at the leading side while the stretch holds
    // Use Recording at the far end.
    actionRow->addStretch(1);
    actionRow->addWidget(useButton_);
    return actions_;
}

// Covers a sheet destroyed without passing through done(), for example together with its parent.
// The recorder and the player are children and are deleted only afterwards, by the base class.
VoiceOverRecordingSheet::~VoiceOverRecordingSheet() {
    closed_ = true;
    poll_.stop();
}

bool VoiceOverRecordingSheet::hasPicture() const { return engine_ != nullptr && engine_->hasPlayer(); }

// A running recording has to be stopped first, and an import has to report back first, because
// done() would otherwise discard the file while it is being read.
bool VoiceOverRecordingSheet::canClose() const { return recorder_->state() != State::recording && !isAdding_; }

void VoiceOverRecordingSheet::reject() {
    if (!canClose()) return;
    QDialog::reject();
}

void VoiceOverRecordingSheet::closeEvent(QCloseEvent* event) {
    if (!canClose()) {
        // Handles the window's own close button. Ignoring the event keeps the window open, whereas
        // the base handler below carries on to reject().
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void VoiceOverRecordingSheet::done(int result) {
    // However the sheet closes: the picture stops and a recording that was
    // not added is thrown away, releasing the microphone.
    closed_ = true;
    poll_.stop();
    pausePicture();
    // After a successful import this comes too late to touch the file, because useRecording()
    // calls releaseRecordingForImport() before accept(). In the other cases the recording is still
    // the recorder's and goes away here.
    recorder_->discard();
    QDialog::done(result);
}

void VoiceOverRecordingSheet::selectShot(const std::optional<Uuid>& shotID) {
    if (recorder_->state() != State::idle) return;  // locked while a recording exists
    // Choosing the shot already shown leaves its picture and playhead alone instead of loading it
    // again.
    if (shotID == selectedShotID_) return;
    // Stored before the calls below, since refreshShots() marks the current item by this id and
    // preparePicturePreview() looks up the take with it.
    selectedShotID_ = shotID;
    refreshShots();
    pausePicture();
    preparePicturePreview();
}

void VoiceOverRecordingSheet::releasePicturePlayer() {
    // The old picture is dropped with its player, so it can never play on
    // unseen (or be heard) after the shot changed.
    if (engine_) {
        engine_->pause();
        engine_->disconnect(this);
        // Deletion is deferred because this can run inside a signal from the same player:
        // finishPreparation(0) is called from its assetFailed handler. Deleting it at once would
        // destroy the sender in the middle of its emit.
        engine_->deleteLater();
        engine_ = nullptr;
    }
    picture_->setContent(VoiceOverPictureView::Content::loading);
}

void VoiceOverRecordingSheet::finishPreparation(double duration) {
    // Zero is the sheet's single value for "no picture". An infinite, NaN or negative duration is
    // turned into it here, so the other methods need only test for a value above zero.
    pictureDuration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    picturePlayhead_ = 0;
    // Cleared before refresh() runs, which would otherwise put the loading content straight back.
    pictureIsLoading_ = false;
    if (pictureDuration_ <= 0) releasePicturePlayer();
    // Has to follow releasePicturePlayer(), which itself switches to the loading content. In the
    // other order a shot without a picture would be left with a spinner.
    picture_->setContent(pictureDuration_ > 0 ? VoiceOverPictureView::Content::picture
                                              : VoiceOverPictureView::Content::empty);
    refresh();
    emit picturePrepared();
}

void VoiceOverRecordingSheet::preparePicturePreview() {
    // Each preparation takes a new number and its callbacks capture it. If shot A is given 1 and
    // the user moves on to shot B, which is given 2, a late result for A still carries 1 and is
    // dropped.
    const uint64_t revision = ++pictureRevision_;
    pictureIsLoading_ = true;
    pictureIsPlaying_ = false;
    releasePicturePlayer();
    pictureDuration_ = 0;
    picturePlayhead_ = 0;
    refresh();

    const ProductionProject& project = model_.session().project();
    std::optional<std::filesystem::path> file;
    std::vector<std::pair<MediaTime, MediaTime>> ranges;
    // The lookup goes from the shot to its edit decision, from there to the selected take and then
    // to the media file. A gap at any step leaves the file or the ranges empty, and the test below
    // needs both.
    if (model_.session().projectURL() && selectedShotID_) {
        auto decision = std::find_if(project.editDecisions.begin(), project.editDecisions.end(),
                                     [&](const EditDecision& d) { return d.shotID == *selectedShotID_; });
        if (decision != project.editDecisions.end()) {
            auto take = std::find_if(project.takes.begin(), project.takes.end(),
                                     [&](const Take& t) { return t.id == decision->selectedTakeID; });
            if (take != project.takes.end()) file = model_.timeline().mediaURL(*take);
            ranges = voiceOverKeptRanges(*decision);
        }
    }
    if (file && !ranges.empty()) {
        std::vector<ClipPreviewRange> kept;
        kept.reserve(ranges.size());
        for (const auto& [from, to] : ranges) kept.push_back({from.seconds(), to.seconds()});
        engine_ = Player::create(this);
        // The picture keeps time with the recording started just before it.
        engine_->setPrerolls(false);
        engine_->setMuted(muteCameraSound_);
        engine_->setOutputSize(QSize(1280, 720));
        Player* engine = engine_;
        connect(engine, &Player::assetMade, this, [this, engine, revision](quint64, double duration) {
            if (engine != engine_ || revision != pictureRevision_) return;
            engine->install(revision);
            engine->setMuted(muteCameraSound_);
            // The composition is built asynchronously and applied by the compositionMade handler
            // below. finishPreparation() needn't wait for it, because the duration is already
            // known from the asset.
            engine->makeComposition(revision, PlayerFraming{});
            finishPreparation(duration);
        });
        connect(engine, &Player::compositionMade, this, [engine, this](quint64 made) {
            // Comparing the player is enough here, since each preparation creates a new one and
            // releasePicturePlayer() clears engine_ first.
            if (engine == engine_) engine->applyComposition(made);
        });
        connect(engine, &Player::assetFailed, this, [this, engine, revision](quint64, const QString&) {
            if (engine != engine_ || revision != pictureRevision_) return;
            // A take that can't be loaded ends the same way as a shot without a take: the player
            // is released and the empty state is shown.
            finishPreparation(0);
        });
        connect(engine, &Player::frameReady, this, [this, engine](double, double) {
            if (engine == engine_) picture_->setFrame(engine->frame());
        });
        connect(engine, &Player::playbackFailed, this, [this, engine](quint64, const QString&) {
            if (engine != engine_) return;
            // Only the flag is cleared, so the button returns to Play. The player and the duration
            // are kept, and playback can be tried again.
            pictureIsPlaying_ = false;
            refresh();
        });
        // Called after all the connections are made, so that no result can be emitted before its
        // handler is listening.
        engine->makeAsset(revision, *file, kept);
        return;
    }
    // No package, no shot, no chosen take or nothing left of it: no picture.
    QTimer::singleShot(0, this, [this, revision] {
        // Deferring the empty result means it arrives after the caller has returned, as a loaded
        // asset's would. The revision test drops it if another shot was chosen in the meantime.
        if (revision == pictureRevision_) finishPreparation(0);
    });
}

void VoiceOverRecordingSheet::seekPicture(double seconds) {
    // The buttons, both sliders and the restarts from the beginning come through here, so the
    // playhead is limited to the picture's duration in one place.
    const double target = clampedPlayhead(seconds, pictureDuration_);
    picturePlayhead_ = target;
    if (engine_ && pictureDuration_ > 0) engine_->seekQuietly(target);
    // The recording's preview follows, no further than its own length (the
    // recorder clamps); a paused preview starts from here next time.
    if (recorder_->state() == State::playing) recorder_->startPlayback(target);
    refresh();
}

void VoiceOverRecordingSheet::playPicture() {
    // Without a picture there is nothing to play: never an earlier one.
    if (pictureDuration_ <= 0) return;
    // Being within 0.05 s of the end counts as finished. With a 10 s picture and the playhead at
    // 9.96, the limit is 9.95, so playback starts again from 0 instead of ending at once.
    if (picturePlayhead_ >= pictureDuration_ - 0.05) seekPicture(0);
    if (engine_) engine_->play();
    pictureIsPlaying_ = true;
    refresh();
}

void VoiceOverRecordingSheet::pausePicture() {
    // The player is paused whatever the flag says, because the flag is this sheet's own record and
    // may already have been cleared by poll(). The widgets are refreshed only if the flag changes.
    if (engine_) engine_->pause();
    if (pictureIsPlaying_) {
        pictureIsPlaying_ = false;
        refresh();
    }
}

void VoiceOverRecordingSheet::poll() {
    if (engine_ && engine_->hasPlayer() && pictureDuration_ > 0) {
        double time = engine_->currentTime();
        // A time that isn't finite is skipped and the last good playhead is kept, since a NaN
        // would spread to the slider and the clocks.
        if (std::isfinite(time)) picturePlayhead_ = clampedPlayhead(time, pictureDuration_);
    }
    // The end of the picture is inferred from the playhead, with the same 0.05 s margin as in
    // playPicture(). Clearing the flag here is what turns the button back to Play.
    if (pictureDuration_ > 0 && pictureIsPlaying_ && picturePlayhead_ >= pictureDuration_ - 0.05)
        pictureIsPlaying_ = false;
    refresh();
}

void VoiceOverRecordingSheet::startRecordingWithPicture() {
    // Rewinds before recording so that second 0 of the narration matches second 0 of the picture.
    if (pictureDuration_ > 0) seekPicture(0);
    QPointer<VoiceOverRecordingSheet> self(this);
    recorder_->start([self] {
        if (!self) return;
        // A start that completes after the sheet closed never keeps the
        // microphone: the recording is thrown away at once.
        if (self->closed_) {
            self->recorder_->discard();
            return;
        }
        // The picture starts only once the recorder is really recording. If the start fails, the
        // picture stays at the beginning and the refresh below shows the recorder's error.
        if (self->recorder_->state() == State::recording && self->pictureDuration_ > 0) self->playPicture();
        self->refresh();
    });
    // Runs without waiting for the callback, so the shot picker is locked as soon as the recorder
    // reports that it is starting.
    refresh();
}

void VoiceOverRecordingSheet::toggleRecordedSequence() {
    if (isAdding_) return;
    // Either one running counts as playing. With a 4 s recording over a 10 s picture, the
    // narration can be over while the picture still moves, and pressing the button then has to
    // pause and not start a second pass.
    if (recorder_->state() == State::playing || pictureIsPlaying_) {
        recorder_->pausePlayback();
        pausePicture();
        refresh();
        return;
    }
    // A preview is over when the shorter of the two ends. With 4 s recorded over a 10 s picture
    // the end is 4, so a playhead at 3.97 restarts from 0. Without a picture the end is 0, the
    // test holds at playhead 0, and the narration plays alone because playPicture() returns early.
    double end = std::min(recorder_->elapsedSeconds(), pictureDuration_);
    if (picturePlayhead_ >= end - 0.05) seekPicture(0);
    // Reads the playhead after the possible rewind above, so the narration and the picture begin
    // at the same second.
    recorder_->startPlayback(picturePlayhead_);
    playPicture();
    refresh();
}

void VoiceOverRecordingSheet::useRecording() {
    if (isAdding_) return;
    std::optional<std::filesystem::path> url = recorder_->recordedURL();
    if (!url || !recorder_->canUseRecording()) return;
    recorder_->pausePlayback();
    pausePicture();
    // Must be set before importAudio(), because the callback can run inside that call and clears
    // the flag. Set afterwards, it would stay true and the sheet could never be closed.
    isAdding_ = true;
    refresh();
    const ProductionProject& project = model_.session().project();
    std::optional<QString> shotTitle;
    for (const Shot& shot : project.shotPlan.shots) {
        if (selectedShotID_ && shot.id == *selectedShotID_) {
            shotTitle = QString::fromStdString(shot.title.str());
            break;
        }
    }
    const std::string name = voiceOverDisplayName(shotTitle, QDateTime::currentDateTime()).toStdString();
    // Places the narration where the selected shot begins on the edit timeline, or at 0 when no
    // shot is selected.
    const double start =
        selectedShotID_ ? timelineStartTime(project, model_.presetCatalog().selectedPreset(), *selectedShotID_) : 0;
    QPointer<VoiceOverRecordingSheet> self(this);
    // Every outcome comes back through the callback, at once when nothing
    // could start (no package).
    model_.soundtrack().importAudio(*url, ProjectAudioRole::voiceOver, name, true, selectedShotID_, start,
                                    [self](AudioImportResult result) {
                                        if (!self) return;
                                        self->isAdding_ = false;
                                        if (result.added) {
                                            // The file is the project's now: the recorder lets go of it.
                                            self->recorder_->releaseRecordingForImport();
                                            emit self->recordingUsed(true);
                                            // Comes after the release and the signal, since
                                            // accept() runs done(), which discards whatever the
                                            // recorder still holds and lets the sheet be deleted.
                                            self->accept();
                                            return;
                                        }
                                        // After a failed import the recorder still has the
                                        // recording. Refreshing with the flag cleared enables the
                                        // buttons again, so the user can retry or discard it.
                                        self->refresh();
                                        emit self->recordingUsed(false);
                                    });
}

void VoiceOverRecordingSheet::refreshShots() {
    const ProductionProject& project = model_.session().project();
    // Clearing and refilling changes the current index several times, and the blocker keeps those
    // steps from being signalled.
    QSignalBlocker quiet(shotPicker_);
    shotPicker_->clear();
    int current = -1;
    for (const Shot& shot : project.shotPlan.shots) {
        bool decided = std::any_of(project.editDecisions.begin(), project.editDecisions.end(),
                                   [&](const EditDecision& d) { return d.shotID == shot.id; });
        QString title = QString::fromStdString(shot.title.str());
        if (!decided) title += QString::fromUtf8(" \u00b7 no selected take");
        shotPicker_->addItem(title, QString::fromStdString(shot.id.toString()));
        if (selectedShotID_ && shot.id == *selectedShotID_) current = shotPicker_->count() - 1;
    }
    // Always set explicitly, because a combo box selects the first item added to an empty list by
    // itself. With -1 nothing is shown as chosen, as when the selected shot is no longer in the
    // plan.
    shotPicker_->setCurrentIndex(current);
    refresh();
}

void VoiceOverRecordingSheet::refreshMicrophones() {
    QSignalBlocker quiet(microphonePicker_);
    microphonePicker_->clear();
    const auto& microphones = recorder_->microphones();
    if (microphones.empty()) {
        // The empty id marks this as a placeholder, which the picker's handler recognises and
        // ignores.
        microphonePicker_->addItem("No microphone connected", QString());
        microphonePicker_->setCurrentIndex(0);
        return;
    }
    int current = -1;
    for (const CaptureDeviceChoice& microphone : microphones) {
        microphonePicker_->addItem(QString::fromStdString(microphone.name), QString::fromStdString(microphone.id));
        // Ids are compared, not names, so two microphones with the same name stay distinct. If the
        // selected one isn't in the list, the index stays -1 and none is shown as chosen.
        if (recorder_->selectedMicrophoneID() == microphone.id) current = microphonePicker_->count() - 1;
    }
    microphonePicker_->setCurrentIndex(current);
}

void VoiceOverRecordingSheet::fitPicture() {
    QLayout* column = body_->widget()->layout();
    const int shown = std::min(picture_->maximumHeight(), VoiceOverPictureView::fullHeight);
    // Works out how tall the body would be with the picture at full height, whatever its present
    // limit. Suppose full height were 400, the limit now 300 and the hint 900: the whole is 900 -
    // 300 + 400 = 1000. If the body may be 850, that is 150 over and the picture gets 250. Because
    // the present limit cancels out, repeated calls settle on the same height.
    const int whole = column->totalSizeHint().height() - shown + VoiceOverPictureView::fullHeight;
    const int over = std::max(0, whole - body_->maximumBodyHeight());
    const int height = std::clamp(VoiceOverPictureView::fullHeight - over, VoiceOverPictureView::leastHeight,
                                  VoiceOverPictureView::fullHeight);
    // Each change of the limit asks for a new layout, and this runs on every poll, so an unchanged
    // height is left alone.
    if (height != picture_->maximumHeight()) picture_->setMaximumHeight(height);
}

// Only reads from the recorder and the model, and starts or stops nothing, so it can be called
// from their signals, from the timer and more than once in a row. It runs often, so the costlier
// steps, the play icon and the picture's height, are applied only on a change.
void VoiceOverRecordingSheet::refresh() {
    const State state = recorder_->state();
    const bool recording = state == State::recording;
    // Judged by the duration, which finishPreparation() sets, and not by the method of the same
    // name, which asks whether the player exists and is ready.
    const bool hasPicture = pictureDuration_ > 0;

    // The shot's label over the picture.
    const Shot* shot = nullptr;
    for (const Shot& s : model_.session().project().shotPlan.shots) {
        if (selectedShotID_ && s.id == *selectedShotID_) {
            shot = &s;
            break;
        }
    }
    picture_->setLabel(shot ? QString::fromStdString(shot->title.str()).toUpper() +
                                  QString::fromUtf8(" \u00b7 PICTURE EDIT")
                            : QStringLiteral("CHOOSE A PLANNED SHOT"));
    // Only the loading content is forced from here. The change to picture or empty belongs to
    // finishPreparation().
    if (pictureIsLoading_) picture_->setContent(VoiceOverPictureView::Content::loading);

    // Transport.
    back_->setEnabled(hasPicture);
    forward_->setEnabled(hasPicture);
    playPause_->setEnabled(hasPicture);
    positionSlider_->setEnabled(hasPicture);
    // The minimum of 0.1 keeps the slider's range from collapsing to nothing while there is no
    // picture.
    positionSlider_->setRange(0, std::max(pictureDuration_, 0.1));
    positionSlider_->setValue(picturePlayhead_);
    positionClock_->setText(audioClock(picturePlayhead_));
    durationClock_->setText(audioClock(pictureDuration_));
    QString playSymbol = pictureIsPlaying_ || state == State::playing ? "pause.fill" : "play.fill";
    if (playPause_->property("symbol").toString() != playSymbol) {
        playPause_->setIcon(SymbolIcons::icon(playSymbol, Qt::white, 18));
        playPause_->setProperty("symbol", playSymbol);
    }

    // Input row, level timeline, status and error.
    inputLabel_->setText(recording ? "RECORDING VOICE-OVER" : "VOICE-OVER INPUT");
    setLabelColour(inputLabel_, recording ? SystemColors::red() : BrasswickBrand::orange());
    inputSymbol_->setSymbol(recording ? "record.circle.fill" : "mic.fill");
    inputSymbol_->setColour(recording ? SystemColors::red() : BrasswickBrand::orange());
    timeText_->setText(voiceOverTimeText(recorder_->elapsedSeconds()));
    // The timeline spans the longer of the two, so a 12 s recording over an 8 s picture is drawn
    // across 12 s and neither is cut off.
    timeline_->setInputs(recorder_->waveformSamples(), std::max(recorder_->elapsedSeconds(), pictureDuration_),
                         picturePlayhead_, recording);
    const bool hasMicrophone = recorder_->selectedMicrophoneID().has_value();
    status_->setText(stateSentence(state, hasMicrophone));
    const auto& error = recorder_->errorMessage();
    // Read before the next line changes the visibility, so it is true only when the box goes from
    // hidden to shown. Otherwise each poll would scroll the body back to an error already on
    // display.
    const bool errorAppears = error.has_value() && errorBox_->isHidden();
    errorBox_->setVisible(error.has_value());
    errorText_->setText(error ? QString::fromStdString(*error) : QString());
    // Has to follow the change to the error box, whose height counts towards the space the picture
    // must give up.
    fitPicture();
    // A new error is brought into view once the body has been laid out
    // with it, where the body scrolls.
    if (errorAppears) {
        QTimer::singleShot(0, this, [this] {
            // The error may have been cleared between the refresh and this deferred call, so the
            // box is tested again.
            if (!errorBox_->isHidden()) body_->ensureWidgetVisible(errorBox_, 0, 22);
        });
    }

    // Availability.
    close_->setEnabled(canClose());
    // Matches the test in selectShot() and also covers the time while the recorder is starting, so
    // the shot can't change between pressing Start and the first recorded sound.
    shotPicker_->setEnabled(state == State::idle && !recorder_->isStarting());
    microphonePicker_->setEnabled(!recording);
    refreshButton_->setEnabled(!recording);
    // This and the recording flag split the row into three cases: Stop alone while recording, the
    // preview, discard and use buttons once there is a usable recording, and Start otherwise.
    // Playing is included so that the buttons stay in place during a preview.
    const bool usable = state == State::playing || recorder_->canUseRecording();
    startButton_->setVisible(!recording && !usable);
    startButton_->setEnabled(hasMicrophone);
    stopButton_->setVisible(recording);
    discardButton_->setVisible(!recording && usable);
    useButton_->setVisible(!recording && usable);
    const bool playing = state == State::playing;
    previewButton_->setVisible(!recording && usable && !playing);
    pauseButton_->setVisible(!recording && usable && playing);
    // While the recording is being added it can be neither previewed nor
    // thrown away, nor added twice.
    previewButton_->setEnabled(!isAdding_);
    pauseButton_->setEnabled(!isAdding_);
    discardButton_->setEnabled(!isAdding_);
    useButton_->setEnabled(!isAdding_);
}

}  // namespace ovenquill

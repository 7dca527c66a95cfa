/*
 * Builds the page for filming a project's shots and keeps it current: a shot list, a live preview
 * with framing controls, device choices, takes and a transport bar. The constructor creates the
 * widgets largely empty, and the refresh functions fill them from the model and the capture
 * controller. Clicks change the model or the controller, whose signals lead back to refresh(), so
 * the widgets hold little state of their own. Lists that vary in length are compared by a text
 * signature and rebuilt only when it differs. The transport bar reads the report held by the
 * readiness card, so refreshReadiness() has to run before refreshTransport(). The preview is
 * placed by hand: layoutPreview() sets the area's height and placePreviewBox() the positions
 * inside it.
 */
#include "OvenquillApp/Views/Filming/RecordWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/LabelText.h"
#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Views/Filming/CaptureHealthViews.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace fs = std::filesystem;
using FilmingRules::display;

namespace {

// Returns a box holding an icon and an empty label. The label comes back through the reference, so
// the caller sets its text and object name afterwards. Both are children of the box and live only
// as long as it does. Pass `iconOut` only where the symbol or its colour changes later. The icon
// gets two extra points each way: the default size of 13 sits in a 15 by 15 square.
QWidget* iconText(const QString& symbol, QLabel*& label, const QFont& font, const QColor& colour, QWidget* parent,
                  SymbolView** iconOut = nullptr, int iconSize = 13) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new SymbolView(symbol, colour, iconSize, box);
    icon->setFixedSize(iconSize + 2, iconSize + 2);
    row->addWidget(icon);
    label = makePlainLabel(QString(), font, colour, box);
    row->addWidget(label);
    if (iconOut) *iconOut = icon;
    return box;
}

QFrame* verticalDivider(int height, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(height);
    line->setStyleSheet("color: #DCE4EA");
    return line;
}

// Asks hasValue() first because a flag that was never stored must be told apart from one stored as
// false. With a fallback of true, a missing key gives true, while a guide the user switched off
// stays off.
bool storedFlag(StudioModel& model, const char* key, bool fallback) {
    StudioSettings& settings = model.settings();
    return settings.hasValue(key) ? settings.boolean(key) : fallback;
}

// Syncs after every single write, so the choice does not wait for a later save. Storing the three
// guide flags therefore syncs three times.
void storeFlag(StudioModel& model, const char* key, bool value) {
    model.settings().setBool(key, value);
    model.settings().sync();
}

// Empties a layout so that its rows can be built again. Only widgets placed directly in the layout
// are removed with their contents. A nested layout would be deleted while its widgets stayed on
// the parent, which is why callers put each row into a widget of its own. Stretches go too and
// have to be added again.
void clearLayout(QLayout* layout) {
    // takeAt() hands over the item, and the loop ends when it returns null. The layout item does
    // not own its widget, so the two are disposed of separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A rebuild can start inside the click of the very card being removed, for example
            // when choosing a camera changes the selection. Deleting later lets that click handler
            // return first, and hiding at once keeps the old card from showing beside the new
            // ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// --- Readiness card ---------------------------------------------------------------------

CaptureReadinessCard::CaptureReadinessCard(const QString& readyText, QWidget* parent)
    : QWidget(parent), readyText_(readyText) {
    // The frame and its line layout are made once, and setReport() alone fills them. The card
    // starts with an empty report, so it shows the ready text until the page hands over a real
    // one.
    setObjectName("record.readiness");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, this);
    outer->addWidget(box);
    lines_ = new QVBoxLayout(box);
    lines_->setContentsMargins(12, 10, 12, 10);
    lines_->setSpacing(6);
    setReport(ReadinessReport{});
}

// Replaces the card's lines and keeps the report for report(), which the transport bar reads. The
// page calls this every two seconds, so an equal report returns early and leaves the labels in
// place. Equality alone would not do for the first call: an empty report can equal the untouched
// report_, and the card would then stay blank. shown_ settles that case.
void CaptureReadinessCard::setReport(const ReadinessReport& report) {
    if (shown_ && report == report_) return;
    shown_ = true;
    report_ = report;
    clearLayout(lines_);
    auto addLine = [this](const QString& symbol, const QColor& colour, const QString& title, const QString& detail) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new SymbolView(symbol, colour, 14, this);
        icon->setFixedSize(16, 16);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // A line without detail stands alone and has its title in the normal text colour. With a
        // detail below, the title takes the colour of the severity, so the two lines read as
        // heading and explanation.
        auto* titleLabel = makePlainLabel(title, textStyleFont(TextStyle::callout, QFont::DemiBold),
                                          detail.isEmpty() ? SystemColors::primaryText() : colour, this);
        titleLabel->setObjectName("record.readiness.title");
        texts->addWidget(titleLabel);
        if (!detail.isEmpty()) {
            auto* detailLabel =
                makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
            detailLabel->setWordWrap(true);
            texts->addWidget(detailLabel);
        }
        row->addLayout(texts, 1);
        // The icon and labels were created on the card itself. Setting the row as the holder's
        // layout moves them into the holder, so clearLayout() removes the whole line by removing
        // one widget.
        auto* holder = new QWidget(this);
        holder->setLayout(row);
        lines_->addWidget(holder);
    };
    // No issues means ready, shown as one green line with the text given at construction.
    // Otherwise each issue gets its own line, in the report's order.
    if (report.issues.empty()) {
        addLine("checkmark.circle.fill", BrasswickBrand::green(), readyText_, QString());
        return;
    }
    for (const ReadinessIssue& issue : report.issues) {
        // Only a blocking issue gets the red cross. Any other severity falls into the orange
        // warning, including one added later.
        bool blocking = issue.severity == ReadinessSeverity::blocking;
        addLine(blocking ? "xmark.circle" : "exclamationmark.triangle.fill",
                blocking ? SystemColors::red() : SystemColors::orange(), qstr(issue.title.str()),
                qstr(issue.guidance.str()));
    }
}

// --- Page --------------------------------------------------------------------------------

GuideFlags RecordWorkspace::guideFlags(StudioModel& model) {
    // The values are matched to the fields of GuideFlags by position: thirds, safe area, centre.
    // All three are booleans, so a swapped pair would still compile. The fallbacks repeat the
    // struct's own defaults, so a first start shows the thirds grid and the centre marker but no
    // safe area.
    return {storedFlag(model, showThirdsGridKey, true), storedFlag(model, showSafeAreaKey, false),
            storedFlag(model, showCentreMarkerKey, true)};
}

// Stores the flags without telling any widget. The page listens to no signal of the settings, so a
// caller has to run refreshFraming() afterwards, as both the page's toggles and the framing
// sheet's binding do.
void RecordWorkspace::setGuideFlags(StudioModel& model, const GuideFlags& flags) {
    storeFlag(model, showThirdsGridKey, flags.showThirdsGrid);
    storeFlag(model, showSafeAreaKey, flags.showSafeArea);
    storeFlag(model, showCentreMarkerKey, flags.showCentreMarker);
}

// Keeps references to the model and its capture controller, so both must outlive the page. The
// widgets are built first, the signals connected next and refresh() run last. The refresh
// functions use the widgets without checking that they exist, so a refresh before the end of the
// building would reach unset pointers.
RecordWorkspace::RecordWorkspace(StudioModel& model, std::function<void()> onBackToPlan, QWidget* parent)
    : QWidget(parent), model_(model), capture_(model.filming().capture()), onBackToPlan_(std::move(onBackToPlan)) {
    setObjectName("record.workspace");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, BrasswickBrand::workspaceBackground());
    setPalette(palette);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    main_ = new QWidget(this);
    auto* mainRow = new QHBoxLayout(main_);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    // The preview's height follows from the height of this widget, so its resize has to run the
    // whole of layoutPreview().
    main_->installEventFilter(this);

    // Shot list column.
    auto* listColumn = new QWidget(main_);
    listColumn->setFixedWidth(280);
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 14, 0, 0);
    listLayout->setSpacing(12);
    auto* shotsHeading =
        makePlainLabel("Shots", textStyleFont(TextStyle::headline), SystemColors::primaryText(), listColumn);
    shotsHeading->setContentsMargins(16, 0, 16, 0);
    listLayout->addWidget(shotsHeading);
    shotList_ = new QListWidget(listColumn);
    shotList_->setObjectName("record.shots");
    shotList_->setAccessibleName("Shots");
    shotList_->setFrameShape(QFrame::NoFrame);
    shotList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shotList_->setStyleSheet(
        "QListWidget { background: transparent; outline: none; }"
        "QListWidget::item { border-radius: 7px; margin: 1px 8px; }"
        "QListWidget::item:selected { background: rgba(255, 82, 0, 0.12); }");
    // Rows match the plan's shots by index, because refreshShotList() adds one item per shot in
    // plan order. Row -1, sent when no row is current, is ignored and leaves the selection as it
    // was. Only the navigation is written here. Its signal then refreshes the page and restores
    // the shot's camera.
    connect(shotList_, &QListWidget::currentRowChanged, this, [this](int row) {
        const auto& shots = model_.session().project().shotPlan.shots;
        if (row < 0 || row >= static_cast<int>(shots.size())) return;
        model_.navigation().setSelectedFilmingShotID(shots[static_cast<std::size_t>(row)].id);
    });
    listLayout->addWidget(shotList_, 1);
    mainRow->addWidget(listColumn);
    auto* split = new QFrame(main_);
    split->setFrameShape(QFrame::VLine);
    split->setStyleSheet("color: #DCE4EA");
    mainRow->addWidget(split);

    // Capture column: the preview and the controls below it are one page
    // that scrolls as a whole when the window is too low for both, so no
    // control sits in a small scroll area of its own.
    captureScroll_ = new QScrollArea(main_);
    captureScroll_->setObjectName("record.capture");
    captureScroll_->setAccessibleName("Record");
    captureScroll_->setWidgetResizable(true);
    captureScroll_->setFrameShape(QFrame::NoFrame);
    captureScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* captureColumn = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    captureColumn->setObjectName("record.captureColumn");
    auto* captureLayout = new QVBoxLayout(captureColumn);
    captureLayout->setContentsMargins(0, 0, 0, 0);
    captureLayout->setSpacing(12);
    previewArea_ = new QWidget(captureColumn);
    previewArea_->setObjectName("record.previewArea");
    // A starting height only. layoutPreview() replaces it as soon as the first refresh runs.
    previewArea_->setFixedHeight(170);
    // The box follows the area's own size, which its layout settles only
    // after the page has been resized.
    previewArea_->installEventFilter(this);
    // The surface is a child of the area but in no layout, since its size has to keep to the
    // picture and is worked out in placePreviewBox().
    surface_ = new FramingPreviewSurface(capture_, previewArea_);
    surface_->setCorners(14, BrasswickBrand::workspaceBackground());
    // The button is a child of the surface, so it floats over the picture and moves along with it.
    // No layout places it: placePreviewBox() puts it in the top right corner.
    framingButton_ = new BrandButton("Framing Mode", "arrow.up.left.and.arrow.down.right",
                                     BrandButton::Kind::borderedProminent, withOpacity(Qt::black, 0.65), surface_);
    framingButton_->setObjectName("record.framingMode");
    connect(framingButton_, &QAbstractButton::clicked, this, &RecordWorkspace::openFramingMode);
    previewSide_ = buildPreviewSide(previewArea_);
    captureLayout->addWidget(previewArea_);
    captureLayout->addWidget(new Divider(BrasswickBrand::border(), captureColumn));
    auto* controls = buildControls();
    controls->setParent(captureColumn);
    controls->setObjectName("record.controls");
    captureLayout->addWidget(controls, 1);
    // Passes ownership of the column, made above without a parent, to the scroll area.
    captureScroll_->setWidget(captureColumn);
    // The width of the viewport decides whether the device row fits on one line, and it can change
    // without main_ being resized, for example when the vertical scroll bar appears.
    captureScroll_->viewport()->installEventFilter(this);
    mainRow->addWidget(captureScroll_, 1);
    root->addWidget(main_, 1);
    // The transport bar sits below the scrolling page rather than in it, so Record Take and Stop
    // stay in view wherever the page is scrolled.
    root->addWidget(buildTransport());

    // Everything shown follows the model and the controller.
    auto refreshLater = [this] { refresh(); };
    // The handler calls refresh() straight away within the signal; nothing is queued or merged.
    // Several signals in a row mean several refreshes, which the signature checks keep from
    // rebuilding lists that did not change.
    connect(&model_.session(), &ProjectSession::projectChanged, this, refreshLater);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, refreshLater);
    connect(&model_.session(), &ProjectSession::recordingRecoveryNoticesChanged, this, refreshLater);
    // The busy state matters only to the Import Recording button, which refreshCameras() enables
    // before its signature check, so the narrower refresh is enough.
    connect(&model_, &StudioModel::isBusyChanged, this, [this] { refreshCameras(); });
    // The photo button's title and enabled state are set at the end of refreshAudio(), which is
    // why the photo signal goes there.
    connect(&model_.filming(), &FilmingActions::finishedDishPhotoCaptureChanged, this, [this] { refreshAudio(); });
    // The camera is restored on a change of shot and when the page appears, but not in refresh()
    // itself. refresh() also answers selectionChanged, so restoring there would act on every
    // camera the user picks.
    connect(&model_.navigation(), &ShellNavigation::selectedFilmingShotIDChanged, this, [this] {
        refresh();
        restoreShotCamera();
    });
    for (auto signal :
         {&CaptureController::devicesChanged, &CaptureController::selectionChanged, &CaptureController::stateChanged,
          &CaptureController::recordingChanged, &CaptureController::authorizationChanged,
          &CaptureController::statusMessageChanged, &CaptureController::errorMessageChanged,
          &CaptureController::preferencesChanged, &CaptureController::rolesChanged}) {
        connect(&capture_, signal, this, refreshLater);
    }
    // Free space changes without a signal: the readiness check runs again
    // every two seconds, never for each level update.
    readinessTimer_ = new QTimer(this);
    readinessTimer_->setInterval(2000);
    connect(readinessTimer_, &QTimer::timeout, this, [this] {
        // The check stores its report in the readiness card and the transport bar reads it from
        // there. In the other order the record button would lag one tick, two seconds, behind the
        // card.
        refreshReadiness();
        refreshTransport();
    });
    readinessTimer_->start();
    refresh();
}

// The framing sheet has the window as its parent, not the page, so deleting the page's children
// would not reach it. Its bindings capture the page and must not be called once the page is gone.
RecordWorkspace::~RecordWorkspace() {
    // The framing sheet edits through this page: it goes with it.
    delete framingMode_.data();
    // Stops the camera once the event loop has run the work already queued,
    // unless a take records (the controller decides).
    QPointer<CaptureController> capture(&capture_);
    // The page no longer exists when this runs, so the lambda captures only the guarded pointer
    // and never `this`. With the controller as context, the call is also dropped if the controller
    // is destroyed first.
    QTimer::singleShot(0, &capture_, [capture] {
        if (capture) capture->pausePreview();
    });
}

// Prepares the page each time it comes into view. The first shot is chosen only when no id is set,
// so an earlier choice is kept. The devices are refreshed before the camera is restored, so the
// search for the shot's camera starts from a renewed list. Restoring and refreshing are called
// outright because a shot that was already selected causes no selection signal.
void RecordWorkspace::appeared() {
    ShellNavigation& navigation = model_.navigation();
    const auto& shots = model_.session().project().shotPlan.shots;
    if (!navigation.selectedFilmingShotID() && !shots.empty()) navigation.setSelectedFilmingShotID(shots.front().id);
    capture_.refreshDevices();
    restoreShotCamera();
    refresh();
}

// May be null, for example when nothing is selected, so each use checks it. The click handlers
// call this when they run instead of capturing a pointer, and so act on the shot selected at that
// moment.
const Shot* RecordWorkspace::selectedShot() const { return model_.filming().selectedFilmingShot(); }

// Leaves `testing` at its default of false: a recording seen from this page counts as a take, not
// as the device page's test.
FilmingRules::DeviceControls RecordWorkspace::deviceControls() const { return deviceControlsNow(capture_); }

// The order of the calls is the order of the sections from top to bottom. The result has no parent
// yet; the constructor gives it one before adding it to the capture column.
QWidget* RecordWorkspace::buildControls() {
    auto* content = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    auto* column = new QVBoxLayout(content);
    // The divider above, with the capture column's spacing on both sides of
    // it, already sets the controls off from the preview: a top padding of
    // its own would push the framing row off the first screen of the
    // smallest window.
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(14);
    addHeaderAndNavigation(column, content);
    addFramingBadge(column, content);
    addFramingControls(column, content);
    addCameraPositions(column, content);
    addDeviceRow(column, content);
    addCaptureStatus(column, content);
    addTakesAndNotices(column, content);
    // Takes up spare height at the bottom, so the sections keep their natural size and stay
    // together at the top.
    column->addStretch(1);
    return content;
}

// The page's title with the way back to the plan, then the shot position and the moves between shots.
void RecordWorkspace::addHeaderAndNavigation(QVBoxLayout* column, QWidget* content) {
    auto* headerRow = new QHBoxLayout;
    // Title and detail start empty. refreshHeader() fills them from the selected shot.
    header_ = new WorkspaceHeader("3 \u00B7 Capture", QString(), QString(), content);
    header_->setObjectName("record.header");
    headerRow->addWidget(header_, 1);
    // Without a callback there is no way back and no button is made, so backButton_ can be null
    // and refreshHeader() tests for it.
    if (onBackToPlan_) {
        backButton_ = new BrandButton("Back to Shot Setup", "list.bullet.rectangle", BrandButton::Kind::bordered,
                                      BrasswickBrand::orange(), content);
        backButton_->setObjectName("record.back");
        connect(backButton_, &QAbstractButton::clicked, this, [this] {
            if (onBackToPlan_) onBackToPlan_();
        });
        headerRow->addWidget(backButton_, 0, Qt::AlignTop);
    }
    column->addLayout(headerRow);

    // Navigation.
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(2, 0, 2, 0);
    nav->setSpacing(10);
    position_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout, QFont::DemiBold),
                               SystemColors::primaryText(), content);
    position_->setObjectName("record.position");
    nav->addWidget(position_);
    nav->addStretch(1);
    advance_ = new ToggleSwitch(content);
    advance_->setObjectName("record.advance");
    advance_->setAccessibleName("Move to next shot after each take");
    // `toggled` also fires when code changes the switch. refreshHeader() therefore blocks signals
    // while it copies the model's value in; otherwise the value would be written straight back.
    connect(advance_, &QAbstractButton::toggled, this,
            [this](bool on) { model_.filming().setAdvanceAfterRecording(on); });
    nav->addWidget(advance_);
    nav->addWidget(makePlainLabel("Move to next shot after each take", textStyleFont(TextStyle::callout),
                                  SystemColors::primaryText(), content));
    previous_ =
        new BrandButton("Previous", "chevron.left", BrandButton::Kind::bordered, BrasswickBrand::orange(), content);
    previous_->setObjectName("record.previous");
    // Previous and Next check no limits here. refreshHeader() keeps them disabled at the ends of
    // the plan and while recording or configuring.
    connect(previous_, &QAbstractButton::clicked, this, [this] { model_.filming().selectPreviousShot(); });
    nav->addWidget(previous_);
    next_ = new BrandButton("Next", "chevron.right", BrandButton::Kind::bordered, BrasswickBrand::orange(), content);
    next_->setObjectName("record.next");
    connect(next_, &QAbstractButton::clicked, this, [this] { model_.filming().selectNextShot(); });
    nav->addWidget(next_);
    column->addLayout(nav);
}

// What the shot asks for: framing, orientation, sound and notes.
void RecordWorkspace::addFramingBadge(QVBoxLayout* column, QWidget* content) {
    badge_ = new RoundedBox(withOpacity(BrasswickBrand::warmNeutral(), 0.7), Qt::transparent, 9, content);
    badge_->setObjectName("record.badge");
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(10, 10, 10, 10);
    badgeRow->setSpacing(14);
    QFont caption = textStyleFont(TextStyle::caption);
    QColor secondary = SystemColors::secondaryText();
    // iconText() sets the label pointers, so the object names can be given only after these calls.
    // The texts follow in refreshFraming().
    badgeRow->addWidget(iconText("viewfinder", badgeFraming_, caption, secondary, badge_));
    badgeRow->addWidget(iconText("rectangle.rotate", badgeOrientation_, caption, secondary, badge_));
    badgeRow->addWidget(iconText("waveform", badgeSound_, caption, secondary, badge_));
    badgeFraming_->setObjectName("record.badge.framing");
    badgeOrientation_->setObjectName("record.badge.orientation");
    badgeSound_->setObjectName("record.badge.sound");
    // The divider and the notes share one widget, so both disappear together for a shot without
    // notes.
    badgeNotes_ = new QWidget(badge_);
    auto* notesRow = new QHBoxLayout(badgeNotes_);
    notesRow->setContentsMargins(0, 0, 0, 0);
    notesRow->setSpacing(14);
    notesRow->addWidget(verticalDivider(18, badgeNotes_));
    notesRow->addWidget(iconText("note.text", badgeNotesText_, caption, secondary, badgeNotes_), 1);
    badgeNotesText_->setObjectName("record.badge.notes");
    badgeNotesText_->setWordWrap(true);
    // Caps the notes at two lines so a long note cannot push the controls down. With a line
    // spacing of 14 the limit is 14 * 2 + 2 = 30 points, and the text beyond it is cut off.
    badgeNotesText_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
    badgeRow->addWidget(badgeNotes_, 1);
    badgeRow->addStretch(0);
    column->addWidget(badge_);
}

// Beside the preview: without a camera, the offer to import a clip recorded
// elsewhere for the shot; then the guides drawn over the preview.
QWidget* RecordWorkspace::buildPreviewSide(QWidget* area) {
    // The column is placed by placePreviewBox(), and previewSideHeight() asks its layout how much
    // height it needs. Anything added here can therefore make the preview area taller.
    auto* side = new QWidget(area);
    side->setObjectName("record.previewSide");
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* offer = new RoundedBox(withOpacity(BrasswickBrand::orange(), 0.08), Qt::transparent, 10, side);
    // Shown only while no camera is found, which refreshCameras() decides. Because it changes the
    // height of this column, layoutPreview() has to run after it appears or goes.
    importOffer_ = offer;
    importOffer_->setObjectName("record.importOffer");
    auto* offerColumn = new QVBoxLayout(offer);
    offerColumn->setContentsMargins(12, 10, 12, 12);
    offerColumn->setSpacing(8);
    QLabel* heading = nullptr;
    offerColumn->addWidget(iconText("camera.badge.ellipsis", heading,
                                    textStyleFont(TextStyle::callout, QFont::DemiBold), SystemColors::primaryText(),
                                    offer));
    heading->setText("No camera found");
    heading->setObjectName("record.importOffer.heading");
    auto* importText = makePlainLabel("Recorded clips can be imported for this shot instead.",
                                      textStyleFont(TextStyle::callout), SystemColors::primaryText(), offer);
    importText->setObjectName("record.importOffer.text");
    importText->setWordWrap(true);
    offerColumn->addWidget(importText);
    importRecording_ = new BrandButton(QString::fromUtf8("Import Recording\u2026"), "square.and.arrow.down",
                                       BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), offer);
    importRecording_->setObjectName("record.importRecording");
    connect(importRecording_, &QAbstractButton::clicked, this, [this] {
        if (const Shot* shot = selectedShot()) model_.filming().presentTakeImportPanel(*shot);
    });
    offerColumn->addWidget(importRecording_, 0, Qt::AlignLeft);
    column->addWidget(offer);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(8);
    auto* secondRow = new QHBoxLayout;
    secondRow->setSpacing(8);
    // Asks for the short titles, since the column can be narrow, and puts the centre and mirror
    // toggles in the second row. Storing the flags notifies nobody, so the callback refreshes the
    // framing itself to update the picture and the toggles.
    toggles_ = FramingToggles::add(
        firstRow, side, "record.guide.", false, capture_, this,
        [this](const GuideFlags& flags) {
            setGuideFlags(model_, flags);
            refreshFraming();
        },
        secondRow);
    firstRow->addStretch(1);
    secondRow->addStretch(1);
    column->addLayout(firstRow);
    column->addLayout(secondRow);
    auto* guideNote =
        makePlainLabel(QString::fromUtf8("Framing guides affect the preview only\u2014not the recording."),
                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), side);
    guideNote->setWordWrap(true);
    column->addWidget(guideNote);
    column->addStretch(1);
    return side;
}

// Zoom and straightening of the shot's picture.
void RecordWorkspace::addFramingControls(QVBoxLayout* column, QWidget* content) {
    // Zoom and straighten.
    auto* framing = new QHBoxLayout;
    framing->setSpacing(10);
    const QFont callout = textStyleFont(TextStyle::callout);
    QLabel* zoomLabel = nullptr;
    framing->addWidget(iconText("plus.magnifyingglass", zoomLabel, callout, SystemColors::primaryText(), content));
    zoomLabel->setText("Zoom");
    zoomSlider_ = new QSlider(Qt::Horizontal, content);
    zoomSlider_->setObjectName("record.zoom");
    zoomSlider_->setAccessibleName("Zoom");
    // The slider works in whole steps. FilmingRules turns a step into a zoom factor and back, so
    // the factor itself is never the slider's value.
    zoomSlider_->setRange(0, FilmingRules::zoomSliderMaximum);
    // 180 wide where the window allows, narrower rather than cut off.
    zoomSlider_->setMinimumWidth(100);
    zoomSlider_->setMaximumWidth(180);
    zoomSlider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    framing->addWidget(zoomSlider_);
    zoomValue_ = makePlainLabel(QString(), callout, SystemColors::primaryText(), content);
    zoomValue_->setObjectName("record.zoom.value");
    // A fixed width keeps the controls to the right from shifting as the digits change during a
    // drag.
    zoomValue_->setFixedWidth(46);
    framing->addWidget(zoomValue_);
    framing->addWidget(verticalDivider(18, content));
    QLabel* angleLabel = nullptr;
    framing->addWidget(iconText("rotate.right", angleLabel, callout, SystemColors::primaryText(), content));
    angleLabel->setText("Straighten");
    angleSlider_ = new QSlider(Qt::Horizontal, content);
    angleSlider_->setObjectName("record.straighten");
    angleSlider_->setAccessibleName("Straighten");
    // The range is the same on both sides of zero, so the picture can be turned either way and
    // zero is the slider's middle.
    angleSlider_->setRange(-FilmingRules::angleSliderMaximum, FilmingRules::angleSliderMaximum);
    // 180 wide where the window allows, narrower rather than cut off.
    angleSlider_->setMinimumWidth(100);
    angleSlider_->setMaximumWidth(180);
    angleSlider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    framing->addWidget(angleSlider_);
    angleValue_ = makePlainLabel(QString(), callout, SystemColors::primaryText(), content);
    angleValue_->setObjectName("record.straighten.value");
    angleValue_->setFixedWidth(52);
    framing->addWidget(angleValue_);
    reset_ = new BrandButton("Reset", "arrow.counterclockwise", BrandButton::Kind::bordered, BrasswickBrand::orange(),
                             content);
    reset_->setObjectName("record.resetFraming");
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (const Shot* shot = selectedShot()) model_.filming().resetShotCameraFraming(shot->id);
    });
    framing->addWidget(reset_);
    framing->addStretch(1);
    // Updates the shot at every step, so the preview follows the handle, but leaves the commit
    // until the handle is let go. A key press or the wheel never holds the handle down and sends
    // no release, so those changes are committed at once. A drag over five steps makes five
    // updates and one commit; one arrow key makes one of each.
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int position) {
        const Shot* shot = selectedShot();
        if (!shot) return;
        model_.filming().updateShotCameraFraming(shot->id, FilmingRules::zoomForSliderPosition(position), std::nullopt,
                                                 false);
        if (!zoomSlider_->isSliderDown()) commitFraming();
    });
    // Works like the zoom slider, with the arguments the other way round: the zoom is passed as
    // nullopt and the angle carries the value.
    connect(angleSlider_, &QSlider::valueChanged, this, [this](int position) {
        const Shot* shot = selectedShot();
        if (!shot) return;
        model_.filming().updateShotCameraFraming(shot->id, std::nullopt, FilmingRules::angleForSliderPosition(position),
                                                 false);
        if (!angleSlider_->isSliderDown()) commitFraming();
    });
    // Ends a drag with its commit. This also runs when the handle is released where it started.
    connect(zoomSlider_, &QSlider::sliderReleased, this, &RecordWorkspace::commitFraming);
    connect(angleSlider_, &QSlider::sliderReleased, this, &RecordWorkspace::commitFraming);
    column->addLayout(framing);
}

// The camera positions to choose from, or the note that none was found.
void RecordWorkspace::addCameraPositions(QVBoxLayout* column, QWidget* content) {
    const QFont caption = textStyleFont(TextStyle::caption);
    const QColor secondary = SystemColors::secondaryText();
    auto* cameras = new QVBoxLayout;
    cameras->setSpacing(8);
    auto* cameraHeader = new QHBoxLayout;
    cameraHeader->setSpacing(10);
    cameraHeader->addWidget(makePlainLabel("Camera Positions", textStyleFont(TextStyle::callout, QFont::DemiBold),
                                           SystemColors::primaryText(), content));
    cameraHeader->addWidget(makePlainLabel("Choose one camera for this shot", caption, secondary, content));
    cameraHeader->addStretch(1);
    role_ = new QLineEdit(content);
    role_->setObjectName("record.cameraRole");
    role_->setPlaceholderText("Position name, e.g. Overhead");
    role_->setFixedWidth(210);
    // `textEdited` reports typing only, not setText(). refreshCameras() can therefore write the
    // controller's name into the field without that name being sent back as a new entry.
    connect(role_, &QLineEdit::textEdited, this,
            [this](const QString& text) { capture_.setSelectedCameraRole(text.toStdString()); });
    cameraHeader->addWidget(role_);
    cameras->addLayout(cameraHeader);
    QLabel* noCamerasText = nullptr;
    auto* noCameras = iconText("camera.badge.ellipsis", noCamerasText, caption, secondary, content);
    noCamerasText->setText("No cameras found. Connect a camera, then refresh devices.");
    // Keeps the label, while the box around it also holds the icon. refreshCameras() shows or
    // hides the label's parent so that both go together.
    noCameras_ = noCamerasText;
    noCameras->setObjectName("record.noCameras");
    cameras->addWidget(noCameras);
    cameraStrip_ = new QScrollArea(content);
    cameraStrip_->setObjectName("record.cameras");
    cameraStrip_->setFrameShape(QFrame::NoFrame);
    cameraStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cameraStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cameraStrip_->setWidgetResizable(true);
    cameraStrip_->setFixedHeight(62);
    auto* cameraContent = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    cameraRow_ = new QHBoxLayout(cameraContent);
    cameraRow_->setContentsMargins(0, 0, 0, 0);
    cameraRow_->setSpacing(8);
    // The strip owns the content widget, which carries cameraRow_. The row's layout stays for the
    // life of the page and only the cards in it are replaced.
    cameraStrip_->setWidget(cameraContent);
    cameras->addWidget(cameraStrip_);
    column->addLayout(cameras);
}

// The microphone, the device buttons and the finished-dish photo.
void RecordWorkspace::addDeviceRow(QVBoxLayout* column, QWidget* content) {
    // One row where the column is wide enough, else the photo button below.
    deviceRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* devices = new QHBoxLayout;
    // Has to remain the first item of deviceRow_, because fitDeviceRow() measures itemAt(0) as the
    // part beside the photo button.
    deviceRow_->addLayout(devices, 1);
    devices->addWidget(makePlainLabel("Audio", textStyleFont(TextStyle::body), SystemColors::primaryText(), content));
    audio_ = new QComboBox(content);
    audio_->setObjectName("record.audio");
    audio_->setAccessibleName("Audio");
    audio_->setMaximumWidth(320);
    audio_->setMinimumWidth(130);
    audio_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // `activated` fires for a choice by the user, not when refreshAudio() sets the index. Each
    // entry carries the microphone's id as its data. "No audio" carries an empty string, which is
    // passed on as nullopt.
    connect(audio_, &QComboBox::activated, this, [this](int index) {
        QString id = audio_->itemData(index).toString();
        capture_.selectMicrophone(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
    });
    devices->addWidget(audio_);
    auto* refreshDevices = new BrandButton("Refresh Devices", "arrow.clockwise", BrandButton::Kind::bordered,
                                           BrasswickBrand::orange(), content);
    refreshDevices->setObjectName("record.refreshDevices");
    connect(refreshDevices, &QAbstractButton::clicked, this, [this] { capture_.refreshDevices(); });
    devices->addWidget(refreshDevices);
    auto* deviceTest =
        new BrandButton("Device Test", "gearshape.2", BrandButton::Kind::bordered, BrasswickBrand::orange(), content);
    deviceTest->setObjectName("record.deviceTest");
    connect(deviceTest, &QAbstractButton::clicked, this, [this] {
        // The section is set before the switch of workspace, so it is already chosen when the
        // settings come up.
        model_.navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
        model_.navigation().setSelection(StudioModel::Workspace::settings);
    });
    devices->addWidget(deviceTest);
    devices->addStretch(1);
    photo_ = new BrandButton("Take Finished Dish Photo", "camera.shutter.button", BrandButton::Kind::bordered,
                             BrasswickBrand::orange(), content);
    photo_->setObjectName("record.photo");
    connect(photo_, &QAbstractButton::clicked, this, [this] { model_.filming().captureFinishedDishPhoto(); });
    deviceRow_->addWidget(photo_, 0, Qt::AlignLeft);
    column->addLayout(deviceRow_);
}

// The capture state, the access to the devices and the status line.
void RecordWorkspace::addCaptureStatus(QVBoxLayout* column, QWidget* content) {
    const QFont caption = textStyleFont(TextStyle::caption);
    const QColor secondary = SystemColors::secondaryText();
    auto* status = new QHBoxLayout;
    status->setSpacing(18);
    // The icons for the state and the microphone are kept because refreshStatus() changes their
    // symbols. The camera's icon stays the same, so no pointer to it is taken.
    status->addWidget(iconText("circle", stateLabel_, caption, secondary, content, &stateIcon_));
    stateLabel_->setObjectName("record.status.state");
    status->addWidget(iconText("camera", cameraAccess_, caption, secondary, content));
    cameraAccess_->setObjectName("record.status.camera");
    status->addWidget(iconText("mic", microphoneAccess_, caption, secondary, content, &microphoneIcon_));
    microphoneAccess_->setObjectName("record.status.microphone");
    statusMessage_ = makePlainLabel(QString(), caption, secondary, content);
    statusMessage_->setObjectName("record.status.message");
    statusMessage_->setWordWrap(true);
    status->addWidget(statusMessage_, 1);
    cameraSettings_ =
        new BrandButton("Camera Settings", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), content);
    cameraSettings_->setObjectName("record.cameraSettings");
    connect(cameraSettings_, &QAbstractButton::clicked, this, [this] {
        capture_.openPrivacySettings(CaptureMediaType::video);
        showDeviceAccessHelp(this, CaptureMediaType::video);
    });
    status->addWidget(cameraSettings_);
    microphoneSettings_ = new BrandButton("Microphone Settings", QString(), BrandButton::Kind::bordered,
                                          BrasswickBrand::orange(), content);
    microphoneSettings_->setObjectName("record.microphoneSettings");
    connect(microphoneSettings_, &QAbstractButton::clicked, this, [this] {
        capture_.openPrivacySettings(CaptureMediaType::audio);
        showDeviceAccessHelp(this, CaptureMediaType::audio);
    });
    status->addWidget(microphoneSettings_);
    column->addLayout(status);
}

// Readiness, the shot's takes, recovery notices, the capture error and the retake note.
void RecordWorkspace::addTakesAndNotices(QVBoxLayout* column, QWidget* content) {
    const QFont caption = textStyleFont(TextStyle::caption);
    const QColor secondary = SystemColors::secondaryText();
    // The text is what the card shows when a report has no issues. The report itself comes from
    // refreshReadiness().
    readiness_ = new CaptureReadinessCard("Project storage is ready for a new take.", content);
    column->addWidget(readiness_);

    // Takes for this step.
    takes_ = new QWidget(content);
    takes_->setObjectName("record.takes");
    auto* takesColumn = new QVBoxLayout(takes_);
    takesColumn->setContentsMargins(0, 0, 0, 0);
    takesColumn->setSpacing(8);
    auto* takesHeading = new QHBoxLayout;
    takesHeading->addWidget(makePlainLabel("Takes for This Step", textStyleFont(TextStyle::callout, QFont::DemiBold),
                                           SystemColors::primaryText(), takes_));
    takesHeading->addStretch(1);
    takesHeading->addWidget(
        makePlainLabel("Choose the successful take to attach to this step", caption, secondary, takes_));
    takesColumn->addLayout(takesHeading);
    auto* takeStrip = new QScrollArea(takes_);
    takeStrip->setFrameShape(QFrame::NoFrame);
    takeStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    takeStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    takeStrip->setWidgetResizable(true);
    takeStrip->setFixedHeight(52);
    auto* takeContent = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    takeRow_ = new QHBoxLayout(takeContent);
    takeRow_->setContentsMargins(0, 0, 0, 0);
    takeRow_->setSpacing(8);
    takeStrip->setWidget(takeContent);
    takesColumn->addWidget(takeStrip);
    column->addWidget(takes_);

    // Recovery notices.
    notices_ = new QWidget(content);
    notices_->setObjectName("record.notices");
    // Notices are stacked here by refreshNotices(), which also hides the surrounding widget when
    // there are none.
    noticeColumn_ = new QVBoxLayout(notices_);
    noticeColumn_->setContentsMargins(0, 0, 0, 0);
    noticeColumn_->setSpacing(8);
    column->addWidget(notices_);

    // Capture error.
    captureError_ = makePlainLabel(QString(), caption, SystemColors::red(), content);
    captureError_->setObjectName("record.captureError");
    captureError_->setWordWrap(true);
    column->addWidget(captureError_);

    // Retake note.
    column->addWidget(
        makePlainLabel("Retakes create new files. Existing takes and original media are never overwritten.", caption,
                       secondary, content));
}

// Builds the bar with its permanent buttons. Which of them can be pressed, and the preview and
// stop titles, come from the transport rules in refreshTransport(), so the texts given here hold
// only until the first refresh.
QWidget* RecordWorkspace::buildTransport() {
    transport_ = new RoundedBox(QColor(250, 250, 251), Qt::transparent, 0, this);
    transport_->setObjectName("record.transport");
    auto* outer = new QVBoxLayout(transport_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new Divider(BrasswickBrand::border(), transport_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(16);
    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    transportIcon_ = new SymbolView("video", SystemColors::primaryText(), 16, transport_);
    transportIcon_->setFixedSize(18, 18);
    titleRow->addWidget(transportIcon_);
    transportTitle_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::headline), SystemColors::primaryText(), transport_);
    transportTitle_->setObjectName("record.transport.title");
    titleRow->addWidget(transportTitle_);
    titleRow->addStretch(1);
    block->addLayout(titleRow);
    transportShot_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), transport_);
    transportShot_->setObjectName("record.transport.shot");
    block->addWidget(transportShot_);
    row->addLayout(block, 1);
    createRecipe_ = new BrandButton(QString::fromUtf8("Create Recipe\u2026"), QString(), BrandButton::Kind::plain,
                                    BrasswickBrand::orange(), transport_);
    createRecipe_->setObjectName("record.createRecipe");
    connect(createRecipe_, &QAbstractButton::clicked, this,
            [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
    row->addWidget(createRecipe_);
    previewButton_ = new BrandButton("Start Preview", "video.fill", BrandButton::Kind::bordered,
                                     BrasswickBrand::orange(), transport_);
    previewButton_->setObjectName("record.preview");
    // Decides by the controller's state at the moment of the click rather than by the button's
    // title: a live session is stopped, and any other state leads to configure().
    connect(previewButton_, &QAbstractButton::clicked, this, [this] {
        if (capture_.state() == CaptureState::live) {
            capture_.stopSession();
        } else {
            capture_.configure();
        }
    });
    row->addWidget(previewButton_);
    recordButton_ = new BrandButton("Record Take", "record.circle.fill", BrandButton::Kind::borderedProminent,
                                    SystemColors::red(), transport_);
    recordButton_->setObjectName("record.recordTake");
    recordButton_->setTitleFont(textStyleFont(TextStyle::title3, QFont::Bold));
    recordButton_->setMinimumSize(170, 44);
    connect(recordButton_, &QAbstractButton::clicked, this, &RecordWorkspace::record);
    row->addWidget(recordButton_);
    stopButton_ = new BrandButton("Stop", "stop.fill", BrandButton::Kind::bordered, SystemColors::red(), transport_);
    stopButton_->setObjectName("record.stop");
    stopButton_->setContentColour(SystemColors::red());
    stopButton_->setTitleFont(textStyleFont(TextStyle::title3, QFont::Bold));
    stopButton_->setMinimumSize(100, 44);
    stopButton_->setAccessibleDescription("Stop recording and save the take");
    connect(stopButton_, &QAbstractButton::clicked, this, [this] { model_.filming().stopTake(); });
    row->addWidget(stopButton_);
    outer->addLayout(row);
    return transport_;
}

// Only watches: the base class's answer is returned, so the watched widgets still receive their
// resize. The preview area gets placePreviewBox() and not layoutPreview(), because the latter sets
// the area's height. placePreviewBox() moves only what is inside the area, so it cannot cause the
// resize it is answering.
bool RecordWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == main_) layoutPreview();
        if (watched == previewArea_) placePreviewBox();
        if (watched == captureScroll_->viewport()) fitDeviceRow();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The column beside the preview: 16 from the box, 200 to 360 wide.
constexpr double previewSideGap = 16;
constexpr double previewSideMinimum = 200;
constexpr double previewSideMaximum = 360;
}  // namespace

// Works from the parts' own size needs and not from their present positions, so the result is the
// same whether the row is broken at the moment or not.
void RecordWorkspace::fitDeviceRow() {
    // The device row breaks before the photo button where the column is
    // narrower than the row.
    QLayoutItem* devices = deviceRow_->itemAt(0);
    // The 48 taken off the viewport are the 24-point margins on both sides of the controls column.
    // If the devices need 600, the spacing is 10 and the button 200, the row takes 810. A viewport
    // of 900 leaves 852 and keeps one row; one of 840 leaves 792 and moves the button below.
    int rowWidth = devices->minimumSize().width() + deviceRow_->spacing() + photo_->sizeHint().width();
    int columnWidth = captureScroll_->viewport()->width() - 48;
    auto direction = rowWidth > columnWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (deviceRow_->direction() != direction) deviceRow_->setDirection(direction);
}

// Runs on a resize of main_ and at the end of every refresh, because the import offer can change
// how much height the side column needs even when the window stays the same.
void RecordWorkspace::layoutPreview() {
    fitDeviceRow();

    // Half the height of the visible main area, whatever the page below
    // the preview holds; taller only where the column beside the preview
    // needs it.
    previewRuleHeight_ = static_cast<int>(FilmingRules::previewAreaHeight(main_->height()));
    // Works out the row for the rule's height alone, just to learn how wide the side column will
    // be. The width loses 24 on each side and the height the 12 above the box: an area 700 wide
    // with a rule height of 400 gives 652 by 388. The max() keeps the sizes from going negative
    // before the first real layout.
    FilmingRules::PreviewRow row =
        FilmingRules::previewRow(QSizeF(std::max(0, previewArea_->width() - 48), std::max(0, previewRuleHeight_ - 12)),
                                 previewSideGap, previewSideMinimum, previewSideMaximum);
    // The side column needs its own height plus the 12 above it. With a rule height of 400 and a
    // column that needs 430, the area becomes max(400, 442) = 442 high. A column that needs 300
    // leaves it at 400.
    int areaHeight = std::max(previewRuleHeight_, previewSideHeight(static_cast<int>(row.sideWidth)) + 12);
    if (previewArea_->height() != areaHeight) previewArea_->setFixedHeight(areaHeight);
    // A new height reaches placePreviewBox() through the resize event, but that can come later or,
    // when the height is unchanged, not at all. The direct call covers a change of width or of the
    // rule height.
    placePreviewBox();
}

// The wrapped texts grow taller as the column gets narrower, so the height is asked for this exact
// width whenever the layout can answer that. The plain size hint serves only a layout whose height
// does not depend on its width.
int RecordWorkspace::previewSideHeight(int width) const {
    QLayout* layout = previewSide_->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

// Places the picture, its button and the side column from the area's present size. Depends on
// previewRuleHeight_, which layoutPreview() sets, and leaves the area's own size alone.
void RecordWorkspace::placePreviewBox() {
    // 24 points on the left and right, 12 above; the box is as large as
    // the area's own height allows, the column beside it fills the rest.
    int boxHeight = std::min(previewArea_->height(), previewRuleHeight_) - 12;
    QSizeF available(std::max(0, previewArea_->width() - 48), std::max(0, boxHeight));
    FilmingRules::PreviewRow row =
        FilmingRules::previewRow(available, previewSideGap, previewSideMinimum, previewSideMaximum);
    // Centres the box in the height below the 12-point margin. In an area 442 high, a box of 388
    // starts at 12 + (442 - 12 - 388) / 2 = 33. In an area of 400 the same box starts at 12.
    int top = 12 + static_cast<int>((previewArea_->height() - 12 - row.box.height()) / 2);
    surface_->setGeometry(QRect(QPoint(24, top), row.box.toSize()));
    // The button must have its final size before the move, since its width decides how far left it
    // starts to stay 12 from the right edge.
    framingButton_->adjustSize();
    framingButton_->move(surface_->width() - framingButton_->width() - 12, 12);
    int sideWidth = static_cast<int>(row.sideWidth);
    int sideHeight = std::max(static_cast<int>(row.box.height()), previewSideHeight(sideWidth));
    // Level with the box, or from the top where it needs more height.
    int sideTop = sideHeight > row.box.height() ? 12 : top;
    previewSide_->setGeometry(
        QRect(24 + surface_->width() + static_cast<int>(previewSideGap), sideTop, sideWidth, sideHeight));
}

// Brings the whole page up to date and may be called at any time after construction. Readiness
// comes before the transport bar, which reads its report. The layout comes last, because the steps
// before it can show or hide parts of the side column and so change its height.
void RecordWorkspace::refresh() {
    refreshShotList();
    refreshHeader();
    refreshFraming();
    refreshCameras();
    refreshAudio();
    refreshStatus();
    refreshReadiness();
    refreshTakes();
    refreshNotices();
    refreshTransport();
    if (framingMode_) framingMode_->refresh();
    layoutPreview();
}

void RecordWorkspace::refreshShotList() {
    const ProductionProject& project = model_.session().project();
    const auto& shots = project.shotPlan.shots;
    // Joins everything a row shows: id, title, number of takes, camera position and whether a take
    // was chosen, such as "id|Slice onions|2|Overhead|1". Something new shown in a row must be
    // added here as well, or the list will keep the old row. The selected shot is left out on
    // purpose: selecting one does not rebuild the list.
    QString signature;
    for (const Shot& shot : shots) {
        signature += qstr(shot.id.toString()) + "|" + qstr(shot.title.str()) + "|" +
                     QString::number(FilmingRules::takeCount(project, shot.id)) + "|" +
                     (shot.camera.preferredDeviceID ? qstr(capture_.positionName(shot.camera.preferredDeviceID->str()))
                                                    : QString()) +
                     "|" + (FilmingRules::hasEditDecision(project, shot.id) ? "1" : "0") + "\n";
    }
    if (signature != shotListSignature_) {
        shotListSignature_ = signature;
        // Clearing and refilling the list changes its current row. With signals on, the handler
        // would take that for a choice by the user and write another shot into the navigation.
        QSignalBlocker block(shotList_);
        shotList_->clear();
        for (const Shot& shot : shots) {
            auto* item = new QListWidgetItem(shotList_);
            // The item has no text of its own, since a widget is laid over it, so the title is
            // given separately for screen readers.
            item->setData(Qt::AccessibleTextRole, qstr(shot.title.str()));
            auto* row = new QWidget;
            row->setObjectName("record.shot");
            row->setProperty("shotID", qstr(shot.id.toString()));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(12, 6, 12, 6);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* title = makePlainLabel(qstr(shot.title.str()), textStyleFont(TextStyle::body),
                                         SystemColors::primaryText(), row);
            title->setObjectName("record.shot.title");
            texts->addWidget(title);
            auto* count = makePlainLabel(FilmingRules::takeCountText(FilmingRules::takeCount(project, shot.id)),
                                         textStyleFont(TextStyle::caption), SystemColors::secondaryText(), row);
            count->setObjectName("record.shot.takes");
            texts->addWidget(count);
            if (shot.camera.preferredDeviceID) {
                QLabel* camera = nullptr;
                texts->addWidget(iconText("camera.fill", camera, textStyleFont(TextStyle::caption2),
                                          BrasswickBrand::blue(), row, nullptr, 11));
                camera->setText(qstr(capture_.positionName(shot.camera.preferredDeviceID->str())));
                camera->setObjectName("record.shot.camera");
            }
            layout->addLayout(texts, 1);
            if (FilmingRules::hasEditDecision(project, shot.id)) {
                auto* check = new SymbolView("checkmark.circle.fill", BrasswickBrand::green(), 16, row);
                check->setObjectName("record.shot.chosen");
                check->setFixedSize(18, 18);
                layout->addWidget(check);
            }
            // Lets the mouse pass through the labels and icons, so that a click anywhere on the
            // row selects it in the list.
            for (QWidget* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Taken after all the parts are in place. The item does not measure its widget, so a
            // hint read earlier would leave out the camera line and cut off the row.
            item->setSizeHint(row->sizeHint());
            shotList_->setItemWidget(item, row);
        }
    }
    // The list marks the selected id itself: a stale id marks no row.
    const auto& selected = model_.navigation().selectedFilmingShotID();
    int row = -1;
    if (selected) {
        if (auto index = FilmingRules::shotIndex(project, *selected)) row = static_cast<int>(*index);
    }
    if (shotList_->currentRow() != row) {
        // The navigation already holds this selection, so marking the row must not report it back
        // as a new choice.
        QSignalBlocker block(shotList_);
        shotList_->setCurrentRow(row);
        // Having no current row does not by itself promise that no row is highlighted, so the
        // highlight is removed as well.
        if (row < 0) shotList_->clearSelection();
    }
}

void RecordWorkspace::refreshHeader() {
    const ProductionProject& project = model_.session().project();
    const Shot* shot = selectedShot();
    // The labels are found by object name inside the header widget. If one is not found, its text
    // is passed over without an error, so these names must match the ones WorkspaceHeader gives.
    if (auto* title = header_->findChild<QLabel*>("header.title")) {
        setTextIfChanged(title, shot ? qstr(shot->title.str()) : QString("Choose a shot"));
    }
    if (auto* detail = header_->findChild<QLabel*>("header.detail")) {
        setTextIfChanged(detail, shot ? qstr(shot->prompt.str()) : QString("Select a shot from the list."));
    }
    bool recording = capture_.isRecording();
    bool configuring = capture_.isConfiguring();
    if (backButton_) backButton_->setEnabled(!recording && !configuring);
    // A signed count keeps `count - 1` at -1 for an empty plan instead of wrapping to a huge
    // number. The index starts at 0: with five shots, Next is off at index 4, because 4 < 4 is
    // false, and Previous is off at index 0. Without a selected shot both are off.
    auto count = static_cast<int64_t>(project.shotPlan.shots.size());
    std::optional<int64_t> index = shot ? FilmingRules::shotIndex(project, shot->id) : std::nullopt;
    setTextIfChanged(position_, FilmingRules::shotPositionText(index, count));
    {
        QSignalBlocker block(advance_);
        advance_->setChecked(model_.filming().advanceAfterRecording());
    }
    // The switch is locked only during a recording, while moving between shots and going back are
    // also locked while the camera is being configured.
    advance_->setEnabled(!recording);
    previous_->setEnabled(index && *index > 0 && !recording && !configuring);
    next_->setEnabled(index && *index < count - 1 && !recording && !configuring);
}

// Updates everything that depends on the shot's framing: the badge, toggles, sliders, values,
// reset button and preview. It is also called on its own after a change of guides, which sends the
// page no signal.
void RecordWorkspace::refreshFraming() {
    const Shot* shot = selectedShot();
    badge_->setVisible(shot != nullptr);
    if (shot) {
        setTextIfChanged(badgeFraming_, display(shot->framing));
        setTextIfChanged(badgeOrientation_, display(shot->orientation));
        setTextIfChanged(badgeSound_, display(shot->audio.mode));
        // An empty note counts as no note, so the divider is not left standing beside a blank
        // label.
        bool hasNotes = shot->notes && !shot->notes->str().empty();
        badgeNotes_->setVisible(hasNotes);
        setTextIfChanged(badgeNotesText_, hasNotes ? qstr(shot->notes->str()) : QString());
    }
    GuideFlags flags = guideFlags(model_);
    toggles_.show(flags, capture_.mirrorPreview());

    double zoom = FilmingRules::shownZoom(shot);
    double angle = FilmingRules::shownAngle(shot);
    // Each step of a drag changes the shot, and that change can bring a refresh back here. While
    // the user holds the handle its position is left alone, so it is not pulled from under the
    // pointer. The value labels below are updated during the drag all the same.
    if (!zoomSlider_->isSliderDown()) {
        // Without the blocker setValue() would run the slider's own handler. A zoom finer than one
        // slider step would then be rounded to that step and committed, though nobody moved the
        // slider.
        QSignalBlocker block(zoomSlider_);
        zoomSlider_->setValue(FilmingRules::zoomSliderPosition(zoom));
    }
    if (!angleSlider_->isSliderDown()) {
        QSignalBlocker block(angleSlider_);
        angleSlider_->setValue(FilmingRules::angleSliderPosition(angle));
    }
    setTextIfChanged(zoomValue_, FilmingRules::zoomText(zoom));
    setTextIfChanged(angleValue_, FilmingRules::angleText(angle));
    // The rule gets the shot's stored values, which may be missing, and not the shown ones, so it
    // can tell an unset zoom or angle from one that was set.
    reset_->setEnabled(FilmingRules::resetEnabled(shot != nullptr, shot ? shot->camera.digitalZoomFactor : std::nullopt,
                                                  shot ? shot->camera.rotationDegrees : std::nullopt));

    surface_->setPlaceholder(
        FilmingRules::previewPlaceholder(capture_.state(), capture_.isSwitchingCamera(), !capture_.cameras().empty()));
    surface_->setGuides(flags);
    surface_->setFraming(zoom, angle);
}

// The part up to the signature check runs on every call and handles visibility and the position
// name. The cards after it are rebuilt only when something they show has changed.
void RecordWorkspace::refreshCameras() {
    const Shot* shot = selectedShot();
    const auto& cameras = capture_.cameras();
    const auto& selectedCamera = capture_.selectedCameraID();
    role_->setVisible(selectedCamera.has_value());
    QString role = qstr(capture_.selectedCameraRole());
    // While the cook types, trailing spaces the controller trims are kept.
    if (role_->text() != role && !(role_->hasFocus() && role_->text().trimmed() == role)) role_->setText(role);
    noCameras_->parentWidget()->setVisible(cameras.empty());
    importOffer_->setVisible(cameras.empty());
    importRecording_->setEnabled(FilmingRules::importRecordingEnabled(
        shot != nullptr, model_.session().projectURL().has_value(), model_.isBusy()));
    cameraStrip_->setVisible(!cameras.empty());
    // Cards are locked while the camera is being configured and whenever the device rules forbid a
    // choice.
    bool disabled = capture_.isConfiguring() || !deviceControls().chooseDevices;
    std::optional<std::string> preferred;
    if (shot && shot->camera.preferredDeviceID) preferred = shot->camera.preferredDeviceID->str();
    // Holds all that the cards depend on: the lock, the selected and the preferred camera, and
    // each camera's id, position name and device name. Renaming a position therefore rebuilds the
    // cards, while a new status message does not.
    QString signature = QString::number(disabled) + (selectedCamera ? qstr(*selectedCamera) : QString()) + "|" +
                        (preferred ? qstr(*preferred) : QString());
    for (const auto& camera : cameras)
        signature += "|" + qstr(camera.id) + "=" + qstr(capture_.positionName(camera.id)) + "/" + qstr(camera.name);
    if (signature == cameraSignature_) return;
    cameraSignature_ = signature;
    clearLayout(cameraRow_);
    for (const auto& camera : cameras) {
        // The two marks are independent. The orange frame shows the camera in use and the bookmark
        // the one stored with the shot, so they can be on different cards when another camera was
        // picked.
        bool isSelected = selectedCamera && *selectedCamera == camera.id;
        bool isPreferred = preferred && *preferred == camera.id;
        auto* card = new ButtonBox(cameraRow_->parentWidget());
        card->setObjectName("record.camera." + qstr(camera.id));
        card->setProperty("selected", isSelected);
        card->setProperty("preferred", isPreferred);
        card->setAccessibleName(qstr(capture_.positionName(camera.id)));
        card->setCornerRadius(9);
        card->setFill(isSelected ? withOpacity(BrasswickBrand::orange(), 0.12)
                                 : withOpacity(SystemColors::secondaryText(), 0.06));
        card->setStroke(isSelected ? BrasswickBrand::orange() : withOpacity(SystemColors::secondaryText(), 0.2),
                        isSelected ? 1.5 : 1);
        card->setMinimumWidth(145);
        card->setEnabled(!disabled);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(11, 8, 11, 8);
        column->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* icon = new SymbolView(isSelected ? "camera.fill" : "camera",
                                    isSelected ? BrasswickBrand::orange() : SystemColors::primaryText(), 14, card);
        icon->setObjectName("record.camera.icon");
        icon->setFixedSize(16, 16);
        top->addWidget(icon);
        auto* name = makePlainLabel(qstr(capture_.positionName(camera.id)),
                                    textStyleFont(TextStyle::body, QFont::DemiBold), SystemColors::primaryText(), card);
        top->addWidget(name);
        if (isPreferred) {
            auto* bookmark = new SymbolView("bookmark.fill", BrasswickBrand::orange(), 10, card);
            bookmark->setObjectName("record.camera.bookmark");
            bookmark->setFixedSize(12, 12);
            top->addWidget(bookmark);
        }
        top->addStretch(1);
        column->addLayout(top);
        column->addWidget(
            makePlainLabel(qstr(camera.name), textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), card));
        // The card is the button. Its icon and labels lie on top and would otherwise take the
        // click themselves.
        for (QWidget* child : card->findChildren<QWidget*>()) ButtonBox::passClicksThrough(child);
        // Copies the id for the click handler, because `camera` belongs to the controller's list
        // and may be gone by the time of the click. The shot is looked up only then, so the camera
        // goes to the shot selected at that moment.
        std::string id = camera.id;
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            if (const Shot* shot = selectedShot()) model_.filming().activateCamera(shot->id, id);
        });
        cameraRow_->addWidget(card);
    }
    // clearLayout() took the earlier stretch away with the cards. The new one keeps a few cards at
    // their own width on the left.
    cameraRow_->addStretch(1);
}

void RecordWorkspace::refreshAudio() {
    QString signature;
    for (const auto& microphone : capture_.microphones())
        signature += qstr(microphone.id) + "=" + qstr(microphone.name) + "\n";
    // Refills the box only when the list of microphones has changed, so an open list is not
    // emptied by an unrelated signal. The selection below is brought up to date on every call.
    if (signature != audioSignature_) {
        audioSignature_ = signature;
        QSignalBlocker block(audio_);
        audio_->clear();
        // Always the first entry, so index 0 stands for no microphone and the devices start at 1.
        // Its empty id is what the `activated` handler turns into nullopt.
        audio_->addItem("No audio", QString());
        for (const auto& microphone : capture_.microphones())
            audio_->addItem(qstr(microphone.name), qstr(microphone.id));
    }
    const auto& selected = capture_.selectedMicrophoneID();
    // With microphones A and B listed, selecting B gives index 2. A selected microphone that is no
    // longer listed gives -1, which leaves the box without a current entry rather than showing "No
    // audio".
    int index = selected ? audio_->findData(qstr(*selected)) : 0;
    if (audio_->currentIndex() != index) {
        QSignalBlocker block(audio_);
        audio_->setCurrentIndex(index);
    }
    audio_->setEnabled(deviceControls().chooseDevices);
    bool capturingPhoto = model_.filming().isCapturingFinishedDishPhoto();
    photo_->setTitle(capturingPhoto ? QString::fromUtf8("Taking Photo\u2026") : QString("Take Finished Dish Photo"));
    photo_->setEnabled(FilmingRules::photoEnabled(capturingPhoto, capture_.state(), capture_.isRecording(),
                                                  model_.session().projectURL().has_value()));
}

void RecordWorkspace::refreshStatus() {
    bool live = capture_.state() == CaptureState::live;
    QColor stateColour = live ? BrasswickBrand::green() : SystemColors::secondaryText();
    setTextIfChanged(stateLabel_, FilmingRules::displayName(capture_.state()));
    setLabelColour(stateLabel_, stateColour);
    stateIcon_->setSymbol(live ? "checkmark.circle.fill" : "circle");
    stateIcon_->setColour(stateColour);
    setTextIfChanged(cameraAccess_,
                     FilmingRules::cameraStatusText(capture_.cameraAuthorization(), !capture_.cameras().empty()));
    bool hasMicrophone = capture_.selectedMicrophoneID().has_value();
    setTextIfChanged(microphoneAccess_,
                     hasMicrophone ? "Microphone: " + FilmingRules::displayName(capture_.microphoneAuthorization())
                                   : QString("Audio: Off"));
    microphoneIcon_->setSymbol(hasMicrophone ? "mic" : "speaker.slash");
    setTextIfChanged(statusMessage_, qstr(capture_.statusMessage()));
    // Only denied and restricted count as blocked. Where the user has not been asked yet, no
    // settings button is offered.
    auto blocked = [](CaptureAuthorizationState s) {
        return s == CaptureAuthorizationState::denied || s == CaptureAuthorizationState::restricted;
    };
    bool cameraBlocked = blocked(capture_.cameraAuthorization());
    // At most one of the two settings buttons is visible, and the camera comes first. With both
    // devices denied, only Camera Settings shows; once the camera is allowed, Microphone Settings
    // takes its place, provided a microphone is selected.
    cameraSettings_->setVisible(cameraBlocked);
    microphoneSettings_->setVisible(!cameraBlocked && hasMicrophone && blocked(capture_.microphoneAuthorization()));
    const auto& error = capture_.errorMessage();
    captureError_->setVisible(error.has_value());
    setTextIfChanged(captureError_, error ? qstr(*error) : QString());
}

// Checks the project's storage location and the shot afresh and hands the result to the card,
// which ignores an equal report. The shot is passed as a copy, or as nullopt when none is
// selected.
void RecordWorkspace::refreshReadiness() {
    const Shot* shot = selectedShot();
    readiness_->setReport(
        ProductionReadiness::capture(model_.session().projectURL(), shot ? std::optional<Shot>(*shot) : std::nullopt));
}

void RecordWorkspace::refreshTakes() {
    const ProductionProject& project = model_.session().project();
    const Shot* shot = selectedShot();
    // These pointers lead into the project's own list and are used only within this call. Whatever
    // outlives it, such as a click handler, takes a copy.
    std::vector<const Take*> takes;
    if (shot) {
        for (const Take& take : project.takes) {
            if (take.shotID == shot->id) takes.push_back(&take);
        }
    }
    std::optional<Uuid> attached = shot ? FilmingRules::attachedTakeID(project, shot->id) : std::nullopt;
    takes_->setVisible(!takes.empty());
    // Made of the attached take, then the id and the length of each take. Attaching another take
    // changes the first part and so redraws the cards with the mark moved.
    QString signature = attached ? qstr(attached->toString()) : QString();
    for (const Take* take : takes)
        signature += "|" + qstr(take->id.toString()) + FilmingRules::takeLengthText(take->duration);
    if (signature == takesSignature_) return;
    takesSignature_ = signature;
    clearLayout(takeRow_);
    int number = 0;
    for (const Take* take : takes) {
        // Numbers count this shot's takes in the order of the project's list. If the list holds
        // takes of shots A, B and A, the two of A are Take 1 and Take 2. The number is not stored,
        // so removing a take moves the later ones up.
        ++number;
        bool isAttached = attached && *attached == take->id;
        auto* card = new ButtonBox(takeRow_->parentWidget());
        card->setObjectName("record.take." + QString::number(number));
        card->setProperty("attached", isAttached);
        card->setCornerRadius(8);
        card->setFill(isAttached ? withOpacity(BrasswickBrand::green(), 0.1) : BrasswickBrand::workspaceBackground());
        card->setStroke(isAttached ? BrasswickBrand::green() : BrasswickBrand::border());
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(7);
        auto* icon = new SymbolView(isAttached ? "checkmark.circle.fill" : "circle",
                                    isAttached ? BrasswickBrand::green() : SystemColors::secondaryText(), 15, card);
        icon->setFixedSize(17, 17);
        row->addWidget(icon);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(makePlainLabel("Take " + QString::number(number),
                                        textStyleFont(TextStyle::body, QFont::DemiBold), SystemColors::primaryText(),
                                        card));
        auto* length = makePlainLabel(FilmingRules::takeLengthText(take->duration), textStyleFont(TextStyle::caption2),
                                      SystemColors::secondaryText(), card);
        length->setObjectName("record.take.length");
        lines->addWidget(length);
        row->addLayout(lines);
        if (isAttached) {
            row->addWidget(makePlainLabel("ATTACHED", textStyleFont(TextStyle::caption2, QFont::Bold),
                                          BrasswickBrand::green(), card));
        }
        for (QWidget* child : card->findChildren<QWidget*>()) ButtonBox::passClicksThrough(child);
        // The card outlives this function, and the project's list can change in the meantime, so
        // the handler holds its own copy of the take and not the pointer.
        Take copy = *take;
        connect(card, &QAbstractButton::clicked, this, [this, copy] { model_.timeline().selectTake(copy); });
        takeRow_->addWidget(card);
    }
    takeRow_->addStretch(1);
}

void RecordWorkspace::refreshNotices() {
    const auto& notices = model_.session().recordingRecoveryNotices();
    notices_->setVisible(!notices.empty());
    // Covers the id and both texts of each notice. The boxes, with their Show File buttons, are
    // left as they are while these stay the same.
    QString signature;
    for (const auto& notice : notices)
        signature += qstr(notice.id) + "|" + qstr(notice.title) + "|" + qstr(notice.detail) + "\n";
    if (signature == noticesSignature_) return;
    noticesSignature_ = signature;
    clearLayout(noticeColumn_);
    for (const auto& notice : notices) {
        auto* box = new RoundedBox(withOpacity(SystemColors::orange(), 0.08), Qt::transparent, 8, notices_);
        box->setObjectName("record.notice");
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        auto* icon = new SymbolView("lifepreserver.fill", SystemColors::orange(), 14, box);
        icon->setFixedSize(16, 16);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makePlainLabel(qstr(notice.title), textStyleFont(TextStyle::caption, QFont::DemiBold),
                                        SystemColors::primaryText(), box));
        auto* detail =
            makePlainLabel(qstr(notice.detail), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), box);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        auto* show =
            new BrandButton("Show File", QString(), BrandButton::Kind::bordered, BrasswickBrand::orange(), box);
        show->setObjectName("record.notice.showFile");
        // The handler needs its own copy of the path, because the notice belongs to the session's
        // list and can be removed while the button still exists.
        fs::path location = notice.locationURL;
        connect(show, &QAbstractButton::clicked, this, [this, location] { model_.revealInFileManager(location); });
        row->addWidget(show, 0, Qt::AlignTop);
        noticeColumn_->addWidget(box);
    }
}

// Collects the state into one input and leaves the decisions to FilmingRules::transport(). This
// function only shows the result, so a change in when recording is allowed belongs in the rules
// and not here.
void RecordWorkspace::refreshTransport() {
    const Shot* shot = selectedShot();
    FilmingRules::TransportInput input;
    input.state = capture_.state();
    input.hasSelectedCamera = capture_.selectedCameraID().has_value();
    input.isRecording = capture_.isRecording();
    input.isFinishingRecording = capture_.isFinishingRecording();
    input.isConfiguring = capture_.isConfiguring();
    // Reads the report the card is showing instead of checking again, so the record button and the
    // card agree. refreshReadiness() must have run before for it to be current.
    input.readinessIsReady = readiness_->report().isReady();
    input.hasSelectedShot = shot != nullptr;
    FilmingRules::TransportState state = FilmingRules::transport(input);
    transportIcon_->setSymbol(state.statusSymbol);
    transportIcon_->setColour(input.isRecording ? SystemColors::red() : SystemColors::primaryText());
    setTextIfChanged(transportTitle_, state.statusTitle);
    setLabelColour(transportTitle_, input.isRecording ? SystemColors::red() : SystemColors::primaryText());
    setTextIfChanged(transportShot_, shot ? qstr(shot->title.str()) : QString("Choose a shot to record"));
    // Offered only while the project has no location on disk.
    createRecipe_->setVisible(!model_.session().projectURL().has_value());
    previewButton_->setTitle(state.previewTitle);
    previewButton_->setSymbol(state.previewSymbol);
    previewButton_->setEnabled(state.previewEnabled);
    recordButton_->setEnabled(state.recordEnabled);
    // The tool tip comes from the same rules as the enabled state, so the two are set together.
    recordButton_->setToolTip(state.recordHelp);
    stopButton_->setTitle(state.stopTitle);
    stopButton_->setEnabled(state.stopEnabled);
}

// --- Operations ---------------------------------------------------------------------------

void RecordWorkspace::record() {
    if (const Shot* shot = selectedShot()) model_.filming().recordTake(shot->id);
}

// Completes earlier uncommitted updates of zoom and angle. It is reached from a released slider,
// from a slider moved without dragging and from the framing sheet.
void RecordWorkspace::commitFraming() {
    if (const Shot* shot = selectedShot()) model_.filming().commitShotCameraFraming(shot->id);
}

// Does nothing without a selected shot, so both callers may run it before a shot has been chosen.
void RecordWorkspace::restoreShotCamera() {
    if (const Shot* shot = selectedShot()) model_.filming().restorePreferredCamera(shot->id);
}

// Opens one sheet at a time; another click while it is up does nothing. Title and description are
// fixed at opening, while guides, zoom and angle go through the bindings and are read from the
// model whenever the sheet asks.
void RecordWorkspace::openFramingMode() {
    if (framingMode_) return;
    const Shot* shot = selectedShot();
    QString title = shot ? qstr(shot->title.str()) : QString("Camera framing");
    QString description = shot ? display(shot->framing) + QString::fromUtf8(" \u00B7 ") + display(shot->orientation)
                               : QString("Prepare the camera position");
    FramingModeView::Bindings bindings;
    bindings.guides = [this] { return guideFlags(model_); };
    bindings.setGuides = [this](const GuideFlags& flags) {
        setGuideFlags(model_, flags);
        refreshFraming();
    };
    bindings.zoom = [this] { return FilmingRules::shownZoom(selectedShot()); };
    // Sends the change uncommitted, like a step of the page's own slider. The sheet reports the
    // end of a change through onFramingCommitted, which runs the same commit as the page.
    bindings.setZoom = [this](double zoom) {
        if (const Shot* shot = selectedShot())
            model_.filming().updateShotCameraFraming(shot->id, zoom, std::nullopt, false);
    };
    bindings.angle = [this] { return FilmingRules::shownAngle(selectedShot()); };
    bindings.setAngle = [this](double degrees) {
        if (const Shot* shot = selectedShot())
            model_.filming().updateShotCameraFraming(shot->id, std::nullopt, degrees, false);
    };
    bindings.onFramingCommitted = [this] { commitFraming(); };
    auto* sheet = new FramingModeView(capture_, title, description, std::move(bindings), window());
    // The sheet deletes itself when it closes. framingMode_ then reads as null, which allows the
    // next opening and makes refresh() and the destructor pass over it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    framingMode_ = sheet;
    // Returns at once with the sheet still showing, so the bindings run long after this function
    // has ended. That is why they capture only the page and ask for the selected shot anew each
    // time.
    sheet->open();
}

}  // namespace ovenquill

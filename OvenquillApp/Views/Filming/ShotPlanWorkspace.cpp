/*
 * Builds the filming plan page: plan actions, totals, a card for each shot, and a setup panel for
 * the selected one. The widgets keep no copy of the plan to edit: changes go to model_.filming()
 * by shot ID, and the session's projectChanged signal leads back into the refresh methods. The
 * selection lives in model_.navigation(), so a clicked card sets it there and its change signal
 * updates the cards and the panel. Cards are reused across refreshes, while a panel serves one
 * shot and is replaced with the selection. Refreshes must not be mistaken for typing, so the
 * fields filter their own updates out.
 */
#include "OvenquillApp/Views/Filming/ShotPlanWorkspace.h"

#include "OvenquillApp/Views/Shared/LabelText.h"
#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Shared/TextFields.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/LibraryWidgets.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

namespace ovenquill {

namespace {

using FilmingRules::display;

// The text colour also gives the background, at a tenth of its opacity, so a caller picks one
// colour for both. The text may be empty here and filled in later, as the purpose capsule does.
QLabel* capsule(const QString& text, const QColor& colour, QWidget* parent, bool bold = false) {
    auto* label =
        makePlainLabel(text, textStyleFont(TextStyle::caption2, bold ? QFont::Bold : QFont::DemiBold), colour, parent);
    QColor fill = withOpacity(colour, 0.1);
    // The style sheet takes the alpha as a number from 0 to 255, which is what alpha() returns; an
    // opacity of 0.1 arrives as roughly 25.
    label->setStyleSheet(QString("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 8px; padding: 3px 7px; }")
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alpha()));
    return label;
}

// Returns the box to put into a layout and hands the label out through the reference, so the
// caller can set its text later. The label starts empty, and the box owns both the icon and the
// label.
QWidget* iconLabel(const QString& symbol, QLabel*& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new SymbolView(symbol, colour, 12, box);
    icon->setFixedSize(13, 13);
    row->addWidget(icon);
    text = makePlainLabel(QString(), font, colour, box);
    row->addWidget(text);
    return box;
}

// A small cache of decoded reference pictures, keyed by path, size on disk
// and modification time, so a project change does not decode them again.
QImage loadReference(const std::filesystem::path& file, QSize size) {
    // The cache lives as long as the program and is shared by all cards. It has no lock, so calls
    // must stay on one thread; the callers here run on the GUI thread.
    static std::map<QString, QImage> cache;
    QString path = QString::fromStdString(file.string());
    QFileInfo info(path);
    // A missing file gives a null image, which makes the card fall back to its purpose symbol.
    // This result is not cached, so a file that appears later is picked up by the next refresh.
    if (!info.isFile()) return {};
    // A file that is overwritten in place changes its size or its modification time and so gets a
    // new key. The old entry is not looked up again and stays until the cache is cleared.
    QString key = path + "|" + QString::number(info.size()) + "|" +
                  QString::number(info.lastModified().toMSecsSinceEpoch()) + "|" + QString::number(size.width());
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    QImageReader reader(path);
    // Photos often store their rotation as metadata instead of turning the pixels; without this
    // they would show lying on their side.
    reader.setAutoTransform(true);
    QSize original = reader.size();
    if (original.isValid() && !original.isEmpty()) {
        // Scaling while decoding keeps large photos from being held at full size. The result
        // covers the wanted size and may exceed it in one direction: 4000 by 3000 asked for at 184
        // by 128 scales by 0.046 and gives 184 by 138. If the format cannot tell its size
        // beforehand, the picture is decoded unscaled.
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    // The whole cache is dropped instead of single old entries. The test runs before the insert,
    // so the cache grows to 65 entries, and the next new picture clears it and starts again at
    // one. A picture that fails to decode is stored as a null image as well, so it is not tried
    // again until the file changes or the cache is cleared.
    if (cache.size() > 64) cache.clear();
    cache[key] = image;
    return image;
}

// The heading above a field of the setup panel.
QLabel* fieldHeading(QWidget* parent, const QString& text) {
    return makePlainLabel(text, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(),
                          parent);
}

}  // namespace

// --- Reference picture -----------------------------------------------------------------

ShotReferenceView::ShotReferenceView(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The fixed size matters to setShot(), which asks for pictures of exactly twice these
    // measures, and to paintEvent(), which crops to them.
    setFixedSize(92, 64);
    setObjectName("plan.card.reference");
}

QString ShotReferenceView::symbol() const { return FilmingRules::purposeSymbol(purpose_); }

// Runs for each card on each refresh of the list, which is why decoding goes through the cache.
// The old picture is dropped first, so a shot whose reference was taken away shows its symbol
// again.
void ShotReferenceView::setShot(const Shot& shot) {
    purpose_ = shot.purpose;
    picture_ = QImage();
    if (auto file = model_.filming().shotReferenceImageURL(shot)) {
        // Twice the view's 92 by 64, so the picture has enough pixels on a display with a scale
        // factor of two.
        picture_ = loadReference(*file, QSize(184, 128));
    }
    // The property tells from outside which symbol is drawn; it is empty while a picture covers
    // it.
    setProperty("symbol", showsPicture() ? QString() : symbol());
    update();
}

// Draws the gradient first and then either the picture or the purpose symbol on top. The clip path
// rounds the corners of all of them, so it has to be set before the first fill.
void ShotReferenceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(shape);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, BrasswickBrand::warmNeutral());
    gradient.setColorAt(1, withOpacity(BrasswickBrand::orange(), 0.18));
    painter.fillRect(rect(), gradient);
    if (!picture_.isNull()) {
        // The picture fills the view and the overhang is cut evenly on both sides. A picture of
        // 184 by 138 becomes 92 by 69, is placed at y = (64 - 69) / 2 = -2.5, and loses 2.5 pixels
        // at the top and at the bottom to the clip.
        QSizeF target = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        QRectF box(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target);
        painter.drawImage(box, picture_);
    } else {
        SymbolIcons::paint(painter, QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24), symbol(),
                           BrasswickBrand::orange());
    }
}

// --- Card ---------------------------------------------------------------------------

ShotPlanCard::ShotPlanCard(StudioModel& model, QWidget* parent) : ButtonBox(parent), model_(model) {
    // Creates the widgets empty; setShot() fills them and may be called again and again. The card
    // itself is the button that selects the shot, so its labels hand their clicks on, while the
    // menu button keeps its own.
    setCornerRadius(10);
    // As tall as its two lines of prompt need at its width, not a button's
    // fixed height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(12);

    number_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption, QFont::Bold), BrasswickBrand::orange(), this);
    number_->setObjectName("plan.card.number");
    // The 28 pixel square and the 14 pixel corner radius set in setShot() together make a circle;
    // change one and the other has to follow.
    number_->setFixedSize(28, 28);
    number_->setAlignment(Qt::AlignCenter);
    passClicksThrough(number_);
    row->addWidget(number_);

    reference_ = new ShotReferenceView(model_, this);
    passClicksThrough(reference_);
    row->addWidget(reference_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(7);
    // One line, cut with an ellipsis where the card is narrow, so that a
    // long title or the removed step's badge never widens the card past
    // the list.
    title_ = new ElidedLabel(QString(), textStyleFont(TextStyle::headline), SystemColors::primaryText(), this);
    title_->setObjectName("plan.card.title");
    titleRow->addWidget(title_);
    purpose_ = capsule(QString(), BrasswickBrand::orange(), this);
    purpose_->setObjectName("plan.card.purpose");
    titleRow->addWidget(purpose_);
    removed_ = capsule("STEP REMOVED", SystemColors::red(), this, true);
    removed_->setObjectName("plan.card.removed");
    titleRow->addWidget(removed_);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    prompt_ = new LinesLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), 2, 0, this);
    prompt_->setObjectName("plan.card.prompt");
    texts->addWidget(prompt_);
    auto* details = new QHBoxLayout;
    details->setSpacing(8);
    QFont small = textStyleFont(TextStyle::caption2);
    // iconLabel() assigns framing_, orientation_ and length_, so these calls must come before
    // anything that uses the three labels, such as the loop below.
    details->addWidget(iconLabel("viewfinder", framing_, small, SystemColors::secondaryText(), this));
    details->addWidget(iconLabel("rectangle.rotate", orientation_, small, SystemColors::secondaryText(), this));
    details->addWidget(iconLabel("timer", length_, small, SystemColors::secondaryText(), this));
    length_->setObjectName("plan.card.length");
    details->addStretch(1);
    texts->addLayout(details);
    for (QWidget* label :
         std::initializer_list<QWidget*>{title_, purpose_, removed_, prompt_, framing_, orientation_, length_})
        passClicksThrough(label);
    row->addLayout(texts, 1);

    auto* status = new QVBoxLayout;
    status->setSpacing(7);
    status->setAlignment(Qt::AlignRight);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    statusIcon_ = new SymbolView("circle", SystemColors::secondaryText(), 12, this);
    statusIcon_->setFixedSize(13, 13);
    passClicksThrough(statusIcon_);
    statusRow->addWidget(statusIcon_);
    status_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption, QFont::DemiBold),
                             SystemColors::secondaryText(), this);
    status_->setObjectName("plan.card.status");
    passClicksThrough(status_);
    statusRow->addWidget(status_);
    status->addLayout(statusRow);
    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName("plan.card.menu");
    menuButton_->setIcon(SymbolIcons::icon("ellipsis", SystemColors::secondaryText(), 16));
    menuButton_->setAutoRaise(true);
    // The menu opens on the first press, with no separate click action. The style sheet below
    // removes the small arrow Qt would otherwise draw beside the icon.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    menuButton_->setToolTip("Shot actions");
    menu_ = new QMenu(menuButton_);
    moveUp_ = menu_->addAction(SymbolIcons::icon("arrow.up", SystemColors::primaryText()), "Move Up");
    moveUp_->setObjectName("plan.card.moveUp");
    moveDown_ = menu_->addAction(SymbolIcons::icon("arrow.down", SystemColors::primaryText()), "Move Down");
    moveDown_->setObjectName("plan.card.moveDown");
    keepCustom_ = menu_->addAction(SymbolIcons::icon("pin", SystemColors::primaryText()), "Keep as Custom Shot");
    keepCustom_->setObjectName("plan.card.keepCustom");
    menu_->addSeparator();
    QAction* remove = menu_->addAction(SymbolIcons::icon("trash", SystemColors::red()), "Delete Shot");
    remove->setObjectName("plan.card.delete");
    menuButton_->setMenu(menu_);
    // The menu actions read shotID_ when they are triggered, not when they are connected. The
    // constructor does not know the shot yet, so setShot() must have run before the menu is used.
    connect(moveUp_, &QAction::triggered, this, [this] { model_.filming().moveShot(shotID_, -1); });
    connect(moveDown_, &QAction::triggered, this, [this] { model_.filming().moveShot(shotID_, 1); });
    connect(keepCustom_, &QAction::triggered, this, [this] { model_.filming().keepShotAsCustom(shotID_); });
    connect(remove, &QAction::triggered, this, [this] { model_.filming().removeShot(shotID_); });
    status->addWidget(menuButton_, 0, Qt::AlignRight);
    row->addLayout(status);
}

// Brings the card in line with the shot, its place and the selection; refreshCards() calls it for
// each shot after a change of project or selection. The number counts from one and follows the
// place in the plan, so the object name and the accessible name change when a shot moves, while
// the shotID property stays.
void ShotPlanCard::setShot(const Shot& shot, int number, bool isSelected, bool canMoveUp, bool canMoveDown) {
    const ProductionProject& project = model_.session().project();
    shotID_ = shot.id;
    setObjectName("plan.card." + QString::number(number));
    setProperty("shotID", qstr(shot.id.toString()));
    setProperty("selected", isSelected);
    // Numbered: two shots may share a title, and a shot's title may be the
    // name of another control on the page ("Ingredients").
    const QString cardName = shot.title.str().empty() ? QString("Shot %1").arg(number)
                                                      : QString("Shot %1, %2").arg(number).arg(qstr(shot.title.str()));
    // Compared first because setting an accessible name sends a change event to assistive tools
    // even when the name is the same, and this runs on each refresh.
    if (accessibleName() != cardName) setAccessibleName(cardName);
    setFill(isSelected ? withOpacity(BrasswickBrand::orange(), 0.065) : QColor(Qt::white));
    setStroke(isSelected ? BrasswickBrand::orange() : BrasswickBrand::border(), isSelected ? 1.5 : 1);
    setTextIfChanged(number_, QString::number(number));
    // The selected card has a white number on solid orange, the others an orange number on a light
    // orange tint.
    QColor badgeFill = isSelected ? BrasswickBrand::orange() : withOpacity(BrasswickBrand::orange(), 0.12);
    QColor badgeText = isSelected ? QColor(Qt::white) : BrasswickBrand::orange();
    number_->setStyleSheet(QString("QLabel { background: rgba(%1,%2,%3,%4); color: %5; border-radius: 14px; }")
                               .arg(badgeFill.red())
                               .arg(badgeFill.green())
                               .arg(badgeFill.blue())
                               .arg(badgeFill.alpha())
                               .arg(badgeText.name()));
    reference_->setShot(shot);
    title_->setText(qstr(shot.title.str()));
    // Every card has one: it reads with the shot it belongs to.
    const QString menuName = shot.title.str().empty()
                                 ? QString("Actions for shot %1").arg(number)
                                 : QString("Actions for shot %1, %2").arg(number).arg(qstr(shot.title.str()));
    if (menuButton_->accessibleName() != menuName) menuButton_->setAccessibleName(menuName);
    setTextIfChanged(purpose_, display(shot.purpose));
    // One answer drives both the removed badge and the menu's entry for keeping the shot, so the
    // entry appears just on the cards that carry the badge.
    bool orphaned = model_.filming().isOrphanedRecipeShot(shot);
    removed_->setVisible(orphaned);
    prompt_->setText(qstr(shot.prompt.str()));
    prompt_->setAccessibleName(qstr(shot.prompt.str()));
    setTextIfChanged(framing_, display(shot.framing));
    setTextIfChanged(orientation_, display(shot.orientation));
    setTextIfChanged(length_, FilmingRules::wholeSeconds(shot.estimatedDurationSeconds) + "s");
    // The status comes from two facts of the project: whether the shot has an edit decision and
    // how many takes it has. FilmingRules turns them into text, symbol and tone.
    FilmingRules::TakeStatus status = FilmingRules::takeStatus(FilmingRules::hasEditDecision(project, shot.id),
                                                               FilmingRules::takeCount(project, shot.id));
    // The film symbol is shown in the brand's blue and overrides the tone; the other states take
    // the colour of their tone. Label and icon share the result.
    QColor statusColour = status.symbol == "film" ? BrasswickBrand::blue() : toneColour(status.tone);
    setTextIfChanged(status_, status.text);
    setLabelColour(status_, statusColour);
    statusIcon_->setSymbol(status.symbol);
    statusIcon_->setColour(statusColour);
    // refreshCards() passes false for moving up on the first card and for moving down on the last
    // one, so a plan with a single shot has both entries disabled.
    moveUp_->setEnabled(canMoveUp);
    moveDown_->setEnabled(canMoveDown);
    keepCustom_->setVisible(orphaned);
    update();
}

// --- Setup panel ----------------------------------------------------------------------

ModernShotSetupPanel::ModernShotSetupPanel(StudioModel& model, const Uuid& shotID, std::function<void()> onOpenCamera,
                                           QWidget* parent)
    : QWidget(parent), model_(model), shotID_(shotID) {
    // The panel is bound to the shot ID given here for its whole life; another shot gets a new
    // panel. The fields are built empty, then the signals are connected, and refresh() fills
    // everything in. That call has to stay last because it touches widgets from all the build
    // steps.
    setObjectName("plan.setup");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName("Shot Setup");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new RoundedBox(Qt::white, Qt::transparent, 0);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(15);

    column->addLayout(buildHeader(content));
    column->addWidget(buildOrphanBox(content));
    addNameAndPrompt(column, content);
    addPickers(column, content);
    addLengthAndNotes(column, content);

    // How the plan keeps in step with the recipe.
    column->addWidget(new Divider(BrasswickBrand::border(), content));
    auto* sync = makePlainLabel(
        "New method steps and linked prompts sync automatically when the recipe saves. "
        "Recorded media is never deleted.",
        textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), content);
    sync->setWordWrap(true);
    column->addWidget(sync);
    column->addStretch(1);
    outer->addWidget(buildFooter(std::move(onOpenCamera)));

    connect(&model_.session(), &ProjectSession::projectChanged, this, &ModernShotSetupPanel::refresh);
    // The import button depends on the project's URL, on the busy state and on the list of
    // cameras, and none of these has to come with a project change. Hence the three connections
    // besides projectChanged.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &ModernShotSetupPanel::refresh);
    connect(&model_, &StudioModel::isBusyChanged, this, &ModernShotSetupPanel::refresh);
    connect(&model_.filming().capture(), &CaptureController::devicesChanged, this, &ModernShotSetupPanel::refresh);
    refresh();
}

// The ways on from the shot, below the scrolling fields so that they are
// always in view: the camera, and without one a recording made elsewhere.
QWidget* ModernShotSetupPanel::buildFooter(std::function<void()> onOpenCamera) {
    auto* footer = new RoundedBox(Qt::white, Qt::transparent, 0, this);
    footer->setObjectName("plan.setup.footer");
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider(BrasswickBrand::border(), footer));
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept as a member because fitFooter() turns this same row into a column and back.
    footerRow_ = row;
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addStretch(1);
    importRecording_ = new BrandButton(QString::fromUtf8("Import Recording\u2026"), "square.and.arrow.down",
                                       BrandButton::Kind::bordered, BrasswickBrand::orange(), footer);
    importRecording_->setObjectName("plan.setup.importRecording");
    connect(importRecording_, &QAbstractButton::clicked, this, [this] {
        // The shot is looked up at the click, so the import gets its present state, and nothing
        // happens if it has been removed since the panel was built.
        if (const Shot* s = shot()) model_.filming().presentTakeImportPanel(*s);
    });
    row->addWidget(importRecording_);
    // An empty function leaves the button out altogether, so a caller who wants it shown must pass
    // a callable one.
    if (onOpenCamera) {
        auto* open = new BrandButton("Open Camera for This Shot", "video.fill", BrandButton::Kind::borderedProminent,
                                     BrasswickBrand::orange(), footer);
        open->setObjectName("plan.setup.openCamera");
        connect(open, &QAbstractButton::clicked, this, [onOpenCamera = std::move(onOpenCamera)] { onOpenCamera(); });
        row->addWidget(open);
    }
    column->addLayout(row);
    return footer;
}

// The footer's buttons stand side by side where the panel is wide enough
// for both, else one above the other, never cut.
void ModernShotSetupPanel::fitFooter() {
    // Adds up the margins, the preferred widths of the visible buttons and the gaps between them.
    // With buttons of 170 and 220 pixels that is 36 + 170 + 10 + 220 = 436: a panel 390 wide
    // stacks them, one 450 wide sets them side by side.
    int needed = footerRow_->contentsMargins().left() + footerRow_->contentsMargins().right();
    int shown = 0;
    for (int i = 0; i < footerRow_->count(); ++i) {
        QWidget* widget = footerRow_->itemAt(i)->widget();
        // The leading stretch has no widget and is skipped. isHidden() reports what was set on the
        // button itself, so the sum is also right before the panel has been shown, which
        // isVisible() would not give.
        if (!widget || widget->isHidden()) continue;
        needed += widget->sizeHint().width() + (shown++ > 0 ? footerRow_->spacing() : 0);
    }
    auto direction = needed > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Leaves the layout alone when nothing changes, since this runs on each resize and each
    // refresh.
    if (footerRow_->direction() == direction) return;
    footerRow_->setDirection(direction);
    for (int i = 0; i < footerRow_->count(); ++i) {
        // In a column the buttons would otherwise spread over the full width; aligned right they
        // keep their own width at the edge where they also sit in the row. Back in a row the
        // alignment is cleared.
        if (QWidget* widget = footerRow_->itemAt(i)->widget())
            footerRow_->setAlignment(widget, direction == QBoxLayout::TopToBottom ? Qt::AlignRight : Qt::Alignment());
    }
}

void ModernShotSetupPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitFooter();
}

// The panel's title and the shot's number of takes.
QHBoxLayout* ModernShotSetupPanel::buildHeader(QWidget* content) {
    auto* header = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(makePlainLabel("Shot Setup", textStyleFont(TextStyle::title3, QFont::Bold),
                                       SystemColors::primaryText(), content));
    headings->addWidget(makePlainLabel("Camera and sound notes for the person filming.",
                                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), content));
    header->addLayout(headings);
    header->addStretch(1);
    // Created empty; refresh() writes the count of takes.
    takeCount_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption, QFont::DemiBold),
                                SystemColors::primaryText(), content);
    takeCount_->setObjectName("plan.setup.takeCount");
    QColor blue = withOpacity(BrasswickBrand::blue(), 0.1);
    takeCount_->setStyleSheet(
        QString("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 10px; padding: 4px 8px; }")
            .arg(blue.red())
            .arg(blue.green())
            .arg(blue.blue())
            .arg(blue.alpha()));
    header->addWidget(takeCount_, 0, Qt::AlignTop);
    return header;
}

// Shown when the method step the shot was made for is gone.
QWidget* ModernShotSetupPanel::buildOrphanBox(QWidget* content) {
    // Built once for the panel and shown or hidden by refresh(), so the box goes away as soon as
    // the shot no longer counts as orphaned.
    orphanBox_ = new RoundedBox(withOpacity(SystemColors::orange(), 0.07), Qt::transparent, 9, content);
    orphanBox_->setObjectName("plan.setup.orphan");
    auto* orphanColumn = new QVBoxLayout(orphanBox_);
    orphanColumn->setContentsMargins(11, 11, 11, 11);
    orphanColumn->setSpacing(7);
    auto* warningRow = new QHBoxLayout;
    warningRow->setSpacing(6);
    auto* warning = new SymbolView("exclamationmark.triangle.fill", SystemColors::orange(), 14, orphanBox_);
    warning->setFixedSize(16, 16);
    warningRow->addWidget(warning);
    warningRow->addWidget(makePlainLabel("The linked method step was removed",
                                         textStyleFont(TextStyle::callout, QFont::DemiBold), SystemColors::orange(),
                                         orphanBox_));
    warningRow->addStretch(1);
    orphanColumn->addLayout(warningRow);
    auto* orphanText =
        makePlainLabel("Keep this shot as a custom idea or delete it manually. Existing takes remain untouched.",
                       textStyleFont(TextStyle::caption), SystemColors::secondaryText(), orphanBox_);
    orphanText->setWordWrap(true);
    orphanColumn->addWidget(orphanText);
    auto* keep = new BrandButton("Keep as Custom Shot", "pin", BrandButton::Kind::bordered, BrasswickBrand::orange(),
                                 orphanBox_);
    keep->setObjectName("plan.setup.keepCustom");
    connect(keep, &QAbstractButton::clicked, this, [this] { model_.filming().keepShotAsCustom(shotID_); });
    orphanColumn->addWidget(keep, 0, Qt::AlignLeft);
    return orphanBox_;
}

void ModernShotSetupPanel::addNameAndPrompt(QVBoxLayout* column, QWidget* content) {
    // Shot name.
    auto* nameBox = new QVBoxLayout;
    nameBox->setSpacing(5);
    nameBox->addWidget(fieldHeading(content, "Shot name"));
    title_ = makeLineField("Shot name", content);
    title_->setObjectName("plan.setup.title");
    title_->setAccessibleName("Shot name");
    // textEdited fires for typing but not for setText(), so refresh() can update the field without
    // writing the title back to the model.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.filming().setShotTitle(shotID_, text.toStdString()); });
    nameBox->addWidget(title_);
    column->addLayout(nameBox);

    // What to capture.
    auto* promptBox = new QVBoxLayout;
    promptBox->setSpacing(5);
    promptBox->addWidget(fieldHeading(content, "What to capture"));
    prompt_ = new GrowingTextEdit(3, 6, content);
    prompt_->setObjectName("plan.setup.prompt");
    prompt_->setAccessibleName("What to capture");
    prompt_->setPlaceholderText("Describe the action, texture or moment");
    // Unlike a line field, this editor has no signal for typing alone: textChanged also fires when
    // the text is set by code. The comparison with the stored prompt stops a write that would
    // change nothing.
    connect(prompt_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = prompt_->toPlainText();
        const Shot* s = shot();
        if (!s || qstr(s->prompt.str()) == text) return;
        model_.filming().setShotPrompt(shotID_, text.toStdString());
    });
    promptBox->addWidget(prompt_);
    column->addLayout(promptBox);
}

// Framing and orientation side by side, then the sound.
void ModernShotSetupPanel::addPickers(QVBoxLayout* column, QWidget* content) {
    // Fills a combo box with the cases of an enum in the order of enumCases() and hands it out
    // through the reference. The handlers below and indexOf() in refresh() translate between row
    // and value by that order, so sorting or filtering the rows here would store the wrong value.
    // The enum's stored string goes along as item data.
    auto picker = [&](const QString& title, QComboBox*& combo, const QString& name, auto cases) {
        auto* box = new QVBoxLayout;
        box->setSpacing(5);
        box->addWidget(fieldHeading(content, title));
        combo = new QComboBox(content);
        combo->setObjectName(name);
        combo->setAccessibleName(title);
        for (auto value : cases) {
            std::string_view stored = enumString(value);
            combo->addItem(display(value), QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
        }
        box->addWidget(combo);
        return box;
    };
    auto* pickers = new QHBoxLayout;
    pickers->addLayout(picker("Framing", framing_, "plan.setup.framing", enumCases<Framing>()));
    pickers->addLayout(picker("Orientation", orientation_, "plan.setup.orientation", enumCases<CaptureOrientation>()));
    column->addLayout(pickers);
    column->addLayout(picker("Sound", sound_, "plan.setup.sound", enumCases<AudioMode>()));
    // activated fires when the user picks a row, not on setCurrentIndex(), so refresh() can select
    // rows without causing an edit. It also fires when the current row is picked again.
    connect(framing_, &QComboBox::activated, this, [this](int index) {
        Framing value = enumCases<Framing>().at(static_cast<std::size_t>(index));
        model_.filming().setShotFraming(shotID_, value);
    });
    connect(orientation_, &QComboBox::activated, this, [this](int index) {
        CaptureOrientation value = enumCases<CaptureOrientation>().at(static_cast<std::size_t>(index));
        model_.filming().setShotOrientation(shotID_, value);
    });
    connect(sound_, &QComboBox::activated, this, [this](int index) {
        AudioMode value = enumCases<AudioMode>().at(static_cast<std::size_t>(index));
        model_.filming().setShotAudioMode(shotID_, value);
    });
}

void ModernShotSetupPanel::addLengthAndNotes(QVBoxLayout* column, QWidget* content) {
    // Expected usable length.
    auto* lengthBox = new QVBoxLayout;
    lengthBox->setSpacing(7);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(fieldHeading(content, "Expected usable length"));
    lengthRow->addStretch(1);
    QFont digits = textStyleFont(TextStyle::caption);
    length_ = makePlainLabel(QString(), digits, SystemColors::primaryText(), content);
    length_->setObjectName("plan.setup.length");
    lengthRow->addWidget(length_);
    lengthBox->addLayout(lengthRow);
    lengthSlider_ = new QSlider(Qt::Horizontal, content);
    lengthSlider_->setObjectName("plan.setup.lengthSlider");
    lengthSlider_->setAccessibleName("Expected usable length");
    // The knob covers 1 to 30 whole seconds. refresh() clamps to the same limits, so both places
    // must change together.
    lengthSlider_->setRange(1, 30);
    lengthSlider_->setSingleStep(1);
    // valueChanged fires for the mouse, the keyboard and for code alike, and during a drag for
    // each step. refresh() therefore has to block the slider's signals when it moves the knob.
    connect(lengthSlider_, &QSlider::valueChanged, this,
            [this](int seconds) { model_.filming().setShotEstimatedDuration(shotID_, seconds); });
    lengthBox->addWidget(lengthSlider_);
    column->addLayout(lengthBox);

    // Filming notes.
    auto* notesBox = new QVBoxLayout;
    notesBox->setSpacing(5);
    notesBox->addWidget(fieldHeading(content, "Filming notes"));
    notes_ = new GrowingTextEdit(3, 6, content);
    notes_->setObjectName("plan.setup.notes");
    notes_->setAccessibleName("Filming notes");
    notes_->setPlaceholderText("Lighting, movement, props or plating notes");
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = notes_->toPlainText();
        const Shot* s = shot();
        // A shot without notes compares as empty text, so an empty editor does not turn missing
        // notes into stored empty ones.
        QString stored = s && s->notes ? qstr(s->notes->str()) : QString();
        if (!s || stored == text) return;
        model_.filming().setShotNotes(shotID_, text.toStdString());
    });
    notesBox->addWidget(notes_);
    column->addLayout(notesBox);
}

// Searches the plan anew on each call and returns null once the shot is gone. The pointer leads
// into the project's own list, so use it at once and do not keep it across a call that changes the
// plan.
const Shot* ModernShotSetupPanel::shot() const {
    for (const Shot& s : model_.session().project().shotPlan.shots) {
        if (s.id == shotID_) return &s;
    }
    return nullptr;
}

// Writes the shot's present values into the fields without causing edits. It also runs after the
// model has taken in a change made in this very panel, so the text fields are touched just where
// they differ from the store.
void ModernShotSetupPanel::refresh() {
    const Shot* s = shot();
    // After its shot is deleted the panel can still receive signals until the workspace has
    // replaced it and the event loop has destroyed it. It then keeps its last contents.
    if (!s) return;
    const ProductionProject& project = model_.session().project();
    // With a camera present the way on is to film, so the import is offered just while no camera
    // is found. The footer is fitted right after, because a button that comes or goes changes the
    // width it needs.
    importRecording_->setVisible(model_.filming().capture().cameras().empty());
    fitFooter();
    importRecording_->setEnabled(
        FilmingRules::importRecordingEnabled(true, model_.session().projectURL().has_value(), model_.isBusy()));
    setTextIfChanged(takeCount_, FilmingRules::takeCountText(FilmingRules::takeCount(project, s->id)));
    orphanBox_->setVisible(model_.filming().isOrphanedRecipeShot(*s));
    QString title = qstr(s->title.str());
    if (title_->text() != title) title_->setText(title);
    QString prompt = qstr(s->prompt.str());
    // While the user types, the store already holds the editor's text when this runs, so the
    // editor is left alone. Setting the same text again would move the cursor to the start and
    // drop the undo history.
    if (prompt_->toPlainText() != prompt) {
        QSignalBlocker block(prompt_);
        prompt_->setPlainText(prompt);
    }
    // Gives the position of the value among the enum's cases, which is also its row in the combo
    // box filled by addPickers().
    auto indexOf = [](auto value) {
        auto cases = enumCases<decltype(value)>();
        return static_cast<int>(std::find(cases.begin(), cases.end(), value) - cases.begin());
    };
    framing_->setCurrentIndex(indexOf(s->framing));
    orientation_->setCurrentIndex(indexOf(s->orientation));
    sound_->setCurrentIndex(indexOf(s->audio.mode));
    setTextIfChanged(length_, FilmingRules::wholeSeconds(s->estimatedDurationSeconds) + " sec");
    // During a drag the knob belongs to the user; a refresh caused by one of its own steps must
    // not move it under the pointer. The label above still follows the stored value.
    if (!lengthSlider_->isSliderDown()) {
        // The knob follows the stored value without writing it back: a stored
        // 4.7 s stays 4.7 until the slider is moved.
        QSignalBlocker block(lengthSlider_);
        double stored = s->estimatedDurationSeconds;
        // The fraction is cut off after clamping: 0.4 gives 1, 4.7 gives 4 and 45 gives 30.
        // Infinity and not-a-number are sorted out first and give 1, because converting
        // not-a-number to an integer is undefined.
        lengthSlider_->setValue(std::isfinite(stored) ? static_cast<int>(std::clamp(stored, 1.0, 30.0)) : 1);
    }
    QString notes = s->notes ? qstr(s->notes->str()) : QString();
    if (notes_->toPlainText() != notes) {
        QSignalBlocker block(notes_);
        notes_->setPlainText(notes);
    }
}

// --- Workspace ------------------------------------------------------------------------

ShotPlanWorkspace::ShotPlanWorkspace(StudioModel& model, std::function<void(const Uuid&)> onOpenCamera, QWidget* parent)
    : QWidget(parent), model_(model), onOpenCamera_(std::move(onOpenCamera)) {
    // Builds the page from top to bottom, connects it to the session and the navigation, and then
    // fills it. The widgets must all exist before the first refresh(), and appeared() comes last
    // to choose a shot and scroll to it.
    setObjectName("plan.workspace");
    fillBackground(this, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(15);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(makePlainLabel("Filming Plan", systemFont(28, QFont::Bold), SystemColors::primaryText(), this));
    auto* subtitle = makePlainLabel("A practical shot list generated from your recipe and ready to refine.",
                                    textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* sync = new BrandButton("Sync with Recipe", "arrow.triangle.2.circlepath", BrandButton::Kind::bordered,
                                 BrasswickBrand::orange(), this);
    sync->setObjectName("plan.sync");
    connect(sync, &QAbstractButton::clicked, this, [this] { model_.filming().syncShotPlanWithRecipe(); });
    header->addWidget(sync, 0, Qt::AlignBottom);
    auto* more = new QToolButton(this);
    more->setObjectName("plan.more");
    more->setIcon(SymbolIcons::icon("ellipsis.circle", SystemColors::primaryText(), 20));
    more->setIconSize(QSize(20, 20));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    more->setToolTip("More plan actions");
    more->setAccessibleName("More plan actions");
    auto* moreMenu = new QMenu(more);
    QAction* rebuild =
        moreMenu->addAction(SymbolIcons::icon("arrow.clockwise", SystemColors::red()), "Rebuild Entire Shot List");
    rebuild->setObjectName("plan.rebuild");
    connect(rebuild, &QAction::triggered, this, &ShotPlanWorkspace::confirmRebuild);
    more->setMenu(moreMenu);
    header->addWidget(more, 0, Qt::AlignBottom);
    auto* add =
        new BrandButton("Add Shot", "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), this);
    add->setObjectName("plan.add");
    connect(add, &QAbstractButton::clicked, this, [this] {
        model_.filming().addShot();
        // Read after addShot(), so the list already has the new shot; it is taken to be the last
        // one, and selecting it opens its setup panel.
        const auto& shots = model_.session().project().shotPlan.shots;
        if (!shots.empty()) model_.navigation().setSelectedFilmingShotID(shots.back().id);
    });
    header->addWidget(add, 0, Qt::AlignBottom);
    column->addLayout(header);
    // Kept for fitSummary(), which subtracts the header's height from the room on the page.
    header_ = header;

    // 2. Metrics.
    summary_ = new QWidget(this);
    summary_->setObjectName("plan.summary");
    auto* metrics = new QHBoxLayout(summary_);
    metrics->setContentsMargins(0, 0, 0, 0);
    metrics->setSpacing(10);
    struct Tile {
        const char* title;
        const char* icon;
        QColor tint;
    };
    for (const Tile& tile : {Tile{"Shots", "camera.fill", BrasswickBrand::blue()},
                             Tile{"Captured", "checkmark.circle.fill", BrasswickBrand::green()},
                             Tile{"Remaining", "circle.dashed", SystemColors::orange()},
                             Tile{"Planned Footage", "timer", BrasswickBrand::purple()}}) {
        auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 10, summary_);
        box->setObjectName(QString("plan.metric.") + tile.title);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(11, 11, 11, 11);
        row->setSpacing(10);
        auto* icon = new SymbolView(tile.icon, tile.tint, 17, box);
        icon->setFixedSize(34, 34);
        icon->setTile(0.11, 8);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        QFont valueFont = textStyleFont(TextStyle::headline);
        auto* value = makePlainLabel(QString(), valueFont, SystemColors::primaryText(), box);
        value->setObjectName("plan.metric.value");
        texts->addWidget(value);
        texts->addWidget(
            makePlainLabel(tile.title, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), box));
        row->addLayout(texts);
        row->addStretch(1);
        // The tile's title is also the key under which refreshMetrics() finds the label. A title
        // changed here must be changed there too, or the lookup finds no label.
        metricValues_[tile.title] = value;
        metrics->addWidget(box, 1);
    }
    column->addWidget(summary_);

    // 3. The split view.
    auto* frame = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* split = new QSplitter(Qt::Horizontal, frame);
    split->setObjectName("plan.split");
    // Neither side can be dragged shut, so the minimum widths set below hold: 500 for the list and
    // 330 for the setup, which with the 1 pixel handle makes 831 pixels for the split.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->setStyleSheet("QSplitter::handle { background: #DCE4EA; }");
    list_ = new QScrollArea(split);
    list_->setObjectName("plan.list");
    list_->setAccessibleName("Shots");
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumWidth(500);
    listContent_ = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 0);
    list_->setWidget(listContent_);
    cardColumn_ = new QVBoxLayout(listContent_);
    cardColumn_->setContentsMargins(12, 12, 12, 12);
    cardColumn_->setSpacing(9);
    // The stretch takes up the space below the cards and keeps them at the top. It must stay the
    // last item; refreshCards() inserts at the shot's index and so in front of it.
    cardColumn_->addStretch(1);
    rightPane_ = new QWidget(split);
    rightPane_->setMinimumWidth(330);
    rightLayout_ = new QVBoxLayout(rightPane_);
    rightLayout_->setContentsMargins(0, 0, 0, 0);
    split->addWidget(list_);
    split->addWidget(rightPane_);
    // When the window grows the list takes the extra width, and the setup keeps its own until the
    // user drags the handle.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({620, 390});
    frameLayout->addWidget(split);
    column->addWidget(frame, 1);

    // Noted before the signal is connected, so the first project change is compared with the plan
    // the page was built from.
    projectID_ = model_.session().project().identity.id;
    shotCount_ = model_.session().project().shotPlan.shots.size();
    connect(&model_.session(), &ProjectSession::projectChanged, this, [this] {
        const ProductionProject& project = model_.session().project();
        // Another project, or a changed number of shots, checks the selection again and scrolls to
        // it. Editing a title or moving a shot leaves both as they are, so the list does not jump
        // while someone works in the panel.
        bool reset = project.identity.id != projectID_ || project.shotPlan.shots.size() != shotCount_;
        projectID_ = project.identity.id;
        shotCount_ = project.shotPlan.shots.size();
        // The cards are brought up to date before the reset, because the reset looks up the card
        // to scroll to.
        refresh();
        if (reset) resetSelectionAndScroll();
    });
    connect(&model_.navigation(), &ShellNavigation::selectedFilmingShotIDChanged, this, &ShotPlanWorkspace::refresh);
    refresh();
    appeared();
}

void ShotPlanWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSummary();
}

// Hides the row of totals when the window is too low, to leave the room to the shot list. With a
// page 700 high and a header of 60, the room is 700 - 24 - 24 - 60 - 15 = 577; FilmingRules
// decides from that and from the height of the row with its spacing.
void ShotPlanWorkspace::fitSummary() {
    const QLayout* column = layout();
    const QMargins margins = column->contentsMargins();
    const int spacing = column->spacing();
    const int room = height() - margins.top() - margins.bottom() - header_->sizeHint().height() - spacing;
    const bool shown = FilmingRules::planShowsSummary(room, summary_->sizeHint().height() + spacing);
    // isHidden() equal to shown means that the present state is the wrong one, so visibility is
    // touched just on a change. The room is worked out from the page's height, not from the
    // list's, so hiding the row does not alter the answer and cause flicker.
    if (summary_->isHidden() == shown) summary_->setVisible(shown);
}

// Null for a shot that has no card, such as one that has left the plan.
ShotPlanCard* ShotPlanWorkspace::card(const Uuid& shotID) const {
    auto it = cards_.find(shotID);
    return it == cards_.end() ? nullptr : it->second;
}

void ShotPlanWorkspace::appeared() { resetSelectionAndScroll(); }

void ShotPlanWorkspace::refresh() {
    refreshMetrics();
    refreshCards();
    refreshSetup();
}

void ShotPlanWorkspace::refreshMetrics() {
    FilmingRules::PlanMetrics m = FilmingRules::planMetrics(model_.session().project());
    setTextIfChanged(metricValues_["Shots"], QString::number(m.shots));
    setTextIfChanged(metricValues_["Captured"], QString::number(m.captured));
    setTextIfChanged(metricValues_["Remaining"], QString::number(m.remaining));
    setTextIfChanged(metricValues_["Planned Footage"], m.plannedFootage);
}

// Matches the cards to the plan by shot ID. Cards still needed move from cards_ to kept, new shots
// get new cards, and what is left in cards_ at the end belongs to shots that are gone. Reusing a
// card keeps its keyboard focus and an open menu.
void ShotPlanWorkspace::refreshCards() {
    const auto& shots = model_.session().project().shotPlan.shots;
    const auto& selected = model_.navigation().selectedFilmingShotID();
    std::map<Uuid, ShotPlanCard*> kept;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        ShotPlanCard* card = nullptr;
        if (auto it = cards_.find(shot.id); it != cards_.end()) {
            card = it->second;
            cards_.erase(it);
        } else {
            card = new ShotPlanCard(model_, listContent_);
            // The ID is copied for the click handler, which outlives the reference into the plan.
            // The card's place is not captured, so a click still finds the right shot after a
            // move.
            Uuid id = shot.id;
            connect(card, &QAbstractButton::clicked, this,
                    [this, id] { model_.navigation().setSelectedFilmingShotID(id); });
        }
        card->setShot(shot, static_cast<int>(i) + 1, selected && *selected == shot.id, i > 0, i + 1 < shots.size());
        // Cards keep their widgets; only their place in the column follows the plan.
        if (cardColumn_->indexOf(card) != static_cast<int>(i)) {
            cardColumn_->removeWidget(card);
            cardColumn_->insertWidget(static_cast<int>(i), card);
        }
        card->show();
        kept[shot.id] = card;
    }
    // The card is hidden at once but destroyed later, because the deletion can come from its own
    // menu, whose handler may still be running.
    for (auto& [id, card] : cards_) {
        cardColumn_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    cards_ = std::move(kept);
}

// Shows the panel for the selected shot, or the empty state when nothing is selected or the
// selected shot is not in the plan.
void ShotPlanWorkspace::refreshSetup() {
    const auto& selected = model_.navigation().selectedFilmingShotID();
    bool present = selected && FilmingRules::shotIndex(model_.session().project(), *selected).has_value();
    // The panel for this shot listens to the session itself, so it needs nothing here. Building it
    // again on each change would take the focus and the cursor away in the middle of typing.
    if (present && setup_ && setup_->shotID() == *selected) return;
    if (setup_) {
        setup_->hide();
        setup_->deleteLater();
        setup_ = nullptr;
    }
    if (present) {
        if (emptyState_) emptyState_->hide();
        Uuid id = *selected;
        // A function that does nothing stands in when the page was given no camera handler,
        // because buildFooter() leaves the button out for an empty one. The ID is copied, as the
        // selection may have changed by the time of the click.
        std::function<void()> open;
        if (onOpenCamera_)
            open = [this, id] { onOpenCamera_(id); };
        else
            open = [] {};
        setup_ = new ModernShotSetupPanel(model_, id, open, rightPane_);
        rightLayout_->addWidget(setup_);
        return;
    }
    // Built the first time it is needed and then kept, so later it is just shown or hidden.
    if (!emptyState_) {
        emptyState_ = new QWidget(rightPane_);
        emptyState_->setObjectName("plan.setup.empty");
        auto* column = new QVBoxLayout(emptyState_);
        column->addStretch(1);
        auto* view =
            new ContentUnavailableView("camera", "Select a shot", "Choose a shot to refine its setup.", emptyState_);
        view->setFixedWidth(300);
        column->addWidget(view, 0, Qt::AlignHCenter);
        column->addStretch(1);
        rightLayout_->addWidget(emptyState_);
    }
    emptyState_->show();
}

// Keeps a selection that is still in the plan, replaces any other by the first shot, and clears it
// when the plan is empty. Then it scrolls the list to the selected card.
void ShotPlanWorkspace::resetSelectionAndScroll() {
    const auto& shots = model_.session().project().shotPlan.shots;
    std::optional<Uuid> first = shots.empty() ? std::nullopt : std::optional<Uuid>(shots.front().id);
    const auto& selected = model_.navigation().selectedFilmingShotID();
    bool present = selected && FilmingRules::shotIndex(model_.session().project(), *selected).has_value();
    if (!present) model_.navigation().setSelectedFilmingShotID(first);
    // Read again after the possible change above. Without a target the plan is empty and there is
    // nothing to scroll to.
    std::optional<Uuid> target = model_.navigation().selectedFilmingShotID();
    if (!target) target = first;
    if (!target) return;
    QPointer<ShotPlanWorkspace> self(this);
    Uuid id = *target;
    // Put off to the next turn of the event loop, since new cards have no position yet. By then
    // the page or the card may be gone, so both are checked, and the card is looked up by its ID
    // instead of being held by pointer.
    QTimer::singleShot(0, this, [self, id] {
        if (!self) return;
        ShotPlanCard* card = self->card(id);
        if (!card) return;
        // Makes the layout place the cards now, so that y() below is current. The 12 is the
        // column's top margin: the first card lies at y = 12 and scrolls the list to 0.
        self->listContent_->layout()->activate();
        self->list_->verticalScrollBar()->setValue(card->y() - 12);
    });
}

// Asks before the plan is replaced. The question is opened without blocking, so this method
// returns at once and the rebuild happens in the click handler of its button.
void ShotPlanWorkspace::confirmRebuild() {
    // A second request while the question is still open does nothing, so two boxes cannot stand on
    // top of each other.
    if (confirmation_) return;
    auto* box = new QMessageBox(window());
    box->setObjectName("plan.rebuildConfirmation");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Rebuild the entire shot list?");
    box->setTextFormat(Qt::PlainText);
    box->setText("Rebuild the entire shot list?");
    box->setInformativeText(
        "This replaces customised shot setups. Recorded media files are retained, but their old "
        "shot links may no longer appear in the new plan. Use Sync with Recipe for normal updates.");
    QPushButton* rebuild = box->addButton("Rebuild Shot List", QMessageBox::DestructiveRole);
    rebuild->setObjectName("plan.rebuildConfirmation.rebuild");
    QPushButton* cancel = box->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("plan.rebuildConfirmation.cancel");
    // Return and Escape both lead to Cancel; replacing the plan takes a deliberate click on the
    // other button.
    box->setDefaultButton(cancel);
    // The box belongs to the window and not to this page, so it can outlive the page.
    QPointer<ShotPlanWorkspace> self(this);
    connect(rebuild, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // The rebuild comes first and the list is read after it, since the old selection may name
        // a shot that is no longer in the plan. The first new shot is selected, or none if the
        // plan came out empty.
        self->model_.filming().rebuildShotPlan();
        const auto& shots = self->model_.session().project().shotPlan.shots;
        self->model_.navigation().setSelectedFilmingShotID(shots.empty() ? std::nullopt
                                                                         : std::optional<Uuid>(shots.front().id));
    });
    confirmation_ = box;
    box->open();
}

}  // namespace ovenquill

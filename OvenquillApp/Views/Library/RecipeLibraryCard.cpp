/*
 * Builds the library card of a project and keeps it in step with a snapshot of its entry. The
 * constructor lays out the fixed widgets, connects the actions and leaves the changing parts to
 * refresh(), which derives texts, stage, seal and publish button from the stored entry. Actions go
 * to the model and do not edit that entry; the card follows when setEntry() brings a new snapshot.
 * The marks of the open project depend on the session as well, so refreshCurrent() also runs when
 * its project URL changes.
 */
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Library/LibraryPresentation.h"
#include "OvenquillApp/Views/Library/LibraryCardLayout.h"
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The green seal of a published project: a check in a green disc on a
// white disc with a soft shadow.
class PublishedSeal : public QWidget {
public:
    explicit PublishedSeal(QWidget* parent) : QWidget(parent) {
        setObjectName("library.card.published");
        setFixedSize(54, 56);
        setAccessibleName("Published");
        setToolTip(QString::fromUtf8("Published — recorded automatically after export or marked by you"));
        setProperty("symbol", "checkmark.circle.fill");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Disc and shadow fit the fixed 54 × 56: the widest shadow grows by 2 px and drops by 2,
        // so it spans x 1 to 53 and ends at y 54.
        QRectF disc(3, 2, 48, 48);
        for (int i = 4; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            // Four overlapping ellipses of alpha 16 add up to about 23 % black where they cover
            // each other, and thin out to a single one at the rim.
            painter.setBrush(QColor(0, 0, 0, 16));
            painter.drawEllipse(disc.translated(0, 2).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
        }
        painter.setBrush(Qt::white);
        painter.drawEllipse(disc);
        painter.setBrush(BrasswickBrand::green());
        painter.drawEllipse(disc.adjusted(3, 3, -3, -3));
        QPen pen(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPointF c = disc.center();
        QPainterPath check;
        check.moveTo(c + QPointF(-9.5, 0.5));
        check.lineTo(c + QPointF(-3, 7));
        check.lineTo(c + QPointF(10, -7));
        painter.drawPath(check);
    }
};

BrandButton* footerButton(const QString& title, const QString& symbol, const QColor& tint, const QString& name,
                          QWidget* parent) {
    auto* button = new BrandButton(title, symbol, BrandButton::Kind::borderless, tint, parent);
    button->setObjectName(name);
    button->setTitleFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(22);
    return button;
}

// The title names what a press will do, not the present state. refresh() also compares it with the
// button's title to find out whether the button is out of date.
QString publishTitle(bool published) { return published ? "Mark as Unpublished" : "Mark as Published"; }
QString publishSymbol(bool published) { return published ? "arrow.uturn.backward" : "checkmark.circle"; }

}  // namespace

RecipeLibraryCard::RecipeLibraryCard(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent)
    : ButtonBox(parent), model_(model), entry_(entry), now_([] { return Date::now(); }) {
    setObjectName("library.card");

    // 1. The picture with its overlays.
    artwork_ = new RecipeCardArtwork(model_, entry_, this);
    openBadge_ = new CapsuleBadge("OPEN", QString(), textStyleFont(TextStyle::caption2, QFont::Bold), Qt::white,
                                  BrasswickBrand::orange(), 8, 5, artwork_);
    openBadge_->setObjectName("library.card.open");
    openBadge_->setLetterSpacing(0.6);

    auto* menu = new QMenu(this);
    menu->setObjectName("library.card.actions");
    QAction* open =
        menu->addAction(SymbolIcons::icon("arrow.right.circle", SystemColors::primaryText()), "Open Recipe");
    open->setObjectName("library.card.menu.open");
    QAction* reveal = menu->addAction(SymbolIcons::icon("folder", SystemColors::primaryText()), "Show in File Manager");
    reveal->setObjectName("library.card.menu.reveal");
    menu->addSeparator();
    publishAction_ = menu->addAction(QString());
    publishAction_->setObjectName("library.card.menu.publish");

    // 2. The text block.
    LibraryCardLayout layout = layOutLibraryCard(this, artwork_, openBadge_, menu, "library.card", "description", 7);
    seal_ = new PublishedSeal(artwork_);
    ButtonBox::passClicksThrough(seal_);
    layout.overlay->addWidget(seal_, 1, 1, Qt::AlignBottom | Qt::AlignRight);
    QWidget* text = layout.text;
    QVBoxLayout* textColumn = layout.textColumn;
    title_ = layout.title;
    description_ = layout.detail;
    auto* stageRow = new QHBoxLayout;
    stageRow->setSpacing(8);
    // The empty text and plain colours are only a start: refresh() sets the stage's label, symbol
    // and tint.
    stage_ = new CapsuleBadge(QString(), QString(), textStyleFont(TextStyle::caption, QFont::DemiBold), Qt::black,
                              Qt::transparent, 9, 5, text);
    stage_->setObjectName("library.card.stage");
    ButtonBox::passClicksThrough(stage_);
    stageRow->addWidget(stage_);
    stageRow->addStretch(1);
    modified_ = new ElidedLabel(QString(), textStyleFont(TextStyle::caption2), SystemColors::secondaryText(), text);
    modified_->setObjectName("library.card.modified");
    modified_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ButtonBox::passClicksThrough(modified_);
    stageRow->addWidget(modified_);
    textColumn->addLayout(stageRow);
    textColumn->addSpacing(2);
    auto* divider = new Divider(BrasswickBrand::border(), text);
    ButtonBox::passClicksThrough(divider);
    textColumn->addWidget(divider);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    // Kept so that refresh() can insert the publish button at index 0, above the two buttons added
    // here.
    buttons_ = buttons;
    auto* archive =
        footerButton("Archive Project", "archivebox", SystemColors::primaryText(), "library.card.archive", text);
    buttons->addWidget(archive);
    auto* remove =
        footerButton(QString::fromUtf8("Remove Recipe…"), "trash", SystemColors::red(), "library.card.remove", text);
    buttons->addWidget(remove);
    textColumn->addLayout(buttons);

    // Every action goes to the model with the entry shown when it is chosen.
    StudioModel* m = &model_;
    connect(this, &QAbstractButton::clicked, this, [this, m] { m->session().openProject(entry_.url); });
    connect(open, &QAction::triggered, this, [this, m] { m->session().openProject(entry_.url); });
    connect(reveal, &QAction::triggered, this, [this, m] { m->revealInFileManager(entry_.url); });
    auto togglePublished = [this, m] {
        // A copy, because the model call may lead back to setEntry(), which overwrites entry_
        // while the call still uses its argument. The flag passed is the opposite of the one
        // shown.
        RecipeLibraryEntry entry = entry_;
        m->library().setLibraryPublished(!entry.hasPublishedExport, entry);
    };
    // Stored because refresh() connects it anew to each publish button it creates.
    togglePublished_ = togglePublished;
    connect(publishAction_, &QAction::triggered, this, togglePublished);
    connect(archive, &QAbstractButton::clicked, this, [this, m] {
        RecipeLibraryEntry entry = entry_;
        m->library().archiveLibraryEntry(entry);
    });
    connect(remove, &QAbstractButton::clicked, this, &RecipeLibraryCard::confirmRemove);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &RecipeLibraryCard::refreshCurrent);

    // Comes last, since it needs the labels, the badges, buttons_ and togglePublished_ set up
    // above.
    refresh();
}

// The function is called at once by refresh() and again at each later one, so it must not be
// empty.
void RecipeLibraryCard::setNow(std::function<Date()> now) {
    now_ = std::move(now);
    refresh();
}

void RecipeLibraryCard::setEntry(const RecipeLibraryEntry& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    artwork_->setEntry(entry_);
    refresh();
}

bool RecipeLibraryCard::isCurrent() const {
    return library::isCurrentPackage(model_.session().projectURL(), entry_.url);
}

void RecipeLibraryCard::refresh() {
    const Recipe& recipe = entry_.project.recipe;
    QString title = qstr(recipe.title.str());
    title_->setText(title);
    description_->setText(library::cardDescription(recipe));
    DashboardStage stage = library::cardStage(entry_);
    QColor tint = dashboardStageTint(stage);
    stage_->set(dashboardStageLabel(stage), dashboardStageSymbol(stage), tint, withOpacity(tint, 0.12));
    stage_->setProperty("stage", dashboardStageLabel(stage));
    modified_->setText(library::relativeTimeText(entry_.project.identity.modifiedAt, now_()));
    bool published = entry_.hasPublishedExport;
    seal_->setVisible(published);
    // The button is rebuilt only when its title would change, so an ordinary refresh keeps the
    // same widget.
    if (!publish_ || publish_->title() != publishTitle(published)) {
        // A button's face is made with its title: the toggle is replaced.
        if (publish_) {
            // The refresh can come from this button's own click, through the model and setEntry(),
            // so deleting it at once could destroy the sender during its signal. It is hidden now
            // and deleted later by the event loop.
            publish_->hide();
            publish_->deleteLater();
        }
        publish_ = footerButton(publishTitle(published), publishSymbol(published), BrasswickBrand::green(),
                                "library.card.publish", this);
        connect(publish_, &QAbstractButton::clicked, this, togglePublished_);
        buttons_->insertWidget(0, publish_);
    }
    publishAction_->setText(publishTitle(published));
    publishAction_->setIcon(SymbolIcons::icon(publishSymbol(published), SystemColors::primaryText()));
    setText(title);
    // The accessible name adds the stage, which is otherwise shown only by a separate badge.
    setAccessibleName(title + ", " + dashboardStageLabel(stage));
    refreshCurrent();
}

// Separate from refresh() because opening another project changes these marks without a new entry.
// The open project's card gets a 1.5 px orange stroke in place of the 1 px border, and its badge
// is shown.
void RecipeLibraryCard::refreshCurrent() {
    bool current = isCurrent();
    openBadge_->setVisible(current);
    setStroke(current ? withOpacity(BrasswickBrand::orange(), 0.65) : BrasswickBrand::border(), current ? 1.5 : 1);
    setProperty("isCurrent", current);
}

void RecipeLibraryCard::confirmRemove() {
    // One box at a time: a QPointer turns null when its box is destroyed, so a later press can
    // open a new one.
    if (confirmation_) return;
    StudioModel* m = &model_;
    // The choices hold the model pointer and a copy of the entry, not the card, so they act on the
    // entry the box was opened for even if the card has a newer snapshot by then.
    RecipeLibraryEntry entry = entry_;
    confirmation_ =
        openConfirmation(this, "library.card.removeConfirmation",
                         library::removeConfirmationTitle(entry.project.recipe), library::removeConfirmationMessage,
                         {{"Remove from Library", "confirmation.removeFromLibrary", QMessageBox::AcceptRole,
                           [m, entry] { m->library().removeLibraryEntry(entry); }},
                          {"Move Project & Recordings to Trash", "confirmation.trash", QMessageBox::DestructiveRole,
                           [m, entry] { m->library().moveLibraryEntryToTrash(entry); }},
                          {"Cancel", "confirmation.cancel", QMessageBox::RejectRole, {}}});
}

}  // namespace ovenquill

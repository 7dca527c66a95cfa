/*
 * Shows an archived recipe project as a library card and, on request, as a read-only sheet with
 * its ingredients and method. The card keeps its own copy of the entry; setEntry() replaces it,
 * and refresh() writes the card's texts from it again. The sheet is built once from the entry it
 * is given and does not follow later changes to the card. Restoring, showing the folder and moving
 * to the trash all go through the StudioModel, which both card and sheet reach by plain pointer or
 * reference, so it must outlive them.
 */
#include "OvenquillApp/Views/Library/ArchivedRecipeLibraryCard.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Library/LibraryPresentation.h"
#include "OvenquillApp/Views/Library/LibraryCardLayout.h"
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

void reveal(StudioModel& model, const std::filesystem::path& url) { model.revealInFileManager(url); }

// A circle of the brand orange with a step number in white.
class StepNumber : public QWidget {
public:
    // The fixed square keeps the ellipse in paintEvent() a true circle, whatever room the row's
    // layout has to give.
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The disc is filled without an outline; the pen has to be set again below, because
        // drawText() draws with the pen and would show nothing under Qt::NoPen.
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrasswickBrand::orange());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(textStyleFont(TextStyle::caption, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// With word wrap on, the label's height depends on its width. The expanding horizontal policy lets
// it claim the free width of its row, so long text breaks into as few lines as possible.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = makePlainLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// A titled read-only section: the symbol and title, then the content in a
// light rounded box.
QWidget* readOnlySection(const QString& title, const QString& symbol, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new SymbolView(symbol, SystemColors::primaryText(), 14, box);
    icon->setFixedSize(16, 16);
    heading->addWidget(icon);
    heading->addWidget(makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), box));
    heading->addStretch(1);
    column->addLayout(heading);
    auto* panel = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 10, box);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(14, 14, 14, 14);
    panelColumn->setSpacing(9);
    // ingredientList() and methodList() return widgets without a parent. From here the panel owns
    // the content and deletes it along with itself.
    content->setParent(panel);
    panelColumn->addWidget(content);
    column->addWidget(panel);
    return box;
}

}  // namespace

// --- Preview ---------------------------------------------------------------------

namespace {

// The card's artwork beside the summary, the read-only note and the
// package's folder.
QLayout* archivedOverview(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* content) {
    const Recipe& recipe = entry.project.recipe;
    // The returned layout has no parent yet, while its widgets already belong to content. The
    // caller therefore has to add it to the layout of that same widget.
    auto* overview = new QHBoxLayout;
    overview->setSpacing(18);
    auto* artwork = new RecipeCardArtwork(model, entry, content);
    artwork->setFixedSize(230, 150);
    artwork->setCornerRadius(12, true);
    overview->addWidget(artwork, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(10);
    auto* summary = wrappingLabel(library::archivedSummary(recipe), textStyleFont(TextStyle::body),
                                  SystemColors::secondaryText(), content);
    summary->setObjectName("library.archivedPreview.summary");
    facts->addWidget(summary);
    auto* lock = new QHBoxLayout;
    lock->setSpacing(6);
    auto* lockIcon = new SymbolView("lock.fill", SystemColors::primaryText(), 12, content);
    lockIcon->setFixedSize(14, 14);
    lock->addWidget(lockIcon);
    lock->addWidget(makePlainLabel("Read-only while archived", textStyleFont(TextStyle::callout, QFont::DemiBold),
                                   SystemColors::primaryText(), content));
    lock->addStretch(1);
    facts->addLayout(lock);
    QFont mono = textStyleFont(TextStyle::caption);
    mono.setFamily("monospace");
    // The style hint steers Qt to a fixed-pitch font when no family called "monospace" is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    auto* path = wrappingLabel(library::containingFolderPath(entry.url), mono, SystemColors::secondaryText(), content);
    path->setObjectName("library.archivedPreview.path");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addWidget(path);
    // The spare height goes below the path, so the facts start level with the top of the artwork
    // when they are shorter than its 150 pixels.
    facts->addStretch(1);
    // The facts take all the width the artwork leaves: 760 for the sheet, less margins of 22 on
    // both sides, 230 for the artwork and 18 of spacing, gives at most 468 pixels, and less once a
    // vertical scroll bar takes room.
    overview->addLayout(facts, 1);
    return overview;
}

QWidget* ingredientList(const Recipe& recipe) {
    auto* ingredients = new QWidget;
    auto* ingredientColumn = new QVBoxLayout(ingredients);
    ingredientColumn->setContentsMargins(0, 0, 0, 0);
    ingredientColumn->setSpacing(9);
    // An empty list still gets one line, so the section's box never appears blank; the loop below
    // then adds nothing.
    if (recipe.ingredients.empty()) {
        ingredientColumn->addWidget(makePlainLabel("No ingredients", textStyleFont(TextStyle::body),
                                                   SystemColors::secondaryText(), ingredients));
    }
    for (const Ingredient& ingredient : recipe.ingredients) {
        auto* line = wrappingLabel(qstr(ingredient.structuredDisplayText()), textStyleFont(TextStyle::body),
                                   SystemColors::primaryText(), ingredients);
        // The ingredient lines all carry the same object name, so findChildren() is needed to
        // reach every one of them; findChild() returns a single match.
        line->setObjectName("library.archivedPreview.ingredient");
        ingredientColumn->addWidget(line);
    }
    return ingredients;
}

// The steps of every method section, numbered on from one.
QWidget* methodList(const Recipe& recipe) {
    auto* method = new QWidget;
    auto* methodColumn = new QVBoxLayout(method);
    methodColumn->setContentsMargins(0, 0, 0, 0);
    methodColumn->setSpacing(9);
    // The counter sits outside both loops, so a new section does not restart it: sections of three
    // and two steps are numbered 1 to 3 and 4 to 5.
    int number = 0;
    for (const InstructionSection& section : recipe.instructionSections) {
        for (const InstructionStep& step : section.steps) {
            auto* row = new QHBoxLayout;
            row->setSpacing(9);
            // The increment comes before use, so the first step shows 1, and the "number" property
            // below gets the same value. Top alignment keeps the circle beside the first line of a
            // step that wraps.
            row->addWidget(new StepNumber(++number, method), 0, Qt::AlignTop);
            auto* text = wrappingLabel(qstr(step.text.str()), textStyleFont(TextStyle::body),
                                       SystemColors::primaryText(), method);
            text->setObjectName("library.archivedPreview.step");
            text->setProperty("number", number);
            row->addWidget(text, 1);
            methodColumn->addLayout(row);
        }
    }
    // The counter is still zero both when there are no sections and when the sections hold no
    // steps. Testing only for an empty section list would miss the second case.
    if (number == 0) {
        methodColumn->addWidget(
            makePlainLabel("No method steps", textStyleFont(TextStyle::body), SystemColors::secondaryText(), method));
    }
    return method;
}

}  // namespace

ArchivedProjectPreview::ArchivedProjectPreview(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent)
    : QDialog(parent) {
    setObjectName("library.archivedPreview");
    setWindowTitle("Archived Project");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself when it closes, so nobody has to free it, and no plain pointer to
    // it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(760, 670);
    fillBackground(this, Qt::white);
    const Recipe& recipe = entry.project.recipe;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 22, 22, 22);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(3);
    auto* eyebrow = new QHBoxLayout;
    eyebrow->setSpacing(5);
    auto* eyebrowIcon = new SymbolView("archivebox.fill", SystemColors::secondaryText(), 12, this);
    eyebrowIcon->setFixedSize(14, 14);
    eyebrow->addWidget(eyebrowIcon);
    eyebrow->addWidget(makePlainLabel("Archived Project", textStyleFont(TextStyle::caption, QFont::DemiBold),
                                      SystemColors::secondaryText(), this));
    eyebrow->addStretch(1);
    headerText->addLayout(eyebrow);
    auto* title =
        makePlainLabel(qstr(recipe.title.str()), systemFont(25, QFont::Bold), SystemColors::primaryText(), this);
    title->setObjectName("library.archivedPreview.title");
    headerText->addWidget(title);
    header->addLayout(headerText, 1);
    auto* done = new BrandButton("Done", QString(), BrandButton::Kind::bordered, SystemColors::primaryText(), this);
    done->setObjectName("library.archivedPreview.done");
    // reject() ends in QDialog::done(), which honours WA_DeleteOnClose just as close() does, so
    // this button also frees the sheet.
    connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(done, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    // 2. The read-only recipe.
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which makes the labels wrap. Without this,
    // wide text could be cut off, as the horizontal scroll bar is turned off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(22, 22, 22, 22);
    body->setSpacing(20);

    body->addLayout(archivedOverview(model, entry, content));
    body->addWidget(readOnlySection("Ingredients", "carrot.fill", ingredientList(recipe), content));
    body->addWidget(readOnlySection("Method", "list.number", methodList(recipe), content));
    body->addStretch(1);
    // The content's layout must be in place before this call; QScrollArea does not show a widget
    // whose layout is added later.
    scroll->setWidget(content);
    // The scroll area is the only stretching item in the column, so it gets the height of the
    // fixed 670 that header, dividers and footer leave over. Long recipes scroll while the buttons
    // stay in view.
    column->addWidget(scroll, 1);

    // 3. Footer.
    column->addWidget(new Divider(BrasswickBrand::border(), this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    auto* showFolder = new BrandButton("Show in File Manager", "folder", BrandButton::Kind::bordered,
                                       SystemColors::primaryText(), this);
    showFolder->setObjectName("library.archivedPreview.reveal");
    footer->addWidget(showFolder);
    footer->addStretch(1);
    auto* restore = new BrandButton("Restore to Library", "arrow.uturn.backward", BrandButton::Kind::borderedProminent,
                                    BrasswickBrand::orange(), this);
    restore->setObjectName("library.archivedPreview.restore");
    footer->addWidget(restore);
    column->addLayout(footer);

    StudioModel* m = &model;
    // The handlers run long after the constructor has returned, so they hold copies of the url and
    // the entry instead of the caller's reference.
    std::filesystem::path url = entry.url;
    connect(showFolder, &QAbstractButton::clicked, this, [m, url] { reveal(*m, url); });
    connect(restore, &QAbstractButton::clicked, this, [this, m, entry] {
        // The sheet closes first, then the project is restored.
        close();
        // The zero timer runs the restore on a later pass of the event loop. Its context is the
        // model and it captures nothing of the sheet, because the sheet may be gone by then; with
        // the sheet as context, its deletion would cancel the call.
        QTimer::singleShot(0, m, [m, entry] { m->library().restoreArchivedLibraryEntry(entry); });
    });
}

// --- Card ------------------------------------------------------------------------

ArchivedRecipeLibraryCard::ArchivedRecipeLibraryCard(StudioModel& model, const RecipeLibraryEntry& entry,
                                                     QWidget* parent)
    : ButtonBox(parent), model_(model), entry_(entry) {
    setObjectName("library.archivedCard");
    setStroke(BrasswickBrand::border());

    artwork_ = new RecipeCardArtwork(model_, entry_, this);
    artwork_->setDesaturated(true);
    auto* badge = new CapsuleBadge("ARCHIVED", "archivebox.fill", textStyleFont(TextStyle::caption2, QFont::Bold),
                                   Qt::white, withOpacity(BrasswickBrand::charcoal(), 0.88), 8, 5, artwork_);
    badge->setObjectName("library.archivedCard.badge");
    badge->setLetterSpacing(0.6);
    auto* menu = new QMenu(this);
    QAction* details =
        menu->addAction(SymbolIcons::icon("doc.text.magnifyingglass", SystemColors::primaryText()), "View Details");
    details->setObjectName("library.card.menu.details");
    QAction* restore = menu->addAction(SymbolIcons::icon("arrow.uturn.backward.circle", SystemColors::primaryText()),
                                       "Restore to Library");
    restore->setObjectName("library.card.menu.restore");
    QAction* revealAction =
        menu->addAction(SymbolIcons::icon("folder", SystemColors::primaryText()), "Show in File Manager");
    revealAction->setObjectName("library.card.menu.reveal");
    menu->addSeparator();
    QAction* trash = menu->addAction(SymbolIcons::icon("trash", SystemColors::red()),
                                     QString::fromUtf8("Move Project & Recordings to Trash…"));
    trash->setObjectName("library.card.menu.trash");

    // This call supplies the title and detail labels, so it has to come before refresh(), which
    // writes to both.
    LibraryCardLayout layout = layOutLibraryCard(this, artwork_, badge, menu, "library.archivedCard", "detail", 8);
    QWidget* text = layout.text;
    title_ = layout.title;
    detail_ = layout.detail;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* view = new BrandButton("View Details", "eye", BrandButton::Kind::bordered, SystemColors::primaryText(), text);
    view->setObjectName("library.archivedCard.details");
    view->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    buttons->addWidget(view);
    auto* restoreButton = new BrandButton("Restore", "arrow.uturn.backward", BrandButton::Kind::borderedProminent,
                                          BrasswickBrand::orange(), text);
    restoreButton->setObjectName("library.archivedCard.restore");
    restoreButton->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    buttons->addWidget(restoreButton);
    buttons->addStretch(1);
    layout.textColumn->addLayout(buttons);

    StudioModel* m = &model_;
    auto restoreEntry = [this, m] {
        // The local copy stays valid for the whole call, even if restoring leads to setEntry() or
        // to the deletion of this card; a reference to entry_ would not.
        RecipeLibraryEntry e = entry_;
        m->library().restoreArchivedLibraryEntry(e);
    };
    // The whole card acts as a button. A click on one of the inner buttons is handled by that
    // button and does not reach the card, so Restore does not open the details as well.
    connect(this, &QAbstractButton::clicked, this, &ArchivedRecipeLibraryCard::showDetails);
    connect(view, &QAbstractButton::clicked, this, &ArchivedRecipeLibraryCard::showDetails);
    connect(details, &QAction::triggered, this, &ArchivedRecipeLibraryCard::showDetails);
    connect(restoreButton, &QAbstractButton::clicked, this, restoreEntry);
    connect(restore, &QAction::triggered, this, restoreEntry);
    // The url is read at the moment of the click, so the action follows an entry replaced by
    // setEntry().
    connect(revealAction, &QAction::triggered, this, [this, m] { reveal(*m, entry_.url); });
    connect(trash, &QAction::triggered, this, &ArchivedRecipeLibraryCard::confirmTrash);
    // The first fill calls refresh() directly, since setEntry() would return early for the entry
    // the card already holds.
    refresh();
}

// An equal entry changes nothing, which spares the artwork and labels needless updates. The
// artwork is given the new entry separately because refresh() only touches texts. A sheet or trash
// question that is already open keeps the entry it started with.
void ArchivedRecipeLibraryCard::setEntry(const RecipeLibraryEntry& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    artwork_->setEntry(entry_);
    refresh();
}

void ArchivedRecipeLibraryCard::refresh() {
    QString title = qstr(entry_.project.recipe.title.str());
    title_->setText(title);
    detail_->setText(library::archivedCardLine(entry_.project));
    setText(title);
    // A recipe titled "Plum Tart" is announced as "Plum Tart, Archived", so the archived state is
    // also available to screen readers, not just through the badge.
    setAccessibleName(title + ", Archived");
}

void ArchivedRecipeLibraryCard::showDetails() {
    // While a sheet from this card is still there, further clicks are ignored, so the button, the
    // menu and the card itself cannot stack up several.
    if (preview_) return;
    // The parent is the top-level window, not the card. The sheet is modal to that window and can
    // outlive the card, as its handlers do not refer to it.
    preview_ = new ArchivedProjectPreview(model_, entry_, window());
    // open() returns at once; the sheet lives on after this method and reports through its own
    // buttons.
    preview_->open();
}

void ArchivedRecipeLibraryCard::confirmTrash() {
    if (confirmation_) return;
    StudioModel* m = &model_;
    // The title of the question and the handler use this one copy, so the project that is named is
    // the one that gets moved, even if setEntry() changes the card while the question is open.
    RecipeLibraryEntry entry = entry_;
    confirmation_ =
        openConfirmation(this, "library.archivedCard.trashConfirmation",
                         library::trashConfirmationTitle(entry.project.recipe), library::trashConfirmationMessage,
                         {{"Move Project & Recordings to Trash", "confirmation.trash", QMessageBox::DestructiveRole,
                           [m, entry] { m->library().moveLibraryEntryToTrash(entry); }},
                          {"Cancel", "confirmation.cancel", QMessageBox::RejectRole, {}}});
}

}  // namespace ovenquill

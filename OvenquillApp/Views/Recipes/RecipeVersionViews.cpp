/*
 * Shows whether a recipe is ready to film and keeps its saved versions, in a bar and two
 * window-modal sheets. The widgets hold no recipe data of their own: a button calls the model's
 * recipe actions, and the session's projectChanged signal brings the widgets up to date through
 * refresh() or reconcile(). Constructors build the fixed parts and end with that same call, which
 * fills in whatever depends on the project. Restoring and deleting a version first ask in a
 * message box, and the one open at the time is held in confirmation_.
 */
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/DashboardStageBadge.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

// Translates the model's readiness state into the look that the presentation rules take. The
// switch has no default, so a compiler can warn when a state is added. The return after it covers
// a value outside the enum.
ReadinessLook readinessLook(RecipeActions::RecipeReadinessState state) {
    switch (state) {
        case RecipeActions::RecipeReadinessState::draft:
            return ReadinessLook::draft;
        case RecipeActions::RecipeReadinessState::readyToFilm:
            return ReadinessLook::readyToFilm;
        case RecipeActions::RecipeReadinessState::updatedDraft:
            return ReadinessLook::updatedDraft;
    }
    return ReadinessLook::draft;
}

// Starts from the readiness look and, once the recipe is past readiness, lets the dashboard stage
// take over the capsule. For a recipe in editing whose readiness is updatedDraft, the capsule
// shows the editing stage's text, symbol and colour, while the explanation and the button stay
// those of updatedDraft.
ReadinessPresentation readinessBarPresentation(const RecipeStatus& status) {
    ReadinessPresentation look = readinessPresentation(readinessLook(status.readiness));
    switch (status.stage) {
        // Up to filming the capsule speaks for readiness itself, so nothing is replaced.
        case DashboardStage::draft:
        case DashboardStage::readyToFilm:
            break;
        case DashboardStage::filming:
        case DashboardStage::editing:
        case DashboardStage::published:
            look.capsuleText = dashboardStageLabel(status.stage);
            look.symbol = dashboardStageSymbol(status.stage);
            look.colour = dashboardStageTint(status.stage);
            break;
    }
    return look;
}

// --- Bar --------------------------------------------------------------------------------------

RecipeReadinessBar::RecipeReadinessBar(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("readiness.bar");
    fillBackground(this, Qt::white);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(24, 9, 24, 9);
    row_->setSpacing(12);
    // The symbol and colour given here are placeholders; refresh() sets the real ones before the
    // constructor ends.
    capsule_ = new TintedCapsule("doc.text", {}, SystemColors::orange(), 0.11,
                                 textStyleFont(TextStyle::callout, QFont::DemiBold), QMargins(11, 6, 11, 6), this);
    capsule_->setObjectName("readiness.capsule");
    row_->addWidget(capsule_);
    explanation_ = new ElidedLabel({}, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    explanation_->setObjectName("readiness.explanation");
    // The stretch gives the explanation the width left over by the capsule and the buttons, which
    // keeps the buttons at the right edge.
    row_->addWidget(explanation_, 1);
    auto* versions = new BrandButton("Version History", "clock.arrow.circlepath", BrandButton::Kind::borderless,
                                     BrasswickBrand::orange(), this);
    versions->setObjectName("readiness.versions");
    connect(versions, &QAbstractButton::clicked, this, &RecipeReadinessBar::versionsRequested);
    row_->addWidget(versions);
    outer->addLayout(row_);
    outer->addWidget(new Divider(BrasswickBrand::border(), this));

    // The status is recomputed on either signal, whether the open project or the library's entries
    // changed.
    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeReadinessBar::refresh);
    connect(&model_.library(), &RecipeLibrary::libraryEntriesChanged, this, &RecipeReadinessBar::refresh);
    // This call also creates the readiness button, which readinessButtonTitle() reads without a
    // null check.
    refresh();
}

// Recomputes the whole presentation from the model, so it can run at any time and in any order
// with other updates. The capsule and the explanation are updated in place, while the button is
// replaced when its title changes.
void RecipeReadinessBar::refresh() {
    ReadinessPresentation look = readinessBarPresentation(openProjectStatus(model_));
    capsule_->set(look.symbol, look.capsuleText, look.colour);
    // Puts the colour on the widget as a dynamic property too, where it can be read without
    // knowing the capsule's type.
    capsule_->setProperty("colour", look.colour);
    explanation_->setText(look.explanation);
    // The title stands for the whole button: while it is the same, the existing button stays, with
    // its focus and its pressed state.
    if (readiness_ && readiness_->title() == look.buttonTitle) return;
    if (readiness_) {
        // Hidden at once, because deleteLater() takes effect only back in the event loop and the
        // old button would show beside the new one until then. It is not deleted directly, since
        // this may run from the button's own click.
        readiness_->hide();
        readiness_->deleteLater();
    }
    readiness_ = new BrandButton(look.buttonTitle, look.buttonSymbol, BrandButton::Kind::borderedProminent,
                                 BrasswickBrand::orange(), this);
    readiness_->setObjectName("readiness.check");
    readiness_->setTitleFont(textStyleFont(TextStyle::callout, QFont::Medium));
    connect(readiness_, &QAbstractButton::clicked, this, &RecipeReadinessBar::readinessRequested);
    // Added at the end of the row, so a replacement lands where the old button was, to the right
    // of "Version History".
    row_->addWidget(readiness_);
}

QString RecipeReadinessBar::capsuleText() const { return capsule_->text(); }

QString RecipeReadinessBar::readinessButtonTitle() const { return readiness_->title(); }

// --- Readiness sheet ---------------------------------------------------------------------------

RecipeReadinessSheet::RecipeReadinessSheet(StudioModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("sheet.readiness");
    setWindowTitle("Ready to Film");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself when it closes, so it must be created with new, and a plain pointer
    // to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the width is fixed; the height follows the layout, as the wrapped photo note may take
    // more than one line.
    setFixedWidth(570);
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(makePlainLabel("Ready to Film", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    titles->addWidget(makePlainLabel("A quick kitchen check before cameras and shot lists take over.",
                                     textStyleFont(TextStyle::body), SystemColors::secondaryText(), this));
    header->addLayout(titles, 1);
    auto* close = new BrandButton("Close", {}, BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    close->setObjectName("readiness.close");
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* checklist = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 11, this);
    checklist->setObjectName("readiness.checklist");
    auto* checkColumn = new QVBoxLayout(checklist);
    checkColumn->setContentsMargins(0, 0, 0, 0);
    checkColumn->setSpacing(0);
    // The rows are built once from the checks as they are now. Later refreshes change the look of
    // these rows but add and remove none.
    std::vector<RecipeReadinessCheck> checks = model_.recipeActions().recipeReadinessChecks();
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const auto& check = checks[i];
        auto* row = new QWidget(checklist);
        row->setObjectName("readiness.check." + qstr(check.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 14, 14, 14);
        line->setSpacing(13);
        auto* symbol = new SymbolView("circle", SystemColors::secondaryText(), 20, row);
        symbol->setObjectName("readiness.check.symbol");
        symbol->setFixedSize(22, 22);
        line->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makePlainLabel(qstr(check.title), textStyleFont(TextStyle::callout, QFont::DemiBold),
                                        SystemColors::primaryText(), row));
        texts->addWidget(
            makePlainLabel(qstr(check.detail), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), row));
        line->addLayout(texts, 1);
        // Left empty here; refresh() finds this label by its object name and writes "Ready" or
        // "Needed".
        auto* state =
            makePlainLabel({}, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::orange(), row);
        state->setObjectName("readiness.check.state");
        line->addWidget(state);
        checkColumn->addWidget(row);
        // Rows are found again by the check's id, so the order in which the model lists its checks
        // may change between refreshes.
        checkRows_[check.id] = row;
        // Dividers go between rows and not after the last one: four checks get three.
        if (i + 1 < checks.size()) checkColumn->addWidget(new Divider(BrasswickBrand::border(), checklist));
    }
    column->addWidget(checklist);

    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    photoSymbol_ = new SymbolView("photo.badge.plus", SystemColors::secondaryText(), 14, this);
    photoSymbol_->setFixedSize(16, 16);
    note->addWidget(photoSymbol_, 0, Qt::AlignTop);
    photoNote_ = makePlainLabel({}, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    photoNote_->setObjectName("readiness.photoNote");
    photoNote_->setWordWrap(true);
    note->addWidget(photoNote_, 1);
    column->addLayout(note);

    // Empty until refresh() fills it, because the button it holds depends on the readiness state.
    actions_ = new QHBoxLayout;
    column->addLayout(actions_);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeReadinessSheet::refresh);
    refresh();
}

// Brings rows, photo note and action button in line with the project. It runs at the end of the
// constructor and after each project change while the sheet is open, so edits made elsewhere show
// here too.
void RecipeReadinessSheet::refresh() {
    for (const auto& check : model_.recipeActions().recipeReadinessChecks()) {
        auto it = checkRows_.find(check.id);
        // A check that had no row when the sheet was built is passed over here, though it still
        // counts below when the approve button is enabled.
        if (it == checkRows_.end()) continue;
        QWidget* row = it->second;
        row->setProperty("complete", check.isComplete);
        // Both lookups go by the object names given in the constructor and are used without a null
        // check, so the names must be changed in both places together.
        auto* symbol = row->findChild<SymbolView*>("readiness.check.symbol");
        symbol->setSymbol(check.isComplete ? "checkmark.circle.fill" : "circle");
        symbol->setColour(check.isComplete ? BrasswickBrand::green() : SystemColors::secondaryText());
        auto* state = row->findChild<QLabel*>("readiness.check.state");
        state->setText(check.isComplete ? "Ready" : "Needed");
        setLabelColour(state, check.isComplete ? BrasswickBrand::green() : SystemColors::orange());
    }
    // The photo is optional: it changes this note and its symbol but has no part in enabling the
    // approve button below.
    bool hasPhoto = model_.session().project().recipe.featuredImage.has_value();
    photoNote_->setText(hasPhoto ? "Finished-dish artwork is ready for cards and the publishing thumbnail."
                                 : "Optional: add a finished-dish photo before filming for stronger cards and "
                                   "publishing artwork.");
    photoSymbol_->setSymbol(hasPhoto ? "photo.badge.checkmark" : "photo.badge.plus");

    auto state = model_.recipeActions().recipeReadinessState();
    ReadinessPresentation look = readinessPresentation(readinessLook(state));
    // An approved recipe has an empty approveTitle, so the text for the way back is supplied here.
    QString action =
        state == RecipeActions::RecipeReadinessState::readyToFilm ? QString("Return to Draft") : look.approveTitle;
    // The text of the action decides whether the button is rebuilt. Most project changes leave it
    // as it is, and then the button keeps its focus and just its enabled state is updated below.
    if (action != shownAction_) {
        // takeAt() hands over the layout item but not the widget in it, so both need deleting. The
        // stretch is an item without a widget. The widget goes through deleteLater(), as this may
        // run while its own click is being handled.
        while (QLayoutItem* item = actions_->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        shownAction_ = action;
        if (state == RecipeActions::RecipeReadinessState::readyToFilm) {
            auto* back = new BrandButton(action, {}, BrandButton::Kind::bordered, SystemColors::red(), this);
            back->setObjectName("readiness.returnToDraft");
            back->setContentColour(SystemColors::red());
            // The state change may run refresh() and replace this very button before accept()
            // closes the sheet. The connection's lambda uses nothing but the sheet, so it doesn't
            // depend on the button.
            connect(back, &QAbstractButton::clicked, this, [this] {
                model_.recipeActions().returnRecipeToDraft();
                accept();
            });
            actions_->addWidget(back);
            actions_->addStretch(1);
            actionButton_ = back;
        } else {
            actions_->addStretch(1);
            auto* approve = new BrandButton(action, "checkmark.seal", BrandButton::Kind::borderedProminent,
                                            BrasswickBrand::orange(), this);
            approve->setObjectName("readiness.approve");
            connect(approve, &QAbstractButton::clicked, this, [this] {
                model_.recipeActions().markRecipeReadyToFilm();
                accept();
            });
            actions_->addWidget(approve);
            actionButton_ = approve;
        }
    }
    // Approving needs every check complete: with four of five done the button stays disabled. An
    // empty list of checks counts as complete, as std::all_of is true for it. "Return to Draft" is
    // left enabled whatever the checks say.
    if (state != RecipeActions::RecipeReadinessState::readyToFilm) {
        auto checks = model_.recipeActions().recipeReadinessChecks();
        bool complete = std::all_of(checks.begin(), checks.end(), [](const auto& c) { return c.isComplete; });
        actionButton_->setEnabled(complete);
    }
}

// --- Version history sheet ------------------------------------------------------------------

RecipeVersionHistorySheet::RecipeVersionHistorySheet(StudioModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("sheet.versions");
    setWindowTitle("Recipe Version History");
    keepSheetOnScreen(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(700, 540);
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(makePlainLabel("Recipe Version History", textStyleFont(TextStyle::title2, QFont::Bold),
                                     SystemColors::primaryText(), this));
    titles->addWidget(makePlainLabel("Save milestones and safely return to an earlier recipe draft.",
                                     textStyleFont(TextStyle::body), SystemColors::secondaryText(), this));
    header->addLayout(titles, 1);
    auto* done = new BrandButton("Done", {}, BrandButton::Kind::bordered, BrasswickBrand::orange(), this);
    done->setObjectName("versions.done");
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(10);
    note_ = makeLineField("What changed? (optional)", this);
    note_->setObjectName("versions.note");
    note_->setAccessibleName(note_->placeholderText());
    // The field itself stops at 2,000 UTF-16 code units, so a longer note can't reach
    // saveVersion().
    note_->setMaxLength(maximumLineFieldLength);
    // Pressing Return in the note saves, just as the button beside it does.
    connect(note_, &QLineEdit::returnPressed, this, &RecipeVersionHistorySheet::saveVersion);
    saveRow->addWidget(note_, 1);
    auto* save = new BrandButton("Save Current Version", "plus", BrandButton::Kind::borderedProminent,
                                 BrasswickBrand::orange(), this);
    save->setObjectName("versions.save");
    connect(save, &QAbstractButton::clicked, this, &RecipeVersionHistorySheet::saveVersion);
    saveRow->addWidget(save);
    column->addLayout(saveRow);

    // This placeholder and the list below take the same place in the column with the same stretch;
    // reconcile() shows one and hides the other.
    empty_ = new QWidget(this);
    empty_->setObjectName("versions.empty");
    empty_->setMinimumHeight(260);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ContentUnavailableView("clock.arrow.circlepath", "No Saved Versions",
                                                      "Save a version before a major recipe change. Ready to Film also "
                                                      "creates a milestone automatically.",
                                                      empty_),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    column->addWidget(empty_, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("versions.list");
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so notes wrap to it. That is why the horizontal
    // scroll bar can be switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = scroll;
    // The list's rounded box leaves its corners unpainted; a plain white
    // box under it paints them in the sheet's colour, so nothing from
    // behind the viewport shows there.
    auto* listBackdrop = new RoundedBox(Qt::white, Qt::transparent, 0);
    auto* backdropLayout = new QVBoxLayout(listBackdrop);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    auto* listContent = new RoundedBox(BrasswickBrand::workspaceBackground(), Qt::transparent, 10, listBackdrop);
    backdropLayout->addWidget(listContent);
    rowsLayout_ = new QVBoxLayout(listContent);
    rowsLayout_->setContentsMargins(12, 6, 12, 6);
    rowsLayout_->setSpacing(0);
    // The stretch stays last and pushes the rows to the top. reconcile() inserts rows by index
    // from 0, which keeps them ahead of it.
    rowsLayout_->addStretch(1);
    scroll->setWidget(listBackdrop);
    column->addWidget(scroll, 1);

    auto* footnote = makePlainLabel(
        "Restoring a version automatically saves the current recipe first. Recorded media and edits are never changed.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeVersionHistorySheet::reconcile);
    reconcile();
}

// Saves the current recipe with the typed note, which is passed on as it stands even when it is
// empty. The field is cleared afterwards so the same note isn't attached to the next version. The
// new row arrives through reconcile() and not from here.
void RecipeVersionHistorySheet::saveVersion() {
    std::string note = note_->text().toStdString();
    model_.recipeActions().saveRecipeVersion(note, std::nullopt);
    note_->clear();
}

// Builds the row of one version and returns it without a parent; the layout adopts it when
// reconcile() inserts it. The texts are written once and not updated later. The buttons carry the
// version's id, not the version.
QWidget* RecipeVersionHistorySheet::makeRow(const RecipeVersionSnapshot& version) {
    auto* row = new QWidget;
    row->setObjectName("versions.row");
    row->setProperty("label", qstr(version.label.str()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 9, 4, 9);
    line->setSpacing(14);
    // Milestones are recognised by their label alone and get the green seal in place of the orange
    // document.
    bool milestone = VersionRules::isMilestone(version.label);
    auto* symbol = new SymbolView(milestone ? "checkmark.seal.fill" : "doc.badge.clock",
                                  milestone ? BrasswickBrand::green() : BrasswickBrand::orange(), 18, row);
    symbol->setObjectName("versions.row.symbol");
    symbol->setFixedSize(34, 22);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(makePlainLabel(qstr(version.label.str()), textStyleFont(TextStyle::headline),
                                    SystemColors::primaryText(), row));
    first->addWidget(makePlainLabel(VersionRules::dateText(version.createdAt), textStyleFont(TextStyle::caption),
                                    SystemColors::secondaryText(), row));
    first->addWidget(makePlainLabel(VersionRules::timeText(version.createdAt), textStyleFont(TextStyle::caption),
                                    SystemColors::secondaryText(), row));
    first->addStretch(1);
    texts->addLayout(first);
    // A version without a note gets no label at all, so no empty line is left above the counts.
    if (version.note) {
        auto* note = makePlainLabel(qstr(version.note->str()), textStyleFont(TextStyle::callout),
                                    SystemColors::secondaryText(), row);
        note->setObjectName("versions.row.note");
        note->setWordWrap(true);
        texts->addWidget(note);
    }
    auto* counts = makePlainLabel(VersionRules::countsText(version.recipe), textStyleFont(TextStyle::caption2),
                                  SystemColors::tertiaryText(), row);
    counts->setObjectName("versions.row.counts");
    texts->addWidget(counts);
    line->addLayout(texts, 1);
    auto* restore = new BrandButton("Restore", {}, BrandButton::Kind::bordered, BrasswickBrand::orange(), row);
    restore->setObjectName("versions.row.restore");
    // Copied because the reference belongs to the project's list, which may have changed by the
    // time a button is clicked.
    Uuid id = version.id;
    // The version is looked up afresh at the click. If it has left the project in the meantime, no
    // id matches and nothing happens.
    connect(restore, &QAbstractButton::clicked, this, [this, id] {
        for (const auto& v : model_.session().project().recipeVersions) {
            if (v.id == id) {
                requestRestore(v);
                return;
            }
        }
    });
    line->addWidget(restore, 0, Qt::AlignVCenter);
    auto* remove = new BrandButton("Delete", {}, BrandButton::Kind::bordered, SystemColors::red(), row);
    remove->setObjectName("versions.row.delete");
    remove->setContentColour(SystemColors::red());
    connect(remove, &QAbstractButton::clicked, this, [this, id] {
        for (const auto& v : model_.session().project().recipeVersions) {
            if (v.id == id) {
                requestDelete(v);
                return;
            }
        }
    });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

// Matches the rows to the project's versions by id, so unchanged rows survive and the list doesn't
// flicker or lose its place. If rows exist for A and B and the project now holds C and A, A's row
// is reused, C's is built, B's is removed, and both remaining rows are inserted again as C, A.
// Afterwards rows_ and order_ hold the same ids.
void RecipeVersionHistorySheet::reconcile() {
    const auto& versions = model_.session().project().recipeVersions;
    std::vector<Uuid> order;
    std::map<Uuid, QWidget*> kept;
    for (const auto& version : versions) {
        // If an id occurs twice, the first version with it gets the row and later ones are
        // skipped; one widget can't stand in two places.
        if (kept.count(version.id)) continue;
        QWidget* row = nullptr;
        if (auto it = rows_.find(version.id); it != rows_.end()) {
            row = it->second;
            // Reused rows are taken out of the old map, so what remains in it after the loop are
            // the rows of versions that are gone.
            rows_.erase(it);
        } else {
            row = makeRow(version);
        }
        kept[version.id] = row;
        order.push_back(version.id);
    }
    for (auto& [id, row] : rows_) {
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_ = std::move(kept);
    // A new or removed version always changes the order, so a freshly built row is sure to be
    // inserted here. When nothing changed, the layout is left alone.
    if (order != order_) {
        // Rows are taken out before being inserted again, so that the indices below count from an
        // empty list. For a new row, not yet in the layout, this does nothing.
        for (const auto& [id, row] : rows_) rowsLayout_->removeWidget(row);
        for (std::size_t i = 0; i < order.size(); ++i) rowsLayout_->insertWidget(static_cast<int>(i), rows_[order[i]]);
        order_ = order;
    }
    empty_->setVisible(order_.empty());
    list_->setVisible(!order_.empty());
}

// The rows from top to bottom. at() relies on reconcile() having left a row for each id in order_.
std::vector<QWidget*> RecipeVersionHistorySheet::rows() const {
    std::vector<QWidget*> out;
    for (const Uuid& id : order_) out.push_back(rows_.at(id));
    return out;
}

// Asks before restoring. open() returns at once instead of waiting, so the answer is handled in
// the finished handler and not after the call.
void RecipeVersionHistorySheet::requestRestore(const RecipeVersionSnapshot& version) {
    versionToRestore_ = version;
    if (confirmation_) confirmation_->close();
    auto* box = new QMessageBox(this);
    box->setObjectName("versions.confirmRestore");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    // The label is user text; as plain text, any markup in it is shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setText(VersionRules::restoreTitle(version.label));
    box->setInformativeText(
        "The current recipe will be saved as a new version first. Your filming media and edits "
        "will stay untouched.");
    box->setIcon(QMessageBox::Question);
    QPushButton* restore = box->addButton("Restore Version", QMessageBox::DestructiveRole);
    restore->setObjectName("versions.confirmRestore.restore");
    QPushButton* cancel = box->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("versions.confirmRestore.cancel");
    // Cancel is the default, so pressing Return by habit changes nothing. With the reject role it
    // is also what Escape chooses.
    box->setDefaultButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, restore] {
        if (confirmation_ != box) return;
        confirmation_ = nullptr;
        std::optional<RecipeVersionSnapshot> chosen = std::move(versionToRestore_);
        versionToRestore_.reset();
        if (chosen && box->clickedButton() == restore) model_.recipeActions().restoreRecipeVersion(*chosen);
    });
    confirmation_ = box;
    box->open();
}

// Asks before a version is removed for good, in the same non-blocking way as a restore.
void RecipeVersionHistorySheet::requestDelete(const RecipeVersionSnapshot& version) {
    // An open question is closed first, and a restore still waiting for its answer is dropped, so
    // the new box is the only one pending.
    if (confirmation_) confirmation_->close();
    versionToRestore_.reset();
    auto* box = new QMessageBox(this);
    box->setObjectName("versions.confirmDelete");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    box->setTextFormat(Qt::PlainText);
    box->setText("Delete " + qstr(version.label.str()) + "?");
    box->setInformativeText(
        "Its copy of the recipe leaves the history for good. The current recipe, your filming media and edits "
        "stay as they are.");
    box->setIcon(QMessageBox::Warning);
    QPushButton* remove = box->addButton("Delete Version", QMessageBox::DestructiveRole);
    remove->setObjectName("versions.confirmDelete.delete");
    QPushButton* cancel = box->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("versions.confirmDelete.cancel");
    box->setDefaultButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // The box stays open long after this call returns, while the reference may not outlive a
    // change to the project. The handler therefore keeps its own copy of the id.
    const Uuid id = version.id;
    connect(box, &QMessageBox::finished, this, [this, box, remove, id] {
        // A box that is no longer the current one has no say. The pointer is cleared before the
        // model is called, so anything the deletion sets off finds no question open.
        if (confirmation_ != box) return;
        confirmation_ = nullptr;
        // The result code of a message box with custom buttons carries no usable meaning, so the
        // button clicked is compared instead. Cancel, Escape and closing the box all fail this
        // test and leave the version in place.
        if (box->clickedButton() == remove) model_.recipeActions().deleteRecipeVersion(id);
    });
    confirmation_ = box;
    box->open();
}

}  // namespace ovenquill

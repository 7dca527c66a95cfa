/*
 * Builds the page's fixed frame once in the constructor, then keeps its contents current through
 * reconcile(), which reads the model's lists, narrows them by the search text and updates the
 * cards, the empty state and the skipped lines. Model signals go through scheduleReconcile(),
 * which folds a burst of changes into one pass, while a new search text calls reconcile()
 * directly. reconcileCards() serves both grids; for each it keeps a map of cards by id and a
 * vector of ids in display order, and the two must name the same cards. Widgets that leave the
 * page are hidden at once and deleted later.
 */
#include "OvenquillApp/Views/Library/RecipeLibraryWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Library/ArchivedRecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/LibraryPresentation.h"
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// Shared by the active and the archived grid, so both follow the same column rule and their cards
// stay alike in width.
constexpr int minimumColumnWidth = 250;
constexpr int gridSpacing = 16;

// A section heading: the title in bold beside its detail, on one baseline.
QWidget* sectionHeader(const QString& title, const QString& detail, QLabel** detailLabel, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(
        makePlainLabel(title, textStyleFont(TextStyle::title3, QFont::Bold), SystemColors::primaryText(), row), 0,
        Qt::AlignBottom);
    auto* detailText = makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), row);
    layout->addWidget(detailText, 0, Qt::AlignBottom);
    layout->addStretch(1);
    // The label is handed out only when the caller asks for it. The active heading needs it
    // because its detail is rewritten on each reconcile; the archived heading has a fixed text and
    // passes null.
    if (detailLabel) *detailLabel = detailText;
    return row;
}

// Brings a grid's cards in line with a filtered list: cards are kept by id
// and told about their newer entry, new ones made, gone ones removed; the
// grid is re-filled only when the order changed.
template <class Card>
void reconcileCards(StudioModel& model, const std::vector<const RecipeLibraryEntry*>& entries,
                    std::map<std::string, Card*>& cards, std::vector<std::string>& order, AdaptiveGridLayout* layout,
                    QWidget* grid) {
    // The ids as they will be displayed, in list order without repeats. This is compared with the
    // order from the previous pass further down, to decide whether the layout has to be touched at
    // all.
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    std::map<std::string, Card*> kept;
    for (const RecipeLibraryEntry* entry : entries) {
        std::string id = entry->id();
        // The first entry with an id wins and later ones are skipped. Without this, a repeated id
        // would miss in cards, because its card has already moved to kept, and a second card would
        // be made that overwrites the first in the map and leaves it orphaned in the grid.
        if (kept.count(id)) continue;  // one card per package
        ids.push_back(id);
        auto found = cards.find(id);
        if (found != cards.end()) {
            // An existing card is updated in place instead of being replaced, which is what lets
            // it keep its own state across a refresh.
            found->second->setEntry(*entry);
            kept[id] = found->second;
            // Moving a reused card out of cards is what makes the removal loop below correct:
            // whatever remains there after this loop has no entry in the new list. With cards a,
            // b, c and entries a, c, only b is left.
            cards.erase(found);
        } else {
            kept[id] = new Card(model, *entry, grid);
        }
    }
    // What is left is no longer listed. The card may be the sender of the
    // change that removed it: it goes once control is back in the loop.
    for (auto& [id, card] : cards) {
        // Hidden now because deleteLater() leaves the widget alive until the event loop runs, and
        // it would otherwise stay visible in the grid until then. Taking it out of the layout also
        // frees its cell at once.
        card->hide();
        layout->removeWidget(card);
        card->deleteLater();
    }
    cards = std::move(kept);
    // Refilling is skipped when the ids match, so a pass that only changes entry contents leaves
    // the layout alone. Going from a, b, c to a, c or to b, a, c refills it.
    if (ids != order) {
        while (QLayoutItem* item = layout->takeAt(0)) delete item;
        // takeAt() gives up the layout item but not the card, so deleting the item leaves the card
        // alive to be added again here in its new position.
        for (const std::string& id : ids) layout->addWidget(cards[id]);
        order = ids;
    }
    // A child created under a parent that is already visible starts hidden, so new cards need an
    // explicit show. For cards that are already showing this does nothing.
    for (const std::string& id : ids) cards[id]->show();
}

}  // namespace

// Builds the sections from top to bottom, connects the model's signals and ends with a first
// reconcile(). The sections are made even when they have nothing to show, since reconcile() uses
// their pointers without checking them and only switches their visibility.
RecipeLibraryWorkspace::RecipeLibraryWorkspace(StudioModel& model, const QString& searchText, QWidget* parent)
    : QWidget(parent), model_(model), searchText_(searchText) {
    setObjectName("workspace.library");
    const ScrollingPage page = makeScrollingPage(this, 18);
    page.scroll->setAccessibleName("Recipes");
    scroll_ = page.scroll;
    scroll_->setObjectName("library.scroll");
    page.content->setObjectName("library.content");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new PageHeading("Recipe Library", "Your local Brasswick Studio projects, all in one place.", 4,
                                      PageHeading::Detail::oneLine, content));
    header->addStretch(1);
    auto* open =
        new BrandButton("Open Project", "folder", BrandButton::Kind::bordered, SystemColors::primaryText(), content);
    open->setObjectName("library.openProject");
    header->addWidget(open, 0, Qt::AlignBottom);
    auto* create =
        new BrandButton("New Recipe", "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), content);
    create->setObjectName("library.newRecipe");
    header->addWidget(create, 0, Qt::AlignBottom);
    column->addLayout(header);
    connect(open, &QAbstractButton::clicked, this, [this] { model_.session().presentOpenProjectPanel(); });
    connect(create, &QAbstractButton::clicked, this, [this] { model_.navigation().setPresentingNewRecipeSetup(true); });

    // 2. The empty state's place.
    emptyHost_ = new QVBoxLayout;
    emptyHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(emptyHost_);

    // 3. Active projects.
    activeHeader_ = sectionHeader("Active Projects", QString(), &activeDetail_, content);
    activeHeader_->setObjectName("library.activeHeader");
    activeDetail_->setObjectName("library.activeDetail");
    column->addWidget(activeHeader_);
    activeGrid_ = new QWidget(content);
    activeGrid_->setObjectName("library.activeGrid");
    activeLayout_ = new AdaptiveGridLayout(minimumColumnWidth, gridSpacing, gridSpacing, activeGrid_);
    activeLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(activeGrid_);

    // 4. Archived projects.
    archivedSection_ = new QWidget(content);
    archivedSection_->setObjectName("library.archivedSection");
    auto* archivedColumn = new QVBoxLayout(archivedSection_);
    archivedColumn->setContentsMargins(0, 0, 0, 0);
    archivedColumn->setSpacing(18);
    auto* divider = new QWidget(archivedSection_);
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 4, 0, 4);
    dividerLayout->addWidget(new Divider(BrasswickBrand::border(), divider));
    archivedColumn->addWidget(divider);
    archivedColumn->addWidget(sectionHeader(
        "Archived Projects", QString::fromUtf8("Stored safely in their original folders \u00B7 restore to edit"),
        nullptr, archivedSection_));
    auto* archivedGrid = new QWidget(archivedSection_);
    archivedGrid->setObjectName("library.archivedGrid");
    archivedLayout_ = new AdaptiveGridLayout(minimumColumnWidth, gridSpacing, gridSpacing, archivedGrid);
    archivedLayout_->setContentsMargins(0, 0, 0, 0);
    archivedColumn->addWidget(archivedGrid);
    column->addWidget(archivedSection_);

    // 5. Packages that could not be shown, with the reason.
    skipped_ = new RoundedBox(withOpacity(SystemColors::orange(), 0.07), withOpacity(SystemColors::orange(), 0.35), 10,
                              content);
    skipped_->setObjectName("library.skipped");
    auto* skippedColumn = new QVBoxLayout(skipped_);
    skippedColumn->setContentsMargins(14, 12, 14, 12);
    skippedColumn->setSpacing(6);
    auto* skippedTitle = new QHBoxLayout;
    skippedTitle->setSpacing(6);
    auto* warning = new SymbolView("exclamationmark.triangle.fill", SystemColors::orange(), 14, skipped_);
    warning->setFixedSize(16, 16);
    skippedTitle->addWidget(warning);
    skippedTitle->addWidget(makePlainLabel("Some projects could not be shown", textStyleFont(TextStyle::headline),
                                           SystemColors::primaryText(), skipped_));
    skippedTitle->addStretch(1);
    skippedColumn->addLayout(skippedTitle);
    // Holds only the lines for the skipped packages. It is separate from the title row so
    // reconcile() can empty it completely without losing the warning heading.
    skippedList_ = new QVBoxLayout;
    skippedList_->setSpacing(4);
    skippedColumn->addLayout(skippedList_);
    column->addWidget(skipped_);
    // Takes up the spare height, so a short page stays at the top instead of spreading its
    // sections apart.
    column->addStretch(1);

    // One library refresh may change several of these lists. All three signals lead to the same
    // slot, which turns them into a single pass.
    connect(&model_.library(), &RecipeLibrary::libraryEntriesChanged, this, &RecipeLibraryWorkspace::scheduleReconcile);
    connect(&model_.library(), &RecipeLibrary::archivedLibraryEntriesChanged, this,
            &RecipeLibraryWorkspace::scheduleReconcile);
    connect(&model_.library(), &RecipeLibrary::librarySkippedItemsChanged, this,
            &RecipeLibraryWorkspace::scheduleReconcile);

    // The page reads the folders afresh when it opens, unless the way here
    // (the sidebar's Recipes row, the dashboard, the hub) just started that.
    if (!model_.library().isRefreshingLibrary()) model_.library().refreshLibrary();
    // Fills the page from what the model holds now instead of waiting for the refresh; later
    // changes to the lists arrive through the signals connected above, so those connections come
    // first.
    reconcile();
}

// Updates the page before returning instead of scheduling, and does nothing when the text is
// unchanged, so repeated calls with the same text cost no filtering.
void RecipeLibraryWorkspace::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    reconcile();
}

// The flag is set when the first change arrives and cleared by reconcile(), so three signals in a
// row start one timer. The zero delay lets the code that sent the signal finish before cards are
// updated or removed.
void RecipeLibraryWorkspace::scheduleReconcile() {
    if (reconcileScheduled_) return;
    reconcileScheduled_ = true;
    // Passing this as the context object drops the call if the page is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [this] {
        // A direct reconcile(), for instance from setSearchText(), may have run since the timer
        // was started and cleared the flag. The pending work is then already done and this call is
        // skipped.
        if (reconcileScheduled_) reconcile();
    });
}

// Can be called at any time and gives the same page when nothing has changed. The flag is cleared
// first, so a change signalled during the pass schedules another one instead of being lost.
void RecipeLibraryWorkspace::reconcile() {
    reconcileScheduled_ = false;
    // These are pointers to entries, not copies. They are used only during this pass and none is
    // stored, as the model may replace its lists afterwards.
    std::vector<const RecipeLibraryEntry*> active = library::filtered(model_.library().libraryEntries(), searchText_);
    std::vector<const RecipeLibraryEntry*> archived =
        library::filtered(model_.library().archivedLibraryEntries(), searchText_);
    // Judged on the filtered lists, so a search that matches nothing counts as empty even when the
    // library has projects.
    bool empty = active.empty() && archived.empty();

    // The empty state, made again when its texts change with the search.
    library::EmptyState state = library::emptyState(searchText_);
    // The box is dropped when there is something to list, or when its title differs from the one
    // it was built for. While the page stays empty under the same title the box is kept, so typing
    // on does not rebuild it.
    if (!empty || (emptyState_ && emptyStateFor_ != state.title)) {
        if (emptyState_) {
            emptyState_->hide();
            emptyState_->deleteLater();
            emptyState_ = nullptr;
        }
    }
    // True when no box existed or the step above has just dropped it. The box starts with the page
    // as parent; adding it to emptyHost_ moves it into the scrolled content.
    if (empty && !emptyState_) {
        auto* box = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, this);
        box->setObjectName("library.empty");
        box->setProperty("title", state.title);
        box->setMinimumHeight(360);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(24, 24, 24, 24);
        boxColumn->setSpacing(16);
        boxColumn->addStretch(1);
        boxColumn->addWidget(new ContentUnavailableView(state.symbol, state.title, state.description, box), 0,
                             Qt::AlignHCenter);
        if (state.showsActions) {
            auto* actions = new QHBoxLayout;
            actions->setSpacing(10);
            actions->addStretch(1);
            auto* create = new BrandButton("Create Recipe", "plus", BrandButton::Kind::borderedProminent,
                                           BrasswickBrand::orange(), box);
            create->setObjectName("library.empty.create");
            actions->addWidget(create);
            auto* openExisting = new BrandButton("Open Existing", "folder", BrandButton::Kind::bordered,
                                                 SystemColors::primaryText(), box);
            openExisting->setObjectName("library.empty.open");
            actions->addWidget(openExisting);
            actions->addStretch(1);
            boxColumn->addLayout(actions);
            connect(create, &QAbstractButton::clicked, this,
                    [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
            connect(openExisting, &QAbstractButton::clicked, this,
                    [this] { model_.session().presentOpenProjectPanel(); });
        }
        boxColumn->addStretch(1);
        emptyHost_->addWidget(box);
        emptyState_ = box;
        // Remembers which title the box was built with, for the comparison on the next pass.
        emptyStateFor_ = state.title;
    }

    activeHeader_->setVisible(!archived.empty());
    activeDetail_->setText(library::activeProjectsDetail(active.size()));
    activeGrid_->setVisible(!empty);
    archivedSection_->setVisible(!archived.empty());
    reconcileCards(model_, active, active_, activeOrder_, activeLayout_, activeGrid_);
    // The archived grid has no field of its own; it is reached as the widget its layout was
    // installed on, and becomes the parent of new archived cards.
    reconcileCards(model_, archived, archived_, archivedOrder_, archivedLayout_, archivedLayout_->parentWidget());

    // What the rebuild passed over.
    while (QLayoutItem* item = skippedList_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Skipped packages are not narrowed by the search text, so the reasons remain visible whatever
    // is being searched for.
    for (const LibrarySkippedItem& item : model_.library().librarySkippedItems()) {
        auto* line = makePlainLabel(qstr(item.path) + QString::fromUtf8(" — ") + qstr(item.reason),
                                    textStyleFont(TextStyle::caption), SystemColors::secondaryText(), skipped_);
        line->setObjectName("library.skipped.item");
        line->setWordWrap(true);
        // Lets the user select the path and the reason with the mouse and copy them.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        skippedList_->addWidget(line);
    }
    skipped_->setVisible(!model_.library().librarySkippedItems().empty());
}

// Built from the order vector because the map is sorted by id, not by position. at() relies on
// both holding the same ids, which is the case after each reconcileCards() pass.
std::vector<RecipeLibraryCard*> RecipeLibraryWorkspace::activeCards() const {
    std::vector<RecipeLibraryCard*> out;
    for (const std::string& id : activeOrder_) out.push_back(active_.at(id));
    return out;
}

std::vector<ArchivedRecipeLibraryCard*> RecipeLibraryWorkspace::archivedCards() const {
    std::vector<ArchivedRecipeLibraryCard*> out;
    for (const std::string& id : archivedOrder_) out.push_back(archived_.at(id));
    return out;
}

}  // namespace ovenquill

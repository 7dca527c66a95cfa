/*
 * Shows one of two pages in a stacked layout: a prompt with two buttons, or a row of four count
 * cards. Both are built once in the constructor, and refresh() then only switches the page and
 * rewrites the four labels, so no widget is rebuilt when the project changes. Position ties the
 * parts together: card i, label i in values_ and count i from overview::analyticsCounts() must
 * describe the same thing.
 */
#include "OvenquillApp/Views/Overview/AnalyticsWorkspace.h"

#include "OvenquillApp/Views/Overview/OverviewPresentation.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The fixed parts of one card; the number itself is held by the label in values_ at the same
// index.
struct CardSpec {
    const char* title;
    const char* icon;
    QColor tint;
};

// The order has to match the array returned by overview::analyticsCounts(): ingredients, steps,
// shots, takes. Swapping two entries here alone would put the numbers under the wrong titles. The
// array size also has to equal that of values_.
std::array<CardSpec, 4> cardSpecs() {
    return {CardSpec{"Ingredients", "leaf.fill", BrasswickBrand::green()},
            CardSpec{"Method Steps", "list.number", BrasswickBrand::orange()},
            CardSpec{"Planned Shots", "list.bullet.rectangle", BrasswickBrand::blue()},
            CardSpec{"Recorded Takes", "film.fill", BrasswickBrand::purple()}};
}

}  // namespace

// Both pages and the four labels must exist before the closing refresh(), which uses them without
// null checks.
AnalyticsWorkspace::AnalyticsWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("workspace.analytics");
    // Shows one child at a time, so the two pages take turns filling the whole workspace.
    pages_ = new QStackedLayout(this);

    // The empty state.
    empty_ = new QWidget(this);
    empty_->setObjectName("analytics.empty");
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->setSpacing(16);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ContentUnavailableView("chart.bar.xaxis", "Open a Recipe to View Analytics",
                                                      "Ingredients, method steps, planned shots and recorded takes are "
                                                      "shown for the open recipe project.",
                                                      empty_),
                           0, Qt::AlignHCenter);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    auto* library = new BrandButton("Recipe Library", "books.vertical", BrandButton::Kind::bordered,
                                    SystemColors::primaryText(), empty_);
    library->setObjectName("analytics.library");
    actions->addWidget(library);
    auto* create =
        new BrandButton("New Recipe", "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), empty_);
    create->setObjectName("analytics.newRecipe");
    actions->addWidget(create);
    actions->addStretch(1);
    emptyColumn->addLayout(actions);
    emptyColumn->addStretch(1);
    pages_->addWidget(empty_);
    connect(library, &QAbstractButton::clicked, this, [this] {
        // The refresh is started before navigating, because the library page checks on opening
        // whether one is already running and starts its own only if not.
        model_.library().refreshLibrary();
        model_.navigation().showRecipes(StudioModel::RecipeSection::library);
    });
    connect(create, &QAbstractButton::clicked, this, [this] { model_.navigation().setPresentingNewRecipeSetup(true); });

    // The overview.
    overview_ = new QWidget(this);
    overview_->setObjectName("analytics.overview");
    auto* column = new QVBoxLayout(overview_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(new PageHeading("Analytics", "A local production overview for the open recipe.", 20,
                                      PageHeading::Detail::oneLine, overview_));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto specs = cardSpecs();
    // One index serves both arrays, so the label made for specs[i] is stored in values_[i], where
    // refresh() later writes count i.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* card = new RoundedBox(Qt::white, BrasswickBrand::border(), 11, overview_);
        card->setObjectName("analytics.card");
        card->setProperty("title", specs[i].title);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(18, 18, 18, 18);
        cardColumn->setSpacing(12);
        auto* icon = new SymbolView(specs[i].icon, specs[i].tint, 20, card);
        icon->setFixedSize(24, 24);
        cardColumn->addWidget(icon);
        // The zero is a placeholder until the refresh() at the end of the constructor sets the
        // real text.
        values_[i] = makePlainLabel("0", systemFont(32, QFont::Bold), SystemColors::primaryText(), card);
        values_[i]->setObjectName("analytics.value");
        cardColumn->addWidget(values_[i]);
        cardColumn->addWidget(
            makePlainLabel(specs[i].title, textStyleFont(TextStyle::callout), SystemColors::secondaryText(), card));
        // Equal stretch factors, together with the expanding size policy, divide the row evenly
        // among the four cards whatever the length of their titles.
        row->addWidget(card, 1);
    }
    column->addLayout(row);
    column->addStretch(1);
    pages_->addWidget(overview_);

    // Opening or closing a package changes the location, while edits change the project; either
    // can alter what is shown, so both lead to the same full refresh.
    connect(&model_.session(), &ProjectSession::projectChanged, this, &AnalyticsWorkspace::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &AnalyticsWorkspace::refresh);
    refresh();
}

// Recomputes everything from the session on each call and keeps no earlier result, so the order in
// which the two signals arrive does not matter for the final state.
void AnalyticsWorkspace::refresh() {
    // The model always holds a project (the starter while nothing is open):
    // the package location decides.
    bool open = model_.session().projectURL().has_value();
    pages_->setCurrentWidget(open ? overview_ : empty_);
    // With no package open the starter project is not counted. The value-initialised array gives
    // four zeros instead, so the hidden labels do not keep numbers from a project that was closed.
    auto counts = open ? overview::analyticsCounts(model_.session().project()) : std::array<std::size_t, 4>{};
    for (std::size_t i = 0; i < counts.size(); ++i) values_[i]->setText(overview::plainCount(counts[i]));
}

// Reads the texts back from the labels, so the result is what refresh() last wrote, not a new
// count.
QStringList AnalyticsWorkspace::shownCounts() const {
    QStringList out;
    for (QLabel* label : values_) out << label->text();
    return out;
}

// Asks the stacked layout itself, so there is no separate flag that could drift from the page on
// display.
bool AnalyticsWorkspace::showsEmptyState() const { return pages_->currentWidget() == empty_; }

}  // namespace ovenquill

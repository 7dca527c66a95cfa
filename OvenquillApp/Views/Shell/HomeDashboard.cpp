/*
 * Fills the home page and keeps it in step with the library, the open project and the last export.
 * Free functions do the deciding (greeting, search filter, stage, counts), and the widget only
 * puts their results into labels and cards. A change of library entries or of the open project
 * runs rebuild, which renews the counts, the library row and the cards. New search text renews the
 * cards alone, and a timer renews the greeting alone. The constructor creates the widgets first,
 * then connects the signals, then fills the page and asks the library to refresh, and that order
 * matters because the update methods use the widgets without null checks.
 */
#include "OvenquillApp/Views/Shell/HomeDashboard.h"

#include "OvenquillApp/Model/PackageLocation.h"
#include "OvenquillApp/Model/RecipeStatus.h"
#include "OvenquillApp/Platform/QtText.h"

#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace fs = std::filesystem;

QString dashboardGreeting(int hour) {
    if (hour >= 5 && hour <= 11) return QString::fromUtf8("Good morning \U0001F44B");
    if (hour >= 12 && hour <= 17) return QString::fromUtf8("Good afternoon \U0001F44B");
    // Reached for 18 to 23, for 0 to 4, and for the -1 that an invalid QTime reports as its hour.
    return QString::fromUtf8("Good evening \U0001F44B");
}

// Converts to local time before taking the hour: 23:30 UTC seen from a zone eight hours ahead is
// 07:30, so the greeting is the morning one.
QString dashboardGreeting(const QDateTime& time) { return dashboardGreeting(time.toLocalTime().time().hour()); }

namespace {

// Lower-cased and composed, so that case and the two ways of writing an
// accented letter do not matter; accents themselves are kept.
QString foldForSearch(const QString& text) { return text.toLower().normalized(QString::NormalizationForm_C); }

// Expects a query that has already been through foldForSearch, since only the entry's texts are
// folded here. The checks stop at the first hit, and each text is tested by itself, so a query
// cannot match across the end of one ingredient or step and the start of the next.
bool matches(const RecipeLibraryEntry& entry, const QString& query) {
    auto contains = [&](const std::string& text) { return foldForSearch(qstr(text)).contains(query); };
    const Recipe& recipe = entry.project.recipe;
    if (contains(recipe.title.str())) return true;
    for (const auto& ingredient : recipe.ingredients) {
        if (contains(ingredient.structuredDisplayText())) return true;
    }
    for (const auto& cuisine : recipe.cuisines) {
        if (contains(cuisine.str())) return true;
    }
    for (const auto& keyword : recipe.keywords) {
        if (contains(keyword.str())) return true;
    }
    for (const auto& step : recipe.steps()) {
        if (contains(step.text.str())) return true;
    }
    return false;
}

}  // namespace

// The result points into the given vector rather than copying entries, so it must be used before
// that vector is changed or destroyed. rebuildContinueWorking uses it up within the same call.
std::vector<const RecipeLibraryEntry*> filterLibraryEntries(const std::vector<RecipeLibraryEntry>& entries,
                                                            const QString& searchText) {
    // Trimmed first, then folded: "  Crème " becomes "crème", which finds "CRÈME BRÛLÉE". The
    // query "creme" does not find it, because accents still count.
    QString query = foldForSearch(qstr(trimmed(searchText.toStdString())));
    std::vector<const RecipeLibraryEntry*> out;
    for (const auto& entry : entries) {
        if (query.isEmpty() || matches(entry, query)) out.push_back(&entry);
    }
    return out;
}

DashboardStage dashboardStage(const RecipeLibraryEntry& entry, const std::optional<fs::path>& openProjectURL,
                              const LastExport& lastExport) {
    bool isOpen = openProjectURL && samePackage(*openProjectURL, entry.url);
    // The export counts only when three things hold together: this entry is the open project, a
    // pack was written, and that pack came from this package. If A was exported and B is now open,
    // neither gains from it: A is no longer open, and B is not the source. A then shows as
    // published only through its own hasPublishedExport.
    bool exportedNow =
        isOpen && lastExport.packURL && lastExport.projectURL && samePackage(*lastExport.projectURL, entry.url);
    return recipeStatus(entry.project, entry.hasPublishedExport || exportedNow).stage;
}

// Built on the first call and kept for the rest of the program, so the colours are those read at
// that moment. The position in this list is the link between a metric, its slot in dashboardCounts
// and its label in countLabels_. Both of those arrays hold six, so adding a metric means enlarging
// them too.
const std::vector<DashboardMetric>& dashboardMetrics() {
    static const std::vector<DashboardMetric> metrics = {
        {"Total Recipes", "fork.knife", BrasswickBrand::blue(), std::nullopt},
        {"Drafts", "doc.text.fill", SystemColors::orange(), DashboardStage::draft},
        {"Ready to Film", "video.fill", BrasswickBrand::green(), DashboardStage::readyToFilm},
        {"Filming", "record.circle.fill", SystemColors::pink(), DashboardStage::filming},
        {"Editing", "square.and.pencil", BrasswickBrand::purple(), DashboardStage::editing},
        {"Published", "icloud.and.arrow.up.fill", SystemColors::teal(), DashboardStage::published},
    };
    return metrics;
}

// Five entries, of which three are drafts and two are in editing, give 5, 3, 0, 0, 2, 0. The stage
// tiles add up to the total as long as each stage an entry can have owns a tile.
std::array<int, 6> dashboardCounts(const std::vector<RecipeLibraryEntry>& entries,
                                   const std::optional<fs::path>& openProjectURL, const LastExport& lastExport) {
    std::array<int, 6> counts{};
    const auto& metrics = dashboardMetrics();
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        // A metric without a stage takes the whole library, whatever stages its entries are in.
        if (!metrics[i].stage) {
            counts[i] = static_cast<int>(entries.size());
            continue;
        }
        // The stage is worked out again for each stage metric, so one call costs five passes over
        // the library.
        for (const auto& entry : entries) {
            if (dashboardStage(entry, openProjectURL, lastExport) == *metrics[i].stage) ++counts[i];
        }
    }
    return counts;
}

namespace {

// Puts a bold heading over the content and hands the content to the new box, which then owns it.
// That is why callers may create the content without a parent.
QWidget* section(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading =
        makePlainLabel(title, textStyleFont(TextStyle::title3, QFont::Bold), SystemColors::primaryText(), box);
    column->addWidget(heading);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// Hands the number's label back through countLabel, because the caller has to change its text
// later; the "0" stands only until the first rebuild. The number labels share one object name, so
// a lookup has to start from the tile, whose name carries the title, as in
// "dashboard.metric.Drafts".
QWidget* metricTile(const DashboardMetric& metric, QLabel** countLabel, QWidget* parent) {
    auto* tile = new RoundedBox(withOpacity(metric.colour, 0.07), withOpacity(metric.colour, 0.12), 10, parent);
    tile->setObjectName("dashboard.metric." + metric.title);
    tile->setMinimumHeight(74);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(12);
    auto* symbol = new SymbolView(metric.icon, metric.colour, 19, tile);
    symbol->setFixedSize(36, 36);
    symbol->setTile(0.12, 9);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    *countLabel = makePlainLabel("0", textStyleFont(TextStyle::title2, QFont::Bold), metric.colour, tile);
    (*countLabel)->setObjectName("dashboard.count");
    column->addWidget(*countLabel);
    column->addWidget(
        makePlainLabel(metric.title, textStyleFont(TextStyle::caption), SystemColors::primaryText(), tile));
    row->addLayout(column);
    row->addStretch(1);
    return tile;
}

// The whole card is one button, and the click handler is connected to the card, not to its parts.
// Every symbol and label placed on it therefore goes through passClicksThrough, and a part added
// later needs the same.
ButtonBox* quickActionCard(const QString& title, const QString& detail, const QString& icon, const QColor& tint,
                           QWidget* parent) {
    auto* card = new ButtonBox(parent);
    card->setText(title);
    card->setAccessibleName(title);
    card->setProperty("symbol", icon);
    card->setFill(withOpacity(tint, 0.07));
    card->setStroke(withOpacity(tint, 0.14));
    card->setCornerRadius(11);
    card->setMinimumHeight(170);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(10);
    auto* symbol = new SymbolView(icon, tint, 21, card);
    symbol->setFixedSize(42, 42);
    symbol->setTile(0.13, 10);
    ButtonBox::passClicksThrough(symbol);
    column->addWidget(symbol);
    auto* titleLabel = makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), card);
    ButtonBox::passClicksThrough(titleLabel);
    column->addWidget(titleLabel);
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), card);
    detailLabel->setWordWrap(true);
    ButtonBox::passClicksThrough(detailLabel);
    column->addWidget(detailLabel);
    // Takes up the spare height, which keeps the arrow at the bottom edge however many lines the
    // detail text wraps to.
    column->addStretch(1);
    auto* arrow = new SymbolView("arrow.right", tint, 15, card);
    arrow->setFixedSize(18, 18);
    ButtonBox::passClicksThrough(arrow);
    column->addWidget(arrow);
    return card;
}

}  // namespace

// The model is held by reference and must outlive this widget. The search text and the last export
// are copied, so later changes arrive only through setSearchText and setLastExport.
DashboardWorkspace::DashboardWorkspace(StudioModel& model, const QString& searchText, const LastExport& lastExport,
                                       QWidget* parent)
    : QWidget(parent), model_(model), searchText_(searchText), lastExport_(lastExport), clock_([] {
          return QDateTime::currentDateTime();
      }) {
    setObjectName("workspace.home");
    const ScrollingPage page = makeScrollingPage(this, 22);
    page.scroll->setAccessibleName("Home");
    page.content->setObjectName("dashboard.content");
    page.scroll->viewport()->setAutoFillBackground(false);
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    // 1. Header.
    auto* header = new QWidget(content);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(3);
    greeting_ = makePlainLabel(QString(), systemFont(30, QFont::Bold), SystemColors::primaryText(), header);
    greeting_->setObjectName("dashboard.greeting");
    headerColumn->addWidget(greeting_);
    headerColumn->addWidget(makePlainLabel("Create. Develop. Film. Publish.", textStyleFont(TextStyle::title3),
                                           SystemColors::secondaryText(), header));
    column->addWidget(header);

    // 2. Metric tiles.
    auto* metricsRow = new QHBoxLayout;
    metricsRow->setSpacing(10);
    for (std::size_t i = 0; i < dashboardMetrics().size(); ++i) {
        // Each tile stores its label in the slot of its own metric, and the equal stretch gives
        // the tiles equal shares of the row.
        metricsRow->addWidget(metricTile(dashboardMetrics()[i], &countLabels_[i], content), 1);
    }
    column->addLayout(metricsRow);

    // 3. Continue Working.
    auto* continueBox = new QWidget;
    // This layout lasts as long as the page and holds one current child, which
    // rebuildContinueWorking swaps.
    continueLayout_ = new QVBoxLayout(continueBox);
    continueLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(section("Continue Working", continueBox, content));

    // 4. The link to the whole library, from four projects on.
    libraryRow_ = new QWidget(content);
    libraryRow_->setObjectName("dashboard.libraryRow");
    auto* libraryLayout = new QHBoxLayout(libraryRow_);
    libraryLayout->setContentsMargins(2, 0, 2, 0);
    libraryCount_ =
        makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::secondaryText(), libraryRow_);
    libraryCount_->setObjectName("dashboard.libraryCount");
    libraryLayout->addWidget(libraryCount_);
    libraryLayout->addStretch(1);
    auto* viewLibrary = new BrandButton("View Recipe Library", "arrow.right", BrandButton::Kind::bordered,
                                        BrasswickBrand::orange(), libraryRow_);
    viewLibrary->setObjectName("dashboard.viewLibrary");
    connect(viewLibrary, &QAbstractButton::clicked, this, [this] {
        model_.library().refreshLibrary();
        model_.navigation().showRecipes(StudioModel::RecipeSection::library);
    });
    libraryLayout->addWidget(viewLibrary);
    column->addWidget(libraryRow_);

    // 5. Get Started.
    auto* actions = new QWidget;
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(12);
    struct QuickAction {
        const char* title;
        const char* detail;
        const char* icon;
        QColor tint;
        std::function<void()> action;
    };
    // Filming and editing both open the video workspace; the first action presents the new-recipe
    // setup instead of selecting a workspace.
    const QuickAction quickActions[] = {
        {"Create a Recipe", "Use the guided recipe workflow.", "doc.text.fill", BrasswickBrand::orange(),
         [this] { model_.navigation().setPresentingNewRecipeSetup(true); }},
        {"Film a Recipe", "Build a shot list and capture footage.", "video.fill", BrasswickBrand::blue(),
         [this] { model_.navigation().setSelection(StudioModel::Workspace::video); }},
        {"Edit Video", "Review takes and shape the final cut.", "scissors", BrasswickBrand::purple(),
         [this] { model_.navigation().setSelection(StudioModel::Workspace::video); }},
        {"Publish", "Create a complete publishing pack.", "icloud.and.arrow.up.fill", BrasswickBrand::green(),
         [this] { model_.navigation().setSelection(StudioModel::Workspace::publishing); }},
    };
    for (const auto& quick : quickActions) {
        auto* card = quickActionCard(quick.title, quick.detail, quick.icon, quick.tint, actions);
        card->setObjectName(QString("dashboard.quick.") + quick.title);
        // Copied so that the handler owns its function, since the array of quick actions is gone
        // once the constructor returns.
        auto action = quick.action;
        connect(card, &QAbstractButton::clicked, this, [action] { action(); });
        actionsRow->addWidget(card, 1);
    }
    auto* getStartedRow = new QHBoxLayout;
    getStartedRow->setSpacing(18);
    getStartedRow->addWidget(section("Get Started", actions, content), 1, Qt::AlignTop);
    column->addLayout(getStartedRow);
    column->addStretch(1);

    connect(&model_.library(), &RecipeLibrary::libraryEntriesChanged, this, &DashboardWorkspace::rebuild);
    // Opening another project can change which entry the last export counts for, and with it the
    // Published tile.
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &DashboardWorkspace::rebuild);
    greetingTimer_ = new QTimer(this);
    // Checked once a minute, so the greeting changes at most about a minute after the hour that
    // calls for it.
    greetingTimer_->setInterval(60 * 1000);
    connect(greetingTimer_, &QTimer::timeout, this, &DashboardWorkspace::updateGreeting);
    greetingTimer_->start();
    updateGreeting();
    // Shows the entries the library already holds. The connections above are in place by now, so a
    // change signalled by the refresh below runs rebuild again.
    rebuild();

    // Shown now: the counts and cards reflect the packages on disk.
    model_.library().refreshLibrary();
}

// The counts cover the whole library whatever is searched for, so only the cards are renewed, and
// unchanged text leaves them alone.
void DashboardWorkspace::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    rebuildContinueWorking();
}

// Has no test for an equal value: each call renews the counts and creates the cards afresh.
void DashboardWorkspace::setLastExport(const LastExport& lastExport) {
    lastExport_ = lastExport;
    rebuild();
}

// Updates the greeting at once rather than at the next timer tick. The function must not be empty,
// because calling an empty std::function throws.
void DashboardWorkspace::setClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    updateGreeting();
}

QString DashboardWorkspace::greetingText() const { return greeting_->text(); }

void DashboardWorkspace::updateGreeting() { greeting_->setText(dashboardGreeting(clock_())); }

void DashboardWorkspace::rebuild() {
    auto counts = dashboardCounts(model_.library().libraryEntries(), model_.session().projectURL(), lastExport_);
    for (std::size_t i = 0; i < counts.size(); ++i) countLabels_[i]->setText(QString::number(counts[i]));
    std::size_t total = model_.library().libraryEntries().size();
    // Up to three projects have cards above, so the row appears from the fourth. The total ignores
    // the search: with ten projects and one match, it still says 10.
    libraryRow_->setVisible(total >= 4);
    libraryCount_->setText(QString::number(total) + " local recipes in your library");
    rebuildContinueWorking();
}

void DashboardWorkspace::rebuildContinueWorking() {
    // deleteLater keeps the old widget alive until the event loop runs again, so it stays valid
    // even if one of its own cards set off this rebuild. Hiding it takes it out of view and out of
    // the layout's space until then.
    if (continueContent_) {
        continueContent_->hide();
        continueContent_->deleteLater();
        continueContent_ = nullptr;
    }
    const auto& entries = model_.library().libraryEntries();
    auto filtered = filterLibraryEntries(entries, searchText_);
    // Nothing matches although the library has entries, so the search is to blame. An empty
    // library falls to the last branch instead, even while a search text is set.
    if (filtered.empty() && !entries.empty()) {
        continueContent_ = new EmptyDashboardCard("magnifyingglass", "No matching recipe",
                                                  "Try another title, ingredient, tag or note.");
    } else if (!filtered.empty()) {
        continueContent_ = new QWidget;
        continueContent_->setObjectName("dashboard.cards");
        auto* row = new QHBoxLayout(continueContent_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        row->setAlignment(Qt::AlignTop);
        // Takes the first matches in the library's order: seven matches give three cards, two give
        // two wider ones. The explicit type is needed because 3 is an int and size() is not.
        for (std::size_t i = 0; i < std::min<std::size_t>(3, filtered.size()); ++i) {
            auto* card = new RecipeLibraryCard(model_, *filtered[i], continueContent_);
            card->setObjectName("dashboard.card");
            row->addWidget(card, 1, Qt::AlignTop);
        }
    } else {
        continueContent_ =
            new EmptyDashboardCard("fork.knife", "Create your first recipe",
                                   "Start from scratch or import an existing recipe into a local project.");
    }
    // The widget was created without a parent in every branch; adding it here makes it a child of
    // the box that holds this layout, which then owns it.
    continueLayout_->addWidget(continueContent_);
}

}  // namespace ovenquill

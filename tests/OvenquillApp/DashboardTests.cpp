/*
 * Checks the home dashboard at two levels. The first tests call free functions on library entries
 * built in memory: the greeting, the search filter, the stage of one project and the counts per
 * stage. The DashboardTest fixture then writes projects to a folder, starts the shell and reads
 * the same results back from the widgets by object name. Its helpers look the dashboard up again
 * on each call, so home has to be the selected workspace when they run. After a change to the
 * model or the search text the tests call settle() before they read the widgets.
 */
#include "ShellTestSupport.h"

#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"
#include "OvenquillApp/Views/Shell/HomeDashboard.h"

#include <QLabel>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;

namespace {

// The entry starts from the starter project and only its title is replaced, so whatever else the
// starter holds is present in every entry. Search expectations therefore also rely on the starter
// text not matching the queries. Without a folder the package is named after the title: "Weeknight
// Dal" gives /library/Weeknight Dal.ovenquill.
RecipeLibraryEntry entryTitled(const std::string& title, const std::string& folder = "") {
    RecipeLibraryEntry entry;
    entry.url = fs::path("/library") / (folder.empty() ? title + ".ovenquill" : folder);
    entry.project = makeStarterProject();
    entry.project.recipe.title = title;
    return entry;
}

Ingredient ingredientNamed(const std::string& name) {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.originalText = name;
    ingredient.name = name;
    return ingredient;
}

// Each pair of neighbouring hours straddles a boundary: morning starts at 5, afternoon at 12 and
// evening at 18, and evening runs on past midnight to 4.
TEST(DashboardGreeting, FollowsTheHourOfTheDay) {
    const std::pair<int, const char*> hours[] = {
        {0, "evening"},    {4, "evening"},    {5, "morning"},  {11, "morning"},
        {12, "afternoon"}, {17, "afternoon"}, {18, "evening"}, {23, "evening"},
    };
    for (auto [hour, part] : hours) {
        EXPECT_EQ(dashboardGreeting(hour), QString("Good ") + part + QString::fromUtf8(" \U0001F44B")) << hour;
    }
    // The QDateTime overload has to look at the hour alone. 4:59 is still hour 4 and so evening;
    // rounding to the nearest hour would already say morning.
    QDate day(2026, 3, 2);
    EXPECT_EQ(dashboardGreeting(QDateTime(day, QTime(4, 59))), dashboardGreeting(4));
    EXPECT_EQ(dashboardGreeting(QDateTime(day, QTime(5, 0))), dashboardGreeting(5));
}

// One entry per searchable field, so that a query which finds an entry shows which field was
// searched. The numbers beside the titles are the indexes used in the expected lists.
TEST(DashboardSearch, MatchesTitleIngredientsCuisinesKeywordsAndSteps) {
    std::vector<RecipeLibraryEntry> entries = {
        entryTitled("Chocolate Cake"),            // 0
        entryTitled("Weeknight Dal"),             // 1: an ingredient
        entryTitled("Green Curry"),               // 2: a cuisine
        entryTitled("Flatbread"),                 // 3: a keyword
        entryTitled("Braised Leeks"),             // 4: a method step
        entryTitled("Caf\xC3\xA9 Au Lait Tart"),  // 5: composed é
        entryTitled("Summer Salad"),              // 6: only a category and a summary
    };
    entries[1].project.recipe.ingredients.push_back(ingredientNamed("red lentils"));
    entries[2].project.recipe.cuisines = {"Thai"};
    entries[3].project.recipe.keywords = {"no-knead"};
    entries[4].project.recipe.instructionSections.push_back(
        InstructionSection{Uuid::random(), std::nullopt, {InstructionStep{Uuid::random(), "Simmer until silky."}}});
    // Entry 6 carries the word in its category and its summary and nowhere else, so the empty
    // result for "starter" shows that neither field is consulted.
    entries[6].project.recipe.categories = {"Starter"};
    entries[6].project.recipe.summary = Text("A bright starter");

    struct Case {
        QString query;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6}},
        {" \n\t ", {0, 1, 2, 3, 4, 5, 6}},
        {"choc", {0}},
        {"CHOC", {0}},
        {"  ocolate ", {0}},
        {"lentil", {1}},
        {"thai", {2}},
        {"KNEAD", {3}},
        {"silky", {4}},
        {QString::fromUtf8("cafe\xCC\x81"), {5}},  // decomposed é finds the composed title
        {"cafe au", {}},                           // accents are not folded
        {"starter", {}},                           // categories and summaries are not searched
        {"choc cake", {}},                         // the query is one piece of text
    };
    for (const auto& c : cases) {
        std::vector<int> found;
        for (const auto* entry : filterLibraryEntries(entries, c.query)) {
            // The subtraction turns a result back into its index. It is valid only because the
            // filter returns pointers into this very vector, not to copies, and the comparison
            // also pins the results to library order.
            found.push_back(static_cast<int>(entry - entries.data()));
        }
        EXPECT_EQ(found, c.expected) << c.query.toStdString();
    }
}

// The rows go from the weakest evidence to the strongest: an approval gives readyToFilm, takes
// give filming, edit decisions give editing even when takes exist, and a published marker outranks
// edit decisions.
TEST(DashboardStages, FollowTheProductionSoFar) {
    fs::path open = "/library/open.ovenquill";
    fs::path other = "/library/other.ovenquill";
    LastExport none;
    // The second member names the project that the export came from. An export counts for an entry
    // only if that project is both the entry and the one now open.
    LastExport fromOpen{fs::path("/exports/open-publishing-pack"), open};
    LastExport fromOther{fs::path("/exports/other-publishing-pack"), other};

    // The address is set before the change runs, so a change may still adjust any part of the
    // finished entry.
    auto with = [&](const std::function<void(RecipeLibraryEntry&)>& change, fs::path url = "/library/x.ovenquill") {
        RecipeLibraryEntry entry = entryTitled("X");
        entry.url = std::move(url);
        change(entry);
        return entry;
    };
    auto editing = [](RecipeLibraryEntry& e) { e.project.editDecisions.push_back(EditDecision{}); };
    auto filming = [](RecipeLibraryEntry& e) { e.project.takes.push_back(ShellTest::takeOf(Uuid::random())); };
    // The approval keeps a copy of the recipe as it was approved. It holds only while the
    // project's recipe still equals that copy.
    auto approved = [](RecipeLibraryEntry& e) {
        e.project.readyToFilmApproval = ReadyToFilmApproval{Date{0}, e.project.recipe};
    };

    struct Case {
        const char* name;
        RecipeLibraryEntry entry;
        std::optional<fs::path> openURL;
        LastExport lastExport;
        DashboardStage expected;
    };
    const Case cases[] = {
        {"fresh", with([](auto&) {}), std::nullopt, none, DashboardStage::draft},
        {"approved", with(approved), std::nullopt, none, DashboardStage::readyToFilm},
        {"approved then edited", with([&](auto& e) {
             // Approval has to come before the new title. In the reverse order the copy would
             // include "Changed", the two recipes would match and the stage would be readyToFilm.
             approved(e);
             e.project.recipe.title = "Changed";
         }),
         std::nullopt, none, DashboardStage::draft},
        {"takes", with(filming), std::nullopt, none, DashboardStage::filming},
        {"takes and edits", with([&](auto& e) {
             filming(e);
             editing(e);
         }),
         std::nullopt, none, DashboardStage::editing},
        {"published marker", with([&](auto& e) {
             editing(e);
             e.hasPublishedExport = true;
         }),
         std::nullopt, none, DashboardStage::published},
        {"open, exported from it", with(filming, open), open, fromOpen, DashboardStage::published},
        {"open, written with a trailing slash", with(filming, fs::path("/library/open.ovenquill/")), open, fromOpen,
         DashboardStage::published},
        {"open, last export from another project", with(filming, open), open, fromOther, DashboardStage::filming},
        {"not open, exported from it earlier", with(filming, open), other, fromOpen, DashboardStage::filming},
    };
    // The trailing slash row needs more than operator== on paths: "open.ovenquill/" has an extra
    // empty last element and compares unequal to "open.ovenquill", yet both must be taken for the
    // same package.
    for (const auto& c : cases) {
        EXPECT_EQ(dashboardStage(c.entry, c.openURL, c.lastExport), c.expected) << c.name;
    }
}

TEST(DashboardStages, StageCountsAddUpToTheTotal) {
    std::vector<RecipeLibraryEntry> entries = {entryTitled("A"), entryTitled("B"), entryTitled("C"), entryTitled("D")};
    entries[1].project.takes.push_back(ShellTest::takeOf(Uuid::random()));
    entries[2].project.takes.push_back(ShellTest::takeOf(Uuid::random()));
    entries[2].project.editDecisions.push_back(EditDecision{});
    entries[3].hasPublishedExport = true;
    auto counts = dashboardCounts(entries, std::nullopt, {});
    // Index 0 is the total, followed by draft, ready to film, filming, editing and published. A is
    // a draft, B has a take, C has a take and an edit, D has the marker, which gives 4, 1, 0, 1,
    // 1, 1.
    EXPECT_EQ(counts, (std::array<int, 6>{4, 1, 0, 1, 1, 1}));
    EXPECT_EQ(counts[1] + counts[2] + counts[3] + counts[4] + counts[5], counts[0]);
}

// --- The dashboard on screen -------------------------------------------------------

class DashboardTest : public ShellTest {
protected:
    // The cast gives null while another workspace is current. The helpers below use the result
    // without a check, so select home before calling them.
    DashboardWorkspace* dashboard() { return qobject_cast<DashboardWorkspace*>(view().currentWorkspace()); }

    // Follows the order of dashboardMetrics(), so the indexes agree with those of
    // dashboardCounts(): 0 is the total and 5 is published.
    std::vector<int> counts() {
        std::vector<int> out;
        for (const auto& metric : dashboardMetrics()) {
            auto* tile = dashboard()->findChild<QWidget*>("dashboard.metric." + metric.title);
            out.push_back(tile->findChild<QLabel*>("dashboard.count")->text().toInt());
        }
        return out;
    }

    QStringList cardTitles() {
        QStringList out;
        for (auto* card : dashboard()->findChildren<ButtonBox*>("dashboard.card")) out << card->text();
        return out;
    }

    // Gives a null string when no empty card exists, which differs from every title the tests
    // expect.
    QString emptyCardTitle() {
        auto* card = dashboard()->findChild<EmptyDashboardCard*>();
        return card ? card->title() : QString();
    }

    bool libraryRowShown() {
        // isVisibleTo() asks whether the row would show if the dashboard did, so the answer does
        // not depend on the window being on screen.
        return dashboard()->findChild<QWidget*>("dashboard.libraryRow")->isVisibleTo(dashboard());
    }
};

TEST_F(DashboardTest, EmptyLibrary) {
    start();
    ASSERT_NE(dashboard(), nullptr);
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(emptyCardTitle(), "Create your first recipe");
    EXPECT_FALSE(libraryRowShown());
    for (const char* quick : {"Create a Recipe", "Film a Recipe", "Edit Video", "Publish"}) {
        EXPECT_NE(dashboard()->findChild<QWidget*>(QString("dashboard.quick.") + quick), nullptr) << quick;
    }
}

TEST_F(DashboardTest, CountsStagesAndShowsThreeProjectsToContinue) {
    writeProject("a.ovenquill", "Apple Pie");
    writeProject("b.ovenquill", "Banana Bread",
                 [](ProductionProject& p) { p.takes.push_back(takeOf(Uuid::random())); });
    writeProject("c.ovenquill", "Carrot Soup", [](ProductionProject& p) {
        p.readyToFilmApproval = ReadyToFilmApproval{Date{0}, p.recipe};
    });
    start();
    // Apple Pie is the draft, Carrot Soup is ready to film and Banana Bread is filming.
    EXPECT_EQ(counts(), (std::vector<int>{3, 1, 1, 1, 0, 0}));
    EXPECT_EQ(cardTitles().size(), 3);
    EXPECT_FALSE(libraryRowShown());

    // A fourth project exceeds the three cards. The number of cards stays at three and the library
    // row appears to lead to the rest.
    writeProject("d.ovenquill", "Date Squares");
    click("sidebar.row.video");
    click("sidebar.row.home");  // shown again: the library is reloaded
    waitForLibrary(*model);
    settle();
    EXPECT_EQ(counts()[0], 4);
    EXPECT_EQ(cardTitles().size(), 3);
    ASSERT_TRUE(libraryRowShown());
    EXPECT_EQ(dashboard()->findChild<QLabel*>("dashboard.libraryCount")->text(), "4 local recipes in your library");

    // A search that matches nothing keeps counting the whole library.
    view().setSearchText("zzz");
    settle();
    EXPECT_EQ(emptyCardTitle(), "No matching recipe");
    EXPECT_TRUE(cardTitles().isEmpty());
    EXPECT_EQ(counts()[0], 4);
    EXPECT_TRUE(libraryRowShown());

    view().setSearchText("BREAD");
    settle();
    EXPECT_EQ(cardTitles(), QStringList{"Banana Bread"});
}

TEST_F(DashboardTest, OpenProjectCountsAsPublishedOnlyAfterItsOwnExport) {
    writeProject("other.ovenquill", "Other Dish");
    start();
    fs::path package = createOpenProject("Fresh Pasta");
    // Only the dashboard has count tiles, so home is selected before they are read.
    model->navigation().setSelection(Workspace::home);
    settle();
    EXPECT_EQ(counts()[5], 0);
    StudioModelTestAccess::setLastExportURL(*model, root.path() / "exports" / "fresh-pasta-publishing-pack");
    settle();
    EXPECT_EQ(counts()[5], 1);
    // Another project opened afterwards is not counted as published.
    view().openFiles({QString::fromStdString((recipesFolder() / "other.ovenquill").string())});
    model->navigation().setSelection(Workspace::home);
    settle();
    // The last export still belongs to Fresh Pasta. That project is no longer open, and the open
    // one has no export of its own, so neither is counted.
    EXPECT_EQ(counts()[5], 0);
}

TEST_F(DashboardTest, QuickActionsAndTheLibraryLink) {
    // Four projects, one more than the cards can show, make the library row appear.
    for (const char* name : {"a", "b", "c", "d"}) writeProject(std::string(name) + ".ovenquill", name);
    start();
    click("dashboard.quick.Create a Recipe");
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
    view().newRecipeSheet()->reject();
    settle();

    const std::pair<const char*, Workspace> switches[] = {
        {"dashboard.quick.Film a Recipe", Workspace::video},
        {"dashboard.quick.Edit Video", Workspace::video},
        {"dashboard.quick.Publish", Workspace::publishing},
    };
    for (auto [card, workspace] : switches) {
        // The previous card switched to another workspace, so each round returns home before it
        // looks for the next card.
        click("sidebar.row.home");
        click(card);
        EXPECT_EQ(model->navigation().selection(), workspace) << card;
    }

    click("sidebar.row.home");
    // The section starts on the editor so that the final check proves the link itself selected the
    // library.
    model->navigation().setRecipeSection(RecipeSection::editor);
    click("dashboard.viewLibrary");
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
}

TEST_F(DashboardTest, GreetingReadsItsClock) {
    start();
    // The fixed clock makes the greeting independent of the time at which the test runs; 13:05
    // falls in the afternoon.
    dashboard()->setClock([] { return QDateTime(QDate(2026, 5, 1), QTime(13, 5)); });
    EXPECT_EQ(dashboard()->greetingText(), dashboardGreeting(13));
}

TEST_F(DashboardTest, ProjectTitlesAreShownAsPlainText) {
    writeProject("markup.ovenquill", "<img src=\"/etc/passwd\"><b>Bold</b>");
    start();
    EXPECT_EQ(cardTitles(), QStringList{"<img src=\"/etc/passwd\"><b>Bold</b>"});
    // A QLabel left on its default format guesses from the text whether it is rich text, and this
    // title would be taken for markup. Each label under the dashboard must therefore be set to
    // plain text explicitly.
    for (auto* label : dashboard()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

}  // namespace

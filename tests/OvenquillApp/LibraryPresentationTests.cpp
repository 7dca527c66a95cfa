/*
 * Checks the library's texts and rules as plain functions, with no window, model or files on disk.
 * Small builders make recipe entries that hold just the content a case is about; the tests pass
 * them to the functions in `library` and compare the result with a table of expected values.
 * Together the tables fix which fields a search reads, how a card's stage and description are
 * chosen, how paths are compared and how empty, archived and dated entries are worded. The cases
 * share no state, so they can run in any order.
 */
#include "OvenquillApp/Views/Library/LibraryPresentation.h"

#include "OvenquillCore/Date.h"
#include "OvenquillCore/StarterProject.h"

#include <gtest/gtest.h>

#include <functional>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// The preparation is set only when one is given, so that an ingredient without it has no value
// there rather than an empty text.
Ingredient ingredientNamed(const std::string& name, const std::string& preparation = {}) {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.originalText = name;
    ingredient.name = name;
    if (!preparation.empty()) ingredient.preparation = Text(preparation);
    return ingredient;
}

InstructionStep stepWith(const std::string& text) {
    InstructionStep step;
    step.id = Uuid::random();
    step.text = text;
    return step;
}

// Starts from the starter project and empties the fields that searching and the card description
// look at, so that the starter's own content cannot cause a match. Takes, edit decisions and
// approval stay as the starter has them; the stage test relies on those amounting to a draft.
// `change` runs last and may be left out. The path is made up from the title and nothing is
// written there.
RecipeLibraryEntry entryWith(const std::string& title, const std::function<void(Recipe&)>& change = {}) {
    RecipeLibraryEntry entry;
    entry.project = makeStarterProject();
    entry.project.recipe.title = title;
    entry.project.recipe.ingredients.clear();
    entry.project.recipe.instructionSections.clear();
    entry.project.recipe.cuisines.clear();
    entry.project.recipe.categories.clear();
    entry.project.recipe.keywords.clear();
    entry.project.recipe.summary.reset();
    entry.project.recipe.yield.reset();
    entry.url = "/projects/Recipes/" + title + ".ovenquill";
    if (change) change(entry.project.recipe);
    return entry;
}

// Reads through pointers into the caller's entries, so that list has to outlive the filtered one.
std::vector<std::string> titlesOf(const std::vector<const RecipeLibraryEntry*>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto* entry : entries) out.push_back(entry->project.recipe.title.str());
    return out;
}

TEST(LibrarySearch, MatchesTheListedFieldsOnlyAndKeepsTheOrder) {
    // Each word searched for sits in one particular field. The pie is the counter-example: its
    // summary, author and yield hold "lemony", "Knead" and "winter", which must not make it
    // appear.
    std::vector<RecipeLibraryEntry> entries = {
        entryWith("Lemon Tart"),
        entryWith("Dal", [](Recipe& r) { r.cuisines = {Text("Indian")}; }),
        entryWith("Soup", [](Recipe& r) { r.categories = {Text("Appetiser")}; }),
        entryWith("Stew", [](Recipe& r) { r.keywords = {Text("winter")}; }),
        entryWith("Salad", [](Recipe& r) { r.ingredients = {ingredientNamed("radish", "thinly sliced")}; }),
        entryWith("Bread",
                  [](Recipe& r) {
                      InstructionSection section;
                      section.title = Text("Proving");
                      section.steps = {stepWith("Knead for ten minutes.")};
                      r.instructionSections = {section};
                  }),
        entryWith("Pie",
                  [](Recipe& r) {
                      r.summary = Text("A lemony pie");
                      r.author = Text("Knead Person");
                      r.yield = Text("winter crowd");
                  }),
    };
    struct Case {
        const char* search;
        std::vector<std::string> expected;
    };
    // Searching for "s" finds Soup, Stew and Salad by title and Bread through "minutes" in its
    // step. The pie stays out although its author's name has an "s". A search made only of blanks
    // and line breaks counts as no search and keeps everything.
    const Case cases[] = {
        {"", {"Lemon Tart", "Dal", "Soup", "Stew", "Salad", "Bread", "Pie"}},
        {"   \n ", {"Lemon Tart", "Dal", "Soup", "Stew", "Salad", "Bread", "Pie"}},
        {"  TART ", {"Lemon Tart"}},
        {"indian", {"Dal"}},
        {"appetiser", {"Soup"}},
        {"winter", {"Stew"}},                       // the pie's yield is not searched
        {"thinly", {"Salad"}},                      // the ingredient's display line
        {"knead", {"Bread"}},                       // the step's text, not the pie's author
        {"proving", {}},                            // section titles are not searched
        {"lemony", {}},                             // nor the summary
        {"s", {"Soup", "Stew", "Salad", "Bread"}},  // order kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titlesOf(library::filtered(entries, QString::fromUtf8(c.search))), c.expected) << c.search;
    }
}

TEST(LibraryCard, StageFollowsTheFirstMatchingRule) {
    auto shot = Uuid::random();
    Take take;
    take.id = Uuid::random();
    take.shotID = shot;
    // The decision names a take by id only. One case adds it to a project without that take, to
    // show that the decision alone is enough for the editing stage.
    EditDecision decision;
    decision.shotID = shot;
    decision.selectedTakeID = take.id;
    struct Case {
        const char* name;
        bool published, takes, edits, approved, editedAfterApproval;
        DashboardStage expected;
    };
    // The rules are tried in the order published, edit decisions, takes, approval, and the first
    // that applies decides. An approval counts only while the recipe is still the approved one;
    // otherwise the stage is draft.
    const Case cases[] = {
        {"published beats everything", true, true, true, true, false, DashboardStage::published},
        {"edit decisions", false, false, true, false, false, DashboardStage::editing},
        {"edit decisions and takes", false, true, true, false, false, DashboardStage::editing},
        {"takes only", false, true, false, false, false, DashboardStage::filming},
        {"approved", false, false, false, true, false, DashboardStage::readyToFilm},
        {"approved, then edited", false, false, false, true, true, DashboardStage::draft},
        {"nothing", false, false, false, false, false, DashboardStage::draft},
    };
    for (const Case& c : cases) {
        RecipeLibraryEntry entry = entryWith("Tart");
        entry.hasPublishedExport = c.published;
        if (c.takes) entry.project.takes = {take};
        if (c.edits) entry.project.editDecisions = {decision};
        // The approval keeps a copy of the recipe as it is now, so the title has to be changed
        // after this line. The other way round, the copy would match and the case would give
        // `readyToFilm` instead of draft.
        if (c.approved) entry.project.readyToFilmApproval = ReadyToFilmApproval{Date{0}, entry.project.recipe};
        if (c.editedAfterApproval) entry.project.recipe.title = "Tart, revised";
        EXPECT_EQ(library::cardStage(entry), c.expected) << c.name;
    }
}

TEST(LibraryCard, DescriptionIsTheSummaryElseTheDetailLine) {
    struct Case {
        const char* name;
        std::function<void(Recipe&)> change;
        QString expected;
    };
    // A summary that is set wins even when it is empty. Without one, the first cuisine, the first
    // category and the yield are joined by a middle dot, leaving out empty parts. Only the first
    // cuisine is considered: with an empty one before "Thai" and a yield of "4", the result is "4"
    // and not "Thai · 4". A part made of blanks is not empty and is kept as it is.
    const Case cases[] = {
        {"nothing", [](Recipe&) {}, "Continue developing this recipe."},
        {"empty summary wins",
         [](Recipe& r) {
             r.summary = Text("");
             r.cuisines = {Text("Thai")};
         },
         ""},
        {"summary", [](Recipe& r) { r.summary = Text("Bright and sharp."); }, "Bright and sharp."},
        {"all three",
         [](Recipe& r) {
             r.cuisines = {Text("French"), Text("Belgian")};
             r.categories = {Text("Dessert")};
             r.yield = Text("8 slices");
         },
         QString::fromUtf8("French · Dessert · 8 slices")},
        {"empty yield dropped",
         [](Recipe& r) {
             r.cuisines = {Text("Thai")};
             r.yield = Text("");
         },
         "Thai"},
        {"blank kept untrimmed", [](Recipe& r) { r.categories = {Text("  ")}; }, "  "},
        {"empty first cuisine skipped",
         [](Recipe& r) {
             r.cuisines = {Text(""), Text("Thai")};
             r.yield = Text("4");
         },
         "4"},
    };
    for (const Case& c : cases) {
        RecipeLibraryEntry entry = entryWith("Tart", c.change);
        EXPECT_EQ(library::cardDescription(entry.project.recipe), c.expected) << c.name;
    }
}

TEST(LibraryCard, CurrentPackageComparesStandardisedPaths) {
    fs::path package = "/projects/Recipes/tart.ovenquill";
    EXPECT_TRUE(library::isCurrentPackage(package, package));
    // Going up and back into `Recipes` and the slash at the end are differences of spelling only,
    // so both paths name the same package. With no open project, as in the last check, nothing is
    // current.
    EXPECT_TRUE(library::isCurrentPackage(fs::path("/projects/Recipes/../Recipes/tart.ovenquill/"), package));
    EXPECT_FALSE(library::isCurrentPackage(fs::path("/projects/Recipes/pie.ovenquill"), package));
    EXPECT_FALSE(library::isCurrentPackage(std::nullopt, package));
}

TEST(LibraryArchived, LinesAndPreviewTexts) {
    RecipeLibraryEntry empty = entryWith("Tart");
    EXPECT_EQ(library::archivedCardLine(empty.project),
              QString::fromUtf8("Read-only while archived · 0 ingredients · 0 steps"));
    RecipeLibraryEntry full = entryWith("Tart", [](Recipe& r) {
        r.ingredients = {ingredientNamed("a"), ingredientNamed("b")};
        InstructionSection one;
        one.steps = {stepWith("x"), stepWith("y")};
        InstructionSection two;
        two.steps = {stepWith("z")};
        // Steps are counted across the sections: 2 in the first and 1 in the second give the 3 in
        // the line.
        r.instructionSections = {one, two};
    });
    EXPECT_EQ(library::archivedCardLine(full.project),
              QString::fromUtf8("Read-only while archived · 2 ingredients · 3 steps"));
    EXPECT_EQ(library::archivedSummary(empty.project.recipe), "No recipe summary has been added.");
    // An empty summary is shown as it is; the placeholder is only for a recipe that has none at
    // all.
    empty.project.recipe.summary = Text("");
    EXPECT_EQ(library::archivedSummary(empty.project.recipe), "");
    EXPECT_EQ(library::containingFolderPath("/projects/Recipes/tart.ovenquill"), "/projects/Recipes");
    // The parent of a standard path ending in a slash is the same path without the slash, which
    // here would be the package itself. The slash has to be dealt with first to arrive at the
    // folder.
    EXPECT_EQ(library::containingFolderPath("/projects/Recipes/tart.ovenquill/"), "/projects/Recipes");
    EXPECT_EQ(library::activeProjectsDetail(0), "0 available to edit");
    EXPECT_EQ(library::activeProjectsDetail(1), "1 available to edit");
    EXPECT_EQ(library::removeConfirmationTitle(full.project.recipe), "Remove Tart?");
    EXPECT_EQ(library::trashConfirmationTitle(full.project.recipe), "Move Tart to Trash?");
}

TEST(LibraryEmptyState, LooksAtTheSearchTextAsTyped) {
    library::EmptyState none = library::emptyState("");
    EXPECT_EQ(none.title, "No Recipes Yet");
    EXPECT_EQ(none.symbol, "books.vertical");
    EXPECT_TRUE(none.showsActions);
    // Blanks count as a search here, unlike in the filter, which ignores them. With only blanks
    // typed, an empty library therefore reports no matches and hides its actions.
    for (const char* search : {"zzz", "   "}) {
        library::EmptyState searching = library::emptyState(search);
        EXPECT_EQ(searching.title, "No Matching Recipes") << search;
        EXPECT_EQ(searching.description, "Try searching for another title, ingredient, cuisine or keyword.");
        EXPECT_FALSE(searching.showsActions);
    }
}

TEST(LibraryCard, RelativeTimeUsesTheLargestWholeUnit) {
    // A fixed present moment keeps the results independent of the clock.
    Date now{800'000'000};
    struct Case {
        double secondsAgo;
        const char* expected;
    };
    // Remainders are dropped, not rounded: 320 seconds are 5 minutes, 15 days are 2 weeks and 400
    // days are 1 year. A negative age places the date after `now`, which turns the wording to "in
    // 3 hours".
    const Case cases[] = {
        {10, "now"},
        {5 * 60 + 20, "5 minutes ago"},
        {3 * 3600, "3 hours ago"},
        {2 * 86400, "2 days ago"},
        {15 * 86400, "2 weeks ago"},
        {400 * 86400, "1 year ago"},
        {-3 * 3600, "in 3 hours"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::relativeTimeText(Date{now.secondsSinceReferenceDate - c.secondsAgo}, now), c.expected)
            << c.secondsAgo;
    }
}

}  // namespace
}  // namespace ovenquill

/*
 * Checks the four project counts of the analytics page, first directly on a project built in
 * memory, then through the page itself. The page test is one sequence in which each step builds on
 * the last: the empty state, the two buttons that lead away from it, then an open project whose
 * counts follow an edit.
 */
#include "OvenquillApp/LibraryTestSupport.h"
#include "OvenquillApp/Views/Overview/AnalyticsWorkspace.h"
#include "OvenquillApp/Views/Overview/OverviewPresentation.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

TEST(AnalyticsCounts, CountEveryListOfTheProject) {
    ProductionProject project = makeStarterProject();
    project.recipe.ingredients.clear();
    project.recipe.instructionSections.clear();
    project.shotPlan.shots.clear();
    // Takes are not cleared above, so the last 0 also relies on the starter project having none.
    EXPECT_EQ(overview::analyticsCounts(project), (std::array<std::size_t, 4>{0, 0, 0, 0}));
    for (int s = 0; s < 3; ++s) {
        InstructionSection section;
        section.steps.resize(2);
        project.recipe.instructionSections.push_back(section);
    }
    project.recipe.ingredients.resize(1200);
    project.shotPlan.shots.resize(4);
    project.takes.resize(5);  // chosen or not, every take counts
    // The order is ingredients, steps, shots, takes. Steps are summed over the sections: 3
    // sections of 2 steps give 6, not 3.
    EXPECT_EQ(overview::analyticsCounts(project), (std::array<std::size_t, 4>{1200, 6, 4, 5}));
    EXPECT_EQ(overview::plainCount(1200), "1200");
    EXPECT_EQ(overview::plainCount(0), "0");
}

class AnalyticsPage : public LibraryViewTest {
protected:
    AnalyticsWorkspace* page() { return find<AnalyticsWorkspace>("workspace.analytics"); }
};

TEST_F(AnalyticsPage, EmptyStateUntilAPackageIsOpenThenLiveCounts) {
    startAt1280();
    click("sidebar.row.analytics");
    ASSERT_NE(page(), nullptr);
    // The model holds the starter project, but no package is open.
    EXPECT_TRUE(page()->showsEmptyState());
    screenshot("analytics-empty");

    // "Recipe Library" lands on the library page, even from the editor page.
    model->navigation().setRecipeSection(StudioModel::RecipeSection::editor);
    click("sidebar.row.analytics");
    click("analytics.library");
    EXPECT_EQ(model->navigation().selection(), StudioModel::Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), StudioModel::RecipeSection::library);

    click("sidebar.row.analytics");
    click("analytics.newRecipe");
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
    // Ends the setup so that it is no longer presented when the next steps create a project and
    // use the sidebar.
    model->navigation().setPresentingNewRecipeSetup(false);
    settle();

    createOpenProject("Lemon Tart");
    click("sidebar.row.analytics");
    ASSERT_FALSE(page()->showsEmptyState());
    // The expected values are computed from the open project, so the test holds whatever
    // ingredients, steps and shots it starts with; only takes are fixed, at 0.
    auto counts = overview::analyticsCounts(model->session().project());
    EXPECT_EQ(page()->shownCounts(), (QStringList{overview::plainCount(counts[0]), overview::plainCount(counts[1]),
                                                  overview::plainCount(counts[2]), "0"}));
    // An unsaved edit shows at once.
    model->session().mutateProject([](ProductionProject& p) { p.takes.push_back(takeOf(Uuid::random())); });
    settle();
    EXPECT_EQ(page()->shownCounts().back(), "1");
    screenshot("analytics");
}

}  // namespace
}  // namespace ovenquill

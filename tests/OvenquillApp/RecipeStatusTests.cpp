// A recipe's status is worked out once: the library card's badge and the
// recipe editor's readiness bar never name two different stages for one
// project.

#include "OvenquillApp/Model/RecipeStatus.h"
#include "OvenquillApp/Views/Library/LibraryPresentation.h"
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"
#include "OvenquillApp/Views/Shared/DashboardStageBadge.h"

#include "OvenquillCore/Date.h"
#include "OvenquillCore/StarterProject.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using Readiness = RecipeActions::RecipeReadinessState;

// Runs each row of a table through one status calculation and compares what the library card and
// the editor's bar make of it. A row is turned into a library entry, recipeStatus gives a stage
// and a readiness, and the card's label and the bar's capsule, button, symbol and colour are
// checked against that pair. The second test covers how the published mark is found for a package
// path.
TEST(RecipeStatus, TheCardAndTheEditorsBarNameOneStatus) {
    const Uuid shot = Uuid::random();
    Take take;
    take.id = Uuid::random();
    take.shotID = shot;
    EditDecision decision;
    decision.shotID = shot;
    decision.selectedTakeID = take.id;
    struct Case {
        const char* name;
        bool published, takes, edits, approved, editedAfterApproval;
        DashboardStage stage;
        Readiness readiness;
        const char* card;  // the library card's badge
        const char* bar;   // the editor's capsule
        const char* button;
    };
    // The rows pin down which fact wins. The first has takes, edits and an approval, yet published
    // outranks them all. The button follows readiness and not the stage, so "published without
    // approval" still offers "Check Readiness". In "approved, then edited" the wording differs,
    // "Draft" against "Updated Draft", but the stage is the same.
    const Case cases[] = {
        {"published and approved", true, true, true, true, false, DashboardStage::published, Readiness::readyToFilm,
         "Published", "Published", "View Readiness"},
        {"published without approval", true, false, false, false, false, DashboardStage::published, Readiness::draft,
         "Published", "Published", "Check Readiness"},
        {"editing a changed recipe", false, true, true, true, true, DashboardStage::editing, Readiness::updatedDraft,
         "Editing", "Editing", "Check Readiness"},
        {"filming", false, true, false, false, false, DashboardStage::filming, Readiness::draft, "Filming", "Filming",
         "Check Readiness"},
        {"approved", false, false, false, true, false, DashboardStage::readyToFilm, Readiness::readyToFilm,
         "Ready to Film", "Ready to Film", "View Readiness"},
        {"approved, then edited", false, false, false, true, true, DashboardStage::draft, Readiness::updatedDraft,
         "Draft", "Updated Draft", "Check Readiness"},
        {"nothing yet", false, false, false, false, false, DashboardStage::draft, Readiness::draft, "Draft", "Draft",
         "Check Readiness"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecipeLibraryEntry entry;
        entry.url = "/projects/Recipes/tart.ovenquill";
        entry.project = makeStarterProject();
        entry.project.recipe.title = Text("Tart");
        entry.hasPublishedExport = c.published;
        if (c.takes) entry.project.takes = {take};
        if (c.edits) entry.project.editDecisions = {decision};
        // The approval is built from the recipe as it stands here, so the title has to be set
        // before it and the revision after it. In the other order the approval would already hold
        // the revised title and there would be no later edit to detect.
        if (c.approved) entry.project.readyToFilmApproval = ReadyToFilmApproval{Date{0}, entry.project.recipe};
        if (c.editedAfterApproval) entry.project.recipe.title = Text("Tart, revised");

        RecipeStatus status = recipeStatus(entry);
        EXPECT_EQ(status, (RecipeStatus{c.stage, c.readiness}));
        // Both overloads must agree, since the editor has a project and a flag where the library
        // has an entry.
        EXPECT_EQ(status, recipeStatus(entry.project, entry.hasPublishedExport));
        EXPECT_EQ(dashboardStageLabel(library::cardStage(entry)), c.card);
        ReadinessPresentation bar = readinessBarPresentation(status);
        EXPECT_EQ(bar.capsuleText, c.bar);
        EXPECT_EQ(bar.buttonTitle, c.button);
        // Beyond readyToFilm the bar borrows the dashboard's symbol and tint. For the earlier
        // stages this test leaves both unchecked.
        if (c.stage > DashboardStage::readyToFilm) {
            EXPECT_EQ(bar.symbol, dashboardStageSymbol(c.stage));
            EXPECT_EQ(bar.colour, dashboardStageTint(c.stage));
        }
        // The explanation always speaks of the recipe's approval.
        EXPECT_EQ(bar.explanation, readinessPresentation(readinessLook(c.readiness)).explanation);
    }
}

TEST(RecipeStatus, ThePublishedMarkIsLookedUpByTheStandardisedPackage) {
    RecipeLibraryEntry published;
    published.url = "/projects/Recipes/tart.ovenquill";
    published.hasPublishedExport = true;
    RecipeLibraryEntry draft;
    draft.url = "/projects/Recipes/soup.ovenquill";
    const std::vector<RecipeLibraryEntry> entries = {published, draft};
    struct Case {
        fs::path package;
        bool published;
    };
    // The second path reduces to the first once ".." and "." are resolved, so a plain text
    // comparison would miss it. Soup is listed but not published, and the last row shows that a
    // matching file name in another folder is not enough.
    const Case cases[] = {
        {"/projects/Recipes/tart.ovenquill", true},
        {"/projects/Recipes/../Recipes/./tart.ovenquill", true},
        {"/projects/Recipes/soup.ovenquill", false},
        {"/elsewhere/tart.ovenquill", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isListedAsPublished(entries, c.package), c.published) << c.package;
}

}  // namespace
}  // namespace ovenquill

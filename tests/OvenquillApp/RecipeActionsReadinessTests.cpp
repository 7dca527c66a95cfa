/*
 * Drives the recipe checklist and the Ready to Film approval through a StudioModel, then reads the
 * outcome back from the status message, the project in memory and the copy on disk. The fixture's
 * recipe starts out complete, so each checklist test first breaks one part of it. The approval
 * holds its own copy of the recipe, and the state follows from it: no approval is draft, a copy
 * equal to the current recipe is ready, a differing one is an updated draft. Marking adds to the
 * recipe history as well, so several tests look at both.
 */
#include "RecipeActionsTestSupport.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

using State = RecipeActions::RecipeReadinessState;

class RecipeActionsReadiness : public RecipeActionsTest {
protected:
    // Asks for the checks afresh on each call, so the answer reflects the latest mutateProject. An
    // unknown id throws rather than returning false; otherwise a renamed check would pass for an
    // incomplete one.
    bool check(const std::string& id) {
        for (const auto& c : model->recipeActions().recipeReadinessChecks()) {
            if (c.id == id) return c.isComplete;
        }
        throw std::runtime_error("no such check");
    }
};

TEST_F(RecipeActionsReadiness, ChecklistHasThreeFixedLines) {
    std::vector<RecipeReadinessCheck> checks = model->recipeActions().recipeReadinessChecks();
    // Order and wording are part of the comparison. The fixture's title, ingredients and steps
    // satisfy the three checks, hence true throughout.
    std::vector<RecipeReadinessCheck> expected = {
        {"title", "Recipe title", "Give the dish a clear working title.", true},
        {"ingredients", "Ingredients", "Add at least one usable ingredient.", true},
        {"method", "Method", "Add at least one clear cooking step.", true},
    };
    EXPECT_EQ(checks, expected);
    EXPECT_EQ(RecipeActions::displayName(State::draft), "Draft");
    EXPECT_EQ(RecipeActions::displayName(State::readyToFilm), "Ready to Film");
    EXPECT_EQ(RecipeActions::displayName(State::updatedDraft), "Updated Draft");
}

TEST_F(RecipeActionsReadiness, TitleCheck) {
    struct Case {
        const char* title;
        bool complete;
    };
    // The placeholder title is matched whole, after trimming white space and ignoring case. So "
    // uNTITLED recipe \n" counts as no title, while "Untitled Recipe 2" is a title of its own.
    const Case cases[] = {
        {"Untitled Recipe", false},
        {"  uNTITLED recipe \n", false},
        {"UNTITLED RECIPE", false},
        {"Untitled Recipe 2", true},
        {"   \n\t ", false},
        {"", false},
        {"Soup", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        model->session().mutateProject([&](ProductionProject& p) { p.recipe.title = c.title; });
        EXPECT_EQ(check("title"), c.complete);
    }
}

TEST_F(RecipeActionsReadiness, IngredientCheckCountsNameOrOriginalText) {
    struct Case {
        const char* name;
        const char* originalText;
        bool complete;
    };
    // One of the two texts is enough, provided it holds more than white space.
    const Case cases[] = {
        {"", "1 onion", true},
        {"onion", "", true},
        {"  ", "\n ", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.originalText);
        model->session().mutateProject([&](ProductionProject& p) {
            // makeIngredient("x") fills both the name and the original text, so both have to be
            // overwritten for the case to mean what it says.
            Ingredient i = makeIngredient("x");
            i.name = c.name;
            i.originalText = c.originalText;
            p.recipe.ingredients = {i};
        });
        EXPECT_EQ(check("ingredients"), c.complete);
    }
    // An empty list is a separate case from a list whose only ingredient is unusable.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.ingredients.clear(); });
    EXPECT_FALSE(check("ingredients"));
}

TEST_F(RecipeActionsReadiness, MethodCheckLooksThroughEverySection) {
    // Sections alone don't count: the first holds only a blank step and the second holds none.
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.instructionSections = {
            InstructionSection{Uuid::random(), std::nullopt, {makeStep("   ")}},
            InstructionSection{Uuid::random(), std::nullopt, {}},
        };
    });
    EXPECT_FALSE(check("method"));
    // The usable step goes into the second section, so a check that stopped at the first would
    // still answer false.
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.instructionSections[1].steps.push_back(makeStep("Stir.")); });
    EXPECT_TRUE(check("method"));
}

TEST_F(RecipeActionsReadiness, MarkingReadyKeepsAVersionAndAnApprovalThatSurvivesEdits) {
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::draft);
    model->recipeActions().markRecipeReadyToFilm();

    EXPECT_EQ(model->statusMessage(), "Recipe marked Ready to Film.");
    // Makes sure the comparisons below cover a filled recipe and that ingredients[0], edited
    // further down, exists.
    ASSERT_EQ(recipe().ingredients.size(), 3u);
    const auto& versions = model->session().project().recipeVersions;
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].label, Text("Ready to Film"));
    EXPECT_EQ(versions[0].note, std::optional<Text>("Recipe approved as Ready to Film"));
    EXPECT_EQ(versions[0].recipe, recipe());
    ASSERT_TRUE(model->session().project().readyToFilmApproval);
    // This copy inside the approval is what later edits are measured against.
    EXPECT_EQ(model->session().project().readyToFilmApproval->recipe, recipe());
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::readyToFilm);
    // Written at once.
    EXPECT_EQ(onDisk(), model->session().project());

    // An edit keeps the approval but the recipe no longer equals its copy.
    model->session().mutateProject([&](ProductionProject& p) { p.recipe.ingredients[0].preparation = Text("diced"); });
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::updatedDraft);
    EXPECT_TRUE(model->session().project().readyToFilmApproval);
    // Undoing the edit makes it ready again.
    model->session().mutateProject([&](ProductionProject& p) { p.recipe.ingredients[0].preparation.reset(); });
    // Readiness comes from comparing values, not from remembering that an edit took place. The
    // fixture leaves preparation unset, so clearing it makes the recipe equal to the approved copy
    // again.
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::readyToFilm);
}

TEST_F(RecipeActionsReadiness, MarkingTwiceAddsNoSecondVersionButANewApproval) {
    model->recipeActions().markRecipeReadyToFilm();
    // Copied by value, because the second marking replaces the approval it is read from.
    Date first = model->session().project().readyToFilmApproval->confirmedAt;
    // The clock's resolution is far below a microsecond: the next reading differs.
    while (!(Date::now().secondsSinceReferenceDate > first.secondsSinceReferenceDate)) {}
    model->recipeActions().markRecipeReadyToFilm();
    // The newest version already holds this same recipe, so only the approval is renewed.
    EXPECT_EQ(model->session().project().recipeVersions.size(), 1u);
    EXPECT_GT(model->session().project().readyToFilmApproval->confirmedAt, first);

    // Confirming a changed recipe adds a version of the change.
    model->session().mutateProject([&](ProductionProject& p) { p.recipe.summary = Text("Warming."); });
    model->recipeActions().markRecipeReadyToFilm();
    ASSERT_EQ(model->session().project().recipeVersions.size(), 2u);
    // New versions go to the front, so index 0 is the one just added.
    EXPECT_EQ(model->session().project().recipeVersions[0].recipe.summary, std::optional<Text>("Warming."));
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::readyToFilm);
}

TEST_F(RecipeActionsReadiness, IncompleteChecklistIsRefusedAndAStaleApprovalStays) {
    model->recipeActions().markRecipeReadyToFilm();
    ReadyToFilmApproval approval = *model->session().project().readyToFilmApproval;
    // This one edit does two things: it fails the title check, and it makes the recipe differ from
    // the approved copy. That is why the state below is updatedDraft and not draft.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "untitled recipe"; });
    ProductionProject before = model->session().project();

    model->recipeActions().markRecipeReadyToFilm();
    EXPECT_EQ(model->statusMessage(), "Complete the recipe checklist before marking it Ready to Film.");
    // Comparing the whole project shows that the refusal added no version and left the recipe
    // alone.
    EXPECT_EQ(model->session().project(), before);
    EXPECT_EQ(model->session().project().readyToFilmApproval, approval);
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::updatedDraft);
    // A refused checklist is reported in the status message only; it is not an error.
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(RecipeActionsReadiness, ReturnToDraftAlwaysReportsAndSaves) {
    // The recipe is a draft already, and the message still appears.
    model->recipeActions().returnRecipeToDraft();
    EXPECT_EQ(model->statusMessage(), "Recipe returned to Draft.");
    model->recipeActions().markRecipeReadyToFilm();
    model->recipeActions().returnRecipeToDraft();
    EXPECT_EQ(model->statusMessage(), "Recipe returned to Draft.");
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), State::draft);
    EXPECT_FALSE(onDisk().readyToFilmApproval);
    // The version kept by the approval stays in the history.
    EXPECT_EQ(onDisk().recipeVersions.size(), 1u);
}

TEST_F(RecipeActionsReadiness, FailedSaveKeepsTheApprovalInMemory) {
    // From here on the package folder is missing at its path, so the save inside the marking
    // fails.
    std::filesystem::path aside = breakPackage();
    model->recipeActions().markRecipeReadyToFilm();
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->session().project().readyToFilmApproval);
    // The version and the approval are both kept after the failed save, ready for a later one to
    // write.
    EXPECT_EQ(model->session().project().recipeVersions.size(), 1u);
    repairPackage(aside);
    // With the folder back in place, an ordinary save writes the approval without marking again.
    model->session().save(false);
    EXPECT_TRUE(onDisk().readyToFilmApproval);
}

TEST_F(RecipeActionsReadiness, WithoutAPackageTheApprovalStaysInMemory) {
    // A second model on which no project is created, so unlike the fixture's it has no package to
    // write to.
    auto starter = makeModel();
    // Title, ingredient and step are all needed here; with one missing, the checklist would refuse
    // the marking.
    starter->session().mutateProject([](ProductionProject& p) {
        p.recipe.title = "Bread";
        p.recipe.ingredients = {makeIngredient("flour")};
        p.recipe.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, {makeStep("Knead.")}}};
    });
    starter->recipeActions().markRecipeReadyToFilm();
    EXPECT_EQ(starter->statusMessage(), "Recipe marked Ready to Film.");
    EXPECT_EQ(starter->recipeActions().recipeReadinessState(), State::readyToFilm);
    // Marking must not bring up the new recipe setup merely because there is no package.
    EXPECT_FALSE(starter->navigation().isPresentingNewRecipeSetup());
}

}  // namespace
}  // namespace ovenquill

/*
 * Checks that recipe edits change the project the session holds in memory, and that disk is
 * reached only through the session's autosave, which the tests schedule themselves. Each test
 * calls recipeActions() on a model, then reads the recipe back, comparing id lists where order
 * matters. Ingredients and steps are addressed by id, so an unknown id has to be a silent no-op.
 * Where a test needs a state set up around the actions, such as two ingredients sharing an id, it
 * changes the project through mutateProject.
 */
#include "RecipeActionsTestSupport.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

class RecipeActionsEditing : public RecipeActionsTest {
protected:
    // Runs an edit that must change nothing: no value change, no notification.
    void expectNoChange(const std::function<void()>& edit) {
        // A full copy taken before the edit lets the comparison cover the whole project, not only
        // the recipe.
        ProductionProject before = model->session().project();
        int changes = 0;
        // Counting signals catches an edit that announces a change while leaving the value equal,
        // which the comparison alone would miss.
        auto connection = QObject::connect(&model->session(), &ProjectSession::projectChanged, [&] { ++changes; });
        edit();
        // The lambda refers to the local counter, so the connection must end before this function
        // returns; a later signal would write to a dead variable.
        QObject::disconnect(connection);
        EXPECT_EQ(model->session().project(), before);
        EXPECT_EQ(changes, 0);
    }
};

TEST_F(RecipeActionsEditing, EditsWriteNoMessageAndNothingToDisk) {
    std::string status = model->statusMessage();
    ProductionProject saved = onDisk();
    // Each edit below names an ingredient or step that is still present at that point, so none of
    // them falls into the unknown-id case.
    model->recipeActions().saveIngredient(makeIngredient("pepper"));
    model->recipeActions().duplicateIngredient(onionID);
    model->recipeActions().moveIngredient(saltID, std::string("Seasoning"));
    model->recipeActions().removeIngredient(oilID);
    model->recipeActions().addInstruction();
    model->recipeActions().moveInstruction(fryStep, -1);
    model->recipeActions().duplicateInstruction(serveStep);
    model->recipeActions().removeInstruction(chopStep);
    model->recipeActions().regenerateSlug();
    EXPECT_EQ(model->statusMessage(), status);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(onDisk(), saved);
    // Memory has to differ from the disk here; without this check, edits that did nothing would
    // pass the test too.
    EXPECT_NE(model->session().project(), saved);
}

// saveIngredient is not in this list because an unknown id is valid there: it appends the
// ingredient.
TEST_F(RecipeActionsEditing, IdsThatMatchNothingChangeNothing) {
    Uuid stranger = Uuid::random();
    expectNoChange([&] { model->recipeActions().duplicateIngredient(stranger); });
    expectNoChange([&] { model->recipeActions().moveIngredient(stranger, std::string("x")); });
    expectNoChange([&] { model->recipeActions().removeIngredient(stranger); });
    expectNoChange([&] { model->recipeActions().moveInstruction(stranger, 1); });
    expectNoChange([&] { model->recipeActions().duplicateInstruction(stranger); });
    expectNoChange([&] { model->recipeActions().removeInstruction(stranger); });
    expectNoChange([&] { model->recipeActions().removeMethodImage(stranger); });
    // So the autosave has nothing to write either.
    model->session().scheduleAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
}

TEST_F(RecipeActionsEditing, SaveIngredientReplacesOrAppends) {
    // The copy keeps its id, and that id makes the save replace the entry at its old position,
    // including the cleared group.
    Ingredient changed = recipe().ingredients[1];
    changed.name = "extra virgin olive oil";
    changed.group.reset();
    model->recipeActions().saveIngredient(changed);
    EXPECT_EQ(recipe().ingredients[1], changed);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID}));

    Ingredient fresh = makeIngredient("basil");
    fresh.group = Text("Base");  // joins a group in name only: appended at the very end
    model->recipeActions().saveIngredient(fresh);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID, fresh.id}));
    EXPECT_EQ(recipe().ingredients.back(), fresh);
}

TEST_F(RecipeActionsEditing, DuplicateIngredientInsertsACopyAfterIt) {
    model->recipeActions().duplicateIngredient(oilID);
    ASSERT_EQ(recipe().ingredients.size(), 4u);
    const Ingredient& copy = recipe().ingredients[2];
    EXPECT_NE(copy.id, oilID);
    // Building the expected value from the original and borrowing only the new id makes the
    // comparison cover every other field.
    Ingredient expected = recipe().ingredients[1];
    expected.id = copy.id;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(copy.group, std::optional<Text>("Base"));
    EXPECT_EQ(recipe().ingredients[3].id, saltID);
}

TEST_F(RecipeActionsEditing, MoveIngredientToGroupTrimsAndClears) {
    struct Case {
        std::optional<std::string> group;
        std::optional<Text> stored;
    };
    // The cases run in order on the same ingredient. Each clearing case follows one that set a
    // group, so blank text has "Garnish" to clear and the missing value has "Sauce" to clear.
    const Case cases[] = {
        {std::string("  Garnish \n"), Text("Garnish")},
        {std::string(" \n "), std::nullopt},
        {std::string("Sauce"), Text("Sauce")},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        model->recipeActions().moveIngredient(saltID, c.group);
        EXPECT_EQ(recipe().ingredients[2].group, c.stored);
        // Changing the group sets a field only; the ingredient keeps its place in the list.
        EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID}));
    }
}

TEST_F(RecipeActionsEditing, RemoveIngredientRemovesEveryCopyOfTheId) {
    Ingredient twin = recipe().ingredients[0];
    // The twin is pushed in directly because duplicateIngredient would give it a new id. The list
    // is then onion, oil, salt, onion, and one removal must take both ends.
    model->session().mutateProject([&](ProductionProject& p) { p.recipe.ingredients.push_back(twin); });
    model->recipeActions().removeIngredient(onionID);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{oilID, saltID}));
}

TEST_F(RecipeActionsEditing, AddInstructionGoesToTheFirstSection) {
    model->recipeActions().addInstruction();
    ASSERT_EQ(recipe().instructionSections[0].steps.size(), 3u);
    const InstructionStep& added = recipe().instructionSections[0].steps.back();
    // Apart from its id, the added step must equal a default-constructed one.
    InstructionStep expected;
    expected.id = added.id;
    EXPECT_EQ(added, expected);
    EXPECT_EQ(recipe().instructionSections[1].steps.size(), 1u);

    // With no section left to add to, the action has to create an untitled one to hold the step.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.instructionSections.clear(); });
    model->recipeActions().addInstruction();
    ASSERT_EQ(recipe().instructionSections.size(), 1u);
    EXPECT_FALSE(recipe().instructionSections[0].title);
    EXPECT_EQ(recipe().instructionSections[0].steps.size(), 1u);
    EXPECT_EQ(recipe().instructionSections[0].steps[0].text, Text(""));
}

TEST_F(RecipeActionsEditing, MoveInstructionStaysInItsSection) {
    // A third step gives the offset of 2 a middle step to jump over.
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.instructionSections[0].steps.push_back(makeStep("Season.")); });
    std::vector<Uuid> original = stepIDs(0);  // chop, fry, season
    Uuid season = original[2];

    struct Case {
        Uuid id;
        int offset;
        std::vector<Uuid> expected;
    };
    // Each case starts from the order the previous one left. Moving chop by 2 swaps positions 0
    // and 2, giving season, fry, chop; moving it by -1 then swaps it with fry. Season at 0 plus 5
    // is past the last index, 2, so the move is dropped, not clamped to the end.
    const std::vector<Case> cases = {
        {chopStep, -1, original},                    // first step up
        {season, 1, original},                       // last step down
        {serveStep, 1, original},                    // alone in its section
        {serveStep, -1, original},                   // never into another section
        {chopStep, 2, {season, fryStep, chopStep}},  // exchanged, the middle one stays
        {chopStep, -1, {season, chopStep, fryStep}},
        {season, 5, {season, chopStep, fryStep}},
    };
    for (const Case& c : cases) {
        model->recipeActions().moveInstruction(c.id, c.offset);
        EXPECT_EQ(stepIDs(0), c.expected);
        EXPECT_EQ(stepIDs(1), std::vector<Uuid>{serveStep});
    }
}

TEST_F(RecipeActionsEditing, DuplicateAndRemoveInstructions) {
    model->recipeActions().duplicateInstruction(chopStep);
    std::vector<Uuid> ids = stepIDs(0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], chopStep);
    EXPECT_NE(ids[1], chopStep);
    EXPECT_EQ(ids[2], fryStep);
    EXPECT_EQ(step(ids[1]).text, Text("Chop the onion."));

    // Removing the only step of a section keeps the empty section.
    model->recipeActions().removeInstruction(serveStep);
    ASSERT_EQ(recipe().instructionSections.size(), 2u);
    EXPECT_TRUE(recipe().instructionSections[1].steps.empty());
}

TEST_F(RecipeActionsEditing, RemovedStepKeepsItsShotAndTakesOrphanedAfterTheAutosave) {
    // The iterator points into the project passed in, so callers pass a named copy that outlives
    // it, never the temporary from onDisk().
    auto shotOf = [&](const ProductionProject& p) {
        return std::find_if(p.shotPlan.shots.begin(), p.shotPlan.shots.end(),
                            [&](const Shot& s) { return s.instructionStepID == fryStep; });
    };
    ProductionProject saved = onDisk();
    ASSERT_NE(shotOf(saved), saved.shotPlan.shots.end());
    Take take;
    take.id = Uuid::random();
    take.shotID = shotOf(saved)->id;
    take.relativeMediaPath = "media/originals/step-004-fry/take-001.mov";
    model->session().mutateProject([&](ProductionProject& p) { p.takes.push_back(take); });

    model->recipeActions().removeInstruction(fryStep);
    model->recipeActions().addInstruction();
    Uuid added = recipe().instructionSections[0].steps.back().id;
    model->session().scheduleAutosave();
    // The write happens later, so the test waits until disk and memory agree before reading the
    // result.
    ASSERT_TRUE(waitUntil([&] { return onDisk() == model->session().project(); }));

    ProductionProject written = onDisk();
    EXPECT_NE(shotOf(written), written.shotPlan.shots.end());
    EXPECT_EQ(written.takes.size(), 1u);
    // The saved plan also has a shot for the step just added, beside the one whose step is gone.
    EXPECT_TRUE(std::any_of(written.shotPlan.shots.begin(), written.shotPlan.shots.end(),
                            [&](const Shot& s) { return s.instructionStepID == added; }));
}

TEST_F(RecipeActionsEditing, RegenerateSlugFromTheTitle) {
    struct Case {
        const char* title;
        const char* slug;
    };
    const Case cases[] = {
        {"Crème Brûlée for Two", "creme-brulee-for-two"},
        {"?!  --", "untitled-recipe"},
    };
    // Taken before the slug changes, to show that a new slug does not rename the package folder.
    std::string folder = package.filename().string();
    for (const Case& c : cases) {
        model->session().mutateProject([&](ProductionProject& p) { p.recipe.title = c.title; });
        model->recipeActions().regenerateSlug();
        EXPECT_EQ(recipe().slug, Text(c.slug));
    }
    EXPECT_EQ(model->session().projectURL()->filename().string(), folder);
}

TEST_F(RecipeActionsEditing, EditsWithoutAPackageStayInMemory) {
    // This second model opens no project, so its session has no package to write to.
    auto starter = makeModel();
    starter->recipeActions().addInstruction();
    starter->recipeActions().saveIngredient(makeIngredient("flour"));
    starter->session().scheduleAutosave();
    EXPECT_FALSE(starter->session().isAutosavePending());
    // Even an explicit flush must neither create a package nor lose the edits.
    starter->session().flushAutosave();
    EXPECT_EQ(starter->session().project().recipe.ingredients.size(), 1u);
    // Only the fixture's own package exists.
    EXPECT_EQ(filesIn(projectsFolder / "Recipes"), std::vector<std::string>{"tomato-soup.ovenquill"});
}

}  // namespace
}  // namespace ovenquill

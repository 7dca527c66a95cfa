#include "RecipeActionsTestSupport.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

class RecipeActionsEditing : public RecipeActionsTest {
protected:
    // Runs an edit that must change nothing: no value change, no notification.
    void expectNoChange(const std::function<void()>& edit) {
        ProductionProject before = model->project();
        int changes = 0;
        auto connection = QObject::connect(model.get(), &StudioModel::projectChanged, [&] { ++changes; });
        edit();
        QObject::disconnect(connection);
        EXPECT_EQ(model->project(), before);
        EXPECT_EQ(changes, 0);
    }
};

TEST_F(RecipeActionsEditing, EditsWriteNoMessageAndNothingToDisk) {
    std::string status = model->statusMessage();
    ProductionProject saved = onDisk();
    model->saveIngredient(makeIngredient("pepper"));
    model->duplicateIngredient(onionID);
    model->moveIngredient(saltID, std::string("Seasoning"));
    model->removeIngredient(oilID);
    model->addInstruction();
    model->moveInstruction(fryStep, -1);
    model->duplicateInstruction(serveStep);
    model->removeInstruction(chopStep);
    model->regenerateSlug();
    EXPECT_EQ(model->statusMessage(), status);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(onDisk(), saved);
    EXPECT_NE(model->project(), saved);
}

TEST_F(RecipeActionsEditing, IdsThatMatchNothingChangeNothing) {
    Uuid stranger = Uuid::random();
    expectNoChange([&] { model->duplicateIngredient(stranger); });
    expectNoChange([&] { model->moveIngredient(stranger, std::string("x")); });
    expectNoChange([&] { model->removeIngredient(stranger); });
    expectNoChange([&] { model->moveInstruction(stranger, 1); });
    expectNoChange([&] { model->duplicateInstruction(stranger); });
    expectNoChange([&] { model->removeInstruction(stranger); });
    expectNoChange([&] { model->removeMethodImage(stranger); });
    // So the autosave has nothing to write either.
    model->scheduleAutosave();
    EXPECT_FALSE(model->isAutosavePending());
}

TEST_F(RecipeActionsEditing, SaveIngredientReplacesOrAppends) {
    Ingredient changed = recipe().ingredients[1];
    changed.name = "extra virgin olive oil";
    changed.group.reset();
    model->saveIngredient(changed);
    EXPECT_EQ(recipe().ingredients[1], changed);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID}));

    Ingredient fresh = makeIngredient("basil");
    fresh.group = Text("Base");  // joins a group in name only: appended at the very end
    model->saveIngredient(fresh);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID, fresh.id}));
    EXPECT_EQ(recipe().ingredients.back(), fresh);
}

TEST_F(RecipeActionsEditing, DuplicateIngredientInsertsACopyAfterIt) {
    model->duplicateIngredient(oilID);
    ASSERT_EQ(recipe().ingredients.size(), 4u);
    const Ingredient& copy = recipe().ingredients[2];
    EXPECT_NE(copy.id, oilID);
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
    const Case cases[] = {
        {std::string("  Garnish \n"), Text("Garnish")},
        {std::string(" \n "), std::nullopt},
        {std::string("Sauce"), Text("Sauce")},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        model->moveIngredient(saltID, c.group);
        EXPECT_EQ(recipe().ingredients[2].group, c.stored);
        EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{onionID, oilID, saltID}));
    }
}

TEST_F(RecipeActionsEditing, RemoveIngredientRemovesEveryCopyOfTheId) {
    Ingredient twin = recipe().ingredients[0];
    model->mutateProject([&](ProductionProject& p) { p.recipe.ingredients.push_back(twin); });
    model->removeIngredient(onionID);
    EXPECT_EQ(ingredientIDs(), (std::vector<Uuid>{oilID, saltID}));
}

TEST_F(RecipeActionsEditing, AddInstructionGoesToTheFirstSection) {
    model->addInstruction();
    ASSERT_EQ(recipe().instructionSections[0].steps.size(), 3u);
    const InstructionStep& added = recipe().instructionSections[0].steps.back();
    InstructionStep expected;
    expected.id = added.id;
    EXPECT_EQ(added, expected);
    EXPECT_EQ(recipe().instructionSections[1].steps.size(), 1u);

    model->mutateProject([](ProductionProject& p) { p.recipe.instructionSections.clear(); });
    model->addInstruction();
    ASSERT_EQ(recipe().instructionSections.size(), 1u);
    EXPECT_FALSE(recipe().instructionSections[0].title);
    EXPECT_EQ(recipe().instructionSections[0].steps.size(), 1u);
    EXPECT_EQ(recipe().instructionSections[0].steps[0].text, Text(""));
}

TEST_F(RecipeActionsEditing, MoveInstructionStaysInItsSection) {
    model->mutateProject([](ProductionProject& p) {
        p.recipe.instructionSections[0].steps.push_back(makeStep("Season."));
    });
    std::vector<Uuid> original = stepIDs(0);  // chop, fry, season
    Uuid season = original[2];

    struct Case {
        Uuid id;
        int offset;
        std::vector<Uuid> expected;
    };
    const std::vector<Case> cases = {
        {chopStep, -1, original},                                  // first step up
        {season, 1, original},                                     // last step down
        {serveStep, 1, original},                                  // alone in its section
        {serveStep, -1, original},                                 // never into another section
        {chopStep, 2, {season, fryStep, chopStep}},                // exchanged, the middle one stays
        {chopStep, -1, {season, chopStep, fryStep}},
        {season, 5, {season, chopStep, fryStep}},
    };
    for (const Case& c : cases) {
        model->moveInstruction(c.id, c.offset);
        EXPECT_EQ(stepIDs(0), c.expected);
        EXPECT_EQ(stepIDs(1), std::vector<Uuid>{serveStep});
    }
}

TEST_F(RecipeActionsEditing, DuplicateAndRemoveInstructions) {
    model->duplicateInstruction(chopStep);
    std::vector<Uuid> ids = stepIDs(0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], chopStep);
    EXPECT_NE(ids[1], chopStep);
    EXPECT_EQ(ids[2], fryStep);
    EXPECT_EQ(step(ids[1]).text, Text("Chop the onion."));

    // Removing the only step of a section keeps the empty section.
    model->removeInstruction(serveStep);
    ASSERT_EQ(recipe().instructionSections.size(), 2u);
    EXPECT_TRUE(recipe().instructionSections[1].steps.empty());
}

TEST_F(RecipeActionsEditing, RemovedStepKeepsItsShotAndTakesOrphanedAfterTheAutosave) {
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
    model->mutateProject([&](ProductionProject& p) { p.takes.push_back(take); });

    model->removeInstruction(fryStep);
    model->addInstruction();
    Uuid added = recipe().instructionSections[0].steps.back().id;
    model->scheduleAutosave();
    ASSERT_TRUE(waitUntil([&] { return onDisk() == model->project(); }));

    ProductionProject written = onDisk();
    EXPECT_NE(shotOf(written), written.shotPlan.shots.end());
    EXPECT_EQ(written.takes.size(), 1u);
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
    std::string folder = package.filename().string();
    for (const Case& c : cases) {
        model->mutateProject([&](ProductionProject& p) { p.recipe.title = c.title; });
        model->regenerateSlug();
        EXPECT_EQ(recipe().slug, Text(c.slug));
    }
    EXPECT_EQ(model->projectURL()->filename().string(), folder);
}

TEST_F(RecipeActionsEditing, EditsWithoutAPackageStayInMemory) {
    auto starter = makeModel();
    starter->addInstruction();
    starter->saveIngredient(makeIngredient("flour"));
    starter->scheduleAutosave();
    EXPECT_FALSE(starter->isAutosavePending());
    starter->flushAutosave();
    EXPECT_EQ(starter->project().recipe.ingredients.size(), 1u);
    // Only the fixture's own package exists.
    EXPECT_EQ(filesIn(projectsFolder / "Recipes"), std::vector<std::string>{"tomato-soup.ovenquill"});
}

}  // namespace
}  // namespace ovenquill

/*
 * Covers the recipe history and the list of test sessions, both kept with new entries at the
 * front. Versions are saved, restored and deleted through RecipeActions, and the results are
 * compared with the live project and with what the package holds. Restoring a version may itself
 * add one, a backup of the current recipe, so the size limit on a project affects restores as well
 * as saves. The limit tests start from a nearly full history written to disk and opened from
 * there.
 */
#include "RecipeActionsTestSupport.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

class RecipeActionsVersions : public RecipeActionsTest {
protected:
    // In stored order, newest first, so a comparison checks the order as well as the labels.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& v : model->session().project().recipeVersions) out.push_back(v.label.str());
        return out;
    }
    // The test time is a plain number, which gives the sessions a known order by date.
    RecipeTestSession session(double testedAt, const std::string& notes) {
        return RecipeTestSession{Uuid::random(), Date{testedAt}, RecipeTestResult::good, Text(notes), Text("")};
    }
    // Opens a package whose recipe has ten thousand ingredients and whose
    // history holds as many copies of it as still open again (seven, or
    // fewer), written straight to disk.
    void openFullHistory() {
        // Works on a loaded copy; the model sees none of this until openProject below.
        ProductionProject big = onDisk();
        for (int i = 0; i < 10'000; ++i) {
            Ingredient ingredient = makeIngredient("flour " + std::to_string(i), "2 cups flour " + std::to_string(i));
            ingredient.quantity = Rational{2, 1};
            ingredient.unit = Text("cup");
            ingredient.preparation = Text("sifted");
            // Appended to the fixture's three ingredients, so each version carries 10,003 of them.
            big.recipe.ingredients.push_back(ingredient);
        }
        for (int v = 1; v <= 7; ++v) {
            // Inserting at the front leaves Version 7 first and Version 1 last, the order in which
            // the model keeps its history.
            big.recipeVersions.insert(
                big.recipeVersions.begin(),
                RecipeVersionSnapshot{Uuid::random(), Date::now(), Text("Version " + std::to_string(v)), std::nullopt,
                                      big.recipe});
        }
        // Saves, and after each refusal drops the newest version and tries again. If six copies
        // were the most that fit, Version 7 would go and Versions 6 to 1 would be written.
        for (;;) {
            try {
                ProjectPackageStore::save(big, package);
                break;
            } catch (const ProjectPackageError&) {
                // With no version left to drop, the refusal has another cause, and the loop would
                // have nothing more to try.
                ASSERT_FALSE(big.recipeVersions.empty());
                big.recipeVersions.erase(big.recipeVersions.begin());
            }
        }
        model->session().openProject(package);
        // Confirm that the model really opened the large project; otherwise the limit tests would
        // run on the small one.
        ASSERT_EQ(model->session().projectURL(), package);
        ASSERT_EQ(model->session().project().recipeVersions.size(), big.recipeVersions.size());
    }
    std::vector<std::string> sessionNotes() const {
        std::vector<std::string> out;
        for (const auto& s : model->session().project().testingSessions) out.push_back(s.notes.str());
        return out;
    }
};

TEST_F(RecipeActionsVersions, NotesAndLabels) {
    struct Case {
        std::optional<std::string> note;
        std::optional<std::string> label;
        std::optional<std::string> storedNote;
        std::string storedLabel;
    };
    // Notes are trimmed and a blank one is stored as none, while a given label is kept as typed,
    // spaces included. The default label takes in versions with labels of their own: "  Holiday  "
    // is the third, so the next is Version 4.
    const Case cases[] = {
        {std::string("  more salt \n"), std::nullopt, std::string("more salt"), "Version 1"},
        {std::string(" \n\t "), std::nullopt, std::nullopt, "Version 2"},
        {std::nullopt, std::string("  Holiday  "), std::nullopt, "  Holiday  "},
        {std::nullopt, std::nullopt, std::nullopt, "Version 4"},
    };
    // The cases build on one history, so their order matters: the expected numbers depend on the
    // versions saved before.
    for (const Case& c : cases) {
        model->recipeActions().saveRecipeVersion(c.note, c.label);
        const auto& newest = model->session().project().recipeVersions.front();
        EXPECT_EQ(newest.label.str(), c.storedLabel);
        EXPECT_EQ(newest.note ? std::optional<std::string>(newest.note->str()) : std::nullopt, c.storedNote);
        EXPECT_EQ(newest.recipe, recipe());
        EXPECT_EQ(model->statusMessage(), "Saved " + c.storedLabel + " to recipe history.");
    }
    EXPECT_EQ(labels(), (std::vector<std::string>{"Version 4", "  Holiday  ", "Version 2", "Version 1"}));
    // No explicit save comes before this, so saving a version has to write the package itself.
    EXPECT_EQ(onDisk().recipeVersions, model->session().project().recipeVersions);
}

TEST_F(RecipeActionsVersions, DefaultLabelsCountTheApprovedVersion) {
    // Marking adds a version labelled Ready to Film, which takes up the first number; the next
    // default is therefore Version 2.
    model->recipeActions().markRecipeReadyToFilm();
    model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Version 2", "Ready to Film"}));
}

TEST_F(RecipeActionsVersions, RestoringADifferentRecipeBacksUpFirst) {
    model->recipeActions().saveRecipeVersion(std::string("first"), std::nullopt);
    // A copy, as the restore below inserts into the list this comes from.
    RecipeVersionSnapshot first = model->session().project().recipeVersions.front();
    model->recipeActions().markRecipeReadyToFilm();  // adds nothing: the newest version holds this recipe
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.title = "Tomato Soup, Spicy";
        p.recipe.instructionSections[0].steps.push_back(makeStep("Add chilli."));
    });
    // Kept for comparison with the backup, because the restore replaces the live recipe.
    Recipe edited = recipe();

    // Passed an element of the very list the backup is inserted into.
    model->recipeActions().restoreRecipeVersion(model->session().project().recipeVersions.front());

    EXPECT_EQ(recipe(), first.recipe);
    EXPECT_FALSE(model->session().project().readyToFilmApproval);
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), RecipeActions::RecipeReadinessState::draft);
    EXPECT_EQ(model->statusMessage(), "Restored Version 1. Review the filming plan before recording.");
    // The backup gets the next default label and goes in front of the version being restored,
    // which stays in the history.
    ASSERT_EQ(labels(), (std::vector<std::string>{"Version 2", "Version 1"}));
    const auto& backup = model->session().project().recipeVersions[0];
    EXPECT_EQ(backup.note, std::optional<Text>("Automatic backup before restoring Version 1"));
    EXPECT_EQ(backup.recipe, edited);
    EXPECT_EQ(model->session().project().recipeVersions[1], first);

    // The save re-synced the plan: the shot of the removed step is orphaned, not gone.
    ProductionProject written = onDisk();
    EXPECT_EQ(written.recipe, first.recipe);
    // Taken from the edited copy: the restored recipe no longer has this step, and its id is the
    // only link to the shot.
    Uuid chilliStep = edited.instructionSections[0].steps.back().id;
    EXPECT_TRUE(std::any_of(written.shotPlan.shots.begin(), written.shotPlan.shots.end(),
                            [&](const Shot& s) { return s.instructionStepID == chilliStep; }));
}

TEST_F(RecipeActionsVersions, RestoringTheSameRecipeAddsNoBackupButDropsTheApproval) {
    model->recipeActions().markRecipeReadyToFilm();
    // The newest version equals the current recipe, so there is nothing that a backup would
    // preserve.
    model->recipeActions().restoreRecipeVersion(model->session().project().recipeVersions.front());
    EXPECT_EQ(labels(), (std::vector<std::string>{"Ready to Film"}));
    // The approval goes even though the recipe didn't change, and the removal is written to disk
    // too.
    EXPECT_FALSE(model->session().project().readyToFilmApproval);
    EXPECT_FALSE(onDisk().readyToFilmApproval);
    EXPECT_EQ(model->statusMessage(), "Restored Ready to Film. Review the filming plan before recording.");
}

TEST_F(RecipeActionsVersions, RestoreGoesOnWhenTheBackupSaveFails) {
    model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt);
    RecipeVersionSnapshot v1 = model->session().project().recipeVersions.front();
    // Makes the recipe differ from v1, so that the restore has to make a backup.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Changed"; });
    // Broken only now, so that Version 1 was saved normally and just the restore meets the
    // failure.
    std::filesystem::path aside = breakPackage();
    model->recipeActions().restoreRecipeVersion(v1);
    EXPECT_EQ(recipe(), v1.recipe);
    // The backup is in the history although it could not be written, so the changed recipe is not
    // lost from memory.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Version 2", "Version 1"}));
    // The failure is what the status shows at the end, not the usual restored message.
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    repairPackage(aside);
}

TEST_F(RecipeActionsVersions, AVersionThatWouldMakeTheProjectTooLargeToOpenIsTakenBackAndNothingIsWritten) {
    openFullHistory();
    std::size_t saved = model->session().project().recipeVersions.size();
    // Adds versions until one is refused. Say the history opens with seven: if Version 8 is
    // accepted, saved becomes 8; if Version 9 is then refused, the loop breaks with saved still 8,
    // the number of versions that must be on disk.
    for (; saved < 10; ++saved) {
        std::vector<std::string> before = labels();
        // The raw text is compared, so even a rewrite that would load as an equal project would
        // show if it changed a byte.
        std::string onDiskBefore = readTestFile(package / "project.json");
        // True means the version was kept, and the loop goes on to the next.
        if (model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt)) {
            EXPECT_EQ(model->statusMessage(), "Saved Version " + std::to_string(saved + 1) + " to recipe history.");
            continue;
        }
        // Refused before anything was written, and taken back: the project
        // is as it was, on disk and in the model, and opens again.
        EXPECT_EQ(model->errorMessage(), "Version " + std::to_string(saved + 1) +
                                             " was not saved to recipe history: the project would become too large to "
                                             "open again. The copy on disk was not changed. Delete saved versions you "
                                             "no longer need to make room.");
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_EQ(labels(), before);
        EXPECT_EQ(readTestFile(package / "project.json"), onDiskBefore);
        // Taking the version back must also leave the project unmarked as changed, or a later
        // autosave would have something to write.
        EXPECT_FALSE(model->session().hasUnsavedChanges());
        break;
    }
    // Only the break leaves saved below 10; a history that was never refused runs the loop to its
    // end.
    EXPECT_LT(saved, 10u) << "the history never reached the limit";
    EXPECT_EQ(onDisk().recipeVersions.size(), saved);
}

// At the limit a restore, which keeps the current recipe as a backup version
// first, is not done, and the cook is told why and how to make room:
// deleting versions.
TEST_F(RecipeActionsVersions, ARestoreThatWouldMakeTheProjectTooLargeIsNotDoneUntilVersionsAreDeleted) {
    openFullHistory();
    // Fills the history up to the refusal. The assertion ends the loop if no refusal comes before
    // twelve versions.
    while (model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt)) {
        ASSERT_LT(model->session().project().recipeVersions.size(), 12u) << "the history never reached the limit";
    }
    // The recipe changes (the autosave has written it), so restoring an
    // older version needs a backup of it.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Tomato Soup, Spicy"; });
    // Flushed so that disk and memory agree before the restore; the checks for unsaved changes and
    // for an unchanged file rely on it.
    ASSERT_TRUE(model->session().flushAutosave());
    const ProductionProject before = model->session().project();
    const std::string onDiskBefore = readTestFile(package / "project.json");
    // The last entry is the oldest. It is copied because deletions and a backup change the list
    // before it is restored for good.
    const RecipeVersionSnapshot oldest = before.recipeVersions.back();

    model->recipeActions().restoreRecipeVersion(oldest);
    EXPECT_EQ(model->errorMessage(),
              oldest.label.str() +
                  " was not restored: keeping the current recipe as a backup version first would make the project "
                  "too large to open again. The recipe and the copy on disk were not changed. Delete saved versions "
                  "you no longer need to make room, then restore it again.");
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    // The whole project is compared: neither the recipe nor the history may show a trace of the
    // restore.
    EXPECT_EQ(model->session().project(), before);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(readTestFile(package / "project.json"), onDiskBefore);

    // Deleting versions makes room; the restore then goes as ever.
    std::vector<std::string> kept = labels();
    // Removes the two newest versions, which leaves the oldest in place and room for the backup.
    for (int i = 0; i < 2; ++i) {
        // A copy, since the label is still needed once the entry is gone.
        const RecipeVersionSnapshot newest = model->session().project().recipeVersions.front();
        model->recipeActions().deleteRecipeVersion(newest.id);
        EXPECT_EQ(model->statusMessage(), "Deleted " + newest.label.str() + " from recipe history.");
        kept.erase(kept.begin());
    }
    EXPECT_EQ(labels(), kept);
    EXPECT_EQ(onDisk().recipeVersions.size(), kept.size());
    model->recipeActions().restoreRecipeVersion(oldest);
    EXPECT_EQ(model->statusMessage(), "Restored " + oldest.label.str() + ". Review the filming plan before recording.");
    EXPECT_EQ(recipe(), oldest.recipe);
    ProductionProject written = onDisk();
    EXPECT_EQ(written.recipe, oldest.recipe);
    // One more than was kept: the restore adds its backup of the edited recipe at the front.
    ASSERT_EQ(written.recipeVersions.size(), kept.size() + 1);
    EXPECT_EQ(written.recipeVersions.front().recipe.title, Text("Tomato Soup, Spicy"));
}

// Deleting a version saves at once; an unknown id changes nothing; a new
// version never takes the label of one still in the history.
TEST_F(RecipeActionsVersions, DeletingVersions) {
    // Three saves of an unchanged recipe make three versions. Saving doesn't skip a repeated
    // recipe, as marking it ready does.
    for (int i = 0; i < 3; ++i) model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt);
    ASSERT_EQ(labels(), (std::vector<std::string>{"Version 3", "Version 2", "Version 1"}));
    const ProductionProject before = model->session().project();
    model->recipeActions().deleteRecipeVersion(Uuid::random());
    EXPECT_EQ(model->session().project(), before);

    // Index 1 is Version 2, the middle one. The id comes from the copy taken before, which the
    // deletion doesn't touch.
    model->recipeActions().deleteRecipeVersion(before.recipeVersions[1].id);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Version 3", "Version 1"}));
    EXPECT_EQ(model->statusMessage(), "Deleted Version 2 from recipe history.");
    EXPECT_EQ(onDisk().recipeVersions, model->session().project().recipeVersions);
    EXPECT_EQ(recipe(), before.recipe);  // the recipe itself stays

    // Two versions left: the next one is not a second "Version 3".
    model->recipeActions().saveRecipeVersion(std::nullopt, std::nullopt);
    // Counting alone would give 2 + 1 = 3, a label still in use, so the new version becomes
    // Version 4.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Version 4", "Version 3", "Version 1"}));
}

TEST_F(RecipeActionsVersions, TestSessionsNewestFirstEditedInPlace) {
    RecipeTestSession a = session(100, "a"), b = session(50, "b"), c = session(10, "c");
    model->recipeActions().saveTestSession(a);
    model->recipeActions().saveTestSession(b);
    // A new session goes to the front even with the oldest date.
    model->recipeActions().saveTestSession(c);
    // The order of saving decides. Sorted by date, newest first, the list would read a, b, c (100,
    // 50, 10).
    EXPECT_EQ(sessionNotes(), (std::vector<std::string>{"c", "b", "a"}));

    // Editing keeps the place even when the date is now the newest.
    a.testedAt = Date{1000};
    a.notes = "a, edited";
    a.result = RecipeTestResult::needsWork;
    model->recipeActions().saveTestSession(a);
    EXPECT_EQ(sessionNotes(), (std::vector<std::string>{"c", "b", "a, edited"}));
    EXPECT_EQ(model->session().project().testingSessions[2], a);

    // In place only: nothing written until the autosave.
    EXPECT_TRUE(onDisk().testingSessions.empty());
    model->session().scheduleAutosave();
    // The autosave runs later, so the test keeps reading the package until the sessions turn up.
    ASSERT_TRUE(waitUntil([&] { return !onDisk().testingSessions.empty(); }));
    EXPECT_EQ(onDisk().testingSessions, model->session().project().testingSessions);

    ProductionProject before = model->session().project();
    int changes = 0;
    // Counts the notifications, since comparing projects cannot reveal a signal sent when nothing
    // changed.
    QObject::connect(&model->session(), &ProjectSession::projectChanged, [&] { ++changes; });
    model->recipeActions().removeTestSession(Uuid::random());
    EXPECT_EQ(model->session().project(), before);
    EXPECT_EQ(changes, 0);
    model->recipeActions().removeTestSession(b.id);
    EXPECT_EQ(sessionNotes(), (std::vector<std::string>{"c", "a, edited"}));
}

}  // namespace
}  // namespace ovenquill

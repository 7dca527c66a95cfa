/*
 * Checks how a shot plan is built from a recipe and brought back in line after later changes.
 * Tests seed a plan, edit the recipe or the plan, call sync and compare the titles in plan order.
 * A shot is tied to its step by the step's ID, not by position or title, so a moved step keeps its
 * shot. The three numbers of a sync result are the shots added, the fields changed and the shots
 * whose step is gone. Several tests sync twice, because a second pass must add and change nothing.
 */
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/ShotPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

using namespace ovenquill;

namespace {

using Titles = std::vector<std::string>;

// A fresh random ID per call makes two steps with the same text count as different steps. A test
// that needs a repeated ID has to copy a step instead.
InstructionStep step(std::string text) { return InstructionStep{Uuid::random(), std::move(text)}; }

// A recipe with one untitled section holding the given steps.
Recipe recipeWithSteps(std::vector<InstructionStep> steps) {
    Recipe r;
    r.id = Uuid::random();
    r.title = "Steak";
    r.slug = "steak";
    r.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, std::move(steps)}};
    return r;
}

// Counting starts at 1 so that the text names the position: a count of 3 gives "Do thing 1." to
// "Do thing 3.", and a wrong link shows up in the shot's prompt. A count of 0 skips the loop and
// leaves one section without steps.
Recipe recipeOfSteps(int count) {
    std::vector<InstructionStep> steps;
    for (int i = 1; i <= count; ++i) steps.push_back(step("Do thing " + std::to_string(i) + "."));
    return recipeWithSteps(steps);
}

// Returns a reference into the recipe, so edits made through it are what the next sync sees. The
// recipe needs at least one section, because front() on an empty vector is undefined.
std::vector<InstructionStep>& stepsOf(Recipe& r) { return r.instructionSections.front().steps; }

// Reducing a plan to its titles lets one comparison check the number, order and numbering of its
// shots together.
Titles titles(const ShotPlan& plan) {
    Titles out;
    for (const auto& s : plan.shots) out.push_back(s.title.str());
    return out;
}

// The result points into plan.shots and holds only until that vector changes. Null means that no
// shot is linked to the step; if two are, the earlier one is returned.
const Shot* shotFor(const ShotPlan& plan, const Uuid& stepID) {
    for (const auto& s : plan.shots) {
        if (s.instructionStepID == stepID) return &s;
    }
    return nullptr;
}

// Builds a shot as a user might add it: it has no step ID, and its framing, orientation, audio and
// duration differ from the seeded values. The purpose can be chosen because sync looks at it when
// it places new shots and when it renames a hero shot.
Shot customShot(std::string title, ShotPurpose purpose = ShotPurpose::custom) {
    Shot s;
    s.id = Uuid::random();
    s.purpose = purpose;
    s.title = std::move(title);
    s.prompt = "Something of my own.";
    s.framing = Framing::medium;
    s.orientation = CaptureOrientation::portrait;
    s.audio = AudioIntent{AudioMode::spokenToCamera, std::nullopt};
    s.estimatedDurationSeconds = 6;
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Seeding

TEST(ShotPlanSeeding, FixedShotsAroundOneShotPerStepAcrossSections) {
    Recipe r = recipeOfSteps(0);
    // Numbering runs on across sections: "Deglaze the pan." opens the second section but is the
    // third step of the recipe, so its shot is "Step 3".
    r.instructionSections = {
        InstructionSection{Uuid::random(), Text("Steak"), {step("Season."), step("Sear.")}},
        InstructionSection{
            Uuid::random(), Text("Sauce"), {step("Deglaze the pan."), step("Reduce."), step("Mount with butter.")}},
    };
    ShotPlan plan = ShotPlan::seeded(r);
    EXPECT_EQ(titles(plan), (Titles{"Hook", "Ingredients", "Step 1", "Step 2", "Step 3", "Step 4", "Step 5",
                                    "Finished Dish", "Outro"}));
    const auto steps = r.steps();
    // A wrong size has to end the test here, since the indexing below would run past the end of
    // the vector.
    ASSERT_EQ(plan.shots.size(), 9u);
    // Index 4 is the two fixed opening shots plus the two steps of the first section.
    EXPECT_EQ(plan.shots[4].instructionStepID, r.instructionSections[1].steps[0].id);
    EXPECT_EQ(plan.shots[4].prompt, "Deglaze the pan.");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Step i stands at i + 2, behind the hook and the ingredients shot.
        const Shot& s = plan.shots[i + 2];
        EXPECT_EQ(s.instructionStepID, steps[i].id);
        EXPECT_EQ(s.prompt, steps[i].text);
        EXPECT_EQ(s.purpose, ShotPurpose::instruction);
    }
}

TEST(ShotPlanSeeding, EveryGeneratedShotHasTheCommonValues) {
    Recipe r = recipeOfSteps(1);
    ShotPlan plan = ShotPlan::seeded(r);
    // Holds the values that differ between the five shots of a one-step recipe. What the seeded
    // shots have in common is checked directly in the loop.
    struct Want {
        ShotPurpose purpose;
        const char* title;
        const char* prompt;
        Framing framing;
        bool linked;
    };
    const Want want[] = {
        {ShotPurpose::hook, "Hook", "Show the finished dish at its most appetising.", Framing::closeUp, false},
        {ShotPurpose::ingredients, "Ingredients", "Capture the prepared ingredients clearly.", Framing::overhead,
         false},
        {ShotPurpose::instruction, "Step 1", "Do thing 1.", Framing::closeUp, true},
        {ShotPurpose::hero, "Finished Dish", "Capture the plated final dish.", Framing::closeUp, false},
        {ShotPurpose::callToAction, "Outro", "Leave room for the closing title and call to action.", Framing::wide,
         false},
    };
    ASSERT_EQ(plan.shots.size(), std::size(want));
    for (std::size_t i = 0; i < plan.shots.size(); ++i) {
        const Shot& s = plan.shots[i];
        SCOPED_TRACE(s.title.str());
        EXPECT_EQ(s.purpose, want[i].purpose);
        EXPECT_EQ(s.title, want[i].title);
        EXPECT_EQ(s.prompt, want[i].prompt);
        EXPECT_EQ(s.framing, want[i].framing);
        EXPECT_EQ(s.instructionStepID.has_value(), want[i].linked);
        EXPECT_EQ(s.orientation, CaptureOrientation::adaptable);
        EXPECT_EQ(s.camera, CameraIntent{});
        EXPECT_EQ(s.audio, (AudioIntent{AudioMode::naturalSound, std::nullopt}));
        EXPECT_EQ(s.estimatedDurationSeconds, 4);
        EXPECT_FALSE(s.notes);
        EXPECT_FALSE(s.id.isNil());
    }
}

TEST(ShotPlanSeeding, RecipeWithoutStepsGivesTheFourFixedShots) {
    // Covers three ways of having no steps: two empty sections, one empty section, and no section
    // at all. An empty section must not produce a shot, even when it has a title.
    Recipe r = recipeOfSteps(0);
    r.instructionSections.push_back(InstructionSection{Uuid::random(), Text("Empty"), {}});
    for (const Recipe& recipe : {r, recipeWithSteps({})}) {
        ShotPlan plan = ShotPlan::seeded(recipe);
        EXPECT_EQ(titles(plan), (Titles{"Hook", "Ingredients", "Finished Dish", "Outro"}));
        for (const auto& s : plan.shots) EXPECT_FALSE(s.instructionStepID);
    }
    Recipe noSections = r;
    noSections.instructionSections.clear();
    EXPECT_EQ(ShotPlan::seeded(noSections).shots.size(), 4u);
}

TEST(ShotPlanSeeding, TwoSeedingsDifferOnlyInShotIDs) {
    Recipe r = recipeOfSteps(3);
    ShotPlan a = ShotPlan::seeded(r);
    ShotPlan b = ShotPlan::seeded(r);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    // The random shot IDs are enough to make the two plans unequal.
    EXPECT_NE(a, b);
    std::unordered_set<Uuid> ids;
    for (std::size_t i = 0; i < a.shots.size(); ++i) {
        // Both IDs go into the set before b's is overwritten. In the other order a's ID would be
        // inserted twice, and the set would hold 7 IDs instead of the expected 14 for two plans of
        // 7 shots.
        ids.insert(a.shots[i].id);
        ids.insert(b.shots[i].id);
        b.shots[i].id = a.shots[i].id;
    }
    EXPECT_EQ(ids.size(), 2 * a.shots.size());
    EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------------------
// Generated step titles

TEST(ShotPlanSeeding, GeneratedStepTitles) {
    // Twenty digits are one more than the largest signed 64-bit number has, so this value cannot
    // fit.
    const std::string nines(20, '9');
    // Accepted is the exact word "Step", at least one space and a decimal number with an optional
    // sign that fits 64 signed bits. Extra spaces may stand before, between and after.
    const std::vector<std::string> generated = {
        "Step 3",
        "Step 12",
        "Step 03",
        "Step +3",
        "Step -1",
        "  Step 3",
        "Step   3",
        "Step 3  ",
        " Step  3 ",
        "Step 9223372036854775807",
        "Step -9223372036854775808",
        "Step 0",
    };
    // Other letter case, a missing number, a tab or line break, full-width digits and text after
    // the number are refused. The limits are exact: 9223372036854775807 passes above, while
    // 9223372036854775808 fails here.
    const std::vector<std::string> notGenerated = {
        "step 3",
        "Step3",
        "Step",
        "Step 3a",
        "Step 3 b",
        "Step 3.5",
        "Step\t3",
        "Step " + nines,
        "Step 9223372036854775808",
        "Step -9223372036854775809",
        "Step +",
        "Step -",
        "Step +-3",
        "Step ３",
        "",
        "   ",
        "STEP 3",
        "Hook",
        "Step 3\n",
        "Step 1 2",
    };
    for (const auto& t : generated) EXPECT_TRUE(ShotPlan::isGeneratedStepTitle(t)) << '"' << t << '"';
    for (const auto& t : notGenerated) EXPECT_FALSE(ShotPlan::isGeneratedStepTitle(t)) << '"' << t << '"';
}

// ---------------------------------------------------------------------------
// Re-sync

TEST(ShotPlanSync, FreshSeedIsAlreadyInStep) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    // The copy includes the shot IDs, so the comparison also shows that sync keeps the existing
    // shots instead of replacing them by equal new ones.
    const ShotPlan before = plan;
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
    EXPECT_EQ(plan, before);
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
    EXPECT_EQ(plan, before);
}

TEST(ShotPlanSync, ChangedStepTextUpdatesThePrompt) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    // The second step is filmed by plan.shots[3], as two fixed shots come first. Its title already
    // fits, so the new prompt is the one change counted.
    stepsOf(r)[1].text = "Sear for two minutes a side.";
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 1, 0}));
    EXPECT_EQ(plan.shots[3].prompt, "Sear for two minutes a side.");
    EXPECT_EQ(plan.shots[3].title, "Step 2");
    // A user's edit of a linked prompt lasts until the next sync.
    plan.shots[3].prompt = "My own prompt";
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 1, 0}));
    EXPECT_EQ(plan.shots[3].prompt, "Sear for two minutes a side.");
    // A canonically equivalent text is not a change.
    stepsOf(r)[0].text = "Cre\xCC\x80me.";
    // The step spells the letter as e plus U+0300, the prompt as the single character U+00E8.
    plan.shots[2].prompt = "Cr\xC3\xA8me.";
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
}

TEST(ShotPlanSync, InsertedStepGoesAfterTheLastLinkedShotAndOthersAreRenumbered) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    InstructionStep inserted = step("Rest the meat.");
    stepsOf(r).insert(stepsOf(r).begin() + 1, inserted);

    // The old steps 2 and 3 are now 3 and 4, which gives two changed titles. The new shot is named
    // "Step 2" after its place in the recipe but lands at index 5, behind the last linked shot;
    // the existing shots are not reordered.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{1, 2, 0}));
    EXPECT_EQ(titles(plan),
              (Titles{"Hook", "Ingredients", "Step 1", "Step 3", "Step 4", "Step 2", "Finished Dish", "Outro"}));
    const Shot& added = plan.shots[5];
    EXPECT_EQ(added.instructionStepID, inserted.id);
    EXPECT_EQ(added.prompt, "Rest the meat.");
    EXPECT_EQ(added.purpose, ShotPurpose::instruction);
    EXPECT_EQ(added.framing, Framing::closeUp);
    EXPECT_EQ(added.estimatedDurationSeconds, 4);
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
}

TEST(ShotPlanSync, DeletedStepLeavesAnOrphanThatIsCountedEveryTime) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    const Shot lastStepShot = plan.shots[4];
    stepsOf(r).pop_back();
    // The third number describes the present state and not a change since the last sync, so it
    // stays 1 on the second call. The shot itself is neither removed nor edited: 4 fixed shots and
    // 3 step shots remain 7.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 1}));
    EXPECT_EQ(plan.shots[4], lastStepShot);
    EXPECT_EQ(plan.shots.size(), 7u);
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 1}));
    EXPECT_EQ(plan.shots[4], lastStepShot);
}

TEST(ShotPlanSync, RetitledShotsKeepTheirTitleUnlessItLooksGenerated) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    plan.shots[2].title = "Sear the steak";  // films step 1
    plan.shots[3].title = "Step 7";          // films step 2
    plan.shots[4].title = "Step 03";         // films step 3
    // Move the first step to the end: the steps are now 2, 3, 1.
    std::rotate(stepsOf(r).begin(), stepsOf(r).begin() + 1, stepsOf(r).end());

    // The shot of old step 2 goes from "Step 7" to "Step 1", and that of old step 3 from "Step 03"
    // to "Step 2". The first shot now films the third step, but its own title is kept and not
    // counted.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 2, 0}));
    EXPECT_EQ(titles(plan),
              (Titles{"Hook", "Ingredients", "Sear the steak", "Step 1", "Step 2", "Finished Dish", "Outro"}));
}

TEST(ShotPlanSync, ZeroPaddedTitleIsRenumbered) {
    Recipe r = recipeOfSteps(3);
    ShotPlan plan = ShotPlan::seeded(r);
    // The number is already right, but the title text is not "Step 3", so sync rewrites it and
    // counts a change.
    plan.shots[4].title = "Step 03";
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 1, 0}));
    EXPECT_EQ(plan.shots[4].title, "Step 3");
}

TEST(ShotPlanSync, HeroShotTitledHeroBecomesFinishedDish) {
    Recipe r = recipeOfSteps(1);
    ShotPlan plan = ShotPlan::seeded(r);
    // Renaming needs both the hero purpose and the exact title "Hero". Of the four candidates only
    // this one has both: the next has the custom purpose, and the last two differ by letter case
    // or a trailing space.
    plan.shots[3].title = "Hero";
    plan.shots.push_back(customShot("Hero"));
    plan.shots.push_back(customShot("hero", ShotPurpose::hero));
    plan.shots.push_back(customShot("Hero ", ShotPurpose::hero));
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 1, 0}));
    EXPECT_EQ(titles(plan),
              (Titles{"Hook", "Ingredients", "Step 1", "Finished Dish", "Outro", "Hero", "hero", "Hero "}));

    // A linked hero shot can be renamed and refreshed in one sync.
    plan.shots[2].purpose = ShotPurpose::hero;
    plan.shots[2].title = "Hero";
    plan.shots[2].prompt = "Old";
    // One shot gets a new title and a new prompt, and the result is 2: the middle number counts
    // changed fields, not changed shots.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 2, 0}));
    EXPECT_EQ(plan.shots[2].title, "Finished Dish");
    EXPECT_EQ(plan.shots[2].prompt, "Do thing 1.");
}

// Without a shot of an existing step to follow, new shots go before the first hero or
// call-to-action shot, whichever comes first, and otherwise to the end. An orphan does not serve
// as an anchor, as the last case shows.
TEST(ShotPlanSync, WhereNewShotsGoWhenNoShotIsLinkedToAnExistingStep) {
    Recipe r = recipeOfSteps(2);
    struct Case {
        const char* label;
        std::vector<Shot> shots;
        Titles want;
    };
    ShotPlan fixedOnly = ShotPlan::seeded(recipeOfSteps(0));
    // This shot is linked to a step of another recipe, whose random ID does not occur in r. The
    // new title keeps it apart from the "Step 1" that sync adds.
    Shot orphan = ShotPlan::seeded(recipeOfSteps(1)).shots[2];
    orphan.title = "Old step";
    const Case cases[] = {
        {"fixed shots only", fixedOnly.shots, {"Hook", "Ingredients", "Step 1", "Step 2", "Finished Dish", "Outro"}},
        {"custom shots only", {customShot("A"), customShot("B")}, {"A", "B", "Step 1", "Step 2"}},
        {"empty plan", {}, {"Step 1", "Step 2"}},
        {"call to action first",
         {customShot("A"), customShot("End", ShotPurpose::callToAction), customShot("Dish", ShotPurpose::hero)},
         {"A", "Step 1", "Step 2", "End", "Dish"}},
        {"orphans only",
         {customShot("Hook", ShotPurpose::hook), orphan, customShot("Dish", ShotPurpose::hero), customShot("C")},
         {"Hook", "Old step", "Step 1", "Step 2", "Dish", "C"}},
        {"orphan after the hero shot",
         {customShot("Dish", ShotPurpose::hero), orphan},
         {"Step 1", "Step 2", "Dish", "Old step"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ShotPlan plan{c.shots};
        // The comparison result is stored as 1 or 0, which fits because the two named cases hold
        // one orphan each.
        const int64_t orphans =
            c.label == std::string("orphans only") || c.label == std::string("orphan after the hero shot");
        EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{2, 0, orphans}));
        EXPECT_EQ(titles(plan), c.want);
        EXPECT_EQ(shotFor(plan, stepsOf(r)[0].id)->prompt, "Do thing 1.");
        EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, orphans}));
    }
}

TEST(ShotPlanSync, NewShotsFollowTheLatestShotOfAnExistingStepWhereverItStands) {
    Recipe r = recipeOfSteps(2);
    ShotPlan plan = ShotPlan::seeded(r);
    // The user moved the shot of step 1 to the very end of the plan.
    Shot moved = plan.shots[2];
    plan.shots.erase(plan.shots.begin() + 2);
    plan.shots.push_back(moved);
    stepsOf(r).insert(stepsOf(r).begin(), step("Take the steak out of the fridge."));
    stepsOf(r).push_back(step("Slice."));
    // The steps are now the new one, old 1, old 2 and "Slice.", so the two old shots become "Step
    // 2" and "Step 3". The anchor is the linked shot that stands last in the plan, here the moved
    // one, and both new shots follow it in recipe order.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{2, 2, 0}));
    EXPECT_EQ(titles(plan),
              (Titles{"Hook", "Ingredients", "Step 3", "Finished Dish", "Outro", "Step 2", "Step 1", "Step 4"}));
}

TEST(ShotPlanSync, TwoShotsOfOneStepAreBothRefreshed) {
    Recipe r = recipeOfSteps(2);
    ShotPlan plan = ShotPlan::seeded(r);
    Shot second = plan.shots[3];
    // The copy keeps its step ID, which makes it a second shot of step 2, but it needs a shot ID
    // of its own.
    second.id = Uuid::random();
    second.title = "Step 9";
    plan.shots.push_back(second);
    stepsOf(r)[1].text = "New text.";
    // The original shot changes its prompt only; the copy changes its prompt and its title, from
    // "Step 9" to "Step 2". That makes three.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 3, 0}));
    EXPECT_EQ(plan.shots.size(), 7u);
    EXPECT_EQ(plan.shots[3].prompt, "New text.");
    EXPECT_EQ(plan.shots[6].prompt, "New text.");
    EXPECT_EQ(plan.shots[6].title, "Step 2");
}

TEST(ShotPlanSync, ShotsNotLinkedToAStepAreLeftAlone) {
    Recipe r = recipeOfSteps(1);
    ShotPlan plan = ShotPlan::seeded(r);
    // The title looks generated, but without a step ID there is no number to give it, so it must
    // survive unchanged.
    Shot custom = customShot("Step 5");
    plan.shots.insert(plan.shots.begin(), custom);
    plan.shots[1].prompt = "My hook";
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
    EXPECT_EQ(plan.shots[0], custom);
    EXPECT_EQ(plan.shots[1].prompt, "My hook");
}

TEST(ShotPlanSync, RepeatedStepIDsInAStoredRecipeUseTheFirstStep) {
    InstructionStep a = step("First.");
    InstructionStep twin = a;
    twin.text = "Twin.";
    Recipe r = recipeWithSteps({a, step("Middle."), twin});
    ShotPlan plan{{}};
    // The twin has the ID of the first step, so three steps give two shots, with the text of the
    // first occurrence.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{2, 0, 0}));
    EXPECT_EQ(titles(plan), (Titles{"Step 1", "Step 2"}));
    EXPECT_EQ(plan.shots[0].prompt, "First.");
    // If the twin's text were used on a later pass, the prompt would change from "First." to
    // "Twin." and be counted here.
    EXPECT_EQ(plan.sync(r), (ShotPlanSyncResult{0, 0, 0}));
}

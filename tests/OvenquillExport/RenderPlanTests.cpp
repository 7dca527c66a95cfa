/*
 * Turns projects assembled in memory into render plans and checks what the planner puts in them,
 * and also checks the JSON form of a plan. Most tests fill a ProjectFixture, call its plan(),
 * which hands the project to RenderPlanner::makePlan, and compare the resulting clips, warnings,
 * targets, slide texts or sound. Ingredients, steps and shots go in first, because a shot refers
 * to a step's id, and film() ties a take and an edit decision to a shot's id. The scroll length
 * for an ingredients shot comes in as a function; left empty, the shot keeps its own length.
 */
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

// A project built shot by shot.
struct ProjectFixture {
    // Open to the tests, which change style, sound and export settings between two calls of
    // plan(); each call plans the project as it then stands.
    ProductionProject project;

    ProjectFixture() {
        project.identity.id = Uuid::random();
        // The ß has no single capital in the usual upper-casing: the intro title is expected as
        // "STRASSE SOUP", one letter longer than the source, so a letter-by-letter conversion
        // would be caught.
        project.recipe.title = "Straße Soup";
        project.recipe.slug = "strasse-soup";
        project.recipe.author = Text("Ada");
        // Starting from no shots at all makes each clip and warning of a plan traceable to a shot
        // the test added itself.
        project.shotPlan.shots.clear();
        project.exportSettings.videoAspects = {VideoAspect::vertical9x16};
        project.exportSettings.videoBitrate = 12'000'000;
    }

    // Both texts of an ingredient are the same, so the expected lines hold whichever of the two a
    // caller reads.
    void addIngredients(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            Ingredient ingredient;
            ingredient.id = Uuid::random();
            ingredient.originalText = name;
            ingredient.name = name;
            project.recipe.ingredients.push_back(ingredient);
        }
    }

    // The first call creates the one section and later calls append to it, so the nth call yields
    // the step that plans number n, counting from 1. The returned id is what a shot needs to refer
    // to the step.
    Uuid addStep(const std::string& text) {
        if (project.recipe.instructionSections.empty()) project.recipe.instructionSections.push_back({});
        InstructionStep step;
        step.id = Uuid::random();
        step.text = text;
        project.recipe.instructionSections.back().steps.push_back(step);
        return step.id;
    }

    // Returns a copy: changing it afterwards does not reach the project. It serves to pass the
    // shot's id on to film(). The default prompt is what a caption falls back to when the step's
    // id is not found.
    Shot addShot(ShotPurpose purpose, const std::string& title, std::optional<Uuid> step = std::nullopt,
                 const std::string& prompt = "Film it.") {
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = purpose;
        shot.title = title;
        shot.prompt = prompt;
        shot.instructionStepID = step;
        project.shotPlan.shots.push_back(shot);
        return shot;
    }

    // A take of `takeSeconds` and the shot's decision trimming it.
    EditDecision& film(const Shot& shot, double takeSeconds, double in, double out,
                       const std::vector<std::pair<double, double>>& cuts = {}) {
        Take take;
        take.id = Uuid::random();
        take.shotID = shot.id;
        take.relativeMediaPath = "media/originals/" + shot.title.str() + "/take-001.mov";
        take.duration = seconds(takeSeconds);
        project.takes.push_back(take);
        EditDecision decision;
        decision.id = Uuid::random();
        decision.shotID = shot.id;
        decision.selectedTakeID = take.id;
        // The trims are stored unchecked against the take's length, which lets tests ask for
        // negative starts and ends past the footage.
        decision.trimIn = seconds(in);
        decision.trimOut = seconds(out);
        if (!cuts.empty()) {
            // Without cuts the optional list stays absent instead of present but empty; with cuts
            // it has to be created before anything can be appended.
            decision.cuts.emplace();
            for (auto [s, e] : cuts) decision.cuts->push_back({Uuid::random(), seconds(s), seconds(e)});
        }
        project.editDecisions.push_back(decision);
        // Refers to the decision inside the project, so edits through it show up in the next plan.
        // Make them before filming another shot, since a further append may move the elements and
        // leave the reference dangling.
        return project.editDecisions.back();
    }

    // The default scroll is an empty function, which is not the same as calling makePlan with two
    // arguments: this form leaves an ingredients shot unstretched.
    RenderPlan plan(const VisualPreset& preset = makePreset(),
                    const RenderPlanner::IngredientDuration& scroll = {}) const {
        return RenderPlanner::makePlan(project, preset, scroll);
    }
};

// Reduces a plan to its source ranges in playing order, so that one comparison checks number,
// order and bounds of the clips.
std::vector<std::pair<double, double>> rangesOf(const RenderPlan& plan) {
    std::vector<std::pair<double, double>> out;
    for (const auto& c : plan.clips) out.emplace_back(c.trimIn.seconds(), c.trimOut.seconds());
    return out;
}

}  // namespace

TEST(RenderPlan, JsonFormOmitsAbsentOptionalsAndRequiresTheRest) {
    RenderClip clip = makeClip(Uuid::random(), "media/a.mov", 1.0, 2.5);
    json::Value value = json::write(clip);
    // An unset optional leaves no key behind, as opposed to a key holding null.
    for (const char* key : {"stepNumber", "digitalZoomFactor", "rotationDegrees", "aspectReframes", "transitionStyle",
                            "transitionDuration", "motionStyle", "motionStartProgress", "motionEndProgress"})
        EXPECT_FALSE(value.contains(key)) << key;
    EXPECT_EQ(json::read<RenderClip>(value), clip);

    RenderPlan plan = makePlan({clip});
    plan.targets.push_back(makeTarget(1080, 1350, VideoAspect::portrait4x5));
    plan.audioTracks.push_back(makeAudioTrack("media/audio/m.m4a", 0, 0, 3));
    plan.warnings.push_back("No selected take for Hook.");
    plan.transitionStyle = VideoTransitionStyle::softDissolve;
    plan.transitionDuration = 0.5;
    EXPECT_EQ(plan.targets[0].id(), "4:5");
    EXPECT_EQ(json::decode<RenderPlan>(json::encode(plan)), plan);

    json::Value full = json::write(plan);
    // Each round removes one key from a fresh copy of the full form, so an exception can be due to
    // that key alone. These two are lists, and even an empty list must be written out.
    for (const char* key : {"warnings", "targets"}) {
        json::Value v = full;
        v.erase(key);
        EXPECT_THROW(json::read<RenderPlan>(v), json::DecodingError) << key;
    }
    for (const char* key : {"recipeAuthor", "introSubtitle", "outroSubtitle", "introDesign", "outroDesign",
                            "transitionStyle", "transitionDuration"}) {
        json::Value v = full;
        v.erase(key);
        EXPECT_NO_THROW(json::read<RenderPlan>(v)) << key;
    }
    // The plan had a soft dissolve; with the key gone the optional comes back empty, so no default
    // style is put in its place.
    json::Value noStyle = full;
    noStyle.erase("transitionStyle");
    EXPECT_FALSE(json::read<RenderPlan>(noStyle).transitionStyle);
}

// Six shots, of which only Pour yields a clip. The warnings are expected in shot order, and Rest
// appears in neither list, since an empty selection is not treated as a mistake.
TEST(RenderPlanner, WarnsAboutShotsWithoutUsableTakes) {
    ProjectFixture f;
    f.addShot(ShotPurpose::hook, "Hook");
    Shot stir = f.addShot(ShotPurpose::instruction, "Stir");
    Shot pour = f.addShot(ShotPurpose::instruction, "Pour");
    Shot fry = f.addShot(ShotPurpose::instruction, "Fry");
    Shot rest = f.addShot(ShotPurpose::instruction, "Rest");
    Shot odd = f.addShot(ShotPurpose::instruction, "Odd");
    f.film(stir, 12.0, 0, 12.5);  // past the end of the take
    f.film(pour, 12.0, 0, 12.0);  // exactly the whole take
    EditDecision& orphan = f.film(fry, 5.0, 0, 4);
    orphan.selectedTakeID = Uuid::random();  // names no take
    f.film(rest, 5.0, 0, 0.005);             // nothing kept: no clip, no warning
    EditDecision& absurd = f.film(odd, 5.0, 0, 4);
    // Converting this to 600ths would multiply -9e18 by 600, far beyond the roughly ±9.2e18 of a
    // 64-bit integer, so the planner has to refuse it with a warning before doing that arithmetic.
    absurd.trimIn = MediaTime(-9'000'000'000'000'000'000LL, 1);  // beyond any time at timescale 600
    RenderPlan plan = f.plan();
    std::vector<Text> expected{"No selected take for Hook.", "Trim for Stir exceeds the selected take duration.",
                               "No selected take for Fry.", "Trim for Odd is out of range."};
    EXPECT_EQ(plan.warnings, expected);
    ASSERT_EQ(plan.clips.size(), 1u);
    EXPECT_EQ(plan.clips[0].title, Text("Pour"));
    EXPECT_EQ(plan.clips[0].trimOut.seconds(), 12.0);
}

TEST(RenderPlanner, KeepsTheRangesBetweenOmittedSpans) {
    // Trims and cuts are in seconds of the take. In the first row the cuts 2–3 and 2.5–4 join to
    // 2–4, and taking that out of 0–10 leaves 0–2 and 4–10. In the last row the start of -3
    // becomes 0, the cut at -2 to -1 drops out, and 1–2 splits the rest into 0–1 and 2–5.
    struct Case {
        const char* name;
        double in, out;
        std::vector<std::pair<double, double>> cuts;
        std::vector<std::pair<double, double>> ranges;
    } cases[] = {
        {"overlapping cuts merge", 0, 10, {{2, 3}, {2.5, 4}}, {{0, 2}, {4, 10}}},
        {"a cut outside the trim is ignored", 1, 10, {{0, 0.5}}, {{1, 10}}},
        {"a gap of 5 ms between cuts is not played", 0, 10, {{2, 3}, {3.005, 4}}, {{0, 2}, {4, 10}}},
        {"a cut of 5 ms after clamping is ignored", 0, 10, {{9.995, 10.5}}, {{0, 10}}},
        {"cuts in any order", 0, 10, {{6, 7}, {1, 2}}, {{0, 1}, {2, 6}, {7, 10}}},
        {"a cut covering everything", 0, 10, {{-1, 11}}, {}},
        {"nothing kept", 0, 0.005, {}, {}},
        {"a negative trim-in plays from the start", -2, 5, {}, {{0, 5}}},
        {"a cut before the start of the take is ignored", -3, 5, {{-2, -1}, {1, 2}}, {{0, 1}, {2, 5}}},
    };
    for (const auto& c : cases) {
        ProjectFixture f;
        Shot shot = f.addShot(ShotPurpose::instruction, "Stir");
        // The take is 20 s long, more than any trim in the table, so the warning about an overlong
        // trim cannot arise and the plan must stay free of warnings.
        EditDecision& decision = f.film(shot, 20.0, c.in, c.out, c.cuts);
        RenderPlan plan = f.plan();
        EXPECT_EQ(rangesOf(plan), c.ranges) << c.name;
        EXPECT_TRUE(plan.warnings.empty()) << c.name;
        for (std::size_t i = 0; i < plan.clips.size(); ++i) {
            EXPECT_EQ(plan.clips[i].trimIn.timescale, 600);
            // The first range inherits the decision's id and later ones get ids of their own, so
            // an uncut shot keeps the same clip id from plan to plan.
            EXPECT_EQ(plan.clips[i].id == decision.id, i == 0) << c.name;
        }
    }
}

TEST(RenderPlanner, TitlesCaptionsAndStepNumbers) {
    ProjectFixture f;
    f.addIngredients({"2 eggs", "salt"});
    // No shot uses this step, but it counts: the two steps after it are numbered 2 and 3.
    f.addStep("Boil water.");
    Uuid second = f.addStep("Add eggs.");
    Uuid third = f.addStep("Wait ten minutes.");
    // The input title; the field with the underscore is the title expected in the plan. Only the
    // exact title "Hero" on a hero shot becomes "Finished Dish": lower case, or another purpose,
    // leaves it as typed.
    struct Case {
        ShotPurpose purpose;
        std::string title;
        std::optional<Uuid> step;
        std::string title_;
        std::string caption;
        std::optional<int64_t> stepNumber;
    } cases[] = {
        {ShotPurpose::hero, "Hero", {}, "Finished Dish", "Finished Dish", {}},
        {ShotPurpose::hero, "hero", {}, "hero", "hero", {}},
        {ShotPurpose::custom, "Hero", {}, "Hero", "Hero", {}},
        {ShotPurpose::instruction, "Step 3", third, "Step 3", "Wait ten minutes.", 3},
        {ShotPurpose::instruction, "Gone", Uuid::random(), "Gone", "Film it.", {}},
        {ShotPurpose::ingredients, "Ingredients", second, "Ingredients", "2 eggs\nsalt", 2},
        {ShotPurpose::callToAction, "Outro", {}, "Outro", "Outro", {}},
    };
    // Each shot is filmed uncut for 2 s and so gives exactly one clip, which is why clip i can be
    // checked against row i below.
    for (const auto& c : cases) f.film(f.addShot(c.purpose, c.title, c.step), 5, 0, 2);
    RenderPlan plan = f.plan();
    ASSERT_EQ(plan.clips.size(), std::size(cases));
    for (std::size_t i = 0; i < plan.clips.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(plan.clips[i].title, Text(cases[i].title_));
        // A known step supplies its text, an instruction with an unknown step falls back to the
        // prompt, and an ingredients shot lists the ingredients even when it has a step, whose
        // number it still carries. The other rows repeat the title.
        EXPECT_EQ(plan.clips[i].captionText, Text(cases[i].caption));
        EXPECT_EQ(plan.clips[i].stepNumber, cases[i].stepNumber);
    }
    EXPECT_EQ(plan.ingredientLines, (std::vector<Text>{"2 eggs", "salt"}));
}

// An ingredients shot shorter than its scroll is repeated, with the last repeat trimmed to fit.
// With a cut at 1–3 in a 6 s clip, 1 + 3 = 4 s are kept; a scroll of 11 s then needs 4 + 4 + 3 s,
// so the last pass ends at 5 instead of 6.
TEST(RenderPlanner, StretchesTheIngredientsShotToTheScroll) {
    auto planWith = [](double clipSeconds, double scroll, const std::vector<std::pair<double, double>>& cuts = {}) {
        ProjectFixture f;
        f.addIngredients({"flour"});
        Shot shot = f.addShot(ShotPurpose::ingredients, "Ingredients");
        // Set through the returned reference before planning; the progress values checked below
        // belong to this motion.
        f.film(shot, 30, 0, clipSeconds, cuts).motionStyle = ClipMotionStyle::gentlePushIn;
        return f.plan(makePreset(), [scroll](const std::vector<Text>& lines, const VisualPreset&) {
            EXPECT_EQ(lines, std::vector<Text>{"flour"});
            return scroll;
        });
    };
    RenderPlan plan = planWith(4, 10);
    ASSERT_EQ(rangesOf(plan), (std::vector<std::pair<double, double>>{{0, 4}, {0, 4}, {0, 2}}));
    EXPECT_NE(plan.clips[1].id, plan.clips[0].id);
    EXPECT_NE(plan.clips[2].id, plan.clips[1].id);
    // The motion runs on across the repeats instead of starting over: after the first 4 of 10 s it
    // stands at 0.4, after 8 s at 0.8.
    const double progress[][2] = {{0, 0.4}, {0.4, 0.8}, {0.8, 1.0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(*plan.clips[i].motionStartProgress, progress[i][0], 1e-9);
        EXPECT_NEAR(*plan.clips[i].motionEndProgress, progress[i][1], 1e-9);
    }
    // Repeats go over the kept ranges, never over the copies.
    EXPECT_EQ(rangesOf(planWith(6, 11, {{1, 3}})),
              (std::vector<std::pair<double, double>>{{0, 1}, {3, 6}, {0, 1}, {3, 6}, {0, 1}, {3, 5}}));
    EXPECT_EQ(planWith(0.1, 10).clips.size(), 1u);    // too short to repeat
    EXPECT_EQ(planWith(9.995, 10).clips.size(), 1u);  // already within 0.01 s
    // No number of repeats adds up to an infinite scroll, so the clip is left as it is.
    EXPECT_EQ(planWith(4, std::numeric_limits<double>::infinity()).clips.size(), 1u);
}

// Every caller (editor, previews, slides, export) asks for the plan without
// a scroll length of its own and gets the stretched one.
TEST(RenderPlanner, ThePlanIsStretchedToThePresetsScrollByDefault) {
    ensureGui();  // the scroll is measured with the text engine
    ProjectFixture f;
    f.addIngredients({"2 eggs", "1 cup flour", "1/2 tsp salt", "1 cup milk", "2 tbsp butter", "1 lemon", "3 apples",
                      "1 tsp cinnamon", "100 g sugar", "1 pinch nutmeg", "1 egg yolk", "icing sugar"});
    f.film(f.addShot(ShotPurpose::ingredients, "Ingredients"), 3, 0, 3);
    const VisualPreset preset = makePreset();
    // Measured on the lines of an actual plan, made without stretching, so the measurement and the
    // stretched plan below work from the same text.
    const double scroll = CreativePresetRenderer::ingredientDuration(f.plan(preset).ingredientLines, preset);
    // If the scroll fitted into the clip, nothing would need stretching and the comparison below
    // would prove nothing.
    ASSERT_GT(scroll, 3.01) << "twelve ingredients should need more than the 3 s clip";
    double planned = 0;
    for (const RenderClip& clip : RenderPlanner::makePlan(f.project, preset).clips)
        planned += clip.trimOut.seconds() - clip.trimIn.seconds();
    EXPECT_NEAR(planned, scroll, 0.01);
    // The form that skips the stretch keeps the clip's own length.
    EXPECT_EQ(rangesOf(f.plan(preset)), (std::vector<std::pair<double, double>>{{0, 3}}));
}

TEST(RenderPlanner, TargetsSlidesAndSoundtrack) {
    ProjectFixture f;
    f.project.exportSettings.videoAspects = {VideoAspect::landscape16x9, VideoAspect::vertical9x16};
    RenderPlan plan = f.plan(makePreset(PresetTransition::cut, 0.4, 3.0, 2.5));
    ASSERT_EQ(plan.targets.size(), 2u);
    // The settings name landscape first, yet vertical leads: the order of targets does not follow
    // the order of the settings. The project's bitrate goes to both.
    EXPECT_EQ(plan.targets[0], (RenderTarget{VideoAspect::vertical9x16, 1080, 1920, 12'000'000}));
    EXPECT_EQ(plan.targets[1], (RenderTarget{VideoAspect::landscape16x9, 1920, 1080, 12'000'000}));
    EXPECT_EQ(plan.introDurationSeconds, 3.0);
    EXPECT_EQ(plan.outroDurationSeconds, 2.5);
    EXPECT_EQ(plan.presetID, Text("com.example.test"));
    EXPECT_EQ(plan.presetVersion, Text("2.1.0"));
    EXPECT_EQ(plan.recipeAuthor, std::optional<Text>("Ada"));

    struct DurationCase {
        // An explicit false wins over any override. Otherwise the override replaces the preset's 3
        // s and is held between 0 and 15: -2 gives 0 and 15.5 gives 15. Infinity gives 0, not the
        // upper limit.
        std::optional<bool> include;
        std::optional<double> override;
        double expected;
    } durations[] = {
        {{}, {}, 3.0},
        {{}, -2.0, 0.0},
        {true, 5.0, 5.0},
        {false, 5.0, 0.0},
        {{}, std::numeric_limits<double>::infinity(), 0.0},
        {{}, 15.0, 15.0},
        {{}, 15.5, 15.0},
        {{}, 1e300, 15.0},
    };
    for (const auto& d : durations) {
        f.project.style.includeIntroSlide = d.include;
        f.project.style.introDurationOverride = d.override;
        EXPECT_EQ(f.plan(makePreset(PresetTransition::cut, 0.4, 3.0, 2.5)).introDurationSeconds, d.expected);
    }

    // Slide texts.
    EXPECT_EQ(plan.introTitle, Text("STRASSE SOUP"));
    // This preset has no branding, so the outro shows this text and neither slide gets a subtitle.
    EXPECT_EQ(plan.outroTitle, Text("Test Look"));
    EXPECT_FALSE(plan.introSubtitle);
    EXPECT_FALSE(plan.outroSubtitle);
    f.project.style.introTitleOverride = Text(" \n  My Soup\t\n");
    EXPECT_EQ(f.plan().introTitle, Text("My Soup"));
    // An override of blanks alone counts as none, so the recipe's title returns.
    f.project.style.introTitleOverride = Text("   ");
    EXPECT_EQ(f.plan().introTitle, Text("STRASSE SOUP"));
    PresetBranding brand;
    brand.brandName = "Kitchen Co";
    brand.tagline = Text("Cook more");
    RenderPlan branded = f.plan(makePreset(PresetTransition::cut, 0.4, 0, 0, brand));
    EXPECT_EQ(branded.outroTitle, Text("Kitchen Co"));
    EXPECT_EQ(branded.outroSubtitle, std::optional<Text>("Cook more"));
    EXPECT_EQ(branded.introSubtitle, std::optional<Text>("Cook more"));
    // A website address takes the outro title from the brand name, and a slogan takes the subtitle
    // from the tagline. The project's own outro text, set further down, comes before both.
    brand.websiteAddress = Text("kitchen.example");
    brand.slogan = Text("Eat well");
    branded = f.plan(makePreset(PresetTransition::cut, 0.4, 0, 0, brand));
    EXPECT_EQ(branded.outroTitle, Text("kitchen.example"));
    EXPECT_EQ(branded.outroSubtitle, std::optional<Text>("Eat well"));
    f.project.style.outroTextOverride = Text("  Bye ");
    EXPECT_EQ(f.plan(makePreset(PresetTransition::cut, 0.4, 0, 0, brand)).outroTitle, Text("Bye"));

    // Every audio track, muted ones too; absent trims become the whole file.
    ProjectAudioTrack music(Uuid::random(), ProjectAudioRole::music, "Tune", "media/audio/music-1.m4a", seconds(42),
                            seconds(1), 0.25, true, true, 0.5, 1.0);
    f.project.audioTracks = {music};
    RenderPlan withSound = f.plan();
    ASSERT_EQ(withSound.audioTracks.size(), 1u);
    const RenderAudioTrack& t = withSound.audioTracks[0];
    EXPECT_EQ(t.id, music.id);
    // The track has no trims of its own, so it starts at zero and ends at its full 42 s.
    EXPECT_EQ(t.trimIn, MediaTime(0, 600));
    EXPECT_EQ(t.trimOut, seconds(42));
    EXPECT_TRUE(t.cuts.empty());
    EXPECT_TRUE(t.isMuted);
    EXPECT_TRUE(t.loopToFit);
}

TEST(RenderPlanner, PlansDifferOnlyInTheIdsOfRepeatedAndSplitClips) {
    ProjectFixture f;
    f.addIngredients({"rice"});
    f.film(f.addShot(ShotPurpose::ingredients, "Ingredients"), 10, 0, 3);
    f.film(f.addShot(ShotPurpose::instruction, "Stir"), 10, 0, 8, {{2, 3}});
    // A fixed 7 s turns the 3 s ingredients clip into 3 + 3 + 1 s, clips 0 to 2. The cut splits
    // the second shot into clips 3 and 4, five in all.
    auto scroll = [](const std::vector<Text>&, const VisualPreset&) { return 7.0; };
    RenderPlan a = f.plan(makePreset(), scroll);
    RenderPlan b = f.plan(makePreset(), scroll);
    ASSERT_EQ(a.clips.size(), 5u);
    EXPECT_NE(a, b);
    for (std::size_t i = 0; i < a.clips.size(); ++i) {
        // Clips 0 and 3 are the first of their shots and keep a stable id; the others get a fresh
        // one in each plan. Copying a's ids over lets the last comparison show that nothing else
        // differs.
        EXPECT_EQ(a.clips[i].id == b.clips[i].id, i == 0 || i == 3) << i;
        b.clips[i].id = a.clips[i].id;
    }
    EXPECT_EQ(a, b);
}

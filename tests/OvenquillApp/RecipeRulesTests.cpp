// The rules the recipe views compute: stage moves, the field texts of the
// details and method pages, step numbers and summaries, component groups,
// the focal-point geometry and the readiness and version texts.

#include "OvenquillApp/Views/Recipes/RecipeRules.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace ovenquill;
using Stage = RecipeWizardStage;

namespace {

// Turns the list into plain strings so that one EXPECT_EQ compares the whole result, with its
// order, length and duplicates.
std::vector<std::string> strings(const std::vector<Text>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& t : list) out.push_back(t.str());
    return out;
}

TEST(WizardStageRules, TitlesSymbolsAndMoves) {
    std::vector<std::string> titles;
    // The titles are collected in workflow order, so the comparison below fails on a reordered
    // stage as well as on a changed word.
    for (Stage stage : WizardStages::primaryWorkflow()) titles.push_back(WizardStages::title(stage).toStdString());
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Recipe", "Ingredients", "Method", "Filming", "Editing", "Publishing"}));
    EXPECT_EQ(WizardStages::symbol(Stage::publishing), "paperplane");
    // A title must also read back as a stage, so rewording one changes what the parser accepts.
    // Matching is exact: case and a trailing space count, and "Details" is refused although the
    // enumerator is called details, because its string is "Recipe".
    for (const auto& title : titles) EXPECT_TRUE(enumFromString<Stage>(title)) << title;
    for (const char* other : {"recipe", "Details", "Recipe ", ""}) EXPECT_FALSE(enumFromString<Stage>(other)) << other;

    struct Move {
        Stage from, back, next;
    };
    // The two ends stay where they are: going back from details gives details, and going on from
    // publishing gives publishing. Callers therefore get a valid stage without checking for the
    // ends.
    for (const Move& m : std::vector<Move>{{Stage::details, Stage::details, Stage::ingredients},
                                           {Stage::method, Stage::ingredients, Stage::filming},
                                           {Stage::filming, Stage::method, Stage::editing},
                                           {Stage::publishing, Stage::editing, Stage::publishing}}) {
        EXPECT_EQ(WizardStages::previous(m.from), m.back);
        EXPECT_EQ(WizardStages::next(m.from), m.next);
    }
    EXPECT_EQ(WizardStages::primaryTitle(Stage::editing), "Next");
    EXPECT_EQ(WizardStages::primarySymbol(Stage::editing), "arrow.right");
    EXPECT_EQ(WizardStages::primaryTitle(Stage::publishing), "Save");
    EXPECT_EQ(WizardStages::primarySymbol(Stage::publishing), "checkmark");
}

TEST(DetailsFieldRules, OptionalTextStoresOnlyTheEmptyTextAsAbsent) {
    using namespace DetailsFields;
    EXPECT_EQ(optionalText(std::nullopt), "");
    EXPECT_EQ(optionalText(Text("4")), "4");
    EXPECT_FALSE(storeOptionalText("").has_value());
    // Blank text is kept as typed. Trimming here would change the stored value under a cook who
    // has just typed a space between two words.
    EXPECT_EQ(storeOptionalText(" "), Text(" "));
    EXPECT_EQ(storeOptionalText("Serves 4 "), Text("Serves 4 "));
}

TEST(DetailsFieldRules, TimeFieldsKeepTheNumbersOfWhatIsTyped) {
    struct Case {
        const char* typed;
        std::optional<int64_t> stored;
    };
    // ASCII digits are joined and signs, separators and letters dropped, so "1.5" becomes 15 and
    // "-5" becomes 5. Numerals outside ASCII are not skipped in the same way: "1½" gives nothing
    // rather than 1. The last two rows are the overflow edge: the largest 64-bit value is stored,
    // and a larger number becomes absent instead of being clamped or wrapped.
    for (const Case& c : std::vector<Case>{{"45", 45},
                                           {"20 min", 20},
                                           {"1,000", 1000},
                                           {"1.5", 15},
                                           {"-5", 5},
                                           {"-10", 10},
                                           {"007", 7},
                                           {"abc", std::nullopt},
                                           {"", std::nullopt},
                                           {"\u00BD", std::nullopt},
                                           {"1\u00BD", std::nullopt},
                                           {"\u0664\u0665", std::nullopt},  // Arabic-Indic digits
                                           {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                                           {"12345678901234567890", std::nullopt}}) {
        EXPECT_EQ(DetailsFields::storeInteger(c.typed), c.stored) << c.typed;
    }
    EXPECT_EQ(DetailsFields::integerText(7), "7");
    EXPECT_EQ(DetailsFields::integerText(std::nullopt), "");
}

TEST(DetailsFieldRules, FirstItemReplacesOnlyTheFirstElement) {
    using namespace DetailsFields;
    std::vector<Text> cuisines{Text("Indian"), Text("Vegan")};
    EXPECT_EQ(firstItemText(cuisines), "Indian");
    EXPECT_EQ(firstItemText({}), "");
    // The caller hands over the tail, not the whole list. Once the field is emptied the stored
    // list is just "Vegan", and taking the tail from that list again would lose it; with the tail
    // held apart, typing "Thai" next still gives "Thai", "Vegan".
    std::vector<Text> rest(cuisines.begin() + 1, cuisines.end());
    EXPECT_EQ(strings(storeFirstItem("Indiana", rest)), (std::vector<std::string>{"Indiana", "Vegan"}));
    EXPECT_EQ(strings(storeFirstItem("", rest)), (std::vector<std::string>{"Vegan"}));
    EXPECT_EQ(strings(storeFirstItem("Thai", {})), (std::vector<std::string>{"Thai"}));
    EXPECT_TRUE(storeFirstItem("", {}).empty());
}

TEST(DetailsFieldRules, CommaListSplitsTrimsAndKeepsDuplicates) {
    using namespace DetailsFields;
    // Items are trimmed before the empty ones are dropped, so the lone space between two commas
    // leaves no item. The next two cases show that order and duplicates survive, and that tabs and
    // no-break spaces are trimmed too.
    EXPECT_EQ(strings(storeCommaList(" quick, ,easy,,vegan ")), (std::vector<std::string>{"quick", "easy", "vegan"}));
    EXPECT_EQ(strings(storeCommaList("a,,b , a")), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(strings(storeCommaList("\tVegan\t,\u00A0Quick")), (std::vector<std::string>{"Vegan", "Quick"}));
    EXPECT_EQ(strings(storeCommaList("one\n")), (std::vector<std::string>{"one\n"}));  // line breaks are kept
    EXPECT_TRUE(storeCommaList(",, ,").empty());
    // Joining with a comma and a space is undone by the trimming in storeCommaList, so showing a
    // list and storing it again gives the same items.
    EXPECT_EQ(commaListText({Text("quick"), Text("easy")}), "quick, easy");
    EXPECT_EQ(commaListText({}), "");
}

TEST(DetailsFieldRules, RightsAndSourceLink) {
    using namespace DetailsFields;
    // An absent choice is shown as the most cautious one. This is a display default, and the
    // stored value can still be absent while the page shows it.
    EXPECT_EQ(rightsChoice(std::nullopt), ImportRightsBasis::personalReferenceOnly);
    EXPECT_EQ(rightsChoice(ImportRightsBasis::ownedByUser), ImportRightsBasis::ownedByUser);
    // A web address is shortened to its host, dropping path and query. Other schemes are shown
    // whole and cannot be opened, as the file and smb cases check.
    auto web = *Url::parse("https://www.example.com/recipes/dal?x=1");
    EXPECT_EQ(sourceLinkText(web), "www.example.com");
    EXPECT_TRUE(canOpenSourceLink(web));
    auto file = *Url::parse("file:///home/cook/dal.html");
    EXPECT_EQ(sourceLinkText(file), "file:///home/cook/dal.html");
    EXPECT_FALSE(canOpenSourceLink(file));
    EXPECT_FALSE(canOpenSourceLink(*Url::parse("smb://server/share/dal.html")));
}

// Builds a step from its optional details, in the order timer, temperature, equipment, photo. The
// random id matters: the numbering tests look steps up by id, and steps built with the same
// arguments would otherwise be indistinguishable.
InstructionStep step(std::optional<int64_t> timer, std::optional<Text> temperature, std::optional<Text> equipment,
                     std::optional<Text> photo) {
    InstructionStep s;
    s.id = Uuid::random();
    s.timerSeconds = timer;
    s.temperature = std::move(temperature);
    s.equipment = std::move(equipment);
    s.imageRelativePath = std::move(photo);
    return s;
}

TEST(MethodRules, SummaryAndDetailsPresence) {
    using namespace MethodRules;
    // The two results answer different questions. hasDetails asks whether a field is present, even
    // if it is zero or empty, while the summary lists what there is to show. So a timer of 0 or an
    // empty temperature counts as a detail but adds no text.
    struct Case {
        InstructionStep step;
        bool hasDetails;
        std::string summary;
    };
    // Minutes are cut, not rounded: 90 seconds reads "1 min" and 30 reads "0 min". Equipment goes
    // in untrimmed, which explains the double space before the dot in the last row, and a photo
    // path counts by its presence even when empty.
    std::vector<Case> cases = {
        {step(std::nullopt, std::nullopt, std::nullopt, std::nullopt), false, ""},
        {step(720, Text("180\u00B0C"), std::nullopt, Text("media/a.jpg")), true,
         "12 min \u00B7 180\u00B0C \u00B7 photo"},
        {step(90, std::nullopt, std::nullopt, std::nullopt), true, "1 min"},
        {step(30, std::nullopt, std::nullopt, std::nullopt), true, "0 min"},
        {step(0, std::nullopt, std::nullopt, std::nullopt), true, ""},
        {step(std::nullopt, Text(""), std::nullopt, std::nullopt), true, ""},
        {step(std::nullopt, std::nullopt, Text(" pan "), Text("")), true, " pan  \u00B7 photo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasCookingDetails(c.step), c.hasDetails) << c.summary;
        EXPECT_EQ(detailSummary(c.step), c.summary);
    }
}

TEST(MethodRules, TimerMinutesField) {
    using namespace MethodRules;
    struct Case {
        const char* typed;
        std::optional<int64_t> seconds;
    };
    // Unlike storeInteger, the whole text must be one number with an optional sign, so "1 " and
    // "1.5" give no timer. Negative minutes become 0. The limit comes from the seconds:
    // 153722867280912930 * 60 is 9223372036854775800, just inside the 64-bit range, and one minute
    // more would overflow, so it is refused.
    for (const Case& c : std::vector<Case>{{"12", 720},
                                           {"+12", 720},
                                           {"0", 0},
                                           {"-3", 0},
                                           {"", std::nullopt},
                                           {"-", std::nullopt},
                                           {"1.5", std::nullopt},
                                           {"1 ", std::nullopt},
                                           {"a", std::nullopt},
                                           {"153722867280912930", 153722867280912930LL * 60},
                                           {"153722867280912931", std::nullopt},
                                           {"99999999999999999999", std::nullopt}}) {
        EXPECT_EQ(storeTimerMinutes(c.typed), c.seconds) << c.typed;
    }
    EXPECT_EQ(timerMinutesText(std::nullopt), "");
    // Division truncates toward zero, so -90 gives "-1", not "-2". The field drops spare seconds:
    // a timer of 90 shows "1", and storing that text again would give 60.
    EXPECT_EQ(timerMinutesText(90), "1");
    EXPECT_EQ(timerMinutesText(30), "0");
    EXPECT_EQ(timerMinutesText(-90), "-1");
    // Blank text counts as absent here, in contrast to storeOptionalText, which keeps a single
    // space. Text with any content keeps its trailing space.
    EXPECT_FALSE(storeDetailText("   ").has_value());
    EXPECT_FALSE(storeDetailText("").has_value());
    EXPECT_EQ(storeDetailText("pan "), Text("pan "));
}

TEST(MethodRules, NumbersRunAcrossSectionsAndMovesStayInside) {
    using namespace MethodRules;
    Recipe recipe;
    InstructionSection first{Uuid::random(), Text("Prep"), {step({}, {}, {}, {}), step({}, {}, {}, {})}};
    InstructionSection second{
        Uuid::random(), std::nullopt, {step({}, {}, {}, {}), step({}, {}, {}, {}), step({}, {}, {}, {})}};
    InstructionSection single{Uuid::random(), std::nullopt, {step({}, {}, {}, {})}};
    // The recipe holds copies of the sections, but the ids are copied with them, so the local
    // sections can still be used for lookups.
    recipe.instructionSections = {first, second, single};
    // Numbers start at 1 and count on through earlier sections: with two steps before it, the
    // second section starts at 3, and the single step after 2 + 3 others is 6.
    EXPECT_EQ(methodIndex(recipe, first.steps[0].id), 1);
    EXPECT_EQ(methodIndex(recipe, second.steps[0].id), 3);
    EXPECT_EQ(methodIndex(recipe, second.steps[2].id), 5);
    EXPECT_EQ(methodIndex(recipe, single.steps[0].id), 6);
    // An unknown id gives 1, the same as the first step, so the result cannot be used to test
    // whether a step exists.
    EXPECT_EQ(methodIndex(recipe, Uuid::random()), 1);

    // The position is worked out from one section alone. The last step of the first section cannot
    // move down even though another section follows it.
    auto p = stepPosition(first, first.steps[1].id);
    EXPECT_TRUE(p.canMoveUp);
    EXPECT_FALSE(p.canMoveDown);
    p = stepPosition(second, second.steps[0].id);
    EXPECT_FALSE(p.canMoveUp);
    EXPECT_TRUE(p.canMoveDown);
    p = stepPosition(single, single.steps[0].id);
    EXPECT_FALSE(p.canMoveUp || p.canMoveDown);
    EXPECT_EQ(stepPlaceholder(1), "e.g. Heat the oil in a large pan over a medium heat.");
    EXPECT_EQ(stepPlaceholder(2), QString("Describe what the cook should do next\u2026"));
}

TEST(IngredientRules, ComponentGroupsAreDistinctAndSortedByCodePoint) {
    auto withGroup = [](std::optional<Text> group) {
        Ingredient i;
        i.group = std::move(group);
        return i;
    };
    std::vector<Ingredient> list = {
        withGroup(Text("Sauce")),     withGroup(Text("sauce")), withGroup(Text("Base")),
        withGroup(std::nullopt),      withGroup(Text("")),      withGroup(Text("Sauce")),
        withGroup(Text("Sauce ")),    withGroup(Text("   ")),   withGroup(Text("Cre\u0301me")),
        withGroup(Text("Cr\u00E9me"))};
    // Absent and empty groups are left out, but blank ones and "Sauce " stay as groups of their
    // own. The two spellings of "Crème" merge into the composed form, even though the decomposed
    // one comes first in the list. Capitals sort before small letters, so "sauce" is last.
    EXPECT_EQ(IngredientRules::componentGroups(list),
              (std::vector<std::string>{"   ", "Base", "Cr\u00E9me", "Sauce", "Sauce ", "sauce"}));

    Ingredient salt;
    salt.group = Text("   ");
    salt.toTaste = true;
    salt.asNeeded = true;
    // The order is fixed as group, to taste, as needed, and a blank group still makes a badge.
    EXPECT_EQ(IngredientRules::badges(salt), (std::vector<std::string>{"   ", "To taste", "As needed"}));
    EXPECT_TRUE(IngredientRules::badges(Ingredient{}).empty());
    // Qt menus read a single ampersand as the mark of a shortcut letter, so each one is doubled,
    // including those that already stand in pairs.
    EXPECT_EQ(menuText("Salt & Pepper && more"), "Salt && Pepper &&&& more");
}

TEST(FocalImageGeometry, FillsTheFrameAroundTheFocalPoint) {
    struct Case {
        double W, H, iw, ih, fx, fy, zoom;
        QRectF expected;
    };
    const std::vector<Case> cases = {
        // Landscape in a 298 × 220 frame: fills the height, left edge at 0.
        {298, 220, 3000, 2000, 0, 0.5, 1, QRectF(0, 0, 330, 220)},
        {298, 220, 3000, 2000, 1, 0.5, 1, QRectF(-32, 0, 330, 220)},
        {298, 220, 3000, 2000, 0.5, 0.5, 1, QRectF(-16, 0, 330, 220)},
        // Portrait: fills the width, bottom edge at 220 with fy = 1.
        {298, 220, 1000, 2000, 0.5, 1, 1, QRectF(0, -376, 298, 596)},
        // Zoom 2.5 on the portrait: the horizontal pan runs over 447 points.
        {298, 220, 1000, 2000, 0, 0.5, 2.5, QRectF(0, 110 - 745, 745, 1490)},
        {298, 220, 1000, 2000, 1, 0.5, 2.5, QRectF(-447, 110 - 745, 745, 1490)},
        // Exactly the frame's aspect takes the width branch and fits.
        {300, 200, 600, 400, 0.2, 0.9, 1, QRectF(0, 0, 300, 200)},
        // A height of at most 1 uses the width as the aspect; zero width floors it.
        {100, 100, 50, 1, 0.5, 0.5, 1, QRectF(-2450, 0, 5000, 100)},
        {100, 100, 0, 50, 0.5, 0.5, 1, QRectF(0, -4950, 100, 10000)},
    };
    for (const auto& c : cases) {
        // The picture is scaled to cover the frame, and the focal point shares out the overhang.
        // At 3000 by 2000 the width becomes 220 * 1.5 = 330, which is 32 more than 298, so a focal
        // x of 0.5 shifts it by -16 and 1 by -32. Without overhang on an axis, the focal value
        // there has no effect.
        QRectF r = focalImageRect(c.W, c.H, c.iw, c.ih, c.fx, c.fy, c.zoom);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
    EXPECT_EQ(cropSliderPosition(0.5, 0, 1), cropSliderSteps / 2);
    // Values outside the range stop at its end. NaN needs its own answer because it fails ordinary
    // range comparisons and has no valid conversion to an integer; it lands on 0.
    EXPECT_EQ(cropSliderPosition(7, 1, 2.5), cropSliderSteps);
    EXPECT_EQ(cropSliderPosition(std::numeric_limits<double>::quiet_NaN(), 0, 1), 0);
    EXPECT_DOUBLE_EQ(cropSliderValue(cropSliderSteps, 1, 2.5), 2.5);
    EXPECT_DOUBLE_EQ(cropSliderValue(0, 1, 2.5), 1);
}

TEST(FieldPairRow, NeitherPlaceholderIsCut) {
    struct Case {
        const char* name;
        int firstNeed, secondNeed, rowWidth;
        FieldPairSplit expected;
    };
    const Case cases[] = {
        {"both fit in halves", 100, 120, 412, {false, 200, 200}},
        {"an odd width leaves the extra point to the second", 100, 120, 413, {false, 200, 201}},
        {"the second needs more than half", 200, 300, 612, {false, 300, 300}},
        {"the longer placeholder takes its width", 200, 330, 612, {false, 270, 330}},
        {"the first needs more than half", 330, 200, 612, {false, 330, 270}},
        {"exactly fits", 270, 330, 612, {false, 270, 330}},
        {"one point too narrow: one above the other", 270, 331, 612, {true, 612, 612}},
        {"no room at all", 10, 10, 8, {true, 8, 8}},
    };
    for (const Case& c : cases) {
        // The last argument is the gap between the fields. A row of 612 leaves 600 to share: a
        // need of 330 is above half, so the other field gets 270. Needs of 270 and 331 add up to
        // 601, so the fields are stacked and both take the full 612.
        EXPECT_EQ(fieldPairSplit(c.firstNeed, c.secondNeed, c.rowWidth, 12), c.expected) << c.name;
    }
}

TEST(ReadinessAndVersionTexts, FollowTheState) {
    auto draft = readinessPresentation(ReadinessLook::draft);
    EXPECT_EQ(draft.capsuleText, "Draft");
    EXPECT_EQ(draft.colour, SystemColors::orange());
    EXPECT_EQ(draft.buttonTitle, "Check Readiness");
    EXPECT_EQ(draft.approveTitle, "Mark Ready to Film");
    auto ready = readinessPresentation(ReadinessLook::readyToFilm);
    EXPECT_EQ(ready.capsuleText, "Ready to Film");
    EXPECT_EQ(ready.colour, BrasswickBrand::green());
    EXPECT_EQ(ready.buttonTitle, "View Readiness");
    EXPECT_EQ(ready.buttonSymbol, "checkmark.circle");
    // A ready recipe has nothing left to approve, so its title is empty, while both draft states
    // carry a title of their own.
    EXPECT_TRUE(ready.approveTitle.isEmpty());
    auto updated = readinessPresentation(ReadinessLook::updatedDraft);
    EXPECT_EQ(updated.capsuleText, "Updated Draft");
    EXPECT_EQ(updated.colour, BrasswickBrand::purple());
    EXPECT_EQ(updated.approveTitle, "Confirm Updated Recipe");

    EXPECT_TRUE(VersionRules::isMilestone(Text("Ready to Film")));
    // The milestone name is matched exactly, so a difference in case or a trailing space makes it
    // an ordinary version.
    EXPECT_FALSE(VersionRules::isMilestone(Text("ready to film")));
    EXPECT_FALSE(VersionRules::isMilestone(Text("Ready to Film ")));
    Recipe recipe;
    // Default-constructed entries are enough because the text depends on counts alone; steps are
    // added up over the sections, 3 + 5 = 8.
    recipe.ingredients.resize(10);
    recipe.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, std::vector<InstructionStep>(3)},
                                  InstructionSection{Uuid::random(), std::nullopt, std::vector<InstructionStep>(5)}};
    EXPECT_EQ(VersionRules::countsText(recipe), QString("10 ingredients \u00B7 8 method steps"));
    EXPECT_EQ(VersionRules::restoreTitle(Text("Version 2")), "Restore Version 2?");
    EXPECT_EQ(VersionRules::restoreTitle(std::nullopt), "Restore this version?");
    EXPECT_FALSE(VersionRules::dateText(Date{0}).isEmpty());
    // A value of 1e300 is far beyond any 64-bit integer, so the text must be produced without a
    // direct conversion. The check asks just for some text, not for its wording.
    EXPECT_FALSE(VersionRules::timeText(Date{1e300}).isEmpty());
}

}  // namespace

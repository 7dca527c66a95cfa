/*
 * Checks how a Recipe is boiled down to its title and its non-blank lines of text. The helpers
 * build ingredients and sections with random ids and little else, the outline is made from the
 * finished recipe, and its parts are compared with literals. Blank lines are dropped, and a
 * section left without steps is dropped too, title included.
 */
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/RecipeOutline.h"

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

Ingredient line(const char* originalText) {
    Ingredient i;
    i.id = Uuid::random();
    i.originalText = originalText;
    return i;
}

InstructionSection section(std::optional<Text> title, const std::vector<const char*>& texts) {
    InstructionSection s{Uuid::random(), std::move(title), {}};
    for (const char* t : texts) s.steps.push_back(InstructionStep{Uuid::random(), t});
    return s;
}

}  // namespace

TEST(RecipeOutline, KeepsNonBlankLinesUntrimmed) {
    Recipe r;
    r.title = "  Tomato soup\n";
    // The outline takes ingredients from originalText alone: the name and quantity set here do not
    // save an ingredient whose line is empty.
    Ingredient filledButNoLine = line("");
    filledButNoLine.name = "basil";
    filledButNoLine.quantity = Rational(1, 2);
    // A no-break space counts as blank too, so five ingredients leave two lines, each with its
    // outer whitespace kept.
    r.ingredients = {line("  2 tomatoes"), line("   "), filledButNoLine, line("salt\t"), line("\u00A0\n")};
    r.instructionSections = {
        section(Text("Sauce"), {"", "  ", "\n"}),
        section(std::nullopt, {"Chop the tomatoes. ", "", " Simmer."}),
        section(Text(" Serve "), {"Ladle into bowls."}),
        section(Text("Empty"), {}),
    };

    RecipeOutline outline(r);
    EXPECT_EQ(outline.title, "Tomato soup");
    EXPECT_EQ(outline.ingredients, (std::vector<Text>{"  2 tomatoes", "salt\t"}));
    ASSERT_EQ(outline.sections.size(), 2u);
    EXPECT_FALSE(outline.sections[0].title);
    EXPECT_EQ(outline.sections[0].steps, (std::vector<Text>{"Chop the tomatoes. ", " Simmer."}));
    EXPECT_EQ(outline.sections[1].title, Text(" Serve "));
    EXPECT_EQ(outline.sections[1].steps, (std::vector<Text>{"Ladle into bowls."}));
    EXPECT_FALSE(outline.isEmpty());

    RecipeOutline expected;
    expected.title = "Tomato soup";
    expected.ingredients = {"  2 tomatoes", "salt\t"};
    expected.sections = {{std::nullopt, {"Chop the tomatoes. ", " Simmer."}}, {Text(" Serve "), {"Ladle into bowls."}}};
    EXPECT_EQ(outline, expected);
}

TEST(RecipeOutline, IsEmptyIgnoresTheTitle) {
    Recipe r;
    r.title = "Only a title";
    r.ingredients = {line(" ")};
    r.instructionSections = {section(Text("Sauce"), {" \n "})};
    RecipeOutline outline(r);
    EXPECT_TRUE(outline.isEmpty());
    EXPECT_EQ(outline.title, "Only a title");

    // One ingredient line is enough to make the outline non-empty; clearing the ingredients next
    // shows that one step is enough as well.
    r.ingredients.push_back(line("1 egg"));
    EXPECT_FALSE(RecipeOutline(r).isEmpty());
    r.ingredients.clear();
    r.instructionSections.push_back(section(std::nullopt, {"Boil."}));
    EXPECT_FALSE(RecipeOutline(r).isEmpty());
}

TEST(RecipeOutline, SectionsCompareByTitleAndSteps) {
    using S = RecipeOutline::Section;
    EXPECT_EQ((S{std::nullopt, {"a"}}), (S{std::nullopt, {"a"}}));
    // An absent title and an empty one are different.
    EXPECT_NE((S{std::nullopt, {"a"}}), (S{Text(""), {"a"}}));
    EXPECT_NE((S{std::nullopt, {"a", "b"}}), (S{std::nullopt, {"b", "a"}}));
}

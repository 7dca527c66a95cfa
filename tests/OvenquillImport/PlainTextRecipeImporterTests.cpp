/*
 * Checks how plain text is turned into a recipe draft: the choice of title, the headings that open
 * a list, the removal of list markers, line breaks, warnings and bytes that are not valid UTF-8.
 * Each test passes strings to PlainTextRecipeImporter::parse and compares fields of the returned
 * draft. Small helpers reduce a draft to plain lists of texts or warning codes, so one comparison
 * covers content, count and order. Table-driven tests stream the input into the failure message to
 * show which case broke.
 */
#include "OvenquillImport/PlainTextRecipeImporter.h"

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

// Uses the text of the line as kept, not the parsed quantity, so a wrongly stripped marker shows
// up directly.
std::vector<std::string> ingredientTexts(const RecipeImportDraft& d) {
    std::vector<std::string> out;
    for (const auto& i : d.recipe.ingredients) out.push_back(i.originalText.str());
    return out;
}

std::vector<std::string> stepTexts(const RecipeImportDraft& d) {
    std::vector<std::string> out;
    for (const auto& s : d.recipe.steps()) out.push_back(s.text.str());
    return out;
}

// The order of the warnings counts, because the tests compare whole vectors.
std::vector<ImportWarningCode> codes(const RecipeImportDraft& d) {
    std::vector<ImportWarningCode> out;
    for (const auto& w : d.warnings) out.push_back(w.code);
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(PlainTextRecipeImporter, ReadsTitleIngredientsAndMethod) {
    // Mixes the marker styles on purpose: the leading dash, star, bullet, "1." and "2)" all come
    // off, while the dash inside "Bake - until golden." stays because it does not start the line.
    const std::string text =
        "# Lemon Cake #\n"
        "A bright loaf cake.\n"
        "\n"
        "## Ingredients:\n"  // two hashes and a space: not a heading, and before any list: dropped
        "Ingredients:\n"
        "- 2 1/2 cups flour, sifted\n"
        "* 200g butter\n"
        "• Salt to taste\n"
        "\n"
        "Method\n"
        "1. Beat the eggs.\n"
        "2) Fold in the flour.\n"
        "Bake - until golden.\n";
    RecipeImportDraft d = PlainTextRecipeImporter::parse(text);
    EXPECT_EQ(d.recipe.title, Text("Lemon Cake"));
    EXPECT_EQ(d.recipe.slug, Text("lemon-cake"));
    EXPECT_EQ(ingredientTexts(d), (Lines{"2 1/2 cups flour, sifted", "200g butter", "Salt to taste"}));
    // 2 1/2 is 5/2. The words after the comma become the preparation, yet the original text above
    // still holds the whole line.
    EXPECT_EQ(d.recipe.ingredients[0].quantity, Rational(5, 2));
    EXPECT_EQ(d.recipe.ingredients[0].preparation, std::optional<Text>("sifted"));
    // "Salt to taste" has no amount to read.
    EXPECT_EQ(d.recipe.ingredients[2].confidence, ParseConfidence::unparsed);
    ASSERT_EQ(d.recipe.instructionSections.size(), 1u);
    // All three steps land in a single section without a title.
    EXPECT_FALSE(d.recipe.instructionSections[0].title);
    EXPECT_EQ(stepTexts(d), (Lines{"Beat the eggs.", "Fold in the flour.", "Bake - until golden."}));
    for (const auto& step : d.recipe.steps()) {
        EXPECT_FALSE(step.timerSeconds);
        EXPECT_FALSE(step.temperature);
        EXPECT_FALSE(step.equipment);
        EXPECT_FALSE(step.imageRelativePath);
    }
    // An unparsed ingredient is kept without a warning.
    EXPECT_TRUE(d.warnings.empty());
    // The source is kept byte for byte, including the lines that were dropped from the recipe.
    EXPECT_EQ(d.originalSource, text);

    const Recipe& r = d.recipe;
    EXPECT_FALSE(r.id.isNil());
    // Nothing is guessed: "A bright loaf cake." follows the title but does not become the summary.
    EXPECT_FALSE(r.summary || r.author || r.yield || r.featuredImage);
    EXPECT_EQ(r.times, RecipeTimes{});
    EXPECT_TRUE(r.categories.empty() && r.cuisines.empty() && r.keywords.empty() && r.imageURLs.empty());
    EXPECT_EQ(r.provenance.kind, ImportSourceKind::plainText);
    EXPECT_FALSE(r.provenance.sourceURL || r.provenance.originalRelativePath || r.provenance.originalSHA256 ||
                 r.provenance.rightsBasis);
    // The import time differs on each run, so the test only asks for a value after the reference
    // date.
    EXPECT_GT(r.provenance.importedAt.secondsSinceReferenceDate, 0);
}

TEST(PlainTextRecipeImporter, TakesTheFirstNonBlankLineAsTitle) {
    struct Case {
        const char* text;
        const char* title;
        const char* slug;
    };
    // Hashes and spaces come off both ends of the title. "# #" therefore leaves an empty title,
    // which is not the same as having no non-blank line: only the latter gives "Untitled Recipe".
    // The slug is "untitled-recipe" in both cases.
    const Case cases[] = {
        {"# Lemon Cake #\n", "Lemon Cake", "lemon-cake"},
        {"\n \t\n  ## Pea Soup ##  \nIngredients", "Pea Soup", "pea-soup"},
        {"Soup\t\n", "Soup\t", "soup"},  // tabs stay
        {"# #\nIngredients\n1 egg", "", "untitled-recipe"},
        {"", "Untitled Recipe", "untitled-recipe"},
        {" \n\t\n", "Untitled Recipe", "untitled-recipe"},
        {"Ingredients\n2 eggs", "Ingredients", "ingredients"},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = PlainTextRecipeImporter::parse(c.text);
        EXPECT_EQ(d.recipe.title, Text(c.title)) << c.text;
        EXPECT_EQ(d.recipe.slug, Text(c.slug)) << c.text;
    }
    // The title line is no heading when it is the first line...
    RecipeImportDraft first = PlainTextRecipeImporter::parse("Ingredients\n2 eggs\nMethod\nBoil");
    // "Ingredients" was used up as the title, so "2 eggs" stands before any heading and is
    // dropped. "Method" still opens the steps, which is why only the ingredients are reported
    // missing.
    EXPECT_TRUE(first.recipe.ingredients.empty());
    EXPECT_EQ(codes(first), std::vector{ImportWarningCode::missingIngredients});
    // ...but the body always starts at the second line, so a title found
    // later is read as a body line too.
    RecipeImportDraft later = PlainTextRecipeImporter::parse("\nMethod\nBoil the eggs.");
    EXPECT_EQ(later.recipe.title, Text("Method"));
    EXPECT_EQ(stepTexts(later), Lines{"Boil the eggs."});
}

TEST(PlainTextRecipeImporter, RecognisesHeadingsAsWritten) {
    struct Case {
        const char* heading;
        bool ingredients;  // opens the ingredient list
    };
    // Letter case, outer spaces, a trailing colon and one hash directly before the word are
    // accepted. Two or more hashes with a space, a list marker or an extra word make it an
    // ordinary line.
    for (Case c :
         {Case{"Ingredients", true}, Case{"Ingredients:", true}, Case{"INGREDIENTS", true}, Case{"#Ingredients", true},
          Case{"ingredient", true}, Case{"  Ingredients  ", true}, Case{"### Ingredients:", false},
          Case{"## Ingredients", false}, Case{"- Ingredients", false}, Case{"Ingredients list", false}}) {
        RecipeImportDraft d = PlainTextRecipeImporter::parse(std::string("Title\n") + c.heading + "\n2 eggs");
        // With an unrecognised heading no list is open when "2 eggs" is read, so the count is 0.
        EXPECT_EQ(d.recipe.ingredients.size(), c.ingredients ? 1u : 0u) << c.heading;
    }
    for (const char* heading : {"Method", "Instructions:", "DIRECTIONS", "#Steps", "steps:"}) {
        RecipeImportDraft d = PlainTextRecipeImporter::parse(std::string("Title\n") + heading + "\nBoil.");
        EXPECT_EQ(stepTexts(d), Lines{"Boil."}) << heading;
    }
    // Headings switch back and forth; lines before any heading are dropped.
    RecipeImportDraft d = PlainTextRecipeImporter::parse(
        "Title\nServes 4\nIngredients\n1 egg\nMethod\nBoil.\nIngredients\n2 eggs\nSteps\nServe.");
    // A heading that comes back adds to its list instead of starting it afresh.
    EXPECT_EQ(ingredientTexts(d), (Lines{"1 egg", "2 eggs"}));
    EXPECT_EQ(stepTexts(d), (Lines{"Boil.", "Serve."}));
}

TEST(PlainTextRecipeImporter, DropsListMarkersButNotAmounts) {
    struct Case {
        const char* line;
        const char* kept;
    };
    // At most one marker is removed: "-- 2 eggs" keeps its second dash, and "1. 1.5 cups milk"
    // loses only "1.". A dot after a number marks a list item unless a digit follows, so "3.Serve"
    // becomes "Serve" but "1.5 cups milk" stays whole.
    const Case cases[] = {
        {"- 2 eggs", "2 eggs"},
        {"-2 eggs", "2 eggs"},
        {"*   1 cup milk", "1 cup milk"},
        {"• salt", "salt"},
        {"1. Beat the eggs", "Beat the eggs"},
        {"12) Fold in", "Fold in"},
        {"3.Serve", "Serve"},
        {"salt - a pinch", "salt - a pinch"},
        {"2 eggs", "2 eggs"},
        // A decimal amount is not a numbered list item.
        {"1.5 cups milk", "1.5 cups milk"},
        {"- 1.5 cups milk", "1.5 cups milk"},
        {"1. 1.5 cups milk", "1.5 cups milk"},
        {"-- 2 eggs", "- 2 eggs"},
    };
    for (const auto& c : cases) {
        // "T" fills the title, so the line under test falls into an open ingredient list.
        RecipeImportDraft d = PlainTextRecipeImporter::parse(std::string("T\nIngredients\n") + c.line);
        EXPECT_EQ(ingredientTexts(d), Lines{c.kept}) << c.line;
    }
    RecipeImportDraft decimal = PlainTextRecipeImporter::parse("T\nIngredients\n1.5 cups milk");
    // The amount must survive as a number too: 1.5 is 3/2.
    EXPECT_EQ(decimal.recipe.ingredients.at(0).quantity, Rational(3, 2));
}

TEST(PlainTextRecipeImporter, SplitsAtEveryKindOfLineBreak) {
    // Some of these breaks take more than one byte, so each is a string and not a char.
    for (const char* br : {"\n", "\r\n", "\r", "\u2028", "\u2029", "\u0085", "\v", "\f"}) {
        std::string text = std::string("Soup") + br + "Ingredients" + br + "2 eggs" + br + "Method" + br + "Boil.";
        RecipeImportDraft d = PlainTextRecipeImporter::parse(text);
        EXPECT_EQ(d.recipe.title, Text("Soup"));
        EXPECT_EQ(ingredientTexts(d), Lines{"2 eggs"});
        EXPECT_EQ(stepTexts(d), Lines{"Boil."});
        // Line breaks are not normalised in the stored source.
        EXPECT_EQ(d.originalSource, text);
    }
}

TEST(PlainTextRecipeImporter, WarnsAboutMissingListsOnly) {
    struct Case {
        const char* text;
        std::vector<ImportWarningCode> warnings;
    };
    using C = ImportWarningCode;
    // A heading with nothing under it counts as a missing list. In the last case "Ingredients" is
    // both the title and a body heading, so "whatever" is an ingredient and no warning is due.
    const Case cases[] = {
        {"", {C::missingIngredients, C::missingInstructions}},
        {"Soup\nIngredients\n\nMethod\n", {C::missingIngredients, C::missingInstructions}},
        {"Soup\nIngredients\n1 egg", {C::missingInstructions}},
        {"Soup\nMethod\nBoil.", {C::missingIngredients}},
        {"\nIngredients\nwhatever\nMethod\nStir", {}},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = PlainTextRecipeImporter::parse(c.text);
        EXPECT_EQ(codes(d), c.warnings) << c.text;
        for (const auto& w : d.warnings) {
            // The cases expect only these two codes, so one condition picks the message.
            EXPECT_EQ(w.message, Text(w.code == C::missingIngredients ? "Add or identify an Ingredients heading."
                                                                      : "Add or identify an Instructions heading."));
        }
        if (codes(d).size() == 2) {
            // When both lists are missing, no empty section is left behind as a placeholder.
            EXPECT_TRUE(d.recipe.instructionSections.empty());
        }
    }
}

TEST(PlainTextRecipeImporter, KeepsTheSourceButMakesValidText) {
    // In UTF-8 the byte E9 must be followed by continuation bytes, not a space, and FF is never
    // valid. Each becomes one U+FFFD in the recipe fields, while the source keeps the raw bytes.
    const std::string text = "Caf\xE9 Soup\nIngredients\n2 eggs \xFF\n";
    RecipeImportDraft d = PlainTextRecipeImporter::parse(text);
    EXPECT_EQ(d.originalSource, text);
    EXPECT_EQ(d.recipe.title, Text("Caf\uFFFD Soup"));
    EXPECT_EQ(d.recipe.ingredients.at(0).originalText, Text("2 eggs \uFFFD"));
    // The repaired text has to be fit for JSON output.
    EXPECT_NO_THROW(json::encode(d.recipe));
}

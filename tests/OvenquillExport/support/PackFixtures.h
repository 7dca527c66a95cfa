/*
 * Builds two contrasting recipes for publishing tests: one well-formed, and one whose texts are
 * full of markup, path and subtitle syntax. Both are put together from the same small ingredient
 * and section builders. Every recipe, section, step and ingredient gets a random id, so two calls
 * never give recipes that can be compared by id.
 */
#pragma once

// Recipes and projects for tests of the publishing pack. Header-only, so the
// application's tests can use them too.

#include "OvenquillCore/Project.h"

#include <string>
#include <utility>
#include <vector>

namespace ovenquill::testing {

// The line isn't parsed: "200 g flour" becomes both the original text and the name, quantity
// included.
inline Ingredient packIngredient(const std::string& line) {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.originalText = line;
    ingredient.name = line;
    return ingredient;
}

inline InstructionSection packSection(std::optional<std::string> title, const std::vector<std::string>& steps) {
    InstructionSection section;
    section.id = Uuid::random();
    // No title and an empty title stay distinct: std::nullopt leaves the field unset, while ""
    // sets it to empty text.
    if (title) section.title = Text(*title);
    for (const auto& text : steps) {
        InstructionStep step;
        step.id = Uuid::random();
        step.text = text;
        section.steps.push_back(step);
    }
    return section;
}

// A recipe with every published field present.
inline Recipe lemonTartRecipe() {
    Recipe recipe;
    recipe.id = Uuid::random();
    recipe.title = "Lemon Tart";
    recipe.slug = "lemon-tart";
    recipe.summary = Text("Bright & tangy.");
    recipe.author = Text("Ada Baker");
    recipe.yield = Text("8 slices");
    recipe.times.preparationMinutes = 15;
    recipe.times.cookingMinutes = 30;
    recipe.categories = {Text("Dessert")};
    recipe.cuisines = {Text("French")};
    recipe.keywords = {Text("Crème brûlée"), Text("quick dinner")};
    recipe.ingredients = {packIngredient("200 g flour"), packIngredient("3 lemons")};
    recipe.instructionSections = {packSection("Pastry", {"Rub the butter into the flour."}),
                                  packSection(std::nullopt, {"Bake at 180 °C for 30 min."})};
    // Dereferencing relies on the literal parsing as a URL.
    recipe.imageURLs = {*Url::parse("https://example.com/img/tart.jpg")};
    return recipe;
}

// A recipe whose every text tries to break out of its document.
inline Recipe hostileRecipe() {
    Recipe recipe;
    recipe.id = Uuid::random();
    recipe.title = "Tea & \"Toast\" </script><script>alert(1)</script>";
    // Used unchanged as a file name, this would climb two folders up.
    recipe.slug = "../../x";
    recipe.summary = Text("<img src=x onerror=alert(1)> it's --> done");
    // The first keyword has no letters or digits, so nothing remains if a tag keeps only those.
    recipe.keywords = {Text("!!!"), Text("Quick Dinner")};
    recipe.ingredients = {packIngredient("2 eggs <!-- x -->"), packIngredient("\xE2\x80\x8F"
                                                                              "\xD9\x85\xD9\x84\xD8\xAD 🍋")};
    recipe.instructionSections = {
        packSection(std::string("</h3><h1>Boom</h1>"),
                    {"Whisk.\r\n\r\nThen --> fold.\n\n1\n00:00:01,000 --> 00:00:02,000", "A & B < C > D"}),
        packSection(std::string(""), {})};
    return recipe;
}

}  // namespace ovenquill::testing

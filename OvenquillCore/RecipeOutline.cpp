/*
 * Copies a recipe's texts into the outline in their original order, passing over those that hold
 * nothing but white space.
 */
#include "OvenquillCore/RecipeOutline.h"

#include "OvenquillCore/Recipe.h"

namespace ovenquill {

namespace {

// Empty once white space and line breaks are removed from both ends.
bool isBlank(const Text& text) { return trimmed(text.str()).empty(); }

}  // namespace

RecipeOutline::RecipeOutline(const Recipe& recipe) : title(trimmed(recipe.title.str())) {
    for (const auto& ingredient : recipe.ingredients) {
        if (!isBlank(ingredient.originalText)) ingredients.push_back(ingredient.originalText);
    }
    for (const auto& section : recipe.instructionSections) {
        // Filled before it is added, so a section whose steps are all blank disappears together
        // with its title. Steps "Mix", " " and "Bake" give two.
        Section outline{section.title, {}};
        for (const auto& step : section.steps) {
            if (!isBlank(step.text)) outline.steps.push_back(step.text);
        }
        if (!outline.steps.empty()) sections.push_back(std::move(outline));
    }
}

}  // namespace ovenquill

#pragma once

// A text-only outline of a recipe: its title, ingredient lines and method
// sections with their step texts, blank lines left out. Derived on demand,
// never stored.

#include "OvenquillCore/Text.h"

#include <optional>
#include <vector>

namespace ovenquill {

struct Recipe;

struct RecipeOutline {
    struct Section {
        std::optional<Text> title;  // the section's heading, exactly as in the recipe
        std::vector<Text> steps;    // non-blank step texts, untrimmed

        friend bool operator==(const Section&, const Section&) = default;
    };

    Text title;                     // the recipe's title, trimmed
    std::vector<Text> ingredients;  // non-blank ingredient lines (originalText), untrimmed
    std::vector<Section> sections;  // sections with at least one non-blank step

    RecipeOutline() = default;
    explicit RecipeOutline(const Recipe& recipe);

    // No ingredient lines and no sections; the title does not count.
    bool isEmpty() const { return ingredients.empty() && sections.empty(); }

    friend bool operator==(const RecipeOutline&, const RecipeOutline&) = default;
};

}  // namespace ovenquill

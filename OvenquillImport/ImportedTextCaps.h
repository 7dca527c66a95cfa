#pragma once

// The lengths the recipe editor lets the cook type, applied to what an import
// brings in: a one-line field takes 2,000 characters and a multi-line one
// (the description, a method step, an ingredient's note) 20,000, counted in
// UTF-16 code units as the editor counts them. A longer text is cut at the
// last whole character within its cap, and the import's warnings say what
// was shortened.

#include "OvenquillCore/Recipe.h"
#include "OvenquillImport/RecipeImportDraft.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class ImportedTextCaps {
public:
    static constexpr std::size_t lineLength = 2'000;
    static constexpr std::size_t textLength = 20'000;

    // The length of UTF-8 text in UTF-16 code units (an invalid byte counts
    // as one).
    static std::size_t utf16Length(std::string_view text);
    // Cuts `text` to at most `limit` UTF-16 code units, never inside a
    // character; true when it was longer.
    static bool shorten(std::string& text, std::size_t limit);

    // Caps the text of one ingredient line before it is read; `number`
    // counts from 1.
    void capIngredientLine(std::string& line, std::size_t number);
    // Caps the recipe's title before its slug is made from it.
    void capTitle(std::string& title);
    // Caps every text field of the recipe.
    void capRecipe(Recipe& recipe);
    // One warning for each kind of field shortened, in the order first seen.
    void addWarnings(std::vector<ImportWarning>& warnings) const;

private:
    struct Shortened {
        std::string singular;  // "Step"; "The description" for a field without a number
        std::string plural;    // "Steps"; empty for a field without a number
        std::size_t limit = 0;
        std::vector<std::size_t> numbers;
    };

    void note(std::string_view singular, std::string_view plural, std::size_t limit, std::size_t number);
    void cap(Text& text, std::size_t limit, std::string_view singular, std::string_view plural = {},
             std::size_t number = 0);
    void cap(std::optional<Text>& text, std::size_t limit, std::string_view singular, std::string_view plural = {},
             std::size_t number = 0);

    std::vector<Shortened> shortened_;
};

}  // namespace ovenquill

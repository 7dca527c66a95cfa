#pragma once

// Reads a recipe typed or pasted as ordinary text (or a plain-text or Markdown
// file): the first non-blank line is the title, a line "Ingredients" opens the
// ingredient list and a line "Method", "Instructions", "Directions" or
// "Steps" opens the method. List markers in front of lines are dropped. Never
// fails; a missing list is reported as a warning.

#include "OvenquillImport/RecipeImportDraft.h"

#include <string_view>

namespace ovenquill {

class PlainTextRecipeImporter {
public:
    static RecipeImportDraft parse(std::string_view text);
};

}  // namespace ovenquill

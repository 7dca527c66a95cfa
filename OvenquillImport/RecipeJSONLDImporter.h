#pragma once

// Reads schema.org Recipe data written as JSON-LD (what recipe websites embed
// in their pages) into a recipe draft. The first object typed Recipe anywhere
// in the document is used; each property is read tolerantly (a text, a
// number, a list, an object or a list of objects), and what is missing or
// unreadable is reported as a warning. Documents are read as pages write
// them: raw line breaks and tabs inside strings are accepted, and HTML
// character references in every text ("Kwame&#39;s") are decoded.

#include "OvenquillCore/Url.h"
#include "OvenquillImport/RecipeImportDraft.h"

#include <optional>
#include <string_view>

namespace ovenquill {

class RecipeJSONLDImporter {
public:
    // Throws json::DecodingError for text that is not JSON (or nests too
    // deep, holds more than limits::documentValues values, or whose top level
    // is neither an object nor an array), and
    // RecipeImportError::noRecipeFound when no Recipe object is in it.
    // Relative image addresses are resolved against `sourceURL`; a document
    // from the web keeps only web (http, https) image addresses.
    static RecipeImportDraft parse(std::string_view text, const std::optional<Url>& sourceURL);
};

}  // namespace ovenquill

/*
 * Collects lines of text under the heading last seen and builds a recipe draft from them. The text
 * is decoded and split, the first line that is not blank gives the title, and each recognised
 * heading switches the list that the lines after it go to. The collected lines are shortened to
 * the caps first and only then made into ingredients and steps. Lines ahead of the first heading
 * reach neither list. Calls share nothing but the compiled marker pattern.
 */
#include "OvenquillImport/PlainTextRecipeImporter.h"

#include "OvenquillCore/Slugifier.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/ImportedTextCaps.h"
#include "OvenquillImport/IngredientNormalizer.h"

#include <unicode/regex.h>

#include <memory>
#include <string>
#include <vector>

namespace ovenquill {

namespace {

constexpr std::string_view untitled = "Untitled Recipe";
constexpr std::string_view untitledSlug = "untitled-recipe";

// Expects the key lower-cased and stripped, as parse prepares it. The whole key must match, so
// "ingredients for the sauce" opens no section.
bool isIngredientsHeading(std::string_view key) { return key == "ingredients" || key == "ingredient"; }

bool isInstructionsHeading(std::string_view key) {
    return key == "method" || key == "instructions" || key == "directions" || key == "steps";
}

// A list marker at the start of a line: "-", "*", "•", or digits followed by
// "." or ")", with the white space around it. Digits, a point and another
// digit are a decimal amount ("1.5 cups milk"), not a marker.
const icu::RegexPattern* listMarkerPattern() {
    // Compiled at the first call and kept from then on; C++ initialises a local static once even
    // when threads race for it. A failed compile leaves nullptr, which removingListMarker takes as
    // "change nothing".
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        // "1. Mix" and "1) Mix" lose their marker. In "1.5 cups" the 5 after the point fails the
        // lookahead, and "2 eggs" has neither point nor bracket, so both amounts stay.
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("^\\s*(?:[-*\u2022]|\\d+[.)](?!\\d))\\s*"), 0, status));
        if (U_FAILURE(status)) p.reset();
        return p;
    }();
    return pattern.get();
}

std::string removingListMarker(const std::string& line) {
    const icu::RegexPattern* pattern = listMarkerPattern();
    if (!pattern) return line;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must be a variable that outlives
    // the matcher. An ICU failure at either step below returns the line unchanged.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(line);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return line;
    // The pattern is anchored to the start, so one marker goes at most: "- 1. Mix" becomes "1.
    // Mix".
    icu::UnicodeString replaced = matcher->replaceFirst(icu::UnicodeString(), status);
    if (U_FAILURE(status)) return line;
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

bool blankApartFromSpacesAndTabs(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

RecipeImportDraft PlainTextRecipeImporter::parse(std::string_view text) {
    // Fields of the recipe are valid UTF-8 whatever the caller passed; the
    // original source stays as given.
    const std::string decoded = importtext::decodeUtf8Lossy(text);
    // These views point into `decoded`, which must stay alive and unchanged while they are used.
    std::vector<std::string_view> lines = importtext::splitLines(decoded);

    std::string title(untitled);
    for (std::string_view line : lines) {
        if (!blankApartFromSpacesAndTabs(line)) {
            title = std::string(importtext::strippingAscii(line, "# "));
            break;
        }
    }

    enum class Section { none, ingredients, instructions };
    Section section = Section::none;
    std::vector<std::string> ingredientLines;
    std::vector<std::string> methodLines;
    // The body always starts at the second line, wherever the title was.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = trimmed(lines[i]);
        std::string lower = importtext::lowercased(line);
        // A view into `lower`, valid for this turn of the loop. "Ingredients:" gives
        // "ingredients".
        std::string_view key = importtext::strippingAscii(lower, "#:");
        if (isIngredientsHeading(key)) {
            section = Section::ingredients;
        } else if (isInstructionsHeading(key)) {
            section = Section::instructions;
        } else if (!line.empty()) {
            // A line that is no heading belongs to the open section, so a subheading such as "For
            // the sauce:" is kept as an ordinary line. A heading met twice adds to the same list.
            if (section == Section::ingredients) ingredientLines.push_back(removingListMarker(line));
            if (section == Section::instructions) methodLines.push_back(removingListMarker(line));
        }
    }

    ImportedTextCaps caps;
    caps.capTitle(title);
    // Lines are numbered from 1 for the caps.
    for (std::size_t i = 0; i < ingredientLines.size(); ++i) caps.capIngredientLine(ingredientLines[i], i + 1);

    RecipeImportDraft draft;
    // Also raised when the heading is there but no line follows it.
    if (ingredientLines.empty()) {
        draft.warnings.push_back(
            ImportWarning::make(ImportWarningCode::missingIngredients, "Add or identify an Ingredients heading."));
    }
    if (methodLines.empty()) {
        draft.warnings.push_back(
            ImportWarning::make(ImportWarningCode::missingInstructions, "Add or identify an Instructions heading."));
    }

    Recipe& recipe = draft.recipe;
    recipe.id = Uuid::random();
    // The slug must be made before the next line moves the title away.
    recipe.slug = Text(Slugifier::slug(title, untitledSlug));
    recipe.title = Text(std::move(title));
    for (const auto& line : ingredientLines) recipe.ingredients.push_back(IngredientNormalizer::normalize(line));
    // Without method lines the recipe gets no section at all, rather than one without steps.
    if (!methodLines.empty()) {
        InstructionSection method;
        method.id = Uuid::random();
        for (auto& line : methodLines) {
            InstructionStep step;
            step.id = Uuid::random();
            step.text = Text(std::move(line));
            method.steps.push_back(std::move(step));
        }
        recipe.instructionSections.push_back(std::move(method));
    }
    caps.capRecipe(recipe);
    caps.addWarnings(draft.warnings);
    recipe.provenance.kind = ImportSourceKind::plainText;
    recipe.provenance.importedAt = Date::now();
    draft.originalSource = std::string(text);
    return draft;
}

}  // namespace ovenquill

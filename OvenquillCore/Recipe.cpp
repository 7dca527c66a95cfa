/*
 * Turns stored recipe values into what callers show, add up or look up: an ingredient's display
 * line, total minutes, the label of a rights choice, image framing, a flat step list and hashes.
 * Apart from the image constructor, which clamps its arguments, the code here only reads its
 * values. Optional parts are tested before use, so partly filled recipes still give a result.
 * Ingredient amounts get their text from Rational, and both hashes go through ValueHasher.
 */
#include "OvenquillCore/Recipe.h"

#include "OvenquillCore/ValueHasher.h"

#include <cmath>
#include <limits>

namespace ovenquill {

// ---------------------------------------------------------------------------
// Ingredient

std::string Ingredient::structuredDisplayText() const {
    std::vector<std::string> words;
    // A stored amount with a zero denominator is no amount.
    if (quantity && quantity->denominator() != 0) {
        // With quantity 1 and upper bound 2 this gives "1–2"; an upper bound with a zero
        // denominator is left out, giving "1".
        std::string amount = quantity->mixedNumberText();
        if (quantityUpperBound && quantityUpperBound->denominator() != 0) {
            amount += "\u2013";  // en dash, no spaces around it
            amount += quantityUpperBound->mixedNumberText();
        }
        words.push_back(std::move(amount));
    }
    // Present but empty texts are skipped too: the join below puts a space before each later word,
    // so an empty one would leave a double space.
    if (unit && !unit->empty()) words.push_back(unit->str());
    if (variety && !variety->empty()) words.push_back(variety->str());
    if (!name.empty()) words.push_back(name.str());
    if (toTaste) words.emplace_back("to taste");
    if (asNeeded) words.emplace_back("as needed");

    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ' ';
        text += words[i];
    }
    if (preparation && !preparation->empty()) text += ", " + preparation->str();
    if (note && !note->empty()) text += " (" + note->str() + ")";
    // Reached with no text only when no word, preparation or note was added.
    if (text.empty()) return originalText.str();
    return text;
}

// ---------------------------------------------------------------------------
// RecipeTimes

std::optional<int64_t> RecipeTimes::totalMinutes() const {
    std::optional<int64_t> total;
    for (const auto& part : {preparationMinutes, cookingMinutes, additionalMinutes}) {
        if (!part) continue;
        int64_t sum = 0;
        if (!total) {
            // The first present value starts the total, so a lone 0 gives 0 rather than absent.
            total = *part;
        } else if (__builtin_add_overflow(*total, *part, &sum)) {
            // A sum can overflow only when both parts have the same sign, so the sign of this part
            // tells which end was passed.
            total = *part > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        } else {
            total = sum;
        }
    }
    return total;
}

// ---------------------------------------------------------------------------
// Method

// ---------------------------------------------------------------------------
// Provenance

std::string_view displayName(ImportRightsBasis basis) {
    switch (basis) {
        case ImportRightsBasis::ownedByUser:
            return "I own this recipe and its media";
        case ImportRightsBasis::permissionOrLicence:
            return "I have permission or a licence";
        case ImportRightsBasis::personalReferenceOnly:
            return "Personal reference only";
    }
    return {};
}

// ---------------------------------------------------------------------------
// RecipeImageAsset

namespace {

// At least `low` (not a number gives `low`), then at most `high`.
double clampedFrom(double value, double low, double high) {
    // Comparisons with not a number are false, so testing for `>=` sends it to `low`; testing for
    // `<` instead would let it through.
    double v = value >= low ? value : low;
    return v > high ? high : v;
}

}  // namespace

// A zoom of 3 becomes 2.5 and 0.4 becomes 1; not a number fails `> 1` and also becomes 1.
RecipeImageAsset::RecipeImageAsset(Text relativePath_, double focalPointX_, double focalPointY_, double zoom_)
    : relativePath(std::move(relativePath_)),
      focalPointX(clampedFrom(focalPointX_, 0, 1)),
      focalPointY(clampedFrom(focalPointY_, 0, 1)),
      zoom(zoom_ > 1 ? (zoom_ > 2.5 ? 2.5 : zoom_) : 1) {}

// ---------------------------------------------------------------------------
// Recipe

std::vector<InstructionStep> Recipe::steps() const {
    // Counted first so that the copying below needs a single allocation for the vector.
    std::size_t count = 0;
    for (const auto& section : instructionSections) count += section.steps.size();
    std::vector<InstructionStep> out;
    out.reserve(count);
    for (const auto& section : instructionSections) {
        out.insert(out.end(), section.steps.begin(), section.steps.end());
    }
    return out;
}

}  // namespace ovenquill

std::size_t std::hash<ovenquill::Ingredient>::operator()(const ovenquill::Ingredient& ingredient) const noexcept {
    // The same fields as equality, so equal values hash alike (texts by their
    // canonical form, reals with 0 and -0 alike).
    ovenquill::ValueHasher hasher;
    hasher.add(ingredient);
    return hasher.h;
}

std::size_t std::hash<ovenquill::Recipe>::operator()(const ovenquill::Recipe& recipe) const noexcept {
    // Must take in nothing that equality ignores, or equal recipes could hash differently.
    ovenquill::ValueHasher hasher;
    hasher.add(recipe);
    return hasher.h;
}

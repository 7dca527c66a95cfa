/*
 * Cuts imported recipe text to limits counted in UTF-16 code units and remembers what was cut, so
 * that it can be reported at the end. The public cap calls measure and cut through shorten, which
 * steps over the UTF-8 by sequenceAt, and a cut that happened is recorded by note in shortened_.
 * addWarnings turns that record into sentences without clearing it, so it belongs after the cap
 * calls, and an object used for a second recipe would still carry the first one's cuts.
 */
#include "OvenquillImport/ImportedTextCaps.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace ovenquill {

namespace {

// The length of the UTF-8 sequence at `i`, and how many UTF-16 code units
// its character takes; an ill-formed byte stands alone.
std::pair<std::size_t, std::size_t> sequenceAt(std::string_view text, std::size_t i) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data() + i);
    // Clamping to U8_MAX_LENGTH before the cast keeps the length within int32_t even for a huge
    // text. Callers must pass an `i` below the size, as U8_NEXT reads a byte unconditionally.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size() - i, U8_MAX_LENGTH));
    int32_t end = 0;
    UChar32 c = 0;
    U8_NEXT(s, end, length, c);
    // U8_NEXT may have moved `end` past several bytes here; stepping by one instead makes a
    // truncated E2 82 count as two units.
    if (c < 0) return {1, 1};
    return {static_cast<std::size_t>(end), static_cast<std::size_t>(U16_LENGTH(c))};
}

std::string withThousands(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "20000" gets it at i = 2,
        // giving "20,000". The test for i > 0 keeps "200" from becoming ",200".
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// "3", "3 and 7", "3, 7 and 9", "3, 7, 9, 12, 15 and 40 more".
std::string numbersText(const std::vector<std::size_t>& numbers) {
    constexpr std::size_t listed = 5;
    std::string out;
    // Six numbers are all listed, since "and 1 more" would save nothing; seven become five and
    // "and 2 more".
    const std::size_t shown = numbers.size() > listed + 1 ? listed : numbers.size();
    for (std::size_t i = 0; i < shown; ++i) {
        // The last number takes " and " only when the list is complete; otherwise the "more" tail
        // brings its own.
        if (i > 0) out += (i + 1 == shown && shown == numbers.size()) ? " and " : ", ";
        out += std::to_string(numbers[i]);
    }
    if (shown < numbers.size()) out += " and " + withThousands(numbers.size() - shown) + " more";
    return out;
}

}  // namespace

std::size_t ImportedTextCaps::utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto [length, width] = sequenceAt(text, i);
        i += length;
        units += width;
    }
    return units;
}

bool ImportedTextCaps::shorten(std::string& text, std::size_t limit) {
    // Every UTF-16 unit takes at least one byte: a text this short fits.
    if (text.size() <= limit) return false;
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto [length, width] = sequenceAt(text, i);
        // Checked before the character is added: with a limit of 2,000 and 1,999 units so far, a
        // character of two units is dropped whole and the text ends at 1,999.
        if (units + width > limit) {
            text.resize(i);
            return true;
        }
        i += length;
        units += width;
    }
    return false;
}

void ImportedTextCaps::note(std::string_view singular, std::string_view plural, std::size_t limit, std::size_t number) {
    // Entries match on singular and limit, so the plural of the first call is the one kept.
    auto found = std::find_if(shortened_.begin(), shortened_.end(),
                              [&](const Shortened& s) { return s.singular == singular && s.limit == limit; });
    if (found == shortened_.end()) {
        shortened_.push_back(Shortened{std::string(singular), std::string(plural), limit, {}});
        // push_back may reallocate and invalidate `found`, so it is taken afresh.
        found = shortened_.end() - 1;
    }
    // Numbers come in order within a pass; the warnings sort them.
    if (number > 0 && (found->numbers.empty() || found->numbers.back() != number)) found->numbers.push_back(number);
}

void ImportedTextCaps::cap(Text& text, std::size_t limit, std::string_view singular, std::string_view plural,
                           std::size_t number) {
    if (text.str().size() <= limit) return;
    // Works on a copy, so `text` is reassigned only when something was really cut.
    std::string value = text.str();
    if (!shorten(value, limit)) return;
    text = Text(std::move(value));
    note(singular, plural, limit, number);
}

void ImportedTextCaps::cap(std::optional<Text>& text, std::size_t limit, std::string_view singular,
                           std::string_view plural, std::size_t number) {
    if (text) cap(*text, limit, singular, plural, number);
}

void ImportedTextCaps::capIngredientLine(std::string& line, std::size_t number) {
    // Same label and limit as capRecipe uses for an ingredient's short fields, so both passes feed
    // one warning.
    if (shorten(line, lineLength)) note("Ingredient", "Ingredients", lineLength, number);
}

void ImportedTextCaps::capTitle(std::string& title) {
    // Number 0 marks a field without a number; addWarnings then uses the singular alone, so the
    // plural may stay empty.
    if (shorten(title, lineLength)) note("The recipe name", {}, lineLength, 0);
}

void ImportedTextCaps::capRecipe(Recipe& recipe) {
    cap(recipe.title, lineLength, "The recipe name");
    cap(recipe.summary, textLength, "The description");
    cap(recipe.author, lineLength, "The author");
    cap(recipe.yield, lineLength, "The yield");
    auto capList = [this](std::vector<Text>& list, std::string_view singular, std::string_view plural) {
        for (std::size_t i = 0; i < list.size(); ++i) cap(list[i], lineLength, singular, plural, i + 1);
    };
    capList(recipe.categories, "Category", "Categories");
    capList(recipe.cuisines, "Cuisine", "Cuisines");
    capList(recipe.keywords, "Keyword", "Keywords");
    for (std::size_t i = 0; i < recipe.ingredients.size(); ++i) {
        Ingredient& ingredient = recipe.ingredients[i];
        const std::size_t number = i + 1;
        // Several fields of one ingredient share a label, and note drops the repeated number.
        for (Text* line : {&ingredient.originalText, &ingredient.name}) {
            cap(*line, lineLength, "Ingredient", "Ingredients", number);
        }
        for (std::optional<Text>* field : {&ingredient.unit, &ingredient.originalUnit, &ingredient.variety,
                                           &ingredient.preparation, &ingredient.group}) {
            cap(*field, lineLength, "Ingredient", "Ingredients", number);
        }
        cap(ingredient.note, textLength, "The note of ingredient", "The notes of ingredients", number);
    }
    // Steps are numbered across sections: after a section of three, the next one starts at step 4.
    std::size_t stepNumber = 0;
    for (std::size_t s = 0; s < recipe.instructionSections.size(); ++s) {
        InstructionSection& section = recipe.instructionSections[s];
        cap(section.title, lineLength, "The title of method section", "The titles of method sections", s + 1);
        for (InstructionStep& step : section.steps) {
            ++stepNumber;
            cap(step.text, textLength, "Step", "Steps", stepNumber);
            cap(step.temperature, lineLength, "The heat or temperature of step", "The heat or temperature of steps",
                stepNumber);
            cap(step.equipment, lineLength, "The equipment of step", "The equipment of steps", stepNumber);
        }
    }
}

void ImportedTextCaps::addWarnings(std::vector<ImportWarning>& warnings) const {
    // Copied, because the method is const and the numbers are reordered below.
    for (Shortened s : shortened_) {
        // A second pass can leave 3, 7, 3; unique removes only neighbouring duplicates, so the
        // sort must come first.
        std::sort(s.numbers.begin(), s.numbers.end());
        s.numbers.erase(std::unique(s.numbers.begin(), s.numbers.end()), s.numbers.end());
        const std::string limit = withThousands(s.limit) + " characters.";
        std::string message;
        if (s.numbers.empty()) {
            message = s.singular + " was shortened to " + limit;
        } else if (s.numbers.size() == 1) {
            message = s.singular + " " + std::to_string(s.numbers.front()) + " was shortened to " + limit;
        } else {
            message = s.plural + " " + numbersText(s.numbers) + " were shortened to " + limit;
        }
        warnings.push_back(ImportWarning::make(ImportWarningCode::unsupportedField, std::move(message)));
    }
}

}  // namespace ovenquill

#pragma once

// The ingredient editor's form and the amount reader behind its Amount field.
// Everything here is plain logic without widgets.
//
// Amounts are read exactly, as a cook writes them: whole numbers ("2"),
// fractions ("1/2", "2/4" reads as 1/2), mixed numbers ("1 1/2"), Unicode
// vulgar fractions ("½", "1½", "⅔"), decimals ("1.5", rounded to four places
// and kept as a fraction over a power of ten; a decimal comma reads as the
// importer reads it, so "0,5" is a half and "1,000" a thousand) and ranges
// joined by a hyphen or
// an en dash ("2-3", "1 1/2–2"). Words after a whole number or a decimal are
// ignored ("2 cups" is 2); after a fraction they make the amount unreadable
// ("3/4 cup"). Every value stays inside the signed 64-bit range of `Rational`:
// anything larger is refused, never wrapped.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/Rational.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Uuid.h"
#endif

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovenquill {

// Why the editor cannot save its form. what() is the sentence shown in the
// sheet.
class IngredientEditorError : public std::runtime_error {
public:
    enum class Kind { nameRequired, invalidQuantity };

    static IngredientEditorError nameRequired();
    static IngredientEditorError invalidQuantity();

    Kind kind() const { return kind_; }
    friend bool operator==(const IngredientEditorError& a, const IngredientEditorError& b) {
        return a.kind_ == b.kind_;
    }

private:
    IngredientEditorError(Kind kind, const char* message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// An amount or a range of amounts as read from the Amount field.
struct ParsedAmount {
    std::optional<Rational> quantity;
    std::optional<Rational> upperBound;  // only with a quantity, and larger than it
    friend bool operator==(const ParsedAmount&, const ParsedAmount&) = default;
};

// One opening of the ingredient editor: a new ingredient or a copy of one in
// the recipe. `id` names the opening, never the ingredient.
struct IngredientEditorRequest {
    Uuid id;
    Ingredient ingredient;
    bool isNew = false;
};

// A blank ingredient for "Add Ingredient": a fresh id, no texts, no amount,
// both flags off, not parsed.
Ingredient blankIngredient();

// The editable form of one ingredient: plain texts and the two flags.
struct IngredientDraft {
    std::string name;
    std::string quantity;  // the amount as typed
    std::string unit;      // the measure
    std::string variety;
    std::string preparation;
    std::string group;  // the component name
    std::string notes;
    bool toTaste = false;
    bool asNeeded = false;

    IngredientDraft() = default;
    explicit IngredientDraft(const Ingredient& ingredient);

    // The finished ingredient with the given id. Throws IngredientEditorError:
    // nameRequired for a blank name (checked first), invalidQuantity for an
    // amount that cannot be read. An amount left as it was opened keeps the
    // stored amount and range exactly.
    Ingredient ingredient(const Uuid& id) const;

    // The switches: turning one on turns the other off.
    void setToTaste(bool on);
    void setAsNeeded(bool on);

    // The amount as the form shows it: "1 1/2", a range as "2–3", or "".
    static std::string amountText(const std::optional<Rational>& quantity, const std::optional<Rational>& upperBound);

    // One amount (no range). The caller passes trimmed text; empty text is no
    // amount. Throws IngredientEditorError::invalidQuantity.
    static std::optional<Rational> parseQuantity(std::string_view text);
    // "a/b" with signed integers a and b (b not 0), empty pieces dropped
    // ("1//2" is 1/2, "1/" has one piece). Nothing when the text has not
    // exactly two pieces. Throws IngredientEditorError::invalidQuantity.
    static std::optional<Rational> parseSimpleFraction(std::string_view text);
    // An amount or a range "low-high" / "low–high" (high above low). Throws
    // IngredientEditorError::invalidQuantity.
    static ParsedAmount parseAmount(std::string_view text);

private:
    // The amount as the form was opened with, kept while its text is.
    std::string openedQuantityText_;
    std::optional<Rational> openedQuantity_;
    std::optional<Rational> openedUpperBound_;
};

// The common measures offered as buttons, in order.
inline constexpr const char* commonMeasures[] = {"g", "kg", "ml", "l", "tsp", "tbsp", "cup", "pinch"};

}  // namespace ovenquill

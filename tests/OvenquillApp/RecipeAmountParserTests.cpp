// The ingredient editor's amount reader and form: every way a cook writes an
// amount, what is refused, and what an edited ingredient looks like.

#include "OvenquillApp/Views/Recipes/IngredientDraft.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace ovenquill;

namespace {

// One line of the table below: what the cook types and the text that read() should give for it.
struct AmountCase {
    const char* typed;
    // "" for no amount, "n/d" for an amount, "n/d..m/e" for a range,
    // "invalid" for an unreadable amount.
    const char* expected;
};

// The denominator is written even when it is 1, so the table tells a whole number (2/1) from no
// amount and shows whether a fraction was reduced.
std::string describe(const Rational& r) {
    return std::to_string(r.numerator()) + "/" + std::to_string(r.denominator());
}

// Turns the possible outcomes into one text, so that the table can hold them side by side. Zero
// gives "0/1" and stays distinct from no amount, which gives "". An exception of another type is
// not caught and fails the test.
std::string read(const char* typed) {
    try {
        ParsedAmount amount = IngredientDraft::parseAmount(typed);
        if (!amount.quantity) return "";
        std::string text = describe(*amount.quantity);
        if (amount.upperBound) text += ".." + describe(*amount.upperBound);
        return text;
    } catch (const IngredientEditorError& error) {
        EXPECT_EQ(error.kind(), IngredientEditorError::Kind::invalidQuantity);
        return "invalid";
    }
}

TEST(AmountParser, ReadsEveryWayACookWritesAnAmount) {
    // Results are exact and reduced: "1,2345" is 12345/10000, which divides by 5 to 2469/2000. A
    // leading minus covers a whole mixed number, so "-1 1/2" is -3/2. The long values test the
    // edges of 64 bits: 3074457345618258602 times 3 plus 2 is 9223372036854775808, which fits only
    // as a negative numerator. Words may follow a whole number or a decimal but not a fraction,
    // and a range must rise, so both "3-2" and "2-2" are refused.
    const std::vector<AmountCase> cases = {
        // Nothing.
        {"", ""},
        {"   ", ""},
        // Whole numbers.
        {"2", "2/1"},
        {"+2", "2/1"},
        {"0", "0/1"},
        {"-2", "-2/1"},
        {"007", "7/1"},
        {"9223372036854775807", "9223372036854775807/1"},
        // The smallest 64-bit value, whole, as a decimal and in a mixed number.
        {"-9223372036854775808", "-9223372036854775808/1"},
        {"-922337203685477.5808", "-576460752303423488/625"},
        {"-3074457345618258602 2/3", "-9223372036854775808/3"},
        // Fractions, reduced.
        {"1/2", "1/2"},
        {"2/4", "1/2"},
        {"1//2", "1/2"},
        {"1/", "1/1"},
        {"-1/2", "-1/2"},
        {"1/-2", "-1/2"},
        {"6/3", "2/1"},
        // Mixed numbers.
        {"1 1/2", "3/2"},
        {"1    1/2", "3/2"},
        {"-1 1/2", "-3/2"},
        {"-0 1/2", "-1/2"},
        {"1 3/2", "5/2"},
        // Unicode vulgar fractions, alone, after a number, with a space.
        {"\u00BD", "1/2"},
        {"1\u00BD", "3/2"},
        {"1 \u00BD", "3/2"},
        {"\u2154", "2/3"},
        {"2\u00BE", "11/4"},
        {"-\u00BD", "-1/2"},
        {"\u215B", "1/8"},
        {"1\u20442", "1/2"},  // fraction slash
        // Decimals, rounded to four places, halves away from zero.
        {"1.5", "3/2"},
        {"0.25", "1/4"},
        {".5", "1/2"},
        {"5.", "5/1"},
        {"0.33333", "3333/10000"},
        {"0.66666", "6667/10000"},
        {"0.00004", "0/1"},
        {"0.00005", "1/10000"},
        {"-0.00005", "-1/10000"},
        {"9.99995", "10/1"},
        // A comma, as the importer reads it: three digits after a whole
        // part other than 0 group thousands, anything else is a decimal
        // comma; a comma without a digit after it ends the number.
        {"1,5", "3/2"},
        {"0,5", "1/2"},
        {"0,5 l", "1/2"},
        {",5", "1/2"},
        {"-0,25", "-1/4"},
        {"0,125", "1/8"},
        {"0,500", "1/2"},
        {"1,2345", "2469/2000"},
        {"0,33333", "3333/10000"},
        {"1,000", "1000/1"},
        {"12,500,000", "12500000/1"},
        {"1,000.5", "2001/2"},
        {"1,000,5", "2001/2"},
        {"3,", "3/1"},
        {"2, chopped", "2/1"},
        {"1,5-2", "3/2..2/1"},
        {"0,5–1", "1/2..1/1"},
        {"9223372036854775,808", "invalid"},
        // Words after a whole number or a decimal are left out.
        {"2 cups", "2/1"},
        {"1.5 cups", "3/2"},
        {"1e3", "1/1"},
        {"1/2/3", "1/1"},
        // Ranges with a hyphen or an en dash, with or without spaces.
        {"2-3", "2/1..3/1"},
        {"2\u20133", "2/1..3/1"},
        {"2 - 3", "2/1..3/1"},
        {"1/2-1", "1/2..1/1"},
        {"1 1/2\u20132", "3/2..2/1"},
        {"\u00BD-1", "1/2..1/1"},
        {"1.5-2.25", "3/2..9/4"},
        {"2-3 cloves", "2/1..3/1"},
        {"-2-3", "-2/1..3/1"},
        // Refused.
        {"9223372036854775808", "invalid"},
        {"99999999999999999999", "invalid"},
        {"-9223372036854775808 1/2", "invalid"},
        {"9223372036854775807 1/2", "invalid"},
        {"-9223372036854775808/1", "invalid"},
        {"1/0", "invalid"},
        {"1 1/0", "invalid"},
        {"1 / 2", "invalid"},
        {"3/4 cup", "invalid"},
        {"1 1/2 cups", "invalid"},
        {"\u00BD cup", "invalid"},
        {"2 1/2x", "invalid"},
        {"/2", "invalid"},
        {"a", "invalid"},
        {"-", "invalid"},
        {".", "invalid"},
        {"1 -1/2", "invalid"},
        {"3-2", "invalid"},
        {"2-2", "invalid"},
        {"1-2-3", "invalid"},
        {"\u20133", "invalid"},
        {"2\u2013", "invalid"},
        {"2-cups", "2/1"},  // not a range: no number after the hyphen
    };
    // A mismatch doesn't stop the loop, and the typed text in the message tells which line of the
    // table failed.
    for (const auto& c : cases) EXPECT_EQ(read(c.typed), c.expected) << "typed: \"" << c.typed << "\"";
}

TEST(AmountParser, SimpleFractionIsOnlyTwoPieces) {
    // An empty result means the text doesn't have the shape of a simple fraction. An exception
    // means that it does, but that a piece is unreadable or the denominator is zero.
    EXPECT_FALSE(IngredientDraft::parseSimpleFraction("2").has_value());
    EXPECT_FALSE(IngredientDraft::parseSimpleFraction("1/2/3").has_value());
    EXPECT_EQ(IngredientDraft::parseSimpleFraction("3/9"), Rational(1, 3));
    EXPECT_THROW(IngredientDraft::parseSimpleFraction("x/2"), IngredientEditorError);
    EXPECT_THROW(IngredientDraft::parseSimpleFraction("1/0"), IngredientEditorError);
}

TEST(AmountParser, ReadsAHugePasteWithoutStalling) {
    // Far beyond 64 bits, so it has to be refused. Nothing is timed here, but work growing with
    // the square of the length would mean about 10^12 steps for a million digits.
    std::string digits(1'000'000, '7');
    EXPECT_EQ(read(digits.c_str()), "invalid");
    // Four decimals are kept and the fifth is a 3, so the value rounds down to 3333/10000 however
    // many digits follow.
    std::string decimal = "0." + std::string(1'000'000, '3');
    EXPECT_EQ(read(decimal.c_str()), "3333/10000");
}

// What the form shows reads back as the same amount.
TEST(AmountParser, DisplayedAmountsReadBackTheSame) {
    // Each pair is an amount and its upper bound. The 64-bit extremes are included because the
    // smallest value has no positive counterpart, so showing or reading it cannot rely on negating
    // it. The last pair is no amount at all, which must read back as none.
    const std::vector<std::pair<std::optional<Rational>, std::optional<Rational>>> amounts = {
        {Rational(3, 1), std::nullopt},
        {Rational(3, 2), std::nullopt},
        {Rational(-3, 2), std::nullopt},
        {Rational(1, 2), std::nullopt},
        {Rational(-1, 2), std::nullopt},
        {Rational(0, 1), std::nullopt},
        {Rational(3333, 10000), std::nullopt},
        {Rational(2, 1), Rational(3, 1)},
        {Rational(1, 2), Rational(3, 4)},
        {Rational(3, 2), Rational(5, 2)},
        {Rational(std::numeric_limits<int64_t>::max(), 1), std::nullopt},
        {Rational(std::numeric_limits<int64_t>::max(), 2), std::nullopt},
        {Rational::stored(std::numeric_limits<int64_t>::min(), 1), std::nullopt},
        {Rational::stored(std::numeric_limits<int64_t>::min(), 3), std::nullopt},
        {Rational::stored(std::numeric_limits<int64_t>::min(), 1), Rational(0, 1)},
        {std::nullopt, std::nullopt},
    };
    // Goes from amount to text, back to an amount and to text again. The last step catches a text
    // that reads correctly but is then shown in another form.
    for (const auto& [quantity, upper] : amounts) {
        std::string shown = IngredientDraft::amountText(quantity, upper);
        ParsedAmount parsed = IngredientDraft::parseAmount(shown);
        EXPECT_EQ(parsed.quantity, quantity) << shown;
        EXPECT_EQ(parsed.upperBound, upper) << shown;
        // And the text is stable.
        EXPECT_EQ(IngredientDraft::amountText(parsed.quantity, parsed.upperBound), shown);
    }
}

// The unit differs from its original spelling, the confidence is only likely, and the range is
// typed with a plain hyphen. Saving the form changes each of these, so the tests can tell a
// rebuilt value from one carried over.
Ingredient importedRange() {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.originalText = "2-3 large eggs, beaten";
    ingredient.quantity = Rational(2, 1);
    ingredient.quantityUpperBound = Rational(3, 1);
    ingredient.unit = Text("large");
    ingredient.originalUnit = Text("lg");
    ingredient.name = "eggs";
    ingredient.preparation = Text("beaten");
    ingredient.confidence = ParseConfidence::likely;
    return ingredient;
}

TEST(IngredientDraftForm, OpensWithTheIngredientsTexts) {
    IngredientDraft draft(importedRange());
    EXPECT_EQ(draft.name, "eggs");
    // The form shows a range with an en dash, whatever the imported text used.
    EXPECT_EQ(draft.quantity, "2\u20133");
    EXPECT_EQ(draft.unit, "large");
    EXPECT_EQ(draft.preparation, "beaten");
    // Fields the ingredient doesn't have open as empty texts.
    EXPECT_EQ(draft.variety, "");
    EXPECT_EQ(draft.group, "");

    Ingredient decimal;
    decimal.quantity = Rational(3, 2);
    // An amount above one is shown as a mixed number: 3/2 becomes "1 1/2".
    EXPECT_EQ(IngredientDraft(decimal).quantity, "1 1/2");
}

TEST(IngredientDraftForm, SavingKeepsAnUntouchedRangeAndReadsAnEditedOne) {
    Ingredient original = importedRange();
    IngredientDraft draft(original);
    draft.notes = "  at room temperature ";
    // Builds a new ingredient from the form's texts; the caller passes the id, so an edited
    // ingredient keeps its own.
    Ingredient saved = draft.ingredient(original.id);
    EXPECT_EQ(saved.id, original.id);
    EXPECT_EQ(saved.quantity, Rational(2, 1));
    EXPECT_EQ(saved.quantityUpperBound, Rational(3, 1));
    EXPECT_EQ(saved.note, Text("at room temperature"));
    EXPECT_EQ(saved.unit, Text("large"));
    // The original unit now follows the form: "lg" is replaced by "large".
    EXPECT_EQ(saved.originalUnit, Text("large"));
    EXPECT_EQ(saved.confidence, ParseConfidence::exact);
    // The original text is put together again from the fields: amount, unit and name, then the
    // preparation after a comma and the note in brackets.
    EXPECT_EQ(saved.originalText, Text("2\u20133 large eggs, beaten (at room temperature)"));

    draft.quantity = "4";
    saved = draft.ingredient(original.id);
    EXPECT_EQ(saved.quantity, Rational(4, 1));
    // A single amount replaces the range as a whole. A leftover upper bound of 3 would otherwise
    // sit below the new amount of 4.
    EXPECT_FALSE(saved.quantityUpperBound.has_value());
}

TEST(IngredientDraftForm, TrimsTextsAndDropsEmptyOnes) {
    IngredientDraft draft;
    draft.name = "  red onion \n";
    draft.quantity = " 1 ";
    // Only spaces, so it counts as no unit, and the original unit stays unset along with it.
    draft.unit = "   ";
    draft.variety = " red ";
    draft.preparation = "";
    draft.group = " Salsa ";
    Ingredient saved = draft.ingredient(Uuid::random());
    EXPECT_EQ(saved.name, Text("red onion"));
    EXPECT_EQ(saved.quantity, Rational(1, 1));
    EXPECT_FALSE(saved.unit.has_value());
    EXPECT_FALSE(saved.originalUnit.has_value());
    EXPECT_EQ(saved.variety, Text("red"));
    EXPECT_FALSE(saved.preparation.has_value());
    EXPECT_EQ(saved.group, Text("Salsa"));
    // The parts are joined by single spaces and the missing unit leaves no gap. The variety comes
    // before the name without a check for repetition, hence "red" twice; the group is not part of
    // the text.
    EXPECT_EQ(saved.originalText, Text("1 red red onion"));
}

TEST(IngredientDraftForm, ANameIsCheckedBeforeTheAmount) {
    IngredientDraft draft;
    // Both fields are bad on purpose: which error comes out shows which is checked first.
    draft.name = "   ";
    draft.quantity = "1/0";
    try {
        draft.ingredient(Uuid::random());
        // Reached only if nothing was thrown; without it the test would pass when the draft was
        // accepted.
        FAIL() << "saved without a name";
    } catch (const IngredientEditorError& error) {
        EXPECT_EQ(error.kind(), IngredientEditorError::Kind::nameRequired);
        EXPECT_STREQ(error.what(), "Enter the ingredient you want to add.");
    }
    // With the name put right, the same amount is now the one complained about.
    draft.name = "flour";
    try {
        draft.ingredient(Uuid::random());
        FAIL() << "saved an unreadable amount";
    } catch (const IngredientEditorError& error) {
        EXPECT_EQ(error.kind(), IngredientEditorError::Kind::invalidQuantity);
        EXPECT_STREQ(error.what(),
                     "Enter the amount as a whole number, decimal or fraction\u2014for example 2, 1.5 or 1/2.");
    }
}

TEST(IngredientDraftForm, TheTwoSwitchesExcludeEachOther) {
    Ingredient both;
    // The setters cannot produce this pair, but a stored ingredient may carry it, and opening the
    // form must not change it quietly.
    both.toTaste = true;
    both.asNeeded = true;
    IngredientDraft draft(both);
    EXPECT_TRUE(draft.toTaste && draft.asNeeded);  // arrives as stored
    // Switching one off leaves the other alone; only switching one on clears its counterpart.
    draft.setToTaste(false);
    EXPECT_FALSE(draft.toTaste);
    EXPECT_TRUE(draft.asNeeded);
    draft.setToTaste(true);
    EXPECT_TRUE(draft.toTaste);
    EXPECT_FALSE(draft.asNeeded);
    draft.setAsNeeded(true);
    EXPECT_FALSE(draft.toTaste);
    EXPECT_TRUE(draft.asNeeded);
}

TEST(IngredientDraftForm, BlankIngredientHasNothingButAnID) {
    // Two are made so that their ids can be compared; a fixed id would make new ingredients
    // indistinguishable.
    Ingredient a = blankIngredient();
    Ingredient b = blankIngredient();
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(a.name.empty());
    EXPECT_TRUE(a.originalText.empty());
    EXPECT_FALSE(a.quantity || a.quantityUpperBound || a.unit || a.group);
    EXPECT_FALSE(a.toTaste || a.asNeeded);
    // Stays unparsed until the form is saved, which sets the confidence to exact.
    EXPECT_EQ(a.confidence, ParseConfidence::unparsed);
}

}  // namespace

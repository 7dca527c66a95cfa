#include "OvenquillImport/IngredientNormalizer.h"

#include <gtest/gtest.h>

#include <set>

using namespace ovenquill;

namespace {

struct Expected {
    const char* line;
    std::optional<Rational> quantity;
    const char* unit;          // nullptr: absent
    const char* originalUnit;  // nullptr: absent
    const char* name;
    const char* preparation;  // nullptr: absent
    ParseConfidence confidence;
    std::optional<Rational> upperBound = std::nullopt;
};

void expectLine(const Expected& e) {
    SCOPED_TRACE(e.line);
    Ingredient i = IngredientNormalizer::normalize(e.line);
    EXPECT_EQ(i.quantity, e.quantity);
    EXPECT_EQ(i.unit, e.unit ? std::optional<Text>(e.unit) : std::nullopt);
    EXPECT_EQ(i.originalUnit, e.originalUnit ? std::optional<Text>(e.originalUnit) : std::nullopt);
    EXPECT_EQ(i.name, Text(e.name));
    EXPECT_EQ(i.preparation, e.preparation ? std::optional<Text>(e.preparation) : std::nullopt);
    EXPECT_EQ(i.confidence, e.confidence);
    EXPECT_EQ(i.quantityUpperBound, e.upperBound);
    // Never set by the normaliser.
    EXPECT_FALSE(i.variety);
    EXPECT_FALSE(i.note);
    EXPECT_FALSE(i.group);
    EXPECT_FALSE(i.toTaste);
    EXPECT_FALSE(i.asNeeded);
}

constexpr auto likely = ParseConfidence::likely;
constexpr auto unparsed = ParseConfidence::unparsed;
const std::optional<Rational> none;
Rational r(int64_t n, int64_t d = 1) { return Rational(n, d); }

}  // namespace

TEST(IngredientNormalizer, ReadsTheReferenceLines) {
    const Expected table[] = {
        {"2 1/2 cups flour, sifted", r(5, 2), "cup", "cups", "flour", "sifted", likely},
        {"200g butter", r(200), "gram", "g", "butter", nullptr, likely},
        {"1.5kg potatoes", r(3, 2), "kilogram", "kg", "potatoes", nullptr, likely},
        {"2eggs", r(2), nullptr, nullptr, "eggs", nullptr, likely},
        {"½ tsp salt", r(1, 2), "teaspoon", "tsp", "salt", nullptr, likely},
        {"1 ½ cups milk", r(3, 2), "cup", "cups", "milk", nullptr, likely},
        {"1 Tbsp. olive oil", r(1), "tablespoon", "Tbsp.", "olive oil", nullptr, likely},
        {"3 cups, chopped", r(3), "cup", "cups,", "chopped", nullptr, likely},
        {"2 cups", r(2), "cup", "cups", "2 cups", nullptr, likely},
        {"pinch of salt", none, "pinch", "pinch", "of salt", nullptr, likely},
        {"Salt to taste", none, nullptr, nullptr, "Salt to taste", nullptr, unparsed},
        {"2-3 cloves garlic", r(2), "clove", "cloves", "garlic", nullptr, likely, r(3)},
        {"3/2 1/2 lemon", r(3, 2), nullptr, nullptr, "1/2 lemon", nullptr, likely},
        {"1 cup stock, hot, fresh", r(1), "cup", "cup", "stock", "hot, fresh", likely},
    };
    for (const auto& e : table) expectLine(e);
}

TEST(IngredientNormalizer, ReadsFractionsMixedNumbersAndDecimals) {
    const Expected table[] = {
        // A whole number with a vulgar fraction glued on is a mixed number.
        {"1½ cups milk", r(3, 2), "cup", "cups", "milk", nullptr, likely},
        {"2¾ oz chocolate", r(11, 4), "ounce", "oz", "chocolate", nullptr, likely},
        // Plain fractions, signs on the numerator, empty pieces dropped.
        {"3/4 cup sugar", r(3, 4), "cup", "cup", "sugar", nullptr, likely},
        {"6/8 cup sugar", r(3, 4), "cup", "cup", "sugar", nullptr, likely},
        {"1/-2 lemon", r(-1, 2), nullptr, nullptr, "lemon", nullptr, likely},
        {"1//2 lemon", r(1, 2), nullptr, nullptr, "lemon", nullptr, likely},
        // Not fractions: the decimal reader takes the leading number.
        {"1/2/3 lemon", r(1), nullptr, nullptr, "lemon", nullptr, likely},
        {"2/ eggs", r(2), nullptr, nullptr, "eggs", nullptr, likely},
        {"1/0 lemon", r(1), nullptr, nullptr, "lemon", nullptr, likely},
        {"/2 lemon", none, nullptr, nullptr, "/2 lemon", nullptr, unparsed},
        // Mixed numbers only from a whole number and a plain fraction.
        {"1 1/2 tsp salt", r(3, 2), "teaspoon", "tsp", "salt", nullptr, likely},
        {"1.5 1/2 lemon", r(3, 2), nullptr, nullptr, "1/2 lemon", nullptr, likely},
        {"-1 1/2 lemon", r(-1, 2), nullptr, nullptr, "lemon", nullptr, likely},
        {"1 1/2", r(3, 2), nullptr, nullptr, "1 1/2", nullptr, likely},
        // Decimals rounded half away from zero to thousandths.
        {"0.3333 cup oats", r(333, 1000), "cup", "cup", "oats", nullptr, likely},
        {"0.125 l water", r(1, 8), "litre", "l", "water", nullptr, likely},
        {"0.0005 g saffron", r(1, 1000), "gram", "g", "saffron", nullptr, likely},
        {"-0.0005 g saffron", r(-1, 1000), "gram", "g", "saffron", nullptr, likely},
        {"0.9995 kg flour", r(1), "kilogram", "kg", "flour", nullptr, likely},
        {"0.0004 g saffron", r(0), "gram", "g", "saffron", nullptr, likely},
        {".5 cup water", r(1, 2), "cup", "cup", "water", nullptr, likely},
        {"+2 eggs", r(2), nullptr, nullptr, "eggs", nullptr, likely},
        {"2.5x eggs", r(5, 2), nullptr, nullptr, "x eggs", nullptr, likely},
        {"2.5-3 eggs", r(5, 2), nullptr, nullptr, "eggs", nullptr, likely, r(3)},
        // Not numbers at all.
        {"Inferior eggs", none, nullptr, nullptr, "Inferior eggs", nullptr, unparsed},
        {"nan eggs", none, nullptr, nullptr, "nan eggs", nullptr, unparsed},
        {"0x10 eggs", r(0), nullptr, nullptr, "eggs", nullptr, likely},
        {"- eggs", none, nullptr, nullptr, "- eggs", nullptr, unparsed},
    };
    for (const auto& e : table) expectLine(e);
}

TEST(IngredientNormalizer, ReadsAmountsAsRealPagesWriteThem) {
    const Expected table[] = {
        // Decimal commas; a comma before three digits after a whole number
        // groups thousands.
        {"0,5 l milk", r(1, 2), "litre", "l", "milk", nullptr, likely},
        {"1,5 kg flour", r(3, 2), "kilogram", "kg", "flour", nullptr, likely},
        {"0,125 l cream", r(1, 8), "litre", "l", "cream", nullptr, likely},
        {"1,5kg potatoes", r(3, 2), "kilogram", "kg", "potatoes", nullptr, likely},
        {"1,000 g flour", r(1000), "gram", "g", "flour", nullptr, likely},
        {"3, eggs", r(3), nullptr, nullptr, "eggs", nullptr, likely},
        // Ranges with a hyphen, an en dash or an em dash keep their upper end.
        {"2–3 cloves garlic", r(2), "clove", "cloves", "garlic", nullptr, likely, r(3)},
        {"2—3 eggs", r(2), nullptr, nullptr, "eggs", nullptr, likely, r(3)},
        {"1/2-1 tsp salt", r(1, 2), "teaspoon", "tsp", "salt", nullptr, likely, r(1)},
        {"1½-2 cups milk", r(3, 2), "cup", "cups", "milk", nullptr, likely, r(2)},
        {"0,5-1 l water", r(1, 2), "litre", "l", "water", nullptr, likely, r(1)},
        // Not ranges: a falling pair or a dash without a second amount.
        {"3-2 eggs", r(3), nullptr, nullptr, "eggs", nullptr, likely},
        {"2- eggs", r(2), nullptr, nullptr, "eggs", nullptr, likely},
        {"-3 eggs", r(-3), nullptr, nullptr, "eggs", nullptr, likely},
        // A whole number and a separate vulgar fraction.
        {"1 ½ tsp salt", r(3, 2), "teaspoon", "tsp", "salt", nullptr, likely},
        {"2 ¾ cups", r(11, 4), "cup", "cups", "2 ¾ cups", nullptr, likely},
        {"1.5 ½ lemon", r(3, 2), nullptr, nullptr, "½ lemon", nullptr, likely},
    };
    for (const auto& e : table) expectLine(e);
}

TEST(IngredientNormalizer, EveryVulgarFractionCharacter) {
    const std::pair<const char*, Rational> table[] = {
        {"¼", r(1, 4)}, {"½", r(1, 2)}, {"¾", r(3, 4)}, {"⅓", r(1, 3)}, {"⅔", r(2, 3)},
        {"⅛", r(1, 8)}, {"⅜", r(3, 8)}, {"⅝", r(5, 8)}, {"⅞", r(7, 8)},
    };
    ASSERT_EQ(IngredientNormalizer::unicodeFractions().size(), 9u);
    for (const auto& [character, value] : table) {
        EXPECT_EQ(IngredientNormalizer::unicodeFractions().at(character), value) << character;
        Ingredient i = IngredientNormalizer::normalize(std::string(character) + " cup sugar");
        EXPECT_EQ(i.quantity, value) << character;
        EXPECT_EQ(i.unit, std::optional<Text>("cup")) << character;
    }
    // Characters outside the table are not amounts.
    EXPECT_FALSE(IngredientNormalizer::normalize("⅙ cup sugar").quantity);
}

TEST(IngredientNormalizer, RecognisesEveryUnitSpellingAndNoOther) {
    const std::map<std::string, std::set<std::string>> expected = {
        {"teaspoon", {"tsp", "tsp.", "teaspoon", "teaspoons"}},
        {"tablespoon", {"tbsp", "tbsp.", "tablespoon", "tablespoons"}},
        {"gram", {"g", "gram", "grams"}},
        {"kilogram", {"kg", "kilogram", "kilograms"}},
        {"millilitre", {"ml", "milliliter", "milliliters"}},
        {"litre", {"l", "litre", "litres", "liter", "liters"}},
        {"ounce", {"oz", "ounce", "ounces"}},
        {"pound", {"lb", "lbs", "pound", "pounds"}},
        {"cup", {"cup", "cups"}},
        {"pinch", {"pinch", "pinches"}},
        {"clove", {"clove", "cloves"}},
        {"pack", {"pack", "packs"}},
        {"packet", {"packet", "packets"}},
        {"tin", {"tin", "tins"}},
        {"can", {"can", "cans"}},
        {"bunch", {"bunch", "bunches"}},
        {"handful", {"handful", "handfuls"}},
    };
    std::map<std::string, std::set<std::string>> actual;
    for (const auto& [word, canonical] : IngredientNormalizer::units()) actual[canonical].insert(word);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(IngredientNormalizer::units().size(), 47u);

    for (const auto& [canonical, words] : expected) {
        for (const auto& word : words) {
            std::string upper = word;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& written : {word, upper, word + ",", "," + word}) {
                Ingredient i = IngredientNormalizer::normalize("2 " + written + " thing");
                EXPECT_EQ(i.unit, std::optional<Text>(canonical)) << written;
                EXPECT_EQ(i.originalUnit, std::optional<Text>(written)) << written;
                EXPECT_EQ(i.name, Text("thing")) << written;
            }
        }
    }
    // A canonical name that is not a key is not recognised written out.
    const Expected table[] = {
        {"500 millilitre water", r(500), nullptr, nullptr, "millilitre water", nullptr, likely},
        {"2 kilo flour", r(2), nullptr, nullptr, "kilo flour", nullptr, likely},
        {"2 TBSP, melted butter", r(2), "tablespoon", "TBSP,", "melted butter", nullptr, likely},
        {"cups flour", none, "cup", "cups", "flour", nullptr, likely},
    };
    for (const auto& e : table) expectLine(e);
}

TEST(IngredientNormalizer, SplitsNameAndPreparationAtTheFirstComma) {
    const Expected table[] = {
        {"1 onion, finely chopped, divided", r(1), nullptr, nullptr, "onion", "finely chopped, divided", likely},
        {"1 onion,", r(1), nullptr, nullptr, "onion", nullptr, likely},
        {"1 onion,, chopped", r(1), nullptr, nullptr, "onion", ", chopped", likely},
        {"2 cups , sifted flour", r(2), "cup", "cups", "sifted flour", nullptr, likely},
        {"2 cups ,,", r(2), "cup", "cups", "2 cups ,,", nullptr, likely},
        {"Butter, softened", none, nullptr, nullptr, "Butter", "softened", unparsed},
        {"Oil as needed", none, nullptr, nullptr, "Oil as needed", nullptr, unparsed},
        {"Freshly ground pepper, to taste", none, nullptr, nullptr, "Freshly ground pepper", "to taste", unparsed},
    };
    for (const auto& e : table) expectLine(e);
}

TEST(IngredientNormalizer, TrimsAndSplitsAtUnicodeWhiteSpace) {
    Ingredient nbsp = IngredientNormalizer::normalize("\t 2\u00A0cups\u2003flour \r\n");
    EXPECT_EQ(nbsp.originalText, Text("2\u00A0cups\u2003flour"));
    EXPECT_EQ(nbsp.quantity, r(2));
    EXPECT_EQ(nbsp.unit, std::optional<Text>("cup"));
    EXPECT_EQ(nbsp.name, Text("flour"));

    Ingredient blank = IngredientNormalizer::normalize("   ");
    EXPECT_EQ(blank.originalText, Text("   "));
    EXPECT_EQ(blank.name, Text(""));
    EXPECT_EQ(blank.confidence, ParseConfidence::unparsed);
    EXPECT_FALSE(blank.quantity);

    EXPECT_EQ(IngredientNormalizer::normalize("").originalText, Text(""));
}

TEST(IngredientNormalizer, CopiesTheGroupAndMakesNewIds) {
    std::optional<Text> group("Frosting");
    for (const char* line : {"2 eggs", "Salt to taste", "  "}) {
        EXPECT_EQ(IngredientNormalizer::normalize(line, group).group, group) << line;
    }
    EXPECT_NE(IngredientNormalizer::normalize("2 eggs").id, IngredientNormalizer::normalize("2 eggs").id);
}

TEST(IngredientNormalizer, AmountsBeyondSixtyFourBitsAreNoAmount) {
    const Expected table[] = {
        {"9223372036854775807 eggs", r(INT64_MAX), nullptr, nullptr, "eggs", nullptr, likely},
        {"-9223372036854775807 eggs", r(-INT64_MAX), nullptr, nullptr, "eggs", nullptr, likely},
        // The smallest 64-bit value has no exact fraction.
        {"-9223372036854775808 eggs", none, nullptr, nullptr, "-9223372036854775808 eggs", nullptr, unparsed},
        {"99999999999999999999 eggs", none, nullptr, nullptr, "99999999999999999999 eggs", nullptr, unparsed},
        {"9223372036854775.808 eggs", none, nullptr, nullptr, "9223372036854775.808 eggs", nullptr, unparsed},
        {"9223372036854775.807 eggs", r(INT64_MAX, 1000), nullptr, nullptr, "eggs", nullptr, likely},
        {"99999999999999999999g flour", none, nullptr, nullptr, "99999999999999999999g flour", nullptr, unparsed},
        // The mixed number would overflow: the whole number stands alone.
        {"9223372036854775807 1/2 lemon", r(INT64_MAX), nullptr, nullptr, "1/2 lemon", nullptr, likely},
        {"1 1/-9223372036854775808 lemon", r(1), nullptr, nullptr, "1/-9223372036854775808 lemon", nullptr, likely},
        {"9223372036854775807½ eggs", none, nullptr, nullptr, "9223372036854775807½ eggs", nullptr, unparsed},
    };
    for (const auto& e : table) expectLine(e);
}

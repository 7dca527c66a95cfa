/*
 * Checks the recipe types one by one and then as a whole document: display text, time totals,
 * clamping, enum strings, equality, hashing, and what JSON reading accepts. fullRecipe and
 * minimalRecipe supply the two extremes, with optional fields filled in or left out, and later
 * tests edit copies of them. Ids are random on each call, so a test that compares recipes has to
 * build one and copy it. Failed reads are checked by a piece of the error message, often the path
 * of the offending member.
 */
#include "OvenquillCore/Recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;

namespace {

// Dereferences the parse result unchecked, so the text must be a valid UUID.
Uuid uuid(const char* text) { return *Uuid::fromString(text); }

InstructionStep step(const char* text) { return InstructionStep{Uuid::random(), text}; }

Ingredient ingredientNamed(const char* name) {
    Ingredient i;
    i.id = Uuid::random();
    i.name = name;
    return i;
}

// A recipe with every optional field present.
Recipe fullRecipe() {
    // Later tests rely on this layout: two cuisines, so that they can be swapped or one set to
    // null; cream first with its optional members set, sugar second; and a first section whose
    // first step carries a timer. Changing the order or the number of members breaks the paths and
    // counts they expect.
    Recipe r;
    r.id = Uuid::random();
    r.title = "Crème brûlée";
    r.slug = "creme-brulee";
    r.summary = Text("Silky custard under a glassy top.");
    r.author = Text("A. Cook");
    r.yield = Text("4 ramekins");
    r.times = RecipeTimes{15, 40, 240};
    r.categories = {"Dessert"};
    r.cuisines = {"French", "Catalan"};
    r.keywords = {"custard", "vegetarian"};

    Ingredient cream = ingredientNamed("double cream");
    cream.originalText = "1 1/2–2 cups double cream, chilled (or whipping cream)";
    cream.quantity = Rational(3, 2);
    cream.quantityUpperBound = Rational(2, 1);
    cream.unit = Text("cup");
    cream.originalUnit = Text("cups");
    cream.variety = Text("double");
    cream.preparation = Text("chilled");
    cream.note = Text("or whipping cream");
    cream.group = Text("Custard");
    cream.confidence = ParseConfidence::likely;
    Ingredient sugar = ingredientNamed("sugar");
    sugar.originalText = "sugar";
    sugar.toTaste = true;
    sugar.asNeeded = true;
    sugar.confidence = ParseConfidence::exact;
    r.ingredients = {cream, sugar};

    InstructionStep heat = step("Heat the cream.");
    heat.timerSeconds = 300;
    heat.temperature = Text("medium heat");
    heat.equipment = Text("saucepan");
    heat.imageRelativePath = Text("media/method-images/heat.jpg");
    r.instructionSections = {
        InstructionSection{Uuid::random(), Text("Custard"), {heat, step("Whisk in the yolks.")}},
        InstructionSection{Uuid::random(), std::nullopt, {step("Torch the sugar.")}},
    };
    r.imageURLs = {*Url::parse("https://example.com/images/brulee.jpg")};
    // The focal point and zoom lie inside the limits the constructor enforces (0 to 1, and 1 to
    // 2.5), so they are kept unchanged; the fractions are also exact in binary, which suits exact
    // comparison.
    r.featuredImage = RecipeImageAsset("media/recipe-images/hero.jpg", 0.25, 0.75, 1.5);
    // The quarter second is exact in a double and shows that fractions of a second survive a round
    // trip. Sixty-four characters is the length of a SHA-256 digest in hexadecimal.
    r.provenance = RecipeProvenance{ImportSourceKind::webpage,  Url::parse("https://example.com/recipes/brulee"),
                                    Date{734000000.25},         Text("imports/source.html"),
                                    Text(std::string(64, 'a')), ImportRightsBasis::permissionOrLicence};
    return r;
}

Recipe minimalRecipe() {
    Recipe r;
    r.id = Uuid::random();
    r.title = "Toast";
    r.slug = "toast";
    r.provenance.kind = ImportSourceKind::manual;
    r.provenance.importedAt = Date{1000};
    return r;
}

// Passes only when reading throws DecodingError with the given piece in its message. A different
// exception type escapes and fails the test, and a successful read is recorded as a failure here.
void expectUnreadable(const json::Value& document, const char* mentions) {
    try {
        json::read<Recipe>(document);
        ADD_FAILURE() << "read without error";
    } catch (const json::DecodingError& e) {
        EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Ingredients

TEST(Ingredient, StructuredDisplayText) {
    struct Case {
        const char* label;
        Ingredient ingredient;
        const char* text;
    };
    // Starts each case from an ingredient with an empty name and no amounts, so a row sets just
    // the parts it is about.
    auto make = [](auto change) {
        Ingredient i = ingredientNamed("");
        change(i);
        return i;
    };
    // The rows show the order: amount, unit, name, then preparation after a comma and the note in
    // brackets, with the variety just before the name. originalText is used when the structured
    // parts yield nothing, and an ingredient with neither gives an empty string.
    const Case cases[] = {
        {"fraction, unit, preparation", make([](Ingredient& i) {
             i.quantity = Rational(1, 2);
             i.unit = Text("cup");
             i.name = "flour";
             i.preparation = Text("sifted");
         }),
         "1/2 cup flour, sifted"},
        {"range", make([](Ingredient& i) {
             i.quantity = Rational(1, 1);
             i.quantityUpperBound = Rational(2, 1);
             i.unit = Text("tbsp");
             i.name = "olive oil";
         }),
         "1\u20132 tbsp olive oil"},
        {"mixed number, variety, note", make([](Ingredient& i) {
             i.quantity = Rational(3, 2);
             i.variety = Text("red");
             i.name = "onions";
             i.note = Text("about 300 g");
         }),
         "1 1/2 red onions (about 300 g)"},
        {"to taste", make([](Ingredient& i) {
             i.name = "salt";
             i.toTaste = true;
         }),
         "salt to taste"},
        {"both flags", make([](Ingredient& i) {
             i.name = "salt";
             i.toTaste = true;
             i.asNeeded = true;
         }),
         "salt to taste as needed"},
        {"upper bound without quantity", make([](Ingredient& i) {
             // An upper bound has no meaning alone and is dropped together with its dash.
             i.quantityUpperBound = Rational(2, 1);
             i.name = "eggs";
         }),
         "eggs"},
        {"empty unit skipped", make([](Ingredient& i) {
             // An empty unit brings no separator either; otherwise two spaces would stand between
             // the amount and the name.
             i.quantity = Rational(2, 1);
             i.unit = Text("");
             i.name = "eggs";
         }),
         "2 eggs"},
        {"spaces are not empty", make([](Ingredient& i) {
             // Emptiness is judged without trimming: the one-space unit, then the joining space,
             // then the name give two leading spaces.
             i.unit = Text(" ");
             i.name = "eggs";
         }),
         "  eggs"},
        {"negative range", make([](Ingredient& i) {
             i.quantity = Rational(-3, 2);
             i.quantityUpperBound = Rational(-1, 2);
             i.name = "x";
         }),
         "-1 1/2\u2013-1/2 x"},
        {"original unit and group never shown", make([](Ingredient& i) {
             i.originalUnit = Text("cups");
             i.group = Text("Sauce");
             i.name = "milk";
         }),
         "milk"},
        {"preparation and note only", make([](Ingredient& i) {
             // The comma and the brackets come with their parts even when there is no name before
             // them.
             i.preparation = Text("diced");
             i.note = Text("optional");
         }),
         ", diced (optional)"},
        {"nothing: original text", make([](Ingredient& i) { i.originalText = "a pinch of love"; }), "a pinch of love"},
        {"new empty ingredient", make([](Ingredient&) {}), ""},
        {"stored zero denominator is no amount", make([](Ingredient& i) {
             // The quantity exists but has no value, so it is treated like an absent one and takes
             // the upper bound with it.
             i.quantity = Rational::stored(1, 0);
             i.quantityUpperBound = Rational(2, 1);
             i.name = "eggs";
         }),
         "eggs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.ingredient.structuredDisplayText(), c.text);
    }
}

TEST(Ingredient, MinimalStoredObjectGetsDefaultsAndWritesThemBack) {
    auto i = json::decode<Ingredient>(
        R"({"id": "3f2504e0-4f89-11d3-9a0c-0305e82c3301", "originalText": "2 eggs", "name": "eggs"})");
    // The letter case of the source text does not matter: the JSON is lower case here, and upper
    // case is what gets written below.
    EXPECT_EQ(i.id, uuid("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_FALSE(i.quantity);
    EXPECT_FALSE(i.quantityUpperBound);
    EXPECT_FALSE(i.toTaste);
    EXPECT_FALSE(i.asNeeded);
    EXPECT_EQ(i.confidence, ParseConfidence::unparsed);

    // Defaults that were not in the input become explicit members on writing, whereas absent
    // optionals are left out rather than written as null.
    json::Value written = json::write(i);
    EXPECT_EQ(written["toTaste"], false);
    EXPECT_EQ(written["asNeeded"], false);
    EXPECT_EQ(written["confidence"], "unparsed");
    EXPECT_EQ(written["id"], "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    for (const char* absent :
         {"quantity", "quantityUpperBound", "unit", "originalUnit", "variety", "preparation", "note", "group"}) {
        EXPECT_FALSE(written.contains(absent)) << absent;
    }
}

TEST(Ingredient, ReadingRules) {
    // Holds the three required members without braces; the loop adds those, so rows can extend the
    // list or replace it.
    const std::string head = R"("id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "originalText": "x", "name": "x")";
    struct Case {
        std::string body;
        const char* mentions;  // nullptr: readable
    };
    // Null leaves a defaulted or optional member at its default, but for a required one it counts
    // as missing. Enum strings are case-sensitive, so "Exact" fails. A nested fault is reported by
    // its dotted path, as in quantity.denominator.
    const Case cases[] = {
        {head + R"(, "toTaste": null, "asNeeded": null, "confidence": null, "unit": null)", nullptr},
        {head + R"(, "somethingNew": {"a": 1})", nullptr},
        {head + R"(, "quantity": {"numerator": 1, "denominator": 0})", nullptr},
        {R"("originalText": "x", "name": "x")", "\"id\" is missing"},
        {R"("id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "originalText": null, "name": "x")",
         "\"originalText\" is missing"},
        {R"("id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "originalText": "x")", "\"name\" is missing"},
        {head + R"(, "confidence": "certain")", "\"confidence\""},
        {head + R"(, "confidence": "Exact")", "\"confidence\""},
        {head + R"(, "toTaste": "yes")", "\"toTaste\" is not a boolean"},
        {head + R"(, "unit": 3)", "\"unit\" is not a string"},
        {head + R"(, "quantity": {"numerator": 1})", "quantity.denominator"},
        {head + R"(, "quantityUpperBound": "1/2")", "\"quantityUpperBound\" is not an object"},
    };
    for (const auto& c : cases) {
        std::string text = "{" + c.body + "}";
        SCOPED_TRACE(text);
        if (!c.mentions) {
            EXPECT_NO_THROW(json::decode<Ingredient>(text));
            continue;
        }
        try {
            json::decode<Ingredient>(text);
            ADD_FAILURE() << "read without error";
        } catch (const json::DecodingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(Ingredient, StoredAmountsReadAsStoredOrAsNoAmount) {
    const std::string head = R"({"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "originalText": "x", "name": "x")";
    auto unreduced = json::decode<Ingredient>(
        head +
        R"(, "quantity": {"numerator": 2, "denominator": 4}, "quantityUpperBound": {"numerator": 6, "denominator": 4}})");
    EXPECT_EQ(unreduced.quantity, Rational::stored(2, 4));
    EXPECT_NE(unreduced.quantity, Rational(1, 2));
    EXPECT_EQ(unreduced.structuredDisplayText(), "2/4\u20131 2/4 x");

    // Both zero-denominator amounts are dropped on reading, so the 3/0 from the input is not kept
    // and the quantity is left out when the ingredient is written again.
    auto zero = json::decode<Ingredient>(
        head +
        R"(, "quantity": {"numerator": 3, "denominator": 0}, "quantityUpperBound": {"numerator": 0, "denominator": 0}})");
    EXPECT_FALSE(zero.quantity);
    EXPECT_FALSE(zero.quantityUpperBound);
    EXPECT_EQ(zero.structuredDisplayText(), "x");
    EXPECT_FALSE(json::write(zero).contains("quantity"));
}

TEST(Ingredient, EqualityCoversEveryField) {
    // The cream is used because its optional members are set, which leaves something to change or
    // reset.
    Ingredient a = fullRecipe().ingredients.front();
    EXPECT_EQ(a, a);
    EXPECT_EQ(std::hash<Ingredient>{}(a), std::hash<Ingredient>{}(Ingredient(a)));
    Ingredient b = a;
    b.originalUnit = Text("cup");
    EXPECT_NE(a, b);
    b = a;
    b.group.reset();
    EXPECT_NE(a, b);
    b = a;
    b.confidence = ParseConfidence::uncertain;
    EXPECT_NE(a, b);
    b = a;
    // Stored 6/4 has the same value as the 3/2 in a, yet counts as different.
    b.quantity = Rational::stored(6, 4);
    EXPECT_NE(a, b);
    // Canonically equivalent texts are equal and hash alike.
    b = a;
    // The first spelling uses the single code point U+00E8, the second a plain e followed by the
    // combining grave accent U+0300. The hashes must agree because equal keys with different
    // hashes would not be found in unordered containers.
    a.name = "cr\xC3\xA8me";
    b.name = "cre\xCC\x80me";
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Ingredient>{}(a), std::hash<Ingredient>{}(b));
}

TEST(ParseConfidence, StringsAndCases) {
    EXPECT_EQ(enumCases<ParseConfidence>(), (std::vector{ParseConfidence::exact, ParseConfidence::likely,
                                                         ParseConfidence::uncertain, ParseConfidence::unparsed}));
    for (auto c : enumCases<ParseConfidence>()) EXPECT_EQ(enumFromString<ParseConfidence>(enumString(c)), c);
    EXPECT_EQ(enumString(ParseConfidence::uncertain), "uncertain");
    // Lookup is exact: a capital letter or an empty string gives no case, not a fallback to
    // unparsed.
    EXPECT_FALSE(enumFromString<ParseConfidence>("Likely"));
    EXPECT_FALSE(enumFromString<ParseConfidence>(""));
}

// ---------------------------------------------------------------------------
// Recipe parts

TEST(Recipe, StepsConcatenateSectionsInOrder) {
    Recipe r = minimalRecipe();
    EXPECT_TRUE(r.steps().empty());
    InstructionStep s1 = step("1"), s2 = step("2"), s3 = step("3");
    r.instructionSections = {InstructionSection{Uuid::random(), Text("A"), {s1, s2}},
                             InstructionSection{Uuid::random(), Text("B"), {}},
                             InstructionSection{Uuid::random(), std::nullopt, {s3}}};
    EXPECT_EQ(r.steps(), (std::vector{s1, s2, s3}));
    r.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, {}}};
    EXPECT_TRUE(r.steps().empty());
}

TEST(RecipeTimes, TotalMinutes) {
    using T = std::optional<int64_t>;
    struct Case {
        T prep, cook, extra, total;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // No value at all gives no total, while a lone 0 gives 0. Sums stop at the integer limits
    // instead of wrapping, and do so after each addition: kMax + 1 stays at kMax, then -1 gives
    // kMax - 1, although the exact sum would be kMax. Reordering the additions would change that
    // last row.
    const Case cases[] = {
        {10, {}, {}, 10}, {0, {}, {}, 0},  {15, 30, 5, 50},     {{}, {}, {}, {}},     {{}, 0, {}, 0},
        {{}, 20, 7, 27},  {-5, 10, {}, 5}, {kMax, 1, {}, kMax}, {kMin, -1, {}, kMin}, {kMax, 1, -1, kMax - 1},
    };
    for (const auto& c : cases) {
        RecipeTimes t{c.prep, c.cook, c.extra};
        EXPECT_EQ(t.totalMinutes(), c.total);
    }
}

TEST(RecipeTimes, EmptyObjectIsValid) {
    EXPECT_EQ(json::encode(RecipeTimes{}), "{}");
    EXPECT_EQ(json::decode<RecipeTimes>("{}"), RecipeTimes{});
    EXPECT_EQ(json::decode<RecipeTimes>(R"({"cookingMinutes": null, "preparationMinutes": 5})"),
              (RecipeTimes{5, {}, {}}));
    EXPECT_THROW(json::decode<RecipeTimes>(R"({"cookingMinutes": 1.5})"), json::DecodingError);
    EXPECT_THROW(json::decode<RecipeTimes>(R"({"cookingMinutes": "10"})"), json::DecodingError);
}

TEST(RecipeImageAsset, ConstructorClampsReadingDoesNot) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, zoom;
        double wantX, wantY, wantZoom;
    };
    // Focal coordinates are held to 0 to 1 and zoom to 1 to 2.5, so a zoom of 4 becomes 2.5 and
    // 0.5 becomes 1. NaN has to end at the lower limit; std::clamp would let it through, since
    // every comparison with NaN is false.
    const Case cases[] = {
        {-0.2, 1.7, 0.5, 0, 1, 1},        {0.5, 0.5, 4, 0.5, 0.5, 2.5}, {nan, nan, nan, 0, 0, 1},
        {0.3, 0.6, 1.25, 0.3, 0.6, 1.25}, {-inf, inf, inf, 0, 1, 2.5},  {0, 1, 1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        RecipeImageAsset a("media/recipe-images/a.jpg", c.x, c.y, c.zoom);
        EXPECT_EQ(a.relativePath, "media/recipe-images/a.jpg");
        EXPECT_EQ(a.focalPointX, c.wantX);
        EXPECT_EQ(a.focalPointY, c.wantY);
        EXPECT_EQ(a.zoom, c.wantZoom);
    }
    // Reading bypasses the clamp, so out-of-range stored values survive and are written back
    // unchanged.
    auto stored =
        json::decode<RecipeImageAsset>(R"({"relativePath": "a.jpg", "focalPointX": -3, "focalPointY": 2, "zoom": 4})");
    EXPECT_EQ(stored.zoom, 4);
    EXPECT_EQ(stored.focalPointX, -3);
    EXPECT_EQ(json::decode<RecipeImageAsset>(json::encode(stored)), stored);
    EXPECT_THROW(json::decode<RecipeImageAsset>(R"({"relativePath": "a.jpg", "focalPointX": 0, "focalPointY": 0})"),
                 json::DecodingError);
    // A number that is not finite cannot be written.
    stored.zoom = nan;
    EXPECT_THROW(json::encode(stored), json::EncodingError);
}

TEST(ImportRightsBasis, CasesAndDisplayNames) {
    EXPECT_EQ(enumCases<ImportRightsBasis>(),
              (std::vector{ImportRightsBasis::ownedByUser, ImportRightsBasis::permissionOrLicence,
                           ImportRightsBasis::personalReferenceOnly}));
    // The display name is for people and separate from the enumString form used in JSON, whose
    // spelling must match exactly: "permissionOrLicense" is unknown.
    EXPECT_EQ(displayName(ImportRightsBasis::ownedByUser), "I own this recipe and its media");
    EXPECT_EQ(displayName(ImportRightsBasis::permissionOrLicence), "I have permission or a licence");
    EXPECT_EQ(displayName(ImportRightsBasis::personalReferenceOnly), "Personal reference only");
    EXPECT_EQ(enumString(ImportRightsBasis::permissionOrLicence), "permissionOrLicence");
    EXPECT_FALSE(enumFromString<ImportRightsBasis>("permissionOrLicense"));
}

TEST(ImportSourceKind, StringsAreCaseNames) {
    // Listed in the order of enumCases, since the two are matched by position.
    const std::vector<std::string_view> strings = {"webpage",   "recipeJSONLD",    "plainText",
                                                   "localFile", "migratedProject", "manual"};
    auto cases = enumCases<ImportSourceKind>();
    // The loop below indexes both lists up to the size of cases, so a mismatch must end the test
    // here.
    ASSERT_EQ(cases.size(), strings.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(enumString(cases[i]), strings[i]);
        EXPECT_EQ(enumFromString<ImportSourceKind>(strings[i]), cases[i]);
    }
    EXPECT_FALSE(enumFromString<ImportSourceKind>("recipeJsonLd"));
}

// ---------------------------------------------------------------------------
// Recipe document

TEST(Recipe, RoundTripsToAnEqualValue) {
    for (const Recipe& r : {fullRecipe(), minimalRecipe()}) {
        std::string text = json::encode(r);
        Recipe back = json::decode<Recipe>(text);
        EXPECT_EQ(back, r);
        EXPECT_EQ(std::hash<Recipe>{}(back), std::hash<Recipe>{}(r));
        // This goes further than equality: the text must come out identical, character for
        // character, including member order and number format.
        EXPECT_EQ(json::encode(back), text);
    }
}

TEST(Recipe, WritesOptionalMembersOnlyWhenPresent) {
    json::Value minimal = json::write(minimalRecipe());
    for (const char* absent : {"summary", "author", "yield", "featuredImage"}) {
        EXPECT_FALSE(minimal.contains(absent)) << absent;
    }
    // Empty lists are still written, because reading does not fill in a missing one, as
    // ReadingRules shows for imageURLs.
    for (const char* list : {"categories", "cuisines", "keywords", "ingredients", "instructionSections", "imageURLs"}) {
        ASSERT_TRUE(minimal.contains(list)) << list;
        EXPECT_TRUE(minimal[list].is_array() && minimal[list].empty()) << list;
    }
    EXPECT_EQ(minimal["times"], json::Value::object());
    EXPECT_EQ(minimal["provenance"], (json::Value{{"kind", "manual"}, {"importedAt", 1000.0}}));

    json::Value full = json::write(fullRecipe());
    // Fifteen members at the top, six in the provenance and six in the first step are all present;
    // a new stored field in one of these types changes the count.
    EXPECT_EQ(full.size(), 15u);
    EXPECT_EQ(full["provenance"].size(), 6u);
    EXPECT_EQ(full["instructionSections"][0]["steps"][0].size(), 6u);
    EXPECT_FALSE(full["instructionSections"][1].contains("title"));
}

TEST(Recipe, ReadingRules) {
    // Rows change the document as a value rather than as text, each on its own copy, so one broken
    // member can be placed deep inside a valid recipe.
    const json::Value base = json::write(fullRecipe());
    struct Case {
        const char* label;
        std::function<void(json::Value&)> change;
        const char* mentions;  // nullptr: readable
    };
    const Case cases[] = {
        {"unknown keys",
         [](json::Value& v) {
             v["rating"] = 5;
             v["times"]["restMinutes"] = 3;
         },
         nullptr},
        {"optional nulls",
         [](json::Value& v) {
             // Null is the same as absent for these optional members, in contrast to a required
             // list, where null is reported as missing.
             v["summary"] = nullptr;
             v["author"] = nullptr;
             v["yield"] = nullptr;
             v["featuredImage"] = nullptr;
             v["provenance"]["sourceURL"] = nullptr;
             v["provenance"]["rightsBasis"] = nullptr;
         },
         nullptr},
        {"lower-case UUID", [](json::Value& v) { v["id"] = "3f2504e0-4f89-11d3-9a0c-0305e82c3301"; }, nullptr},
        {"missing imageURLs", [](json::Value& v) { v.erase("imageURLs"); }, "\"imageURLs\" is missing"},
        {"null categories", [](json::Value& v) { v["categories"] = nullptr; }, "\"categories\" is missing"},
        {"missing times", [](json::Value& v) { v.erase("times"); }, "\"times\" is missing"},
        {"missing provenance", [](json::Value& v) { v.erase("provenance"); }, "\"provenance\" is missing"},
        {"missing slug", [](json::Value& v) { v.erase("slug"); }, "\"slug\" is missing"},
        {"keywords not an array", [](json::Value& v) { v["keywords"] = "a, b"; }, "\"keywords\" is not an array"},
        {"null cuisine", [](json::Value& v) { v["cuisines"][1] = nullptr; }, "cuisines[1]"},
        {"title a number", [](json::Value& v) { v["title"] = 7; }, "\"title\" is not a string"},
        {"bad UUID", [](json::Value& v) { v["id"] = "not-a-uuid"; }, "\"id\" is not a valid UUID"},
        {"relative image URL", [](json::Value& v) { v["imageURLs"][0] = "images/a.jpg"; }, "imageURLs[0]"},
        {"timer not whole", [](json::Value& v) { v["instructionSections"][0]["steps"][0]["timerSeconds"] = 2.5; },
         "instructionSections[0].steps[0].timerSeconds"},
        {"timer out of range",
         [](json::Value& v) {
             // 2 to the power 63 is 9223372036854775808, one above the largest int64_t. It is a
             // valid unsigned number, so the range check has to catch it.
             v["instructionSections"][0]["steps"][0]["timerSeconds"] = json::Value(uint64_t(1) << 63);
         },
         "timerSeconds\" does not fit"},
        {"minutes out of range", [](json::Value& v) { v["times"]["cookingMinutes"] = 1e30; }, "cookingMinutes"},
        {"step without text", [](json::Value& v) { v["instructionSections"][1]["steps"][0].erase("text"); },
         "instructionSections[1].steps[0].text\" is missing"},
        {"section without steps", [](json::Value& v) { v["instructionSections"][0].erase("steps"); },
         "instructionSections[0].steps\" is missing"},
        {"unknown source kind", [](json::Value& v) { v["provenance"]["kind"] = "Webpage"; }, "provenance.kind"},
        {"unknown rights basis", [](json::Value& v) { v["provenance"]["rightsBasis"] = "mine"; },
         "provenance.rightsBasis"},
        {"importedAt as text", [](json::Value& v) { v["provenance"]["importedAt"] = "2024-01-01"; },
         "provenance.importedAt\" is not a number"},
        {"featured image without zoom", [](json::Value& v) { v["featuredImage"].erase("zoom"); },
         "featuredImage.zoom\" is missing"},
        {"ingredient without name", [](json::Value& v) { v["ingredients"][1].erase("name"); },
         "ingredients[1].name\" is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        json::Value document = base;
        c.change(document);
        if (!c.mentions) {
            EXPECT_NO_THROW(json::read<Recipe>(document));
        } else {
            expectUnreadable(document, c.mentions);
        }
    }
}

TEST(Recipe, EqualityCoversEveryField) {
    const Recipe a = fullRecipe();
    EXPECT_EQ(a, Recipe(a));
    // Each change touches one field of a fresh copy, in nested types as well as at the top. Order
    // in a list counts, and an absent and an empty summary both differ from the original text.
    // Near 734000000 neighbouring doubles are about 0.0000001 apart, so adding 0.001 really
    // changes importedAt.
    std::vector<std::pair<const char*, std::function<void(Recipe&)>>> changes = {
        {"originalSHA256", [](Recipe& r) { r.provenance.originalSHA256 = Text(std::string(64, 'b')); }},
        {"importedAt", [](Recipe& r) { r.provenance.importedAt.secondsSinceReferenceDate += 0.001; }},
        {"ingredient note", [](Recipe& r) { r.ingredients[0].note = Text("or single cream"); }},
        {"summary absent", [](Recipe& r) { r.summary.reset(); }},
        {"summary empty", [](Recipe& r) { r.summary = Text(""); }},
        {"keyword order", [](Recipe& r) { std::swap(r.cuisines[0], r.cuisines[1]); }},
        {"step timer", [](Recipe& r) { r.instructionSections[0].steps[0].timerSeconds.reset(); }},
        {"section title", [](Recipe& r) { r.instructionSections[1].title = Text("Finish"); }},
        {"image URL", [](Recipe& r) { r.imageURLs.clear(); }},
        {"zoom", [](Recipe& r) { r.featuredImage->zoom = 1.25; }},
        {"times", [](Recipe& r) { r.times.additionalMinutes.reset(); }},
    };
    for (const auto& [label, change] : changes) {
        SCOPED_TRACE(label);
        Recipe b = a;
        change(b);
        EXPECT_NE(a, b);
    }
    // Texts compare under canonical equivalence, so a decomposed title equals
    // the precomposed one and hashes alike.
    Recipe c = a;
    // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
    // piece, the final e would be read as part of the last escape. The accents are combining marks
    // after plain letters, e with U+0300 and U+0301, u with U+0302.
    c.title =
        "Cre\xCC\x80me bru\xCC\x82le\xCC\x81"
        "e";
    EXPECT_EQ(c, a);
    EXPECT_EQ(std::hash<Recipe>{}(c), std::hash<Recipe>{}(a));
    // A real number that is not a number is never equal, not even to itself.
    Recipe d = a;
    // One NaN deep inside makes the whole recipe unequal to itself, so a search by equality would
    // not find it.
    d.featuredImage->focalPointX = std::nan("");
    EXPECT_NE(d, d);
}

#include "OvenquillImport/RecipeJSONLDImporter.h"

#include "OvenquillImport/ImportText.h"

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

using Lines = std::vector<std::string>;

RecipeImportDraft parse(const std::string& text, const char* source = nullptr) {
    return RecipeJSONLDImporter::parse(text, source ? Url::parse(source) : std::nullopt);
}

// A Recipe object with the given members added (raw JSON after the type).
std::string recipe(const std::string& members) {
    return R"({"@type":"Recipe")" + (members.empty() ? std::string() : "," + members) + "}";
}

Lines texts(const std::vector<Text>& list) {
    Lines out;
    for (const auto& t : list) out.push_back(t.str());
    return out;
}

Lines stepTexts(const InstructionSection& section) {
    Lines out;
    for (const auto& s : section.steps) out.push_back(s.text.str());
    return out;
}

Lines urls(const std::vector<Url>& list) {
    Lines out;
    for (const auto& u : list) out.push_back(u.text());
    return out;
}

std::vector<ImportWarningCode> codes(const RecipeImportDraft& d) {
    std::vector<ImportWarningCode> out;
    for (const auto& w : d.warnings) out.push_back(w.code);
    return out;
}

}  // namespace

TEST(RecipeJSONLDImporter, MapsAFullRecipe) {
    const std::string text = R"({
      "@context": "https://schema.org",
      "@type": "Recipe",
      "name": "  Lemon Drizzle Cake \n",
      "description": "A bright loaf cake.",
      "author": {"@type": "Person", "name": "A Cook"},
      "recipeYield": ["8", "8 slices"],
      "prepTime": "PT15M",
      "cookTime": "PT1H",
      "totalTime": "PT1H15M",
      "recipeCategory": "Dessert, Snack",
      "recipeCuisine": ["British", "  ", 7],
      "keywords": "easy, vegan,quick",
      "suitableForDiet": ["https://schema.org/VeganDiet", "https://schema.org/HalalDiet"],
      "image": ["https://example.com/cake.jpg", {"@type": "ImageObject", "url": "/img/slice.jpg"}],
      "recipeIngredient": ["2 1/2 cups flour, sifted", "Salt to taste", "200g butter"],
      "recipeInstructions": [
        {"@type": "HowToStep", "text": "Cream the butter."},
        {"@type": "HowToStep", "name": "Fold in the flour."},
        {"@type": "HowToSection", "name": "Drizzle", "itemListElement": [
          {"@type": "HowToStep", "text": "Mix lemon and sugar."}, "Pour over."]}
      ],
      "nutrition": {"calories": "300"}
    })";
    RecipeImportDraft d = parse(text, "https://example.com/recipes/lemon-drizzle");
    const Recipe& r = d.recipe;
    EXPECT_EQ(r.title, Text("Lemon Drizzle Cake"));
    EXPECT_EQ(r.slug, Text("lemon-drizzle-cake"));
    EXPECT_EQ(r.summary, std::optional<Text>("A bright loaf cake."));
    EXPECT_EQ(r.author, std::optional<Text>("A Cook"));
    EXPECT_EQ(r.yield, std::optional<Text>("8"));
    EXPECT_EQ(r.times.preparationMinutes, std::optional<int64_t>(15));
    EXPECT_EQ(r.times.cookingMinutes, std::optional<int64_t>(60));
    EXPECT_FALSE(r.times.additionalMinutes);
    EXPECT_EQ(texts(r.categories), Lines{"Dessert, Snack"});
    EXPECT_EQ(texts(r.cuisines), (Lines{"British", "7"}));
    EXPECT_EQ(texts(r.keywords), (Lines{"easy", "vegan", "quick", "Halal"}));
    EXPECT_EQ(urls(r.imageURLs), (Lines{"https://example.com/cake.jpg", "https://example.com/img/slice.jpg"}));
    ASSERT_EQ(r.ingredients.size(), 3u);
    EXPECT_EQ(r.ingredients[0].quantity, Rational(5, 2));
    EXPECT_EQ(r.ingredients[2].unit, std::optional<Text>("gram"));
    ASSERT_EQ(r.instructionSections.size(), 2u);
    EXPECT_FALSE(r.instructionSections[0].title);
    EXPECT_EQ(stepTexts(r.instructionSections[0]), (Lines{"Cream the butter.", "Fold in the flour."}));
    EXPECT_EQ(r.instructionSections[1].title, std::optional<Text>("Drizzle"));
    EXPECT_EQ(stepTexts(r.instructionSections[1]), (Lines{"Mix lemon and sugar.", "Pour over."}));
    EXPECT_FALSE(r.featuredImage);
    EXPECT_EQ(r.provenance.kind, ImportSourceKind::recipeJSONLD);
    EXPECT_EQ(r.provenance.sourceURL, Url::parse("https://example.com/recipes/lemon-drizzle"));
    EXPECT_FALSE(r.provenance.originalRelativePath || r.provenance.originalSHA256 || r.provenance.rightsBasis);
    EXPECT_EQ(d.originalSource, text);

    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].code, ImportWarningCode::ambiguousIngredient);
    EXPECT_EQ(d.warnings[0].message, Text("Review ingredient: Salt to taste"));
}

TEST(RecipeJSONLDImporter, FindsTheRecipeWhereverItIs) {
    struct Case {
        const char* document;
        const char* name;
    };
    const Case cases[] = {
        {R"({"@type":"Recipe","name":"Top"})", "Top"},
        {R"([{"@type":"WebSite","name":"Site"},{"@type":"Recipe","name":"In array"}])", "In array"},
        {R"({"@context":"https://schema.org","@graph":[{"@type":"Organization","name":"Org"},
            {"@type":"WebPage","name":"Page"},{"@type":"Recipe","name":"In graph"}]})",
         "In graph"},
        {R"({"@type":"WebPage","mainEntity":{"@type":"Article","about":[{"@type":"Recipe","name":"Nested"}]}})",
         "Nested"},
        {R"({"@type":["Recipe","NewsArticle"],"name":"Type list"})", "Type list"},
        {R"({"@type":"recipe","name":"Lower case"})", "Lower case"},
        {R"({"@type":"RECIPE","name":"Upper case"})", "Upper case"},
        // The graph is searched before the other members.
        {R"({"a":{"@type":"Recipe","name":"Member"},"@graph":{"@type":"Recipe","name":"Graph"}})", "Graph"},
        // A recipe's own nested values are not searched.
        {R"({"@type":"Recipe","name":"Outer","hasPart":{"@type":"Recipe","name":"Inner"}})", "Outer"},
        // The first in array order wins.
        {R"([{"@type":"Recipe","name":"First"},{"@type":"Recipe","name":"Second"}])", "First"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.document).recipe.title, Text(c.name)) << c.document;

    for (const char* noRecipe : {
             R"({"@type":"WebPage"})",
             R"([])",
             R"({})",
             R"({"@type":"https://schema.org/Recipe","name":"Full identifier"})",
             R"({"@type":["Recipe",1],"name":"Mixed list"})",
             R"({"@type":{"name":"Recipe"}})",
             R"({"type":"Recipe"})",
             R"({"@type":" Recipe"})",
         }) {
        try {
            parse(noRecipe);
            ADD_FAILURE() << noRecipe;
        } catch (const RecipeImportError& e) {
            EXPECT_EQ(e.kind(), RecipeImportError::Kind::noRecipeFound) << noRecipe;
        }
    }
}

TEST(RecipeJSONLDImporter, BrokenOrHostileJsonIsTheReadersError) {
    std::string deep(100000, '[');
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += R"({"a":)";
    for (const std::string& text : std::vector<std::string>{
             "", "not json", "{\"@type\":\"Recipe\"", "{\"@type\":\"Recipe\",}", "42", "\"Recipe\"", "null", "true",
             deep, deepObjects, "[1e999999]", "{\"name\":\"\xFF\"}"}) {
        EXPECT_THROW(parse(text), json::DecodingError) << text.substr(0, 40);
    }
}

TEST(RecipeJSONLDImporter, NestedGraphsAreSearchedOnce) {
    // Each level holds its graph and other members; searching a graph twice
    // per level would take 2^200 steps.
    std::string text;
    for (int i = 0; i < 200; ++i) text += R"({"x":1,"@graph":)";
    text += R"({"@type":"Thing"})";
    for (int i = 0; i < 200; ++i) text += "}";
    EXPECT_THROW(parse(text), RecipeImportError);
}

TEST(RecipeJSONLDImporter, ReadsInstructionShapes) {
    struct Case {
        const char* instructions;  // raw JSON
        std::vector<std::pair<std::optional<std::string>, Lines>> sections;
    };
    using S = std::vector<std::pair<std::optional<std::string>, Lines>>;
    const Case cases[] = {
        {R"("Mix everything.\nBake for an hour. ")", S{{std::nullopt, {"Mix everything.\nBake for an hour. "}}}},
        {R"(["  Mix. ", "Bake."])", S{{std::nullopt, {"  Mix. ", "Bake."}}}},
        {R"([{"@type":"HowToStep","text":"Whisk."},{"@type":"HowToStep","text":"Fry."},
            {"@type":"HowToSection","name":"Sauce","itemListElement":[{"text":"Melt."},{"name":"Stir."}]}])",
         S{{std::nullopt, {"Whisk.", "Fry."}}, {"Sauce", {"Melt.", "Stir."}}}},
        // Loose steps go first, wherever they stood.
        {R"([{"@type":"HowToSection","name":"A","itemListElement":["a1"]},"loose",
            {"@type":"HowToSection","itemListElement":["b1"]}])",
         S{{std::nullopt, {"loose"}}, {"A", {"a1"}}, {std::nullopt, {"b1"}}}},
        // A section whose list is a single object, or empty, is dropped.
        {R"([{"@type":"HowToSection","name":"Lone","itemListElement":{"text":"x"}},
            {"@type":"HowToSection","name":"Empty","itemListElement":[]},"Serve."])",
         S{{std::nullopt, {"Serve."}}}},
        // The section type is case-sensitive; otherwise it is a step by name.
        {R"([{"@type":"howtosection","name":"Not a section","itemListElement":["x"]}])",
         S{{std::nullopt, {"Not a section"}}}},
        // Steps without text or name, numbers and nulls are skipped.
        {R"([{"@type":"HowToStep"},3,null,[["Nested"]],{"text":" Trimmed "}])", S{{std::nullopt, {"Trimmed"}}}},
        {R"({"text":"An object"})", S{}},
        {"7", S{}},
        {"null", S{}},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = parse(recipe(std::string(R"("name":"x","recipeInstructions":)") + c.instructions));
        S actual;
        for (const auto& section : d.recipe.instructionSections) {
            actual.emplace_back(section.title ? std::optional<std::string>(section.title->str()) : std::nullopt,
                                stepTexts(section));
        }
        EXPECT_EQ(actual, c.sections) << c.instructions;
        bool warned =
            codes(d) == std::vector{ImportWarningCode::missingIngredients, ImportWarningCode::missingInstructions};
        EXPECT_EQ(warned, c.sections.empty()) << c.instructions;
    }
}

TEST(RecipeJSONLDImporter, ReadsTextListsKeywordsAndDiets) {
    struct Case {
        const char* members;
        Lines keywords;
        Lines categories;
    };
    const Case cases[] = {
        {R"("keywords":"easy, vegan,quick")", {"easy", "vegan", "quick"}, {}},
        {R"("keywords":["easy, vegan","quick"])", {"easy, vegan", "quick"}, {}},
        {R"("keywords":" , ,one,, ")", {"one"}, {}},
        {R"("keywords":"\teasy\t,  quick  ")", {"easy", "quick"}, {}},
        {R"("keywords":[" a ","",null,{"x":1},true,2.5])", {"a", "1", "2.5"}, {}},
        {R"("keywords":{"name":"x"})", {}, {}},
        {R"("recipeCategory":"Dessert, Snack")", {}, {"Dessert, Snack"}},
        {R"("recipeCategory":"   ")", {}, {}},
        {R"("recipeCategory":12)", {}, {"12"}},
        {R"("suitableForDiet":"https://schema.org/HalalDiet")", {"Halal"}, {}},
        {R"("keywords":"vegan","suitableForDiet":["https://schema.org/VeganDiet","GlutenFreeDiet"])",
         {"vegan", "GlutenFree"},
         {}},
        {R"("suitableForDiet":["LowSaltDiet","lowsaltDiet","Diet","https://schema.org/"])", {"LowSalt"}, {}},
        {R"("suitableForDiet":"Diabetic")", {"Diabetic"}, {}},
        // Letter case is compared by full Unicode case folding.
        {R"("keywords":"Straße","suitableForDiet":["STRASSEDiet","ΣίγμαDiet","σίγμαDiet","ΣΊΓΜΑDiet"])",
         {"Straße", "Σίγμα"},
         {}},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = parse(recipe(c.members));
        EXPECT_EQ(texts(d.recipe.keywords), c.keywords) << c.members;
        EXPECT_EQ(texts(d.recipe.categories), c.categories) << c.members;
    }
}

TEST(RecipeJSONLDImporter, ReadsManyKeywordsAndDietsInOnePass) {
    // A page's worth of distinct keywords and diet labels, with every other
    // diet repeating a keyword in another letter case. Comparing each diet
    // with every keyword so far would take hours at this size.
    constexpr int count = 50'000;
    std::string keywords;
    std::string diets;
    for (int i = 0; i < count; ++i) {
        keywords += (i ? "," : "") + ("\"kw" + std::to_string(i) + "\"");
        diets += (i ? "," : "") + (i % 2 ? "\"https://schema.org/KW" + std::to_string(i) + "Diet\""
                                         : "\"https://schema.org/Diet" + std::to_string(i) + "Diet\"");
    }
    RecipeImportDraft d = parse(recipe(R"("keywords":[)" + keywords + R"(],"suitableForDiet":[)" + diets + "]"));
    ASSERT_EQ(d.recipe.keywords.size(), static_cast<std::size_t>(count + count / 2));
    EXPECT_EQ(d.recipe.keywords[count - 1], Text("kw" + std::to_string(count - 1)));
    EXPECT_EQ(d.recipe.keywords[count], Text("0"));
    EXPECT_EQ(d.recipe.keywords.back(), Text(std::to_string(count - 2)));
}

TEST(RecipeJSONLDImporter, ReadsAuthorYieldAndSummaryTolerantly) {
    struct Case {
        const char* members;
        std::optional<std::string> author;
        std::optional<std::string> yield;
    };
    const Case cases[] = {
        {R"("author":"A Cook")", "A Cook", std::nullopt},
        {R"("author":{"@type":"Person","name":" A Cook "})", "A Cook", std::nullopt},
        {R"("author":[{"@type":"Person","name":"A"},{"@type":"Person","name":"B"}])", std::nullopt, std::nullopt},
        {R"("author":{"@type":"Person"})", std::nullopt, std::nullopt},
        {R"("recipeYield":4)", std::nullopt, "4"},
        {R"("recipeYield":4.5)", std::nullopt, "4.5"},
        {R"("recipeYield":[4,"4 servings"])", std::nullopt, "4"},
        {R"("recipeYield":["","6 rolls"])", std::nullopt, "6 rolls"},
        {R"("recipeYield":[])", std::nullopt, std::nullopt},
        {R"("recipeYield":{"value":4})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = parse(recipe(c.members));
        EXPECT_EQ(d.recipe.author, c.author ? std::optional<Text>(*c.author) : std::nullopt) << c.members;
        EXPECT_EQ(d.recipe.yield, c.yield ? std::optional<Text>(*c.yield) : std::nullopt) << c.members;
    }
    EXPECT_EQ(parse(recipe(R"("description":" Zesty. ")")).recipe.summary, std::optional<Text>("Zesty."));
    EXPECT_FALSE(parse(recipe(R"("description":["Zesty."])")).recipe.summary);
}

TEST(RecipeJSONLDImporter, ReadsIsoDurations) {
    struct Case {
        const char* value;  // raw JSON
        std::optional<int64_t> minutes;
    };
    const Case cases[] = {
        {R"("PT15M")", 15},
        {R"("PT1H")", 60},
        {R"("PT1H30M")", 90},
        {R"("pt1h30m")", 90},
        {R"(" PT20M ")", 20},
        {R"("PT1.5H")", 90},
        {R"("PT0.5H")", 30},
        {R"("PT1,5H")", 90},
        {R"("P1DT2H")", 1560},
        {R"("P0DT0H45M")", 45},
        {R"("P2D")", 2880},
        {R"("PT90S")", std::nullopt},
        {R"("PT1H30S")", 60},
        {R"("PT0M")", std::nullopt},
        {R"("P1M")", std::nullopt},
        {R"("P1Y")", std::nullopt},
        {R"("P1W")", std::nullopt},
        {R"("PT1M")", 1},
        {R"("PT0.4M")", std::nullopt},
        {R"("PT2.5M")", 3},
        {R"("15M")", std::nullopt},
        {R"("1 hour")", std::nullopt},
        {R"(15)", std::nullopt},
        {R"("")", std::nullopt},
        {R"("PT")", std::nullopt},
        {R"("PTH")", std::nullopt},
        {R"("PT1H30")", 60},
        {R"("PT99999999999999999999H")", std::nullopt},
        {R"("PT153722867280912930H")", std::nullopt},
        {R"(["PT15M"])", std::nullopt},
        {R"({"value":"PT15M"})", std::nullopt},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = parse(recipe(std::string(R"("prepTime":)") + c.value + R"(,"cookTime":)" + c.value));
        EXPECT_EQ(d.recipe.times.preparationMinutes, c.minutes) << c.value;
        EXPECT_EQ(d.recipe.times.cookingMinutes, c.minutes) << c.value;
    }
}

TEST(RecipeJSONLDImporter, ResolvesImagesAgainstTheSource) {
    struct Case {
        const char* image;
        const char* source;
        Lines urls;
    };
    const Case cases[] = {
        {R"("https://cdn.example.com/a.jpg")", nullptr, {"https://cdn.example.com/a.jpg"}},
        {R"({"@type":"ImageObject","url":"https://cdn.example.com/b.jpg"})",
         nullptr,
         {"https://cdn.example.com/b.jpg"}},
        {R"(["https://x.example/1.jpg",{"url":"https://x.example/2.jpg"},"https://x.example/1.jpg"])",
         nullptr,
         {"https://x.example/1.jpg", "https://x.example/2.jpg", "https://x.example/1.jpg"}},
        {R"("/images/cake.jpg")", "https://example.com/recipes/cake", {"https://example.com/images/cake.jpg"}},
        {R"("cake.jpg")", "https://example.com/recipes/cake", {"https://example.com/recipes/cake.jpg"}},
        {R"("//cdn.example.com/c.jpg")", "https://example.com/r", {"https://cdn.example.com/c.jpg"}},
        // Without a source a relative path forms no address.
        {R"("cake.jpg")", nullptr, {}},
        {R"(["",null,7,{"url":null}])", nullptr, {}},
        // A page on the web cannot name local files or other schemes.
        {R"(["file:///etc/passwd","data:image/png;base64,AAAA","ftp://x.example/a.jpg","http://x.example/a.jpg"])",
         "https://example.com/r",
         {"http://x.example/a.jpg"}},
        // A local file may name pictures beside it.
        {R"("photos/cake.jpg")", "file:///home/cook/recipes/cake.json", {"file:///home/cook/recipes/photos/cake.jpg"}},
    };
    for (const auto& c : cases) {
        RecipeImportDraft d = parse(recipe(std::string(R"("image":)") + c.image), c.source);
        EXPECT_EQ(urls(d.recipe.imageURLs), c.urls) << c.image;
    }
}

TEST(RecipeJSONLDImporter, RaisesEachWarningInOrder) {
    using C = ImportWarningCode;
    RecipeImportDraft empty = parse(recipe(R"("name":"  ")"));
    EXPECT_EQ(codes(empty), (std::vector{C::missingTitle, C::missingIngredients, C::missingInstructions}));
    EXPECT_EQ(empty.warnings[0].message, Text("The source does not contain a recipe name."));
    EXPECT_EQ(empty.warnings[1].message, Text("No recipe ingredients were found."));
    EXPECT_EQ(empty.warnings[2].message, Text("No recipe instructions were found."));
    EXPECT_EQ(empty.recipe.title, Text("Untitled Recipe"));
    EXPECT_EQ(empty.recipe.slug, Text("untitled-recipe"));

    RecipeImportDraft ambiguous = parse(recipe(
        R"("recipeIngredient":["Salt to taste","2 eggs","  Pepper, ground  "],"recipeInstructions":[{"text":" "}])"));
    EXPECT_EQ(codes(ambiguous), (std::vector{C::missingTitle, C::ambiguousIngredient, C::ambiguousIngredient}));
    EXPECT_EQ(ambiguous.warnings[1].message, Text("Review ingredient: Salt to taste"));
    EXPECT_EQ(ambiguous.warnings[2].message, Text("Review ingredient: Pepper, ground"));
    // A step whose text trims to nothing is still a step.
    EXPECT_EQ(ambiguous.recipe.steps().size(), 1u);

    // Every warning has its own id.
    EXPECT_NE(ambiguous.warnings[1].id, ambiguous.warnings[2].id);
    // A numeric name is a name.
    EXPECT_EQ(parse(recipe(R"("name":1984)")).recipe.title, Text("1984"));
}

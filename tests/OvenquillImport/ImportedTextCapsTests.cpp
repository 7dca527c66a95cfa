// Texts an import brings in are held to the lengths the editor takes, with a
// warning naming what was shortened, whichever importer read them.

#include "OvenquillImport/ImportedTextCaps.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"
#include "OvenquillImport/RecipeFileImporter.h"
#include "OvenquillImport/RecipeJSONLDImporter.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t line = ImportedTextCaps::lineLength;
constexpr std::size_t text = ImportedTextCaps::textLength;
const std::string million(1'000'000, 'm');
const std::string farOver(200'000, 'f');  // ten times the larger cap

std::string longText(std::size_t length, char c = 'x') { return std::string(length, c); }

nlohmann::json baseRecipe() {
    return {{"@context", "https://schema.org"},
            {"@type", "Recipe"},
            {"name", "Leek tart"},
            {"recipeIngredient", {"2 leeks", "1 sheet pastry"}},
            {"recipeInstructions", {"Slice the leeks.", "Bake."}}};
}

std::vector<std::string> messages(const RecipeImportDraft& draft) {
    std::vector<std::string> out;
    for (const auto& w : draft.warnings) out.push_back(w.message.str());
    return out;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "ovenquill-caps-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

private:
    fs::path path_;
};

}  // namespace

TEST(ImportedTextCaps, ShortensAtWholeCharactersCountedAsTheEditorCounts) {
    struct Case {
        const char* name;
        std::string input;
        std::size_t limit;
        std::string expected;
    };
    const std::string grin = "\U0001F600";  // two UTF-16 units
    const Case cases[] = {
        {"within the cap", longText(10), 10, longText(10)},
        {"one over", longText(11), 10, longText(10)},
        {"two-byte characters count once", std::string(10 * 2 + 2, '\0'), 10, {}},
        {"a pair is never split", longText(9) + grin, 10, longText(9)},
        {"a pair that fits", longText(8) + grin + "y", 10, longText(8) + grin},
        {"a broken sequence counts per byte", "\xE2\x80" + longText(10), 10, "\xE2\x80" + longText(8)},
    };
    for (const Case& c : cases) {
        std::string input = c.input;
        std::string expected = c.expected;
        if (std::string(c.name) == "two-byte characters count once") {
            input.clear();
            for (int i = 0; i < 11; ++i) input += "\u00E9";
            for (int i = 0; i < 10; ++i) expected += "\u00E9";
        }
        const bool longer = input != expected;
        EXPECT_EQ(ImportedTextCaps::shorten(input, c.limit), longer) << c.name;
        EXPECT_EQ(input, expected) << c.name;
        EXPECT_LE(ImportedTextCaps::utf16Length(input), c.limit) << c.name;
    }
}

TEST(ImportedTextCaps, EveryOverLongFieldOfEveryImporterIsShortenedWithItsWarning) {
    using Read = std::function<std::string(const Recipe&)>;
    struct Field {
        const char* name;
        std::function<void(nlohmann::json&, const std::string&)> put;
        Read read;
        std::size_t cap;
        std::string warning;
    };
    const Field fields[] = {
        {"name", [](nlohmann::json& j, const std::string& v) { j["name"] = v; },
         [](const Recipe& r) { return r.title.str(); }, line, "The recipe name was shortened to 2,000 characters."},
        {"description", [](nlohmann::json& j, const std::string& v) { j["description"] = v; },
         [](const Recipe& r) { return r.summary->str(); }, text, "The description was shortened to 20,000 characters."},
        {"author",
         [](nlohmann::json& j, const std::string& v) {
             j["author"] = {{"name", v}};
         },
         [](const Recipe& r) { return r.author->str(); }, line, "The author was shortened to 2,000 characters."},
        {"yield", [](nlohmann::json& j, const std::string& v) { j["recipeYield"] = v; },
         [](const Recipe& r) { return r.yield->str(); }, line, "The yield was shortened to 2,000 characters."},
        {"category",
         [](nlohmann::json& j, const std::string& v) {
             j["recipeCategory"] = {"Tart", v};
         },
         [](const Recipe& r) { return r.categories.at(1).str(); }, line,
         "Category 2 was shortened to 2,000 characters."},
        {"cuisine", [](nlohmann::json& j, const std::string& v) { j["recipeCuisine"] = {v}; },
         [](const Recipe& r) { return r.cuisines.at(0).str(); }, line, "Cuisine 1 was shortened to 2,000 characters."},
        {"keyword", [](nlohmann::json& j, const std::string& v) { j["keywords"] = "leek, " + v; },
         [](const Recipe& r) { return r.keywords.at(1).str(); }, line, "Keyword 2 was shortened to 2,000 characters."},
        {"ingredient",
         [](nlohmann::json& j, const std::string& v) {
             j["recipeIngredient"] = {"2 leeks", v};
         },
         [](const Recipe& r) { return r.ingredients.at(1).originalText.str(); }, line,
         "Ingredient 2 was shortened to 2,000 characters."},
        {"step",
         [](nlohmann::json& j, const std::string& v) {
             j["recipeInstructions"] = {"Slice.", v};
         },
         [](const Recipe& r) { return r.steps().at(1).text.str(); }, text,
         "Step 2 was shortened to 20,000 characters."},
        {"section title",
         [](nlohmann::json& j, const std::string& v) {
             j["recipeInstructions"] = {
                 {{"@type", "HowToSection"}, {"name", v}, {"itemListElement", {"Slice.", "Bake."}}}};
         },
         [](const Recipe& r) { return r.instructionSections.at(0).title->str(); }, line,
         "The title of method section 1 was shortened to 2,000 characters."},
    };
    // Each importer that reads JSON-LD: pasted, from a file, in a webpage.
    struct Importer {
        const char* name;
        std::function<RecipeImportDraft(const std::string&)> parse;
    };
    TemporaryFolder folder;
    const Importer importers[] = {
        {"JSON-LD", [](const std::string& s) { return RecipeJSONLDImporter::parse(s, std::nullopt); }},
        {"file", [&](const std::string& s) { return RecipeFileImporter::parse(folder.write("recipe.json", s)); }},
        {"webpage",
         [](const std::string& s) {
             return WebpageRecipeImporter::parseHTML(
                 "<html><script type=\"application/ld+json\">" + s + "</script></html>", std::nullopt);
         }},
    };
    for (const Importer& importer : importers) {
        for (const Field& field : fields) {
            for (const std::string* value : {&farOver, static_cast<const std::string*>(nullptr)}) {
                // A value just over the cap, and one far over it.
                const std::string source = value ? *value : longText(field.cap + 1, 'y');
                nlohmann::json recipe = baseRecipe();
                field.put(recipe, source);
                RecipeImportDraft draft = importer.parse(recipe.dump());
                const std::string shown = field.read(draft.recipe);
                const std::string where = std::string(importer.name) + " " + field.name;
                EXPECT_EQ(shown, source.substr(0, field.cap)) << where;
                auto found = messages(draft);
                EXPECT_EQ(std::count(found.begin(), found.end(), field.warning), 1) << where;
                for (const auto& message : found) EXPECT_LE(message.size(), line + 100) << where;
            }
        }
    }
}

TEST(ImportedTextCaps, PlainTextAndTextFilesAreCappedToo) {
    TemporaryFolder folder;
    const std::string pasted = longText(line + 5, 't') + "\nIngredients\n" + million + "\n2 leeks\nMethod\n" + million +
                               "\nBake.\n" + longText(text + 1, 's') + "\n";
    for (const RecipeImportDraft& draft :
         {PlainTextRecipeImporter::parse(pasted), RecipeFileImporter::parse(folder.write("recipe.txt", pasted))}) {
        const Recipe& recipe = draft.recipe;
        EXPECT_EQ(recipe.title.str(), longText(line, 't'));
        EXPECT_LE(recipe.slug.str().size(), 96u);
        ASSERT_EQ(recipe.ingredients.size(), 2u);
        EXPECT_EQ(recipe.ingredients[0].originalText.str(), std::string(line, 'm'));
        ASSERT_EQ(recipe.steps().size(), 3u);
        EXPECT_EQ(recipe.steps()[0].text.str(), std::string(text, 'm'));
        EXPECT_EQ(recipe.steps()[2].text.str(), longText(text, 's'));
        EXPECT_EQ(messages(draft), (std::vector<std::string>{"The recipe name was shortened to 2,000 characters.",
                                                             "Ingredient 1 was shortened to 2,000 characters.",
                                                             "Steps 1 and 3 were shortened to 20,000 characters."}));
    }
}

TEST(ImportedTextCaps, ManyShortenedItemsMakeOneWarning) {
    nlohmann::json recipe = baseRecipe();
    std::vector<std::string> steps(9, longText(text + 1));
    steps[2] = "Short.";
    recipe["recipeInstructions"] = steps;
    std::vector<std::string> keywords(30, longText(line + 1));
    recipe["keywords"] = keywords;
    RecipeImportDraft draft = RecipeJSONLDImporter::parse(recipe.dump(), std::nullopt);
    EXPECT_EQ(messages(draft),
              (std::vector<std::string>{"Keywords 1, 2, 3, 4, 5 and 25 more were shortened to 2,000 characters.",
                                        "Steps 1, 2, 4, 5, 6 and 3 more were shortened to 20,000 characters."}));
}

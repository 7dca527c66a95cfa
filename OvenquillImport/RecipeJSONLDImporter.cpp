/*
 * Finds the first object typed Recipe in a JSON document and turns its loosely typed members into
 * a recipe draft. Small readers take a pointer that may be null and accept the several shapes a
 * member can have, so a missing or odd member gives an empty result and not a failure. Values are
 * read first, then title and ingredient lines are capped, and only then are ingredients, slug and
 * warnings made from them. The parsed document must outlive the reading, since the readers work on
 * pointers into it.
 */
#include "OvenquillImport/RecipeJSONLDImporter.h"

#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/ImportedTextCaps.h"
#include "OvenquillImport/IngredientNormalizer.h"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace ovenquill {

namespace {

using json::Value;

// Stands in for an empty name in the title only; the slug has its own fallback, and the missing
// name is still reported as a warning.
constexpr std::string_view untitled = "Untitled Recipe";
constexpr std::string_view untitledSlug = "untitled-recipe";

// The member `key` of an object; nullptr when the value is no object or the
// member is missing.
const Value* member(const Value* object, std::string_view key) {
    // Accepting null lets calls be nested without checks between them. The result points into the
    // object and is valid only as long as the document.
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

// A number as text: whole values without a fraction ("4"), others in their
// shortest exact form ("4.5").
std::string numberText(const Value& v) {
    // Unsigned values are tested first because the signed test accepts them too, and one above the
    // signed 64-bit maximum would not fit the type used there.
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    double d = v.get<double>();
    // 4.0 gives "4". The bound of 1e15 keeps the cast within int64_t and within the range where a
    // double holds whole numbers exactly; from there on the shortest form is used, so 1e15 itself
    // gives "1e+15".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<int64_t>(d));
    }
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

// A text with its HTML character references decoded ("Kwame&#39;s"), as
// pages write them into their structured data.
std::string pageText(const Value& v) {
    return importtext::decodeHtmlCharacterReferences(v.get_ref<const std::string&>());
}

// A text, decoded and trimmed; a number (true and false count as 1 and 0) as
// its decimal text; nothing for anything else.
std::optional<std::string> string(const Value* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return trimmed(pageText(*v));
    if (v->is_boolean()) return std::string(v->get<bool>() ? "1" : "0");
    if (v->is_number()) return numberText(*v);
    return std::nullopt;
}

// The text exactly as written, for values that must stay untrimmed.
std::optional<std::string> rawString(const Value* v) {
    if (v && v->is_string()) return pageText(*v);
    return std::nullopt;
}

// Lets one value stand for a list of one: "Soup" and ["Soup"] give the same result. Empty texts
// and nested lists or objects are dropped; order and duplicates are kept.
std::vector<std::string> stringArray(const Value* v) {
    std::vector<std::string> out;
    if (auto s = string(v)) {
        if (!s->empty()) out.push_back(std::move(*s));
        return out;
    }
    if (v && v->is_array()) {
        for (const auto& element : *v) {
            if (element.is_array() || element.is_object()) continue;
            if (auto s = string(&element); s && !s->empty()) out.push_back(std::move(*s));
        }
    }
    return out;
}

// Splits at commas only when there is exactly one text: "soup, quick,,vegan" gives three keywords.
// With two or more texts the list is taken as already split, and a comma inside one of them stays.
std::vector<std::string> keywordArray(const Value* v) {
    std::vector<std::string> list = stringArray(v);
    if (list.size() != 1 || list.front().find(',') == std::string::npos) return list;
    std::vector<std::string> out;
    std::string_view whole = list.front();
    std::size_t start = 0;
    // When no comma is left, `comma` becomes the size and `start` ends one past it, which stops
    // the loop. A trailing comma gives one last empty piece, which is dropped.
    while (start <= whole.size()) {
        std::size_t comma = whole.find(',', start);
        if (comma == std::string_view::npos) comma = whole.size();
        // A piece of nothing but spaces is as empty as no piece.
        std::string_view piece = importtext::strippingAscii(whole.substr(start, comma - start), " \t");
        if (!piece.empty()) out.emplace_back(piece);
        start = comma + 1;
    }
    return out;
}

// The type may be a text or a list of texts, so ["Recipe", "NewsArticle"] counts.
bool isRecipeType(const Value* v) {
    if (!v) return false;
    if (v->is_string()) return importtext::equalsIgnoringCase(v->get_ref<const std::string&>(), "Recipe");
    if (!v->is_array()) return false;
    // The loop does not stop at a hit, because a later element that is no text still rules the
    // list out: ["Recipe", 5] is false.
    bool found = false;
    for (const auto& element : *v) {
        if (!element.is_string()) return false;  // only a list of texts counts
        found = found || importtext::equalsIgnoringCase(element.get_ref<const std::string&>(), "Recipe");
    }
    return found;
}

// Depth first; the first object typed Recipe wins. An object's "@graph" is
// searched before its other members. Depth is bounded by the JSON layer.
const Value* recipeObject(const Value& v) {
    if (v.is_object()) {
        // Tested before going deeper, so a recipe nested inside another one is never preferred to
        // the outer one.
        if (isRecipeType(member(&v, "@type"))) return &v;
        const Value* graph = member(&v, "@graph");
        if (graph) {
            if (const Value* hit = recipeObject(*graph)) return hit;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "@graph") continue;  // searched above; twice would double the work per level
            if (const Value* hit = recipeObject(*it)) return hit;
        }
        return nullptr;
    }
    if (v.is_array()) {
        for (const auto& element : v) {
            if (const Value* hit = recipeObject(element)) return hit;
        }
    }
    return nullptr;
}

// Accepts an object with a "url", a list mixing texts and such objects, or a single text.
// Candidates are collected first and resolved together below; order is kept.
std::vector<Url> imageURLs(const Value* v, const std::optional<Url>& base) {
    std::vector<std::string> candidates;
    if (v && v->is_object()) {
        if (auto s = string(member(v, "url"))) candidates.push_back(std::move(*s));
    } else if (v && v->is_array()) {
        for (const auto& element : *v) {
            auto s = element.is_object() ? string(member(&element, "url")) : string(&element);
            if (s) candidates.push_back(std::move(*s));
        }
    } else {
        candidates = stringArray(v);
    }
    // A page on the web may not point the program at local files or other
    // schemes: only its web addresses are kept.
    bool fromWeb = base && (base->scheme() == "http" || base->scheme() == "https");
    std::vector<Url> out;
    for (const auto& candidate : candidates) {
        // Resolving comes before the scheme test because a relative address has no scheme until it
        // takes that of the base. Candidates that do not resolve are skipped. When the base is a
        // file or absent, the scheme is not tested.
        auto url = importtext::resolveURL(candidate, base);
        if (!url) continue;
        if (fromWeb && url->scheme() != "http" && url->scheme() != "https") continue;
        out.push_back(std::move(*url));
    }
    return out;
}

// Each step gets its own random id, so two steps with the same text stay distinct.
InstructionStep makeStep(std::string text) {
    InstructionStep step;
    step.id = Uuid::random();
    step.text = Text(std::move(text));
    return step;
}

// The text of a step object: its "text", else its "name".
std::optional<std::string> stepText(const Value& object) {
    if (auto text = string(member(&object, "text"))) return text;
    return string(member(&object, "name"));
}

// Reads the steps inside one section. Anything but a list gives no steps, and elements that are
// neither text nor object are passed over, as are objects with neither "text" nor "name".
std::vector<InstructionStep> instructionSteps(const Value* v) {
    std::vector<InstructionStep> steps;
    if (!v || !v->is_array()) return steps;
    for (const auto& element : *v) {
        if (element.is_string()) {
            steps.push_back(makeStep(pageText(element)));
        } else if (element.is_object()) {
            if (auto text = stepText(element)) steps.push_back(makeStep(std::move(*text)));
        }
    }
    return steps;
}

// Handles instructions written as one text (one section with one step), as a list of steps, as a
// list of titled sections, or as a mix of the last two. Every section returned holds at least one
// step.
std::vector<InstructionSection> instructionSections(const Value* v) {
    std::vector<InstructionSection> sections;
    if (!v) return sections;
    if (auto text = rawString(v)) {
        InstructionSection section;
        section.id = Uuid::random();
        section.steps.push_back(makeStep(std::move(*text)));
        sections.push_back(std::move(section));
        return sections;
    }
    if (!v->is_array()) return sections;
    // Steps standing outside any section. They are gathered across the whole list and put into a
    // single untitled section.
    std::vector<InstructionStep> loose;
    for (const auto& element : *v) {
        if (element.is_string()) {
            loose.push_back(makeStep(pageText(element)));
        } else if (element.is_object()) {
            // A missing "@type" gives nothing, which compares unequal, so the element is then
            // tried as a plain step.
            if (string(member(&element, "@type")) == std::optional<std::string>("HowToSection")) {
                auto steps = instructionSteps(member(&element, "itemListElement"));
                // A section without steps is dropped together with its name, which keeps the rule
                // that no returned section is empty.
                if (steps.empty()) continue;
                InstructionSection section;
                section.id = Uuid::random();
                if (auto name = string(member(&element, "name"))) section.title = Text(std::move(*name));
                section.steps = std::move(steps);
                sections.push_back(std::move(section));
            } else if (auto text = stepText(element)) {
                loose.push_back(makeStep(std::move(*text)));
            }
        }
    }
    if (!loose.empty()) {
        InstructionSection section;
        section.id = Uuid::random();
        section.steps = std::move(loose);
        // Loose steps go in front of the titled sections, wherever they stood: "Preheat", a
        // section "Dough", "Serve" gives an untitled section with Preheat and Serve, then Dough.
        sections.insert(sections.begin(), std::move(section));
    }
    return sections;
}

// Without a readable value the time stays unset rather than becoming 0.
std::optional<int64_t> durationMinutes(const Value* v) {
    auto s = string(v);
    if (!s) return std::nullopt;
    return importtext::isoDurationMinutes(*s);
}

// Takes the list by value so that its strings can be moved out; a caller done with its list passes
// it with std::move.
std::vector<Text> texts(std::vector<std::string> list) {
    std::vector<Text> out;
    out.reserve(list.size());
    for (auto& s : list) out.emplace_back(std::move(s));
    return out;
}

}  // namespace

namespace {

// The document as written; when that is not JSON only because raw line breaks
// or tabs stand inside its strings, the document with those escaped.
Value parseAsPagesWriteIt(std::string_view text) {
    // Runs before the parse, so that the limit applies before any tree of values is built.
    limits::checkJsonValueCount(text);
    try {
        return json::parse(text);
    } catch (const json::DecodingError&) {
        std::string escaped = importtext::escapingControlCharactersInStrings(text);
        // Nothing was escaped, so a second parse would fail the same way; the first error is
        // passed on. If the second parse fails, its own error reaches the caller.
        if (escaped == text) throw;
        return json::parse(escaped);
    }
}

}  // namespace

RecipeImportDraft RecipeJSONLDImporter::parse(std::string_view text, const std::optional<Url>& sourceURL) {
    Value document = parseAsPagesWriteIt(text);
    // A lone text or number is valid JSON but can hold no recipe; it is reported as a malformed
    // document, apart from a well-formed one without a recipe.
    if (!document.is_object() && !document.is_array()) {
        throw json::DecodingError("", "its top level is neither an object nor an array");
    }
    const Value* found = recipeObject(document);
    if (!found) throw RecipeImportError::noRecipeFound();
    // Refers into `document`, which therefore has to stay in place until the draft is filled.
    const Value& object = *found;

    std::string name = trimmed(string(member(&object, "name")).value_or(""));
    std::vector<std::string> ingredientLines = stringArray(member(&object, "recipeIngredient"));
    std::vector<InstructionSection> sections = instructionSections(member(&object, "recipeInstructions"));
    // Texts longer than the editor takes are shortened before anything is
    // made from them.
    ImportedTextCaps caps;
    caps.capTitle(name);
    for (std::size_t i = 0; i < ingredientLines.size(); ++i) caps.capIngredientLine(ingredientLines[i], i + 1);

    RecipeImportDraft draft;
    // Warnings are added in a fixed order: missing name, missing ingredients, missing
    // instructions, unreadable ingredients, and last those of the caps.
    if (name.empty()) {
        draft.warnings.push_back(
            ImportWarning::make(ImportWarningCode::missingTitle, "The source does not contain a recipe name."));
    }
    if (ingredientLines.empty()) {
        draft.warnings.push_back(
            ImportWarning::make(ImportWarningCode::missingIngredients, "No recipe ingredients were found."));
    }
    bool anyStep = false;
    for (const auto& section : sections) anyStep = anyStep || !section.steps.empty();
    if (!anyStep) {
        draft.warnings.push_back(
            ImportWarning::make(ImportWarningCode::missingInstructions, "No recipe instructions were found."));
    }

    Recipe& recipe = draft.recipe;
    for (const auto& line : ingredientLines) recipe.ingredients.push_back(IngredientNormalizer::normalize(line));
    for (const auto& ingredient : recipe.ingredients) {
        // One warning for each line the normalizer could not read; the ingredient itself stays in
        // the recipe.
        if (ingredient.confidence == ParseConfidence::unparsed) {
            draft.warnings.push_back(ImportWarning::make(ImportWarningCode::ambiguousIngredient,
                                                         "Review ingredient: " + ingredient.originalText.str()));
        }
    }

    const Value* author = member(&object, "author");
    auto authorName = string(author);
    // An author may be a plain text or an object with a "name".
    if (!authorName && author && author->is_object()) authorName = string(member(author, "name"));

    std::vector<std::string> keywords = keywordArray(member(&object, "keywords"));
    // The keywords so far, case-folded: a page may hold hundreds of thousands
    // of keywords and diets, so each diet is looked up rather than compared
    // with every keyword.
    std::unordered_set<std::string> knownKeywords;
    for (const auto& keyword : keywords) knownKeywords.insert(importtext::caseFolded(keyword));
    for (const auto& diet : stringArray(member(&object, "suitableForDiet"))) {
        std::size_t slash = diet.rfind('/');
        // Diets are often written as an address whose last part is the name: one ending in
        // "/GlutenFreeDiet" gives "GlutenFree". Without a slash the whole text is used, and a
        // label of just "Diet" becomes empty and is skipped.
        std::string label = slash == std::string::npos ? diet : diet.substr(slash + 1);
        label = trimmed(importtext::replacingAll(label, "Diet", ""));
        if (label.empty()) continue;
        // The insertion reports whether the folded label is new, so one lookup drops diets that
        // repeat a keyword or an earlier diet, whatever their case. The label is moved only after
        // its folded copy was made. Repeats among the page's own keywords are left as they are.
        if (knownKeywords.insert(importtext::caseFolded(label)).second) keywords.push_back(std::move(label));
    }

    recipe.id = Uuid::random();
    recipe.title = Text(name.empty() ? std::string(untitled) : name);
    // Made from the name and not from the title, so an empty name leads to the fallback slug. For
    // this reason the line above copies the name instead of moving it.
    recipe.slug = Text(Slugifier::slug(name, untitledSlug));
    if (auto summary = string(member(&object, "description"))) recipe.summary = Text(std::move(*summary));
    if (authorName) recipe.author = Text(std::move(*authorName));
    const Value* yield = member(&object, "recipeYield");
    // A text or number is used directly, so 4 gives "4". From a list the first text that is not
    // empty is taken: ["4", "4 servings"] gives "4".
    if (auto y = string(yield)) {
        recipe.yield = Text(std::move(*y));
    } else if (auto list = stringArray(yield); !list.empty()) {
        recipe.yield = Text(std::move(list.front()));
    }
    recipe.times.preparationMinutes = durationMinutes(member(&object, "prepTime"));
    recipe.times.cookingMinutes = durationMinutes(member(&object, "cookTime"));
    recipe.categories = texts(stringArray(member(&object, "recipeCategory")));
    recipe.cuisines = texts(stringArray(member(&object, "recipeCuisine")));
    recipe.keywords = texts(std::move(keywords));
    // Moves the sections away, so the check for missing steps has to come earlier.
    recipe.instructionSections = std::move(sections);
    recipe.imageURLs = imageURLs(member(&object, "image"), sourceURL);
    // Comes after the fields above are filled, so that the caps see the finished recipe; their
    // warnings are collected after this last cap.
    caps.capRecipe(recipe);
    caps.addWarnings(draft.warnings);
    // A caller may replace this kind afterwards, as the file importer does.
    recipe.provenance.kind = ImportSourceKind::recipeJSONLD;
    recipe.provenance.sourceURL = sourceURL;
    recipe.provenance.importedAt = Date::now();
    draft.originalSource = std::string(text);
    return draft;
}

}  // namespace ovenquill

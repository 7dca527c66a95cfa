#pragma once

// The recipe a project films, and the values it is made of: ingredients with
// exact amounts, times, method sections and steps, the finished-dish photo and
// the record of where the recipe came from.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Rational.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

// ---------------------------------------------------------------------------
// Ingredients

// How far the parsed parts of an ingredient can be trusted.
enum class ParseConfidence { exact, likely, uncertain, unparsed };

template <>
struct EnumStrings<ParseConfidence> {
    static constexpr std::array table{
        std::pair{ParseConfidence::exact, std::string_view("exact")},
        std::pair{ParseConfidence::likely, std::string_view("likely")},
        std::pair{ParseConfidence::uncertain, std::string_view("uncertain")},
        std::pair{ParseConfidence::unparsed, std::string_view("unparsed")},
    };
};

// One line of the ingredient list: its text and its parsed parts. No rule ties
// the fields together; every combination has a display text.
struct Ingredient {
    Uuid id;
    Text originalText;
    std::optional<Rational> quantity;            // the amount, or the lower end of a range
    std::optional<Rational> quantityUpperBound;  // shown only together with quantity
    std::optional<Text> unit;
    std::optional<Text> originalUnit;  // the unit word as written; never displayed
    std::optional<Text> variety;
    Text name;
    std::optional<Text> preparation;
    std::optional<Text> note;
    std::optional<Text> group;  // a label only; list order is recipe order
    bool toTaste = false;
    bool asNeeded = false;
    ParseConfidence confidence = ParseConfidence::unparsed;

    // "1–2 tbsp olive oil", "1/2 cup flour, sifted", "salt to taste",
    // "1 1/2 red onions (about 300 g)"; originalText when that would be empty.
    std::string structuredDisplayText() const;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("originalText", self.originalText);
        visit("quantity", self.quantity, &Rational::readOptional);
        visit("quantityUpperBound", self.quantityUpperBound, &Rational::readOptional);
        visit("unit", self.unit);
        visit("originalUnit", self.originalUnit);
        visit("variety", self.variety);
        visit("name", self.name);
        visit("preparation", self.preparation);
        visit("note", self.note);
        visit("group", self.group);
        visit("toTaste", self.toTaste, json::orDefault<bool>(false));
        visit("asNeeded", self.asNeeded, json::orDefault<bool>(false));
        visit("confidence", self.confidence, json::orDefault<ParseConfidence>(ParseConfidence::unparsed));
    }

    friend bool operator==(const Ingredient&, const Ingredient&) = default;
};

// ---------------------------------------------------------------------------
// Recipe parts

// Preparation, cooking and additional time in whole minutes.
struct RecipeTimes {
    std::optional<int64_t> preparationMinutes;
    std::optional<int64_t> cookingMinutes;
    std::optional<int64_t> additionalMinutes;

    // The sum of the present values (a present 0 counts); absent when none is.
    // A sum beyond the 64-bit range is held at the nearest end of it.
    std::optional<int64_t> totalMinutes() const;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("preparationMinutes", self.preparationMinutes);
        visit("cookingMinutes", self.cookingMinutes);
        visit("additionalMinutes", self.additionalMinutes);
    }

    friend bool operator==(const RecipeTimes&, const RecipeTimes&) = default;
};

// One method step; shots of the filming plan refer to it by id.
struct InstructionStep {
    Uuid id;
    Text text;
    std::optional<int64_t> timerSeconds;
    std::optional<Text> temperature;
    std::optional<Text> equipment;
    std::optional<Text> imageRelativePath;  // package-relative path of the step's photo

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("text", self.text);
        visit("timerSeconds", self.timerSeconds);
        visit("temperature", self.temperature);
        visit("equipment", self.equipment);
        visit("imageRelativePath", self.imageRelativePath);
    }

    friend bool operator==(const InstructionStep&, const InstructionStep&) = default;
};

// A titled (or untitled) part of the method.
struct InstructionSection {
    Uuid id;
    std::optional<Text> title;
    std::vector<InstructionStep> steps;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("title", self.title);
        visit("steps", self.steps);
    }

    friend bool operator==(const InstructionSection&, const InstructionSection&) = default;
};

// What kind of source a recipe came from.
enum class ImportSourceKind { webpage, recipeJSONLD, plainText, localFile, migratedProject, manual };

template <>
struct EnumStrings<ImportSourceKind> {
    static constexpr std::array table{
        std::pair{ImportSourceKind::webpage, std::string_view("webpage")},
        std::pair{ImportSourceKind::recipeJSONLD, std::string_view("recipeJSONLD")},
        std::pair{ImportSourceKind::plainText, std::string_view("plainText")},
        std::pair{ImportSourceKind::localFile, std::string_view("localFile")},
        std::pair{ImportSourceKind::migratedProject, std::string_view("migratedProject")},
        std::pair{ImportSourceKind::manual, std::string_view("manual")},
    };
};

// The user's declaration of the right to use an imported recipe.
enum class ImportRightsBasis { ownedByUser, permissionOrLicence, personalReferenceOnly };

template <>
struct EnumStrings<ImportRightsBasis> {
    static constexpr std::array table{
        std::pair{ImportRightsBasis::ownedByUser, std::string_view("ownedByUser")},
        std::pair{ImportRightsBasis::permissionOrLicence, std::string_view("permissionOrLicence")},
        std::pair{ImportRightsBasis::personalReferenceOnly, std::string_view("personalReferenceOnly")},
    };
};

// The label of the choice: "I own this recipe and its media", ...
std::string_view displayName(ImportRightsBasis basis);

// Where a recipe came from.
struct RecipeProvenance {
    ImportSourceKind kind = ImportSourceKind::manual;
    std::optional<Url> sourceURL;
    Date importedAt;
    std::optional<Text> originalRelativePath;  // stored copy of the source, under "imports"
    std::optional<Text> originalSHA256;        // 64 lower-case hexadecimal digits
    std::optional<ImportRightsBasis> rightsBasis;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("kind", self.kind);
        visit("sourceURL", self.sourceURL);
        visit("importedAt", self.importedAt);
        visit("originalRelativePath", self.originalRelativePath);
        visit("originalSHA256", self.originalSHA256);
        visit("rightsBasis", self.rightsBasis);
    }

    friend bool operator==(const RecipeProvenance&, const RecipeProvenance&) = default;
};

// The finished-dish photo in the package with its framing.
struct RecipeImageAsset {
    Text relativePath;
    double focalPointX = 0.5;  // 0 = left edge, 1 = right edge
    double focalPointY = 0.5;  // 0 = top edge, 1 = bottom edge
    double zoom = 1;           // 1 = the picture just fills its frame

    RecipeImageAsset() = default;
    // Clamps the focal point to 0...1 (not a number gives 0) and the zoom to
    // 1...2.5 (not a number gives 1). Reading and field changes do not clamp.
    RecipeImageAsset(Text relativePath, double focalPointX, double focalPointY, double zoom);

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("relativePath", self.relativePath);
        visit("focalPointX", self.focalPointX);
        visit("focalPointY", self.focalPointY);
        visit("zoom", self.zoom);
    }

    friend bool operator==(const RecipeImageAsset&, const RecipeImageAsset&) = default;
};

// ---------------------------------------------------------------------------
// Recipe

struct Recipe {
    Uuid id;
    Text title;
    Text slug;
    std::optional<Text> summary;
    std::optional<Text> author;
    std::optional<Text> yield;
    RecipeTimes times;
    std::vector<Text> categories;
    std::vector<Text> cuisines;
    std::vector<Text> keywords;
    std::vector<Ingredient> ingredients;
    std::vector<InstructionSection> instructionSections;
    std::vector<Url> imageURLs;
    std::optional<RecipeImageAsset> featuredImage;
    RecipeProvenance provenance;

    // Every section's steps, sections in order and steps in order within each.
    std::vector<InstructionStep> steps() const;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("title", self.title);
        visit("slug", self.slug);
        visit("summary", self.summary);
        visit("author", self.author);
        visit("yield", self.yield);
        visit("times", self.times);
        visit("categories", self.categories);
        visit("cuisines", self.cuisines);
        visit("keywords", self.keywords);
        visit("ingredients", self.ingredients);
        visit("instructionSections", self.instructionSections);
        visit("imageURLs", self.imageURLs);
        visit("featuredImage", self.featuredImage);
        visit("provenance", self.provenance);
    }

    // Every field, in declaration order.
    friend bool operator==(const Recipe&, const Recipe&) = default;
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::Ingredient> {
    std::size_t operator()(const ovenquill::Ingredient& ingredient) const noexcept;
};

template <>
struct std::hash<ovenquill::Recipe> {
    std::size_t operator()(const ovenquill::Recipe& recipe) const noexcept;
};

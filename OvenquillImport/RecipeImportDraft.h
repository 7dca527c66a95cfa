#pragma once

// What every recipe importer returns (a draft: the recipe, the problems found
// while reading the source, and the source text) and how an import fails.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Uuid.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

// The kind of problem an import warning reports.
enum class ImportWarningCode {
    missingTitle,
    missingIngredients,
    missingInstructions,
    ambiguousIngredient,
    unsupportedField,
    malformedSource,
};

template <>
struct EnumStrings<ImportWarningCode> {
    static constexpr std::array table{
        std::pair{ImportWarningCode::missingTitle, std::string_view("missingTitle")},
        std::pair{ImportWarningCode::missingIngredients, std::string_view("missingIngredients")},
        std::pair{ImportWarningCode::missingInstructions, std::string_view("missingInstructions")},
        std::pair{ImportWarningCode::ambiguousIngredient, std::string_view("ambiguousIngredient")},
        std::pair{ImportWarningCode::unsupportedField, std::string_view("unsupportedField")},
        std::pair{ImportWarningCode::malformedSource, std::string_view("malformedSource")},
    };
};

// One problem found while reading a source, shown to the user for review.
struct ImportWarning {
    Uuid id;
    ImportWarningCode code = ImportWarningCode::malformedSource;
    Text message;

    // A warning with a new random id.
    static ImportWarning make(ImportWarningCode code, std::string message);

    // {"code": ..., "id": ..., "message": ...}; all three required.
    static ImportWarning fromJson(const json::ObjectReader& reader);
    void toJson(json::ObjectWriter& writer) const;

    friend bool operator==(const ImportWarning&, const ImportWarning&) = default;
};

// An imported recipe ready to be placed in a project.
struct RecipeImportDraft {
    // A new id, its slug and its provenance already filled in.
    Recipe recipe;
    // In the order they were raised.
    std::vector<ImportWarning> warnings;
    // The text that was parsed: the pasted text, the file's decoded text or
    // the whole decoded webpage.
    std::string originalSource;
};

// A source that could not be read or holds no recipe at all.
class RecipeImportError : public std::runtime_error {
public:
    enum class Kind { unreadableFile, unsupportedFileType, HTTPFailure, noRecipeFound, invalidURL, responseTooLarge };

    // "The file could not be read: " + the file name.
    static RecipeImportError unreadableFile(const std::filesystem::path& file);
    // "The ." + the extension as written + " file type is not supported."
    static RecipeImportError unsupportedFileType(std::string extension);
    // "The webpage returned HTTP status " + the code + "."
    static RecipeImportError HTTPFailure(long statusCode);
    static RecipeImportError noRecipeFound();
    static RecipeImportError invalidURL();
    static RecipeImportError responseTooLarge();

    Kind kind() const { return kind_; }
    // The text shown to the user (the same as what()).
    std::string errorDescription() const { return what(); }

    // Payloads: set only for their kind.
    const std::filesystem::path& file() const { return file_; }
    const std::string& fileExtension() const { return extension_; }
    long statusCode() const { return statusCode_; }

private:
    RecipeImportError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

    Kind kind_;
    std::filesystem::path file_;
    std::string extension_;
    long statusCode_ = 0;
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::ImportWarning> {
    std::size_t operator()(const ovenquill::ImportWarning& warning) const noexcept;
};

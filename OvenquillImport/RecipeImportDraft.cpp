/*
 * Builds and stores import warnings, and builds import errors with their user-facing text. The
 * error constructor is private, so each error comes from a factory that pairs a kind with its
 * message and then fills in the payload belonging to that kind. Payloads of other kinds keep their
 * empty or zero defaults.
 */
#include "OvenquillImport/RecipeImportDraft.h"

#include "OvenquillCore/ShownName.h"

namespace ovenquill {

ImportWarning ImportWarning::make(ImportWarningCode code, std::string message) {
    return ImportWarning{Uuid::random(), code, Text(std::move(message))};
}

// Reads back the three members toJson writes; the names in both must stay the same, or stored
// warnings can no longer be read.
ImportWarning ImportWarning::fromJson(const json::ObjectReader& reader) {
    ImportWarning w;
    w.id = reader.required<Uuid>("id");
    w.code = reader.required<ImportWarningCode>("code");
    w.message = reader.required<Text>("message");
    return w;
}

void ImportWarning::toJson(json::ObjectWriter& writer) const {
    writer.set("id", id);
    writer.set("code", code);
    writer.set("message", message);
}

namespace {

// The last component of a path, as a file address names it: a folder given
// with a trailing slash is still named ("/recipes/soups/" gives "soups").
std::string lastPathComponent(const std::filesystem::path& file) {
    std::string text = file.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Without a slash the whole text is the name.
    auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

RecipeImportError RecipeImportError::unreadableFile(const std::filesystem::path& file) {
    // The message names only the last component, while the payload keeps the full path for
    // callers.
    RecipeImportError e(Kind::unreadableFile, "The file could not be read: " + shownName(lastPathComponent(file)));
    e.file_ = file;
    return e;
}

RecipeImportError RecipeImportError::unsupportedFileType(std::string extension) {
    // The message must be built before the extension is moved into the payload below.
    RecipeImportError e(Kind::unsupportedFileType, "The ." + shownName(extension) + " file type is not supported.");
    e.extension_ = std::move(extension);
    return e;
}

RecipeImportError RecipeImportError::HTTPFailure(long statusCode) {
    // The code goes into the message and the payload alike, so callers need not read it out of the
    // text.
    RecipeImportError e(Kind::HTTPFailure, "The webpage returned HTTP status " + std::to_string(statusCode) + ".");
    e.statusCode_ = statusCode;
    return e;
}

RecipeImportError RecipeImportError::noRecipeFound() {
    return RecipeImportError(Kind::noRecipeFound,
                             "This page does not contain structured recipe data that Brasswick Studio can import.");
}

RecipeImportError RecipeImportError::invalidURL() {
    return RecipeImportError(Kind::invalidURL,
                             "Enter a valid recipe webpage address, such as example.com/recipes/recipe-name.");
}

RecipeImportError RecipeImportError::responseTooLarge() {
    return RecipeImportError(Kind::responseTooLarge, "The webpage exceeded the safe import size limit.");
}

}  // namespace ovenquill

// Mixes the same three fields that the defaulted operator== compares, so equal warnings hash
// alike. Multiplying by 31 between fields makes their order count. A field added to the struct may
// be left out here without breaking that rule, but a field left out of the comparison must not be
// hashed.
std::size_t std::hash<ovenquill::ImportWarning>::operator()(const ovenquill::ImportWarning& warning) const noexcept {
    std::size_t h = std::hash<ovenquill::Uuid>{}(warning.id);
    h = h * 31 + static_cast<std::size_t>(warning.code);
    h = h * 31 + std::hash<ovenquill::Text>{}(warning.message);
    return h;
}

/*
 * Loads a file within the size limit, decodes it and picks a parser by the lower-cased extension.
 * Reading comes first, so a file that is both unreadable and of an unsupported type is reported as
 * unreadable. The parser's draft is passed on with only its provenance kind replaced.
 */
#include "OvenquillImport/RecipeFileImporter.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"
#include "OvenquillImport/RecipeJSONLDImporter.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <optional>
#include <string>

namespace ovenquill {

namespace {

// The whole file, or nothing when it is not a readable regular file within
// the size limit (refused before reading). A named pipe or a device cannot
// hold the caller.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    try {
        return readWholeFile(file, maxBytes);
    } catch (const std::filesystem::filesystem_error&) {
        // Only filesystem errors become "nothing"; other exceptions pass through to the caller.
        return std::nullopt;
    }
}

}  // namespace

RecipeImportDraft RecipeFileImporter::parse(const std::filesystem::path& file) {
    auto bytes = readRegularFile(file, maximumFileBytes);
    if (!bytes) throw RecipeImportError::unreadableFile(file);
    std::string text = importtext::decodeUtf8Lossy(*bytes);
    // Frees the raw bytes before parsing, so that a large file is not held twice.
    bytes.reset();

    std::string extension = file.extension().string();
    // "Soup.JSON" gives "JSON" here and "json" below; the error keeps the spelling as written. A
    // file named just ".json" has no extension for std::filesystem and is refused.
    if (!extension.empty()) extension.erase(0, 1);  // the leading "."
    std::string kind = importtext::lowercased(extension);

    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // With an error code `absolute` does not throw; on failure the path is used as given.
    Url address = importtext::fileURL(error ? file : absolute);

    RecipeImportDraft draft;
    if (kind == "json" || kind == "jsonld") {
        draft = RecipeJSONLDImporter::parse(text, address);
    } else if (kind == "html" || kind == "htm") {
        draft = WebpageRecipeImporter::parseHTML(text, address);
    } else if (kind == "txt" || kind == "md" || kind == "markdown") {
        draft = PlainTextRecipeImporter::parse(text);
    } else {
        throw RecipeImportError::unsupportedFileType(extension);
    }
    // Replaces the kind the chosen parser has set, so this must come after the parse.
    draft.recipe.provenance.kind = ImportSourceKind::localFile;
    return draft;
}

}  // namespace ovenquill

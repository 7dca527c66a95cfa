#pragma once

// Reads a local recipe file and hands its text to the importer its extension
// names: json and jsonld to the JSON-LD importer, html and htm to the webpage
// parser, txt, md and markdown to the plain-text importer.

#include "OvenquillImport/RecipeImportDraft.h"

#include <cstdint>
#include <filesystem>

namespace ovenquill {

class RecipeFileImporter {
public:
    // A larger file is not read: no recipe file comes near it, and reading a
    // huge file picked by mistake would exhaust memory.
    static constexpr std::uintmax_t maximumFileBytes = 20'000'000;

    // Throws RecipeImportError::unreadableFile (also for anything but a
    // regular file, or a file over the size limit), unsupportedFileType, and
    // whatever the JSON-LD importer or the webpage parser throws. The draft's
    // provenance kind is `localFile`.
    static RecipeImportDraft parse(const std::filesystem::path& file);
};

}  // namespace ovenquill

/*
 * Loads the application's own presets from a resources folder and refuses one with validation
 * errors. Both load overloads end in loadOne, which finds the file, reads it under a size limit,
 * decodes it and validates it, in that order. Failures leave as exceptions; none is caught here.
 */
#include "OvenquillPresets/IncludedPresets.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillPresets/LocalPresetStore.h"
#include "OvenquillPresets/PresetValidation.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

IncludedPresetError IncludedPresetError::invalidPreset(std::string name, std::vector<std::string> messages) {
    // The text must be complete before name and messages are moved into the exception below.
    std::string text = "Included preset " + name + " is invalid: ";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i) text += "; ";
        text += messages[i];
    }
    return IncludedPresetError(std::move(name), std::move(messages), text);
}

std::vector<VisualPreset> IncludedPresets::load() { return load(presetsResourceFolder()); }

std::vector<VisualPreset> IncludedPresets::load(const fs::path& presetsFolder) {
    std::vector<VisualPreset> presets;
    presets.reserve(names.size());
    // A throw here discards the presets already read, so the caller gets the full list or none.
    for (std::string_view name : names) presets.push_back(loadOne(name, presetsFolder));
    return presets;
}

VisualPreset IncludedPresets::loadOne(std::string_view name, const fs::path& presetsFolder) {
    std::string fileName = std::string(name) + "." + std::string(LocalPresetStore::fileExtension);
    fs::path file = presetsFolder / "Included" / fileName;
    // With an error code, a missing file yields false instead of throwing, so the top-level folder
    // can still be tried.
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        file = presetsFolder / fileName;
        if (!fs::is_regular_file(file, error)) {
            // Both places were tried, but the exception names only the path in "Included".
            throw fs::filesystem_error("included preset not found", presetsFolder / "Included" / fileName,
                                       std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
    std::string bytes = readWholeFile(file, LocalPresetStore::maximumFileSize);
    VisualPreset preset = limits::decodeDocument<VisualPreset>(bytes);
    auto errors = errorIssues(PresetValidator::validate(preset));
    if (!errors.empty()) {
        std::vector<std::string> messages;
        messages.reserve(errors.size());
        for (const auto& issue : errors) messages.push_back(issue.message.str());
        throw IncludedPresetError::invalidPreset(std::string(name), std::move(messages));
    }
    return preset;
}

}  // namespace ovenquill

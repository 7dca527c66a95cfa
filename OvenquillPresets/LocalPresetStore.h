#pragma once

// Preset files the user installs: one .ovenquillpreset JSON file per preset,
// in a folder the caller chooses. Nothing is cached; every call reads the file
// system afresh.

#include "OvenquillPresets/Preset.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class LocalPresetStoreError : public std::runtime_error {
public:
    enum class Kind {
        invalidPreset,
        unsupportedFile,
        fileTooLarge,
        includedIdentifier,
        unusableIdentifier,
        fileNameTaken,
    };

    // One entry per error-severity issue: its path, ": " and its message.
    static LocalPresetStoreError invalidPreset(std::vector<std::string> entries);
    static LocalPresetStoreError unsupportedFile();
    static LocalPresetStoreError fileTooLarge();
    static LocalPresetStoreError includedIdentifier();
    // The identifier would make a hidden file, or a file name too long for
    // the file system.
    static LocalPresetStoreError unusableIdentifier();
    // Another installed preset, with a different identifier, already has the
    // file name this identifier maps to.
    static LocalPresetStoreError fileNameTaken();

    Kind kind() const { return kind_; }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    LocalPresetStoreError(Kind kind, std::vector<std::string> entries, const std::string& message)
        : std::runtime_error(message), kind_(kind), entries_(std::move(entries)) {}
    Kind kind_;
    std::vector<std::string> entries_;
};

class LocalPresetStore {
public:
    static constexpr std::string_view fileExtension = "ovenquillpreset";
    static constexpr std::uintmax_t maximumFileSize = 96'000'000;
    static constexpr std::string_view reservedIdentifierPrefix = "com.ovenquill.included.";

    // The valid presets found directly in the folder (hidden files skipped),
    // sorted by name as a file manager sorts (case ignored, digit runs by
    // value). Files that fail for any reason are skipped, and a folder that
    // cannot be listed gives an empty list. Temporary files that interrupted
    // installs left in the folder are removed first. Never throws.
    static std::vector<VisualPreset> loadInstalled(const std::filesystem::path& folder);

    // Reads and validates a preset file without writing anything. Throws
    // LocalPresetStoreError, std::filesystem::filesystem_error or
    // json::DecodingError. `maximumSize` is the size cap in bytes (the
    // program always uses maximumFileSize).
    static VisualPreset inspect(const std::filesystem::path& file, std::uintmax_t maximumSize = maximumFileSize);

    // Reads and validates the file, then writes the preset, re-encoded, into
    // the folder (made when missing) as safeFilename(id) + ".ovenquillpreset",
    // atomically, replacing an earlier install of the same preset. Nothing is
    // written when a check fails.
    static VisualPreset install(const std::filesystem::path& source, const std::filesystem::path& folder);

    // The identifier as a file-name stem: letters and numbers of any script,
    // "." and "-" are kept, every other code point becomes "-".
    static std::string safeFilename(std::string_view id);

    // The default folder of installed presets: "Brasswick Studio/Presets" in
    // the user's data folder ($XDG_DATA_HOME, else ~/.local/share, else the
    // temporary folder). Nothing is created.
    static std::filesystem::path defaultFolder();

private:
    static VisualPreset decodePreset(const std::filesystem::path& file, std::uintmax_t maximumSize = maximumFileSize);
};

}  // namespace ovenquill

#pragma once

// The three presets that ship with the application. They are always loaded,
// and all of them must be valid.

#include "OvenquillPresets/Preset.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class IncludedPresetError : public std::runtime_error {
public:
    enum class Kind { invalidPreset };

    // `messages` holds the message of every error-severity issue, in order.
    static IncludedPresetError invalidPreset(std::string name, std::vector<std::string> messages);

    Kind kind() const { return Kind::invalidPreset; }
    const std::string& name() const { return name_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    IncludedPresetError(std::string name, std::vector<std::string> messages, const std::string& text)
        : std::runtime_error(text), name_(std::move(name)), messages_(std::move(messages)) {}
    std::string name_;
    std::vector<std::string> messages_;
};

class IncludedPresets {
public:
    // The included presets' file names (without extension), in the order
    // they are listed. The first is the default of a new project.
    static constexpr std::array<std::string_view, 3> names{"editorial-light", "studio-dark", "warm-table"};

    // The three presets in the order of `names`, from the application's
    // presets resources. Each is "<name>.ovenquillpreset" in the "Included"
    // subfolder of the presets folder, or at its top level. The first failure
    // ends the load: std::filesystem::filesystem_error for a missing or
    // unreadable file, json::DecodingError for a document that cannot be read,
    // IncludedPresetError for a preset with errors.
    static std::vector<VisualPreset> load();

    // The same, from the given presets folder.
    static std::vector<VisualPreset> load(const std::filesystem::path& presetsFolder);

    // One included preset by its name, with the failures of load().
    static VisualPreset loadOne(std::string_view name, const std::filesystem::path& presetsFolder);
};

}  // namespace ovenquill

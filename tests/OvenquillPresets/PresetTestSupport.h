/*
 * Gives the preset tests a valid sample preset, a scratch folder that deletes itself, and helpers
 * to write and read whole files. Tests start from the sample and alter single fields, so an issue
 * reported afterwards comes from that alteration.
 */
#pragma once

#include "OvenquillPresets/Preset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace ovenquill::testing {

// A sound version-1 preset without branding or creator layout.
inline VisualPreset soundPreset(std::string id = "com.example.sunday", std::string name = "Sunday Roast") {
    std::vector<AspectLayout> layouts;
    // Adds one layout per aspect in enum order; tests that index into layouts depend on that
    // order.
    for (VideoAspect aspect : enumCases<VideoAspect>()) layouts.push_back(AspectLayout{aspect, 0.06, 0.08, 0.8, 0.1});
    return VisualPreset(1, Text(std::move(id)), "2.1.0", Text(std::move(name)), "Warm browns for slow cooking.",
                        PresetColorPalette{"#2B1D14", "#FFF6E9", "#D9822B", "#8C7B6B"},
                        PresetTypography{"Lato", "Lato", 700, 400}, std::nullopt, std::move(layouts),
                        PresetTransition::dissolve, 0.5, 3, 3, "Thanks for cooking {{recipe.title}}.");
}

// A folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "ovenquill-presets-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        // Taking an error code keeps the destructor from throwing when removal fails.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    // A copy would delete the same folder a second time.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes missing parent folders and replaces existing content.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace ovenquill::testing

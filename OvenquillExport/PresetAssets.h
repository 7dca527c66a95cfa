#pragma once

// Artwork and fonts of presets and of a project's slide designs.
//
// Preset artwork is a path relative to a search root: the folder named by
// OVENQUILL_PRESET_ASSET_ROOT (read on every call), then the application's
// resources folder. Project artwork and fonts are package-relative paths,
// resolved by the package store's safe-path rule. Nothing here throws: a
// refused, missing or unreadable file gives no image, and the caller draws
// its fallback. Only PNG and JPEG files of at most 8192 pixels a side and
// 40 megapixels are decoded.

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

inline constexpr const char* presetAssetRootVariable = "OVENQUILL_PRESET_ASSET_ROOT";

class PresetAssets {
public:
    PresetAssets() = delete;

    // The search roots for preset artwork, in order.
    static std::vector<std::filesystem::path> searchRoots();

    // Whether a preset asset path may be looked up at all: not empty, not
    // starting with "/", without ".." anywhere, "://", a backslash or NUL.
    static bool isSafePresetPath(const std::string& relativePath);

    static std::optional<QImage> presetImage(const std::optional<std::string>& relativePath);
    static std::optional<QImage> projectImage(const std::optional<std::string>& relativePath,
                                              const std::optional<std::filesystem::path>& projectPackage);

    // Reads an image file (PNG or JPEG within the limits above) as a
    // premultiplied ARGB image; nothing for any other file.
    static std::optional<QImage> readImage(const std::filesystem::path& file);
    // The same for image bytes held in memory.
    static std::optional<QImage> decodeImage(const QByteArray& bytes);

    // Registers the font files of the search roots' "Fonts" folders (once
    // per folder and process).
    static void registerPresetFonts();
    // Registers a font file of the project package (the kinds
    // PresetFonts::registerFile takes).
    static void registerProjectFont(const std::optional<std::string>& relativePath,
                                    const std::optional<std::filesystem::path>& projectPackage);

    // Checks preset artwork before a render: every asset path the preset's
    // branding names that exists under a root must be a readable image
    // within the limits. Returns the message of the first problem, or
    // nothing. Missing files are not a problem (they fall back).
    static std::optional<std::string> checkArtwork(const std::vector<std::string>& relativePaths);
};

}  // namespace ovenquill

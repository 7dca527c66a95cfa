#pragma once

// Checks of a decoded visual preset, and the footer band every preset draws
// under the picture.

#include "OvenquillPresets/PresetValidationIssue.h"

#include <string>
#include <vector>

namespace ovenquill {

struct VisualPreset;

// The issues of severity error, in their order.
std::vector<PresetValidationIssue> errorIssues(const std::vector<PresetValidationIssue>& issues);

class PresetValidator {
public:
    // Every problem of the preset, in the order of the checks; empty when the
    // preset is sound. Never throws; the creator layout's own issues come last.
    static std::vector<PresetValidationIssue> validate(const VisualPreset& preset);

    // True when a branding asset path may be used: not empty, not absolute,
    // without "..", "://", a backslash or a NUL character.
    static bool isSafeAssetPath(std::string_view path);
};

// The footer band at the bottom of a rendered frame and the picture above it.
// Heights are pixels of the rendered frame (1920 for 9:16).
class PresetRenderLayout {
public:
    static double footerHeight(const VisualPreset& preset, double renderHeight);
    static double pictureHeight(const VisualPreset& preset, double renderHeight);
    static double pictureHeightFraction(const VisualPreset& preset, double renderHeight);
};

}  // namespace ovenquill

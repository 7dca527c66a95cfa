#pragma once

// The visual preset: one complete look for the rendered recipe videos, stored
// as one JSON document (an included preset or a .ovenquillpreset file).
//
// Reading is strict: a missing or null required key, a value of the wrong
// JSON kind or an unknown enumeration text makes the whole document
// unreadable (json::DecodingError). Unknown keys are ignored and not written
// back; absent optionals are left out when writing. Decoding checks only the
// form; PresetValidator checks the values.

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"
#include "OvenquillPresets/CreativePresetLayout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ovenquill {

// The id that marks the signature preset, whose footer band is larger.
inline constexpr std::string_view signaturePresetID = "com.marrowby.signature";

// Four colours, each "#RRGGBB" or "#RRGGBBAA" (see HexColor).
struct PresetColorPalette {
    Text background;
    Text foreground;
    Text accent;
    Text muted;

    static PresetColorPalette fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PresetColorPalette&, const PresetColorPalette&) = default;
};

// Font names are looked up by name, then among the font files that come with
// the presets. Weights use the CSS scale: 100 (thin) to 900 (black), 400 is
// regular and 700 bold.
struct PresetTypography {
    Text titleFont;
    Text bodyFont;
    int64_t titleWeight = 0;
    int64_t bodyWeight = 0;

    static PresetTypography fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PresetTypography&, const PresetTypography&) = default;
};

// Brand texts and artwork. The six asset fields are paths relative to the
// folder of preset artwork.
struct PresetBranding {
    Text brandName;
    std::optional<Text> tagline;
    std::optional<Text> logoAsset;
    std::optional<Text> splashBackgroundAsset;
    std::optional<Text> frameOverlayAsset;
    std::optional<Text> ornamentalDividerAsset;
    std::optional<Text> stepMedallionAsset;
    std::optional<Text> lowerThirdPanelAsset;
    std::optional<Text> websiteAddress;
    std::optional<Text> slogan;

    static PresetBranding fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PresetBranding&, const PresetBranding&) = default;
};

// The safe-area layout of one output aspect; every value is a fraction from
// 0 to 1.
struct AspectLayout {
    VideoAspect aspect{};
    double horizontalSafeMargin = 0;
    double verticalSafeMargin = 0;
    double titleMaximumWidth = 0;
    double captionBottomOffset = 0;

    static AspectLayout fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const AspectLayout&, const AspectLayout&) = default;
};

// The preset's default join between shots.
enum class PresetTransition { cut, dissolve, dipToColour, slide };

template <>
struct EnumStrings<PresetTransition> {
    static constexpr std::array table{
        std::pair{PresetTransition::cut, std::string_view("cut")},
        std::pair{PresetTransition::dissolve, std::string_view("dissolve")},
        std::pair{PresetTransition::dipToColour, std::string_view("dipToColour")},
        std::pair{PresetTransition::slide, std::string_view("slide")},
    };
};

struct VisualPreset {
    // The creator layout; a preset without one is drawn by the built-in
    // overlays. Not a constructor argument: set it afterwards.
    std::optional<CreativePresetDocument> creativeLayout;
    int64_t formatVersion = 1;  // 1 without creator layout, 2 with one
    Text id;                    // stable reverse-DNS identifier
    Text version;
    Text name;
    Text summary;
    PresetColorPalette colors;
    PresetTypography typography;
    std::optional<PresetBranding> branding;
    std::vector<AspectLayout> layouts;  // one per output aspect, kept in the order written
    PresetTransition transition = PresetTransition::cut;
    double transitionDuration = 0;  // seconds, 0 to 2
    double introDuration = 0;       // seconds, 0 to 15
    double outroDuration = 0;       // seconds, 0 to 15
    Text outroTemplate;             // may use {{recipe.title}}, {{recipe.author}}, {{recipe.slug}}

    VisualPreset(int64_t formatVersion, Text id, Text version, Text name, Text summary, PresetColorPalette colors,
                 PresetTypography typography, std::optional<PresetBranding> branding, std::vector<AspectLayout> layouts,
                 PresetTransition transition, double transitionDuration, double introDuration, double outroDuration,
                 Text outroTemplate);

    bool isSignaturePreset() const { return id == Text(signaturePresetID); }

    static VisualPreset fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const VisualPreset&, const VisualPreset&) = default;
};

}  // namespace ovenquill

// Presets that compare equal hash alike: the hash covers the identity texts
// and the numbers that equality compares exactly.
template <>
struct std::hash<ovenquill::VisualPreset> {
    std::size_t operator()(const ovenquill::VisualPreset& p) const noexcept;
};

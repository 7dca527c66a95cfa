/*
 * Turns a visual preset into JSON and back, and hashes it. Each struct has a pair of functions
 * that use the same key names, so a key changed in one must change in the other, or a written
 * preset no longer reads back. VisualPreset sits on top: its palette, typography, branding and
 * layouts go through their own pairs. Values pass through unjudged; PresetValidator checks them
 * afterwards.
 */
#include "OvenquillPresets/Preset.h"

namespace ovenquill {

PresetColorPalette PresetColorPalette::fromJson(const json::ObjectReader& r) {
    // The braces fill the members by position, so this order must match the declaration in the
    // header. All four are Text: two swapped lines would still compile and exchange colours.
    return PresetColorPalette{
        r.required<Text>("background"),
        r.required<Text>("foreground"),
        r.required<Text>("accent"),
        r.required<Text>("muted"),
    };
}

void PresetColorPalette::toJson(json::ObjectWriter& w) const {
    w.set("background", background);
    w.set("foreground", foreground);
    w.set("accent", accent);
    w.set("muted", muted);
}

PresetTypography PresetTypography::fromJson(const json::ObjectReader& r) {
    return PresetTypography{
        r.required<Text>("titleFont"),
        r.required<Text>("bodyFont"),
        r.required<int64_t>("titleWeight"),
        r.required<int64_t>("bodyWeight"),
    };
}

void PresetTypography::toJson(json::ObjectWriter& w) const {
    w.set("titleFont", titleFont);
    w.set("bodyFont", bodyFont);
    w.set("titleWeight", titleWeight);
    w.set("bodyWeight", bodyWeight);
}

PresetBranding PresetBranding::fromJson(const json::ObjectReader& r) {
    // Positional again, and nine of the ten values are std::optional<Text>: a member moved in the
    // struct but not here could put the slogan into websiteAddress without a compiler error.
    return PresetBranding{
        r.required<Text>("brandName"),          r.optional<Text>("tagline"),
        r.optional<Text>("logoAsset"),          r.optional<Text>("splashBackgroundAsset"),
        r.optional<Text>("frameOverlayAsset"),  r.optional<Text>("ornamentalDividerAsset"),
        r.optional<Text>("stepMedallionAsset"), r.optional<Text>("lowerThirdPanelAsset"),
        r.optional<Text>("websiteAddress"),     r.optional<Text>("slogan"),
    };
}

void PresetBranding::toJson(json::ObjectWriter& w) const {
    w.set("brandName", brandName);
    w.set("tagline", tagline);
    w.set("logoAsset", logoAsset);
    w.set("splashBackgroundAsset", splashBackgroundAsset);
    w.set("frameOverlayAsset", frameOverlayAsset);
    w.set("ornamentalDividerAsset", ornamentalDividerAsset);
    w.set("stepMedallionAsset", stepMedallionAsset);
    w.set("lowerThirdPanelAsset", lowerThirdPanelAsset);
    w.set("websiteAddress", websiteAddress);
    w.set("slogan", slogan);
}

AspectLayout AspectLayout::fromJson(const json::ObjectReader& r) {
    return AspectLayout{
        r.required<VideoAspect>("aspect"),         r.required<double>("horizontalSafeMargin"),
        r.required<double>("verticalSafeMargin"),  r.required<double>("titleMaximumWidth"),
        r.required<double>("captionBottomOffset"),
    };
}

void AspectLayout::toJson(json::ObjectWriter& w) const {
    w.set("aspect", aspect);
    w.set("horizontalSafeMargin", horizontalSafeMargin);
    w.set("verticalSafeMargin", verticalSafeMargin);
    w.set("titleMaximumWidth", titleMaximumWidth);
    w.set("captionBottomOffset", captionBottomOffset);
}

// Texts, lists and nested structs are taken by value and moved in, so callers that pass moved
// values avoid copies. Inside the parentheses each name means the parameter, which hides the
// member. creativeLayout is not listed and starts empty.
VisualPreset::VisualPreset(int64_t formatVersion, Text id, Text version, Text name, Text summary,
                           PresetColorPalette colors, PresetTypography typography,
                           std::optional<PresetBranding> branding, std::vector<AspectLayout> layouts,
                           PresetTransition transition, double transitionDuration, double introDuration,
                           double outroDuration, Text outroTemplate)
    : formatVersion(formatVersion),
      id(std::move(id)),
      version(std::move(version)),
      name(std::move(name)),
      summary(std::move(summary)),
      colors(std::move(colors)),
      typography(std::move(typography)),
      branding(std::move(branding)),
      layouts(std::move(layouts)),
      transition(transition),
      transitionDuration(transitionDuration),
      introDuration(introDuration),
      outroDuration(outroDuration),
      outroTemplate(std::move(outroTemplate)) {}

VisualPreset VisualPreset::fromJson(const json::ObjectReader& r) {
    // Keys are read in declaration order; the first that cannot be read ends
    // decoding.
    auto creativeLayout = r.optional<CreativePresetDocument>("creativeLayout");
    // Separate locals fix the reading order. The evaluation order of function arguments is
    // unspecified, so reading inside the constructor call could change which of several faulty
    // keys ends decoding.
    auto formatVersion = r.required<int64_t>("formatVersion");
    auto id = r.required<Text>("id");
    auto version = r.required<Text>("version");
    auto name = r.required<Text>("name");
    auto summary = r.required<Text>("summary");
    auto colors = r.required<PresetColorPalette>("colors");
    auto typography = r.required<PresetTypography>("typography");
    auto branding = r.optional<PresetBranding>("branding");
    auto layouts = r.required<std::vector<AspectLayout>>("layouts");
    auto transition = r.required<PresetTransition>("transition");
    auto transitionDuration = r.required<double>("transitionDuration");
    auto introDuration = r.required<double>("introDuration");
    auto outroDuration = r.required<double>("outroDuration");
    auto outroTemplate = r.required<Text>("outroTemplate");
    VisualPreset preset(formatVersion, std::move(id), std::move(version), std::move(name), std::move(summary),
                        std::move(colors), std::move(typography), std::move(branding), std::move(layouts), transition,
                        transitionDuration, introDuration, outroDuration, std::move(outroTemplate));
    // Without this step a version 2 document would lose its creator layout here, and
    // PresetValidator would then report it under formatVersion.
    preset.creativeLayout = std::move(creativeLayout);
    return preset;
}

void VisualPreset::toJson(json::ObjectWriter& w) const {
    w.set("creativeLayout", creativeLayout);
    // Written as stored, not derived from creativeLayout, so code that adds or removes the layout
    // must also switch this number between 1 and 2.
    w.set("formatVersion", formatVersion);
    w.set("id", id);
    w.set("version", version);
    w.set("name", name);
    w.set("summary", summary);
    w.set("colors", colors);
    w.set("typography", typography);
    w.set("branding", branding);
    w.set("layouts", layouts);
    w.set("transition", transition);
    w.set("transitionDuration", transitionDuration);
    w.set("introDuration", introDuration);
    w.set("outroDuration", outroDuration);
    w.set("outroTemplate", outroTemplate);
}

}  // namespace ovenquill

std::size_t std::hash<ovenquill::VisualPreset>::operator()(const ovenquill::VisualPreset& p) const noexcept {
    std::size_t h = std::hash<ovenquill::Text>{}(p.id);
    // Folding shifted copies of the old value into each step makes the result depend on the order
    // of the calls, so exchanging version and name normally changes the hash.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<ovenquill::Text>{}(p.version));
    mix(std::hash<ovenquill::Text>{}(p.name));
    mix(std::hash<int64_t>{}(p.formatVersion));
    mix(static_cast<std::size_t>(p.transition));
    // Only the count goes in, and below only the presence of a creator layout. Presets that differ
    // just in margins or colours share a hash, and operator== tells them apart.
    mix(p.layouts.size());
    mix(p.creativeLayout.has_value() ? 1 : 0);
    return h;
}

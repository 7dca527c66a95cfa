#pragma once

// The project's visual style: which preset it uses and the project's own
// overrides of it (slide texts, switches, durations, slide designs and the
// recipe-wide transition).

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/VideoTransition.h"

#include <optional>

namespace ovenquill {

// The user's design of one title slide (intro or outro). The texts are
// optional; the four numbers are always present and are not limited here (the
// slide renderer clamps them).
struct BrandedSlideDesign {
    std::optional<Text> backgroundHex;  // "#RRGGBB"
    std::optional<Text> backgroundRelativePath;
    std::optional<Text> logoRelativePath;
    std::optional<Text> frameRelativePath;
    std::optional<Text> titleFontRelativePath;
    std::optional<Text> titleFontName;
    std::optional<Text> supportingFontRelativePath;
    std::optional<Text> supportingFontName;
    double logoScale = 1;
    double titleScale = 1;
    double contentOffsetX = 0;
    double contentOffsetY = 0;

    // The design handed to the slide editor for a slide without one: no texts,
    // both scales 1, both offsets 0.
    static BrandedSlideDesign neutral() { return BrandedSlideDesign{}; }

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("backgroundHex", self.backgroundHex);
        visit("backgroundRelativePath", self.backgroundRelativePath);
        visit("logoRelativePath", self.logoRelativePath);
        visit("frameRelativePath", self.frameRelativePath);
        visit("titleFontRelativePath", self.titleFontRelativePath);
        visit("titleFontName", self.titleFontName);
        visit("supportingFontRelativePath", self.supportingFontRelativePath);
        visit("supportingFontName", self.supportingFontName);
        visit("logoScale", self.logoScale);
        visit("titleScale", self.titleScale);
        visit("contentOffsetX", self.contentOffsetX);
        visit("contentOffsetY", self.contentOffsetY);
    }

    friend bool operator==(const BrandedSlideDesign&, const BrandedSlideDesign&) = default;
};

// The chosen preset and the project's deviations from it. Every field after
// the first three is an override: absent means the preset's own value.
struct StyleSelection {
    Text presetID;
    Text presetVersion;
    Text displayName;
    std::optional<Text> accentHexOverride;
    std::optional<Text> logoRelativePath;
    std::optional<Text> outroTextOverride;
    std::optional<bool> includeIntroSlide;  // absent: the slide is shown
    std::optional<Text> introTitleOverride;
    std::optional<Text> introSubtitleOverride;
    std::optional<double> introDurationOverride;
    std::optional<bool> includeOutroSlide;  // absent: the slide is shown
    std::optional<Text> outroSubtitleOverride;
    std::optional<double> outroDurationOverride;
    std::optional<BrandedSlideDesign> introDesign;
    std::optional<BrandedSlideDesign> outroDesign;
    // The transition between shots for the whole recipe; absent means the
    // preset's. Never themeDefault when written by the application, and the
    // duration is present exactly when the style is.
    std::optional<VideoTransitionStyle> transitionStyle;
    std::optional<double> transitionDuration;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("presetID", self.presetID);
        visit("presetVersion", self.presetVersion);
        visit("displayName", self.displayName);
        visit("accentHexOverride", self.accentHexOverride);
        visit("logoRelativePath", self.logoRelativePath);
        visit("outroTextOverride", self.outroTextOverride);
        visit("includeIntroSlide", self.includeIntroSlide);
        visit("introTitleOverride", self.introTitleOverride);
        visit("introSubtitleOverride", self.introSubtitleOverride);
        visit("introDurationOverride", self.introDurationOverride);
        visit("includeOutroSlide", self.includeOutroSlide);
        visit("outroSubtitleOverride", self.outroSubtitleOverride);
        visit("outroDurationOverride", self.outroDurationOverride);
        visit("introDesign", self.introDesign);
        visit("outroDesign", self.outroDesign);
        visit("transitionStyle", self.transitionStyle);
        visit("transitionDuration", self.transitionDuration);
    }

    friend bool operator==(const StyleSelection&, const StyleSelection&) = default;
};

}  // namespace ovenquill

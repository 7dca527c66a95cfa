#include "OvenquillCore/StyleSelection.h"

namespace ovenquill {

BrandedSlideDesign BrandedSlideDesign::fromJson(const json::ObjectReader& r) {
    BrandedSlideDesign d;
    d.backgroundHex = r.optional<Text>("backgroundHex");
    d.backgroundRelativePath = r.optional<Text>("backgroundRelativePath");
    d.logoRelativePath = r.optional<Text>("logoRelativePath");
    d.frameRelativePath = r.optional<Text>("frameRelativePath");
    d.titleFontRelativePath = r.optional<Text>("titleFontRelativePath");
    d.titleFontName = r.optional<Text>("titleFontName");
    d.supportingFontRelativePath = r.optional<Text>("supportingFontRelativePath");
    d.supportingFontName = r.optional<Text>("supportingFontName");
    d.logoScale = r.required<double>("logoScale");
    d.titleScale = r.required<double>("titleScale");
    d.contentOffsetX = r.required<double>("contentOffsetX");
    d.contentOffsetY = r.required<double>("contentOffsetY");
    return d;
}

void BrandedSlideDesign::toJson(json::ObjectWriter& w) const {
    w.set("backgroundHex", backgroundHex);
    w.set("backgroundRelativePath", backgroundRelativePath);
    w.set("logoRelativePath", logoRelativePath);
    w.set("frameRelativePath", frameRelativePath);
    w.set("titleFontRelativePath", titleFontRelativePath);
    w.set("titleFontName", titleFontName);
    w.set("supportingFontRelativePath", supportingFontRelativePath);
    w.set("supportingFontName", supportingFontName);
    w.set("logoScale", logoScale);
    w.set("titleScale", titleScale);
    w.set("contentOffsetX", contentOffsetX);
    w.set("contentOffsetY", contentOffsetY);
}

StyleSelection StyleSelection::fromJson(const json::ObjectReader& r) {
    StyleSelection s;
    s.presetID = r.required<Text>("presetID");
    s.presetVersion = r.required<Text>("presetVersion");
    s.displayName = r.required<Text>("displayName");
    s.accentHexOverride = r.optional<Text>("accentHexOverride");
    s.logoRelativePath = r.optional<Text>("logoRelativePath");
    s.outroTextOverride = r.optional<Text>("outroTextOverride");
    s.includeIntroSlide = r.optional<bool>("includeIntroSlide");
    s.introTitleOverride = r.optional<Text>("introTitleOverride");
    s.introSubtitleOverride = r.optional<Text>("introSubtitleOverride");
    s.introDurationOverride = r.optional<double>("introDurationOverride");
    s.includeOutroSlide = r.optional<bool>("includeOutroSlide");
    s.outroSubtitleOverride = r.optional<Text>("outroSubtitleOverride");
    s.outroDurationOverride = r.optional<double>("outroDurationOverride");
    s.introDesign = r.optional<BrandedSlideDesign>("introDesign");
    s.outroDesign = r.optional<BrandedSlideDesign>("outroDesign");
    s.transitionStyle = r.optional<VideoTransitionStyle>("transitionStyle");
    s.transitionDuration = r.optional<double>("transitionDuration");
    return s;
}

void StyleSelection::toJson(json::ObjectWriter& w) const {
    w.set("presetID", presetID);
    w.set("presetVersion", presetVersion);
    w.set("displayName", displayName);
    w.set("accentHexOverride", accentHexOverride);
    w.set("logoRelativePath", logoRelativePath);
    w.set("outroTextOverride", outroTextOverride);
    w.set("includeIntroSlide", includeIntroSlide);
    w.set("introTitleOverride", introTitleOverride);
    w.set("introSubtitleOverride", introSubtitleOverride);
    w.set("introDurationOverride", introDurationOverride);
    w.set("includeOutroSlide", includeOutroSlide);
    w.set("outroSubtitleOverride", outroSubtitleOverride);
    w.set("outroDurationOverride", outroDurationOverride);
    w.set("introDesign", introDesign);
    w.set("outroDesign", outroDesign);
    w.set("transitionStyle", transitionStyle);
    w.set("transitionDuration", transitionDuration);
}

}  // namespace ovenquill

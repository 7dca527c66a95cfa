/*
 * Resolves what an intro or outro slide shows: the value stored in the style when there is one,
 * otherwise a default taken from the preset or the recipe. The field accessors pick the intro or
 * outro member and return references into the caller's style, so setInclude and resetSlide edit
 * through them, while the functions that report a shown value read through them on a copy. An
 * absent optional means the slide follows the style; a stored empty text is a value of its own and
 * shows as empty. Nothing is saved and no state is kept between calls, so storing a change is left
 * to the caller.
 */
#include "OvenquillApp/Model/SlideRules.h"

#include "OvenquillApp/Platform/QtText.h"

#include "OvenquillExport/RenderPlanner.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

bool intro(BrandedSlideKind kind) { return kind == BrandedSlideKind::intro; }

}  // namespace

QString SlideRules::kindName(BrandedSlideKind kind) { return intro(kind) ? "intro" : "outro"; }

QString SlideRules::defaultTitle(const ProductionProject& project, const VisualPreset& preset, BrandedSlideKind kind) {
    if (intro(kind)) return qstr(project.recipe.title.str()).toUpper();
    if (preset.branding) {
        // Presence decides, not content: a website address that is stored but empty still wins
        // over the brand name.
        if (preset.branding->websiteAddress) return qstr(preset.branding->websiteAddress->str());
        return qstr(preset.branding->brandName.str());
    }
    return qstr(preset.name.str());
}

QString SlideRules::defaultSubtitle(const VisualPreset& preset, BrandedSlideKind kind) {
    if (!preset.branding) return {};
    // The slogan belongs to the outro alone; an intro goes straight on to the tagline even when
    // the branding has a slogan.
    if (!intro(kind) && preset.branding->slogan) return qstr(preset.branding->slogan->str());
    if (preset.branding->tagline) return qstr(preset.branding->tagline->str());
    return {};
}

std::optional<bool>& SlideRules::includeField(StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.includeIntroSlide : style.includeOutroSlide;
}
std::optional<Text>& SlideRules::titleField(StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.introTitleOverride : style.outroTextOverride;
}
std::optional<Text>& SlideRules::subtitleField(StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.introSubtitleOverride : style.outroSubtitleOverride;
}
std::optional<double>& SlideRules::durationField(StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.introDurationOverride : style.outroDurationOverride;
}
const std::optional<BrandedSlideDesign>& SlideRules::designField(const StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.introDesign : style.outroDesign;
}
std::optional<BrandedSlideDesign>& SlideRules::designField(StyleSelection& style, BrandedSlideKind kind) {
    return intro(kind) ? style.introDesign : style.outroDesign;
}

double SlideRules::presetDuration(const VisualPreset& preset, BrandedSlideKind kind) {
    return intro(kind) ? preset.introDuration : preset.outroDuration;
}

bool SlideRules::includeShown(const StyleSelection& style, const VisualPreset& preset, BrandedSlideKind kind,
                              double planDurationSeconds) {
    // includeField needs a style it may change, so the lookup runs on a copy and the caller's
    // style stays untouched.
    StyleSelection copy = style;
    bool flag = includeField(copy, kind).value_or(presetDuration(preset, kind) > 0);
    return flag && planDurationSeconds > 0;
}

void SlideRules::setInclude(StyleSelection& style, const VisualPreset& preset, BrandedSlideKind kind, bool include) {
    includeField(style, kind) = include;
    // Turning the slide off leaves a stored time in place, so turning it on again brings that time
    // back.
    if (!include) return;
    std::optional<double>& duration = durationField(style, kind);
    const double shown = durationShown(style, preset, kind);
    // The time the switch turns on with is the time shown beside it.
    if (!duration) {
        // A preset time of 0.5 is shown as 1.0, so 1.0 is stored; a preset time of 4 is shown as
        // it is, so nothing is stored and the slide keeps following the preset.
        if (presetDuration(preset, kind) < shown) duration = shown;
    } else if (!std::isfinite(*duration) || *duration <= 0) {
        // durationShown returns a stored time unchanged, so a zero, negative or non-finite one
        // cannot be repaired from it and is replaced by 1 second.
        duration = 1.0;
    }
}

double SlideRules::durationShown(StyleSelection style, const VisualPreset& preset, BrandedSlideKind kind) {
    if (const auto& stored = durationField(style, kind)) return *stored;
    double fromPreset = presetDuration(preset, kind);
    // The finite check has to come first: std::max(NaN, 1.0) gives NaN.
    return std::isfinite(fromPreset) ? std::max(fromPreset, 1.0) : 1.0;
}

QString SlideRules::titleShown(StyleSelection style, const ProductionProject& project, const VisualPreset& preset,
                               BrandedSlideKind kind) {
    if (const auto& stored = titleField(style, kind)) return qstr(stored->str());
    return defaultTitle(project, preset, kind);
}

QString SlideRules::subtitleShown(StyleSelection style, const VisualPreset& preset, BrandedSlideKind kind) {
    if (const auto& stored = subtitleField(style, kind)) return qstr(stored->str());
    return defaultSubtitle(preset, kind);
}

QString SlideRules::ignoredTextReason(const VisualPreset& preset, BrandedSlideKind kind) {
    if (!preset.creativeLayout) return {};
    const SceneRole role = intro(kind) ? SceneRole::opening : SceneRole::closing;
    const auto& scenes = preset.creativeLayout->scenes;
    // A creative layout without a scene of this role leaves the fields in use, so there is no
    // reason to give.
    if (std::none_of(scenes.begin(), scenes.end(), [role](const DesignScene& s) { return s.role == role; })) return {};
    return intro(kind) ? QString("This style's opening scene shows its own text, so these fields are not used.")
                       : QString("This style's closing scene shows its own text, so these fields are not used.");
}

// The slide's design is not touched; it has its own field, reached through designField.
void SlideRules::resetSlide(StyleSelection& style, BrandedSlideKind kind) {
    includeField(style, kind).reset();
    titleField(style, kind).reset();
    subtitleField(style, kind).reset();
    durationField(style, kind).reset();
}

QString SlideRules::durationText(double seconds) {
    return QString::asprintf("%.1f", std::isfinite(seconds) ? seconds : 0.0) + " sec";
}

double SlideRules::snappedDuration(double seconds) {
    // Infinity also becomes 1 here, not the upper limit of 12.
    if (!std::isfinite(seconds)) return 1.0;
    // Doubling, rounding and halving lands on half seconds: 3.3 becomes 6.6, then 7, then 3.5. The
    // limits are themselves on that grid, so clamping afterwards keeps the step.
    return std::clamp(std::round(seconds * 2) / 2, 1.0, 12.0);
}

QString SlideRules::cardDurationText(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, also counts as not
    // included.
    if (!(seconds > 0)) return "Not included";
    return QString::asprintf("%.1f", seconds) + " sec " + QChar(0x00B7) + " Generated";
}

SlideRules::SliderRange SlideRules::sliderRange(DesignSlider slider) {
    switch (slider) {
        case DesignSlider::logoScale:
            return {0.45, 1.6};
        case DesignSlider::titleScale:
            return {0.65, 1.45};
        case DesignSlider::offsetX:
        case DesignSlider::offsetY:
            return {-0.25, 0.25};
    }
    return {0, 1};
}

// The reference points into the given design and must not outlive it. Values written through it
// are not held to sliderRange.
double& SlideRules::designValue(BrandedSlideDesign& design, DesignSlider slider) {
    switch (slider) {
        case DesignSlider::logoScale:
            return design.logoScale;
        case DesignSlider::titleScale:
            return design.titleScale;
        case DesignSlider::offsetX:
            return design.contentOffsetX;
        case DesignSlider::offsetY:
            return design.contentOffsetY;
    }
    return design.logoScale;
}

QString SlideRules::sliderValueText(DesignSlider slider, double value) {
    double percent = std::isfinite(value) ? value * 100 : 0.0;
    if (slider == DesignSlider::offsetX || slider == DesignSlider::offsetY) {
        // No "-0%" for a value that rounds to zero.
        if (std::round(percent) == 0) percent = 0;
        // The plus flag gives offsets a sign in both directions: 0.25 reads "+25%", and -0.004 was
        // set to zero above and reads "+0%".
        return QString::asprintf("%+.0f%%", percent);
    }
    return QString::asprintf("%.0f%%", percent);
}

std::optional<QString> SlideRules::hexText(const QColor& colour) {
    if (!colour.isValid()) return std::nullopt;
    // A colour may be held in another model such as HSV; converting first makes the component
    // reads below RGB.
    QColor rgb = colour.toRgb();
    auto component = [](float c) {
        // Extended RGB components can lie outside 0 to 1; the clamp keeps each at two hex digits.
        // For example, 0.5 gives 127.5, rounds to 128 and is written as 80.
        return static_cast<int>(std::lround(std::clamp(static_cast<double>(c), 0.0, 1.0) * 255));
    };
    // Alpha is not written, so a translucent colour gives the same text as its opaque form.
    return QString::asprintf("#%02X%02X%02X", component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF()));
}

}  // namespace ovenquill

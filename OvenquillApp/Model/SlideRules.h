#pragma once

// The rules of the intro and outro slides, pure functions of the project's
// style and the preset: default texts, which stored field holds each setting
// of a slide, what each field shows, value texts and the colour text written
// for an applied colour. The slide part (SlideDesignActions) edits the
// project by them; the slide cards and the design editor show by them.

#include "OvenquillCore/Project.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillPresets/Preset.h"

#include <QColor>
#include <QString>

#include <optional>

namespace ovenquill::SlideRules {

// "intro" or "outro".
QString kindName(BrandedSlideKind kind);

// The intro: the recipe title in upper case. The outro: the branding's
// website address, else its brand name (even empty), else the preset's name.
QString defaultTitle(const ProductionProject& project, const VisualPreset& preset, BrandedSlideKind kind);
// The outro's slogan when the branding has one; else the branding's tagline;
// else empty.
QString defaultSubtitle(const VisualPreset& preset, BrandedSlideKind kind);

// The per-slide fields of the style selection.
std::optional<bool>& includeField(StyleSelection& style, BrandedSlideKind kind);
std::optional<Text>& titleField(StyleSelection& style, BrandedSlideKind kind);
std::optional<Text>& subtitleField(StyleSelection& style, BrandedSlideKind kind);
std::optional<double>& durationField(StyleSelection& style, BrandedSlideKind kind);
const std::optional<BrandedSlideDesign>& designField(const StyleSelection& style, BrandedSlideKind kind);
std::optional<BrandedSlideDesign>& designField(StyleSelection& style, BrandedSlideKind kind);

double presetDuration(const VisualPreset& preset, BrandedSlideKind kind);

// The Include switch: the stored flag (else whether the preset gives the
// slide time), and only while the plan gives the slide time at all.
bool includeShown(const StyleSelection& style, const VisualPreset& preset, BrandedSlideKind kind,
                  double planDurationSeconds);
// Turning Include on also stores the time shown when the slide would
// otherwise get none or less than the time shown.
void setInclude(StyleSelection& style, const VisualPreset& preset, BrandedSlideKind kind, bool include);
// The time shown: a stored override as it is, else the preset's time raised
// to at least 1 second.
double durationShown(StyleSelection style, const VisualPreset& preset, BrandedSlideKind kind);
QString titleShown(StyleSelection style, const ProductionProject& project, const VisualPreset& preset,
                   BrandedSlideKind kind);
QString subtitleShown(StyleSelection style, const VisualPreset& preset, BrandedSlideKind kind);
// Why the slide's title and supporting line change nothing: the style draws
// this slide from a scene of its own (the opening scene for the intro, the
// closing scene for the outro) with that scene's own text. Empty when the
// style uses the fields.
QString ignoredTextReason(const VisualPreset& preset, BrandedSlideKind kind);
// "Reset to Style": the slide's include flag, texts and time become absent.
void resetSlide(StyleSelection& style, BrandedSlideKind kind);

// "4.0 sec".
QString durationText(double seconds);
// The time slider's value: 1 to 12 in steps of 0.5.
double snappedDuration(double seconds);
// The card's line: "<duration> sec · Generated", or "Not included" for a
// slide without time.
QString cardDurationText(double seconds);

// The design sliders.
enum class DesignSlider { logoScale, titleScale, offsetX, offsetY };
struct SliderRange {
    double low;
    double high;
};
SliderRange sliderRange(DesignSlider slider);
double& designValue(BrandedSlideDesign& design, DesignSlider slider);
// "100%" for the sizes, "+0%" for the offsets (value × 100).
QString sliderValueText(DesignSlider slider, double value);

// "#RRGGBB" of a colour's sRGB components, each rounded half away from zero;
// nothing for an invalid colour.
std::optional<QString> hexText(const QColor& colour);

}  // namespace ovenquill::SlideRules

#include "OvenquillExport/RenderPlanner.h"

#include "OvenquillExport/CreativePresetRenderer.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace ovenquill {

namespace {

// Full Unicode upper-casing with the root locale ("ß" becomes "SS").
std::string upperCased(const std::string& text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

MediaTime at600(double seconds) { return MediaTime::fromSeconds(seconds, MediaTime::defaultTimescale); }

// Whether a stored time can be turned into a time at timescale 600.
bool representable(const MediaTime& t) {
    const double s = t.seconds();
    return std::isfinite(s) && std::abs(s * MediaTime::defaultTimescale) < 9.0e18;
}

double length(const RenderClip& clip) { return clip.trimOut.seconds() - clip.trimIn.seconds(); }

// Slide length: the override when set, else the preset's; negative or not a
// finite number counts as 0, and a length above the longest slide a preset
// may have is brought down to it.
double slideDuration(std::optional<bool> include, std::optional<double> override, double presetDuration) {
    if (include.has_value() && !*include) return 0.0;
    double d = override.value_or(presetDuration);
    if (!std::isfinite(d)) return 0.0;
    return std::clamp(d, 0.0, RenderPlanner::maximumSlideSeconds);
}

}  // namespace

std::optional<Text> RenderPlanner::nonEmpty(const std::optional<Text>& text) {
    if (!text) return std::nullopt;
    std::string t = trimmed(text->str());
    if (t.empty()) return std::nullopt;
    return Text(std::move(t));
}

std::vector<std::pair<MediaTime, MediaTime>> RenderPlanner::keptRanges(const EditDecision& decision) {
    // A take has nothing before its start: a negative trim-in plays from 0.
    const double in = std::max(decision.trimIn.seconds(), 0.0);
    const double out = decision.trimOut.seconds();
    struct Span {
        double start;
        double end;
    };
    std::vector<Span> spans;
    if (decision.cuts) {
        for (const auto& cut : *decision.cuts) {
            const double start = std::max(in, cut.start.seconds());
            const double end = std::min(cut.end.seconds(), out);
            if (end - start >= 0.01) spans.push_back({start, end});
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<std::pair<MediaTime, MediaTime>> ranges;
    double cursor = in;
    for (const auto& span : spans) {
        if (span.start > cursor + 0.01) ranges.emplace_back(at600(cursor), at600(span.start));
        cursor = std::max(cursor, span.end);
    }
    if (cursor < out - 0.01) ranges.emplace_back(at600(cursor), at600(out));
    return ranges;
}

RenderPlan RenderPlanner::makePlan(const ProductionProject& project, const VisualPreset& preset) {
    return makePlan(project, preset, CreativePresetRenderer::ingredientDuration);
}

RenderPlan RenderPlanner::makePlan(const ProductionProject& project, const VisualPreset& preset,
                                   const IngredientDuration& ingredientDuration) {
    // 1. Lookup tables; where a key repeats (a broken project), the first entry wins.
    std::unordered_map<Uuid, const Take*> takes;
    for (const auto& take : project.takes) takes.emplace(take.id, &take);
    std::unordered_map<Uuid, const EditDecision*> decisions;
    for (const auto& decision : project.editDecisions) decisions.emplace(decision.shotID, &decision);
    const std::vector<InstructionStep> steps = project.recipe.steps();
    std::unordered_map<Uuid, const InstructionStep*> stepsByID;
    for (const auto& step : steps) stepsByID.emplace(step.id, &step);

    // 2. Ingredient lines.
    std::vector<Text> ingredientLines;
    for (const auto& ingredient : project.recipe.ingredients)
        ingredientLines.emplace_back(ingredient.structuredDisplayText());

    // 3. Clips, shot by shot.
    std::vector<RenderClip> clips;
    std::vector<Text> warnings;
    for (const Shot& shot : project.shotPlan.shots) {
        auto decisionIt = decisions.find(shot.id);
        const Take* take = nullptr;
        if (decisionIt != decisions.end()) {
            auto takeIt = takes.find(decisionIt->second->selectedTakeID);
            if (takeIt != takes.end()) take = takeIt->second;
        }
        if (!take) {
            warnings.emplace_back("No selected take for " + shot.title.str() + ".");
            continue;
        }
        const EditDecision& decision = *decisionIt->second;
        if (decision.trimOut.seconds() > take->duration.seconds()) {
            warnings.emplace_back("Trim for " + shot.title.str() + " exceeds the selected take duration.");
            continue;
        }
        if (!representable(decision.trimIn) || !representable(decision.trimOut)) {
            warnings.emplace_back("Trim for " + shot.title.str() + " is out of range.");
            continue;
        }

        const Text title =
            shot.purpose == ShotPurpose::hero && shot.title.str() == "Hero" ? Text("Finished Dish") : shot.title;
        const InstructionStep* linkedStep = nullptr;
        if (shot.instructionStepID) {
            auto it = stepsByID.find(*shot.instructionStepID);
            if (it != stepsByID.end()) linkedStep = it->second;
        }
        Text caption;
        if (shot.purpose == ShotPurpose::ingredients) {
            std::string joined;
            for (std::size_t i = 0; i < ingredientLines.size(); ++i) {
                if (i) joined += "\n";
                joined += ingredientLines[i].str();
            }
            caption = Text(std::move(joined));
        } else if (linkedStep) {
            caption = linkedStep->text;
        } else if (shot.purpose == ShotPurpose::instruction) {
            caption = shot.prompt;
        } else {
            caption = title;
        }
        std::optional<int64_t> stepNumber;
        if (shot.instructionStepID) {
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (steps[i].id == *shot.instructionStepID) {
                    stepNumber = static_cast<int64_t>(i + 1);
                    break;
                }
            }
        }

        const std::size_t firstClip = clips.size();
        const auto ranges = keptRanges(decision);
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            RenderClip clip;
            clip.id = i == 0 ? decision.id : Uuid::random();
            clip.shotID = shot.id;
            clip.takeID = take->id;
            clip.relativeMediaPath = take->relativeMediaPath;
            clip.trimIn = ranges[i].first;
            clip.trimOut = ranges[i].second;
            clip.title = title;
            clip.purpose = shot.purpose;
            clip.captionText = caption;
            clip.stepNumber = stepNumber;
            clip.digitalZoomFactor = shot.camera.digitalZoomFactor;
            clip.rotationDegrees = shot.camera.rotationDegrees;
            clip.aspectReframes = decision.aspectReframes;
            clip.motionStyle = decision.motionStyle;
            clip.transitionStyle = decision.transitionStyle;
            clip.transitionDuration = decision.transitionDuration;
            clips.push_back(std::move(clip));
        }

        // The ingredients shot plays again from its start until the scroll ends.
        if (shot.purpose == ShotPurpose::ingredients && clips.size() > firstClip && ingredientDuration) {
            double total = 0;
            for (std::size_t i = firstClip; i < clips.size(); ++i) total += length(clips[i]);
            const double scroll = ingredientDuration(ingredientLines, preset);
            if (std::isfinite(scroll) && total > 0.1 && total < scroll - 0.01) {
                const std::vector<RenderClip> originals(clips.begin() + static_cast<std::ptrdiff_t>(firstClip),
                                                        clips.end());
                while (total < scroll - 0.01) {
                    for (const RenderClip& original : originals) {
                        if (!(total < scroll - 0.01)) break;
                        const double piece = std::min(scroll - total, length(original));
                        RenderClip copy = original;
                        copy.id = Uuid::random();
                        copy.trimOut = at600(original.trimIn.seconds() + piece);
                        clips.push_back(std::move(copy));
                        total += piece;
                    }
                }
            }
        }

        // One camera move across all clips of the shot.
        double total = 0;
        for (std::size_t i = firstClip; i < clips.size(); ++i) total += length(clips[i]);
        if (total > 0) {
            double covered = 0;
            for (std::size_t i = firstClip; i < clips.size(); ++i) {
                clips[i].motionStartProgress = covered / total;
                covered += length(clips[i]);
                clips[i].motionEndProgress = std::min(covered / total, 1.0);
            }
        }
    }

    // 4. One target per selected format, in the fixed order.
    std::vector<RenderTarget> targets;
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        if (!project.exportSettings.videoAspects.count(aspect)) continue;
        const PixelSize size = pixelSize(aspect);
        targets.push_back({aspect, size.width, size.height, project.exportSettings.videoBitrate});
    }

    // 5 and 6. Slides.
    const StyleSelection& style = project.style;
    RenderPlan plan;
    plan.introDurationSeconds =
        slideDuration(style.includeIntroSlide, style.introDurationOverride, preset.introDuration);
    plan.outroDurationSeconds =
        slideDuration(style.includeOutroSlide, style.outroDurationOverride, preset.outroDuration);
    const std::optional<PresetBranding>& branding = preset.branding;
    if (auto t = nonEmpty(style.introTitleOverride))
        plan.introTitle = *t;
    else
        plan.introTitle = Text(upperCased(project.recipe.title.str()));
    if (auto t = nonEmpty(style.introSubtitleOverride))
        plan.introSubtitle = *t;
    else if (branding)
        plan.introSubtitle = branding->tagline;
    if (auto t = nonEmpty(style.outroTextOverride))
        plan.outroTitle = *t;
    else if (branding)
        plan.outroTitle = branding->websiteAddress ? *branding->websiteAddress : branding->brandName;
    else
        plan.outroTitle = preset.name;
    if (auto t = nonEmpty(style.outroSubtitleOverride))
        plan.outroSubtitle = *t;
    else if (branding)
        plan.outroSubtitle = branding->slogan ? branding->slogan : branding->tagline;

    // 7. The soundtrack, muted tracks included.
    for (const ProjectAudioTrack& track : project.audioTracks) {
        RenderAudioTrack t;
        t.id = track.id;
        t.role = track.role;
        t.relativePath = track.relativePath;
        t.startTime = track.startTime;
        t.volume = track.volume;
        t.isMuted = track.isMuted;
        t.loopToFit = track.loopToFit;
        t.fadeInSeconds = track.fadeInSeconds;
        t.fadeOutSeconds = track.fadeOutSeconds;
        t.trimIn = track.trimIn.value_or(MediaTime(0, MediaTime::defaultTimescale));
        t.trimOut = track.trimOut.value_or(track.duration);
        t.cuts = track.cuts.value_or(std::vector<ClipCut>{});
        plan.audioTracks.push_back(std::move(t));
    }

    // 8. Assemble.
    plan.projectID = project.identity.id;
    plan.recipeTitle = project.recipe.title;
    plan.recipeAuthor = project.recipe.author;
    plan.recipeSlug = project.recipe.slug;
    plan.ingredientLines = std::move(ingredientLines);
    plan.introDesign = style.introDesign;
    plan.outroDesign = style.outroDesign;
    plan.transitionStyle = style.transitionStyle;
    plan.transitionDuration = style.transitionDuration;
    plan.presetID = preset.id;
    plan.presetVersion = preset.version;
    plan.clips = std::move(clips);
    plan.targets = std::move(targets);
    plan.warnings = std::move(warnings);
    return plan;
}

}  // namespace ovenquill

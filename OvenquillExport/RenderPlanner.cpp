/*
 * Walks the shot list in order, pairs each shot with its edit decision and take, and turns what is
 * left after trims and cuts into clips. A shot whose source cannot be used adds a warning instead,
 * and the walk goes on. Within a shot the order matters: its clips are appended, an ingredients
 * shot is then repeated up to the scroll length, and last the camera move is divided, because that
 * needs the final total. Slides, soundtrack and targets do not depend on the clips and are filled
 * in afterwards.
 */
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
    // The root locale keeps the result the same on every machine; under a Turkish locale, for
    // example, "i" would become a dotted capital.
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Clip bounds computed in seconds go through here, so they all share one timescale.
MediaTime at600(double seconds) { return MediaTime::fromSeconds(seconds, MediaTime::defaultTimescale); }

// Whether a stored time can be turned into a time at timescale 600.
bool representable(const MediaTime& t) {
    const double s = t.seconds();
    // The bound lies just below the largest signed 64-bit integer, about 9.22e18, so a huge stored
    // time is turned away before conversion. NaN and infinity fail the first test.
    return std::isfinite(s) && std::abs(s * MediaTime::defaultTimescale) < 9.0e18;
}

double length(const RenderClip& clip) { return clip.trimOut.seconds() - clip.trimIn.seconds(); }

// Slide length: the override when set, else the preset's; negative or not a
// finite number counts as 0, and a length above the longest slide a preset
// may have is brought down to it.
double slideDuration(std::optional<bool> include, std::optional<double> override, double presetDuration) {
    // An absent choice counts as included; only an explicit false removes the slide.
    if (include.has_value() && !*include) return 0.0;
    double d = override.value_or(presetDuration);
    // Must come before the clamp, which would let NaN through. An infinite override therefore
    // gives 0, not the maximum, while 20 gives 15 and -3 gives 0.
    if (!std::isfinite(d)) return 0.0;
    return std::clamp(d, 0.0, RenderPlanner::maximumSlideSeconds);
}

// The project's takes, edit decisions and method steps by id; where a key
// repeats (a broken project), the first entry wins.
struct ProjectIndex {
    // The maps hold pointers, into the project for takes and decisions and into this object's own
    // `steps` for the method steps. The project must outlive the index, and a copied index would
    // still point at the steps of the first one.
    explicit ProjectIndex(const ProductionProject& project) : steps(project.recipe.steps()) {
        for (const auto& take : project.takes) takes.emplace(take.id, &take);
        for (const auto& decision : project.editDecisions) decisions.emplace(decision.shotID, &decision);
        for (const auto& step : steps) stepsByID.emplace(step.id, &step);
    }

    std::unordered_map<Uuid, const Take*> takes;
    std::unordered_map<Uuid, const EditDecision*> decisions;
    std::vector<InstructionStep> steps;
    std::unordered_map<Uuid, const InstructionStep*> stepsByID;
};

// The shot's edit decision and its selected take, or why the shot is left out.
struct ShotSource {
    // Check `warning` before use: without a usable take both pointers may be null, while a trim
    // warning leaves both set.
    const EditDecision* decision = nullptr;
    const Take* take = nullptr;
    std::optional<std::string> warning;
};

// A missing decision and a decision naming an unknown take end in the same warning, since both
// leave `take` null.
ShotSource shotSource(const Shot& shot, const ProjectIndex& index) {
    ShotSource source;
    auto decisionIt = index.decisions.find(shot.id);
    if (decisionIt != index.decisions.end()) {
        auto takeIt = index.takes.find(decisionIt->second->selectedTakeID);
        if (takeIt != index.takes.end()) source.take = takeIt->second;
    }
    if (!source.take) {
        source.warning = "No selected take for " + shot.title.str() + ".";
        return source;
    }
    // A take was found only by way of a decision, so the iterator is valid here.
    source.decision = decisionIt->second;
    // Compared in seconds, so the two times may have different timescales. A trim that ends
    // exactly at the take's end is accepted.
    if (source.decision->trimOut.seconds() > source.take->duration.seconds()) {
        source.warning = "Trim for " + shot.title.str() + " exceeds the selected take duration.";
    } else if (!representable(source.decision->trimIn) || !representable(source.decision->trimOut)) {
        source.warning = "Trim for " + shot.title.str() + " is out of range.";
    }
    return source;
}

// The caption under a shot: the ingredient lines for the ingredients shot,
// else its method step's text, else an instruction shot's prompt, else its
// title.
Text shotCaption(const Shot& shot, const Text& title, const InstructionStep* linkedStep,
                 const std::vector<Text>& ingredientLines) {
    // Tested first, so an ingredients shot shows the list even when it is linked to a step. A
    // recipe without ingredients gives an empty caption.
    if (shot.purpose == ShotPurpose::ingredients) {
        std::string joined;
        for (std::size_t i = 0; i < ingredientLines.size(); ++i) {
            if (i) joined += "\n";
            joined += ingredientLines[i].str();
        }
        return Text(std::move(joined));
    }
    if (linkedStep) return linkedStep->text;
    if (shot.purpose == ShotPurpose::instruction) return shot.prompt;
    return title;
}

// The 1-based number of the shot's method step, when it has one that exists.
std::optional<int64_t> stepNumber(const Shot& shot, const std::vector<InstructionStep>& steps) {
    if (!shot.instructionStepID) return std::nullopt;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Takes the first match, as the index does for a repeated id, so the number and the
        // caption text come from the same step. The third step gives 3.
        if (steps[i].id == *shot.instructionStepID) return static_cast<int64_t>(i + 1);
    }
    return std::nullopt;
}

// Appends one clip per kept range of the shot's take.
void appendShotClips(const Shot& shot, const ShotSource& source, const ProjectIndex& index,
                     const std::vector<Text>& ingredientLines, std::vector<RenderClip>& clips) {
    const EditDecision& decision = *source.decision;
    // Only the exact title "Hero" on a hero shot is replaced. The new title also becomes the
    // caption when no method step is linked.
    const Text title =
        shot.purpose == ShotPurpose::hero && shot.title.str() == "Hero" ? Text("Finished Dish") : shot.title;
    const InstructionStep* linkedStep = nullptr;
    if (shot.instructionStepID) {
        auto it = index.stepsByID.find(*shot.instructionStepID);
        if (it != index.stepsByID.end()) linkedStep = it->second;
    }
    const Text caption = shotCaption(shot, title, linkedStep, ingredientLines);
    const std::optional<int64_t> number = stepNumber(shot, index.steps);
    const auto ranges = RenderPlanner::keptRanges(decision);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        RenderClip clip;
        // The first clip's id stays the same from one plan to the next, while the others change
        // each time. Two plans of one project therefore compare unequal once a shot has more than
        // one clip.
        clip.id = i == 0 ? decision.id : Uuid::random();
        clip.shotID = shot.id;
        clip.takeID = source.take->id;
        clip.relativeMediaPath = source.take->relativeMediaPath;
        clip.trimIn = ranges[i].first;
        clip.trimOut = ranges[i].second;
        clip.title = title;
        clip.purpose = shot.purpose;
        clip.captionText = caption;
        clip.stepNumber = number;
        clip.digitalZoomFactor = shot.camera.digitalZoomFactor;
        clip.rotationDegrees = shot.camera.rotationDegrees;
        clip.aspectReframes = decision.aspectReframes;
        clip.motionStyle = decision.motionStyle;
        clip.transitionStyle = decision.transitionStyle;
        clip.transitionDuration = decision.transitionDuration;
        clips.push_back(std::move(clip));
    }
}

double totalLength(const std::vector<RenderClip>& clips, std::size_t first) {
    double total = 0;
    for (std::size_t i = first; i < clips.size(); ++i) total += length(clips[i]);
    return total;
}

// The ingredients shot's clips (from `first` on) play again from their start
// until the ingredient scroll of `scroll` seconds ends.
void repeatUntilScrollEnds(std::vector<RenderClip>& clips, std::size_t first, double scroll) {
    // Shots of 0.1 s or less are not repeated, which rules out an endless loop on zero length and
    // a flood of tiny clips. The negated comparisons also stop on NaN.
    double total = totalLength(clips, first);
    if (!std::isfinite(scroll) || !(total > 0.1) || !(total < scroll - 0.01)) return;
    // A copy is needed because appending may move the vector's storage, and because each round
    // should repeat only the original clips.
    const std::vector<RenderClip> originals(clips.begin() + static_cast<std::ptrdiff_t>(first), clips.end());
    while (total < scroll - 0.01) {
        for (const RenderClip& original : originals) {
            if (!(total < scroll - 0.01)) break;
            // The last repeat is cut to fit. With clips of 3 s and 2 s and a scroll of 12 s, the
            // total runs 5, 8, 10, and then a 2 s piece of the first clip ends it at 12.
            const double piece = std::min(scroll - total, length(original));
            RenderClip copy = original;
            copy.id = Uuid::random();
            copy.trimOut = at600(original.trimIn.seconds() + piece);
            clips.push_back(std::move(copy));
            total += piece;
        }
    }
}

// One camera move across all clips of a shot (from `first` on).
void spreadCameraMove(std::vector<RenderClip>& clips, std::size_t first) {
    const double total = totalLength(clips, first);
    // A shot that left no clips has a total of 0 and must not reach the division.
    if (!(total > 0)) return;
    double covered = 0;
    for (std::size_t i = first; i < clips.size(); ++i) {
        // Progress follows playing time: clips of 2 s and 6 s get 0 to 0.25 and 0.25 to 1. Each
        // clip starts where the one before ended, so the move does not jump at a cut.
        clips[i].motionStartProgress = covered / total;
        covered += length(clips[i]);
        clips[i].motionEndProgress = std::min(covered / total, 1.0);
    }
}

// One target per selected format, in the fixed order.
std::vector<RenderTarget> selectedTargets(const ExportSettings& settings) {
    std::vector<RenderTarget> targets;
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        // Walking the enum rather than the selection fixes the order. With nothing selected the
        // list is empty.
        if (!settings.videoAspects.count(aspect)) continue;
        const PixelSize size = pixelSize(aspect);
        targets.push_back({aspect, size.width, size.height, settings.videoBitrate});
    }
    return targets;
}

// The intro and outro slides' lengths and texts: the project's overrides,
// else the recipe's title and the preset's branding.
void planSlides(RenderPlan& plan, const ProductionProject& project, const VisualPreset& preset) {
    // Texts are filled in even when a slide's length is 0. A blank override counts as unset and
    // falls through to the defaults.
    const StyleSelection& style = project.style;
    plan.introDurationSeconds =
        slideDuration(style.includeIntroSlide, style.introDurationOverride, preset.introDuration);
    plan.outroDurationSeconds =
        slideDuration(style.includeOutroSlide, style.outroDurationOverride, preset.outroDuration);
    const std::optional<PresetBranding>& branding = preset.branding;
    if (auto t = RenderPlanner::nonEmpty(style.introTitleOverride))
        plan.introTitle = *t;
    else
        plan.introTitle = Text(upperCased(project.recipe.title.str()));
    if (auto t = RenderPlanner::nonEmpty(style.introSubtitleOverride))
        plan.introSubtitle = *t;
    else if (branding)
        plan.introSubtitle = branding->tagline;
    if (auto t = RenderPlanner::nonEmpty(style.outroTextOverride))
        plan.outroTitle = *t;
    else if (branding)
        plan.outroTitle = branding->websiteAddress ? *branding->websiteAddress : branding->brandName;
    else
        plan.outroTitle = preset.name;
    if (auto t = RenderPlanner::nonEmpty(style.outroSubtitleOverride))
        plan.outroSubtitle = *t;
    else if (branding)
        plan.outroSubtitle = branding->slogan ? branding->slogan : branding->tagline;
}

// The soundtrack, muted tracks included.
RenderAudioTrack renderAudioTrack(const ProjectAudioTrack& track) {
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
    // Absent trims become the whole file, from 0 to its duration, so the plan always holds
    // definite bounds.
    t.trimIn = track.trimIn.value_or(MediaTime(0, MediaTime::defaultTimescale));
    t.trimOut = track.trimOut.value_or(track.duration);
    t.cuts = track.cuts.value_or(std::vector<ClipCut>{});
    return t;
}

}  // namespace

std::optional<Text> RenderPlanner::nonEmpty(const std::optional<Text>& text) {
    if (!text) return std::nullopt;
    std::string t = trimmed(text->str());
    if (t.empty()) return std::nullopt;
    return Text(std::move(t));
}

// Sorts the cuts and sweeps a cursor over them, emitting the gaps between. With trim 0 to 10 and
// cuts 2 to 4 and 3 to 5, it returns 0 to 2 and 5 to 10. If nothing remains, the result is empty.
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
            // Cuts are first limited to the trimmed range, so one lying wholly outside it gets a
            // negative length and is dropped here.
            if (end - start >= 0.01) spans.push_back({start, end});
        }
    }
    // The sweep relies on ascending starts; the stored cuts may be in any order and may overlap.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<std::pair<MediaTime, MediaTime>> ranges;
    double cursor = in;
    for (const auto& span : spans) {
        if (span.start > cursor + 0.01) ranges.emplace_back(at600(cursor), at600(span.start));
        // The maximum matters when a cut lies inside a longer one: after 2 to 8, a cut of 3 to 4
        // must not move the cursor back to 4.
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
    const ProjectIndex index(project);
    std::vector<Text> ingredientLines;
    for (const auto& ingredient : project.recipe.ingredients)
        ingredientLines.emplace_back(ingredient.structuredDisplayText());

    // Clips, shot by shot.
    std::vector<RenderClip> clips;
    std::vector<Text> warnings;
    for (const Shot& shot : project.shotPlan.shots) {
        const ShotSource source = shotSource(shot, index);
        if (source.warning) {
            warnings.emplace_back(*source.warning);
            continue;
        }
        // An index rather than an iterator, since it must stay valid while the vector grows.
        const std::size_t firstClip = clips.size();
        appendShotClips(shot, source, index, ingredientLines, clips);
        // The last test guards against calling an empty function, which would throw.
        if (shot.purpose == ShotPurpose::ingredients && clips.size() > firstClip && ingredientDuration)
            repeatUntilScrollEnds(clips, firstClip, ingredientDuration(ingredientLines, preset));
        spreadCameraMove(clips, firstClip);
    }

    RenderPlan plan;
    planSlides(plan, project, preset);
    for (const ProjectAudioTrack& track : project.audioTracks) plan.audioTracks.push_back(renderAudioTrack(track));
    const StyleSelection& style = project.style;
    plan.projectID = project.identity.id;
    plan.recipeTitle = project.recipe.title;
    plan.recipeAuthor = project.recipe.author;
    plan.recipeSlug = project.recipe.slug;
    // Moved only now, because the captions and the scroll length read these lines during the loop
    // above.
    plan.ingredientLines = std::move(ingredientLines);
    plan.introDesign = style.introDesign;
    plan.outroDesign = style.outroDesign;
    plan.transitionStyle = style.transitionStyle;
    plan.transitionDuration = style.transitionDuration;
    plan.presetID = preset.id;
    plan.presetVersion = preset.version;
    plan.clips = std::move(clips);
    plan.targets = selectedTargets(project.exportSettings);
    plan.warnings = std::move(warnings);
    return plan;
}

}  // namespace ovenquill

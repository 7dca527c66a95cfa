/*
 * Writes the text documents that accompany an export: subtitle files, licence credits and social
 * copy. For captions, the plan's clips become timed cues, and the SRT and WebVTT writers format
 * the same cues with their own text clean-up. For music, audible tracks can be filtered, turned
 * into licence records and joined into credit lines. The functions return strings or values and
 * write no files themselves.
 */
#include "OvenquillExport/PublishingPackDocuments.h"

#include "OvenquillExport/RecipePublishing.h"

#include "OvenquillCore/Slugifier.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace ovenquill {

namespace {

// Seconds on the grid of timescale 600, as the renderer places the intro.
double on600(double seconds) { return std::round(seconds * 600.0) / 600.0; }

// Lines of a caption with CR LF and CR read as line feeds; lines holding
// nothing but white space are dropped (they would end the cue).
std::vector<std::string> captionLines(std::string_view text) {
    // Both kinds of line ending go through finish, which drops blank lines: "Mix", CR LF, CR LF,
    // "Bake" gives just the two words.
    std::vector<std::string> lines;
    std::string line;
    auto finish = [&] {
        if (line.find_first_not_of(" \t\f\v") != std::string::npos) lines.push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skips the line feed of a CR LF pair so that it counts as one break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            finish();
        } else if (c == '\n') {
            finish();
        } else {
            line += c;
        }
    }
    // The last line has no break after it, so it is stored here.
    finish();
    return lines;
}

// Lets text that is already fit for a cue pass through unchanged. Text with no line break and no
// arrow gives false even when it is empty or only spaces.
bool needsCleaning(std::string_view text) {
    if (text.find('\r') != std::string_view::npos) return true;
    if (text.find("-->") != std::string_view::npos) return true;
    // A blank line: a line feed at either end, two in a row, or one between
    // which only white space lies.
    std::size_t previous = std::string_view::npos;
    // At each line feed, tests the line that ends there, which begins just after the previous line
    // feed or at the start of the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        const std::size_t from = previous == std::string_view::npos ? 0 : previous + 1;
        if (text.substr(from, i - from).find_first_not_of(" \t\f\v") == std::string_view::npos) return true;
        previous = i;
    }
    // The part after the last line feed has no end mark of its own. "Mix" followed by a line feed
    // leaves an empty tail, so it needs cleaning.
    if (previous != std::string_view::npos &&
        text.substr(previous + 1).find_first_not_of(" \t\f\v") == std::string_view::npos)
        return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

// --- Captions -------------------------------------------------------------------

std::vector<CaptionCue> CaptionRenderer::cues(const RenderPlan& plan) {
    // Gives one cue per clip, in plan order, even when the caption is empty.
    std::vector<CaptionCue> cues;
    if (plan.clips.empty()) return cues;
    const double intro = plan.introDurationSeconds;
    double cursor = intro >= 0 && std::isfinite(intro) ? on600(intro) : 0.0;
    for (const RenderClip& clip : plan.clips) {
        // The renderer plays each clip from its trim-in (a negative one
        // counts as 0) to its trim-out, back to back after the intro.
        double played = clip.trimOut.seconds() - std::max(clip.trimIn.seconds(), 0.0);
        if (!std::isfinite(played) || played < 0) played = 0;
        // A very short clip still shows its caption for 0.1 s, but the cursor advances only by the
        // time played, so later cues stay in step with the video. After a 2 s intro, clips of 0.05
        // s and 3 s give cues from 2 to 2.1 and from 2.05 to 5.05, which overlap.
        const double shown = std::max(played, 0.1);
        CaptionCue cue;
        cue.id = Uuid::random();
        cue.start = MediaTime::fromSeconds(cursor, 600);
        cue.end = MediaTime::fromSeconds(cursor + shown, 600);
        cue.text = clip.captionText;
        cues.push_back(std::move(cue));
        cursor += played;
    }
    return cues;
}

// Rounds to whole milliseconds before splitting, so carries reach every field: 59.9996 s becomes
// 00:01:00,000 with a comma as separator. Negative and non-finite times give zero, and hours may
// grow past two digits.
std::string CaptionRenderer::timestamp(double seconds, char decimalSeparator) {
    double scaled = seconds * 1000.0;
    int64_t n = 0;
    if (std::isfinite(scaled) && scaled > 0) {
        // Keeps the value within the 64-bit range, beyond which llround has no defined result.
        scaled = std::min(scaled, 9.2e18);
        n = std::llround(scaled);
    }
    const long long hours = n / 3'600'000;
    const long long minutes = (n / 60'000) % 60;
    const long long secs = (n / 1000) % 60;
    const long long millis = n % 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", hours, minutes, secs, decimalSeparator, millis);
    return text;
}

// Each pass removes one hyphen and searches again from the start, because a removal can form a new
// arrow: "--->" becomes "-->" and then "->". The text shrinks each time, so the loop ends.
std::string CaptionRenderer::srtText(std::string_view text) {
    if (!needsCleaning(text)) return std::string(text);
    std::string out = joined(captionLines(text));
    // "-->" marks a timing line; shorten every arrow until none is left.
    for (std::size_t at = out.find("-->"); at != std::string::npos; at = out.find("-->")) out.erase(at, 1);
    return out;
}

std::string CaptionRenderer::webVTTText(std::string_view text) {
    // Escaping comes after the line clean-up. Arrows are not shortened here as they are for SRT;
    // they reach escapeHTML as they are.
    return RecipeWebpageRenderer::escapeHTML(needsCleaning(text) ? joined(captionLines(text)) : std::string(text),
                                             false);
}

std::string CaptionRenderer::srt(const std::vector<CaptionCue>& cues) {
    std::string out;
    for (std::size_t k = 0; k < cues.size(); ++k) {
        // Every cue already ends with a line feed, so one more makes the blank line that separates
        // cues.
        if (k) out += '\n';
        out += std::to_string(k + 1) + "\n";
        out += timestamp(cues[k].start.seconds(), ',') + " --> " + timestamp(cues[k].end.seconds(), ',') + "\n";
        out += srtText(cues[k].text.str()) + "\n";
    }
    return out;
}

std::string CaptionRenderer::webVTT(const std::vector<CaptionCue>& cues) {
    std::string out = "WEBVTT\n\n";
    for (std::size_t k = 0; k < cues.size(); ++k) {
        // Cue text is added without a line feed here, so two are needed: one to end the line and
        // one for the blank line.
        if (k) out += "\n\n";
        out += timestamp(cues[k].start.seconds(), '.') + " --> " + timestamp(cues[k].end.seconds(), '.') + "\n";
        out += webVTTText(cues[k].text.str());
    }
    out += "\n";
    return out;
}

// --- Licence records -------------------------------------------------------------

AudioLicenseExportRecord::AudioLicenseExportRecord(const ProjectAudioTrack& track,
                                                   std::optional<Text> exportedReceiptPath)
    : trackID(track.id),
      title(track.displayName),
      role(track.role),
      sourceAudioPath(track.relativePath),
      receiptPath(std::move(exportedReceiptPath)) {
    // Without a stored licence the record gets placeholder names, so creditLine still has words to
    // print, and the basis is marked unknown.
    if (track.licenseRecord) {
        licence = *track.licenseRecord;
    } else {
        licence.basis = AudioLicenseBasis::unknown;
        licence.providerName = Text("Not recorded");
        licence.licenseName = Text("Licence details not recorded");
        licence.recordedAt = Date{distantPastSeconds};
    }
}

std::string AudioLicenseExportRecord::creditLine() const {
    const auto& attribution = licence.attributionText;
    // A non-empty attribution replaces the whole line; otherwise title, provider and licence name
    // are joined with dashes.
    if (attribution && !attribution->str().empty()) return withLineFeeds(attribution->str());
    return withLineFeeds(title.str() + " \u2014 " + licence.providerName.str() + " \u2014 " +
                         licence.licenseName.str());
}

// --- Social copy and credits -----------------------------------------------------

std::string PublishingDocuments::socialCopy(const Recipe& recipe) {
    std::string hashtags;
    for (const Text& keyword : recipe.keywords) {
        std::string tag = Slugifier::slug(keyword.str(), "recipe");
        // Hyphens would break a hashtag, so the slug "slow-cooker" becomes "#slowcooker".
        tag.erase(std::remove(tag.begin(), tag.end(), '-'), tag.end());
        if (!hashtags.empty()) hashtags += ' ';
        hashtags += "#" + tag;
    }
    std::string text = withLineFeeds(recipe.title.str()) + "\n\n";
    // The stock sentence stands in only for an absent summary; one that is present but empty stays
    // empty.
    text += recipe.summary ? withLineFeeds(recipe.summary->str()) : std::string("Save this recipe for later.");
    if (!hashtags.empty()) text += "\n\n" + hashtags;
    text += "\n";
    return text;
}

std::vector<ProjectAudioTrack> PublishingDocuments::audibleTracks(const std::vector<ProjectAudioTrack>& tracks) {
    std::vector<ProjectAudioTrack> out;
    for (const auto& track : tracks)
        if (!track.isMuted && track.volume > 0) out.push_back(track);
    return out;
}

// Keeps the order of the records and repeats equal lines. Without music the result is empty, not a
// lone line feed.
std::string PublishingDocuments::musicCredits(const std::vector<AudioLicenseExportRecord>& records) {
    std::vector<std::string> lines;
    for (const auto& record : records)
        if (record.role == ProjectAudioRole::music) lines.push_back(record.creditLine());
    if (lines.empty()) return {};
    return joined(lines) + "\n";
}

}  // namespace ovenquill

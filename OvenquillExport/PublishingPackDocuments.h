#pragma once

// The pack's text documents besides the recipe page: draft captions (SubRip
// and WebVTT), the social copy, the production metadata, the soundtrack's
// licence records and the music credits. Pure; safe from any thread.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/MediaTime.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/ProjectAudioTrack.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"
#include "OvenquillExport/RenderPlan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

// One caption on the exported timeline, at timescale 600.
struct CaptionCue {
    Uuid id;
    MediaTime start;
    MediaTime end;
    Text text;

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("start", self.start);
        visit("end", self.end);
        visit("text", self.text);
    }
    friend bool operator==(const CaptionCue&, const CaptionCue&) = default;
};

class CaptionRenderer {
public:
    CaptionRenderer() = delete;

    // One cue per clip of the plan, in order, timed as the renderer lays the
    // video out: after the intro, each clip for its played length. A cue
    // shows for at least 0.1 s. Empty and repeated captions stay separate
    // cues.
    static std::vector<CaptionCue> cues(const RenderPlan& plan);

    // SubRip: numbered blocks separated by one empty line; "" for no cues.
    static std::string srt(const std::vector<CaptionCue>& cues);
    // WebVTT: the header, then blocks separated by one empty line.
    static std::string webVTT(const std::vector<CaptionCue>& cues);

    // "HH:MM:SS<separator>mmm"; hours never wrap; negative times are 0.
    static std::string timestamp(double seconds, char decimalSeparator);

    // A caption as a cue's text: line breaks become single line feeds and
    // blank lines are dropped, so the text cannot end its cue early; any
    // "-->" is broken up. Texts without these are unchanged.
    static std::string srtText(std::string_view text);
    // The same for WebVTT, which also escapes "&", "<" and ">".
    static std::string webVTTText(std::string_view text);
};

// Which project, recipe and preset produced a pack.
struct ProductionMetadata {
    static constexpr std::string_view draftCaptionSource =
        "Draft captions derived from linked method instructions and shot labels; review before publishing.";

    Uuid projectID;
    Text recipeSlug;
    Text presetID;
    Text presetVersion;
    Text captionSource = Text(draftCaptionSource);
    bool localFirst = true;

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("projectID", self.projectID);
        visit("recipeSlug", self.recipeSlug);
        visit("presetID", self.presetID);
        visit("presetVersion", self.presetVersion);
        visit("captionSource", self.captionSource);
        visit("localFirst", self.localFirst);
    }
    friend bool operator==(const ProductionMetadata&, const ProductionMetadata&) = default;
};

// The rights record of one audible soundtrack track, as the pack lists it.
struct AudioLicenseExportRecord {
    // "Distant past": 1 January of the year 1, 00:00 UTC.
    static constexpr double distantPastSeconds = -63114076800.0;

    Uuid trackID;
    Text title;
    ProjectAudioRole role = ProjectAudioRole::voiceOver;
    Text sourceAudioPath;
    // The track's record as the cook gave it; its package-relative receipt
    // path is not written: `receiptPath` names the copy in the pack.
    AudioLicenseRecord licence;
    std::optional<Text> receiptPath;

    AudioLicenseExportRecord() = default;
    // From the track and the pack-relative path of its copied receipt. A
    // track without a licence record gets basis "unknown", provider "Not
    // recorded", licence "Licence details not recorded" and the distant past.
    AudioLicenseExportRecord(const ProjectAudioTrack& track, std::optional<Text> exportedReceiptPath);

    // The attribution when present and not empty, else
    // "title — provider — licence".
    std::string creditLine() const;

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("trackID", self.trackID);
        visit("title", self.title);
        visit("role", self.role);
        visit("sourceAudioPath", self.sourceAudioPath);
        AudioLicenseRecord::termsFields(self.licence, visit);
        visit("receiptPath", self.receiptPath);
        visit("recordedAt", self.licence.recordedAt);
    }
    friend bool operator==(const AudioLicenseExportRecord&, const AudioLicenseExportRecord&) = default;
};

class PublishingDocuments {
public:
    PublishingDocuments() = delete;

    // Title, an empty line, the summary (or "Save this recipe for later."),
    // then an empty line and the keywords as hashtags when there are any;
    // every line ends with a line feed.
    static std::string socialCopy(const Recipe& recipe);

    // The tracks the licence documents cover: not muted and louder than 0,
    // in project order.
    static std::vector<ProjectAudioTrack> audibleTracks(const std::vector<ProjectAudioTrack>& tracks);

    // The music records' credit lines, each ended by a line feed; "" when
    // there is no music record.
    static std::string musicCredits(const std::vector<AudioLicenseExportRecord>& records);
};

}  // namespace ovenquill

#pragma once

// The soundtrack: voice-over and music files placed on the edit timeline, and
// the user's record of the rights under which a music track may be used.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/MediaTime.h"
#include "OvenquillCore/Production.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

enum class ProjectAudioRole { voiceOver, music };

template <>
struct EnumStrings<ProjectAudioRole> {
    static constexpr std::array table{
        std::pair{ProjectAudioRole::voiceOver, std::string_view("voiceOver")},
        std::pair{ProjectAudioRole::music, std::string_view("music")},
    };
};

// The legal basis of a music track's use. `unknown` counts as no confirmed
// licence.
enum class AudioLicenseBasis {
    userSupplied,
    creativeCommonsZero,
    creativeCommonsAttribution,
    commercial,
    publicDomain,
    unknown,
};

template <>
struct EnumStrings<AudioLicenseBasis> {
    static constexpr std::array table{
        std::pair{AudioLicenseBasis::userSupplied, std::string_view("userSupplied")},
        std::pair{AudioLicenseBasis::creativeCommonsZero, std::string_view("creativeCommonsZero")},
        std::pair{AudioLicenseBasis::creativeCommonsAttribution, std::string_view("creativeCommonsAttribution")},
        std::pair{AudioLicenseBasis::commercial, std::string_view("commercial")},
        std::pair{AudioLicenseBasis::publicDomain, std::string_view("publicDomain")},
        std::pair{AudioLicenseBasis::unknown, std::string_view("unknown")},
    };
};

// The user's record of a track's rights. Stored as given.
struct AudioLicenseRecord {
    AudioLicenseBasis basis = AudioLicenseBasis::unknown;
    Text providerName;
    std::optional<Text> sourceItemID;
    std::optional<Url> sourcePageURL;
    Text licenseName;
    std::optional<Url> licenseURL;
    std::optional<Text> attributionText;
    // Package-relative, under "media/audio/licenses/"; resolved only through
    // the package store's safe-path rule.
    std::optional<Text> receiptRelativePath;
    Date recordedAt;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        termsFields(self, visit);
        visit("receiptRelativePath", self.receiptRelativePath);
        visit("recordedAt", self.recordedAt);
    }

    // The fields that say what the rights are and where they come from: all
    // but the receipt's place and the time of the record, which a copy of the
    // record elsewhere (the publishing pack's) names in its own way.
    template <class Self, class Visit>
    static void termsFields(Self& self, Visit& visit) {
        visit("basis", self.basis);
        visit("providerName", self.providerName);
        visit("sourceItemID", self.sourceItemID);
        visit("sourcePageURL", self.sourcePageURL);
        visit("licenseName", self.licenseName);
        visit("licenseURL", self.licenseURL);
        visit("attributionText", self.attributionText);
    }

    friend bool operator==(const AudioLicenseRecord&, const AudioLicenseRecord&) = default;
};

// One audio file of the package placed on the timeline. All times of the trims
// and cuts are times within the file.
struct ProjectAudioTrack {
    Uuid id;
    ProjectAudioRole role = ProjectAudioRole::voiceOver;
    Text displayName;
    Text relativePath;  // package-relative
    MediaTime duration;
    MediaTime startTime;
    double volume = 1;  // linear gain, 0 … 1
    bool isMuted = false;
    bool loopToFit = false;
    double fadeInSeconds = 0;
    double fadeOutSeconds = 0;
    std::optional<AudioLicenseRecord> licenseRecord;
    std::optional<MediaTime> trimIn;           // absent: the start of the file
    std::optional<MediaTime> trimOut;          // absent: the end of the file
    std::optional<std::vector<ClipCut>> cuts;  // absent differs from empty
    std::optional<Uuid> linkedShotID;

    ProjectAudioTrack() = default;

    // Stores every field as given except that the volume is clamped to 0 … 1
    // and each fade to 0 or more; a number that is not finite becomes 0 (an
    // infinite volume becomes 1). Reading a stored track and assigning fields
    // later do not clamp.
    ProjectAudioTrack(Uuid id, ProjectAudioRole role, Text displayName, Text relativePath, MediaTime duration,
                      MediaTime startTime, double volume, bool isMuted, bool loopToFit, double fadeInSeconds,
                      double fadeOutSeconds, std::optional<AudioLicenseRecord> licenseRecord = std::nullopt,
                      std::optional<MediaTime> trimIn = std::nullopt, std::optional<MediaTime> trimOut = std::nullopt,
                      std::optional<std::vector<ClipCut>> cuts = std::nullopt,
                      std::optional<Uuid> linkedShotID = std::nullopt);

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("role", self.role);
        visit("displayName", self.displayName);
        visit("relativePath", self.relativePath);
        visit("duration", self.duration);
        visit("startTime", self.startTime);
        visit("volume", self.volume);
        visit("isMuted", self.isMuted);
        visit("loopToFit", self.loopToFit);
        visit("fadeInSeconds", self.fadeInSeconds);
        visit("fadeOutSeconds", self.fadeOutSeconds);
        visit("licenseRecord", self.licenseRecord);
        visit("trimIn", self.trimIn);
        visit("trimOut", self.trimOut);
        visit("cuts", self.cuts);
        visit("linkedShotID", self.linkedShotID);
    }

    friend bool operator==(const ProjectAudioTrack&, const ProjectAudioTrack&) = default;
};

}  // namespace ovenquill

#pragma once

// Output aspects, the kinds of file a publishing pack consists of, and what a
// project asks its publishing pack to contain.

#include "OvenquillCore/Json.h"

#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

namespace ovenquill {

// The four output frame shapes. Every per-aspect choice is keyed by it. The
// enumerator order is the declaration order the render plan renders in, and
// the order a std::set<VideoAspect> iterates in.
enum class VideoAspect { vertical9x16, portrait4x5, square1x1, landscape16x9 };

// JSON holds the ratio text ("9:16"), not the enumerator name.
template <>
struct EnumStrings<VideoAspect> {
    static constexpr std::array table{
        std::pair{VideoAspect::vertical9x16, std::string_view("9:16")},
        std::pair{VideoAspect::portrait4x5, std::string_view("4:5")},
        std::pair{VideoAspect::square1x1, std::string_view("1:1")},
        std::pair{VideoAspect::landscape16x9, std::string_view("16:9")},
    };
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The name shown in the user interface ("Vertical", "Portrait", "Square", "Landscape").
std::string_view displayName(VideoAspect aspect);

// The aspect's part of pack file names: "video-" + suffix + ".mp4",
// "thumbnail-" + suffix + ".png".
std::string_view fileSuffix(VideoAspect aspect);

// The size of the video rendered for the aspect.
PixelSize pixelSize(VideoAspect aspect);

// The kinds of file in a publishing pack; the same values name the kind of
// each file entry in a pack's manifest.
enum class ExportArtifactKind {
    video,
    thumbnail,
    subtitlesSRT,
    captionsWebVTT,
    socialCopy,
    recipeHTML,
    seoMetadata,
    recipeJSONLD,
    audioLicenses,
    musicCredits,
    audioLicenseReceipt,
};

template <>
struct EnumStrings<ExportArtifactKind> {
    static constexpr std::array table{
        std::pair{ExportArtifactKind::video, std::string_view("video")},
        std::pair{ExportArtifactKind::thumbnail, std::string_view("thumbnail")},
        std::pair{ExportArtifactKind::subtitlesSRT, std::string_view("subtitlesSRT")},
        std::pair{ExportArtifactKind::captionsWebVTT, std::string_view("captionsWebVTT")},
        std::pair{ExportArtifactKind::socialCopy, std::string_view("socialCopy")},
        std::pair{ExportArtifactKind::recipeHTML, std::string_view("recipeHTML")},
        std::pair{ExportArtifactKind::seoMetadata, std::string_view("seoMetadata")},
        std::pair{ExportArtifactKind::recipeJSONLD, std::string_view("recipeJSONLD")},
        std::pair{ExportArtifactKind::audioLicenses, std::string_view("audioLicenses")},
        std::pair{ExportArtifactKind::musicCredits, std::string_view("musicCredits")},
        std::pair{ExportArtifactKind::audioLicenseReceipt, std::string_view("audioLicenseReceipt")},
    };
};

// What the project asks the publishing pack to contain. The sets are written
// as arrays in no defined order and compare as sets.
struct ExportSettings {
    std::set<VideoAspect> videoAspects;
    std::set<ExportArtifactKind> artifacts;
    int64_t videoBitrate = 0;  // bits per second, handed to every render target

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("videoAspects", self.videoAspects);
        visit("artifacts", self.artifacts);
        visit("videoBitrate", self.videoBitrate);
    }
    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

}  // namespace ovenquill

#pragma once

// The stages and progress reports of a publishing-pack export.

#include "OvenquillCore/Json.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace ovenquill {

// What an export is doing; the strings are the enumerator names.
enum class PublishingPackStage {
    preparing,
    renderingVideo,
    renderingThumbnail,
    writingDocuments,
    verifyingFiles,
    finalizing,
};

template <>
struct EnumStrings<PublishingPackStage> {
    static constexpr std::array table{
        std::pair{PublishingPackStage::preparing, std::string_view("preparing")},
        std::pair{PublishingPackStage::renderingVideo, std::string_view("renderingVideo")},
        std::pair{PublishingPackStage::renderingThumbnail, std::string_view("renderingThumbnail")},
        std::pair{PublishingPackStage::writingDocuments, std::string_view("writingDocuments")},
        std::pair{PublishingPackStage::verifyingFiles, std::string_view("verifyingFiles")},
        std::pair{PublishingPackStage::finalizing, std::string_view("finalizing")},
    };
};

// One progress report of a running export. A plain value that may cross
// threads. The constructor clamps the fraction to 0 … 1 (NaN becomes 0);
// assigning the field directly stores the value unchanged.
struct PublishingPackProgress {
    PublishingPackStage stage = PublishingPackStage::preparing;
    double fractionCompleted = 0;  // share of the whole export done
    std::string message;           // one sentence for the user

    PublishingPackProgress() = default;
    PublishingPackProgress(PublishingPackStage stage, double fractionCompleted, std::string message);

    friend bool operator==(const PublishingPackProgress&, const PublishingPackProgress&) = default;
};

}  // namespace ovenquill

/*
 * Turns each way a video export can fail into one exception that carries a kind, an optional
 * detail and a finished sentence for the user. The named factories are the only way to build one
 * from scratch, so a kind that needs a path or reason gets it. Handlers read what() for the
 * sentence, or kind() and payload() to reword the failure without parsing text.
 */
#pragma once

#include "OvenquillCore/ShownName.h"

#include <stdexcept>
#include <string>

namespace ovenquill {

// The errors of rendering and exporting videos, whose texts the user sees.
class PublishingPackError : public std::runtime_error {
public:
    enum class Kind {
        missingMedia,
        missingVideoTrack,
        exportFailed,
        noSelectedClips,
        noSelectedFormats,
        cannotCreateComposition,
        cannotCreateExporter,
    };

    static PublishingPackError missingMedia(const std::string& path) { return {Kind::missingMedia, path}; }
    static PublishingPackError missingVideoTrack(const std::string& path) { return {Kind::missingVideoTrack, path}; }
    static PublishingPackError exportFailed(const std::string& reason) { return {Kind::exportFailed, reason}; }
    static PublishingPackError noSelectedClips() { return {Kind::noSelectedClips, {}}; }
    static PublishingPackError noSelectedFormats() { return {Kind::noSelectedFormats, {}}; }
    static PublishingPackError cannotCreateComposition() { return {Kind::cannotCreateComposition, {}}; }
    static PublishingPackError cannotCreateExporter() { return {Kind::cannotCreateExporter, {}}; }

    Kind kind() const { return kind_; }
    // The path or reason carried by missingMedia, missingVideoTrack and exportFailed.
    const std::string& payload() const { return payload_; }

    // Static because the constructor calls it before any member of the object exists.
    static std::string describe(Kind kind, const std::string& payload);

private:
    // The base class is initialized first, so describe reads payload before the move empties it.
    PublishingPackError(Kind kind, std::string payload)
        : std::runtime_error(describe(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};

inline std::string PublishingPackError::describe(Kind kind, const std::string& payload) {
    switch (kind) {
        case Kind::missingMedia:
            // Only the message uses shownName; payload() keeps the path as given.
            return "A selected recording is missing: " + shownName(payload);
        case Kind::missingVideoTrack:
            return "A selected recording has no video track: " + shownName(payload);
        case Kind::exportFailed:
            // The prefix is added here, so a reason must not bring its own: "the 9:16 video: disk
            // full" becomes "Video export failed: the 9:16 video: disk full".
            return "Video export failed: " + payload;
        case Kind::noSelectedClips:
            return "Select at least one recorded take before exporting.";
        case Kind::noSelectedFormats:
            return "Select at least one video format before exporting.";
        case Kind::cannotCreateComposition:
            return "The video composition could not be created.";
        case Kind::cannotCreateExporter:
            return "The system could not create an MP4 exporter.";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace ovenquill

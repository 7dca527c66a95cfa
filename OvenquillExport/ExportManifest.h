#pragma once

// The manifest of a publishing pack: every file of the pack with its kind,
// MIME type, size and SHA-256, and what the pack was made from.

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// One listed file of a pack.
struct ExportedFile {
    Text relativePath;  // relative to the pack folder, components joined by "/"
    ExportArtifactKind kind = ExportArtifactKind::video;
    Text mimeType;
    int64_t byteCount = 0;
    Text sha256;                        // 64 lower-case hexadecimal digits
    std::optional<VideoAspect> aspect;  // videos and thumbnails only

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("relativePath", self.relativePath);
        visit("kind", self.kind);
        visit("mimeType", self.mimeType);
        visit("byteCount", self.byteCount);
        visit("sha256", self.sha256);
        visit("aspect", self.aspect);
    }
    friend bool operator==(const ExportedFile&, const ExportedFile&) = default;
};

struct ExportManifest {
    // The layout version every manifest written here carries.
    static constexpr int64_t currentFormatVersion = 1;
    // The warning every pack's manifest ends with.
    static constexpr std::string_view captionsWarning =
        "Captions are draft text derived from the shot plan; no speech recognition was performed.";

    int64_t formatVersion = currentFormatVersion;
    Uuid exportID;
    Date createdAt;
    Uuid projectID;
    Date projectModifiedAt;
    Text recipeSlug;
    Text presetID;
    Text presetVersion;
    std::vector<ExportedFile> files;
    std::vector<Text> warnings;

    // Every key is required; unknown keys are ignored.
    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("formatVersion", self.formatVersion);
        visit("exportID", self.exportID);
        visit("createdAt", self.createdAt);
        visit("projectID", self.projectID);
        visit("projectModifiedAt", self.projectModifiedAt);
        visit("recipeSlug", self.recipeSlug);
        visit("presetID", self.presetID);
        visit("presetVersion", self.presetVersion);
        visit("files", self.files);
        visit("warnings", self.warnings);
    }
    friend bool operator==(const ExportManifest&, const ExportManifest&) = default;
};

// The MIME type of a file copied into a pack, from its lower-cased extension:
// pdf, png, jpg/jpeg and txt are known, everything else (and no extension) is
// "application/octet-stream".
std::string exportMimeType(const std::filesystem::path& file);

}  // namespace ovenquill

#pragma once

// Two small marker files inside a project package remember whether the project
// was exported with a real video and whether it counts as published:
// "exports/.completed-video-export.json" holds the manifest of the last export
// that produced a non-empty video, ".brasswick-publication.json" at the
// package's root holds the published flag. Both are compact JSON with escaped
// slashes, written atomically. Stateless; safe from any thread.

#include "OvenquillExport/ExportManifest.h"

#include <filesystem>
#include <string_view>

namespace ovenquill {

class ExportCompletionStatus {
public:
    // The completion marker, inside the package's "exports" folder.
    static constexpr std::string_view filename = ".completed-video-export.json";

    // After an export: when the manifest lists a video of more than 0 bytes,
    // writes it as the completion marker (creating "exports" when missing) and
    // then marks the project published with the source "export". Otherwise
    // writes nothing. Throws filesystem and encoding errors; a path leaving
    // the package through a symbolic link is refused with PackagePathError.
    static void record(const ExportManifest& manifest, const std::filesystem::path& package);

    // Whether the completion marker decodes as a manifest of this project
    // that lists a video of more than 0 bytes. Never fails.
    static bool hasCompletedVideo(const Uuid& projectID, const std::filesystem::path& package);

    // The publication marker's flag when it decodes and names this project,
    // otherwise hasCompletedVideo. Never fails.
    static bool isPublished(const Uuid& projectID, const std::filesystem::path& package);

    // Writes the publication marker with the flag and the source "manual".
    // The package folder is not created. Throws filesystem and encoding errors.
    static void setPublished(bool published, const Uuid& projectID, const std::filesystem::path& package);

private:
    static constexpr std::string_view publicationFilename = ".brasswick-publication.json";
};

}  // namespace ovenquill

/*
 * Keeps two JSON marker files in a project package and answers questions from them. Recording an
 * export writes the manifest first and the publication flag second, while a manual change rewrites
 * the flag alone. Reads turn failures into "no marker", whereas writes let errors reach the
 * caller.
 */
#include "OvenquillExport/ExportCompletionStatus.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <algorithm>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Markers are a few kilobytes; anything far larger is not one of ours.
constexpr std::uintmax_t maxMarkerBytes = 64u * 1024 * 1024;

struct PublicationStatus {
    Uuid projectID;
    bool published = false;
    Text source;
    Date updatedAt;

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("projectID", self.projectID);
        visit("published", self.published);
        visit("source", self.source);
        visit("updatedAt", self.updatedAt);
    }
};

// Compact, with every "/" written as "\/".
template <class T>
std::string encodeCompact(const T& value) {
    return json::encode(value, json::TextStyle{.pretty = false, .escapeSlashes = true});
}

// Tested before the marker is written and again after it is read, so a decodable marker listing
// only images or a 0-byte video does not count.
bool listsNonEmptyVideo(const ExportManifest& manifest) {
    return std::any_of(manifest.files.begin(), manifest.files.end(),
                       [](const ExportedFile& f) { return f.kind == ExportArtifactKind::video && f.byteCount > 0; });
}

template <class T>
std::optional<T> readMarker(std::string_view relativePath, const fs::path& package) {
    // Callers cannot tell a marker that was never written from a damaged one: both give nullopt.
    try {
        fs::path file = ProjectPackageStore::resolve(relativePath, package);
        return json::decode<T>(readWholeFile(file, maxMarkerBytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Replaces the marker whole, so the flag, source and time of an earlier call are lost.
void writePublication(bool published, const Uuid& projectID, std::string_view source, std::string_view name,
                      const fs::path& package) {
    PublicationStatus status{projectID, published, Text(source), Date::now()};
    std::string bytes = encodeCompact(status);
    writeFileAtomically(ProjectPackageStore::resolve(name, package), bytes);
}

}  // namespace

void ExportCompletionStatus::record(const ExportManifest& manifest, const fs::path& package) {
    // An earlier completion marker stays in place, so a later export of images alone does not undo
    // a completed video.
    if (!listsNonEmptyVideo(manifest)) return;
    fs::path exports = ProjectPackageStore::resolve("exports", package);
    fs::create_directories(exports);
    std::string bytes = encodeCompact(manifest);
    writeFileAtomically(ProjectPackageStore::resolve("exports/" + std::string(filename), package), bytes);
    // Comes last, so a failed manifest write leaves the flag untouched. It also overrides an
    // earlier manual false.
    writePublication(true, manifest.projectID, "export", publicationFilename, package);
}

bool ExportCompletionStatus::hasCompletedVideo(const Uuid& projectID, const fs::path& package) {
    auto manifest = readMarker<ExportManifest>("exports/" + std::string(filename), package);
    return manifest && manifest->projectID == projectID && listsNonEmptyVideo(*manifest);
}

bool ExportCompletionStatus::isPublished(const Uuid& projectID, const fs::path& package) {
    auto status = readMarker<PublicationStatus>(publicationFilename, package);
    // A stored false is an answer too: after setPublished(false) the result stays false even
    // though a completed video exists.
    if (status && status->projectID == projectID) return status->published;
    return hasCompletedVideo(projectID, package);
}

void ExportCompletionStatus::setPublished(bool published, const Uuid& projectID, const fs::path& package) {
    writePublication(published, projectID, "manual", publicationFilename, package);
}

}  // namespace ovenquill

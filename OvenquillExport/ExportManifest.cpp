#include "OvenquillExport/ExportManifest.h"

#include <algorithm>
#include <cctype>

namespace ovenquill {

ExportedFile ExportedFile::fromJson(const json::ObjectReader& r) {
    ExportedFile f;
    f.relativePath = r.required<Text>("relativePath");
    f.kind = r.required<ExportArtifactKind>("kind");
    f.mimeType = r.required<Text>("mimeType");
    f.byteCount = r.required<int64_t>("byteCount");
    f.sha256 = r.required<Text>("sha256");
    f.aspect = r.optional<VideoAspect>("aspect");
    return f;
}

void ExportedFile::toJson(json::ObjectWriter& w) const {
    w.set("relativePath", relativePath);
    w.set("kind", kind);
    w.set("mimeType", mimeType);
    w.set("byteCount", byteCount);
    w.set("sha256", sha256);
    w.set("aspect", aspect);
}

ExportManifest ExportManifest::fromJson(const json::ObjectReader& r) {
    ExportManifest m;
    m.formatVersion = r.required<int64_t>("formatVersion");
    m.exportID = r.required<Uuid>("exportID");
    m.createdAt = r.required<Date>("createdAt");
    m.projectID = r.required<Uuid>("projectID");
    m.projectModifiedAt = r.required<Date>("projectModifiedAt");
    m.recipeSlug = r.required<Text>("recipeSlug");
    m.presetID = r.required<Text>("presetID");
    m.presetVersion = r.required<Text>("presetVersion");
    m.files = r.required<std::vector<ExportedFile>>("files");
    m.warnings = r.required<std::vector<Text>>("warnings");
    return m;
}

void ExportManifest::toJson(json::ObjectWriter& w) const {
    w.set("formatVersion", formatVersion);
    w.set("exportID", exportID);
    w.set("createdAt", createdAt);
    w.set("projectID", projectID);
    w.set("projectModifiedAt", projectModifiedAt);
    w.set("recipeSlug", recipeSlug);
    w.set("presetID", presetID);
    w.set("presetVersion", presetVersion);
    w.set("files", files);
    w.set("warnings", warnings);
}

std::string exportMimeType(const std::filesystem::path& file) {
    std::string extension = file.filename().extension().string();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "pdf") return "application/pdf";
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "txt") return "text/plain";
    return "application/octet-stream";
}

}  // namespace ovenquill

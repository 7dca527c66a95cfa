/*
 * Derives a MIME type from the file name alone; the file is never opened, so its content plays no
 * part.
 */
#include "OvenquillExport/ExportManifest.h"

#include <algorithm>
#include <cctype>

namespace ovenquill {

std::string exportMimeType(const std::filesystem::path& file) {
    // "card.PDF" ends up as "pdf", but a file named just ".png" has no extension here and gets the
    // fallback type.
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

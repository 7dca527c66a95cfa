#include "OvenquillImport/RecipeFileImporter.h"

#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"
#include "OvenquillImport/RecipeJSONLDImporter.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace ovenquill {

namespace {

// The whole file, or nothing when it is not a readable regular file within
// the size limit. Opened without blocking, so that a named pipe or a device
// cannot hold the caller.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {  // the file grew while being read
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace

RecipeImportDraft RecipeFileImporter::parse(const std::filesystem::path& file) {
    auto bytes = readRegularFile(file, maximumFileBytes);
    if (!bytes) throw RecipeImportError::unreadableFile(file);
    std::string text = importtext::decodeUtf8Lossy(*bytes);
    bytes.reset();

    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);  // the leading "."
    std::string kind = importtext::lowercased(extension);

    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    Url address = importtext::fileURL(error ? file : absolute);

    RecipeImportDraft draft;
    if (kind == "json" || kind == "jsonld") {
        draft = RecipeJSONLDImporter::parse(text, address);
    } else if (kind == "html" || kind == "htm") {
        draft = WebpageRecipeImporter::parseHTML(text, address);
    } else if (kind == "txt" || kind == "md" || kind == "markdown") {
        draft = PlainTextRecipeImporter::parse(text);
    } else {
        throw RecipeImportError::unsupportedFileType(extension);
    }
    draft.recipe.provenance.kind = ImportSourceKind::localFile;
    return draft;
}

}  // namespace ovenquill

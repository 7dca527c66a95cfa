#include "OvenquillExport/PresetAssets.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <mutex>
#include <set>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

constexpr int maximumSide = 8192;
constexpr qint64 maximumPixels = 40'000'000;
constexpr std::uintmax_t maximumFileBytes = 64ull * 1024 * 1024;

std::optional<QImage> read(QImageReader& reader) {
    reader.setAllocationLimit(256);  // megabytes
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg") return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumSide || size.height() > maximumSide ||
        static_cast<qint64>(size.width()) * size.height() > maximumPixels)
        return std::nullopt;
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

std::vector<fs::path> PresetAssets::searchRoots() {
    std::vector<fs::path> roots;
    if (const char* env = std::getenv(presetAssetRootVariable); env && *env) roots.emplace_back(env);
    if (auto resources = findResourceRoot()) roots.push_back(*resources);
    return roots;
}

bool PresetAssets::isSafePresetPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find("..") != std::string::npos || path.find("://") != std::string::npos) return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    return true;
}

std::optional<QImage> PresetAssets::readImage(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const auto bytes = fs::file_size(file, ec);
    if (ec || bytes > maximumFileBytes) return std::nullopt;
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setDecideFormatFromContent(true);
    return read(reader);
}

std::optional<QImage> PresetAssets::decodeImage(const QByteArray& bytes) {
    if (bytes.isEmpty() || static_cast<std::uintmax_t>(bytes.size()) > maximumFileBytes) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return read(reader);
}

std::optional<QImage> PresetAssets::presetImage(const std::optional<std::string>& relativePath) {
    if (!relativePath || !isSafePresetPath(*relativePath)) return std::nullopt;
    for (const fs::path& root : searchRoots()) {
        const fs::path file = root / *relativePath;
        // The file must stay inside its root once links are followed.
        std::error_code ec;
        const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
        if (ec) continue;
        const fs::path canonical = fs::weakly_canonical(file, ec);
        if (ec) continue;
        auto [rootEnd, fileIt] =
            std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonical.begin(), canonical.end());
        if (rootEnd != canonicalRoot.end()) continue;
        if (auto image = readImage(canonical)) return image;
    }
    return std::nullopt;
}

std::optional<QImage> PresetAssets::projectImage(const std::optional<std::string>& relativePath,
                                                 const std::optional<fs::path>& projectPackage) {
    if (!relativePath || !projectPackage || projectPackage->empty()) return std::nullopt;
    try {
        return readImage(ProjectPackageStore::resolve(*relativePath, *projectPackage));
    } catch (...) {
        return std::nullopt;
    }
}

void PresetAssets::registerPresetFonts() {
    static std::mutex mutex;
    static std::set<fs::path> done;
    for (const fs::path& root : searchRoots()) {
        const fs::path folder = root / "Fonts";
        {
            std::lock_guard lock(mutex);
            if (!done.insert(folder).second) continue;
        }
        PresetFonts::registerFolder(folder);
    }
}

void PresetAssets::registerProjectFont(const std::optional<std::string>& relativePath,
                                       const std::optional<fs::path>& projectPackage) {
    if (!relativePath || !projectPackage || projectPackage->empty()) return;
    try {
        PresetFonts::registerFile(ProjectPackageStore::resolve(*relativePath, *projectPackage));
    } catch (...) {}
}

std::optional<std::string> PresetAssets::checkArtwork(const std::vector<std::string>& relativePaths) {
    for (const std::string& path : relativePaths) {
        if (!isSafePresetPath(path)) return "The preset names artwork outside its folder: " + path;
        for (const fs::path& root : searchRoots()) {
            std::error_code ec;
            const fs::path file = root / path;
            if (!fs::exists(file, ec)) continue;
            if (!readImage(file))
                return "The preset artwork " + path +
                       " is not a PNG or JPEG image of at most 8192 pixels a side and 40 megapixels.";
            break;
        }
    }
    return std::nullopt;
}

}  // namespace ovenquill

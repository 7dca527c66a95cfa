#include "OvenquillExport/PresetAssets.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/ScaledImageReader.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

constexpr int maximumSide = 8192;
constexpr qint64 maximumPixels = 40'000'000;
constexpr std::uintmax_t maximumFileBytes = 64ull * 1024 * 1024;

// The file's format ("png" or "jpeg") when it is one of those within the
// limits, its header read.
std::optional<QByteArray> acceptedFormat(QImageReader& reader) {
    reader.setAllocationLimit(256);  // megabytes
    QByteArray format = reader.format().toLower();
    if (format == "jpg") format = "jpeg";
    if (format != "png" && format != "jpeg") return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumSide || size.height() > maximumSide ||
        static_cast<qint64>(size.width()) * size.height() > maximumPixels)
        return std::nullopt;
    return format;
}

std::optional<QImage> read(QImageReader& reader) {
    if (!acceptedFormat(reader)) return std::nullopt;
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool turnsSideways(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

std::unique_ptr<QImageReader> openReader(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    const auto bytes = fs::file_size(file, ec);
    if (ec || bytes > maximumFileBytes) return nullptr;
    auto reader = std::make_unique<QImageReader>(QString::fromStdString(file.string()));
    reader->setDecideFormatFromContent(true);
    return reader;
}

// The first root's copy of a preset asset that `usable` accepts.
std::optional<fs::path> findPresetFile(const std::optional<std::string>& relativePath,
                                       const std::function<bool(const fs::path&)>& usable) {
    if (!relativePath || !PresetAssets::isSafePresetPath(*relativePath)) return std::nullopt;
    for (const fs::path& root : PresetAssets::searchRoots()) {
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
        if (usable(canonical)) return canonical;
    }
    return std::nullopt;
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
    auto reader = openReader(file);
    if (!reader) return std::nullopt;
    return read(*reader);
}

std::optional<QImage> PresetAssets::readImage(const fs::path& file, QSize size) {
    auto reader = openReader(file);
    if (!reader) return std::nullopt;
    const auto format = acceptedFormat(*reader);
    if (!format) return std::nullopt;
    const QSize stored = reader->size();
    const bool sideways = turnsSideways(reader->transformation());
    // The wanted size in the file's own orientation.
    QSize wanted = sideways ? size.transposed() : size;
    wanted = QSize(std::clamp(wanted.width(), 1, stored.width()), std::clamp(wanted.height(), 1, stored.height()));
    if (wanted == stored) return read(*reader);
    if (*format == "png" && reader->transformation() == QImageIOHandler::TransformationNone) {
        if (auto image = scaledimage::readPng(file, wanted)) return image;
        // An interlaced file is read whole and then made smaller.
    }
    reader->setScaledSize(wanted);
    return read(*reader);
}

std::optional<QSize> PresetAssets::imageSize(const fs::path& file) {
    auto reader = openReader(file);
    if (!reader || !acceptedFormat(*reader)) return std::nullopt;
    const QSize stored = reader->size();
    return turnsSideways(reader->transformation()) ? stored.transposed() : stored;
}

bool PresetAssets::decodes(const fs::path& file) {
    auto reader = openReader(file);
    if (!reader) return false;
    const auto format = acceptedFormat(*reader);
    if (!format) return false;
    if (*format == "png") return scaledimage::pngDecodes(file);
    // A JPEG decodes at an eighth of its size as far as at its own.
    const QSize stored = reader->size();
    reader->setScaledSize(QSize(std::max(1, stored.width() / 8), std::max(1, stored.height() / 8)));
    return !reader->read().isNull();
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
    if (auto file = presetImageFile(relativePath)) return readImage(*file);
    return std::nullopt;
}

std::optional<fs::path> PresetAssets::presetImageFile(const std::optional<std::string>& relativePath) {
    return findPresetFile(relativePath, &PresetAssets::decodes);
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
    return checkArtwork(relativePaths, &PresetAssets::decodes);
}

std::optional<std::string> PresetAssets::checkArtwork(const std::vector<std::string>& relativePaths,
                                                      const std::function<bool(const fs::path&)>& usable) {
    for (const std::string& path : relativePaths) {
        if (!isSafePresetPath(path)) return "The preset names artwork outside its folder: " + path;
        for (const fs::path& root : searchRoots()) {
            std::error_code ec;
            const fs::path file = root / path;
            if (!fs::exists(file, ec)) continue;
            if (!usable(file))
                return "The preset artwork " + path +
                       " is not a PNG or JPEG image of at most 8192 pixels a side and 40 megapixels.";
            break;
        }
    }
    return std::nullopt;
}

// --- Artwork shared by a render ------------------------------------------------------

struct ArtworkPicture::Ledger {
    explicit Ledger(std::size_t budget) : budget(budget) {}
    // The factor every picture's scale is multiplied by: fixed at the first
    // decode, from every picture asked for until then.
    double factor() {
        std::lock_guard lock(mutex);
        if (fixed) return *fixed;
        double total = 0;
        for (const auto& weak : pictures) {
            if (auto picture = weak.lock()) {
                const QSizeF s = picture->wantedScale();
                total += std::ceil(picture->size().width() * s.width()) *
                         std::ceil(picture->size().height() * s.height()) * 4;
            }
        }
        const double budgetBytes = static_cast<double>(budget);
        fixed = total > budgetBytes ? std::sqrt(budgetBytes / total) : 1.0;
        return *fixed;
    }
    void decoded(const QImage& image) {
        std::lock_guard lock(mutex);
        ++decodes;
        bytes += static_cast<std::size_t>(std::max<qsizetype>(0, image.sizeInBytes()));
    }

    const std::size_t budget;
    std::mutex mutex;
    std::vector<std::weak_ptr<ArtworkPicture>> pictures;
    std::optional<double> fixed;
    int decodes = 0;
    std::size_t bytes = 0;
};

void ArtworkPicture::drawnAt(double scaleX, double scaleY) {
    if (!std::isfinite(scaleX) || !(scaleX > 0) || !std::isfinite(scaleY) || !(scaleY > 0)) return;
    std::lock_guard lock(mutex_);
    if (image_) return;
    wantedX_ = std::max(wantedX_, scaleX);
    wantedY_ = std::max(wantedY_, scaleY);
}

QSizeF ArtworkPicture::wantedScale() const {
    std::lock_guard lock(mutex_);
    if (!(wantedX_ > 0)) return QSizeF(1, 1);
    return QSizeF(std::min(wantedX_, 1.0), std::min(wantedY_, 1.0));
}

std::shared_ptr<const QImage> ArtworkPicture::image() {
    // One decode, whichever thread asks first; the others wait for it.
    std::lock_guard decoding(decoding_);
    {
        std::lock_guard lock(mutex_);
        if (image_) return image_;
    }
    const double factor = ledger_->factor();
    const QSizeF scale = wantedScale() * factor;
    // Rounded up (a hair below the product, so that a scale of exactly 1
    // stays whole); down where the budget shrank it, so that all fit.
    auto side = [factor](int own, double s) {
        const double exact = own * s;
        return std::clamp(static_cast<int>(factor < 1 ? std::floor(exact) : std::ceil(exact - 1e-6)), 1, own);
    };
    const QSize size(side(size_.width(), scale.width()), side(size_.height(), scale.height()));
    std::optional<QImage> read = PresetAssets::readImage(file_, size);
    auto decoded = std::make_shared<const QImage>(read ? std::move(*read) : QImage());
    ledger_->decoded(*decoded);
    std::lock_guard lock(mutex_);
    image_ = std::move(decoded);
    return image_;
}

ArtworkStore::ArtworkStore(std::size_t budgetBytes) : ledger_(std::make_shared<ArtworkPicture::Ledger>(budgetBytes)) {}

bool ArtworkStore::decodes(const fs::path& named) {
    std::error_code ec;
    fs::path file = fs::weakly_canonical(named, ec);
    if (ec) file = named;
    {
        std::lock_guard lock(mutex_);
        if (auto it = decodes_.find(file); it != decodes_.end()) return it->second;
    }
    const bool ok = PresetAssets::decodes(file);
    std::lock_guard lock(mutex_);
    decodes_[file] = ok;
    return ok;
}

std::shared_ptr<ArtworkPicture> ArtworkStore::picture(const fs::path& file) {
    std::lock_guard lock(mutex_);
    if (auto it = pictures_.find(file); it != pictures_.end()) return it->second;
    const auto size = PresetAssets::imageSize(file);
    if (!size) return nullptr;
    std::shared_ptr<ArtworkPicture> made(new ArtworkPicture(file, *size, ledger_));
    {
        std::lock_guard ledger(ledger_->mutex);
        ledger_->pictures.push_back(made);
    }
    pictures_.emplace(file, made);
    return made;
}

std::shared_ptr<ArtworkPicture> ArtworkStore::presetPicture(const std::optional<std::string>& relativePath) {
    const auto file = findPresetFile(relativePath, [this](const fs::path& f) { return decodes(f); });
    return file ? picture(*file) : nullptr;
}

std::shared_ptr<ArtworkPicture> ArtworkStore::projectPicture(const std::optional<std::string>& relativePath,
                                                             const std::optional<fs::path>& projectPackage) {
    if (!relativePath || !projectPackage || projectPackage->empty()) return nullptr;
    fs::path file;
    try {
        file = ProjectPackageStore::resolve(*relativePath, *projectPackage);
    } catch (...) {
        return nullptr;
    }
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    if (!ec) file = canonical;
    return decodes(file) ? picture(file) : nullptr;
}

int ArtworkStore::decodeCount() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->decodes;
}

std::size_t ArtworkStore::budget() const { return ledger_->budget; }

std::size_t ArtworkStore::decodedBytes() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->bytes;
}

std::shared_ptr<LazyPicture> artworkContents(const std::shared_ptr<ArtworkPicture>& picture, QSizeF frame,
                                             ContentsGravity gravity, const QRectF& contentsRect) {
    const QSizeF own(picture->size());
    const double w = contentsRect.width() * own.width(), h = contentsRect.height() * own.height();
    if (w > 0 && h > 0) {
        const double sx = frame.width() / w, sy = frame.height() / h;
        // A picture kept in proportion is drawn at one scale along both
        // sides (the smaller to fit, the larger to fill); a stretched one
        // at each side's own.
        if (gravity == ContentsGravity::resize)
            picture->drawnAt(sx, sy);
        else {
            const double s = gravity == ContentsGravity::aspect ? std::min(sx, sy) : std::max(sx, sy);
            picture->drawnAt(s, s);
        }
    }
    return std::make_shared<LazyPicture>([picture] { return picture->image(); }, own);
}

}  // namespace ovenquill

/*
 * Reads PNG and JPEG artwork from disk or memory within fixed limits, and shares decoded pictures
 * across a render under one memory budget. An ImageSource wraps the file or bytes for a single
 * operation; the header is checked against the limits before any pixels are decoded. ArtworkStore
 * hands out ArtworkPicture objects that decode on demand and share one Ledger. Callers report
 * drawing scales with drawnAt first, because the first image() call fixes the factor by which the
 * Ledger shrinks every picture. Locks nest in one order: the store's mutex_, a picture's
 * decoding_, the Ledger's mutex, then a picture's mutex_.
 */
#include "OvenquillExport/PresetAssets.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/ScaledImageReader.h"
#include "OvenquillPresets/CreativeLayoutValidator.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// What a picture may be: its side, its pixels and its file's bytes.
struct Limits {
    int side;
    qint64 pixels;
    std::uintmax_t bytes;
};

// The side and pixel limits both matter: 8192 × 8192 passes the first but, at 67,108,864 pixels,
// fails the second. An 8000 × 5000 picture is exactly 40 million pixels and is accepted.
constexpr Limits presetLimits{8192, 40'000'000, 64ull * 1024 * 1024};
constexpr Limits layoutLimits{static_cast<int>(CreativeLayoutValidator::maxArtworkSide),
                              static_cast<qint64>(CreativeLayoutValidator::maxArtworkPixels),
                              CreativeLayoutValidator::maxArtworkBytes};

// The file's format ("png" or "jpeg") when it is one of those within the
// limits, its header read.
std::optional<QByteArray> acceptedFormat(QImageReader& reader, const Limits& limits) {
    // In Qt this limit is static, so it holds for every QImageReader in the process, not just this
    // one.
    reader.setAllocationLimit(256);  // megabytes
    QByteArray format = reader.format().toLower();
    if (format == "jpg") format = "jpeg";
    if (format != "png" && format != "jpeg") return std::nullopt;
    const QSize size = reader.size();
    // One factor is widened to 64 bits before the multiplication, so the product cannot overflow
    // an int whatever sides the header claims.
    if (!size.isValid() || size.width() > limits.side || size.height() > limits.side ||
        static_cast<qint64>(size.width()) * size.height() > limits.pixels)
        return std::nullopt;
    return format;
}

// Decodes whatever the reader is set up for, including a scaled size set beforehand. The result is
// upright and in one pixel format of 4 bytes a pixel, which is the figure the Ledger's estimate
// counts with.
std::optional<QImage> read(QImageReader& reader, const Limits& limits) {
    if (!acceptedFormat(reader, limits)) return std::nullopt;
    // The turn is applied after decoding, so a scaled size given to the reader is still in the
    // stored orientation. That is why readImageAt transposes the wanted size first.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Qt's 270 degree turn and its mirrored quarter turns contain the Rotate90 bit as well, so this
// one test finds every orientation that swaps width and height. A half turn or a plain mirroring
// lacks the bit.
bool turnsSideways(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

// An image file, or the bytes of one in memory, and the limits it is read
// within.
class ImageSource {
public:
    // The kind of source chooses the limits: files get the preset limits, bytes in memory get the
    // layout's.
    explicit ImageSource(fs::path file) : file_(std::move(file)), limits_(presetLimits) {}
    // The span is only borrowed, so the bytes must outlive this object.
    explicit ImageSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), inMemory_(true), limits_(layoutLimits) {}
    // Not copied, because a reader from open() points at this object's own buffer_. The source
    // must therefore outlive its reader.
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    const Limits& limits() const { return limits_; }

    // A reader of it, or nothing when the file is missing or too large.
    std::unique_ptr<QImageReader> open() {
        std::unique_ptr<QImageReader> reader;
        if (inMemory_) {
            if (bytes_.empty() || bytes_.size() > limits_.bytes) return nullptr;
            // Wraps the borrowed bytes without copying them, so data_ and buffer_ are valid only
            // as long as the span is.
            data_ = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes_.data()),
                                            static_cast<qsizetype>(bytes_.size()));
            buffer_.setData(data_);
            buffer_.open(QIODevice::ReadOnly);
            reader = std::make_unique<QImageReader>(&buffer_);
        } else {
            std::error_code ec;
            if (!fs::is_regular_file(file_, ec)) return nullptr;
            const auto bytes = fs::file_size(file_, ec);
            if (ec || bytes > limits_.bytes) return nullptr;
            reader = std::make_unique<QImageReader>(QString::fromStdString(file_.string()));
        }
        // The format comes from the content, so a JPEG named with a .png ending is still read as a
        // JPEG.
        reader->setDecideFormatFromContent(true);
        return reader;
    }

    std::optional<QImage> readPng(QSize size) const {
        return inMemory_ ? scaledimage::readPng(bytes_, size) : scaledimage::readPng(file_, size);
    }
    bool pngDecodes() const { return inMemory_ ? scaledimage::pngDecodes(bytes_) : scaledimage::pngDecodes(file_); }

    // Up to `count` bytes from `offset` (fewer at the end).
    std::vector<std::uint8_t> bytesAt(std::uint64_t offset, std::size_t count) const {
        if (inMemory_) {
            // Tested before the subtraction below, which would wrap around for an offset beyond
            // the end.
            if (offset >= bytes_.size()) return {};
            const auto n = std::min<std::uint64_t>(count, bytes_.size() - offset);
            const auto* from = bytes_.data() + offset;
            return std::vector<std::uint8_t>(from, from + n);
        }
        std::ifstream in(file_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<std::uint8_t> out(count);
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
        // gcount is 0 when the file did not open or the offset lies past its end, so those cases
        // give an empty vector, as the in-memory branch does.
        out.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
        return out;
    }

private:
    fs::path file_;
    std::span<const std::uint8_t> bytes_;
    bool inMemory_ = false;
    Limits limits_;
    QByteArray data_;
    QBuffer buffer_;
};

// Reads the picture to fit a size given as it is shown, never larger than it is stored. A picture
// stored 4000 × 3000 with a quarter turn and asked for at 300 × 400 is decoded at 400 × 300 and
// then turned upright. An unturned PNG goes to scaledimage; JPEGs and turned PNGs are scaled by
// QImageReader.
std::optional<QImage> readImageAt(ImageSource& source, QSize size) {
    auto reader = source.open();
    if (!reader) return std::nullopt;
    const auto format = acceptedFormat(*reader, source.limits());
    if (!format) return std::nullopt;
    const QSize stored = reader->size();
    const bool sideways = turnsSideways(reader->transformation());
    // The wanted size in the file's own orientation.
    QSize wanted = sideways ? size.transposed() : size;
    // Keeps each side between 1 and the stored side, so a request for 0 still gives a pixel and a
    // larger request gives the picture's own size.
    wanted = QSize(std::clamp(wanted.width(), 1, stored.width()), std::clamp(wanted.height(), 1, stored.height()));
    if (wanted == stored) return read(*reader, source.limits());
    if (*format == "png" && reader->transformation() == QImageIOHandler::TransformationNone)
        return source.readPng(wanted);
    reader->setScaledSize(wanted);
    return read(*reader, source.limits());
}

// Gives the size after any quarter turn, from the header alone. Callers work out scales in this
// orientation, and readImageAt expects it back.
std::optional<QSize> shownSize(ImageSource& source) {
    auto reader = source.open();
    if (!reader || !acceptedFormat(*reader, source.limits())) return std::nullopt;
    const QSize stored = reader->size();
    return turnsSideways(reader->transformation()) ? stored.transposed() : stored;
}

// Tells whether the whole picture can be decoded, where shownSize looks only at the header. A file
// cut off after its header can pass shownSize, so this is the stronger test.
bool decodesToEnd(ImageSource& source) {
    auto reader = source.open();
    if (!reader) return false;
    const auto format = acceptedFormat(*reader, source.limits());
    if (!format) return false;
    if (*format == "png") return source.pngDecodes();
    // A JPEG decodes at an eighth of its size as far as at its own.
    const QSize stored = reader->size();
    // A 4000 × 3000 JPEG is decoded at 500 × 375; the lower bound of 1 keeps sides under 8 pixels
    // from becoming 0.
    reader->setScaledSize(QSize(std::max(1, stored.width() / 8), std::max(1, stored.height() / 8)));
    return !reader->read().isNull();
}

// Whether a PNG's header says it is interlaced.
bool interlacedPng(const ImageSource& source) {
    // Signature (8), chunk length and type (8), then width, height, depth,
    // colour type, compression and filter; the interlace method is byte 28.
    const auto head = source.bytesAt(0, 29);
    // The two signature bytes keep byte 28 of a JPEG from being taken for an interlace method. A
    // source shorter than 29 bytes counts as not interlaced.
    return head.size() == 29 && head[0] == 0x89 && head[1] == 'P' && head[28] != 0;
}

// The coefficients a progressive JPEG's decoder holds for the whole picture
// (64 of 2 bytes per 8 × 8 block of each component, as its sampling gives),
// read from its frame header; 0 for any other JPEG.
std::size_t progressiveCoefficientBytes(const ImageSource& source) {
    // Skips the two-byte start marker.
    std::uint64_t at = 2;
    // The cap bounds the walk on malformed data; fill bytes and markers without a length count
    // towards it too.
    for (int markers = 0; markers < 1000; ++markers) {
        const auto head = source.bytesAt(at, 4);
        if (head.size() < 4 || head[0] != 0xFF) return 0;
        const int marker = head[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::uint64_t length = (std::uint64_t(head[2]) << 8) | head[3];
        // The markers from C0 to CF start frames, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Of the frame types only these four are progressive; any other frame ends the search
            // with 0.
            if (marker != 0xC2 && marker != 0xC6 && marker != 0xCA && marker != 0xCE) return 0;
            // Past the marker and length come precision (byte 0), height (1 and 2), width (3 and
            // 4) and the component count (5). Then each component takes three bytes, the second of
            // which, at 7 + 3c, holds horizontal sampling in its high half and vertical in its low
            // half.
            const auto sof = source.bytesAt(at + 4, static_cast<std::size_t>(length));
            if (sof.size() < 6) return 0;
            const std::size_t height = (std::size_t(sof[1]) << 8) | sof[2];
            const std::size_t width = (std::size_t(sof[3]) << 8) | sof[4];
            const std::size_t components = sof[5];
            if (sof.size() < 6 + 3 * components) return 0;
            std::size_t hMax = 1, vMax = 1;
            for (std::size_t c = 0; c < components; ++c) {
                hMax = std::max<std::size_t>(hMax, sof[7 + 3 * c] >> 4);
                vMax = std::max<std::size_t>(vMax, sof[7 + 3 * c] & 15);
            }
            std::size_t bytes = 0;
            for (std::size_t c = 0; c < components; ++c) {
                const std::size_t h = std::max<std::size_t>(1, sof[7 + 3 * c] >> 4);
                const std::size_t v = std::max<std::size_t>(1, sof[7 + 3 * c] & 15);
                // Blocks across, rounded up: the component's share of the width is h / hMax, and a
                // block covers 8 samples.
                const std::size_t across = (width * h + hMax * 8 - 1) / (hMax * 8);
                const std::size_t down = (height * v + vMax * 8 - 1) / (vMax * 8);
                // The decoder rounds each component's rows of blocks up to its sampling.
                bytes += across * ((down + v - 1) / v * v) * 64 * 2;
            }
            return bytes;
        }
        // Start and restart markers carry no length, so only their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // Scan data or the end of the image means no frame header came first. A length under 2 is
        // malformed, since the length counts its own two bytes.
        if (marker == 0xDA || marker == 0xD9 || length < 2) return 0;
        at += 2 + length;
    }
    return 0;
}

// Runs `work(i)` for every i below `count` on up to every core (at most 16
// threads), the calling one among them.
void atOnce(std::size_t count, const std::function<void(std::size_t)>& work) {
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    const std::size_t threads = std::min<std::size_t>({count, 16, std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    // Declared after `next` and `run`, so the jthreads are destroyed, and thereby joined, before
    // the things they refer to. The function thus returns only when all work is done.
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
}

// The extra memory a decode needs beside its output, counted only for progressive JPEGs.
// Unreadable sources give 0 too, so 0 does not mean that the picture decodes.
std::size_t workingBytesOf(ImageSource& source) {
    auto reader = source.open();
    if (!reader) return 0;
    const auto format = acceptedFormat(*reader, source.limits());
    if (!format || *format != "jpeg") return 0;
    return progressiveCoefficientBytes(source);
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
        // Compares whole path components, not characters, so a root ending in "art" does not match
        // a neighbouring folder "artwork". The file is inside when every component of the root was
        // matched.
        auto [rootEnd, fileIt] =
            std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonical.begin(), canonical.end());
        if (rootEnd != canonicalRoot.end()) continue;
        if (usable(canonical)) return canonical;
    }
    return std::nullopt;
}

}  // namespace

// The order is the priority: a root named by the environment variable comes before the resource
// folder. An empty variable counts as unset.
std::vector<fs::path> PresetAssets::searchRoots() {
    std::vector<fs::path> roots;
    if (const char* env = std::getenv(presetAssetRootVariable); env && *env) roots.emplace_back(env);
    if (auto resources = findResourceRoot()) roots.push_back(*resources);
    return roots;
}

// Tests the text only, without touching the disk; findPresetFile deals with links. The rule on
// ".." is broad: "art/a..b.png" is refused as well.
bool PresetAssets::isSafePresetPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find("..") != std::string::npos || path.find("://") != std::string::npos) return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    return true;
}

std::optional<QImage> PresetAssets::readImage(const fs::path& file) {
    ImageSource source(file);
    auto reader = source.open();
    if (!reader) return std::nullopt;
    return read(*reader, source.limits());
}

std::optional<QImage> PresetAssets::readImage(const fs::path& file, QSize size) {
    ImageSource source(file);
    return readImageAt(source, size);
}

std::optional<QSize> PresetAssets::imageSize(const fs::path& file) {
    ImageSource source(file);
    return shownSize(source);
}

bool PresetAssets::decodes(const fs::path& file) {
    ImageSource source(file);
    return decodesToEnd(source);
}

std::size_t PresetAssets::workingBytes(const fs::path& file) {
    ImageSource source(file);
    return workingBytesOf(source);
}

std::optional<QImage> PresetAssets::readEmbeddedImage(std::span<const std::uint8_t> bytes, QSize size) {
    ImageSource source(bytes);
    return readImageAt(source, size);
}

std::optional<QSize> PresetAssets::embeddedImageSize(std::span<const std::uint8_t> bytes) {
    ImageSource source(bytes);
    return shownSize(source);
}

bool PresetAssets::embeddedDecodes(std::span<const std::uint8_t> bytes) {
    ImageSource source(bytes);
    return decodesToEnd(source);
}

std::size_t PresetAssets::embeddedWorkingBytes(std::span<const std::uint8_t> bytes) {
    ImageSource source(bytes);
    return workingBytesOf(source);
}

std::optional<QImage> PresetAssets::presetImage(const std::optional<std::string>& relativePath) {
    if (auto file = presetImageFile(relativePath)) return readImage(*file);
    return std::nullopt;
}

// Uses the full decoding test, so a damaged copy in the first root gives way to a good one in the
// next.
std::optional<fs::path> PresetAssets::presetImageFile(const std::optional<std::string>& relativePath) {
    return findPresetFile(relativePath, &PresetAssets::decodes);
}

std::optional<QImage> PresetAssets::projectImage(const std::optional<std::string>& relativePath,
                                                 const std::optional<fs::path>& projectPackage) {
    if (!relativePath || !projectPackage || projectPackage->empty()) return std::nullopt;
    // A path that cannot be resolved is treated like a missing picture: the exception stops here
    // and the caller gets nothing.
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
            // The insert both tests and marks the folder under the lock, so two threads cannot
            // both register it. The set is static, so this holds for the whole process.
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

// Returns the message for the first refused path, or nothing when none is refused. The first root
// that has the file decides, even if a later root has another copy. A file found in no root is not
// reported.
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
    // decode, from every picture asked for until then. The largest working
    // set of their reads is set aside (up to three quarters of the budget):
    // those reads run one at a time.
    double factor() {
        // Held while wantedScale() takes each picture's mutex_. Code that already holds a
        // picture's mutex_ must therefore not call into the Ledger, or two threads could deadlock.
        std::lock_guard lock(mutex);
        if (fixed) return *fixed;
        double total = 0;
        std::size_t largest = 0;
        for (const auto& weak : pictures) {
            // The Ledger holds pictures weakly, so those already gone take no share of the budget.
            if (auto picture = weak.lock()) {
                const QSizeF s = picture->wantedScale();
                total += std::ceil(picture->size().width() * s.width()) *
                         std::ceil(picture->size().height() * s.height()) * 4 * picture->readingShare();
                largest = std::max(largest, picture->working_);
            }
        }
        // With a budget of 1000 and a largest working set of 900, this sets 750 aside and leaves
        // 250 for pictures.
        working = std::min(largest, budget / 4 * 3);
        const double room = static_cast<double>(budget - working);
        // The root is taken because the factor applies to both sides: if 400 MB are wanted and 100
        // MB are free, the factor is 0.5, and half of each side is a quarter of the pixels.
        fixed = total > room ? std::sqrt(room / total) : 1.0;
        return *fixed;
    }
    // Called for failed decodes too: these add to the count but have 0 bytes. `bytes` only grows,
    // while `held` falls again in released().
    void decoded(const QImage& image) {
        std::lock_guard lock(mutex);
        ++decodes;
        bytes += static_cast<std::size_t>(std::max<qsizetype>(0, image.sizeInBytes()));
        held += static_cast<std::size_t>(std::max<qsizetype>(0, image.sizeInBytes()));
    }
    void released(const QImage& image) {
        std::lock_guard lock(mutex);
        held -= std::min(held, static_cast<std::size_t>(std::max<qsizetype>(0, image.sizeInBytes())));
    }

    const std::size_t budget;
    std::mutex mutex;
    std::vector<std::weak_ptr<ArtworkPicture>> pictures;
    std::optional<double> fixed;
    std::size_t working = 0;
    int decodes = 0;
    std::size_t bytes = 0;
    std::size_t held = 0;
    // Held by every read and check that holds a working set.
    std::mutex heavy;
};

ArtworkPicture::ArtworkPicture(Origin origin, QSize size, std::shared_ptr<Ledger> ledger)
    : origin_(std::move(origin)), size_(size), ledger_(std::move(ledger)) {
    // False only for a picture that owns a copy of its bytes, since read() discards that copy.
    // Files and borrowed bytes can be read again.
    rereadable_ = !origin_.inMemory || !origin_.keeper;
    if (origin_.inMemory) {
        const ImageSource source{origin_.bytes};
        interlaced_ = interlacedPng(source);
        working_ = PresetAssets::embeddedWorkingBytes(origin_.bytes);
    } else {
        const ImageSource source{origin_.file};
        interlaced_ = interlacedPng(source);
        working_ = PresetAssets::workingBytes(origin_.file);
    }
}

// The memory reading takes per finished pixel, as a multiple of that pixel's 4 bytes. Interlaced
// PNGs need sums on top, so factor() counts them as larger.
double ArtworkPicture::readingShare() const {
    return interlaced_ ? 1.0 + static_cast<double>(scaledimage::interlacedSumBytes) / 4.0 : 1.0;
}

// Called from image() with decoding_ held, which also guards origin_ here.
std::optional<QImage> ArtworkPicture::read(QSize size) {
    std::unique_lock<std::mutex> heavy;
    // Pictures with a working set wait for each other here, because the Ledger sets aside room for
    // only one such set. The lock lasts until this function returns.
    if (working_ > 0) heavy = std::unique_lock(ledger_->heavy);
    if (!origin_.inMemory) return PresetAssets::readImage(origin_.file, size);
    std::optional<QImage> image = PresetAssets::readEmbeddedImage(origin_.bytes, size);
    // A copy is read once: it is not needed again.
    if (origin_.keeper) {
        origin_.bytes = {};
        origin_.keeper.reset();
    }
    return image;
}

// Points a borrowed picture at the bytes' current place, for a later reading. Taking decoding_
// keeps the span from changing under a running decode. Files and owned copies are left alone.
void ArtworkPicture::readFrom(std::span<const std::uint8_t> bytes) {
    std::lock_guard decoding(decoding_);
    if (origin_.inMemory && rereadable_) origin_.bytes = bytes;
}

void ArtworkPicture::claim() {
    std::lock_guard lock(mutex_);
    ++claims_;
}

void ArtworkPicture::letGo() {
    // Not while it is being decoded.
    std::lock_guard decoding(decoding_);
    std::shared_ptr<const QImage> dropped;
    {
        std::lock_guard lock(mutex_);
        // A call without a matching claim returns here instead of wrapping the count below 0. Only
        // the last claim drops the image, and only if it can be read again.
        if (claims_ == 0 || --claims_ > 0 || !rereadable_) return;
        dropped = std::move(image_);
    }
    // Done after mutex_ is released, since factor() takes the Ledger's mutex first and a picture's
    // mutex_ second.
    if (dropped) ledger_->released(*dropped);
}

// Keeps the largest scale per side, so one decode serves every place the picture is drawn. Scales
// that are zero, negative or not finite are ignored, as are those that come after the first
// decode; a later reading therefore has the same size.
void ArtworkPicture::drawnAt(double scaleX, double scaleY) {
    if (!std::isfinite(scaleX) || !(scaleX > 0) || !std::isfinite(scaleY) || !(scaleY > 0)) return;
    std::lock_guard lock(mutex_);
    if (decoded_) return;
    wantedX_ = std::max(wantedX_, scaleX);
    wantedY_ = std::max(wantedY_, scaleY);
}

QSizeF ArtworkPicture::wantedScale() const {
    std::lock_guard lock(mutex_);
    // Nobody has reported a scale, so the picture counts at its full size.
    if (!(wantedX_ > 0)) return QSizeF(1, 1);
    return QSizeF(std::min(wantedX_, 1.0), std::min(wantedY_, 1.0));
}

std::shared_ptr<const QImage> ArtworkPicture::image() {
    // One decode, whichever thread asks first; the others wait for it.
    std::lock_guard decoding(decoding_);
    {
        std::lock_guard lock(mutex_);
        // A failed decode is also kept, as a null QImage behind a valid pointer, so it is not
        // tried again on each call.
        if (image_) return image_;
    }
    const double factor = ledger_->factor();
    const QSizeF scale = wantedScale() * factor;
    // Rounded up (a hair below the product, so that a scale of exactly 1
    // stays whole); down where the budget shrank it, so that all fit.
    auto side = [factor](int own, double s) {
        const double exact = own * s;
        // At 333.5 this gives 334 with room to spare and 333 when the budget shrank the picture;
        // the clamp keeps at least one pixel.
        return std::clamp(static_cast<int>(factor < 1 ? std::floor(exact) : std::ceil(exact - 1e-6)), 1, own);
    };
    const QSize size(side(size_.width(), scale.width()), side(size_.height(), scale.height()));
    std::optional<QImage> picture = read(size);
    auto decoded = std::make_shared<const QImage>(picture ? std::move(*picture) : QImage());
    // Comes before mutex_ is taken, to keep the order of locks that factor() relies on.
    ledger_->decoded(*decoded);
    std::lock_guard lock(mutex_);
    image_ = std::move(decoded);
    decoded_ = true;
    return image_;
}

ArtworkStore::ArtworkStore(std::size_t budgetBytes) : ledger_(std::make_shared<ArtworkPicture::Ledger>(budgetBytes)) {}

// Remembers the answer by canonical path, so different spellings of one file share it. The decode
// runs without mutex_ so that other lookups need not wait; two threads may then test the same
// file, and each stores its own result.
bool ArtworkStore::decodes(const fs::path& named) {
    std::error_code ec;
    fs::path file = fs::weakly_canonical(named, ec);
    if (ec) file = named;
    {
        std::lock_guard lock(mutex_);
        if (auto it = decodes_.find(file); it != decodes_.end()) return it->second;
    }
    bool ok = false;
    {
        std::unique_lock<std::mutex> heavy;
        if (PresetAssets::workingBytes(file) > 0) heavy = std::unique_lock(ledger_->heavy);
        ok = PresetAssets::decodes(file);
    }
    std::lock_guard lock(mutex_);
    decodes_[file] = ok;
    return ok;
}

// Gives the same object for the same path, so its users share one decode. Paths are compared as
// given, which is why presetPicture and projectPicture pass canonical ones. A file without a
// readable size gives nullptr and is not remembered.
std::shared_ptr<ArtworkPicture> ArtworkStore::picture(const fs::path& file) {
    std::lock_guard lock(mutex_);
    if (auto it = pictures_.find(file); it != pictures_.end()) return it->second;
    const auto size = PresetAssets::imageSize(file);
    if (!size) return nullptr;
    ArtworkPicture::Origin origin;
    origin.file = file;
    std::shared_ptr<ArtworkPicture> made(new ArtworkPicture(std::move(origin), *size, ledger_));
    {
        // From here on factor() counts this picture, provided that the factor is not fixed yet.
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

namespace {

std::size_t hashOf(std::span<const std::uint8_t> bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// Makes a picture from bytes in memory, either borrowed or held through `copy`. Without a copy,
// the caller must keep the bytes in place for as long as the picture may be read. Both callers
// hold mutex_.
std::shared_ptr<ArtworkPicture> ArtworkStore::carriedPicture(std::span<const std::uint8_t> bytes,
                                                             std::shared_ptr<const std::vector<std::uint8_t>> copy) {
    const auto size = PresetAssets::embeddedImageSize(bytes);
    if (!size) return nullptr;
    ArtworkPicture::Origin origin;
    origin.inMemory = true;
    // Set before `copy` is moved from on the next line; the span then points into the vector that
    // keeper holds.
    origin.bytes = copy ? std::span<const std::uint8_t>(*copy) : bytes;
    origin.keeper = std::move(copy);
    std::shared_ptr<ArtworkPicture> made(new ArtworkPicture(std::move(origin), *size, ledger_));
    std::lock_guard ledger(ledger_->mutex);
    ledger_->pictures.push_back(made);
    return made;
}

// Collects the pictures that the scene's image layers use, one per asset however many layers show
// it. Assets no layer uses are not opened. An entry is null when its bytes gave no picture, so
// users of the result must test for that.
LayoutPictures ArtworkStore::embeddedPictures(const CreativePresetDocument& layout, const DesignScene& scene) {
    LayoutPictures pictures;
    if (!layout.embeddedAssets) return pictures;
    for (const DesignLayer& layer : scene.layers) {
        if (layer.kind != LayerKind::image || !layer.assetID) continue;
        const std::string key = layer.assetID->toString();
        auto found = layout.embeddedAssets->find(key);
        if (found == layout.embeddedAssets->end() || pictures.count(key)) continue;
        const std::vector<std::uint8_t>& bytes = found->second;
        // Size and hash are part of the key, so changed bytes under the same asset name get a new
        // picture instead of the old one.
        const Fingerprint print{key, bytes.size(), hashOf(bytes)};
        std::lock_guard lock(mutex_);
        auto it = embedded_.find(print);
        if (it == embedded_.end())
            it = embedded_
                     .emplace(print,
                              carriedPicture(
                                  bytes, inPlace_ ? nullptr : std::make_shared<const std::vector<std::uint8_t>>(bytes)))
                     .first;
        else if (inPlace_ && it->second)
            it->second->readFrom(bytes);
        pictures.emplace(key, it->second);
    }
    return pictures;
}

// Makes a new picture on each call and keeps no strong reference: it lives only as long as the
// caller holds it, while still counting towards the budget.
std::shared_ptr<ArtworkPicture> ArtworkStore::borrowedPicture(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    return carriedPicture(bytes, nullptr);
}

std::optional<std::string> ArtworkStore::firstUndecodable(const CreativePresetDocument& layout) {
    if (!layout.embeddedAssets) return std::nullopt;
    // Pointers into the layout's own map, so the layout must not change until atOnce returns.
    std::vector<std::pair<const std::string*, const std::vector<std::uint8_t>*>> carried;
    for (const auto& [key, bytes] : *layout.embeddedAssets) carried.emplace_back(&key, &bytes);
    // Elements of char, not bool: vector<bool> packs several flags into one byte, and threads
    // writing neighbouring flags would then race.
    std::vector<char> fine(carried.size(), 0);
    atOnce(carried.size(), [&](std::size_t i) {
        const std::vector<std::uint8_t>& bytes = *carried[i].second;
        const Fingerprint print{*carried[i].first, bytes.size(), hashOf(bytes)};
        {
            std::lock_guard lock(mutex_);
            if (auto it = embeddedDecodes_.find(print); it != embeddedDecodes_.end()) {
                fine[i] = it->second ? 1 : 0;
                return;
            }
        }
        bool ok = false;
        {
            std::unique_lock<std::mutex> heavy;
            // Even with many threads, only one working set exists at a time; assets without one
            // are tested in parallel.
            if (PresetAssets::embeddedWorkingBytes(bytes) > 0) heavy = std::unique_lock(ledger_->heavy);
            ok = PresetAssets::embeddedDecodes(bytes);
        }
        std::lock_guard lock(mutex_);
        embeddedDecodes_[print] = ok;
        fine[i] = ok ? 1 : 0;
    });
    // Looking only after all work is done makes the answer follow the map's order, not which
    // thread finished first.
    for (std::size_t i = 0; i < carried.size(); ++i)
        if (!fine[i]) return *carried[i].first;
    return std::nullopt;
}

// Decodes ahead on several threads; later image() calls then find the result ready. Call it after
// every drawnAt, since the first decode fixes the sizes. A single picture is left to its first
// image() call.
void decodeTogether(const LayoutPictures& pictures) {
    std::vector<ArtworkPicture*> waiting;
    for (const auto& entry : pictures)
        if (entry.second) waiting.push_back(entry.second.get());
    if (waiting.size() < 2) return;
    atOnce(waiting.size(), [&](std::size_t i) { waiting[i]->image(); });
}

int ArtworkStore::decodeCount() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->decodes;
}

std::size_t ArtworkStore::budget() const { return ledger_->budget; }

// Counts every decode, including repeated ones, so it can exceed heldBytes(), which drops when
// pictures are let go.
std::size_t ArtworkStore::decodedBytes() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->bytes;
}

std::size_t ArtworkStore::heldBytes() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->held;
}

// Stays 0 until the first decode has fixed the factor.
std::size_t ArtworkStore::workingBytes() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->working;
}

// Reports the scale at which the picture will be drawn and leaves the decode to the callback,
// which also keeps the picture alive. `picture` must not be null.
std::shared_ptr<LazyPicture> artworkContents(const std::shared_ptr<ArtworkPicture>& picture, QSizeF frame,
                                             ContentsGravity gravity, const QRectF& contentsRect) {
    const QSizeF own(picture->size());
    // contentsRect is in fractions of the picture. Half of each side of 4000 × 3000 is 2000 ×
    // 1500; in a 1000 × 500 frame the scales are 0.5 and 0.333, so fitting uses 0.333 and filling
    // 0.5. An empty rectangle reports no scale.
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
    // Passes on the picture's own size, not the decoded one, so a picture shrunk by the budget
    // keeps its proportions and place.
    return std::make_shared<LazyPicture>([picture] { return picture->image(); }, own);
}

}  // namespace ovenquill

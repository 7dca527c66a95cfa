#pragma once

// Artwork and fonts of presets and of a project's slide designs.
//
// Preset artwork is a path relative to a search root: the folder named by
// OVENQUILL_PRESET_ASSET_ROOT (read on every call), then the application's
// resources folder. Project artwork and fonts are package-relative paths,
// resolved by the package store's safe-path rule. Nothing here throws: a
// refused, missing or unreadable file gives no image, and the caller draws
// its fallback. Only PNG and JPEG files of at most 8192 pixels a side and
// 40 megapixels are decoded; artwork a creator layout carries is held to
// the limits layouts are checked against (16,000,000 bytes, 8192 pixels a
// side, 20 megapixels).
//
// A render gets its artwork through one ArtworkStore: each file or carried
// picture is read once (whichever slots, layers, scenes, pages and output
// sizes use it), at the largest size it is drawn at, within one memory
// budget for all of them, and shared read-only by the threads that compose
// the frames. The budget counts what a read holds besides the picture: the
// sums of an interlaced PNG, and the coefficients of a progressive JPEG,
// which its decoder keeps for the whole picture (such reads run one at a
// time; the largest is set aside from the budget, up to three quarters of
// it).

#include "OvenquillExport/OverlayLayer.h"
#include "OvenquillPresets/CreativePresetLayout.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace ovenquill {

inline constexpr const char* presetAssetRootVariable = "OVENQUILL_PRESET_ASSET_ROOT";

class PresetAssets {
public:
    PresetAssets() = delete;

    // The search roots for preset artwork, in order.
    static std::vector<std::filesystem::path> searchRoots();

    // Whether a preset asset path may be looked up at all: not empty, not
    // starting with "/", without ".." anywhere, "://", a backslash or NUL.
    static bool isSafePresetPath(const std::string& relativePath);

    static std::optional<QImage> presetImage(const std::optional<std::string>& relativePath);
    static std::optional<QImage> projectImage(const std::optional<std::string>& relativePath,
                                              const std::optional<std::filesystem::path>& projectPackage);

    // Reads an image file (PNG or JPEG within the limits above) as a
    // premultiplied ARGB image; nothing for any other file.
    static std::optional<QImage> readImage(const std::filesystem::path& file);
    // The same at `size` (at most its own along each side, in the picture's
    // shown orientation): each pixel the mean of what it covers. A PNG is
    // averaged down row by row as it is decoded and a JPEG decoded at a
    // reduced scale, so neither is ever held at its own size.
    static std::optional<QImage> readImage(const std::filesystem::path& file, QSize size);
    // The size of the picture in an image file within the limits above, as
    // shown (after its orientation), read from its header alone.
    static std::optional<QSize> imageSize(const std::filesystem::path& file);
    // Whether an image file within the limits above decodes to its end,
    // without holding the whole picture where its format allows.
    static bool decodes(const std::filesystem::path& file);

    // The same three for the bytes of a picture a creator layout carries,
    // within the limits of layout artwork.
    static std::optional<QImage> readEmbeddedImage(std::span<const std::uint8_t> bytes, QSize size);
    static std::optional<QSize> embeddedImageSize(std::span<const std::uint8_t> bytes);
    static bool embeddedDecodes(std::span<const std::uint8_t> bytes);

    // The bytes a decode of the file holds besides the picture whatever
    // size it is read at (the coefficients of a progressive JPEG), 0 for
    // none.
    static std::size_t workingBytes(const std::filesystem::path& file);
    static std::size_t embeddedWorkingBytes(std::span<const std::uint8_t> bytes);

    // Registers the font files of the search roots' "Fonts" folders (once
    // per folder and process).
    static void registerPresetFonts();
    // Registers a font file of the project package (the kinds
    // PresetFonts::registerFile takes).
    static void registerProjectFont(const std::optional<std::string>& relativePath,
                                    const std::optional<std::filesystem::path>& projectPackage);

    // Checks preset artwork before a render: every asset path the preset's
    // branding names that exists under a root must be a readable image
    // within the limits. Returns the message of the first problem, or
    // nothing. Missing files are not a problem (they fall back).
    static std::optional<std::string> checkArtwork(const std::vector<std::string>& relativePaths);
    // The same with `decodes` telling whether a file decodes to its end.
    static std::optional<std::string> checkArtwork(const std::vector<std::string>& relativePaths,
                                                   const std::function<bool(const std::filesystem::path&)>& decodes);
    // The preset asset file a path names: the first root's copy that is a
    // readable image within the limits.
    static std::optional<std::filesystem::path> presetImageFile(const std::optional<std::string>& relativePath);
};

class ArtworkStore;
class ArtworkPicture;

// The pictures of a creator layout's artwork, by asset key.
using LayoutPictures = std::map<std::string, std::shared_ptr<ArtworkPicture>>;

// One artwork file as a render uses it. Layers ask for it at the sizes they
// draw it at; the first time any of them needs its pixels, it is decoded
// once, at the largest of those sizes (never above its own) scaled by what
// the store's budget allows, and kept unchanged until the last layer that
// uses it goes, or until every page that claimed it has let go of it, when
// it can be read again: asked once more, it is decoded again at the same
// size.
class ArtworkPicture {
public:
    // Its size as shown (after the file's orientation).
    QSize size() const { return size_; }
    // Asks for the picture drawn `scaleX` times its width and `scaleY` times
    // its height somewhere. Asks after the first decode change nothing.
    void drawnAt(double scaleX, double scaleY);
    // The decoded picture (premultiplied ARGB), the same one for every
    // caller; an empty picture when the file no longer decodes.
    std::shared_ptr<const QImage> image();
    // The largest scales asked for so far along each side, at most 1 (1
    // when none was asked for).
    QSizeF wantedScale() const;
    // A page that draws the picture claims it while it may draw it, and lets
    // go of it after; when the last claim goes, the pixels are let go too
    // (kept when the picture could not be read again: carried artwork whose
    // bytes were copied).
    void claim();
    void letGo();

private:
    friend class ArtworkStore;
    struct Ledger;
    // Where the picture is read from: a file, or bytes in memory (that
    // `keeper` keeps alive, when set), let go once it is decoded.
    struct Origin {
        std::filesystem::path file;
        std::span<const std::uint8_t> bytes;
        bool inMemory = false;
        std::shared_ptr<const void> keeper;
    };
    ArtworkPicture(Origin origin, QSize size, std::shared_ptr<Ledger> ledger);
    std::optional<QImage> read(QSize size);
    // The same bytes in another place (a later layout's).
    void readFrom(std::span<const std::uint8_t> bytes);
    // The bytes held per byte of picture while it is read.
    double readingShare() const;

    Origin origin_;
    // Whether the origin can be read again after the first decode.
    bool rereadable_ = false;
    QSize size_;
    bool interlaced_ = false;
    std::size_t working_ = 0;
    std::shared_ptr<Ledger> ledger_;
    std::mutex decoding_;
    mutable std::mutex mutex_;
    double wantedX_ = 0, wantedY_ = 0;
    bool decoded_ = false;  // the sizes asked for are settled
    int claims_ = 0;
    std::shared_ptr<const QImage> image_;
};

// The artwork of one render (or of one still picture): one ArtworkPicture
// per file, whatever names it, and one memory budget for all of their
// pixels. When the sizes asked for would hold more than the budget, every
// picture is decoded smaller by the same factor, so that together they fit;
// they are drawn a little softer and the render goes on.
class ArtworkStore {
public:
    static constexpr std::size_t defaultBudget = 96ull * 1024 * 1024;
    explicit ArtworkStore(std::size_t budgetBytes = defaultBudget);

    // For a store whose layouts outlive every layer drawn from its pictures
    // (a render's): the pictures of carried artwork read the layout's own
    // bytes rather than copies, so that they can let go of their pixels
    // (ArtworkPicture::letGo) and read them again. Set before the first
    // embeddedPictures.
    void readLayoutsInPlace() { inPlace_ = true; }

    // The picture of a preset asset (as PresetAssets::presetImage finds it),
    // or nothing.
    std::shared_ptr<ArtworkPicture> presetPicture(const std::optional<std::string>& relativePath);
    // The picture of a project file (as PresetAssets::projectImage finds
    // it), or nothing.
    std::shared_ptr<ArtworkPicture> projectPicture(const std::optional<std::string>& relativePath,
                                                   const std::optional<std::filesystem::path>& projectPackage);
    // Whether a file decodes to its end (PresetAssets::decodes), asked once
    // per file.
    bool decodes(const std::filesystem::path& file);

    // The pictures of the artwork `layout` carries for the image layers of
    // `scene` (one of its scenes), by key (none under a key whose bytes are
    // not a PNG or JPEG within the limits of layout artwork). The same bytes
    // under the same key, from this layout or any other, give the same
    // picture (told apart by key, length and a 64-bit hash). Each picture
    // holds a copy of its bytes until it is decoded, or reads the layout's
    // (readLayoutsInPlace).
    LayoutPictures embeddedPictures(const CreativePresetDocument& layout, const DesignScene& scene);
    // A picture read from `bytes`, which must outlive it; shared with no
    // other call.
    std::shared_ptr<ArtworkPicture> borrowedPicture(std::span<const std::uint8_t> bytes);
    // The key of the first artwork `layout` carries (in key order) that does
    // not decode to its end (PresetAssets::embeddedDecodes), or nothing:
    // each artwork asked once, several at a time.
    std::optional<std::string> firstUndecodable(const CreativePresetDocument& layout);

    // Pictures decoded so far (each file at most once, unless it was let go
    // and asked again), the bytes their pixels took, and the bytes of those
    // held now.
    int decodeCount() const;
    std::size_t decodedBytes() const;
    std::size_t heldBytes() const;
    std::size_t budget() const;
    // The most that the reads of the pictures asked for hold besides the
    // pictures while they decode (one such read runs at a time), as set
    // aside from the budget at the first decode.
    std::size_t workingBytes() const;

private:
    // Carried artwork told apart by its key, its length and a hash of it.
    using Fingerprint = std::tuple<std::string, std::size_t, std::size_t>;

    std::shared_ptr<ArtworkPicture> picture(const std::filesystem::path& file);
    std::shared_ptr<ArtworkPicture> carriedPicture(std::span<const std::uint8_t> bytes,
                                                   std::shared_ptr<const std::vector<std::uint8_t>> copy);

    std::shared_ptr<ArtworkPicture::Ledger> ledger_;
    std::mutex mutex_;
    std::map<std::filesystem::path, std::shared_ptr<ArtworkPicture>> pictures_;
    std::map<std::filesystem::path, bool> decodes_;
    std::map<Fingerprint, std::shared_ptr<ArtworkPicture>> embedded_;
    std::map<Fingerprint, bool> embeddedDecodes_;
    bool inPlace_ = false;
};

// Decodes those of the pictures not decoded yet, several at a time (as many
// as half the cores, at most 8), and returns when all are.
void decodeTogether(const LayoutPictures& pictures);

// Layer contents that show `picture` in a layer `frame` large with
// `gravity` (the part `contentsRect` of it, a unit rectangle), asking for
// it at the size it is drawn there. Laid out at the picture's own size,
// whatever size it is decoded at.
std::shared_ptr<LazyPicture> artworkContents(const std::shared_ptr<ArtworkPicture>& picture, QSizeF frame,
                                             ContentsGravity gravity, const QRectF& contentsRect = QRectF(0, 0, 1, 1));

}  // namespace ovenquill

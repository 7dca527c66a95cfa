/*
 * Checks a creator layout document and returns its problems as a list of errors, which is empty
 * when none is found. The document's shape is tested first, and a failure there ends the run; the
 * later checks assume it and add to one list, so a single run can report several problems. Scenes
 * are then walked layer by layer, with image layers looked up through an index of rights records
 * built once per run. Artwork is judged by its PNG or JPEG header alone, without decoding pixels.
 * Text length is counted in user-visible characters, with ICU for anything beyond ASCII.
 */
#include "OvenquillPresets/CreativeLayoutValidator.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

namespace ovenquill {

namespace {

const char* const shapeMessage = "A layout needs a supported schema, a canvas format and four distinct scenes.";
const char* const portableMessage =
    "Portable layouts must include valid positions and font sizes for all four formats.";
const char* const embeddedTotalMessage = "Embedded assets exceed 64 MB.";
const char* const sceneLimitsMessage = "Scene limits exceeded.";
const char* const sceneColourMessage = "Invalid scene colour.";
const char* const footageCountMessage = "Ingredients and Method require exactly one footage element.";
const char* const scrollMessage = "Invalid ingredient scrolling settings.";
const char* const formatLayoutMessage = "Invalid per-format layout settings.";
const char* const geometryMessage = "Invalid layer geometry or appearance.";
const char* const textMessage = "Invalid text, font or colour.";
const char* const footageFrameMessage = "Footage frames currently require zero rotation and no entrance animation.";
const char* const sizingMessage = "Unknown image sizing mode.";
const char* const rightsMessage = "Images require embedded bytes and approved redistribution rights.";
const char* const artworkMessage = "Artwork must be a bounded PNG or JPEG image.";

// --- Image headers --------------------------------------------------------------------------

std::uint32_t bigEndian32(const std::uint8_t* p) {
    // The casts come before the shifts because a byte is promoted to signed int, where a top byte
    // of 0x80 or more would run into the sign bit. The caller must ensure four readable bytes.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// The CRC-32 that PNG uses, taken a byte at a time through a table built on first use. The
// register starts as all ones and is inverted at the end, so empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

constexpr std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<ArtworkHeader> readPngHeader(std::span<const std::uint8_t> b) {
    // Signature, IHDR length and type, 13 bytes of IHDR data, its CRC.
    if (b.size() < 8 + 8 + 13 + 4) return std::nullopt;
    // The offsets below rest on this length: the data starts at 16 and ends before 29, where the
    // four CRC bytes complete the 33 bytes checked above.
    if (bigEndian32(&b[8]) != 13) return std::nullopt;
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
    const std::uint8_t* data = &b[16];
    // The CRC covers the chunk type and data, 4 + 13 bytes from offset 12, but not the length
    // field.
    if (crc32(&b[12], 4 + 13) != bigEndian32(&b[29])) return std::nullopt;
    std::uint32_t width = bigEndian32(data);
    std::uint32_t height = bigEndian32(data + 4);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    std::uint8_t depth = data[8];
    std::uint8_t colourType = data[9];
    bool depthOk = false;
    switch (colourType) {
        case 0:
            depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            break;
        case 3:
            depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8;
            break;
        case 2:
        case 4:
        case 6:
            depthOk = depth == 8 || depth == 16;
            break;
        default:
            break;
    }
    if (!depthOk) return std::nullopt;
    // Compression and filter method must be 0, and interlacing 0 or 1.
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) return std::nullopt;
    return ArtworkHeader{ArtworkHeader::Type::png, width, height};
}

// C4, C8 and CC lie in the same range but do not start a frame.
bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments until the first frame header, which holds the size. The caller has already
// matched the two start bytes. Each round moves `pos` forward, and running out of bytes yields
// nothing, so the loop ends on any input.
std::optional<ArtworkHeader> readJpegHeader(std::span<const std::uint8_t> b) {
    std::size_t pos = 2;  // after SOI
    while (true) {
        if (pos >= b.size() || b[pos] != 0xFF) return std::nullopt;
        while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= b.size()) return std::nullopt;
        std::uint8_t marker = b[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        // A second image start, the image end or scan data before any frame header.
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;
        if (pos + 2 > b.size()) return std::nullopt;
        std::size_t length = bigEndian16(&b[pos]);
        // The length counts its own two bytes, so less than 2 is malformed. A length of 16 means
        // 14 data bytes, and adding it to `pos` lands on the next marker.
        if (length < 2 || pos + length > b.size()) return std::nullopt;
        if (isStartOfFrame(marker)) {
            // Two length bytes and six fixed fields, so f[0] to f[5] can be read.
            if (length < 8) return std::nullopt;
            const std::uint8_t* f = &b[pos + 2];
            std::uint8_t precision = f[0];
            std::uint16_t height = bigEndian16(f + 1);
            std::uint16_t width = bigEndian16(f + 3);
            std::uint8_t components = f[5];
            if (precision < 2 || precision > 16) return std::nullopt;
            // Each component adds three bytes: three components need 8 + 9 = 17. The match also
            // keeps the loop below inside the segment.
            if (components == 0 || length != 8u + 3u * components) return std::nullopt;
            for (std::size_t c = 0; c < components; ++c) {
                std::uint8_t sampling = f[6 + 3 * c + 1];
                std::uint8_t h = sampling >> 4;
                std::uint8_t v = sampling & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4 || f[6 + 3 * c + 2] > 3) return std::nullopt;
            }
            // JPEG lets a height of 0 be supplied by a later segment; such an image counts as
            // unreadable here.
            if (width == 0 || height == 0) return std::nullopt;
            return ArtworkHeader{ArtworkHeader::Type::jpeg, width, height};
        }
        pos += length;
    }
}

// --- Checks ------------------------------------------------------------------------------

bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// A missing value passes; a present one must be finite and in range.
bool optionalWithin(const std::optional<double>& v, double lo, double hi) { return !v || within(*v, lo, hi); }

bool isSupportedFormatKey(const std::string& key) {
    for (CanvasFormat f : enumCases<CanvasFormat>()) {
        if (key == enumString(f)) return true;
    }
    return false;
}

// True only when all four formats have a valid entry. Extra keys are not noticed here; validate
// looks for those separately.
bool hasCompleteFormatLayouts(const DesignLayer& layer) {
    if (!layer.formatLayouts) return false;
    for (CanvasFormat f : enumCases<CanvasFormat>()) {
        auto it = layer.formatLayouts->find(std::string(enumString(f)));
        if (it == layer.formatLayouts->end() || !it->second.isValid()) return false;
    }
    return true;
}

// Checks the live fields only; stored layouts have their own isValid. Position and size are tested
// apart, so a layer may reach past the canvas edge, as with x 1 and width 0.5.
bool geometryIsValid(const DesignLayer& l) {
    return within(l.x, 0, 1) && within(l.y, 0, 1) && within(l.width, 0.001, 1) && within(l.height, 0.001, 1) &&
           within(l.fontSize, 1, 240) && within(l.opacity, 0, 1) && within(l.rotation, -180, 180) &&
           within(l.animation.delay, 0, 15) && within(l.animation.duration, 0.01, 10) &&
           optionalWithin(l.fillOpacity, 0, 1) && optionalWithin(l.borderWidth, 0, 100) &&
           optionalWithin(l.cornerRadius, 0, 200) && optionalWithin(l.tracking, -10, 30) &&
           optionalWithin(l.shadowRadius, 0, 100);
}

bool optionalColourIsValid(const std::optional<Text>& colour) { return !colour || isLayoutColourText(colour->str()); }

// graphemeCount may stop one past the limit, which is enough for these comparisons and keeps a
// very long text from being counted to its end.
bool textIsValid(const DesignLayer& l) {
    return graphemeCount(l.text.str(), CreativeLayoutValidator::maxTextCharacters) <=
               CreativeLayoutValidator::maxTextCharacters &&
           graphemeCount(l.fontName.str(), CreativeLayoutValidator::maxFontNameCharacters) <=
               CreativeLayoutValidator::maxFontNameCharacters &&
           isLayoutColourText(l.colour.str()) && optionalColourIsValid(l.secondaryColour) &&
           optionalColourIsValid(l.borderColour);
}

// The first rights record of each asset id. Looked up once per image layer,
// so a layout with many records and many image layers stays linear.
using AssetIndex = std::unordered_map<Uuid, const AssetProvenance*>;

// The index points into `assets`, so that vector must outlive it and stay unchanged meanwhile.
AssetIndex indexAssets(const std::vector<AssetProvenance>& assets) {
    AssetIndex index;
    for (const auto& a : assets) index.emplace(a.id, &a);  // the first record of an id wins
    return index;
}

// The embedded bytes of an image layer whose rights are in order, or nothing.
const std::vector<std::uint8_t>* clearedArtwork(const CreativePresetDocument& d, const AssetIndex& assets,
                                                const DesignLayer& l) {
    if (!l.assetID || !d.embeddedAssets) return nullptr;
    auto bytes = d.embeddedAssets->find(l.assetID->toString());
    if (bytes == d.embeddedAssets->end() || bytes->second.empty()) return nullptr;
    auto found = assets.find(*l.assetID);
    if (found == assets.end()) return nullptr;
    const AssetProvenance* asset = found->second;
    // A pending review is enough only when the document is marked for local use; a missing mark
    // counts as false. Any other review state is refused.
    bool cleared = asset->redistributionReview == RedistributionReview::approved ||
                   (asset->redistributionReview == RedistributionReview::pending && d.localUseOnly.value_or(false));
    return cleared ? &bytes->second : nullptr;
}

// The byte count is tested before the header is read. The area is computed in 64 bits, since two
// sides that each fit 32 bits can overflow together: 70000 * 70000 is 4.9 billion.
bool artworkIsBounded(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > CreativeLayoutValidator::maxArtworkBytes) return false;
    auto header = readArtworkHeader(bytes);
    if (!header) return false;
    const std::uint32_t side = CreativeLayoutValidator::maxArtworkSide;
    if (header->pixelWidth < 1 || header->pixelWidth > side || header->pixelHeight < 1 || header->pixelHeight > side) {
        return false;
    }
    return std::uint64_t(header->pixelWidth) * header->pixelHeight <= CreativeLayoutValidator::maxArtworkPixels;
}

}  // namespace

// The leading bytes alone choose the reader; any other type, or input too short to tell, gives
// nothing.
std::optional<ArtworkHeader> readArtworkHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 8 && std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin())) {
        return readPngHeader(bytes);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return readJpegHeader(bytes);
    return std::nullopt;
}

// Counts user-perceived characters, so a letter with a combining accent is one. Counting stops at
// limit + 1: with limit 2, a text of ten characters gives 3. The result is therefore good for
// comparing with the limit, not as a true length.
std::size_t graphemeCount(std::string_view text, std::size_t limit) {
    // Plain ASCII: every byte is a character, except that CR LF is one.
    bool ascii = true;
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        // The four bytes a, CR, LF, b hold one pair and so count as 3.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++pairs;
    }
    if (ascii) return std::min(text.size() - pairs, limit + 1);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
    // When ICU fails, the byte length stands in. It is never below the character count, so a text
    // that is too long cannot slip through.
    if (U_FAILURE(status)) return text.size();
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                  &ubrk_close);
    if (U_FAILURE(status)) return text.size();
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) return text.size();
    std::size_t count = 0;
    ubrk_first(breaks.get());
    while (ubrk_next(breaks.get()) != UBRK_DONE) {
        if (++count > limit) break;
    }
    return count;
}

// Exactly a hash and six hex digits in either case; short forms such as #fff fail.
bool isLayoutColourText(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        char c = text[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::vector<PresetValidationIssue> CreativeLayoutValidator::validate(const CreativePresetDocument& d) {
    std::vector<PresetValidationIssue> issues;
    auto reject = [&issues](const char* message) {
        issues.emplace_back(PresetValidationIssue::Severity::error, Text("creativeLayout"), Text(message));
    };

    // 1. Document shape: the only check that stops the run.
    std::set<SceneRole> roles;
    // The set drops repeated roles, so four scenes and four roles together mean that each role
    // occurs once. Either count alone would let a duplicate pass, such as five scenes with four
    // roles.
    for (const auto& s : d.scenes) roles.insert(s.role);
    if ((d.schemaVersion != 1 && d.schemaVersion != 2) || !d.canvasFormat || d.scenes.size() != 4 ||
        roles.size() != 4) {
        reject(shapeMessage);
        return issues;
    }

    // 2. Portable layouts.
    if (d.schemaVersion == 2) {
        bool complete = true;
        for (const auto& s : d.scenes) {
            for (const auto& l : s.layers) {
                if (!hasCompleteFormatLayouts(l)) {
                    complete = false;
                    break;
                }
            }
            if (!complete) break;
        }
        if (!complete) reject(portableMessage);
    }

    // 3. Embedded asset total.
    if (d.embeddedAssets) {
        // Counts all embedded bytes, including those no layer refers to.
        std::uint64_t total = 0;
        for (const auto& [key, bytes] : *d.embeddedAssets) total += bytes.size();
        if (total > maxEmbeddedBytes) reject(embeddedTotalMessage);
    }

    // 4. Scenes and their layers.
    const AssetIndex assets = indexAssets(d.assets);
    for (const auto& scene : d.scenes) {
        // Written as a negated range so that a duration that is not a number fails too.
        if (!(scene.duration >= 0.1 && scene.duration <= 15) || scene.layers.size() > maxLayersPerScene) {
            reject(sceneLimitsMessage);
        }
        if (!isLayoutColourText(scene.background.str())) reject(sceneColourMessage);
        if (scene.role == SceneRole::ingredients || scene.role == SceneRole::method) {
            std::size_t footage = 0;
            for (const auto& l : scene.layers) {
                // Hidden video layers do not count, so a hidden spare beside the visible one is
                // accepted.
                if (l.kind == LayerKind::video && l.isHidden != true) ++footage;
            }
            if (footage != 1) reject(footageCountMessage);
        }

        for (const auto& l : scene.layers) {
            if (l.ingredientScroll && !l.ingredientScroll->isValid()) reject(scrollMessage);

            // Runs for schema 1 as well, whenever layouts are present. It also finds unknown
            // format names, which the portable check misses because it looks up only the four
            // known ones. A bad name and a bad entry together give one issue per layer.
            if (l.formatLayouts) {
                bool keysOk = true;
                for (const auto& [key, layout] : *l.formatLayouts) {
                    if (!isSupportedFormatKey(key)) keysOk = false;
                }
                bool entriesOk = true;
                for (const auto& [key, layout] : *l.formatLayouts) {
                    if (!layout.isValid()) entriesOk = false;
                }
                if (!keysOk || !entriesOk) reject(formatLayoutMessage);
            }

            if (!geometryIsValid(l)) reject(geometryMessage);
            if (!textIsValid(l)) reject(textMessage);

            if (l.kind == LayerKind::video && (l.rotation != 0 || l.animation.style != TextMotion::none)) {
                reject(footageFrameMessage);
            }

            if (l.imageResizing) {
                const std::string& mode = l.imageResizing->str();
                if (mode != "cover" && mode != "contain" && mode != "nineSlice") reject(sizingMessage);
            }

            if (l.kind == LayerKind::image) {
                // A null result means missing bytes or rights, so the image header is examined
                // only for cleared artwork and a layer gets at most one of the two messages.
                const std::vector<std::uint8_t>* artwork = clearedArtwork(d, assets, l);
                if (!artwork) {
                    reject(rightsMessage);
                } else if (!artworkIsBounded(*artwork)) {
                    reject(artworkMessage);
                }
            }
        }
    }
    return issues;
}

}  // namespace ovenquill

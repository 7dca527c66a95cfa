#pragma once

#include "OvenquillPresets/CreativePresetLayout.h"
#include "OvenquillPresets/PresetValidationIssue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ovenquill {

// The kind and pixel size an image file's header declares.
struct ArtworkHeader {
    enum class Type { png, jpeg };
    Type type = Type::png;
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;

    friend bool operator==(const ArtworkHeader&, const ArtworkHeader&) = default;
};

// Reads the header of a PNG (signature and IHDR chunk, its checksum included)
// or JPEG (markers up to the first frame header) without decoding any pixels.
// Nothing for other formats, and for a header that is truncated, inconsistent
// or fails its checksum.
std::optional<ArtworkHeader> readArtworkHeader(std::span<const std::uint8_t> bytes);

// The number of user-perceived characters (grapheme clusters) of a UTF-8
// text, counting no further than `limit + 1`.
std::size_t graphemeCount(std::string_view text, std::size_t limit);

// Checks a creator layout before a preset carrying it is accepted. Every issue
// has severity error and path "creativeLayout"; an empty list means the layout
// is acceptable. Never throws, never changes the document.
class CreativeLayoutValidator {
public:
    CreativeLayoutValidator() = delete;

    static std::vector<PresetValidationIssue> validate(const CreativePresetDocument& document);

    // Limits of the checks.
    static constexpr std::uint64_t maxEmbeddedBytes = 64'000'000;
    static constexpr std::uint64_t maxArtworkBytes = 16'000'000;
    static constexpr std::uint32_t maxArtworkSide = 8192;
    static constexpr std::uint64_t maxArtworkPixels = 20'000'000;
    static constexpr std::size_t maxLayersPerScene = 80;
    static constexpr std::size_t maxTextCharacters = 20'000;
    static constexpr std::size_t maxFontNameCharacters = 200;
};

// "#" followed by exactly six hexadecimal digits, and nothing else.
bool isLayoutColourText(std::string_view text);

}  // namespace ovenquill

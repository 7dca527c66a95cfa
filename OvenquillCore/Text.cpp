#include "OvenquillCore/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace ovenquill {

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

const icu::Normalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

}  // namespace

std::string toNfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    const icu::Normalizer2* n = nfc();
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (!n) {
        std::string out;
        source.toUTF8String(out);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normalized = n->normalize(source, status);
    std::string out;
    (U_SUCCESS(status) ? normalized : source).toUTF8String(out);
    return out;
}

namespace {

// How far back from `end` the search for a normalisation boundary goes
// before it settles for the start of the text.
constexpr int boundarySearchCodePoints = 64;

// The last code point start at or before `end` (at most the whole text)
// where the NFC form has a boundary, so that the text before it normalises
// on its own: one whose code point lies within [0, end) and never combines
// with what precedes it. 0 when none is found close by.
std::size_t boundaryAtOrBefore(std::string_view text, std::size_t end, const icu::Normalizer2& n) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t at = static_cast<int32_t>(end);
    for (int steps = 0; at > 0 && steps < boundarySearchCodePoints; ++steps) {
        U8_BACK_1(s, 0, at);
        int32_t next = at;
        UChar32 c;
        U8_NEXT(s, next, static_cast<int32_t>(text.size()), c);
        if (c >= 0 && static_cast<std::size_t>(next) <= end && n.hasBoundaryBefore(c)) {
            return static_cast<std::size_t>(at);
        }
    }
    return 0;
}

// The first code point start at or after `from` where the NFC form has a
// boundary, so that the text from there normalises on its own; the text's
// size when none is found close by.
std::size_t boundaryAtOrAfter(std::string_view text, std::size_t from, const icu::Normalizer2& n) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto at = static_cast<int32_t>(from);
    while (at < length && U8_IS_TRAIL(s[at])) ++at;
    for (int steps = 0; at < length && steps < boundarySearchCodePoints; ++steps) {
        int32_t next = at;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c >= 0 && n.hasBoundaryBefore(c)) return static_cast<std::size_t>(at);
        at = next;
    }
    return text.size();
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Only where the texts differ can they differ in NFC: the common start
    // and end are set aside at normalisation boundaries, so that an edit of
    // a long text normalises a few characters, not the whole text twice.
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
    std::string_view aMiddle = a.substr(prefix, a.size() - prefix - suffix);
    std::string_view bMiddle = b.substr(prefix, b.size() - prefix - suffix);
    if (isAscii(aMiddle) && isAscii(bMiddle)) {
        // ASCII next to the difference never combines with it.
        const bool asciiEdges = (prefix == 0 || static_cast<unsigned char>(a[prefix - 1]) < 0x80) &&
                                (suffix == 0 || static_cast<unsigned char>(a[a.size() - suffix]) < 0x80);
        if (asciiEdges) return false;
    }
    const icu::Normalizer2* n = nfc();
    if (!n) return toNfc(a) == toNfc(b);
    const std::size_t start = boundaryAtOrBefore(a, prefix, *n);
    const std::size_t aEnd = boundaryAtOrAfter(a, a.size() - suffix, *n);
    // The same place in b: the common end is the same bytes in both.
    const std::size_t bEnd = aEnd + b.size() - a.size();
    return toNfc(a.substr(start, aEnd - start)) == toNfc(b.substr(start, bEnd - start));
}

std::string Text::canonical() const { return toNfc(value_); }

std::string_view trimmedView(std::string_view text, bool (*isSpace)(char32_t)) {
    // Walk code points from both ends, dropping the ones isSpace accepts.
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !isSpace(static_cast<char32_t>(c))) break;
        start = i;
    }
    int32_t end = length;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(s, start, i, c);
        if (c < 0 || !isSpace(static_cast<char32_t>(c))) break;
        end = i;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string trimmed(std::string_view text) {
    return std::string(trimmedView(text, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }));
}

std::string withLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

}  // namespace ovenquill

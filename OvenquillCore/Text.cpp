#include "OvenquillCore/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return toNfc(a) == toNfc(b);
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

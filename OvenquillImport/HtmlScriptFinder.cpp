#include "OvenquillImport/HtmlScriptFinder.h"

#include "OvenquillImport/ImportText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>

namespace ovenquill {

namespace {

constexpr std::size_t npos = std::string_view::npos;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `needle` is lower case and starts with '<'.
bool matchesAt(std::string_view text, std::size_t at, std::string_view needle) {
    if (text.size() - at < needle.size()) return false;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (lowerAscii(text[at + i]) != needle[i]) return false;
    }
    return true;
}

// The first occurrence of `needle` (lower case, starting with '<') at or after
// `from`, in any letter case.
std::size_t findTag(std::string_view text, std::size_t from, std::string_view needle) {
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '<', text.size() - from);
        if (!hit) return npos;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (matchesAt(text, at, needle)) return at;
        from = at + 1;
    }
    return npos;
}

// Skips white space as regular expressions' \s knows it: tab, line feed, form
// feed, carriage return and the Unicode separators.
std::size_t skipSpace(std::string_view text, std::size_t at, std::size_t end) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    while (at < end) {
        unsigned char b = static_cast<unsigned char>(text[at]);
        if (b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ') {
            ++at;
            continue;
        }
        if (b < 0x80) break;
        int32_t i = 0;
        int32_t length = static_cast<int32_t>(std::min<std::size_t>(end - at, 4));
        UChar32 c;
        U8_NEXT(s + at, i, length, c);
        if (c < 0) break;
        int8_t type = u_charType(c);
        if (type != U_SPACE_SEPARATOR && type != U_LINE_SEPARATOR && type != U_PARAGRAPH_SEPARATOR) break;
        at += static_cast<std::size_t>(i);
    }
    return at;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// True when a type attribute naming JSON-LD starts at `at` and ends before `end`.
bool typeAttributeAt(std::string_view text, std::size_t at, std::size_t end) {
    static constexpr std::string_view type = "type";
    static constexpr std::string_view jsonLd = "application/ld+json";
    if (end - at < type.size()) return false;
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (lowerAscii(text[at + i]) != type[i]) return false;
    }
    std::size_t p = skipSpace(text, at + type.size(), end);
    if (p >= end || text[p] != '=') return false;
    p = skipSpace(text, p + 1, end);
    if (p >= end || !isQuote(text[p])) return false;
    ++p;
    if (end - p < jsonLd.size() + 1) return false;
    for (std::size_t i = 0; i < jsonLd.size(); ++i) {
        if (lowerAscii(text[p + i]) != jsonLd[i]) return false;
    }
    return isQuote(text[p + jsonLd.size()]);
}

// The start of the last JSON-LD type attribute inside [begin, end), or npos.
std::size_t lastTypeAttribute(std::string_view text, std::size_t begin, std::size_t end) {
    std::size_t last = npos;
    for (std::size_t at = begin; at < end; ++at) {
        char c = text[at];
        if ((c == 't' || c == 'T') && typeAttributeAt(text, at, end)) last = at;
    }
    return last;
}

}  // namespace

std::optional<std::string_view> HtmlScriptFinder::next() {
    static constexpr std::string_view open = "<script";
    static constexpr std::string_view close = "</script>";
    while (!finished_) {
        std::size_t tag = findTag(page_, position_, open);
        if (tag == npos) break;
        std::size_t regionStart = tag + open.size();
        // Tags that share a region (a "<script" inside another's attributes)
        // end at the same ">" and see the same attributes from a later start:
        // look for the ">" and examine the region once, remembering where its
        // last type attribute starts.
        bool sameRegion = regionEnd_ != npos && regionStart <= regionEnd_;
        std::size_t regionEnd = sameRegion ? regionEnd_ : page_.find('>', regionStart);
        // Without a ">" no later tag can end either.
        if (regionEnd == npos) break;
        if (!sameRegion) {
            regionEnd_ = regionEnd;
            lastTypeAttribute_ = lastTypeAttribute(page_, regionStart, regionEnd);
        }
        if (lastTypeAttribute_ == npos || lastTypeAttribute_ < regionStart) {
            position_ = tag + 1;
            continue;
        }
        std::size_t contentStart = regionEnd + 1;
        std::size_t closing = findTag(page_, contentStart, close);
        // Without a closing tag no later script can close either.
        if (closing == npos) break;
        position_ = closing + close.size();
        return page_.substr(contentStart, closing - contentStart);
    }
    finished_ = true;
    return std::nullopt;
}

std::string HtmlScriptFinder::decodeEntities(std::string_view content) {
    return importtext::replacingAll(importtext::replacingAll(content, "&quot;", "\""), "&amp;", "&");
}

}  // namespace ovenquill

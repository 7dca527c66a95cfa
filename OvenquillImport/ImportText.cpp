#include "OvenquillImport/ImportText.h"

#include <curl/curl.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>

namespace ovenquill::importtext {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Walks the code points of UTF-8 text; ill-formed bytes read as negative.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    // Texts over 2 GB are walked in the same way: offsets stay below INT32_MAX
    // per window because U8_NEXT takes 32-bit lengths.
    std::size_t base = 0;
    while (base < text.size()) {
        std::size_t windowSize = std::min<std::size_t>(text.size() - base, 0x40000000);
        int32_t length = static_cast<int32_t>(windowSize);
        int32_t i = 0;
        while (i < length) {
            int32_t start = i;
            UChar32 c;
            U8_NEXT(s + base, i, length, c);
            // A sequence cut by the window edge is read again in the next window.
            if (c < 0 && i == length && base + windowSize < text.size() && start > 0) {
                i = start;
                break;
            }
            visit(base + static_cast<std::size_t>(start), base + static_cast<std::size_t>(i), c);
        }
        base += static_cast<std::size_t>(i);
    }
}

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t copiedUpTo = 0;
    forEachCodePoint(bytes, [&](std::size_t start, std::size_t end, UChar32 c) {
        if (c >= 0) return;
        out.append(bytes.substr(copiedUpTo, start - copiedUpTo));
        out.append(replacementCharacter);
        copiedUpTo = end;
    });
    out.append(bytes.substr(copiedUpTo));
    return out;
}

std::vector<std::string_view> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t pieceStart = std::string_view::npos;
    forEachCodePoint(text, [&](std::size_t start, std::size_t, UChar32 c) {
        bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space) {
            if (pieceStart != std::string_view::npos) pieces.push_back(text.substr(pieceStart, start - pieceStart));
            pieceStart = std::string_view::npos;
        } else if (pieceStart == std::string_view::npos) {
            pieceStart = start;
        }
    });
    if (pieceStart != std::string_view::npos) pieces.push_back(text.substr(pieceStart));
    return pieces;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    forEachCodePoint(text, [&](std::size_t start, std::size_t end, UChar32 c) {
        if (c >= 0 && isLineBreak(c)) {
            lines.push_back(text.substr(lineStart, start - lineStart));
            lineStart = end;
        }
    });
    lines.push_back(text.substr(lineStart));
    return lines;
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
    return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string caseFolded(std::string_view text) {
    return utf8(unicode(text).foldCase(U_FOLD_CASE_DEFAULT));
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    for (;;) {
        std::size_t hit = text.find(from, position);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(position, hit - position));
        out.append(to);
        position = hit + from.size();
    }
    out.append(text.substr(position));
    return out;
}

std::string_view strippingAscii(std::string_view text, std::string_view characters) {
    while (!text.empty() && characters.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && characters.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

std::optional<int64_t> isoDurationMinutes(std::string_view text) {
    std::string s = uppercased(text);
    if (s.empty() || s.front() != 'P') return std::nullopt;

    std::optional<double> days, hours, minutes;
    bool timePart = false;
    std::size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == 'T') {
            timePart = true;
            ++i;
            continue;
        }
        bool startsNumber = (c >= '0' && c <= '9') || c == '.' || c == ',';
        if (!startsNumber) {
            ++i;
            continue;
        }
        std::string number;
        bool digits = false;
        bool separator = false;
        while (i < s.size()) {
            char d = s[i];
            if (d >= '0' && d <= '9') {
                number.push_back(d);
                digits = true;
            } else if ((d == '.' || d == ',') && !separator) {
                number.push_back('.');
                separator = true;
            } else {
                break;
            }
            ++i;
        }
        if (!digits || i >= s.size()) continue;  // a number without a designator counts for nothing
        char designator = s[i++];
        double value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc::result_out_of_range) return std::nullopt;
        if (error != std::errc() || end != number.data() + number.size()) continue;
        if (!timePart) {
            if (designator == 'D' && !days) days = value;
        } else if (designator == 'H') {
            if (!hours) hours = value;
        } else if (designator == 'M') {
            if (!minutes) minutes = value;
        }
    }
    double total = days.value_or(0) * 1440 + hours.value_or(0) * 60 + minutes.value_or(0);
    if (!std::isfinite(total) || total >= 9.2e18) return std::nullopt;
    auto rounded = static_cast<int64_t>(std::llround(total));
    if (rounded < 1) return std::nullopt;
    return rounded;
}

std::optional<Url> resolveURL(std::string_view candidate, const std::optional<Url>& base) {
    if (candidate.empty()) return std::nullopt;
    if (auto absolute = Url::parse(candidate)) return absolute;
    if (!base || candidate.find('\0') != std::string_view::npos) return std::nullopt;
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
    std::optional<Url> out;
    std::string relative(candidate);
    if (curl_url_set(handle, CURLUPART_URL, base->text().c_str(), flags) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, relative.c_str(), flags) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            out = Url::parse(text);
            curl_free(text);
        }
    }
    curl_url_cleanup(handle);
    return out;
}

Url fileURL(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    std::string native = path.string();
    if (native.empty() || native.front() != '/') out.push_back('/');
    for (unsigned char c : native) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    auto url = Url::parse(out);
    if (!url) return *Url::parse("file:///");
    return *url;
}

}  // namespace ovenquill::importtext

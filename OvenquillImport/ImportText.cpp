/*
 * Text helpers for imported pages: repairing and splitting UTF-8, changing case, decoding HTML
 * character references, mending JSON, reading ISO 8601 durations and building URLs. The functions
 * keep no state between calls and report unusable input through an empty optional or by passing it
 * on unchanged rather than by throwing errors of their own. Decoding and splitting share the
 * walker forEachCodePoint, case work goes through ICU, and relative addresses are resolved by
 * curl's URL parser. Functions that return string views point into the caller's text, which must
 * outlive them.
 */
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

// ICU turns ill-formed bytes into U+FFFD here, so text that goes through this and back is
// well-formed UTF-8 but may differ from the input in more than case.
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
    // Calls `visit` with the start offset, the end offset and the code point, in order and without
    // gaps. The callers rely on this to cut the text at the offsets they receive.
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
        // Advances by what was consumed, not by the window size, so a sequence put back at the
        // edge opens the next window.
        base += static_cast<std::size_t>(i);
    }
}

// CR and LF each count as a break of their own; nothing here joins the pair.
bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// Copies well-formed stretches whole and puts one U+FFFD where the walker reports an ill-formed
// sequence. The bytes 'a', 0xFF, 'b' become "a", U+FFFD, "b". Well-formed text comes back
// unchanged.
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

// Gives the stretches between white space and no empty pieces, so blank text yields an empty list.
// Ill-formed bytes count as part of a piece.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view text) {
    std::vector<std::string_view> pieces;
    // npos means that no piece is open; otherwise this is where the current one began.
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

// Text with n breaks gives n + 1 lines, empty ones included, and empty text gives one empty line.
// "a\r\nb" gives "a", "" and "b", so callers have to expect blank lines.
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

// Plain ASCII, the common case, is handled without a trip through UTF-16. Other text uses the root
// locale, so the result does not change with the user's language, as it would for the Turkish
// dotted i.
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

// May change the length: "ß" becomes "SS". Offsets into the input do not carry over to the result.
std::string uppercased(std::string_view text) { return utf8(unicode(text).toUpper(icu::Locale::getRoot())); }

// Compares under full case folding, not letter by letter, so "Straße" equals "STRASSE". Accents
// still count.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

// Two texts that equalsIgnoringCase accepts have the same folded form, which makes this usable as
// a lookup key.
std::string caseFolded(std::string_view text) { return utf8(unicode(text).foldCase(U_FOLD_CASE_DEFAULT)); }

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at the same position for ever, and the loop would not end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    for (;;) {
        std::size_t hit = text.find(from, position);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(position, hit - position));
        out.append(to);
        // Goes on behind the match in the input, so inserted text is not searched again: replacing
        // "a" with "aa" ends.
        position = hit + from.size();
    }
    out.append(text.substr(position));
    return out;
}

// Compares single bytes, so `characters` must be ASCII; a longer UTF-8 character in it could strip
// part of another one.
std::string_view strippingAscii(std::string_view text, std::string_view characters) {
    while (!text.empty() && characters.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && characters.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

namespace {

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// Latin-1 names in code point order from U+00A0, then the others pages use.
constexpr std::string_view latin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Names are compared with case, which matters for pairs such as "prime" and "Prime" that stand for
// different characters.
constexpr NamedReference otherNames[] = {
    {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},     {"apos", U'\''},
    {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},
    {"fnof", 0x192},    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"ndash", 0x2013},  {"mdash", 0x2014},
    {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bdquo", 0x201E},  {"dagger", 0x2020}, {"bull", 0x2022},   {"hellip", 0x2026}, {"prime", 0x2032},
    {"Prime", 0x2033},  {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"frasl", 0x2044},  {"euro", 0x20AC},
    {"trade", 0x2122},  {"minus", 0x2212},  {"frac13", 0x2153}, {"frac23", 0x2154}, {"frac15", 0x2155},
    {"frac18", 0x215B}, {"frac38", 0x215C}, {"frac58", 0x215D}, {"frac78", 0x215E},
};

std::optional<char32_t> namedReference(std::string_view name) {
    for (std::size_t i = 0; i < std::size(latin1Names); ++i) {
        // The position in the table is the code point: "frac12" is at index 29, and 0xA0 + 29 is
        // 0xBD, the character ½. Adding, removing or moving an entry of latin1Names would shift
        // all those after it.
        if (latin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
    }
    for (const auto& entry : otherNames) {
        if (entry.name == name) return entry.codePoint;
    }
    return std::nullopt;
}

// Expects a code point up to 0x10FFFF that is no surrogate, as referencedCharacter delivers.
// U+00BD takes the second branch and becomes C2 BD; U+2019 takes the third and becomes E2 80 99.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character of the reference whose body ("#39", "#x27", "amp") lies
// between "&" and ";"; nothing when it is no reference.
std::optional<char32_t> referencedCharacter(std::string_view body) {
    if (body.empty()) return std::nullopt;
    if (body.front() != '#') return namedReference(body);
    body.remove_prefix(1);
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    if (body.empty()) return std::nullopt;
    // "#39" gives 3 * 10 + 9 = 39 and "#x27" gives 2 * 16 + 7 = 39, both the apostrophe.
    uint32_t value = 0;
    for (char c : body) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Once the value has passed 0x110000 it stays as it is, so a long run of digits cannot
        // wrap around to a valid character. The largest value that is still multiplied fits easily
        // in 32 bits.
        value = value > 0x110000 ? value : value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    // Zero, surrogates and values beyond Unicode are references, but to no usable character. They
    // become U+FFFD, whereas a malformed body returns nothing and stays in the text as written.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return U'\uFFFD';
    return static_cast<char32_t>(value);
}

}  // namespace

// Decodes in a single pass, so a decoded "&" never starts another reference: "&amp;lt;" becomes
// "&lt;" and not "<". Anything that is no known reference is kept literally, including a reference
// without its semicolon.
std::string decodeHtmlCharacterReferences(std::string_view text) {
    // Names and numbers are short; a longer run is no reference.
    constexpr std::size_t longestBody = 32;
    std::size_t ampersand = text.find('&');
    if (ampersand == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (ampersand != std::string_view::npos) {
        // Allows the ampersand, 32 characters of body and the semicolon. The bound keeps text with
        // many lone ampersands from being scanned to its end for each of them.
        std::size_t limit = std::min(text.size(), ampersand + 2 + longestBody);
        std::size_t semicolon = ampersand + 1;
        while (semicolon < limit && text[semicolon] != ';' && text[semicolon] != '&') ++semicolon;
        std::optional<char32_t> c;
        // The scan also stops at another "&", so in "a & b &amp; c" the first ampersand stays and
        // the second is tried on its own.
        if (semicolon < limit && text[semicolon] == ';') {
            c = referencedCharacter(text.substr(ampersand + 1, semicolon - ampersand - 1));
        }
        if (c) {
            out.append(text.substr(copied, ampersand - copied));
            appendUtf8(out, *c);
            copied = semicolon + 1;
            ampersand = text.find('&', copied);
        } else {
            // Nothing is copied here: `copied` stays behind, and the unchanged stretch goes out
            // with the next match or at the end.
            ampersand = text.find('&', ampersand + 1);
        }
    }
    out.append(text.substr(copied));
    return out;
}

// Some pages put raw line breaks into JSON strings, which JSON forbids. They are escaped inside
// strings and left alone outside, where they are ordinary white space and an escape would be an
// error.
std::string escapingControlCharactersInStrings(std::string_view json) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        auto u = static_cast<unsigned char>(c);
        if (!inString) {
            inString = c == '"';
            out.push_back(c);
        } else if (c == '\\' && i + 1 < json.size()) {
            out.push_back(c);
            // The escaped character is copied along with its backslash, so the quote in \" does
            // not end the string.
            out.push_back(json[++i]);
        } else if (c == '"') {
            inString = false;
            out.push_back(c);
        } else if (u < 0x20) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    out += "\\u00";
                    out.push_back(hex[u >> 4]);
                    out.push_back(hex[u & 15]);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Adds up days, hours and minutes and rounds to whole minutes: "PT1H30M" gives 90 and "P1DT2H"
// gives 1440 + 120 = 1560. Seconds, weeks, months and years are read but add nothing, so "PT45S"
// has no result.
std::optional<int64_t> isoDurationMinutes(std::string_view text) {
    std::string s = uppercased(text);
    if (s.empty() || s.front() != 'P') return std::nullopt;

    std::optional<double> days, hours, minutes;
    // Decides what a designator means: M counts as minutes after the T, while before it M would be
    // months and is ignored.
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
                // ISO 8601 allows a comma as the decimal sign, but from_chars knows only the
                // point. "PT1,5H" is read as 1.5 hours and gives 90.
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
            // The first value of each unit counts; a repeated one is ignored.
            if (designator == 'D' && !days) days = value;
        } else if (designator == 'H') {
            if (!hours) hours = value;
        } else if (designator == 'M') {
            if (!minutes) minutes = value;
        }
    }
    double total = days.value_or(0) * 1440 + hours.value_or(0) * 60 + minutes.value_or(0);
    // llround needs a result that fits in 64 bits. The bound lies just below the largest int64_t,
    // about 9.22e18.
    if (!std::isfinite(total) || total >= 9.2e18) return std::nullopt;
    auto rounded = static_cast<int64_t>(std::llround(total));
    // A duration that rounds to zero counts as not given. Half a minute still rounds up to 1.
    if (rounded < 1) return std::nullopt;
    return rounded;
}

// Whatever Url::parse accepts by itself wins and the base is not looked at. Otherwise the
// candidate is taken as relative to the base; without a base there is no result.
std::optional<Url> resolveURL(std::string_view candidate, const std::optional<Url>& base) {
    if (candidate.empty()) return std::nullopt;
    if (auto absolute = Url::parse(candidate)) return absolute;
    // curl takes a C string and would silently cut the candidate at a NUL.
    if (!base || candidate.find('\0') != std::string_view::npos) return std::nullopt;
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
    std::optional<Url> out;
    std::string relative(candidate);
    // Setting a URL on a handle that already holds one resolves the second against the first, so
    // the base has to go in before the candidate.
    if (curl_url_set(handle, CURLUPART_URL, base->text().c_str(), flags) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, relative.c_str(), flags) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            // The joined address goes through Url::parse as well, so callers get nothing that Url
            // itself would reject.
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
    // Without a leading slash the first part of the path would stand where a URL has its host.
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

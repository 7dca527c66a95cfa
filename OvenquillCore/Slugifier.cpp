#include "OvenquillCore/Slugifier.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace ovenquill {

namespace {

icu::Transliterator* makeTransliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? t.release() : nullptr;
}

// The two transforms are built once per process (building the script
// transform is costly) and shared; the lock keeps their use to one thread at a
// time, as ICU promises no more.
struct Transforms {
    std::unique_ptr<icu::Transliterator> toLatin{makeTransliterator("Any-Latin")};
    std::unique_ptr<icu::Transliterator> widthFolding{makeTransliterator("Fullwidth-Halfwidth")};
    std::mutex lock;
};

Transforms& transforms() {
    static Transforms instance;
    return instance;
}

// Break iterators are cheap to keep and must not be shared: one per thread.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> instance([] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? b.release() : nullptr;
    }());
    return instance.get();
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool isAlphanumeric(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0; }

bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Joins the runs of letters and digits of ASCII text with "-", lower-cased.
// For ASCII every step of the general path reduces to this: transliteration
// and width folding change nothing, and folding only lower-cases.
std::string asciiRuns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSeparator = false;
    for (char c : text) {
        if (isAsciiAlphanumeric(c)) {
            if (pendingSeparator && !out.empty()) out.push_back('-');
            pendingSeparator = false;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        } else {
            pendingSeparator = true;
        }
    }
    return out;
}

// Case, accent and width folding: full-width and half-width forms become their
// ordinary forms, capitals are case-folded ("ß" becomes "ss") and accents
// (non-spacing marks after canonical decomposition) are removed.
icu::UnicodeString fold(icu::UnicodeString s, const icu::Transliterator* width) {
    if (width) width->transliterate(s);
    s.foldCase();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return s;
    icu::UnicodeString decomposed = nfd->normalize(s, status);
    if (U_FAILURE(status)) return s;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(stripped, status);
    return U_SUCCESS(status) ? composed : stripped;
}

// The number of user-perceived characters of the text, counting no further
// than `limit`.
std::size_t characterCount(const icu::UnicodeString& text, std::size_t limit) {
    icu::BreakIterator* breaks = characterBreaks();
    if (!breaks) return static_cast<std::size_t>(text.countChar32());
    breaks->setText(text);
    std::size_t n = 0;
    for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE && n < limit; p = breaks->next()) ++n;
    breaks->setText(icu::UnicodeString());
    return n;
}

// The end of the piece of at most about `pieceLength` code units that starts
// at `start`, moved forward past a low surrogate, marks and joiners so that
// no character is split between two pieces.
int32_t pieceEnd(const icu::UnicodeString& text, int32_t start) {
    constexpr int32_t pieceLength = 256;
    int32_t end = std::min(text.length(), start + pieceLength);
    if (end < text.length() && U16_IS_TRAIL(text.charAt(end))) ++end;
    while (end < text.length()) {
        UChar32 c = text.char32At(end);
        if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0 && c != 0x200D) break;
        end = text.moveIndex32(end, 1);
    }
    return end;
}

// Keeps the first `limit` user-perceived characters of the text.
std::string firstCharacters(const icu::UnicodeString& text, std::size_t limit) {
    icu::UnicodeString cut = text;
    if (static_cast<std::size_t>(text.length()) > limit) {
        int32_t end = text.length();
        if (icu::BreakIterator* breaks = characterBreaks()) {
            breaks->setText(text);
            int32_t position = breaks->first();
            for (std::size_t n = 0; n < limit && position != icu::BreakIterator::DONE; ++n) {
                position = breaks->next();
            }
            if (position != icu::BreakIterator::DONE) end = position;
            breaks->setText(icu::UnicodeString());  // drop the reference to `text`
        } else {
            end = text.moveIndex32(0, static_cast<int32_t>(limit));
        }
        cut = icu::UnicodeString(text, 0, end);
    }
    std::string out;
    cut.toUTF8String(out);
    return out;
}

}  // namespace

std::string Slugifier::slug(std::string_view text, std::string_view fallback) {
    if (isAscii(text)) {
        std::string s = asciiRuns(text);
        if (s.empty()) return std::string(fallback);
        if (s.size() > maximumLength) s.resize(maximumLength);
        return s;
    }

    // Only a bounded prefix of the text is examined, in pieces, and the work
    // stops once the slug has more characters than it keeps: transforming a
    // whole pasted book would take minutes for a 96-character result.
    std::size_t prefixBytes = std::min(text.size(), maximumExaminedBytes);
    while (prefixBytes < text.size() && (static_cast<unsigned char>(text[prefixBytes]) & 0xC0) == 0x80) --prefixBytes;
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(prefixBytes)));

    icu::UnicodeString joined;
    icu::UnicodeString run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        run.toLower(icu::Locale::getRoot());
        if (run.isEmpty()) return;
        if (!joined.isEmpty()) joined.append(u'-');
        joined.append(run);
        run.remove();
    };
    auto longEnough = [&] {
        if (static_cast<std::size_t>(joined.length()) + static_cast<std::size_t>(run.length()) <= maximumLength)
            return false;
        icu::UnicodeString whole = joined;
        if (!run.isEmpty()) whole.append(u'-').append(run);
        return characterCount(whole, maximumLength + 1) > maximumLength;
    };

    Transforms& shared = transforms();
    for (int32_t start = 0; start < source.length();) {
        int32_t end = pieceEnd(source, start);
        icu::UnicodeString piece(source, start, end - start);
        start = end;

        // 1. Latin script; when the transform gives nothing, the text as it is.
        // 2. Case, accent and width folding.
        icu::UnicodeString folded;
        {
            std::lock_guard guard(shared.lock);
            icu::UnicodeString latin = piece;
            if (shared.toLatin) {
                shared.toLatin->transliterate(latin);
                if (latin.isEmpty()) latin = piece;
            }
            folded = fold(latin, shared.widthFolding.get());
        }

        // 3-5. Runs of letters, marks and numbers, each lower-cased, joined by "-".
        for (int32_t i = 0; i < folded.length();) {
            UChar32 c = folded.char32At(i);
            if (isAlphanumeric(c)) {
                run.append(c);
            } else {
                flush();
            }
            i += U16_LENGTH(c);
        }
        if (longEnough()) break;
    }
    flush();

    // 6. Runs never start or end with "-", so there is nothing left to trim.
    // 7. The fallback, or the first 96 characters.
    if (joined.isEmpty()) return std::string(fallback);
    return firstCharacters(joined, maximumLength);
}

}  // namespace ovenquill

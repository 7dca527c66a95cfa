/*
 * Turns an identifier into spaced, capitalised words using ICU. The text is cut into
 * user-perceived characters, a first pass puts spaces before capitals, and a second fixes the case
 * of each word. Both passes work on whole characters, so a letter stays together with its
 * combining marks.
 */
#include "OvenquillApp/Views/Shared/IdentifierDisplayName.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace ovenquill {

namespace {

bool isUpperCase(const icu::UnicodeString& character) {
    // A single code point is judged by its Unicode property. A longer character is upper case if
    // upper-casing leaves it alone and lower-casing changes it; the second test rules out
    // characters without case.
    if (character.countChar32() == 1) return u_hasBinaryProperty(character.char32At(0), UCHAR_UPPERCASE);
    icu::UnicodeString upper(character);
    icu::UnicodeString lower(character);
    upper.toUpper();
    lower.toLower();
    return upper == character && lower != character;
}

bool isWhiteSpace(const icu::UnicodeString& character) {
    return character.countChar32() >= 1 && u_isUWhiteSpace(character.char32At(0));
}

// The first letter title-cased, the rest lower-cased.
icu::UnicodeString capitalisedCharacter(const icu::UnicodeString& character) {
    UChar32 first = character.char32At(0);
    icu::UnicodeString out(u_totitle(first));
    // The first code point may take two UTF-16 units, so the rest starts after its real length.
    icu::UnicodeString rest = character.tempSubString(U16_LENGTH(first));
    rest.toLower();
    out += rest;
    return out;
}

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The text cut into user-perceived characters.
std::vector<icu::UnicodeString> characters(const icu::UnicodeString& text) {
    std::vector<icu::UnicodeString> out;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the cuts independent of the user's language settings.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without a break iterator the text is cut by code point, so a combining mark then stands
        // alone.
        for (int32_t i = 0; i < text.length();) {
            UChar32 c = text.char32At(i);
            out.emplace_back(c);
            i += U16_LENGTH(c);
        }
        return out;
    }
    it->setText(text);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // A copy, not an alias of text's buffer: callers pass temporaries.
        out.emplace_back(text, start, end - start);
    }
    return out;
}

}  // namespace

QString display(const QString& identifier) {
    std::vector<icu::UnicodeString> spaced;
    for (const icu::UnicodeString& character : characters(toIcu(identifier))) {
        // Each capital in a run gets its own space: "usbPort" becomes "usb Port", but "URL"
        // becomes "U R L".
        if (isUpperCase(character) && !spaced.empty()) spaced.emplace_back(u' ');
        spaced.push_back(character);
    }
    icu::UnicodeString out;
    bool wordStart = true;
    // White space marks the next character as a word's start, so "usb Port" ends as "Usb Port"; an
    // empty identifier gives an empty string.
    for (const icu::UnicodeString& character : spaced) {
        if (isWhiteSpace(character)) {
            out += character;
            wordStart = true;
        } else if (wordStart) {
            out += capitalisedCharacter(character);
            wordStart = false;
        } else {
            icu::UnicodeString lower(character);
            lower.toLower();
            out += lower;
        }
    }
    return fromIcu(out);
}

}  // namespace ovenquill

#include "OvenquillApp/Views/Recipes/IngredientDraft.h"

#include "OvenquillCore/Text.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace ovenquill {

namespace {

constexpr std::string_view enDash = "\u2013";

// The vulgar fraction characters and the fraction each stands for.
struct VulgarFraction {
    std::string_view character;
    std::string_view fraction;
};
constexpr std::array<VulgarFraction, 19> vulgarFractions{{
    {"\u00BC", "1/4"},  {"\u00BD", "1/2"}, {"\u00BE", "3/4"}, {"\u2150", "1/7"}, {"\u2151", "1/9"},
    {"\u2152", "1/10"}, {"\u2153", "1/3"}, {"\u2154", "2/3"}, {"\u2155", "1/5"}, {"\u2156", "2/5"},
    {"\u2157", "3/5"},  {"\u2158", "4/5"}, {"\u2159", "1/6"}, {"\u215A", "5/6"}, {"\u215B", "1/8"},
    {"\u215C", "3/8"},  {"\u215D", "5/8"}, {"\u215E", "7/8"}, {"\u2189", "0/3"},
}};
// Slashes other than "/" that people paste between a numerator and a
// denominator: the fraction slash and the division slash.
constexpr std::array<std::string_view, 2> otherSlashes{"\u2044", "\u2215"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces vulgar fractions by "n/d" (set apart by a space from a number
// before it and from a word after it, so "1½" reads as "1 1/2") and other
// slashes by "/".
std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        bool replaced = false;
        for (const auto& vulgar : vulgarFractions) {
            if (text.substr(i, vulgar.character.size()) != vulgar.character) continue;
            if (!out.empty() && isDigit(out.back())) out += ' ';
            out += vulgar.fraction;
            i += vulgar.character.size();
            if (i < text.size() && text[i] != ' ') out += ' ';
            replaced = true;
            break;
        }
        if (replaced) continue;
        for (std::string_view slash : otherSlashes) {
            if (text.substr(i, slash.size()) != slash) continue;
            out += '/';
            i += slash.size();
            replaced = true;
            break;
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An optional "+" or "-" and one or more ASCII digits, nothing else, within
// the signed 64-bit range.
std::optional<int64_t> signedInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits.
    int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        if (__builtin_mul_overflow(value, int64_t{10}, &value)) return std::nullopt;
        if (__builtin_sub_overflow(value, int64_t{c - '0'}, &value)) return std::nullopt;
    }
    if (negative) return value;
    if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return -value;
}

Rational makeRational(int64_t numerator, int64_t denominator) {
    try {
        return Rational(numerator, denominator);
    } catch (const std::invalid_argument&) {
        throw IngredientEditorError::invalidQuantity();
    }
}

// The amount ±magnitude/denominator (denominator above 0), reduced. The
// smallest 64-bit numerator is an amount the form shows like any other, so it
// reads back as the stored value the constructor will not make; any other
// magnitude beyond 64 bits is refused.
Rational signedAmount(bool negative, unsigned __int128 magnitude, int64_t denominator) {
    unsigned __int128 a = magnitude;
    unsigned __int128 b = static_cast<unsigned __int128>(denominator);
    while (b != 0) {
        unsigned __int128 rest = a % b;
        a = b;
        b = rest;
    }
    if (a > 1) {
        magnitude /= a;
        denominator = static_cast<int64_t>(static_cast<unsigned __int128>(denominator) / a);
    }
    constexpr auto largest = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
    if (negative && magnitude == largest + 1) return Rational::stored(std::numeric_limits<int64_t>::min(), denominator);
    if (magnitude > largest) throw IngredientEditorError::invalidQuantity();
    const auto value = static_cast<int64_t>(magnitude);
    return makeRational(negative ? -value : value, denominator);
}

// Adds one to a string of decimal digits.
void increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// How many ASCII digits follow the position `at`.
std::size_t digitsAfter(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + 1 + n < text.size() && isDigit(text[at + 1 + n])) ++n;
    return n;
}

// The longest leading decimal number (sign, digits, a decimal point or comma,
// digits), rounded to four places with halves away from zero, as an exact
// fraction. Commas are read as the recipe importer reads them: a comma
// followed by exactly three digits after a whole part that is not zero groups
// thousands ("1,000"); any other comma followed by a digit is a decimal comma
// ("0,5", "1,5", "0,125").
Rational leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::string whole(text.substr(wholeStart, i - wholeStart));
    while (i < text.size() && text[i] == ',' && digitsAfter(text, i) == 3 &&
           whole.find_first_not_of('0') != std::string::npos) {
        whole += text.substr(i + 1, 3);
        i += 4;
    }
    std::string fraction;
    const bool decimalComma = i < text.size() && text[i] == ',' && digitsAfter(text, i) > 0;
    if (i < text.size() && (text[i] == '.' || decimalComma)) {
        std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        fraction = std::string(text.substr(fractionStart, i - fractionStart));
    }
    if (whole.empty() && fraction.empty()) throw IngredientEditorError::invalidQuantity();

    constexpr std::size_t places = 4;
    std::string digits = whole + fraction.substr(0, std::min(fraction.size(), places));
    std::size_t fractionDigits = std::min(fraction.size(), places);
    if (fraction.size() > places && fraction[places] >= '5') increment(digits);
    while (fractionDigits > 0 && digits.back() == '0') {
        digits.pop_back();
        --fractionDigits;
    }
    std::size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    // Read with its sign, so that the smallest 64-bit value is read too.
    std::optional<int64_t> value = signedInteger(negative ? "-" + digits : digits);
    if (!value) throw IngredientEditorError::invalidQuantity();
    int64_t denominator = 1;
    for (std::size_t p = 0; p < fractionDigits; ++p) denominator *= 10;
    const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(*value))
                                                 : static_cast<unsigned __int128>(*value);
    return signedAmount(negative, magnitude, denominator);
}

// a < b for reduced values with positive denominators.
bool less(const Rational& a, const Rational& b) {
    return static_cast<__int128>(a.numerator()) * b.denominator() <
           static_cast<__int128>(b.numerator()) * a.denominator();
}

// Where a range's separator starts in normalised text, and its length: an en
// dash, or a hyphen between a number and the next one. Nothing when there is
// none.
std::optional<std::pair<std::size_t, std::size_t>> rangeSeparator(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, enDash.size()) == enDash) return std::pair{i, enDash.size()};
        if (text[i] != '-' || i == 0) continue;
        std::size_t before = text.find_last_not_of(' ', i - 1);
        if (before == std::string_view::npos || !isDigit(text[before])) continue;
        std::size_t after = text.find_first_not_of(' ', i + 1);
        if (after == std::string_view::npos || !(isDigit(text[after]) || text[after] == '.')) continue;
        return std::pair{i, std::size_t{1}};
    }
    return std::nullopt;
}

std::optional<Text> nonEmptyTrimmed(const std::string& text) {
    std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    return Text(std::move(value));
}

}  // namespace

IngredientEditorError IngredientEditorError::nameRequired() {
    return IngredientEditorError(Kind::nameRequired, "Enter the ingredient you want to add.");
}

IngredientEditorError IngredientEditorError::invalidQuantity() {
    return IngredientEditorError(
        Kind::invalidQuantity,
        "Enter the amount as a whole number, decimal or fraction\u2014for example 2, 1.5 or 1/2.");
}

Ingredient blankIngredient() {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.confidence = ParseConfidence::unparsed;
    return ingredient;
}

IngredientDraft::IngredientDraft(const Ingredient& ingredient)
    : name(ingredient.name.str()),
      quantity(amountText(ingredient.quantity, ingredient.quantityUpperBound)),
      unit(ingredient.unit ? ingredient.unit->str() : std::string()),
      variety(ingredient.variety ? ingredient.variety->str() : std::string()),
      preparation(ingredient.preparation ? ingredient.preparation->str() : std::string()),
      group(ingredient.group ? ingredient.group->str() : std::string()),
      notes(ingredient.note ? ingredient.note->str() : std::string()),
      toTaste(ingredient.toTaste),
      asNeeded(ingredient.asNeeded),
      openedQuantityText_(quantity),
      openedQuantity_(ingredient.quantity),
      openedUpperBound_(ingredient.quantityUpperBound) {}

std::string IngredientDraft::amountText(const std::optional<Rational>& quantity,
                                        const std::optional<Rational>& upperBound) {
    if (!quantity || quantity->denominator() == 0) return {};
    std::string text = quantity->mixedNumberText();
    if (upperBound && upperBound->denominator() != 0) {
        text += enDash;
        text += upperBound->mixedNumberText();
    }
    return text;
}

void IngredientDraft::setToTaste(bool on) {
    toTaste = on;
    if (on) asNeeded = false;
}

void IngredientDraft::setAsNeeded(bool on) {
    asNeeded = on;
    if (on) toTaste = false;
}

Ingredient IngredientDraft::ingredient(const Uuid& id) const {
    Ingredient result;
    result.id = id;
    std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) throw IngredientEditorError::nameRequired();
    result.name = Text(std::move(trimmedName));

    std::string amount = trimmed(quantity);
    if (amount == trimmed(openedQuantityText_)) {
        // Untouched: the stored amount and range stay exactly as they were.
        result.quantity = openedQuantity_;
        result.quantityUpperBound = openedUpperBound_;
    } else {
        ParsedAmount parsed = parseAmount(amount);
        result.quantity = parsed.quantity;
        result.quantityUpperBound = parsed.upperBound;
    }

    result.unit = nonEmptyTrimmed(unit);
    result.originalUnit = result.unit;
    result.variety = nonEmptyTrimmed(variety);
    result.preparation = nonEmptyTrimmed(preparation);
    result.note = nonEmptyTrimmed(notes);
    result.group = nonEmptyTrimmed(group);
    result.toTaste = toTaste;
    result.asNeeded = asNeeded;
    result.confidence = ParseConfidence::exact;
    result.originalText = Text(result.structuredDisplayText());
    return result;
}

std::optional<Rational> IngredientDraft::parseSimpleFraction(std::string_view text) {
    std::vector<std::string_view> pieces = split(text, '/');
    if (pieces.size() != 2) return std::nullopt;
    std::optional<int64_t> numerator = signedInteger(pieces[0]);
    std::optional<int64_t> denominator = signedInteger(pieces[1]);
    if (!numerator || !denominator || *denominator == 0) throw IngredientEditorError::invalidQuantity();
    return makeRational(*numerator, *denominator);
}

std::optional<Rational> IngredientDraft::parseQuantity(std::string_view input) {
    if (input.empty()) return std::nullopt;
    std::string text = normalised(input);

    std::vector<std::string_view> pieces = split(text, ' ');
    if (pieces.size() == 2) {
        if (std::optional<int64_t> whole = signedInteger(pieces[0])) {
            std::optional<Rational> fraction = parseSimpleFraction(pieces[1]);
            if (fraction) {
                // The sign belongs to the whole number: "-1 1/2" is -3/2. A
                // signed fraction after a whole number ("1 -1/2") is no
                // amount a cook means.
                if (pieces[1].find_first_of("+-") != std::string_view::npos) {
                    throw IngredientEditorError::invalidQuantity();
                }
                if (*whole == std::numeric_limits<int64_t>::min()) throw IngredientEditorError::invalidQuantity();
                bool negative = pieces[0][0] == '-';
                int64_t magnitude = negative ? -*whole : *whole;
                // At most (2^63 - 1) · 2^63 + 2^63: within 128 bits.
                const unsigned __int128 combined = static_cast<unsigned __int128>(magnitude) *
                                                       static_cast<unsigned __int128>(fraction->denominator()) +
                                                   static_cast<unsigned __int128>(fraction->numerator());
                return signedAmount(negative, combined, fraction->denominator());
            }
        }
    }
    if (std::optional<Rational> fraction = parseSimpleFraction(text)) return fraction;
    return leadingDecimal(text);
}

ParsedAmount IngredientDraft::parseAmount(std::string_view input) {
    std::string text = normalised(trimmed(input));
    if (text.empty()) return {};
    auto separator = rangeSeparator(text);
    if (!separator) return ParsedAmount{parseQuantity(text), std::nullopt};

    std::string low = trimmed(std::string_view(text).substr(0, separator->first));
    std::string high = trimmed(std::string_view(text).substr(separator->first + separator->second));
    if (low.empty() || high.empty() || rangeSeparator(high)) throw IngredientEditorError::invalidQuantity();
    std::optional<Rational> lower = parseQuantity(low);
    std::optional<Rational> upper = parseQuantity(high);
    if (!lower || !upper || !less(*lower, *upper)) throw IngredientEditorError::invalidQuantity();
    return ParsedAmount{lower, upper};
}

}  // namespace ovenquill

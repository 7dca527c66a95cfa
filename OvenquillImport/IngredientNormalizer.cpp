#include "OvenquillImport/IngredientNormalizer.h"

#include "OvenquillImport/ImportText.h"

#include <unicode/regex.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ovenquill {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The Rational constructor refuses a zero denominator and the smallest 64-bit
// value; such an amount is no amount.
std::optional<Rational> makeRational(int64_t numerator, int64_t denominator) {
    try {
        return Rational(numerator, denominator);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// A whole decimal integer: optional "+" or "-", then ASCII digits only, within
// the signed 64-bit range.
std::optional<int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate negatively so that the smallest value fits.
    int64_t value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c)) return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value)) {
            return std::nullopt;
        }
    }
    if (negative) return value;
    if (value == INT64_MIN) return std::nullopt;
    return -value;
}

// True when the separator at `at` (a comma) groups thousands rather than
// starting a fraction: "1,000" is a thousand, while "0,5", "1,5" and "0,125"
// are decimal commas.
bool isThousandsComma(std::string_view token, std::size_t at, int64_t wholePart) {
    std::size_t digits = 0;
    while (at + 1 + digits < token.size() && isAsciiDigit(token[at + 1 + digits])) ++digits;
    return digits == 3 && wholePart != 0;
}

// The longest number at the start of the token (optional sign, digits, an
// optional decimal point or comma and more digits), rounded half away from
// zero to thousandths. A comma followed by exactly three digits after a
// non-zero whole part groups thousands ("1,000"). What follows is ignored:
// "2.5x" reads 2.5. Nothing when no digit starts the token or the value does
// not fit.
std::optional<Rational> parseLeadingDecimal(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    int64_t thousandths = 0;
    bool anyDigit = false;
    while (i < token.size() && isAsciiDigit(token[i])) {
        anyDigit = true;
        if (__builtin_mul_overflow(thousandths, 10, &thousandths) ||
            __builtin_add_overflow(thousandths, token[i] - '0', &thousandths)) {
            return std::nullopt;
        }
        ++i;
    }
    while (anyDigit && i < token.size() && token[i] == ',' && isThousandsComma(token, i, thousandths)) {
        for (std::size_t k = 1; k <= 3; ++k) {
            if (__builtin_mul_overflow(thousandths, 10, &thousandths) ||
                __builtin_add_overflow(thousandths, token[i + k] - '0', &thousandths)) {
                return std::nullopt;
            }
        }
        i += 4;
    }
    if (__builtin_mul_overflow(thousandths, 1000, &thousandths)) return std::nullopt;
    bool decimalSeparator = i < token.size() && (token[i] == '.' || token[i] == ',');
    // A comma is a decimal separator only when a digit follows ("3," is three).
    if (decimalSeparator && token[i] == ',' && (i + 1 >= token.size() || !isAsciiDigit(token[i + 1]))) {
        decimalSeparator = false;
    }
    if (decimalSeparator) {
        ++i;
        int64_t scale = 100;
        bool roundUp = false;
        int position = 0;
        while (i < token.size() && isAsciiDigit(token[i])) {
            anyDigit = true;
            int digit = token[i] - '0';
            if (position < 3) {
                if (__builtin_add_overflow(thousandths, digit * scale, &thousandths)) return std::nullopt;
                scale /= 10;
            } else if (position == 3) {
                roundUp = digit >= 5;
            }
            ++position;
            ++i;
        }
        if (roundUp && __builtin_add_overflow(thousandths, 1, &thousandths)) return std::nullopt;
    }
    if (!anyDigit) return std::nullopt;
    return makeRational(negative ? -thousandths : thousandths, 1000);
}

// "^([0-9]+(?:[.,][0-9]+)?)([[:alpha:]]+)$": an amount glued to letters,
// with a decimal point or comma ("1.5kg", "0,5l").
const icu::RegexPattern* gluedAmountPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("^([0-9]+(?:[.,][0-9]+)?)([[:alpha:]]+)$"), 0, status));
        if (U_FAILURE(status)) p.reset();
        return p;
    }();
    return pattern.get();
}

struct GluedAmount {
    std::string amount;
    std::string letters;
};

std::optional<GluedAmount> splitGluedAmount(std::string_view token) {
    const icu::RegexPattern* pattern = gluedAmountPattern();
    if (!pattern) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(token.data(), static_cast<int32_t>(token.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher->matches(status) || U_FAILURE(status)) return std::nullopt;
    GluedAmount out;
    matcher->group(1, status).toUTF8String(out.amount);
    matcher->group(2, status).toUTF8String(out.letters);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

// a < b for exact fractions (denominators are positive).
bool lessThan(const Rational& a, const Rational& b) {
    return static_cast<__int128>(a.numerator()) * b.denominator() <
           static_cast<__int128>(b.numerator()) * a.denominator();
}

// Whole × f.denominator + f.numerator over f.denominator, when it fits.
std::optional<Rational> mixedNumber(const Rational& whole, const Rational& fraction) {
    int64_t numerator = 0;
    if (__builtin_mul_overflow(whole.numerator(), fraction.denominator(), &numerator) ||
        __builtin_add_overflow(numerator, fraction.numerator(), &numerator)) {
        return std::nullopt;
    }
    return makeRational(numerator, fraction.denominator());
}

// The two halves of a range token such as "2-3" or "2–3" (hyphen, en dash or
// em dash between two amounts); nothing when the token has no such dash
// after its first character.
std::optional<std::pair<std::string_view, std::string_view>> rangeHalves(std::string_view token) {
    static constexpr std::string_view dashes[] = {"-", "\u2013", "\u2014"};
    for (std::size_t at = 1; at < token.size(); ++at) {
        for (std::string_view dash : dashes) {
            if (token.compare(at, dash.size(), dash) == 0) {
                return std::pair{token.substr(0, at), token.substr(at + dash.size())};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// True when the text is nothing but an amount: digits with a decimal point
// or comma, a slash between digits, or vulgar fractions ("1/2", "1,5", "1½").
bool IngredientNormalizer::isPlainAmount(std::string_view text) {
    if (text.empty() || text.front() == '/' || text.back() == '/' || text.back() == '.' || text.back() == ',') {
        return false;
    }
    const auto& fractions = unicodeFractions();
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (isAsciiDigit(c) || c == '.' || c == ',' || c == '/') {
            ++i;
            continue;
        }
        bool fraction = false;
        for (const auto& [character, value] : fractions) {
            if (text.compare(i, character.size(), character) == 0) {
                i += character.size();
                fraction = true;
                break;
            }
        }
        if (!fraction) return false;
    }
    return true;
}

const std::map<std::string, std::string, std::less<>>& IngredientNormalizer::units() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"tsp", "teaspoon"},
        {"tsp.", "teaspoon"},
        {"teaspoon", "teaspoon"},
        {"teaspoons", "teaspoon"},
        {"tbsp", "tablespoon"},
        {"tbsp.", "tablespoon"},
        {"tablespoon", "tablespoon"},
        {"tablespoons", "tablespoon"},
        {"g", "gram"},
        {"gram", "gram"},
        {"grams", "gram"},
        {"kg", "kilogram"},
        {"kilogram", "kilogram"},
        {"kilograms", "kilogram"},
        {"ml", "millilitre"},
        {"milliliter", "millilitre"},
        {"milliliters", "millilitre"},
        {"l", "litre"},
        {"litre", "litre"},
        {"litres", "litre"},
        {"liter", "litre"},
        {"liters", "litre"},
        {"oz", "ounce"},
        {"ounce", "ounce"},
        {"ounces", "ounce"},
        {"lb", "pound"},
        {"lbs", "pound"},
        {"pound", "pound"},
        {"pounds", "pound"},
        {"cup", "cup"},
        {"cups", "cup"},
        {"pinch", "pinch"},
        {"pinches", "pinch"},
        {"clove", "clove"},
        {"cloves", "clove"},
        {"pack", "pack"},
        {"packs", "pack"},
        {"packet", "packet"},
        {"packets", "packet"},
        {"tin", "tin"},
        {"tins", "tin"},
        {"can", "can"},
        {"cans", "can"},
        {"bunch", "bunch"},
        {"bunches", "bunch"},
        {"handful", "handful"},
        {"handfuls", "handful"},
    };
    return table;
}

const std::map<std::string, Rational, std::less<>>& IngredientNormalizer::unicodeFractions() {
    static const std::map<std::string, Rational, std::less<>> table = {
        {"\u00BC", Rational(1, 4)}, {"\u00BD", Rational(1, 2)}, {"\u00BE", Rational(3, 4)},
        {"\u2153", Rational(1, 3)}, {"\u2154", Rational(2, 3)}, {"\u215B", Rational(1, 8)},
        {"\u215C", Rational(3, 8)}, {"\u215D", Rational(5, 8)}, {"\u215E", Rational(7, 8)},
    };
    return table;
}

std::optional<Rational> IngredientNormalizer::parseFraction(std::string_view token) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= token.size()) {
        std::size_t slash = token.find('/', start);
        if (slash == std::string_view::npos) slash = token.size();
        if (slash > start) pieces.push_back(token.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() != 2) return std::nullopt;
    auto numerator = parseInteger(pieces[0]);
    auto denominator = parseInteger(pieces[1]);
    if (!numerator || !denominator || *denominator == 0) return std::nullopt;
    return makeRational(*numerator, *denominator);
}

std::optional<Rational> IngredientNormalizer::parseQuantity(std::string_view token) {
    const auto& fractions = unicodeFractions();
    if (auto it = fractions.find(token); it != fractions.end()) return it->second;
    if (auto fraction = parseFraction(token)) return fraction;
    if (auto integer = parseInteger(token)) return makeRational(*integer, 1);
    // A whole number with a vulgar fraction glued on: "1½" is one and a half.
    std::size_t digits = 0;
    while (digits < token.size() && isAsciiDigit(token[digits])) ++digits;
    if (digits > 0 && digits < token.size()) {
        if (auto it = fractions.find(token.substr(digits)); it != fractions.end()) {
            auto whole = parseInteger(token.substr(0, digits));
            if (!whole) return std::nullopt;
            return mixedNumber(Rational(*whole, 1), it->second);
        }
    }
    return parseLeadingDecimal(token);
}

Ingredient IngredientNormalizer::normalize(std::string_view line, const std::optional<Text>& group) {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.group = group;
    ingredient.confidence = ParseConfidence::unparsed;

    std::string trimmedLine = trimmed(line);
    if (trimmedLine.empty()) {
        ingredient.originalText = Text(line);
        return ingredient;
    }
    ingredient.originalText = Text(trimmedLine);

    std::vector<std::string> tokens;
    for (std::string_view piece : importtext::splitAtWhiteSpace(trimmedLine)) tokens.emplace_back(piece);

    std::optional<Rational> quantity;
    std::optional<Rational> upperBound;
    std::size_t next = 0;  // the first token not yet used
    auto glued = splitGluedAmount(tokens.front());
    std::optional<Rational> gluedQuantity = glued ? parseQuantity(glued->amount) : std::nullopt;
    auto range = rangeHalves(tokens.front());
    auto rangeEnd = [](std::string_view half) -> std::optional<Rational> {
        return isPlainAmount(half) ? parseQuantity(half) : std::nullopt;
    };
    std::optional<Rational> lower = range ? rangeEnd(range->first) : std::nullopt;
    std::optional<Rational> upper = lower ? rangeEnd(range->second) : std::nullopt;
    if (gluedQuantity) {
        // "200g": the amount, and the letters stay as the next token.
        quantity = gluedQuantity;
        tokens.front() = glued->letters;
    } else if (lower && upper && lessThan(*lower, *upper)) {
        // "2-3" or "2–3": a range, its lower end as the amount.
        quantity = lower;
        upperBound = upper;
        next = 1;
    } else if ((quantity = parseQuantity(tokens.front()))) {
        next = 1;
        if (next < tokens.size() && quantity->denominator() == 1) {
            // "2 1/2" or "1 ½": a whole number and a fraction.
            const auto& fractions = unicodeFractions();
            auto vulgar = fractions.find(tokens[next]);
            std::optional<Rational> fraction =
                vulgar != fractions.end() ? std::optional<Rational>(vulgar->second) : parseFraction(tokens[next]);
            std::optional<Rational> mixed = fraction ? mixedNumber(*quantity, *fraction) : std::nullopt;
            if (mixed) {
                quantity = mixed;
                ++next;
            }
        }
    }

    if (next < tokens.size()) {
        std::string key(importtext::strippingAscii(importtext::lowercased(tokens[next]), ","));
        const auto& table = units();
        if (auto it = table.find(key); it != table.end()) {
            ingredient.unit = Text(it->second);
            ingredient.originalUnit = Text(tokens[next]);
            ++next;
        }
    }

    std::string rest;
    for (std::size_t i = next; i < tokens.size(); ++i) {
        if (!rest.empty()) rest.push_back(' ');
        rest += tokens[i];
    }

    // The name runs to the first comma that has text before it; the
    // preparation follows it.
    std::size_t textStart = rest.find_first_not_of(',');
    if (textStart == std::string::npos) {
        ingredient.name = Text(trimmedLine);
    } else {
        std::size_t comma = rest.find(',', textStart);
        ingredient.name = Text(trimmed(std::string_view(rest).substr(textStart, comma - textStart)));
        if (comma != std::string::npos) {
            std::string preparation = trimmed(std::string_view(rest).substr(comma + 1));
            if (!preparation.empty()) ingredient.preparation = Text(std::move(preparation));
        }
    }

    ingredient.quantity = quantity;
    ingredient.quantityUpperBound = upperBound;
    if (quantity || ingredient.unit) ingredient.confidence = ParseConfidence::likely;
    return ingredient;
}

}  // namespace ovenquill

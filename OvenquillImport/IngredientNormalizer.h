#pragma once

// Reads one ingredient line of outside text ("2 1/2 cups flour, sifted") into
// an Ingredient: an exact amount, a canonical unit with the unit as written,
// the name, a preparation and a confidence. Stateless; never fails: a line it
// cannot read becomes an `unparsed` ingredient named by the whole line.

#include "OvenquillCore/Rational.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Text.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovenquill {

class IngredientNormalizer {
public:
    // Lower-case unit words as written (47) to their canonical unit (17).
    static const std::map<std::string, std::string, std::less<>>& units();

    // The nine vulgar-fraction characters (UTF-8) and their values.
    static const std::map<std::string, Rational, std::less<>>& unicodeFractions();

    // The whole line read from left to right: an amount, a unit word, the
    // name, and the preparation after the first comma. `group` is copied into
    // the result unchanged. Amounts as real pages write them are read: a
    // decimal comma ("0,5"), a range ("2-3", "2–3": the lower end is the
    // quantity, the upper end its upper bound) and a whole number followed by
    // a fraction ("2 1/2", "1 ½").
    static Ingredient normalize(std::string_view line, const std::optional<Text>& group = std::nullopt);

private:
    static bool isPlainAmount(std::string_view text);
    static std::optional<Rational> parseQuantity(std::string_view token);
    static std::optional<Rational> parseFraction(std::string_view token);
};

}  // namespace ovenquill

#pragma once

// An exact amount: a fraction of two signed 64-bit integers.

#include "OvenquillCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovenquill {

// Values made by the constructor are reduced, with a positive denominator and
// zero stored as 0/1. Values read from JSON are kept exactly as stored (2/4
// stays 2/4), so nothing here assumes a reduced value: display text and the
// decimal value never trap, whatever the stored integers are.
class Rational {
public:
    // The reduced value of numerator/denominator. Throws std::invalid_argument
    // when the denominator is zero or either part is the smallest 64-bit value
    // (whose magnitude has no positive 64-bit counterpart).
    Rational(int64_t numerator, int64_t denominator);

    // The two integers exactly as given: no reduction, no sign fix, no check.
    // This is how stored values are read.
    static Rational stored(int64_t numerator, int64_t denominator);

    int64_t numerator() const { return numerator_; }
    int64_t denominator() const { return denominator_; }

    // "3", "-2", "1 1/2", "-3 1/2", "1/2", "-1/2". A stored negative
    // denominator is shown with the sign on the whole part or numerator; a
    // stored zero denominator is no amount and shows as the empty text.
    std::string mixedNumberText() const;

    // numerator / denominator as doubles; not a number for a zero denominator.
    double decimalValue() const;

    // {"numerator": n, "denominator": d}, both required 64-bit integers.
    static Rational fromJson(const json::ObjectReader& reader);
    void toJson(json::ObjectWriter& writer) const;

    // Reads an optional amount member: missing, null, or a stored amount with
    // a zero denominator all read as no amount.
    static std::optional<Rational> readOptional(const json::ObjectReader& reader, std::string_view key);

    // Compares the stored integers: an unreduced 2/4 differs from 1/2.
    friend bool operator==(const Rational&, const Rational&) = default;

private:
    struct StoredTag {};
    Rational(StoredTag, int64_t numerator, int64_t denominator) : numerator_(numerator), denominator_(denominator) {}

    int64_t numerator_ = 0;
    int64_t denominator_ = 1;
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::Rational> {
    std::size_t operator()(const ovenquill::Rational& r) const noexcept;
};

#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ovenquill {

// A 128-bit identifier. Written as 36 upper-case characters in groups of
// 8-4-4-4-12; read in either case.
class Uuid {
public:
    Uuid() = default;  // the nil identifier
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();
    static std::optional<Uuid> fromString(std::string_view text);

    std::string toString() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Uuid& u) { return out << u.toString(); }

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::Uuid> {
    std::size_t operator()(const ovenquill::Uuid& u) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (uint8_t b : u.bytes()) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

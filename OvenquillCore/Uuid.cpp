/*
 * Creates, reads and writes 16-byte identifiers. Random bytes get their version and variant bits
 * set, while fromString accepts any well-formed value, nil included, without checking those bits.
 * toString and fromString use the same dash layout, so a written identifier reads back equal.
 */
#include "OvenquillCore/Uuid.h"

#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace ovenquill {

Uuid Uuid::random() {
    std::array<uint8_t, 16> bytes{};
    // RAND_bytes reports success only with 1; otherwise all 16 bytes are drawn again from the
    // system's random device.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<uint8_t>(device());
    }
    // The high four bits become 4, the version, and the top two bits of byte 8 become 10, the
    // variant: 0xFF turns into 0x4F here and 0xBF there.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byteIndex = 0;
    // Holds the high digit of a pair, or -1 between pairs. "4F" stores 4, then writes (4 << 4) |
    // 15 = 79.
    int nibble = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        if (nibble < 0) {
            nibble = v;
        } else {
            bytes[byteIndex++] = static_cast<uint8_t>((nibble << 4) | v);
            nibble = -1;
        }
    }
    // With 36 characters and four dashes there are exactly 32 digits, so 16 bytes were written and
    // no half pair is left over.
    return Uuid(bytes);
}

std::string Uuid::toString() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where
        // fromString expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0F]);
    }
    return out;
}

bool Uuid::isNil() const {
    for (uint8_t b : bytes_) {
        if (b != 0) return false;
    }
    return true;
}

}  // namespace ovenquill

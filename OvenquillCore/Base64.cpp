#include "OvenquillCore/Base64.h"

#include <openssl/evp.h>

#include <climits>

namespace ovenquill::base64 {

namespace {

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// OpenSSL's block functions take int lengths; larger inputs go in pieces of
// whole groups.
constexpr std::size_t pieceBytes = 3u << 24;  // a multiple of 3 (encoding) and of 4 (decoding)

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
        std::size_t n = std::min(pieceBytes, bytes.size() - at);
        written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                            reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                                            static_cast<int>(n)));
    }
    out.resize(written);
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // OpenSSL's decoder skips white space and reads padding anywhere: check
    // the text strictly first.
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        if (!inAlphabet(text[i])) return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += pieceBytes) {
        std::size_t n = std::min(pieceBytes, text.size() - at);
        int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                     reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<int>(n));
        if (length < 0) return std::nullopt;
        written += static_cast<std::size_t>(length);
    }
    // The decoder writes a zero byte for each "=": drop them.
    out.resize(written - padding);
    // Stray bits in the last group make a second spelling of the same bytes.
    if (padding > 0 &&
        encode(std::string_view(out).substr(out.size() - (3 - padding))) != text.substr(text.size() - 4)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace ovenquill::base64

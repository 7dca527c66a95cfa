#include "OvenquillCore/FileIntegrity.h"

#include "OvenquillCore/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

[[noreturn]] void fail(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

}  // namespace

std::string FileIntegrity::sha256(const fs::path& file, std::size_t chunkSize) {
    if (chunkSize == 0) throw std::invalid_argument("The chunk size must be above 0.");

    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("cannot open file", file, errno);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available.");
    }

    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer.get(), chunkSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read file", file, errno);
        }
        if (n == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(n)) != 1) {
            throw std::runtime_error("SHA-256 could not be computed.");
        }
    }

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 could not be computed.");
    }
    return hexDigits(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::string FileIntegrity::sha256Digest(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 could not be computed.");
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string FileIntegrity::sha256Hex(std::string_view bytes) { return hexDigits(sha256Digest(bytes)); }

std::string FileIntegrity::hexDigits(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out[2 * i] = hex[b >> 4];
        out[2 * i + 1] = hex[b & 0x0f];
    }
    return out;
}

}  // namespace ovenquill

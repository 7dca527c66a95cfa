#include "OvenquillCore/FileIntegrity.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);  // a failure to close is of no consequence for reading
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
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

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 could not be computed.");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(64, '0');
    for (unsigned i = 0; i < 32; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace ovenquill

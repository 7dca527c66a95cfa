#include "OvenquillCore/FileIntegrity.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Cancellation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

// A running SHA-256 digest.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available.");
        }
    }
    void update(const unsigned char* bytes, std::size_t size) {
        if (EVP_DigestUpdate(context_.get(), bytes, size) != 1) throw std::runtime_error("SHA-256 could not be computed.");
    }
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != 32) {
            throw std::runtime_error("SHA-256 could not be computed.");
        }
        return FileIntegrity::hexDigits(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
    }

private:
    struct Deleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> context_;
};

// Reads up to `size` bytes, retrying after a signal; 0 at the end.
std::size_t readSome(int fd, unsigned char* buffer, std::size_t size, const fs::path& file) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) fail("cannot read file", file, errno);
    }
}

void writeAll(int fd, const unsigned char* bytes, std::size_t size, const fs::path& file) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write file", file, errno);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void report(const FileIntegrity::Progress& progress, uint64_t done, uint64_t total) {
    if (progress && total > 0) progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
}

// Hashes chunks on its own thread, in the order they are handed over. The
// feeder fills one of a few buffers, hands it over and may reuse it once
// the hasher has released it.
class ChunkHasher {
public:
    static constexpr std::size_t bufferCount = 4;

    explicit ChunkHasher(std::size_t chunkSize) {
        for (auto& buffer : buffers_) buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
        thread_ = std::jthread([this] { run(); });
    }
    ~ChunkHasher() { finish(); }

    // The buffer to fill next; waits until the hasher has released it.
    unsigned char* nextBuffer() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return handedOver_ - hashed_ < bufferCount || failure_; });
        rethrowFailure();
        return buffers_[handedOver_ % bufferCount].get();
    }
    // Hands the buffer from nextBuffer() over with its byte count.
    void handOver(std::size_t size) {
        std::lock_guard lock(mutex_);
        sizes_[handedOver_ % bufferCount] = size;
        ++handedOver_;
        changed_.notify_all();
    }
    // Waits for every chunk handed over and returns the digest.
    std::string digest() {
        finish();
        rethrowFailure();
        return sha256_.hex();
    }

private:
    void run() {
        for (;;) {
            std::size_t index = 0;
            std::size_t size = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return hashed_ < handedOver_ || ended_; });
                if (hashed_ == handedOver_) return;
                index = hashed_ % bufferCount;
                size = sizes_[index];
            }
            try {
                sha256_.update(buffers_[index].get(), size);
            } catch (...) {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            std::lock_guard lock(mutex_);
            ++hashed_;
            changed_.notify_all();
        }
    }
    void finish() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }
    void rethrowFailure() {
        if (failure_) std::rethrow_exception(failure_);
    }

    Sha256 sha256_;
    std::array<std::unique_ptr<unsigned char[]>, bufferCount> buffers_;
    std::array<std::size_t, bufferCount> sizes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t handedOver_ = 0;
    uint64_t hashed_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::jthread thread_;
};

}  // namespace

std::string FileIntegrity::sha256(const fs::path& file, std::size_t chunkSize) {
    return sha256(file, std::stop_token(), Progress(), chunkSize);
}

std::string FileIntegrity::sha256(const fs::path& file, std::stop_token stop, const Progress& progress,
                                  std::size_t chunkSize) {
    if (chunkSize == 0) throw std::invalid_argument("The chunk size must be above 0.");

    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("cannot open file", file, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("cannot read file", file, errno);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256 sha256;
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
    uint64_t done = 0;
    for (;;) {
        throwIfCancelled(stop);
        std::size_t n = readSome(fd.get(), buffer.get(), chunkSize, file);
        if (n == 0) break;
        sha256.update(buffer.get(), n);
        done += n;
        report(progress, done, static_cast<uint64_t>(st.st_size));
    }
    return sha256.hex();
}

std::string FileIntegrity::copyAndSha256(const fs::path& source, const fs::path& destination, std::stop_token stop,
                                         const Progress& progress, std::size_t chunkSize) {
    if (chunkSize == 0) throw std::invalid_argument("The chunk size must be above 0.");

    // O_NONBLOCK keeps a pipe from blocking the open; it is refused below.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() < 0) fail("cannot open file", source, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) fail("cannot read file", source, errno);
    if (!S_ISREG(st.st_mode)) fail("not a regular file", source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (int flags = ::fcntl(in.get(), F_GETFL); flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // O_EXCL with O_CREAT also refuses a symbolic link at the name, dangling or not.
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) fail("cannot create file", destination, errno);
    try {
        std::string digest;
        {
            ChunkHasher hasher(chunkSize);
            uint64_t done = 0;
            for (;;) {
                throwIfCancelled(stop);
                unsigned char* buffer = hasher.nextBuffer();
                std::size_t n = readSome(in.get(), buffer, chunkSize, source);
                if (n == 0) break;
                hasher.handOver(n);
                writeAll(out.get(), buffer, n, destination);
                done += n;
                report(progress, done, static_cast<uint64_t>(st.st_size));
            }
            digest = hasher.digest();
        }
        throwIfCancelled(stop);
        if (::fdatasync(out.get()) != 0) fail("cannot write file", destination, errno);
        if (::close(out.release()) != 0) fail("cannot write file", destination, errno);
        return digest;
    } catch (...) {
        out = FileDescriptor();
        std::error_code ignored;
        fs::remove(destination, ignored);
        throw;
    }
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

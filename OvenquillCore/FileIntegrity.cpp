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
#include <utility>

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
        if (EVP_DigestUpdate(context_.get(), bytes, size) != 1)
            throw std::runtime_error("SHA-256 could not be computed.");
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

// Starts writing a file's pages to the disk while later ones are still
// being written, so that the final flush finds little left, and drops pages
// that are on the disk from the page cache, so that a large copy does not
// push everything else out of it. Only a hint for speed: the final
// fdatasync() still makes the file durable.
class Writeback {
public:
    Writeback(int fd, const fs::path& file) : fd_(fd), file_(file) {}

    // After `size` bytes were written at `offset`.
    void written(uint64_t offset, std::size_t size) {
        if (!usable_ || size == 0) return;
        if (!syncRange(offset, size, SYNC_FILE_RANGE_WRITE)) return;
        pending_[count_++ % lag] = {offset, size};
        if (count_ < lag) return;
        // The range written `lag` chunks ago has had time to reach the disk.
        auto [older, olderSize] = pending_[count_ % lag];
        if (!syncRange(older, olderSize,
                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)) {
            return;
        }
        ::posix_fadvise(fd_, static_cast<off_t>(older), static_cast<off_t>(olderSize), POSIX_FADV_DONTNEED);
    }

private:
    static constexpr std::size_t lag = 3;

    // False when the file system does not offer it. A write error found here
    // is the copy's failure: waiting on the range has consumed it, so the
    // final fdatasync() would not report it again.
    bool syncRange(uint64_t offset, std::size_t size, unsigned int flags) {
        if (::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), flags) == 0) return true;
        int error = errno;
        if (error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP) {
            usable_ = false;
            return false;
        }
        fail("cannot write file", file_, error);
    }

    int fd_;
    const fs::path& file_;
    bool usable_ = true;
    std::array<std::pair<uint64_t, std::size_t>, lag> pending_{};
    std::size_t count_ = 0;
};

// Copies a file in chunks on three threads: the caller reads each chunk into
// one of a few reused buffers and hands it over; a writer thread writes the
// chunks in order and a hasher thread hashes them in order, both from the
// same buffer, which neither changes. A buffer is filled again only once
// both have released it, so the digest is that of exactly the bytes written.
class CopyPipeline {
public:
    static constexpr std::size_t bufferCount = 4;

    CopyPipeline(std::size_t chunkSize, int out, const fs::path& destination)
        : out_(out), destination_(destination), writeback_(out, destination) {
        for (auto& buffer : buffers_) buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkSize);
        hasher_ = std::jthread([this] {
            consume(hashed_, hashedBytes_, [this](const unsigned char* b, std::size_t n) { sha256_.update(b, n); });
        });
        writer_ = std::jthread([this] {
            consume(written_, writtenBytes_, [this](const unsigned char* b, std::size_t n) { write(b, n); });
        });
    }
    // Abandons whatever is still queued and waits for both threads.
    ~CopyPipeline() { stop(true); }

    // The buffer to fill next; waits until both threads have released it.
    // Rethrows the failure of either.
    unsigned char* nextBuffer() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            return (handedOver_ - hashed_ < bufferCount && handedOver_ - written_ < bufferCount) || failure_;
        });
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
    // The bytes both written and hashed so far.
    uint64_t bytesDone() {
        std::lock_guard lock(mutex_);
        return std::min(hashedBytes_, writtenBytes_);
    }
    // Waits for every chunk handed over and returns the digest.
    std::string digest() {
        stop(false);
        rethrowFailure();
        return sha256_.hex();
    }

private:
    // Takes every chunk handed over, in order, until the end; `position` and
    // `bytes` count the chunks and bytes this thread has released.
    template <class Use>
    void consume(uint64_t& position, uint64_t& bytes, Use use) {
        for (;;) {
            std::size_t index = 0;
            std::size_t size = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return position < handedOver_ || ended_ || failure_; });
                if (failure_ || abandoned_ || position == handedOver_) return;
                index = position % bufferCount;
                size = sizes_[index];
            }
            try {
                use(buffers_[index].get(), size);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            std::lock_guard lock(mutex_);
            ++position;
            bytes += size;
            changed_.notify_all();
        }
    }
    void write(const unsigned char* bytes, std::size_t size) {
        writeAll(out_, bytes, size, destination_);
        writeback_.written(offset_, size);
        offset_ += size;
    }
    void stop(bool abandon) {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            if (abandon) abandoned_ = true;
            changed_.notify_all();
        }
        if (hasher_.joinable()) hasher_.join();
        if (writer_.joinable()) writer_.join();
    }
    void rethrowFailure() {
        if (failure_) std::rethrow_exception(failure_);
    }

    int out_;
    const fs::path& destination_;
    Writeback writeback_;
    uint64_t offset_ = 0;  // the writer's own
    Sha256 sha256_;        // the hasher's own until both have stopped
    std::array<std::unique_ptr<unsigned char[]>, bufferCount> buffers_;
    std::array<std::size_t, bufferCount> sizes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t handedOver_ = 0;
    uint64_t hashed_ = 0;
    uint64_t written_ = 0;
    uint64_t hashedBytes_ = 0;
    uint64_t writtenBytes_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    std::exception_ptr failure_;
    std::jthread hasher_;
    std::jthread writer_;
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
            // A small file needs no more room than itself.
            std::size_t size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
            const std::size_t bufferSize = std::min(chunkSize, std::max<std::size_t>(size + 1, 4096));
            CopyPipeline pipeline(bufferSize, out.get(), destination);
            const auto total = static_cast<uint64_t>(st.st_size);
            uint64_t done = 0;
            for (;;) {
                throwIfCancelled(stop);
                unsigned char* buffer = pipeline.nextBuffer();
                report(progress, pipeline.bytesDone(), total);
                std::size_t n = readSome(in.get(), buffer, bufferSize, source);
                if (n == 0) break;
                pipeline.handOver(n);
                done += n;
            }
            digest = pipeline.digest();
            report(progress, done, total);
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

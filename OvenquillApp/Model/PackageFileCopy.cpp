#include "OvenquillApp/Model/PackageFileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void copyFileAtomically(const fs::path& source, const fs::path& destination) {
    // O_NONBLOCK keeps a pipe from blocking the open; it is refused below.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) fail("cannot read file", source, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) fail("cannot read file", source, errno);
    if (!S_ISREG(st.st_mode)) fail("cannot read file", source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    fs::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + destination.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor out(::mkstemp(name.data()));
    if (out.get() < 0) fail("cannot create a temporary file", destination, errno);
    fs::path temporary(name.data());
    auto abandon = [&](const char* what, const fs::path& where, int error) {
        ::close(out.release());
        ::unlink(temporary.c_str());
        fail(what, where, error);
    };

    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("cannot read file", source, errno);
        }
        if (n == 0) break;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            abandon("cannot write file", destination, errno);
        }
    }
    ::fchmod(out.get(), 0644);
    if (::fsync(out.get()) != 0) abandon("cannot write file", destination, errno);
    if (::close(out.release()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail("cannot write file", destination, error);
    }
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail("cannot replace file", destination, error);
    }
}

}  // namespace ovenquill

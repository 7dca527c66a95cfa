#include "OvenquillCore/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

}  // namespace

void writeFileAtomically(const fs::path& destination, std::string_view bytes) {
    fs::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + destination.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) fail("cannot create a temporary file", destination, errno);
    fs::path temporary(name.data());
    auto cleanup = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail("cannot write file", destination, error);
    };
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            cleanup(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0) cleanup(errno);
    if (::close(fd) != 0) {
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

std::string readWholeFile(const fs::path& file, std::uintmax_t maxBytes) {
    // Non-blocking open so that a named pipe cannot hang the caller; only
    // regular files are read.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail("cannot read file", file, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = errno ? errno : EINVAL;
        ::close(fd);
        fail("cannot read file", file, S_ISDIR(st.st_mode) ? EISDIR : error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        fail("file is too large", file, EFBIG);
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            fail("cannot read file", file, error);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {
            ::close(fd);
            fail("file is too large", file, EFBIG);
        }
    }
    ::close(fd);
    return out;
}

}  // namespace ovenquill

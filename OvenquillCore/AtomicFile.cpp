/*
 * Reads whole files under a size cap and replaces files by filling a temporary one in the same
 * folder and renaming it. The readers open a descriptor in their own way and share readOpenFile;
 * the public writers all end in the folder-relative writeAtomically. FileDescriptor owns the open
 * descriptors, so an exception on the way closes them. The generator of temporary names and
 * isTemporaryFileName must agree on one pattern, since the stale-file sweep picks its candidates
 * by it. Claims on files are kept apart, in a process-wide registry guarded by a mutex.
 */
#include "OvenquillCore/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Takes an errno value. The generic category lets callers compare the code with std::errc, as
// isFileTooLarge does for EFBIG.
[[noreturn]] void fail(const std::string& what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

// Reads the open descriptor to its end, refusing more than maxBytes.
std::string readOpenFile(int fd, const fs::path& shown, std::uintmax_t maxBytes) {
    struct stat st {};
    // Asks the open descriptor, not the path, so the type and size belong to the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) fail("cannot read file", shown, errno);
    if (!S_ISREG(st.st_mode)) fail("cannot read file", shown, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode served only the open, so it is switched off before reading.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Tested before the reserve, so that an oversized file costs no memory.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) fail("file is too large", shown, EFBIG);
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 1 << 16> buffer;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read file", shown, errno);
        }
        if (n == 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
        // The overshoot is at most one buffer: with a cap of 100000, a first read of 65536 passes
        // and a second full one makes 131072 and throws.
        if (out.size() > maxBytes) fail("file is too large", shown, EFBIG);  // it grew while being read
    }
    return out;
}

// A fresh temporary name for `name`: "." + name + ".tmp-" + six characters.
std::string temporaryNameFor(const std::string& name) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, so that drawing a name needs no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string out = "." + name + ".tmp-";
    // sizeof counts the terminating zero, hence the - 1: 63 - 1 = 62 characters to choose from.
    for (int i = 0; i < 6; ++i) out.push_back(alphabet[generator() % (sizeof alphabet - 1)]);
    return out;
}

void writeAll(int fd, std::string_view bytes, const fs::path& shown) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write file", shown, errno);
        }
        // A write may accept fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

std::string readWholeFile(const fs::path& file, std::uintmax_t maxBytes, FollowLinks follow) {
    // Non-blocking open so that a named pipe cannot hang the caller; only
    // regular files are read.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Concerns only the last name of the path; links among its parent folders are still followed.
    if (follow == FollowLinks::no) flags |= O_NOFOLLOW;
    FileDescriptor fd(::open(file.c_str(), flags));
    if (!fd.valid()) fail("cannot read file", file, errno);
    return readOpenFile(fd.get(), file, maxBytes);
}

std::string readWholeFileAt(int folder, const std::string& name, std::uintmax_t maxBytes) {
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (!fd.valid()) fail("cannot read file", name, errno);
    return readOpenFile(fd.get(), name, maxBytes);
}

bool isFileTooLarge(const fs::filesystem_error& error) { return error.code() == std::errc::file_too_large; }

namespace {

// A file in the folder that has no name yet (O_TMPFILE), where the file
// system and /proc allow it: a writer killed while it writes leaves nothing
// behind. Invalid otherwise.
FileDescriptor openUnnamedFile(int folder) {
    // Looked up once per process. nameUnnamedFile needs this folder later, so without it the named
    // route is chosen from the start.
    static const bool procAvailable = ::access("/proc/self/fd", X_OK) == 0;
    if (!procAvailable) return FileDescriptor();
    // Created in the destination's folder because linking and renaming work only within one file
    // system. A failed open yields an invalid descriptor, which sends the caller to the named
    // route.
    return FileDescriptor(::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644));
}

// Gives the written unnamed file a fresh temporary name beside its
// destination. Returns the name, or an empty one with errno set.
std::string nameUnnamedFile(int fd, int folder, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryNameFor(name);
        // AT_SYMLINK_FOLLOW makes the link point at the open file behind the /proc entry rather
        // than at that entry. linkat does not replace an existing name, so the file needs a
        // temporary name first and a rename after.
        if (::linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return temporary;
        if (errno != EEXIST) break;
    }
    return {};
}

// Runs in a fixed order: create, fill, set the mode, flush, rename, flush the folder. Up to the
// rename a failure leaves the destination as it was.
void writeAtomically(int folder, const std::string& name, const std::function<void(const ByteSink&)>& fill,
                     const fs::path& shownPath) {
    // The name must be a single entry of the folder; this is checked before anything is created.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        fail("cannot write file", shownPath, EINVAL);
    }
    std::string temporary;
    FileDescriptor fd = openUnnamedFile(folder);
    // Noted now, because after the loop below the descriptor is valid on either route.
    const bool unnamed = fd.valid();
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary = temporaryNameFor(name);
        fd = FileDescriptor(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        // Only a name collision is worth another attempt; other errors would repeat.
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) fail("cannot create a temporary file", shownPath, errno);
    // Closes, removes the temporary name if there is one, and throws. The error comes in as a copy
    // because closing and unlinking may change errno. An unnamed file vanishes on closing.
    auto abandon = [&](const char* what, int error) {
        fd = FileDescriptor();
        if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
        fail(what, shownPath, error);
    };
    try {
        fill([&](std::string_view bytes) { writeAll(fd.get(), bytes, shownPath); });
    } catch (...) {
        // The same cleanup as abandon, but the exception from `fill` goes on to the caller
        // unchanged.
        fd = FileDescriptor();
        if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
    ::fchmod(fd.get(), 0644);
    // Must precede the rename: otherwise a crash could leave the destination's name on content
    // that never reached the disk.
    if (::fsync(fd.get()) != 0) abandon("cannot write file", errno);
    // Only the whole, flushed file gets a name, just before it replaces the
    // destination.
    if (unnamed) {
        temporary = nameUnnamedFile(fd.get(), folder, name);
        if (temporary.empty()) abandon("cannot create a temporary file", errno);
        // Renamed at once: the name lives for as short a time as it can.
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) abandon("cannot replace file", errno);
        // Uses fail, not abandon, since the rename has already used up the temporary name and
        // there is nothing left to unlink.
        if (::close(fd.release()) != 0) fail("cannot write file", shownPath, errno);
        ::fsync(folder);
        return;
    }
    // On this route the close comes before the rename, so an error it reports still leaves the old
    // file in place. release() prevents a second close by the destructor.
    if (::close(fd.release()) != 0) abandon("cannot write file", errno);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) abandon("cannot replace file", errno);
    // The rename itself is durable only once the folder is flushed.
    ::fsync(folder);
}

void writeAtomically(const fs::path& destination, const std::function<void(const ByteSink&)>& fill) {
    fs::path folder = destination.parent_path();
    // A bare name such as "a.txt" has an empty parent path, which open would reject.
    if (folder.empty()) folder = ".";
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) fail("cannot create a temporary file", destination, errno);
    writeAtomically(fd.get(), destination.filename().string(), fill, destination);
}

}  // namespace

void writeFileAtomically(const fs::path& destination, std::string_view bytes) {
    writeAtomically(destination, [bytes](const ByteSink& write) { write(bytes); });
}

void writeFileAtomically(const fs::path& destination, const std::function<void(const ByteSink&)>& fill) {
    writeAtomically(destination, fill);
}

void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes, const fs::path& shownPath) {
    writeAtomically(
        folder, name, [bytes](const ByteSink& write) { write(bytes); }, shownPath);
}

bool isTemporaryFileName(std::string_view name) {
    static constexpr std::string_view marker = ".tmp-";
    // The shortest match has 13 characters, as in ".a.tmp-Ab12Cd": the dot, one character of name,
    // the marker of 5 and a suffix of 6.
    if (name.size() < 1 + 1 + marker.size() + 6 || name.front() != '.') return false;
    // The marker is looked for at its fixed place, 11 characters from the end, so a destination
    // whose own name contains ".tmp-" does no harm.
    std::string_view tail = name.substr(name.size() - 6 - marker.size());
    if (tail.substr(0, marker.size()) != marker) return false;
    for (char c : tail.substr(marker.size())) {
        bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder, fs::file_time_type now) {
    std::size_t removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& item = it->path();
        if (!isTemporaryFileName(item.filename().native())) continue;
        std::error_code itemError;
        // symlink_status looks at the entry itself, so a link with a matching name is skipped even
        // if it leads to a regular file.
        if (!fs::is_regular_file(it->symlink_status(itemError)) || itemError) continue;
        fs::file_time_type written = fs::last_write_time(item, itemError);
        // A file exactly ten minutes old is removed, one of nine minutes stays. A time in the
        // future gives a negative age and also stays.
        if (itemError || now - written < staleTemporaryFileAge) continue;
        if (fs::remove(item, itemError) && !itemError) ++removed;
    }
    return removed;
}

namespace {

// Purely textual: with /work as the current folder, "a/../b" becomes "/work/b". A relative path
// therefore depends on the current folder at the time of the call.
std::string claimKey(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;
    return absolute.lexically_normal().native();
}

struct ClaimRegistry {
    std::mutex mutex;
    // A multiset, so that two claims on one file count separately and the file stays claimed until
    // both have ended.
    std::multiset<std::string> files;
};

ClaimRegistry& claimRegistry() {
    static ClaimRegistry registry;
    return registry;
}

}  // namespace

TemporaryFileClaim::TemporaryFileClaim(fs::path file) : file_(std::move(file)), key_(claimKey(file_)) {
    ClaimRegistry& registry = claimRegistry();
    std::lock_guard lock(registry.mutex);
    registry.files.insert(key_);
}

TemporaryFileClaim::~TemporaryFileClaim() {
    ClaimRegistry& registry = claimRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.files.find(key_);
    // Erasing by iterator drops one entry; erasing by key would end every claim on the same file.
    if (found != registry.files.end()) registry.files.erase(found);
}

bool TemporaryFileClaim::isClaimed(const fs::path& file) {
    std::string key = claimKey(file);
    ClaimRegistry& registry = claimRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.files.count(key) > 0;
}

FileDescriptor openFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) fail("cannot open folder", folder, errno);
    return fd;
}

FileDescriptor openFolderBelow(int root, std::string_view relative, bool create, const fs::path& shownPath) {
    // Works on a duplicate, so the caller keeps `root` open and an empty `relative` still returns
    // a descriptor of its own.
    FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) fail("cannot open folder", shownPath, errno);
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string piece(relative.substr(start, end - start));
        start = end + 1;
        // Empty pieces are skipped, so "a//b" and "a/b/" both lead to the same folder as "a/b".
        if (piece.empty() || piece == ".") continue;
        // A parent step could climb out of `root`, so it is refused even where it would stay
        // below.
        if (piece == "..") fail("cannot open folder", shownPath, EINVAL);
        int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileDescriptor next(::openat(current.get(), piece.c_str(), flags));
        if (!next.valid() && errno == ENOENT && create) {
            // EEXIST means someone else made the entry in the meantime. It is opened with the same
            // flags, so a link or a plain file in that place still fails.
            if (::mkdirat(current.get(), piece.c_str(), 0755) != 0 && errno != EEXIST) {
                fail("cannot create folder", shownPath, errno);
            }
            next = FileDescriptor(::openat(current.get(), piece.c_str(), flags));
        }
        if (!next.valid()) fail("cannot open folder", shownPath, errno);
        // The move closes the level above, so no chain of open folders builds up.
        current = std::move(next);
    }
    return current;
}

}  // namespace ovenquill

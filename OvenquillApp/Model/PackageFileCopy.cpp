/*
 * Brings a user's file into a package in steps that keep a partial copy from appearing under its
 * final name. The bytes are read from an open descriptor and written through the atomic writer to
 * a hidden name, which is then moved to the destination unless something is already there. The
 * check on the chosen file is a separate call that callers make before copying. The remaining
 * helpers derive names for copies and messages and clear leftovers.
 */
#include "OvenquillApp/Model/PackageFileCopy.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/ShownName.h"
#include "OvenquillCore/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The generic category lets callers compare the errno value with std::errc.
[[noreturn]] void fail(const std::string& what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

}  // namespace

void copyFileAtomically(const fs::path& source, const fs::path& destination) {
    // O_NONBLOCK keeps a pipe from blocking the open; it is refused below.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid()) fail("cannot read file", source, errno);
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file examined is the one that is read.
    if (::fstat(in.get(), &st) != 0) fail("cannot read file", source, errno);
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (!S_ISREG(st.st_mode)) fail("cannot read file", source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    writeFileAtomically(destination, [&](const ByteSink& write) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                // A signal interrupted the read before any bytes arrived, so it is simply tried
                // again.
                if (errno == EINTR) continue;
                fail("cannot read file", source, errno);
            }
            if (n == 0) break;
            // A read may return less than the 1 MiB buffer holds, so n bytes are passed on. An
            // empty file never gets here.
            write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    });
}

void requireChosenRegularFile(const fs::path& file, const std::string& kind) {
    // Looks at the link itself; following it would report the target's type and the link test
    // below would never match.
    auto status = fs::symlink_status(file);  // throws for a file that cannot be looked at
    const std::string name = "“" + shownName(file.filename().string()) + "”";
    // A missing file gives a status rather than an exception, hence this test. A link whose target
    // is gone still counts as existing and gets the link message.
    if (!fs::exists(status)) {
        throw fs::filesystem_error("no such file", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (fs::is_symlink(status)) {
        throw std::runtime_error(name + " is a symbolic link. Choose the " + kind + " file itself.");
    }
    if (fs::is_directory(status)) throw std::runtime_error(name + " is a folder. Choose a " + kind + " file.");
    if (!fs::is_regular_file(status)) throw std::runtime_error(name + " is not a " + kind + " file.");
}

void copyIntoPackageWithoutReplacing(const fs::path& source, const fs::path& destination) {
    // Placed in the destination's own folder, so the move does not have to cross file systems.
    fs::path temporary = destination.parent_path() / (".copying-" + Uuid::random().toString());
    copyFileAtomically(source, temporary);
    try {
        ProjectPackageStore::moveItemWithoutReplacing(temporary, destination);
    } catch (...) {
        // With an error code the removal cannot throw, so the caller sees the error that stopped
        // the move.
        std::error_code ec;
        fs::remove(temporary, ec);
        throw;
    }
}

std::string plainExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes outside ASCII can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An unfit extension is rejected whole, not trimmed: "a.tar.gz" gives "gz", while "song.m4a~"
    // and ".pdf" give nothing, the latter because a leading dot starts a name, not an extension.
    bool plain = !extension.empty() && extension.size() <= 16 &&
                 std::all_of(extension.begin(), extension.end(),
                             [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'z'); });
    return plain ? extension : std::string();
}

std::string quotedFileName(const fs::path& file) { return "“" + shownName(file.filename().string()) + "”"; }

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace ovenquill

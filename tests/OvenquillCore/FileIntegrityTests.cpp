/*
 * Checks SHA-256 hashing of files and the copy that hashes while it writes. Results are held
 * against published digests first, and then against each other across chunk sizes, so that
 * buffering cannot alter a digest unnoticed. The remaining tests cover the copy's promises on
 * failure: an existing destination stays as it was, and a copy that is refused, stopped or cut
 * short leaves no file behind. The last test lowers a limit of the whole process and has to
 * restore it before it ends.
 */
#include "OvenquillCore/Cancellation.h"
#include "OvenquillCore/FileIntegrity.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// The stream is flushed and closed on return, so the bytes are in the file before a test hashes
// it.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

}  // namespace

TEST(FileIntegrity, KnownDigests) {
    TestFolder folder;
    struct Case {
        std::string content;
        std::string digest;
    };
    // The cases cover no input, a short input, and 56 bytes. The last no longer fits one 64-byte
    // block once the padding byte and the 8-byte length are added, so it needs a second.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        fs::path file = folder.path() / "sample.bin";
        writeBytes(file, c.content);
        EXPECT_EQ(FileIntegrity::sha256(file, FileIntegrity::standardChunkSize), c.digest) << c.content;
    }
}

TEST(FileIntegrity, ChunkSizeDoesNotChangeTheDigest) {
    TestFolder folder;
    fs::path file = folder.path() / "large.bin";
    std::string content;
    content.reserve(3 * 1024 * 1024 + 17);
    // The pattern repeats every 251 bytes, which does not line up with chunk sizes that are powers
    // of two. A chunk lost, repeated or out of order would therefore change the digest.
    for (std::size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) content.push_back(static_cast<char>((i * 7919) % 251));
    writeBytes(file, content);
    std::string reference = FileIntegrity::sha256(file, FileIntegrity::standardChunkSize);
    EXPECT_EQ(reference.size(), 64u);
    EXPECT_EQ(reference.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The file has 3145745 bytes: chunks of 7 leave one byte over, chunks of 3 MiB leave 17, and
    // 16 MiB takes in the whole file at once.
    for (std::size_t chunk :
         {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20, std::size_t{3} << 20, std::size_t{16} << 20}) {
        EXPECT_EQ(FileIntegrity::sha256(file, chunk), reference) << chunk;
    }
    // One byte at a time on a small file.
    fs::path small = folder.path() / "small.bin";
    writeBytes(small, "abc");
    EXPECT_EQ(FileIntegrity::sha256(small, 1), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileIntegrity, UnreadableInputsThrow) {
    TestFolder folder;
    EXPECT_THROW(FileIntegrity::sha256(folder.path() / "missing.mov"), fs::filesystem_error);
    // A folder can often be opened for reading on POSIX systems and fails only when read, so it is
    // a separate case from a missing file.
    EXPECT_THROW(FileIntegrity::sha256(folder.path()), fs::filesystem_error);  // a folder
    fs::path file = folder.path() / "a.bin";
    writeBytes(file, "abc");
    // A chunk of zero bytes could never make progress; it counts as a caller's mistake, not as a
    // file error.
    EXPECT_THROW(FileIntegrity::sha256(file, 0), std::invalid_argument);
}

TEST(FileIntegrity, CopyAndHashWritesANewFileOnlyAndHashesWhatItCopied) {
    TestFolder folder;
    std::string content;
    for (std::size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) content.push_back(static_cast<char>((i * 7919) % 251));
    fs::path source = folder.path() / "source.bin";
    writeBytes(source, content);
    std::string reference = FileIntegrity::sha256(source);

    // Chunk sizes around the size of the file and of the hasher's buffers.
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{3} << 20, std::size_t{16} << 20}) {
        // The chunk size is part of the name because the copy refuses a destination that already
        // exists.
        fs::path copy = folder.path() / ("copy-" + std::to_string(chunk) + ".bin");
        std::vector<double> reports;
        EXPECT_EQ(FileIntegrity::copyAndSha256(
                      source, copy, {}, [&](double f) { reports.push_back(f); }, chunk),
                  reference)
            << chunk;
        // Hashing the copy again proves that the bytes on disk match, not just those that went
        // through the hasher.
        EXPECT_EQ(FileIntegrity::sha256(copy), reference) << chunk;
        ASSERT_FALSE(reports.empty());
        // Progress never goes backwards and ends at exactly 1.0, so a progress bar can rely on it.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), 1.0);
    }
    // An empty file copies as an empty file.
    writeBytes(folder.path() / "empty.bin", "");
    EXPECT_EQ(FileIntegrity::copyAndSha256(folder.path() / "empty.bin", folder.path() / "empty-copy.bin"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(fs::exists(folder.path() / "empty-copy.bin"));
}

TEST(FileIntegrity, CopyAndHashNeverReplacesAndLeavesNothingHalfWritten) {
    TestFolder folder;
    fs::path source = folder.path() / "source.bin";
    writeBytes(source, std::string(2 * 1024 * 1024 + 5, 'q'));

    // Something at the destination, a dangling link too, stays as it was.
    writeBytes(folder.path() / "taken.bin", "keep");
    // An existence check that follows links would call this name free, and creating through it
    // would make nowhere.bin.
    fs::create_symlink(folder.path() / "nowhere.bin", folder.path() / "dangling.bin");
    for (const char* name : {"taken.bin", "dangling.bin"}) {
        EXPECT_THROW(FileIntegrity::copyAndSha256(source, folder.path() / name), fs::filesystem_error) << name;
    }
    EXPECT_EQ(fs::file_size(folder.path() / "taken.bin"), 4u);
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere.bin"));

    // A source that is a link, a folder or missing is refused and nothing is made.
    fs::create_symlink(source, folder.path() / "link.bin");
    fs::create_directory(folder.path() / "folder.bin");
    for (const char* name : {"link.bin", "folder.bin", "missing.bin"}) {
        fs::path out = folder.path() / (std::string("out-") + name);
        EXPECT_THROW(FileIntegrity::copyAndSha256(folder.path() / name, out), fs::filesystem_error) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
    }

    // A stop, before the start or after some chunks, removes the partial copy.
    std::stop_source stopped;
    // The token is already stopped when the copy begins, so not even an empty destination may
    // remain.
    stopped.request_stop();
    EXPECT_THROW(FileIntegrity::copyAndSha256(source, folder.path() / "stopped.bin", stopped.get_token()),
                 CancellationError);
    EXPECT_FALSE(fs::exists(folder.path() / "stopped.bin"));
    std::stop_source midway;
    EXPECT_THROW(FileIntegrity::copyAndSha256(
                     source, folder.path() / "midway.bin", midway.get_token(),
                     [&](double f) {
                         // Ten chunks of 65536 bytes are 655360 of 2097157, about 0.31, so the
                         // stop comes while most of the file is still to be copied.
                         if (f > 0.3) midway.request_stop();
                     },
                     65536),
                 CancellationError);
    EXPECT_FALSE(fs::exists(folder.path() / "midway.bin"));

    // The hash alone stops the same way.
    EXPECT_THROW(FileIntegrity::sha256(source, stopped.get_token()), CancellationError);
}

TEST(FileIntegrity, CopyAndHashFailsCleanlyWhenTheWriteFails) {
    TestFolder folder;
    fs::path source = folder.path() / "source.bin";
    // The source has to be written before the limit is lowered, or it would be cut short as well.
    writeBytes(source, std::string(6 * 1024 * 1024 + 3, 'w'));

    // Files may grow to 1 MiB only, so writing fails (EFBIG) on the copy's
    // writer thread after the first chunk, while more are queued.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default. When it is ignored, the write returns EFBIG and the
    // copy can report it.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, since an ordinary process could not raise the hard one
    // again.
    limited.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Sixteen chunks of 65536 bytes fill the allowed 1 MiB exactly, so the seventeenth is the one
    // that fails. Checks in this loop are non-fatal, so the run still reaches the lines that
    // restore the limit.
    for (std::size_t chunk : {std::size_t{65536}, FileIntegrity::copyChunkSize}) {
        fs::path copy = folder.path() / ("copy-" + std::to_string(chunk) + ".bin");
        EXPECT_THROW(FileIntegrity::copyAndSha256(source, copy, {}, {}, chunk), fs::filesystem_error) << chunk;
        EXPECT_FALSE(fs::exists(copy)) << chunk;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Signal handling belongs to the whole process, so later tests would otherwise inherit the
    // ignored signal.
    std::signal(SIGXFSZ, previousHandler);
}

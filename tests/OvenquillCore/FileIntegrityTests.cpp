#include "OvenquillCore/FileIntegrity.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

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
    for (std::size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) content.push_back(static_cast<char>((i * 7919) % 251));
    writeBytes(file, content);
    std::string reference = FileIntegrity::sha256(file, FileIntegrity::standardChunkSize);
    EXPECT_EQ(reference.size(), 64u);
    EXPECT_EQ(reference.find_first_not_of("0123456789abcdef"), std::string::npos);
    for (std::size_t chunk : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20, std::size_t{3} << 20,
                              std::size_t{16} << 20}) {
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
    EXPECT_THROW(FileIntegrity::sha256(folder.path()), fs::filesystem_error);  // a folder
    fs::path file = folder.path() / "a.bin";
    writeBytes(file, "abc");
    EXPECT_THROW(FileIntegrity::sha256(file, 0), std::invalid_argument);
}

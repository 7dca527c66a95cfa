/*
 * Gives storage tests a temporary folder of their own and short helpers to write and read whole
 * files. The folder exists from construction to destruction, and copying is disabled because two
 * owners would both delete it.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace ovenquill {

// A fresh temporary folder, removed with everything in it at the end of the
// test.
class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovenquill-storage-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
        char* made = ::mkdtemp(pattern.data());
        if (!made) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = made;
    }
    ~TestFolder() {
        // Errors go into ec because a destructor must not throw.
        std::error_code ec;
        // Restore permissions that a test took away so that removal works.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Links are skipped, since changing permissions would act on their targets, which may
            // lie outside the folder.
            if (it->is_directory() && !it->is_symlink()) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Creates missing parent folders first and replaces an existing file.
inline void writeTestFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string.
inline std::string readTestFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ovenquill

#include "OvenquillApp/Platform/FileManagerService.h"

#include "OvenquillCore/StorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Points the freedesktop data folder (and so the Trash) into the test's folder.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (previous_) {
            setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace

TEST(DesktopFileManagerService, MovesAPackageIntoTheUsersTrash) {
    TestFolder folder;
    ScopedDataHome dataHome(folder.path() / "data");
    fs::create_directories(folder.path() / "data");
    fs::path package = folder.path() / "Doomed.ovenquill";
    writeTestFile(package / "project.json", "{}");

    DesktopFileManagerService service;
    service.moveToTrash(package);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "Trash" / "files" / "Doomed.ovenquill" / "project.json"));
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "Trash" / "info" / "Doomed.ovenquill.trashinfo"));

    try {
        service.moveToTrash(package);
        FAIL() << "a missing package was moved";
    } catch (const TrashError& error) {
        EXPECT_STREQ(error.what(), "“Doomed.ovenquill” could not be moved to the Trash because it does not exist.");
    }
}

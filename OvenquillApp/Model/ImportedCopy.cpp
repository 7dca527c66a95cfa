#include "OvenquillApp/Model/ImportedCopy.h"

#include "OvenquillCore/ProjectPackageStore.h"

#include <unistd.h>

#include <system_error>
#include <utility>

namespace ovenquill {

namespace fs = std::filesystem;

std::shared_ptr<const TemporaryFileClaim> claimImportCopy(const fs::path& folder, std::string_view extension) {
    return std::make_shared<const TemporaryFileClaim>(folder / ProjectPackageStore::importCopyName(extension));
}

ImportedCopy::ImportedCopy(ImportedCopy&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), claim_(std::move(other.claim_)) {}

void ImportedCopy::discard() noexcept {
    if (temporary_.empty()) return;
    std::error_code ignored;
    fs::remove(std::exchange(temporary_, {}), ignored);
    claim_.reset();
}

void ImportedCopy::moveTo(const fs::path& destination) {
    try {
        ProjectPackageStore::moveItemWithoutReplacing(temporary_, destination);
    } catch (...) {
        discard();
        throw;
    }
    temporary_.clear();
    claim_.reset();
}

void CreatedFolders::removeEmpty() noexcept {
    std::vector<fs::path> folders = std::exchange(folders_, {});
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // rmdir removes only an empty folder: whatever arrived meanwhile stays.
        if (::rmdir(folder->c_str()) != 0) return;
    }
}

}  // namespace ovenquill

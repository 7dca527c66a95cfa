#include "OvenquillApp/Model/ImportedCopy.h"

#include "OvenquillCore/ProjectPackageStore.h"

#include <system_error>
#include <utility>

namespace ovenquill {

namespace fs = std::filesystem;

ImportedCopy::ImportedCopy(ImportedCopy&& other) noexcept : temporary_(std::exchange(other.temporary_, {})) {}

void ImportedCopy::discard() noexcept {
    if (temporary_.empty()) return;
    std::error_code ignored;
    fs::remove(std::exchange(temporary_, {}), ignored);
}

void ImportedCopy::moveTo(const fs::path& destination) {
    try {
        ProjectPackageStore::moveItemWithoutReplacing(temporary_, destination);
    } catch (...) {
        discard();
        throw;
    }
    temporary_.clear();
}

}  // namespace ovenquill

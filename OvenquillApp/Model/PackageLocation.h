#pragma once

#include "OvenquillCore/ProjectPackageStore.h"

#include <filesystem>
#include <system_error>

namespace ovenquill {

// The absolute, standardised form of a package or folder location: the one
// spelling the model compares and stores.
inline std::filesystem::path standardizedFolder(const std::filesystem::path& url) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(url, ec);
    return ProjectPackageStore::standardized(ec ? url : absolute);
}

}  // namespace ovenquill

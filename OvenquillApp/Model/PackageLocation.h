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

// The same package folder: both made absolute and lexically normal, without
// a trailing separator. Nothing is looked up on disk.
inline bool samePackage(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto normal = [](const std::filesystem::path& path) {
        std::error_code error;
        std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
        std::filesystem::path result = absolute.lexically_normal();
        if (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
        return result;
    };
    return normal(a) == normal(b);
}

}  // namespace ovenquill

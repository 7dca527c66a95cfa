#include "OvenquillCore/ProjectPackageStore.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/Slugifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// --- Errors ------------------------------------------------------------------

ProjectPackageError::ProjectPackageError(ProjectPackageErrorKind kind, const std::string& message, fs::path location,
                                         int64_t version)
    : std::runtime_error(message), kind_(kind), location_(std::move(location)), schemaVersion_(version) {}

ProjectPackageError ProjectPackageError::notDirectory(const fs::path& package) {
    return ProjectPackageError(
        ProjectPackageErrorKind::notDirectory,
        "The project package is not a directory: " + ProjectPackageStore::standardized(package).filename().string(),
        package, 0);
}

ProjectPackageError ProjectPackageError::missingManifest(const fs::path& manifest) {
    return ProjectPackageError(
        ProjectPackageErrorKind::missingManifest,
        "The project package is missing " + ProjectPackageStore::standardized(manifest).filename().string() + ".",
        manifest, 0);
}

ProjectPackageError ProjectPackageError::unsupportedSchemaVersion(int64_t version) {
    return ProjectPackageError(ProjectPackageErrorKind::unsupportedSchemaVersion,
                               "Project schema version " + std::to_string(version) + " is not supported by this app.",
                               fs::path(), version);
}

namespace {

const char* packagePathMessage(PackagePathErrorKind kind) {
    switch (kind) {
        case PackagePathErrorKind::invalidFileName:
            return "The file name is invalid.";
        case PackagePathErrorKind::leavesPackage:
            return "The file lies outside the project package.";
    }
    return "The file name is invalid.";
}

}  // namespace

PackagePathError::PackagePathError(PackagePathErrorKind kind)
    : std::runtime_error(packagePathMessage(kind)), kind_(kind) {}

// --- Paths -------------------------------------------------------------------

namespace {

// Backslashes become "/".
std::string withForwardSlashes(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool lexicallySafe(const std::string& normalised) {
    if (!normalised.empty() && normalised.front() == '/') return false;
    if (normalised.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= normalised.size()) {
        std::size_t end = normalised.find('/', start);
        if (end == std::string::npos) end = normalised.size();
        if (normalised.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// True when `inner` is `outer` or lies below it (both canonical).
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // trailing "/"
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Walks the existing components of `relative` below the package and refuses a
// symbolic link whose target lies outside the package or does not exist.
void checkStaysInsidePackage(const fs::path& package, const fs::path& relative) {
    std::error_code ec;
    fs::path current = package;
    fs::path realPackage;
    for (const fs::path& piece : relative) {
        if (piece.empty() || piece == ".") continue;
        current /= piece;
        fs::file_status status = fs::symlink_status(current, ec);
        if (ec || !fs::exists(status)) return;  // nothing below it can exist
        if (!fs::is_symlink(status)) continue;
        if (realPackage.empty()) {
            realPackage = fs::weakly_canonical(package, ec);
            if (ec) throw PackagePathError(PackagePathErrorKind::leavesPackage);
        }
        fs::path target = fs::canonical(current, ec);
        if (ec || !isWithin(target, realPackage)) throw PackagePathError(PackagePathErrorKind::leavesPackage);
    }
}

}  // namespace

void ProjectPackageStore::createFoldersInside(const fs::path& folder, const fs::path& package) {
    if (!fs::is_directory(fs::symlink_status(package))) throw ProjectPackageError::notDirectory(package);
    fs::path current = standardized(package);
    fs::path relative = standardized(folder).lexically_relative(current);
    if (relative == ".") return;
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..") {
            throw fs::filesystem_error("cannot create folder", folder,
                                       std::make_error_code(std::errc::invalid_argument));
        }
        current /= part;
        if (::mkdir(current.c_str(), 0755) == 0) continue;
        int error = errno;
        std::error_code ec;
        if (error == EEXIST && fs::is_directory(current, ec)) continue;
        throw fs::filesystem_error("cannot create folder", current, std::error_code(error, std::generic_category()));
    }
}

fs::path ProjectPackageStore::standardized(const fs::path& path) {
    fs::path p = path.lexically_normal();
    std::string s = p.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

fs::path ProjectPackageStore::recipesDirectory(const fs::path& projectsFolder) {
    fs::path folder = standardized(projectsFolder);
    std::string last = folder.filename().string();
    icu::UnicodeString name = icu::UnicodeString::fromUTF8(last);
    if (name.foldCase() == icu::UnicodeString(u"recipes")) return folder;
    return standardized(folder / "Recipes");
}

fs::path ProjectPackageStore::projectURL(std::string_view name, const fs::path& projectsFolder) {
    std::string folderName = Slugifier::slug(name, "untitled-recipe") + std::string(packageExtension);
    return standardized(recipesDirectory(projectsFolder) / folderName);
}

bool ProjectPackageStore::isSafeRelativePath(std::string_view relativePath) {
    return lexicallySafe(withForwardSlashes(relativePath));
}

fs::path ProjectPackageStore::resolve(std::string_view relativePath, const fs::path& packageURL) {
    std::string normalised = withForwardSlashes(relativePath);
    if (!lexicallySafe(normalised)) throw PackagePathError(PackagePathErrorKind::invalidFileName);
    fs::path package = standardized(packageURL);
    fs::path relative = fs::path(normalised).lexically_normal();
    checkStaysInsidePackage(package, relative);
    return standardized(package / relative);
}

std::optional<std::string> ProjectPackageStore::relativePath(const fs::path& item, const fs::path& packageURL) {
    std::string prefix = standardized(packageURL).native();
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    std::string path = standardized(item).native();
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return path.substr(prefix.size());
}

void ProjectPackageStore::moveItemWithoutReplacing(const fs::path& source, const fs::path& destination) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot rename without replacing. A hard link is
        // made only where nothing exists, so files still move safely; folders
        // cannot be linked and are refused rather than risk a replacement.
        struct stat st {};
        if (::lstat(source.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(source.c_str(), destination.c_str()) == 0) {
                if (::unlink(source.c_str()) == 0) return;
                error = errno;
                ::unlink(destination.c_str());
            } else {
                error = errno;
            }
        }
    }
    throw fs::filesystem_error("cannot move without replacing", source, destination,
                               std::error_code(error, std::generic_category()));
}

// --- The manifest --------------------------------------------------------------

void ProjectPackageStore::create(const fs::path& packageURL, const ProductionProject& project) {
    fs::path package = standardized(packageURL);
    fs::create_directories(package);
    for (std::string_view folder : managedDirectories) {
        // Through the safe-path rule, so that a link inside an existing package
        // cannot make the folders appear elsewhere.
        fs::create_directories(resolve(folder, package));
    }
    save(project, package);
}

void ProjectPackageStore::save(const ProductionProject& project, const fs::path& packageURL) {
    std::error_code ec;
    if (!fs::is_directory(fs::status(packageURL, ec))) throw ProjectPackageError::notDirectory(packageURL);
    std::string bytes = json::encode(project);
    writeFileAtomically(standardized(packageURL) / manifestName, bytes);
}

ProductionProject ProjectPackageStore::load(const fs::path& packageURL) {
    fs::path manifest = standardized(packageURL) / manifestName;
    struct stat st {};
    if (::stat(manifest.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw ProjectPackageError::missingManifest(manifest);
        throw fs::filesystem_error("cannot read file", manifest, std::error_code(errno, std::generic_category()));
    }
    // Never open anything but a regular file: a pipe in its place would block.
    if (!S_ISREG(st.st_mode)) {
        throw fs::filesystem_error(
            "cannot read file", manifest,
            std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument));
    }
    removeStaleTemporaryFiles(packageURL);
    fs::path location = resolve(manifestName, packageURL);
    std::string bytes = readWholeFile(location, maximumManifestBytes);
    ProductionProject project = limits::decodeDocument<ProductionProject>(bytes);
    if (project.schemaVersion != ProductionProject::currentSchemaVersion) {
        throw ProjectPackageError::unsupportedSchemaVersion(project.schemaVersion);
    }
    return project;
}

void ProjectPackageStore::removeStaleTemporaryFiles(const fs::path& packageURL) {
    fs::path package = standardized(packageURL);
    ovenquill::removeStaleTemporaryFiles(package);
    for (std::string_view folder : managedDirectories) {
        try {
            ovenquill::removeStaleTemporaryFiles(resolve(folder, package));
        } catch (const PackagePathError&) {
            // A folder that leads out of the package is not ours to clean.
        }
    }
}

}  // namespace ovenquill

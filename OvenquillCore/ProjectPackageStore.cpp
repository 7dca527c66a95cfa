/*
 * Creates, saves and loads project packages, folders that hold a JSON manifest beside managed
 * subfolders, and turns package-relative paths into disk paths. Paths are first standardised by
 * text alone; resolve() then also checks the symbolic links it meets on disk. Loading checks the
 * manifest's file type, clears abandoned temporary files, reads within a size limit, decodes, and
 * last compares the schema version. Saving applies the same size and value-count limits before it
 * touches the disk. Failures leave as typed errors that tell a missing package, a damaged document
 * and a newer one apart.
 */
#include "OvenquillCore/ProjectPackageStore.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/ShownName.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillCore/Uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

// --- Errors ------------------------------------------------------------------

ProjectPackageError::ProjectPackageError(ProjectPackageErrorKind kind, const std::string& message, fs::path location,
                                         int64_t version)
    : std::runtime_error(message), kind_(kind), location_(std::move(location)), schemaVersion_(version) {}

// The path is standardised before its last name is taken, because a path ending in "/" has an
// empty file name.
ProjectPackageError ProjectPackageError::notDirectory(const fs::path& package) {
    return ProjectPackageError(
        ProjectPackageErrorKind::notDirectory,
        "The project package is not a directory: " + ProjectPackageStore::standardized(package).filename().string(),
        package, 0);
}

ProjectPackageError ProjectPackageError::missingPackage(const fs::path& package) {
    return ProjectPackageError(ProjectPackageErrorKind::missingPackage,
                               "The project package does not exist: " +
                                   shownName(ProjectPackageStore::standardized(package).filename().string()),
                               package, 0);
}

ProjectPackageError ProjectPackageError::missingManifest(const fs::path& manifest) {
    return ProjectPackageError(
        ProjectPackageErrorKind::missingManifest,
        "The project package is missing " + ProjectPackageStore::standardized(manifest).filename().string() + ".",
        manifest, 0);
}

// Carries the version and no location; the other factories here carry a location and version 0.
ProjectPackageError ProjectPackageError::unsupportedSchemaVersion(int64_t version) {
    return ProjectPackageError(ProjectPackageErrorKind::unsupportedSchemaVersion,
                               "Project schema version " + std::to_string(version) + " is not supported by this app.",
                               fs::path(), version);
}

ProjectPackageError ProjectPackageError::tooLargeToSave(const fs::path& package) {
    return ProjectPackageError(ProjectPackageErrorKind::tooLargeToSave,
                               "The project is too large to save: its project file would be larger than this app can "
                               "open again. The copy on disk was not changed; remove some ingredients, steps or takes, "
                               "then save again.",
                               package, 0);
}

// The decoder's refusal is copied whole into the base part, so its details survive beside the
// judged problem.
ProjectDocumentError::ProjectDocumentError(const json::DecodingError& cause, ProjectDocumentProblem problem,
                                           std::string schemaVersion)
    : json::DecodingError(cause), problem_(problem), schemaVersion_(std::move(schemaVersion)) {}

namespace {

const char* packagePathMessage(PackagePathErrorKind kind) {
    switch (kind) {
        case PackagePathErrorKind::invalidFileName:
            return "The file name is invalid.";
        case PackagePathErrorKind::leavesPackage:
            return "The file lies outside the project package.";
    }
    // Reached only by a value that matches no named enumerator.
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

// Expects "/" as the separator, so callers convert backslashes first. Absolute paths, embedded
// NULs and ".." components are refused. Only a whole component counts: "a..b/c" passes, "a/../b"
// does not. The empty string passes and stands for the package itself.
bool lexicallySafe(const std::string& normalised) {
    if (!normalised.empty() && normalised.front() == '/') return false;
    // System calls take C strings and would stop at the NUL, acting on a shorter path than the one
    // checked.
    if (normalised.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // With `<=`, the component after the last "/" is still examined. For "a/..", the first pass
    // compares "a" and sets start to 2, the second compares ".." and refuses.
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
    // Compares component by component, so "/p/ab" does not count as lying below "/p/a" as it would
    // with a plain string prefix.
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
        // The package may itself be reached through a link, so targets must be compared with its
        // real path. That path is worked out once, at the first link met.
        if (realPackage.empty()) {
            realPackage = fs::weakly_canonical(package, ec);
            if (ec) throw PackagePathError(PackagePathErrorKind::leavesPackage);
        }
        // canonical() follows the whole chain of links and fails on a dangling one, which is
        // refused like a target outside.
        fs::path target = fs::canonical(current, ec);
        if (ec || !isWithin(target, realPackage)) throw PackagePathError(PackagePathErrorKind::leavesPackage);
    }
}

}  // namespace

// Makes the missing folders from the package down to `folder` and returns just those it made,
// outermost first. The package must already exist as a real folder, not as a link to one.
std::vector<fs::path> ProjectPackageStore::createFoldersInside(const fs::path& folder, const fs::path& package) {
    if (!fs::is_directory(fs::symlink_status(package))) throw ProjectPackageError::notDirectory(package);
    fs::path current = standardized(package);
    // A folder beside the package shows up as a leading "..": for package "/p/a" and folder "/p/b"
    // this gives "../b", which is refused in the first pass, before anything is made.
    fs::path relative = standardized(folder).lexically_relative(current);
    std::vector<fs::path> made;
    if (relative == ".") return made;
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..") {
            throw fs::filesystem_error("cannot create folder", folder,
                                       std::make_error_code(std::errc::invalid_argument));
        }
        current /= part;
        if (::mkdir(current.c_str(), 0755) == 0) {
            made.push_back(current);
            continue;
        }
        // errno is saved at once because the directory test below can overwrite it.
        int error = errno;
        std::error_code ec;
        // A folder that already exists is passed over and stays out of the returned list.
        if (error == EEXIST && fs::is_directory(current, ec)) continue;
        throw fs::filesystem_error("cannot create folder", current, std::error_code(error, std::generic_category()));
    }
    return made;
}

fs::path ProjectPackageStore::standardized(const fs::path& path) {
    fs::path p = path.lexically_normal();
    // lexically_normal() keeps a trailing "/", so "a/b/." arrives here as "a/b/" and leaves as
    // "a/b". The size test keeps the root "/" from becoming empty.
    std::string s = p.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// Applying this to its own result changes nothing: "/x" gives "/x/Recipes", which is then returned
// as it is. The comparison ignores case, so a folder named "RECIPES" is also used directly.
fs::path ProjectPackageStore::recipesDirectory(const fs::path& projectsFolder) {
    fs::path folder = standardized(projectsFolder);
    std::string last = folder.filename().string();
    icu::UnicodeString name = icu::UnicodeString::fromUTF8(last);
    if (name.foldCase() == icu::UnicodeString(u"recipes")) return folder;
    return standardized(folder / "Recipes");
}

// Only works out the path. Names that yield the same slug give the same path, so callers must deal
// with a package that is already there.
fs::path ProjectPackageStore::projectURL(std::string_view name, const fs::path& projectsFolder) {
    std::string folderName = Slugifier::slug(name, "untitled-recipe") + std::string(packageExtension);
    return standardized(recipesDirectory(projectsFolder) / folderName);
}

// Judges the text alone; links on disk are checked only by resolve().
bool ProjectPackageStore::isSafeRelativePath(std::string_view relativePath) {
    return lexicallySafe(withForwardSlashes(relativePath));
}

fs::path ProjectPackageStore::resolve(std::string_view relativePath, const fs::path& packageURL) {
    std::string normalised = withForwardSlashes(relativePath);
    // The check has to precede lexically_normal(), which folds "a/../b" into "b" and would hide
    // the "..".
    if (!lexicallySafe(normalised)) throw PackagePathError(PackagePathErrorKind::invalidFileName);
    fs::path package = standardized(packageURL);
    fs::path relative = fs::path(normalised).lexically_normal();
    checkStaysInsidePackage(package, relative);
    // The result keeps the links as written instead of their targets, and the item need not exist.
    return standardized(package / relative);
}

// The inverse of resolve() by text alone. With package "/p/a" the prefix is "/p/a/", so
// "/p/a/media/x" gives "media/x", while "/p/ab/x" and the package itself give nothing.
std::optional<std::string> ProjectPackageStore::relativePath(const fs::path& item, const fs::path& packageURL) {
    std::string prefix = standardized(packageURL).native();
    // The closing "/" ties the match to a component boundary; a package at the root already ends
    // in one.
    if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
    std::string path = standardized(item).native();
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return path.substr(prefix.size());
}

void ProjectPackageStore::moveItemWithoutReplacing(const fs::path& source, const fs::path& destination) {
    // With RENAME_NOREPLACE the kernel tests and renames in one step, so an existing destination
    // makes the call fail and is left untouched.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot rename without replacing. A hard link is
        // made only where nothing exists, so files still move safely; folders
        // cannot be linked and are refused rather than risk a replacement.
        struct stat st {};
        if (::lstat(source.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(source.c_str(), destination.c_str()) == 0) {
                // Until the source name is removed, both names refer to the same file. If the
                // removal fails, the new name is taken away again so that the move has no effect.
                if (::unlink(source.c_str()) == 0) return;
                // Saved before the clean-up call, which could overwrite errno and hide the real
                // cause.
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

namespace {

// Whether the decoder refused a string that is not one of the choices of an
// enumeration (its problem text, Codec<StringEnum>).
bool isUnknownChoice(const json::DecodingError& error) {
    static constexpr std::string_view unknown = "is not one of the accepted values";
    // Compares only the end of the text. The wording must stay in step with the decoder's, or
    // these refusals would be classed as damage.
    const std::string& problem = error.problem();
    return problem.size() >= unknown.size() &&
           problem.compare(problem.size() - unknown.size(), unknown.size(), unknown) == 0;
}

// What a manifest the decoder refused most likely is, judged from its
// schema version and the refusal.
ProjectDocumentError classified(const json::DecodingError& error, std::string_view bytes) {
    json::Value document;
    try {
        // Parses again without the project's types, so the version can be read even when the
        // fields do not fit. Text that is not valid JSON is damaged whatever its version.
        document = json::parse(bytes);
    } catch (const json::DecodingError&) {
        return ProjectDocumentError(error, ProjectDocumentProblem::damaged);
    }
    auto version = document.is_object() ? document.find("schemaVersion") : document.end();
    if (!document.is_object() || version == document.end() || !version->is_number()) {
        return ProjectDocumentError(error, ProjectDocumentProblem::damaged);
    }
    // A version written as 1.0 counts as version 1 too.
    bool isOne = version->is_number_integer() ? version->get<int64_t>() == 1
                                              : version->get<double>() == ProductionProject::currentSchemaVersion;
    // At version 1, an unknown enumeration choice is put down to a newer program that added it. No
    // version text is passed along, as the number itself is the current one. Any other refusal
    // means damage.
    if (isOne) {
        return ProjectDocumentError(
            error, isUnknownChoice(error) ? ProjectDocumentProblem::newerVersion : ProjectDocumentProblem::damaged);
    }
    bool newer = version->is_number_unsigned() || (version->is_number_integer() && version->get<int64_t>() > 1) ||
                 (version->is_number_float() && version->get<double>() > 1);
    if (!newer) return ProjectDocumentError(error, ProjectDocumentProblem::damaged);
    return ProjectDocumentError(error, ProjectDocumentProblem::newerVersion, json::dump(*version));
}

ProductionProject decodeManifest(std::string_view bytes) {
    try {
        // Runs before decoding, so a document with too many values is refused before the project
        // is built from it.
        limits::checkJsonValueCount(bytes);
    } catch (const json::DecodingError& error) {
        throw ProjectDocumentError(error, ProjectDocumentProblem::tooLarge);
    }
    try {
        return json::decode<ProductionProject>(bytes);
    } catch (const json::DecodingError& error) {
        throw classified(error, bytes);
    }
}

}  // namespace

// Also works on an existing package: folders already there are kept, and its manifest is replaced
// by the save.
void ProjectPackageStore::create(const fs::path& packageURL, const ProductionProject& project) {
    fs::path package = standardized(packageURL);
    fs::create_directories(package);
    for (std::string_view folder : managedDirectories) {
        // Through the safe-path rule, so that a link inside an existing package
        // cannot make the folders appear elsewhere.
        fs::create_directories(resolve(folder, package));
    }
    // Comes last because save() requires the package folder to exist. If it fails, the folders
    // made above remain.
    save(project, package);
}

void ProjectPackageStore::save(const ProductionProject& project, const fs::path& packageURL) {
    std::error_code ec;
    // Follows links, so a link to a folder is accepted as the package here.
    if (!fs::is_directory(fs::status(packageURL, ec))) throw ProjectPackageError::notDirectory(packageURL);
    // The whole document is encoded and measured in memory first, so a project that is too large
    // leaves the earlier manifest as it was.
    std::string bytes = json::encode(project);
    // What is written must open again: the reading limits hold here too.
    bool readable = bytes.size() <= maximumManifestBytes;
    if (readable) {
        try {
            limits::checkJsonValueCount(bytes);
        } catch (const json::DecodingError&) {
            readable = false;
        }
    }
    if (!readable) throw ProjectPackageError::tooLargeToSave(packageURL);
    writeFileAtomically(standardized(packageURL) / manifestName, bytes);
}

ProductionProject ProjectPackageStore::load(const fs::path& packageURL) {
    fs::path manifest = standardized(packageURL) / manifestName;
    struct stat st {};
    if (::stat(manifest.c_str(), &st) != 0) {
        // ENOTDIR arises when the package path names a plain file. The lstat() below then
        // succeeds, so this is reported as a missing manifest, not a missing package.
        if (errno == ENOENT || errno == ENOTDIR) {
            // Nothing there at all is no package, not a package without its file.
            if (::lstat(manifest.parent_path().c_str(), &st) != 0 && errno == ENOENT) {
                throw ProjectPackageError::missingPackage(packageURL);
            }
            throw ProjectPackageError::missingManifest(manifest);
        }
        throw fs::filesystem_error("cannot read file", manifest, std::error_code(errno, std::generic_category()));
    }
    // Never open anything but a regular file: a pipe in its place would block.
    if (!S_ISREG(st.st_mode)) {
        throw fs::filesystem_error(
            "cannot read file", manifest,
            std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument));
    }
    // Runs before the manifest is read, and its count is ignored, since leftovers that cannot be
    // removed do not stop the load.
    removeStaleTemporaryFiles(packageURL);
    // stat() above follows links, so the manifest goes through the safe-path rule before it is
    // read; a link leading out of the package is refused.
    fs::path location = resolve(manifestName, packageURL);
    std::string bytes = readWholeFile(location, maximumManifestBytes);
    ProductionProject project = decodeManifest(bytes);
    // Catches documents of another version that still decode. Those that do not decode are sorted
    // by version in classified().
    if (project.schemaVersion != ProductionProject::currentSchemaVersion) {
        throw ProjectPackageError::unsupportedSchemaVersion(project.schemaVersion);
    }
    return project;
}

namespace {

// How deep the cleaning goes below the package: far below anything the
// program makes, and a bound on the open folders of a hostile tree.
constexpr int deepestCleanedFolder = 32;

// Cleans the open folder `folder` (shown as `path`) and, one name at a time
// and never through a symbolic link, every folder below it.
std::size_t cleanFolder(int folder, const fs::path& path, int depth, fs::file_time_type now) {
    // closedir() closes the descriptor it was given, while `folder` belongs to the caller and is
    // still needed for openat() below. The listing therefore works on a duplicate.
    int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return 0;
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return 0;
    }
    std::size_t removed = 0;
    // Subfolders are visited after the listing is closed, so only one directory stream is open at
    // a time, plus one descriptor for each level.
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // A link is judged as a link, not by its target, so the regular-file test below leaves it
        // alone.
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(std::move(name));
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        bool abandoned = false;
        // Import copies go by their claim and not by age: one that is still claimed stays however
        // old it is, and an unclaimed one goes at once.
        if (ProjectPackageStore::isImportCopyName(name)) {
            abandoned = !TemporaryFileClaim::isClaimed(path / name);
        } else if (isTemporaryFileName(name)) {
            std::error_code ec;
            fs::file_time_type written = fs::last_write_time(path / name, ec);
            // A file dated after `now` gives a negative age and is kept, as is one whose time
            // cannot be read.
            abandoned = !ec && now - written >= staleTemporaryFileAge;
        }
        if (abandoned && ::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(directory);
    // The package is depth 0, so files in a folder at depth 32 are still cleaned but its
    // subfolders are not entered.
    if (depth >= deepestCleanedFolder) return removed;
    for (const std::string& name : folders) {
        // O_NOFOLLOW makes the open fail if the folder was swapped for a link after it was listed;
        // such a folder is skipped.
        FileDescriptor child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.valid()) removed += cleanFolder(child.get(), path / name, depth + 1, now);
    }
    return removed;
}

}  // namespace

// Returns how many files were removed. A package that cannot be opened gives 0 instead of an
// error, and one `now` serves the whole walk.
std::size_t ProjectPackageStore::removeStaleTemporaryFiles(const fs::path& packageURL, fs::file_time_type now) {
    fs::path package = standardized(packageURL);
    FileDescriptor folder(::open(package.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return 0;
    return cleanFolder(folder.get(), package, 0, now);
}

// The extension must bring its own dot or be empty. With "mov" instead of ".mov",
// isImportCopyName() would not recognise the name and the copy would never be cleaned up.
std::string ProjectPackageStore::importCopyName(std::string_view extension) {
    return std::string(importCopyPrefix) + Uuid::random().toString() + std::string(extension);
}

bool ProjectPackageStore::isImportCopyName(std::string_view name) {
    // A name shorter than the prefix fails here, which keeps the substr() below within range.
    if (name.substr(0, importCopyPrefix.size()) != importCopyPrefix) return false;
    std::string_view rest = name.substr(importCopyPrefix.size());
    static constexpr std::size_t uuidLength = 36;
    if (rest.size() < uuidLength || !Uuid::fromString(rest.substr(0, uuidLength))) return false;
    std::string_view extension = rest.substr(uuidLength);
    // After the prefix and a valid UUID, only nothing or a dotted ending is accepted, so a user's
    // file that merely starts alike is not taken for a copy.
    return extension.empty() || (extension.front() == '.' && extension.find('/') == std::string_view::npos);
}

}  // namespace ovenquill

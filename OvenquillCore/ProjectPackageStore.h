#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovenquill {

struct ProductionProject;

enum class ProjectPackageErrorKind { notDirectory, missingManifest, unsupportedSchemaVersion };

// A project package that cannot be saved to or loaded from.
class ProjectPackageError : public std::runtime_error {
public:
    // "The project package is not a directory: <last component>"
    static ProjectPackageError notDirectory(const std::filesystem::path& package);
    // "The project package is missing <last component>."
    static ProjectPackageError missingManifest(const std::filesystem::path& manifest);
    // "Project schema version <n> is not supported by this app."
    static ProjectPackageError unsupportedSchemaVersion(int64_t version);

    ProjectPackageErrorKind kind() const { return kind_; }
    // The package or manifest location (empty for unsupportedSchemaVersion).
    const std::filesystem::path& location() const { return location_; }
    // The schema version found (0 unless unsupportedSchemaVersion).
    int64_t schemaVersion() const { return schemaVersion_; }

private:
    ProjectPackageError(ProjectPackageErrorKind kind, const std::string& message, std::filesystem::path location,
                        int64_t version);
    ProjectPackageErrorKind kind_;
    std::filesystem::path location_;
    int64_t schemaVersion_;
};

enum class PackagePathErrorKind {
    // The path begins with "/" (after backslashes became "/"), has a ".."
    // component or holds a NUL character.
    invalidFileName,
    // The path leads out of the package through a symbolic link, or through a
    // link whose target does not exist.
    leavesPackage,
};

// A package-relative path refused by the safe-path rule.
class PackagePathError : public std::runtime_error {
public:
    explicit PackagePathError(PackagePathErrorKind kind);
    PackagePathErrorKind kind() const { return kind_; }

private:
    PackagePathErrorKind kind_;
};

// The only code that knows how a project package is laid out on disk. Every
// operation is stateless and safe to call from any thread.
class ProjectPackageStore {
public:
    static constexpr std::string_view manifestName = "project.json";
    static constexpr std::string_view packageExtension = ".ovenquill";
    static constexpr std::array<std::string_view, 8> managedDirectories{
        "imports", "media/originals", "media/proxies", "media/method-images", "media/recipe-images",
        "cache",   "presets",         "exports"};

    // The folder that holds the packages: the folder itself when its name is
    // "Recipes" in any letter case, otherwise its subfolder "Recipes".
    // Standardised; nothing is created.
    static std::filesystem::path recipesDirectory(const std::filesystem::path& projectsFolder);

    // The package of a project of that name in the projects folder: the
    // name's slug (fallback "untitled-recipe") + ".ovenquill" inside the
    // recipes folder. Nothing is created or tested.
    static std::filesystem::path projectURL(std::string_view name, const std::filesystem::path& projectsFolder);

    // Creates the package folder and its managed folders (an existing package
    // or folder is not an error), then saves the project. The first failure is
    // thrown; folders already made stay.
    static void create(const std::filesystem::path& packageURL, const ProductionProject& project);

    // Writes the project as "project.json" atomically: pretty-printed, keys
    // sorted, slashes unescaped. Throws ProjectPackageError::notDirectory when
    // the package is not an existing folder, json::EncodingError when the
    // project cannot be written and std::filesystem::filesystem_error when the
    // write fails; the previous manifest is then left intact.
    static void save(const ProductionProject& project, const std::filesystem::path& packageURL);

    // Reads "project.json". Throws ProjectPackageError::missingManifest,
    // std::filesystem::filesystem_error when it cannot be read or is larger
    // than maximumManifestBytes (refused before it is read),
    // json::DecodingError when it does not decode or holds more than
    // limits::documentValues values, and
    // ProjectPackageError::unsupportedSchemaVersion unless its schema version
    // is 1. Temporary files that interrupted writes left in the package are
    // removed first (removeStaleTemporaryFiles).
    static ProductionProject load(const std::filesystem::path& packageURL);

    // The largest "project.json" that is read.
    static constexpr std::uintmax_t maximumManifestBytes = 64'000'000;

    // Removes the abandoned temporary files of atomic writes from the package
    // folder and its managed folders (one level each). Never throws.
    static void removeStaleTemporaryFiles(const std::filesystem::path& packageURL);

    // The safe-path rule: turns a package-relative path into a location inside
    // the package. Backslashes become "/"; a path that then begins with "/",
    // has a ".." component or holds a NUL character is refused; otherwise the
    // package joined with the path, standardised. Existence is not tested, but
    // a path that would leave the package through a symbolic link is refused.
    // Throws PackagePathError.
    static std::filesystem::path resolve(std::string_view relativePath, const std::filesystem::path& packageURL);

    // The lexical part of the safe-path rule alone: true when resolve would
    // not refuse the path as an invalid file name. Touches nothing on disk.
    static bool isSafeRelativePath(std::string_view relativePath);

    // Moves a file or folder into place only when nothing exists at the
    // destination, as one step: an existing file or folder there, even an
    // empty one, is never replaced. Both must be on the same volume. Throws
    // std::filesystem::filesystem_error (EEXIST when the destination exists).
    static void moveItemWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

    // Creates the missing folders from the package down to `folder`, a folder
    // inside it, never the package itself: a package deleted meanwhile is an
    // error (ProjectPackageError, not a directory), never made again. A part
    // of the path that exists but is not a folder is a filesystem_error.
    static void createFoldersInside(const std::filesystem::path& folder, const std::filesystem::path& packageURL);

    // "." and ".." components resolved and any trailing "/" removed, without
    // touching the disk; symbolic links are not resolved.
    static std::filesystem::path standardized(const std::filesystem::path& path);

    // The standardised path of `item` relative to the package, with "/"
    // separators, or nothing when it does not lie inside the package.
    static std::optional<std::string> relativePath(const std::filesystem::path& item,
                                                   const std::filesystem::path& packageURL);
};

}  // namespace ovenquill

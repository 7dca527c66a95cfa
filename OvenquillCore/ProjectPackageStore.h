#pragma once

#include "OvenquillCore/Json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

struct ProductionProject;

enum class ProjectPackageErrorKind {
    notDirectory,
    missingPackage,
    missingManifest,
    unsupportedSchemaVersion,
    tooLargeToSave,
};

// A project package that cannot be saved to or loaded from.
class ProjectPackageError : public std::runtime_error {
public:
    // "The project package is not a directory: <last component>"
    static ProjectPackageError notDirectory(const std::filesystem::path& package);
    // "The project package does not exist: <last component>"
    static ProjectPackageError missingPackage(const std::filesystem::path& package);
    // "The project package is missing <last component>."
    static ProjectPackageError missingManifest(const std::filesystem::path& manifest);
    // "Project schema version <n> is not supported by this app."
    static ProjectPackageError unsupportedSchemaVersion(int64_t version);
    // "The project is too large to save: …" (the project file it would write
    // could not be opened again).
    static ProjectPackageError tooLargeToSave(const std::filesystem::path& package);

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

// What a project file that does not decode most likely is.
enum class ProjectDocumentProblem {
    damaged,
    // More values than a project file may hold.
    tooLarge,
    // Written by a newer version of the program: its schema version is a
    // number above 1, or, at version 1, it holds a value of a list of choices
    // (a shot purpose, an aspect) that this version does not know.
    newerVersion,
};

// A project file that does not decode: the decoder's error (what() and the
// path are the decoder's own) with what it most likely means.
class ProjectDocumentError : public json::DecodingError {
public:
    ProjectDocumentError(const json::DecodingError& cause, ProjectDocumentProblem problem,
                         std::string schemaVersion = {});
    ProjectDocumentProblem problem() const { return problem_; }
    // The schema version as written ("1.5") for a newer version that names
    // one above 1; empty otherwise.
    const std::string& schemaVersion() const { return schemaVersion_; }

private:
    ProjectDocumentProblem problem_;
    std::string schemaVersion_;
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
    static constexpr std::string_view importCopyPrefix = ".importing-";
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
    // project cannot be written, ProjectPackageError::tooLargeToSave when the
    // file would break the limits load reads within (larger than
    // maximumManifestBytes or more than limits::documentValues values: what
    // is saved always opens again) and std::filesystem::filesystem_error when
    // the write fails; nothing is written or the previous manifest is left
    // intact.
    static void save(const ProductionProject& project, const std::filesystem::path& packageURL);

    // Reads "project.json". Throws ProjectPackageError::missingPackage when
    // nothing is at the package's path, ProjectPackageError::missingManifest,
    // std::filesystem::filesystem_error when it cannot be read or is larger
    // than maximumManifestBytes (refused before it is read),
    // ProjectDocumentError (a json::DecodingError) when it does not decode or
    // holds more than limits::documentValues values, and
    // ProjectPackageError::unsupportedSchemaVersion unless its schema version
    // is 1. Temporary files that interrupted writes left in the package are
    // removed first (removeStaleTemporaryFiles).
    static ProductionProject load(const std::filesystem::path& packageURL);

    // The largest "project.json" that is read.
    static constexpr std::uintmax_t maximumManifestBytes = 64'000'000;

    // Removes, in every folder of the package (never following a symbolic
    // link), the abandoned temporary files of atomic writes (by the age rule
    // of ovenquill::removeStaleTemporaryFiles) and every import copy that no
    // import of this process owns (TemporaryFileClaim). Never throws.
    // Returns how many files were removed.
    static std::size_t removeStaleTemporaryFiles(
        const std::filesystem::path& packageURL,
        std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

    // The hidden name an import copies a file under before it is moved to
    // its final name: ".importing-" + a new UUID + `extension` (empty, or
    // "." and the extension).
    static std::string importCopyName(std::string_view extension);
    // Whether a file name has the form importCopyName gives.
    static bool isImportCopyName(std::string_view name);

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
    // Returns the folders it made, outermost first.
    static std::vector<std::filesystem::path> createFoldersInside(const std::filesystem::path& folder,
                                                                  const std::filesystem::path& packageURL);

    // "." and ".." components resolved and any trailing "/" removed, without
    // touching the disk; symbolic links are not resolved.
    static std::filesystem::path standardized(const std::filesystem::path& path);

    // The standardised path of `item` relative to the package, with "/"
    // separators, or nothing when it does not lie inside the package.
    static std::optional<std::string> relativePath(const std::filesystem::path& item,
                                                   const std::filesystem::path& packageURL);
};

}  // namespace ovenquill

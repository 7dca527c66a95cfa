#pragma once

// The recipe library: the active and archived project packages, built from
// the recent, hidden and archived path lists of the user defaults and the
// projects folder, the projects folder itself, and the actions on one entry.
//
// Opening, creating or saving a project updates its one entry; the projects
// folder is scanned again only by refreshLibrary().

#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Model/StudioModelPart.h"

#include <QPointer>

#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/RecipeLibraryEntry.h"
#include "OvenquillCore/ProjectArchiveRegistry.h"
#endif

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string_view>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ovenquill {

// Something the last library rebuild passed over, and why: a package that
// could not be loaded, a projects folder that could not be listed, a damaged
// value in the user defaults.
struct LibrarySkippedItem {
    std::string path;
    std::string reason;
    friend bool operator==(const LibrarySkippedItem&, const LibrarySkippedItem&) = default;
};

class RecipeLibrary final : public StudioModelPart {
    Q_OBJECT

public:
    // How many paths remembering a project keeps in the recent list.
    static constexpr std::size_t recentProjectsLimit = 40;

    explicit RecipeLibrary(StudioModel& model) : StudioModelPart(model) {}

    const std::optional<std::filesystem::path>& projectsFolderURL() const { return projectsFolderURL_; }
    const std::vector<RecipeLibraryEntry>& libraryEntries() const { return libraryEntries_; }
    const std::vector<RecipeLibraryEntry>& archivedLibraryEntries() const { return archivedLibraryEntries_; }
    // What the last library rebuild passed over (not part of the lists).
    const std::vector<LibrarySkippedItem>& librarySkippedItems() const { return librarySkippedItems_; }

    // Rebuilds the active and archived lists from the user defaults and the
    // projects folder, as a job (the projects folder is never scanned on the
    // main thread). A rebuild still running is dropped for the new one.
    // Never fails: what cannot be read is listed in librarySkippedItems.
    StudioJob* refreshLibrary();
    // Whether a rebuild runs.
    bool isRefreshingLibrary() const { return scanJob_ != nullptr; }
    void setLibraryPublished(bool published, const RecipeLibraryEntry& entry);
    void archiveLibraryEntry(const RecipeLibraryEntry& entry);
    void restoreArchivedLibraryEntry(const RecipeLibraryEntry& entry);
    void removeLibraryEntry(const RecipeLibraryEntry& entry);
    void moveLibraryEntryToTrash(const RecipeLibraryEntry& entry);
    // The picture of the entry's card: a file inside its package, or nothing.
    std::optional<std::filesystem::path> libraryImageURL(const RecipeLibraryEntry& entry) const;

    // Lets the user pick the projects folder and stores it.
    void chooseProjectsFolder();
    // Shows the projects folder's recipes directory (or the folder itself)
    // in the file manager.
    void revealProjectsFolder();
    // Forgets the projects folder (the setting's "Clear Preference"): no
    // folder, the user-defaults key removed, the library rebuilt. Nothing on
    // disk is moved or deleted.
    void clearProjectsFolderPreference();

    // What the model and the other parts ask of the library.
    // The projects folder from the user defaults (start-up).
    void restoreProjectsFolder();
    // Puts the package first in the recent list, takes it off the hidden
    // list and makes `project` its entry, first among the active ones. Reads
    // no other package.
    void rememberProject(const std::filesystem::path& url, const ProductionProject& project);
    // Whether the package is on the archive list.
    bool isArchived(const std::filesystem::path& url) const;

signals:
    void projectsFolderURLChanged();
    void libraryEntriesChanged();
    void archivedLibraryEntriesChanged();
    void librarySkippedItemsChanged();
    // A rebuild's lists are in place.
    void libraryRefreshed();

private:
    // A path list of the user defaults; a damaged value reads as empty and
    // is reported in `skipped` when given.
    std::vector<std::string> pathList(std::string_view key, std::vector<LibrarySkippedItem>* skipped = nullptr) const;
    // Stores the list unless it is the one already stored.
    void storePathList(std::string_view key, const std::vector<std::string>& paths);

    void setProjectsFolderURL(std::optional<std::filesystem::path> value) {
        assign(this, projectsFolderURL_, std::move(value), &RecipeLibrary::projectsFolderURLChanged);
    }
    void setLibraryEntries(std::vector<RecipeLibraryEntry> value) {
        assign(this, libraryEntries_, std::move(value), &RecipeLibrary::libraryEntriesChanged);
    }
    void setArchivedLibraryEntries(std::vector<RecipeLibraryEntry> value) {
        assign(this, archivedLibraryEntries_, std::move(value), &RecipeLibrary::archivedLibraryEntriesChanged);
    }
    void setLibrarySkippedItems(std::vector<LibrarySkippedItem> value) {
        assign(this, librarySkippedItems_, std::move(value), &RecipeLibrary::librarySkippedItemsChanged);
    }

    void saveArchiveRegistry(const ProjectArchiveRegistry& registry);
    ProjectArchiveRegistry readArchiveRegistry(std::vector<LibrarySkippedItem>* skipped = nullptr) const;
    void removeFromRecent(const std::string& path);
    void removeFromHidden(const std::string& path);

    // A package loaded by an earlier rebuild, reused while neither its
    // project file nor its markers changed on disk.
    struct CachedPackage {
        std::array<int64_t, 12> fingerprint{};
        ProductionProject project;
        bool hasPublishedExport = false;
    };
    using PackageCache = std::unordered_map<std::string, std::shared_ptr<const CachedPackage>>;
    struct ScanInput;
    struct ScanResult;

    // The rebuild's work, off the main thread: it touches no member.
    static ScanResult scan(const ScanInput& input, const PackageCache& known, std::stop_token stop,
                           const JobProgress& progress);
    static std::optional<CachedPackage> loadLibraryPackage(const PackageCache& known, const std::filesystem::path& url,
                                                           std::string* failure);
    static void sortArchived(std::vector<RecipeLibraryEntry>& archived);
    void finishRefresh(ScanResult result, uint64_t startedAt);
    // A library action changed the lists in place: a rebuild that started
    // before it starts again.
    void restartRunningRefresh();
    // Takes the package's entry out of both lists; the entry, when it was
    // listed.
    std::optional<RecipeLibraryEntry> takeOut(const std::string& path);

    std::optional<std::filesystem::path> projectsFolderURL_;
    std::vector<RecipeLibraryEntry> libraryEntries_;
    std::vector<RecipeLibraryEntry> archivedLibraryEntries_;
    std::vector<LibrarySkippedItem> librarySkippedItems_;
    PackageCache libraryCache_;
    QPointer<StudioJob> scanJob_;
    // When each package was last remembered, counted, for rebuilds that
    // started earlier.
    uint64_t rememberCount_ = 0;
    std::unordered_map<std::string, uint64_t> rememberedAt_;
};

}  // namespace ovenquill

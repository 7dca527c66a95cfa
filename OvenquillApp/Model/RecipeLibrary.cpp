// The recipe library: the active and archived project packages, built from
// the recent, hidden and archived path lists of the user defaults and the
// projects folder, and the actions on one entry.

#include "OvenquillApp/Model/RecipeLibrary.h"

#include "OvenquillApp/Model/LocalizedCompare.h"
#include "OvenquillApp/Model/PackageLocation.h"
#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/ExportCompletionStatus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_set>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The error_code overload does not throw for a file system error: a path that cannot be examined
// counts as not existing.
bool existsAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The comparison ignores case in the file name and includes the dot, so packageExtension has to be
// lower-case and start with one. The cast to unsigned char matters because std::tolower is
// undefined for negative values.
bool hasPackageExtension(const fs::path& item) {
    std::string extension = item.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ProjectPackageStore::packageExtension;
}

// Identity, size and change times of a file; -1 for each when it is missing.
void appendFingerprint(const fs::path& file, int64_t* out) {
    // The caller provides room for four numbers at out.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // A missing file gets a value of its own instead of an error, so a marker that appears or
        // disappears changes the fingerprint just as an edit does.
        std::fill(out, out + 4, -1);
        return;
    }
    // Replacing a file by renaming a new one over it normally gives it another inode number, so a
    // replacement shows even when size and times happen to match.
    out[0] = static_cast<int64_t>(st.st_ino);
    out[1] = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one number: 5 s and 7 ns become 5,000,000,007. Two
    // writes within the same second can therefore still be told apart.
    out[2] = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out[3] = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

// What a library entry was made from: the project file and both markers.
std::array<int64_t, 12> packageFingerprint(const fs::path& package) {
    // Three files with four numbers each: the project file fills places 0 to 3, the publication
    // marker 4 to 7 and the export status 8 to 11.
    std::array<int64_t, 12> out{};
    appendFingerprint(package / ProjectPackageStore::manifestName, out.data());
    appendFingerprint(package / ".brasswick-publication.json", out.data() + 4);
    appendFingerprint(package / "exports" / ExportCompletionStatus::filename, out.data() + 8);
    return out;
}

// The packages directly inside a folder, hidden items skipped, sorted by
// name as the desktop sorts them.
std::vector<fs::path> listPackages(const fs::path& folder, std::error_code& ec) {
    // An error while listing is left in ec, and the packages found up to then are still returned.
    // scan() uses both: it reports the folder and adds what was found.
    std::vector<fs::path> found;
    fs::directory_iterator it(folder, ec);
    if (ec) return found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return found;
        const fs::path& item = it->path();
        std::string name = item.filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (!hasPackageExtension(item)) continue;
        found.push_back(item);
    }
    // Only the file names are compared, not the full paths. Names that compare equal keep the
    // order in which the folder delivered them.
    std::stable_sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return localizedCaseInsensitiveCompare(a.filename().string(), b.filename().string()) < 0;
    });
    return found;
}

}  // namespace

// --- User defaults -----------------------------------------------------------

ProjectArchiveRegistry RecipeLibrary::readArchiveRegistry(std::vector<LibrarySkippedItem>* skipped) const {
    // Entries that are not full paths are dropped by pathList() and noted in skipped when the
    // caller passes it. Duplicates vanish in the set.
    std::vector<std::string> paths = pathList(StudioModel::archivedProjectPathsKey, skipped);
    return ProjectArchiveRegistry(std::set<std::string>(paths.begin(), paths.end()));
}

void RecipeLibrary::saveArchiveRegistry(const ProjectArchiveRegistry& registry) {
    // A std::set iterates in ascending order of ordinary string comparison.
    storePathList(StudioModel::archivedProjectPathsKey,
                  std::vector<std::string>(registry.archivedPaths.begin(), registry.archivedPaths.end()));
}

// Removes each occurrence by exact string comparison, so the path must be spelled as
// rememberProject() stores it, that is, as standardizedFolder() returns it.
void RecipeLibrary::removeFromRecent(const std::string& path) {
    std::vector<std::string> recent = pathList(StudioModel::recentProjectsKey);
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    storePathList(StudioModel::recentProjectsKey, recent);
}

// Works like removeFromRecent(), but by way of a set: the order of hidden paths has no meaning,
// and the list is stored sorted and without duplicates.
void RecipeLibrary::removeFromHidden(const std::string& path) {
    std::vector<std::string> hidden = pathList(StudioModel::hiddenProjectPathsKey);
    std::set<std::string> set(hidden.begin(), hidden.end());
    set.erase(path);
    storePathList(StudioModel::hiddenProjectPathsKey, std::vector<std::string>(set.begin(), set.end()));
}

// --- Building the library ----------------------------------------------------

// What a rebuild reads from the user defaults on the main thread.
struct RecipeLibrary::ScanInput {
    std::vector<LibrarySkippedItem> skipped;
    std::vector<std::string> candidates;  // recent, then archived, then hidden paths
    std::set<std::string> hidden;
    ProjectArchiveRegistry archive;
    std::optional<fs::path> projectsFolder;
};

// Built inside the job and handed to finishRefresh(), which alone puts it into the library's
// members. The cache holds each package that loaded, hidden ones included, and replaces the former
// cache.
struct RecipeLibrary::ScanResult {
    std::vector<RecipeLibraryEntry> active;
    std::vector<RecipeLibraryEntry> archived;
    std::vector<LibrarySkippedItem> skipped;
    std::set<std::string> missingArchived;  // archived paths that no longer exist
    PackageCache cache;
};

// Returns the known package when none of its three files changed, otherwise reads it again.
// Nothing is returned when loading fails, and failure then holds the reason. A failed package is
// not cached, so the next rebuild tries it again.
std::optional<RecipeLibrary::CachedPackage> RecipeLibrary::loadLibraryPackage(const PackageCache& known,
                                                                              const fs::path& url,
                                                                              std::string* failure) {
    // Taken before loading on purpose. If the files change while they are read, the stored
    // fingerprint is the older one and the next rebuild loads the package again; taken afterwards,
    // it could vouch for content that was never read.
    std::array<int64_t, 12> fingerprint = packageFingerprint(url);
    auto cached = known.find(url.string());
    if (cached != known.end() && cached->second->fingerprint == fingerprint) return *cached->second;
    CachedPackage package;
    try {
        package.project = ProjectPackageStore::load(url);
    } catch (const std::exception& error) {
        if (failure) *failure = StudioModel::packageFailureReason(error, url);
        return std::nullopt;
    }
    package.hasPublishedExport = ExportCompletionStatus::isPublished(package.project.identity.id, url);
    package.fingerprint = fingerprint;
    return package;
}

// Collects what the rebuild needs from the settings, runs scan() as a job and passes its result to
// finishRefresh(). The job works on its own copies, so the library can be used and changed
// meanwhile.
StudioJob* RecipeLibrary::refreshLibrary() {
    ScanInput input;
    if (model_.settings().hadFormatError()) {
        input.skipped.push_back({model_.environment().settingsFile.toStdString(),
                                 "The settings file is damaged; only the values that could be read were used."});
    }
    // 1–2. Recent paths first, then every archived or hidden path.
    input.candidates = pathList(StudioModel::recentProjectsKey, &input.skipped);
    // Archived and hidden paths are kept apart from the candidates here; scan() appends them and
    // needs the separate lists again to sort the loaded packages.
    input.archive = readArchiveRegistry(&input.skipped);
    std::vector<std::string> hiddenList = pathList(StudioModel::hiddenProjectPathsKey, &input.skipped);
    input.hidden = std::set<std::string>(hiddenList.begin(), hiddenList.end());
    input.projectsFolder = projectsFolderURL_;

    // The newest rebuild wins: an earlier one still running is dropped.
    if (scanJob_) scanJob_->cancel();
    // Marks the moment of the start. With a count of 3 here, a project remembered during the
    // rebuild gets 4, and finishRefresh() sees from 4 > 3 that its entry is newer than the scan.
    uint64_t startedAt = rememberCount_;
    // The cache is captured by value. Copying the map is cheap for the packages themselves, which
    // are shared and constant, and later changes to libraryCache_ do not reach the running job.
    StudioJob* job = model_.startJob<ScanResult>(
        "Loading the recipe library…", JobScope::application,
        [input = std::move(input), known = libraryCache_](std::stop_token stop, const JobProgress& progress) {
            return scan(input, known, stop, progress);
        },
        [this, startedAt](ScanResult result) { finishRefresh(std::move(result), startedAt); });
    scanJob_ = job;
    connect(job, &StudioJob::ended, this, [this, job] {
        // A dropped job may end after its successor was stored. Without the comparison it would
        // clear the pointer to the newer job, which could then no longer be cancelled or
        // restarted.
        if (scanJob_ == job) scanJob_ = nullptr;
    });
    return job;
}

// Works only on its arguments, not on the library's members. Candidates are gathered in order of
// rank, recent paths before archived, hidden and found ones, because the active list keeps that
// order.
RecipeLibrary::ScanResult RecipeLibrary::scan(const ScanInput& input, const PackageCache& known, std::stop_token stop,
                                              const JobProgress& progress) {
    ScanResult result;
    result.skipped = input.skipped;
    std::vector<std::string> candidates = input.candidates;
    // Starts with the recent paths, so a package found again in the archive, the hidden list or
    // the projects folder keeps its earlier place.
    std::unordered_set<std::string> seen(candidates.begin(), candidates.end());
    auto addCandidate = [&](const std::string& path) {
        if (seen.insert(path).second) candidates.push_back(path);
    };
    for (const std::string& path : input.archive.archivedPaths) addCandidate(path);
    for (const std::string& path : input.hidden) addCandidate(path);

    // 3. Packages in the projects folder: its recipes directory first, then
    // the folder itself when that is a different folder.
    if (input.projectsFolder) {
        fs::path folder = standardizedFolder(*input.projectsFolder);
        fs::path recipes = ProjectPackageStore::recipesDirectory(folder);
        std::vector<fs::path> scanned{recipes};
        // When both names lead to the same folder it is listed once.
        if (recipes != folder) scanned.push_back(folder);
        if (!existsAt(folder)) {
            result.skipped.push_back({folder.string(), "The projects folder no longer exists."});
        } else {
            for (const fs::path& scanFolder : scanned) {
                std::error_code ec;
                std::vector<fs::path> packages = listPackages(scanFolder, ec);
                // A projects folder without a recipes directory is normal and goes unreported.
                // Other errors are reported, and so is a missing folder when the recipes directory
                // is the projects folder itself.
                if (ec &&
                    !(ec == std::errc::no_such_file_or_directory && scanFolder == recipes && scanFolder != folder)) {
                    result.skipped.push_back(
                        {scanFolder.string(), "The folder could not be listed. " + ec.message() + "."});
                }
                // Standardized before it is added, so that it can match the spelling of the stored
                // paths and is not listed a second time.
                for (const fs::path& package : packages)
                    addCandidate(ProjectPackageStore::standardized(package).string());
            }
        }
    }

    // 4. The archived list without packages that no longer exist.
    ProjectArchiveRegistry registry = input.archive;
    // The missing paths are also returned, because finishRefresh() removes them from the archive
    // list as it is stored by then, not from the copy used here.
    for (const std::string& path : registry.archivedPaths) {
        if (!existsAt(path)) result.missingArchived.insert(path);
    }
    // The function passed in answers whether a path still exists; paths for which it returns false
    // are dropped.
    registry.removeMissingProjects([&](const std::string& path) { return !result.missingArchived.count(path); });

    // 5–6. One entry per candidate that exists and loads.
    std::unordered_set<std::string> visited;
    std::size_t done = 0;
    for (const std::string& candidate : candidates) {
        // Checked before each package, so a rebuild replaced by a newer one stops without loading
        // the rest.
        throwIfCancelled(stop);
        // Reported before the package is handled: four candidates give 0, 0.25, 0.5 and 0.75. The
        // division is safe because the loop body runs only when there is at least one candidate.
        progress(static_cast<double>(done++) / static_cast<double>(candidates.size()));
        fs::path url = standardizedFolder(candidate);
        // A vanished package is passed over without a note. As finishRefresh() stores the active
        // entries as the recent list, its path also disappears from there.
        if (!existsAt(url)) continue;
        if (!visited.insert(url.string()).second) continue;  // two spellings of one folder
        std::string failure;
        std::optional<CachedPackage> package = loadLibraryPackage(known, url, &failure);
        if (!package) {
            result.skipped.push_back({url.string(), failure});
            continue;
        }
        // The entry copies the project first; the next line moves the package into the cache and
        // leaves it empty-handed.
        RecipeLibraryEntry entry{url, package->project, package->hasPublishedExport};
        result.cache[url.string()] = std::make_shared<const CachedPackage>(std::move(*package));
        // The archive is asked before the hidden list, so a package found in both appears as
        // archived. A hidden one has been loaded and cached by now but gets no entry.
        if (registry.contains(url)) {
            result.archived.push_back(std::move(entry));
        } else if (input.hidden.count(candidate)) {
            continue;
        } else {
            result.active.push_back(std::move(entry));
        }
    }

    // 7–8. Active entries in candidate order; archived ones newest first.
    sortArchived(result.archived);
    return result;
}

// The single place that defines the order of the archive, used after a scan and after each
// insertion: latest change first, equal dates in their former order.
void RecipeLibrary::sortArchived(std::vector<RecipeLibraryEntry>& archived) {
    std::stable_sort(archived.begin(), archived.end(), [](const RecipeLibraryEntry& a, const RecipeLibraryEntry& b) {
        return a.project.identity.modifiedAt > b.project.identity.modifiedAt;
    });
}

// Merges the scan with what happened while it ran, replaces the lists and the cache, and then
// brings the stored path lists in line with them.
void RecipeLibrary::finishRefresh(ScanResult result, uint64_t startedAt) {
    // Packages remembered while the rebuild ran keep the entries they got
    // then, first in the list, newest first.
    std::vector<std::pair<uint64_t, std::string>> newer;
    for (const auto& [path, count] : rememberedAt_) {
        if (count > startedAt) newer.emplace_back(count, path);
    }
    // Sorted from the oldest count to the newest because each entry is put at the front in turn: A
    // with 4 and B with 5 end up as B, A.
    std::sort(newer.begin(), newer.end());
    for (const auto& pair : newer) {
        const std::string& path = pair.second;
        auto current = libraryCache_.find(path);
        // The package was taken out of the cache after it was remembered, for instance by moving
        // it to the Trash, so there is no newer entry to put in.
        if (current == libraryCache_.end()) continue;
        auto samePackage = [&](const RecipeLibraryEntry& entry) { return entry.id() == path; };
        // The scan may have read the package before it was remembered. Its entry is removed from
        // both lists so that the package does not appear twice.
        std::erase_if(result.active, samePackage);
        std::erase_if(result.archived, samePackage);
        RecipeLibraryEntry entry{fs::path(path), current->second->project, current->second->hasPublishedExport};
        // Asks the stored archive list as it is now, since the package may have been archived or
        // restored after the scan began.
        if (isArchived(entry.url)) {
            result.archived.push_back(std::move(entry));
            sortArchived(result.archived);
        } else {
            result.active.insert(result.active.begin(), std::move(entry));
        }
        result.cache[path] = current->second;
    }
    // Only the marks are dropped. rememberCount_ keeps growing, so the next rebuild can compare
    // with it in the same way.
    rememberedAt_.clear();

    // Forget loaded packages the library no longer knows.
    libraryCache_ = std::move(result.cache);
    // The paths are collected before the entries are moved away by the next steps.
    std::vector<std::string> kept;
    for (const RecipeLibraryEntry& entry : result.active) kept.push_back(entry.id());
    setLibraryEntries(std::move(result.active));
    setArchivedLibraryEntries(std::move(result.archived));

    // 9–10. Write the pruned archive and the recent list as shown.
    ProjectArchiveRegistry registry = readArchiveRegistry();
    // The archive list was read anew, so changes made during the scan survive. Only the paths the
    // scan found missing are removed.
    registry.removeMissingProjects([&](const std::string& path) { return !result.missingArchived.count(path); });
    saveArchiveRegistry(registry);
    bool malformed = false;
    std::vector<std::string> storedRecent =
        model_.settings().stringList(StudioModel::recentProjectsKey, &malformed).value_or(std::vector<std::string>{});
    // The stored list is compared unfiltered, so entries that pathList() would ignore also cause a
    // rewrite. The recent list then holds the active entries in the order shown, and the next
    // rebuild starts from that order.
    if (kept != storedRecent || malformed) storePathList(StudioModel::recentProjectsKey, kept);

    setLibrarySkippedItems(std::move(result.skipped));
    // Sent last, when the lists, the cache and the stored paths all agree.
    emit libraryRefreshed();
}

// --- Actions on one entry ----------------------------------------------------

std::optional<RecipeLibraryEntry> RecipeLibrary::takeOut(const std::string& path) {
    // Removes the entry with this path from both lists and returns it, or nothing when neither has
    // it. If both have one, the active entry is returned.
    std::optional<RecipeLibraryEntry> taken;
    // Gives the list without the entry, or nothing when it is not there, in which case the setter
    // is not called. The position found in the original is applied to the copy, because an
    // iterator of one vector is not valid for another.
    auto take = [&](const std::vector<RecipeLibraryEntry>& list) -> std::optional<std::vector<RecipeLibraryEntry>> {
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id() == path; });
        if (found == list.end()) return std::nullopt;
        if (!taken) taken = *found;
        std::vector<RecipeLibraryEntry> rest = list;
        rest.erase(rest.begin() + (found - list.begin()));
        return rest;
    };
    if (auto rest = take(libraryEntries_)) setLibraryEntries(std::move(*rest));
    if (auto rest = take(archivedLibraryEntries_)) setArchivedLibraryEntries(std::move(*rest));
    return taken;
}

// A running scan started from lists read before the change and would bring the old state back when
// it finishes. Starting over cancels it and reads the lists again; with no scan running nothing is
// needed.
void RecipeLibrary::restartRunningRefresh() {
    if (scanJob_) refreshLibrary();
}

void RecipeLibrary::setLibraryPublished(bool published, const RecipeLibraryEntry& chosen) {
    // A copy: the chosen entry may be one of the lists this call replaces.
    const RecipeLibraryEntry entry = chosen;
    // The marker in the package is written first. If that fails, the error shows and the library
    // keeps its former state.
    try {
        ExportCompletionStatus::setPublished(published, entry.project.identity.id, entry.url);
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    std::string path = standardizedFolder(entry.url).string();
    libraryCache_.erase(path);  // its marker changed
    for (auto* list : {&libraryEntries_, &archivedLibraryEntries_}) {
        auto found = std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.id() == path; });
        // A list without the package, or one that already shows this state, is left alone, so it
        // is not replaced without a change.
        if (found == list->end() || found->hasPublishedExport == published) continue;
        std::vector<RecipeLibraryEntry> changed = *list;
        changed[static_cast<std::size_t>(found - list->begin())].hasPublishedExport = published;
        if (list == &libraryEntries_) {
            setLibraryEntries(std::move(changed));
        } else {
            setArchivedLibraryEntries(std::move(changed));
        }
    }
    restartRunningRefresh();
    model_.showStatus("Marked " + entry.project.recipe.title.str() +
                      (published ? " as published." : " as unpublished."));
}

void RecipeLibrary::archiveLibraryEntry(const RecipeLibraryEntry& chosen) {
    // A copy: the chosen entry may be one of the lists this call replaces.
    const RecipeLibraryEntry entry = chosen;
    // Asked before anything changes, because the answer is needed again below to decide whether
    // the project must be closed.
    bool isOpen = model_.session().isOpenPackage(entry.url);
    // Pending changes are written before the project leaves; when that
    // fails, the project stays open and nothing is archived.
    if (isOpen && !model_.session().flushBeforeSwitch()) return;

    // The stored lists and the entries' IDs use this spelling, so the following removals find the
    // package whichever way the chosen entry spells its path.
    std::string path = standardizedFolder(entry.url).string();
    ProjectArchiveRegistry registry = readArchiveRegistry();
    registry.archive(entry.url);
    saveArchiveRegistry(registry);
    // An archived package leaves the recent and hidden lists, so that it is kept in the archive
    // list alone.
    removeFromRecent(path);
    removeFromHidden(path);
    if (isOpen) model_.session().closeCurrentProjectToLibrary();
    // Taken from the lists only now, because the library's own entry may be newer than the one the
    // caller chose. The caller's copy serves when the library has none.
    std::optional<RecipeLibraryEntry> current = takeOut(path);
    RecipeLibraryEntry archivedEntry = current ? *current : entry;
    archivedEntry.url = fs::path(path);
    std::vector<RecipeLibraryEntry> archived = archivedLibraryEntries_;
    archived.push_back(std::move(archivedEntry));
    sortArchived(archived);
    setArchivedLibraryEntries(std::move(archived));
    restartRunningRefresh();
    model_.showStatus("Archived " + entry.project.recipe.title.str() +
                      ". Its recipe, recordings and edits remain safely in place.");
}

void RecipeLibrary::restoreArchivedLibraryEntry(const RecipeLibraryEntry& chosen) {
    // A copy: the chosen entry may be one of the lists this call replaces.
    const RecipeLibraryEntry entry = chosen;
    ProjectArchiveRegistry registry = readArchiveRegistry();
    registry.restore(entry.url);
    saveArchiveRegistry(registry);
    // The archive list must be saved before this call. rememberProject() asks it, and a package
    // still listed there would be treated as archived and not return to the active entries. The
    // call also puts it first among the recent projects and unhides it.
    rememberProject(entry.url, entry.project);
    model_.navigation().showRecipes(ShellNavigation::RecipeSection::library);
    model_.showStatus("Restored " + entry.project.recipe.title.str() + " to active projects.");
}

void RecipeLibrary::removeLibraryEntry(const RecipeLibraryEntry& chosen) {
    // A copy: the chosen entry may be one of the lists this call replaces.
    const RecipeLibraryEntry entry = chosen;
    std::string path = standardizedFolder(entry.url).string();
    // Leaving the recent list alone would not last: a rebuild would find the package in the
    // projects folder again. The hidden list keeps it out until rememberProject() is called for
    // it, for example by a new import.
    removeFromRecent(path);
    std::vector<std::string> hiddenList = pathList(StudioModel::hiddenProjectPathsKey);
    std::set<std::string> hidden(hiddenList.begin(), hiddenList.end());
    hidden.insert(path);
    storePathList(StudioModel::hiddenProjectPathsKey, std::vector<std::string>(hidden.begin(), hidden.end()));
    std::vector<RecipeLibraryEntry> active = libraryEntries_;
    std::erase_if(active, [&](const RecipeLibraryEntry& e) { return e.id() == path; });
    setLibraryEntries(std::move(active));
    restartRunningRefresh();
    model_.showStatus("Removed " + entry.project.recipe.title.str() +
                      " from the library. Its project files were not changed.");
}

void RecipeLibrary::moveLibraryEntryToTrash(const RecipeLibraryEntry& chosen) {
    // A copy: the chosen entry may be one of the lists this call replaces.
    const RecipeLibraryEntry entry = chosen;
    bool isOpen = model_.session().isOpenPackage(entry.url);
    // The open project's pending changes go into the package first, so that
    // restoring it from the Trash brings them back.
    if (isOpen && !model_.session().flushBeforeSwitch()) return;
    // The move comes before the lists are touched. When it fails, the package is still in place,
    // an open project stays open and the library still shows it.
    try {
        model_.environment().fileManager->moveToTrash(entry.url);
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    std::string path = standardizedFolder(entry.url).string();
    // The path is forgotten in all three lists. Restoring in the registry means only taking the
    // path off the archive list here; it does not bring the package back to the active entries.
    removeFromRecent(path);
    removeFromHidden(path);
    ProjectArchiveRegistry registry = readArchiveRegistry();
    registry.restore(entry.url);
    saveArchiveRegistry(registry);
    if (isOpen) model_.session().closeCurrentProjectToLibrary();
    takeOut(path);
    // Without this a rebuild that finishes later could still find the package in the cache and
    // insert its entry again.
    libraryCache_.erase(path);
    restartRunningRefresh();
    model_.showStatus("Moved " + entry.project.recipe.title.str() +
                      " to the Trash. It can be restored from File Manager.");
}

std::optional<fs::path> RecipeLibrary::libraryImageURL(const RecipeLibraryEntry& entry) const {
    // Only files inside the package: a card never shows a file a project
    // document points at elsewhere on the disk.
    const Recipe& recipe = entry.project.recipe;
    // Gives the file only when it exists. A path that resolve() rejects with an exception counts
    // as no picture, so one bad path does not keep the card from being shown.
    auto resolvedFile = [&](const Text& relativePath) -> std::optional<fs::path> {
        try {
            fs::path file = ProjectPackageStore::resolve(relativePath.str(), entry.url);
            if (existsAt(file)) return file;
        } catch (const std::exception&) {}
        return std::nullopt;
    };
    // The featured image comes first; when its file is missing, the steps are searched instead.
    if (recipe.featuredImage) {
        if (auto file = resolvedFile(recipe.featuredImage->relativePath)) return file;
    }
    for (const InstructionSection& section : recipe.instructionSections) {
        for (const InstructionStep& step : section.steps) {
            // The first step that names an image decides. If its file is missing the card has no
            // picture; later steps are not tried.
            if (step.imageRelativePath) return resolvedFile(*step.imageRelativePath);
        }
    }
    return std::nullopt;
}

// --- Remembering one project ---------------------------------------------------

bool RecipeLibrary::isArchived(const fs::path& url) const { return readArchiveRegistry().contains(url); }

// Records a project as the most recent one and updates its entry without a rebuild. The package
// must already be saved, because the fingerprint and the publication state are read from its
// files.
void RecipeLibrary::rememberProject(const fs::path& url, const ProductionProject& project) {
    fs::path package = standardizedFolder(url);
    std::string path = package.string();

    std::vector<std::string> hidden = pathList(StudioModel::hiddenProjectPathsKey);
    if (std::find(hidden.begin(), hidden.end(), path) != hidden.end()) {
        hidden.erase(std::remove(hidden.begin(), hidden.end(), path), hidden.end());
        storePathList(StudioModel::hiddenProjectPathsKey, hidden);
    }

    std::vector<std::string> recent = pathList(StudioModel::recentProjectsKey);
    // Removed and put in front again, so a known path moves instead of appearing twice: A, B, C
    // becomes C, A, B when C is remembered. Beyond the limit the oldest paths fall off the end.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > recentProjectsLimit) recent.resize(recentProjectsLimit);
    storePathList(StudioModel::recentProjectsKey, recent);

    // The one entry of this package, from the project as written; the next
    // rebuild reuses it while the files stay as they are.
    auto cached = std::make_shared<CachedPackage>();
    // Ties the project in memory to the files as they are now. If they change later,
    // loadLibraryPackage() sees a different fingerprint and reads the package again.
    cached->fingerprint = packageFingerprint(package);
    cached->project = project;
    cached->hasPublishedExport = ExportCompletionStatus::isPublished(project.identity.id, package);
    libraryCache_[path] = cached;
    // Counted up each time, which tells a rebuild already running that this entry is newer than
    // its own and in which order several were remembered.
    rememberedAt_[path] = ++rememberCount_;
    RecipeLibraryEntry entry{package, project, cached->hasPublishedExport};

    auto samePackage = [&](const RecipeLibraryEntry& existing) { return existing.id() == path; };
    // An archived package stays archived when it is remembered. Its entry is replaced where it
    // stands, and it is not added to the active list.
    if (isArchived(package)) {
        std::vector<RecipeLibraryEntry> archived = archivedLibraryEntries_;
        auto found = std::find_if(archived.begin(), archived.end(), samePackage);
        if (found != archived.end()) {
            *found = std::move(entry);
            setArchivedLibraryEntries(std::move(archived));
        }
        return;
    }
    std::vector<RecipeLibraryEntry> archived = archivedLibraryEntries_;
    // After a restore the old entry is still in the archived list; it goes here, so the package is
    // shown in one list only.
    if (std::erase_if(archived, samePackage) > 0) setArchivedLibraryEntries(std::move(archived));
    std::vector<RecipeLibraryEntry> active = libraryEntries_;
    std::erase_if(active, samePackage);
    active.insert(active.begin(), std::move(entry));
    setLibraryEntries(std::move(active));
}

// --- Projects folder ---------------------------------------------------------

void RecipeLibrary::restoreProjectsFolder() {
    std::optional<std::string> stored = model_.settings().string(StudioModel::projectsFolderKey);
    if (!stored || stored->empty()) return;
    std::error_code ec;
    // A relative value is completed with the current directory. If that fails, the projects folder
    // is left as it was. No rebuild is started here; the caller has to ask for it.
    fs::path folder = fs::absolute(fs::path(*stored), ec);
    if (ec) return;
    setProjectsFolderURL(ProjectPackageStore::standardized(folder));
}

void RecipeLibrary::chooseProjectsFolder() {
    OpenPanelRequest request;
    request.title = "Choose the Recipe Projects Folder";
    request.prompt = "Use This Folder";
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.canCreateDirectories = true;
    request.startFolder = projectsFolderURL_;
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    // Closing the panel keeps the former folder and its setting.
    if (!chosen) return;
    fs::path folder = standardizedFolder(*chosen);
    // Set before refreshLibrary(), which copies this value for its scan; in the other order the
    // old folder would be listed.
    setProjectsFolderURL(folder);
    model_.settings().setString(StudioModel::projectsFolderKey, folder.string());
    model_.settings().sync();
    refreshLibrary();
    model_.showStatus("New recipes will be organised inside " + ProjectPackageStore::recipesDirectory(folder).string() +
                      ".");
}

void RecipeLibrary::revealProjectsFolder() {
    if (!projectsFolderURL_) return;
    fs::path recipes = ProjectPackageStore::recipesDirectory(*projectsFolderURL_);
    std::error_code ec;
    // symlink_status() does not follow links, so a recipes directory that is a link is revealed
    // even when its target is missing. Without any such item the projects folder itself is shown.
    model_.revealInFileManager(fs::exists(fs::symlink_status(recipes, ec)) ? recipes : *projectsFolderURL_);
}

void RecipeLibrary::clearProjectsFolderPreference() {
    // Only the folder is forgotten. Packages found in it earlier remain in the library as long as
    // their paths are in the recent list, which the rebuild still reads.
    setProjectsFolderURL(std::nullopt);
    model_.settings().remove(StudioModel::projectsFolderKey);
    model_.settings().sync();
    refreshLibrary();
    model_.showStatus("Recipe project folder preference cleared.");
}

// --- Path lists of the user defaults ---------------------------------------------------

std::vector<std::string> RecipeLibrary::pathList(std::string_view key, std::vector<LibrarySkippedItem>* skipped) const {
    bool malformed = false;
    std::optional<std::vector<std::string>> stored = model_.settings().stringList(key, &malformed);
    // A damaged list is reported only to callers that collect skipped items, as a rebuild does;
    // for the others it is just the part that could be read, or empty.
    if (malformed && skipped) {
        skipped->push_back({std::string(key), "The stored list could not be read and was ignored."});
    }
    if (!stored) return {};
    std::vector<std::string> out;
    out.reserve(stored->size());
    for (std::string& path : *stored) {
        // The empty check must precede front(). A relative path would depend on the directory the
        // program was started in, so it is left out: "Recipes/Soup" is dropped, "/Recipes/Soup" is
        // kept.
        if (path.empty() || path.front() != '/') {
            if (skipped) skipped->push_back({path, "The stored path in " + std::string(key) + " is not a full path."});
            continue;
        }
        out.push_back(std::move(path));
    }
    return out;
}

void RecipeLibrary::storePathList(std::string_view key, const std::vector<std::string>& paths) {
    // Writing the list it already holds would only rewrite the file.
    bool malformed = false;
    std::optional<std::vector<std::string>> stored = model_.settings().stringList(key, &malformed);
    // A list marked as damaged is written again even when its readable part equals the new one,
    // which replaces the damaged value.
    if (stored && !malformed && *stored == paths) return;
    model_.settings().setStringList(key, paths);
    model_.settings().sync();
}

}  // namespace ovenquill

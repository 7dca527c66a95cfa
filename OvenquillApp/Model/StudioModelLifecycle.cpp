// Which project is open and keeping it on disk: create, open, save, the
// debounced autosave and its flush, closing to the library, the recent list
// and the projects folder.

#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillCore/Text.h"

#include <algorithm>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The absolute, standardised form of a package or folder location.
fs::path standardizedFolder(const fs::path& url) {
    // Uses the non-throwing overload: when the absolute path cannot be formed, the path is
    // standardised as given. Paths are compared and stored in this form so that two spellings of
    // one location match.
    std::error_code ec;
    fs::path absolute = fs::absolute(url, ec);
    return ProjectPackageStore::standardized(ec ? url : absolute);
}

std::string lastPathComponent(const fs::path& url) { return standardizedFolder(url).filename().string(); }

// An empty shot plan gives nullopt, because front() on an empty list is undefined.
std::optional<Uuid> firstShotID(const ProductionProject& project) {
    if (project.shotPlan.shots.empty()) return std::nullopt;
    return project.shotPlan.shots.front().id;
}

}  // namespace

// --- Create ----------------------------------------------------------------

bool StudioModel::createProject(std::string_view name, const fs::path& folder) {
    std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) {
        refuse("Enter a name for the recipe project.");
        return false;
    }
    std::string slug = Slugifier::slug(trimmedName, "untitled-recipe");
    fs::path packageURL = ProjectPackageStore::projectURL(trimmedName, standardizedFolder(folder));
    std::error_code ec;
    // symlink_status looks at the entry itself without following it, so even a link whose target
    // is gone counts as a taken name.
    if (fs::exists(fs::symlink_status(packageURL, ec))) {
        refuse("A recipe project named " + packageURL.filename().string() +
               " already exists in this folder. Choose another name.");
        return false;
    }
    // Comes after the name and collision checks, so a refused request leaves the open project and
    // its pending edits as they were.
    if (!flushBeforeSwitch()) return false;

    ProductionProject created = makeStarterProject();
    created.exportSettings.videoAspects = {VideoAspect::vertical9x16};
    // Both titles are set because save() copies the recipe title over the identity title; they
    // must start out equal.
    created.identity.title = trimmedName;
    created.recipe.title = trimmedName;
    created.recipe.slug = slug;
    // The package is written before any model state changes, so a failure here keeps the previous
    // project open.
    try {
        ProjectPackageStore::create(packageURL, created);
    } catch (const std::exception& error) {
        fail(error);
        return false;
    }

    lastSavedProject_ = created;
    setProject(created);
    setProjectURL(packageURL);
    setSelectedFilmingShotID(firstShotID(created));
    setSelection(Workspace::recipe);
    setRecipeSection(RecipeSection::editor);
    setImportWarnings({});
    setStatusMessage("Created " + packageURL.filename().string() + ".");
    rememberProject(packageURL);
    return true;
}

// --- Recent projects ---------------------------------------------------------

void StudioModel::rememberProject(const fs::path& url) {
    // The standardised path is the key in both lists, so a package reached through different
    // spellings gets one entry.
    std::string path = standardizedFolder(url).string();

    // Creating, opening, saving or importing into a hidden project brings it back: its path leaves
    // the hidden list, which is stored again only if it changed.
    std::vector<std::string> hidden = pathList(hiddenProjectPathsKey);
    if (std::find(hidden.begin(), hidden.end(), path) != hidden.end()) {
        hidden.erase(std::remove(hidden.begin(), hidden.end(), path), hidden.end());
        storePathList(hiddenProjectPathsKey, hidden);
    }

    // Moves the path to the front without duplicating it: with A, B, C stored, remembering C gives
    // C, A, B. Beyond the limit, the entries at the end are dropped.
    std::vector<std::string> recent = pathList(recentProjectsKey);
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > recentProjectsLimit) recent.resize(recentProjectsLimit);
    storePathList(recentProjectsKey, recent);

    refreshLibrary();
}

// --- Open --------------------------------------------------------------------

void StudioModel::presentOpenProjectPanel() {
    OpenPanelRequest request;
    request.title = "Open Brasswick Studio Project";
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.startFolder = projectsFolderURL_;
    request.allowedContentTypes = {projectPackageContentType};
    std::optional<fs::path> chosen = environment_.panels->runOpenPanel(request);
    if (!chosen) return;
    openProject(*chosen);
}

void StudioModel::openProject(const fs::path& url) {
    fs::path packageURL = standardizedFolder(url);
    // An archived package is turned away before the flush and the load, so the current project
    // stays open and only the view moves to the library.
    if (readArchiveRegistry().contains(packageURL)) {
        setSelection(Workspace::recipe);
        setRecipeSection(RecipeSection::library);
        setStatusMessage("This project is archived. Restore it from the Recipe Library before editing.");
        return;
    }
    // Must precede the load: when the package being opened is the one already open, loading first
    // would read a copy without the pending edits and then replace them.
    if (!flushBeforeSwitch()) return;

    ProductionProject loaded;
    try {
        loaded = ProjectPackageStore::load(packageURL);
    } catch (const std::exception& error) {
        fail(error);
        return;
    }

    // The baseline is set before the project because projectURL_ still names the previous package
    // while setProject runs. With both equal, scheduleAutosave sees nothing to write and starts no
    // timer.
    lastSavedProject_ = loaded;
    setProject(loaded);
    setProjectURL(packageURL);
    setSelectedFilmingShotID(firstShotID(loaded));
    setSelection(Workspace::recipe);
    setRecipeSection(RecipeSection::editor);
    setImportWarnings({});
    setRecordingRecoveryNotices({});
    setStatusMessage("Opened " + lastPathComponent(packageURL) + ".");
    rememberProject(packageURL);

    // The recovery runs after this call returns, and only while the same
    // project is still open.
    std::optional<OpenProjectToken> token = openProjectToken();
    // Passing this as the context object cancels the call if the model is destroyed first. The
    // token is captured by value and describes the project as it was opened.
    QTimer::singleShot(0, this, [this, token, packageURL] {
        if (token && isStillOpen(*token)) recoverInterruptedRecordings(packageURL);
    });
}

// Background work takes a token when it starts and hands it to isStillOpen before using its
// result. Without a package there is nothing to identify, so the result is nullopt.
std::optional<OpenProjectToken> StudioModel::openProjectToken() const {
    if (!projectURL_) return std::nullopt;
    return OpenProjectToken{project_.identity.id, standardizedFolder(*projectURL_)};
}

// Both parts must match: a copied package can carry the same id at another path, and one path can
// later hold a different project. Edits, saves and imports leave the id alone, so they do not
// invalidate a token.
bool StudioModel::isStillOpen(const OpenProjectToken& token) const {
    return projectURL_ && project_.identity.id == token.projectID &&
           standardizedFolder(*projectURL_) == standardizedFolder(token.packageURL);
}

bool StudioModel::isOpenPackage(const fs::path& url) const {
    return projectURL_ && standardizedFolder(*projectURL_) == standardizedFolder(url);
}

// --- Save and autosave -------------------------------------------------------

void StudioModel::save(bool showConfirmation) {
    // Without a package, an explicit save opens the new recipe setup, while a silent one does
    // nothing.
    if (!projectURL_) {
        if (showConfirmation) setPresentingNewRecipeSetup(true);
        return;
    }
    // The changes are made on a copy, so a failed write leaves project_ and the baseline untouched
    // and the edits still count as unsaved.
    ProductionProject copy = project_;
    copy.shotPlan.sync(copy.recipe);
    copy.identity.title = copy.recipe.title;
    copy.identity.modifiedAt = Date::now();
    fs::path packageURL = *projectURL_;
    try {
        ProjectPackageStore::save(copy, packageURL);
    } catch (const std::exception& error) {
        fail(error);
        return;
    }
    // The baseline first, so that observers of the project see no unsaved change.
    lastSavedProject_ = copy;
    // The written copy becomes the open project. Otherwise project_ would keep the old
    // modification time and unsynchronised shot plan, and could differ from the baseline right
    // after a save.
    setProject(std::move(copy));
    rememberProject(packageURL);
    if (showConfirmation) setStatusMessage("Saved locally at " + lastPathComponent(packageURL) + ".");
}

void StudioModel::scheduleAutosave() {
    if (!projectURL_) return;
    // A delay already running is not stopped here. If an edit is undone before it ends, the timer
    // still fires, and autosaveTimerFired compares again before writing.
    if (lastSavedProject_ && *lastSavedProject_ == project_) return;
    autosaveTimer_.start();  // restarts a running delay
}

void StudioModel::autosaveTimerFired() {
    if (!projectURL_) return;
    // A missing baseline counts as unsaved.
    if (!lastSavedProject_ || *lastSavedProject_ != project_) save(false);
}

void StudioModel::flushAutosave() {
    // Stopped first, so the pending delay does not fire again for edits written here.
    autosaveTimer_.stop();
    if (!projectURL_) return;
    if (!lastSavedProject_ || *lastSavedProject_ != project_) save(false);
}

// The gate before the open project is replaced. save() returns nothing, so success is read from
// the comparison: after a failed write the baseline still differs and the caller must stop.
// Without a package it returns true, and the starter's contents are not kept.
bool StudioModel::flushBeforeSwitch() {
    flushAutosave();
    if (!projectURL_) return true;
    return lastSavedProject_ && *lastSavedProject_ == project_;
}

// --- Close -------------------------------------------------------------------

bool StudioModel::closeCurrentProjectToLibrary() {
    if (!flushBeforeSwitch()) return false;
    autosaveTimer_.stop();
    // From here the model holds a fresh starter with no baseline and no package. A timer started
    // while setProject runs does no harm, since autosaveTimerFired returns once projectURL_ is
    // empty.
    lastSavedProject_.reset();
    setProject(makeStarterProject());
    setProjectURL(std::nullopt);
    setSelectedFilmingShotID(std::nullopt);
    setShouldOpenRecordWorkspace(false);
    setImportWarnings({});
    setRecordingRecoveryNotices({});
    setSelection(Workspace::recipe);
    setRecipeSection(RecipeSection::library);
    return true;
}

// --- Projects folder ---------------------------------------------------------

void StudioModel::chooseProjectsFolder() {
    OpenPanelRequest request;
    request.title = "Choose the Recipe Projects Folder";
    request.prompt = "Use This Folder";
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.canCreateDirectories = true;
    request.startFolder = projectsFolderURL_;
    std::optional<fs::path> chosen = environment_.panels->runOpenPanel(request);
    if (!chosen) return;
    fs::path folder = standardizedFolder(*chosen);
    // The new folder is set and stored before refreshLibrary runs. The open project stays where it
    // is.
    setProjectsFolderURL(folder);
    settings_->setString(projectsFolderKey, folder.string());
    settings_->sync();
    refreshLibrary();
    setStatusMessage("New recipes will be organised inside " + ProjectPackageStore::recipesDirectory(folder).string() +
                     ".");
}

void StudioModel::revealProjectsFolder() {
    if (!projectsFolderURL_) return;
    fs::path recipes = ProjectPackageStore::recipesDirectory(*projectsFolderURL_);
    std::error_code ec;
    // Falls back to the projects folder itself while its recipes directory does not exist yet.
    environment_.fileManager->reveal(fs::exists(fs::symlink_status(recipes, ec)) ? recipes : *projectsFolderURL_);
}

}  // namespace ovenquill

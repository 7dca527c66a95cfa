// Which project is open and keeping it on disk: create, open, save, the
// debounced autosave and its flush, closing to the library.

#include "OvenquillApp/Model/ProjectSession.h"

#include "OvenquillApp/Model/PackageLocation.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillCore/Text.h"

#include <QTimer>

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::string lastPathComponent(const fs::path& url) { return standardizedFolder(url).filename().string(); }

// An empty shot plan gives no id, and projectShown passes that on to its listeners.
std::optional<Uuid> firstShotID(const ProductionProject& project) {
    if (project.shotPlan.shots.empty()) return std::nullopt;
    return project.shotPlan.shots.front().id;
}

// The application's delay: a single-shot timer on the monotonic clock.
class TimerAutosaveDelay final : public AutosaveDelay {
public:
    // The connection is made once and reads fire_ only when the timer ends, so start() can swap
    // the callback without reconnecting. Capturing this is sound because the timer is a member and
    // goes away with the object.
    TimerAutosaveDelay() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_) fire_();
        });
    }
    void start(int milliseconds, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(milliseconds);  // restarts a running delay
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

// The starter has no package location, so hasUnsavedChanges() is false for it and nothing is
// written until a project is created or opened.
ProjectSession::ProjectSession(StudioModel& model)
    : StudioModelPart(model), project_(makeStarterProject()), autosaveDelay_(std::make_unique<TimerAutosaveDelay>()) {}

// The new delay must not be null, as the other methods use it unchecked. Unsaved changes stay in
// the project, and the next change or flush picks them up.
void ProjectSession::setAutosaveDelay(std::unique_ptr<AutosaveDelay> delay) {
    autosaveDelay_->stop();
    autosaveDelay_ = std::move(delay);
}

// The signal goes out even when the edit altered nothing; whether the autosave starts depends on
// the comparison with the saved copy.
void ProjectSession::mutateProject(const std::function<void(ProductionProject&)>& edit) {
    edit(project_);
    emit projectChanged();
    scheduleAutosave();
}

void ProjectSession::adoptSavedProject(ProductionProject saved) {
    // What is adopted is already on disk, so a delay still running has nothing left to write.
    autosaveDelay_->stop();
    // The baseline first, so that observers of the project see no unsaved change.
    lastSavedProject_ = saved;
    setProject(std::move(saved));
}

// Called after adoptSavedProject(), so the location changes after the project does. projectShown
// comes last, when both belong together.
void ProjectSession::showOpened(const ProductionProject& project, const fs::path& packageURL) {
    setProjectURL(packageURL);
    emit projectShown(firstShotID(project));
}

// --- Create ----------------------------------------------------------------

bool ProjectSession::createProject(std::string_view name, const fs::path& folder) {
    std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) {
        model_.refuse("Enter a name for the recipe project.");
        return false;
    }
    std::string slug = Slugifier::slug(trimmedName, "untitled-recipe");
    fs::path packageURL = ProjectPackageStore::projectURL(trimmedName, standardizedFolder(folder));
    std::error_code ec;
    // symlink_status does not follow links, so even a link with a missing target counts as a taken
    // name. With the error code, a failed lookup does not throw.
    if (fs::exists(fs::symlink_status(packageURL, ec))) {
        model_.refuse("A recipe project named " + packageURL.filename().string() +
                      " already exists in this folder. Choose another name.");
        return false;
    }
    // Comes after the name checks, so a refused name leaves the open project alone, and before the
    // create, so failing to write the old project leaves no new package behind.
    if (!flushBeforeSwitch()) return false;

    ProductionProject created = makeStarterProject();
    created.exportSettings.videoAspects = {VideoAspect::vertical9x16};
    created.identity.title = trimmedName;
    created.recipe.title = trimmedName;
    created.recipe.slug = slug;
    // The session's state is untouched until the package exists; on failure the previous project
    // stays open.
    try {
        ProjectPackageStore::create(packageURL, created);
    } catch (const std::exception& error) {
        model_.fail(error);
        return false;
    }

    adoptSavedProject(created);
    showOpened(created, packageURL);
    model_.showStatus("Created " + packageURL.filename().string() + ".");
    emit projectStored(packageURL);
    return true;
}

// --- Open --------------------------------------------------------------------

void ProjectSession::presentOpenProjectPanel() {
    OpenPanelRequest request;
    request.title = "Open Brasswick Studio Project";
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    if (libraryQueries_.projectsFolder) request.startFolder = libraryQueries_.projectsFolder();
    request.allowedContentTypes = {projectPackageContentType};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    openProject(*chosen);
}

void ProjectSession::openProject(const fs::path& url) {
    // One spelling of the path is used for the archive check, the load, the stored location and
    // the recovery.
    fs::path packageURL = standardizedFolder(url);
    // Asked before the flush, so a refused package leaves the open project and its running
    // autosave as they were.
    if (libraryQueries_.isArchived && libraryQueries_.isArchived(packageURL)) {
        emit archivedProjectRefused();
        model_.showStatus("This project is archived. Restore it from the Recipe Library before editing.");
        return;
    }
    // This also matters when the open package is opened again: the load below then reads the
    // latest changes.
    if (!flushBeforeSwitch()) return;

    ProductionProject loaded;
    try {
        loaded = ProjectPackageStore::load(packageURL);
    } catch (const std::exception& error) {
        model_.fail(StudioModel::describePackageFailure(error, packageURL));
        return;
    }

    adoptSavedProject(loaded);
    showOpened(loaded, packageURL);
    // Clears the notices of the project shown before; the recovery for this one has not run yet.
    setRecordingRecoveryNotices({});
    model_.showStatus("Opened " + lastPathComponent(packageURL) + ".");
    emit projectStored(packageURL);

    // The recovery runs after this call returns, and only while the same
    // project is still open.
    std::optional<OpenProjectToken> token = openProjectToken();
    // With the session as context object, the call is dropped if the session is destroyed first.
    // The token stops it when another project was opened in between.
    QTimer::singleShot(0, this, [this, token, packageURL] {
        if (token && isStillOpen(*token)) recoverInterruptedRecordings(packageURL);
    });
}

std::optional<OpenProjectToken> ProjectSession::openProjectToken() const {
    if (!projectURL_) return std::nullopt;
    return OpenProjectToken{project_.identity.id, standardizedFolder(*projectURL_)};
}

// Both parts are needed: a copied package in another folder can carry the same id, and another
// project can take the place of this one in the same folder.
bool ProjectSession::isStillOpen(const OpenProjectToken& token) const {
    return projectURL_ && project_.identity.id == token.projectID &&
           standardizedFolder(*projectURL_) == standardizedFolder(token.packageURL);
}

std::optional<fs::path> ProjectSession::mediaURL(const Take& take) const {
    if (!projectURL_) return std::nullopt;
    try {
        return ProjectPackageStore::resolve(take.relativeMediaPath.str(), *projectURL_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool ProjectSession::isOpenPackage(const fs::path& url) const {
    return projectURL_ && standardizedFolder(*projectURL_) == standardizedFolder(url);
}

// --- Save and autosave -------------------------------------------------------

bool ProjectSession::save(bool showConfirmation) {
    // Having no package is not a failure, so this returns true and leaves lastSaveWasTooLarge_ as
    // it was.
    if (!projectURL_) {
        if (showConfirmation) emit packageNeeded();
        return true;
    }
    // The adjustments are made on a copy. If the write fails, project_ still differs from the
    // saved baseline and keeps counting as unsaved.
    ProductionProject copy = project_;
    copy.shotPlan.sync(copy.recipe);
    copy.identity.title = copy.recipe.title;
    copy.identity.modifiedAt = Date::now();
    fs::path packageURL = *projectURL_;
    // Cleared before each write, so the flag speaks of this attempt and not of an earlier one.
    lastSaveWasTooLarge_ = false;
    try {
        ProjectPackageStore::save(copy, packageURL);
    } catch (const ProjectPackageError& error) {
        lastSaveWasTooLarge_ = error.kind() == ProjectPackageErrorKind::tooLargeToSave;
        model_.fail(error);
        return false;
    } catch (const std::exception& error) {
        model_.fail(error);
        return false;
    }
    // The synced plan, title and date reach the open project only here. The baseline is set as
    // well, so listeners of projectStored find nothing unsaved.
    adoptSavedProject(std::move(copy));
    emit projectStored(packageURL);
    if (showConfirmation) model_.showStatus("Saved locally at " + lastPathComponent(packageURL) + ".");
    return true;
}

// Compares the whole project with the last saved copy. An open package without such a copy counts
// as unsaved.
bool ProjectSession::hasUnsavedChanges() const {
    return projectURL_ && (!lastSavedProject_ || *lastSavedProject_ != project_);
}

void ProjectSession::scheduleAutosave() {
    // An edit that restores the saved state returns here without stopping a running delay; when
    // that ends, it finds nothing to write.
    if (!hasUnsavedChanges()) return;
    // Each change starts the wait anew: changes at 0, 300 and 600 ms lead to one write at about
    // 1300 ms.
    autosaveDelay_->start(autosaveDelayMilliseconds, [this] { autosaveTimerFired(); });
}

void ProjectSession::autosaveTimerFired() {
    // Checked again because the project may have returned to its saved state during the delay. A
    // failed write does not restart the delay; the next change or flush tries again.
    if (hasUnsavedChanges()) save(false);
    emit autosaveFinished();
}

bool ProjectSession::flushAutosave() {
    autosaveDelay_->stop();
    if (hasUnsavedChanges()) save(false);
    // Compares again instead of returning the result of save(), so a change made by a listener
    // during the save also counts as unwritten.
    return !hasUnsavedChanges();
}

bool ProjectSession::flushBeforeSwitch() { return flushAutosave(); }

// --- Close -------------------------------------------------------------------

bool ProjectSession::closeCurrentProjectToLibrary() {
    if (!flushBeforeSwitch()) return false;
    autosaveDelay_->stop();
    lastSavedProject_.reset();
    setProject(makeStarterProject());
    // Once the location is gone, hasUnsavedChanges() is false, so the starter is never taken for
    // an edit of the closed package.
    setProjectURL(std::nullopt);
    setRecordingRecoveryNotices({});
    emit projectClosed();
    return true;
}

// --- Recovery ----------------------------------------------------------------

void ProjectSession::recoverInterruptedRecordings(const fs::path& url) {
    // Compares the folder only; openProject() has checked the project id through its token
    // beforehand. The work itself is left to the listeners of recoveryDue.
    if (!isOpenPackage(url)) return;
    emit recoveryDue(url);
}

}  // namespace ovenquill

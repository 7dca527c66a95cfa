#pragma once

// The open project and its package: creating, opening, saving and closing a
// package, the debounced autosave and its flush, and the token long work uses
// to check that the project it started for is still open.
//
// Every change of the project made through mutateProject() schedules the
// autosave; the model's own operations that must be on disk at once save
// themselves.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/RecordingRecoveryNotice.h"
#include "OvenquillCore/Project.h"
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ovenquill {

// Which project an asynchronous piece of work belongs to. Work that waited
// goes on only while the same project (identity and package folder) is open.
struct OpenProjectToken {
    Uuid projectID;
    std::filesystem::path packageURL;
    friend bool operator==(const OpenProjectToken&, const OpenProjectToken&) = default;
};

// The single-shot delay behind the debounced autosave. The session restarts
// it on every change; the application runs it on a QTimer, and tests put in a
// delay they advance themselves.
class AutosaveDelay {
public:
    virtual ~AutosaveDelay() = default;
    // (Re)starts the delay; `fire` runs once when it ends without a restart or stop.
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class ProjectSession final : public StudioModelPart {
    Q_OBJECT

public:
    // The pause after the last change before the autosave writes.
    static constexpr int autosaveDelayMilliseconds = 700;

    explicit ProjectSession(StudioModel& model);

    // The project being edited; the unsaved starter while no package is open.
    const ProductionProject& project() const { return project_; }
    // The folder of the open package; nothing while no package is open.
    const std::optional<std::filesystem::path>& projectURL() const { return projectURL_; }

    // Edits the project in place, always notifies and schedules the autosave.
    void mutateProject(const std::function<void(ProductionProject&)>& edit);

    // Creates a package from the starter in the folder's recipes directory
    // and opens it. True on success.
    bool createProject(std::string_view name, const std::filesystem::path& folder);
    // Lets the user pick a package (the panel starts in the projects folder),
    // then opens it.
    void presentOpenProjectPanel();
    // Opens the package: schema check, then the recovery of interrupted
    // recordings after this call returns.
    void openProject(const std::filesystem::path& url);

    // (Re)starts the 0.7-second autosave delay when the project differs from
    // the last saved copy.
    void scheduleAutosave();
    // Cancels the delay and saves at once when the project differs from the
    // last saved copy. False when changes remain unwritten (the error shows).
    bool flushAutosave();
    // Whether an autosave delay is running.
    bool isAutosavePending() const { return autosaveDelay_->isActive(); }
    // Whether the open package lacks changes made since it was last written.
    bool hasUnsavedChanges() const;
    // Writes the open project; with confirmation, reports where. Without a
    // package it writes nothing (and with confirmation asks for the
    // new-recipe sheet). Never throws; false when the write failed.
    bool save(bool showConfirmation);
    // Whether the last save was refused because the project file would be
    // too large to open again (nothing was written).
    bool lastSaveWasTooLarge() const { return lastSaveWasTooLarge_; }
    // The Save command of the menu and the top bar: save(true).
    void saveWithConfirmation() { save(true); }

    // The open project for asynchronous work, and whether it is still open.
    std::optional<OpenProjectToken> openProjectToken() const;
    bool isStillOpen(const OpenProjectToken& token) const;
    // Whether the given package folder is the open project's.
    bool isOpenPackage(const std::filesystem::path& url) const;
    // The take's movie inside the open package (the package store's
    // safe-path rule); nothing while no package is open or when the path is
    // refused. Whether the file exists is not checked.
    std::optional<std::filesystem::path> mediaURL(const Take& take) const;

    // Notices about interrupted recordings of the open project.
    const std::vector<RecordingRecoveryNotice>& recordingRecoveryNotices() const { return recordingRecoveryNotices_; }
    // Scans the package for recordings an interruption left behind. Started
    // by openProject; acts only while that package is still open.
    void recoverInterruptedRecordings(const std::filesystem::path& url);

    // What the other parts ask of the session when they replace or close
    // the open project.
    // Makes a project just written to the open package the open project and
    // its saved baseline; no autosave follows.
    void adoptSavedProject(ProductionProject saved);
    // Writes pending changes of the open project before it is replaced.
    // False when they could not be written (the error is shown).
    bool flushBeforeSwitch();
    // Drops the open project and shows the library. Pending changes are
    // written first; false (and nothing changes) when that fails.
    bool closeCurrentProjectToLibrary();
    // Holds the autosave while a replacement of the project is written.
    void stopAutosave() { autosaveDelay_->stop(); }
    // Replaces the delay (tests); a pending autosave is dropped.
    void setAutosaveDelay(std::unique_ptr<AutosaveDelay> delay);

    // What the session asks of the recipe library, wired by the model: is a
    // package archived, and which folder an open panel starts in.
    struct LibraryQueries {
        std::function<bool(const std::filesystem::path&)> isArchived;
        std::function<std::optional<std::filesystem::path>()> projectsFolder;
    };
    void setLibraryQueries(LibraryQueries queries) { libraryQueries_ = std::move(queries); }

signals:
    // A created or opened project is now the open one; its first planned
    // shot, if any, is given.
    void projectShown(const std::optional<ovenquill::Uuid>& firstShotID);
    // The open project is in its package as created, opened or saved.
    void projectStored(const std::filesystem::path& packageURL);
    // The open project was closed to the library.
    void projectClosed();
    // A save was asked for while no package is open.
    void packageNeeded();
    // An archived package was asked to open and was refused.
    void archivedProjectRefused();
    // The open package is due to have its interrupted recordings recovered.
    void recoveryDue(const std::filesystem::path& packageURL);
    void projectChanged();
    // A pending autosave ended: the project was written, nothing needed
    // writing, or the write failed (the error shows).
    void autosaveFinished();
    void projectURLChanged();
    void recordingRecoveryNoticesChanged();

private:
    // Recovery notices are set by the filming part's recovery; the tests set
    // the project and the notices directly.
    friend class FilmingActions;
    friend struct StudioModelTestAccess;

    void setProject(ProductionProject value) {
        assign(this, project_, std::move(value), &ProjectSession::projectChanged);
    }
    void setProjectURL(std::optional<std::filesystem::path> value) {
        assign(this, projectURL_, std::move(value), &ProjectSession::projectURLChanged);
    }
    void setRecordingRecoveryNotices(std::vector<RecordingRecoveryNotice> value) {
        assign(this, recordingRecoveryNotices_, std::move(value), &ProjectSession::recordingRecoveryNoticesChanged);
    }

    // Shows a project that was just created, opened or imported.
    void showOpened(const ProductionProject& project, const std::filesystem::path& packageURL);
    void autosaveTimerFired();

    ProductionProject project_;
    std::optional<std::filesystem::path> projectURL_;
    std::vector<RecordingRecoveryNotice> recordingRecoveryNotices_;
    std::unique_ptr<AutosaveDelay> autosaveDelay_;  // the pending debounced autosave
    std::optional<ProductionProject> lastSavedProject_;
    bool lastSaveWasTooLarge_ = false;
    LibraryQueries libraryQueries_;
};

}  // namespace ovenquill

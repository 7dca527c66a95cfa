#pragma once

// Making the publishing pack of the open project: the output formats, the
// export itself (readiness, the folder panel, the pack folder's name, the
// exporter running as a job) with its progress and cancellation, and the
// last pack made.
//
// Progress and the outcome reach the model through one queued channel, in
// order, each tagged with its export's generation; a report of an export that
// is no longer the running one is dropped. isExporting() is true from the
// start of an export until its outcome has been handled, whatever other jobs
// do, so Cancel stays reachable while it runs.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillCore/Project.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/PublishingPackProgress.h"
#endif

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ovenquill {

class StudioJob;

class ExportActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit ExportActions(StudioModel& model);
    ~ExportActions() override;

    static constexpr std::string_view panelTitle = "Choose a Folder for the Publishing Pack";
    static constexpr std::string_view panelPrompt = "Export Here";
    static constexpr std::string_view cancellingStatus = "Cancelling export…";
    static constexpr std::string_view cancelledStatus = "Export cancelled. No partial publishing pack was kept.";
    // User-defaults key of the folder the last export was started in.
    static constexpr std::string_view lastExportFolderKey = "BrasswickStudio.lastExportFolderPath.v1";
    // The error of an export whose destination folder disappeared.
    static std::string vanishedFolderMessage(const std::filesystem::path& folder);
    // The message of an export that failed while the pack was made in
    // `chosenFolder`: what happened, said once, and the folder by its name
    // (never the hidden staging folder inside it).
    static std::string failureMessage(const std::exception& error, const std::filesystem::path& chosenFolder);

    // Last progress of the running export; after a success the last report
    // stays, after a cancellation or failure it is cleared.
    const std::optional<PublishingPackProgress>& exportProgress() const { return exportProgress_; }
    // The folder of the last pack exported successfully.
    const std::optional<std::filesystem::path>& lastExportURL() const { return lastExportURL_; }
    // Whether an export runs (from its start until its outcome is shown).
    bool isExporting() const { return running_; }

    // Checks readiness (exportCheck()), asks for a folder, checks it, names the pack folder
    // and starts the export. Does nothing while an export or an import runs.
    void presentExportPanel();
    // Asks the running export to stop; the outcome follows when it has.
    void cancelExport();
    // Removes, as a job, what exports killed part-way left in the folder the
    // last export was started in (their hidden staging folders); folders of
    // exports still running are kept. Called once at start-up; an export
    // clears its own folder the same way when it starts.
    void removeInterruptedExports();
    // Adds or removes an output format (the last one is never removed) and
    // saves the project.
    void setExportAspect(VideoAspect aspect, bool enabled);

    // The pack folder inside the chosen folder: the recipe's slug (made safe
    // as a single file name) and "-publishing-pack", with "-" and the Unix
    // seconds appended when that name is taken.
    static std::filesystem::path packFolder(const std::filesystem::path& chosenFolder, std::string_view slug,
                                            int64_t unixSeconds);
    // "Rendering N video format(s) and the publishing pack…".
    static std::string renderingStatus(std::size_t formats);

    // What the exporter uses to make pictures (tests).
    void setServices(PublishingPackServices services) { services_ = std::move(services); }

signals:
    void exportProgressChanged();
    void lastExportURLChanged();
    void isExportingChanged();

private:
    friend struct StudioModelTestAccess;
    struct Channel;
    struct Outcome;

    void startExport(const std::filesystem::path& chosenFolder);
    void receiveProgress(uint64_t generation, PublishingPackProgress progress);
    void receiveOutcome(uint64_t generation, const Outcome& outcome);
    void projectURLChanged();

    void setExportProgress(std::optional<PublishingPackProgress> value) {
        assign(this, exportProgress_, std::move(value), &ExportActions::exportProgressChanged);
    }
    void setLastExportURL(std::optional<std::filesystem::path> value) {
        assign(this, lastExportURL_, std::move(value), &ExportActions::lastExportURLChanged);
    }
    void setRunning(bool value) { assign(this, running_, value, &ExportActions::isExportingChanged); }

    std::optional<PublishingPackProgress> exportProgress_;
    std::optional<std::filesystem::path> lastExportURL_;
    bool running_ = false;
    uint64_t generation_ = 0;
    std::stop_source stop_;
    std::optional<std::filesystem::path> exportPackage_;
    QPointer<StudioJob> job_;
    std::shared_ptr<Channel> channel_;
    PublishingPackServices services_;
};

}  // namespace ovenquill

/*
 * Turns an export request into one background job and brings its reports back to the model.
 * presentExportPanel checks readiness and asks for a folder, then startExport saves the project,
 * copies what the worker needs and starts the job. The worker holds no pointer to the part: its
 * reports go through Channel to receiveProgress and receiveOutcome as queued calls. The state of
 * the current export is set before the job starts, and the run ends only in receiveOutcome.
 * Cancelling merely requests a stop, so the normal outcome path still has to follow.
 */
#include "OvenquillApp/Model/ExportActions.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ShownName.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/ExportStagingFolder.h"

#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <mutex>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// The worker's way back to the part: queued calls on the part while it
// exists. Deleting the part removes calls still waiting.
struct ExportActions::Channel {
    // Guards `target`, which the worker reads in post and the destructor of the part clears.
    std::mutex mutex;
    ExportActions* target = nullptr;

    // The lock is held while the call is queued, so the part cannot finish its destructor between
    // the null check and invokeMethod. The call itself runs later, without the lock. Once `target`
    // is null, calls are dropped.
    void post(std::function<void(ExportActions&)> call) {
        std::lock_guard lock(mutex);
        if (target)
            QMetaObject::invokeMethod(
                target, [part = target, call = std::move(call)] { call(*part); }, Qt::QueuedConnection);
    }
};

// What the worker hands back. `result` is set only when `kind` is finished; `message` is shown
// only for failed, though an exception after a stop request fills it too.
struct ExportActions::Outcome {
    enum class Kind { finished, cancelled, failed } kind = Kind::failed;
    std::optional<PublishingPackResult> result;
    std::string message;
};

ExportActions::ExportActions(StudioModel& model) : StudioModelPart(model), channel_(std::make_shared<Channel>()) {
    channel_->target = this;
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &ExportActions::projectURLChanged);
}

// Clearing the target first, under the lock, waits for a post in progress and makes later ones do
// nothing. The stop request then reaches the worker through its own copy of the stop source, which
// shares its state with `stop_`.
ExportActions::~ExportActions() {
    {
        std::lock_guard lock(channel_->mutex);
        channel_->target = nullptr;
    }
    stop_.request_stop();
}

namespace {

// A path with a trailing separator has an empty filename, so the parent's is taken: "/home/Packs/"
// gives "Packs". A root such as "/" has no name either way and is shown as the whole path.
std::string folderName(const fs::path& folder) {
    const fs::path name = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
    return shownName(name.empty() ? folder.string() : name.string());
}

}  // namespace

std::string ExportActions::vanishedFolderMessage(const fs::path& folder) {
    return "The folder \u201C" + folderName(folder) +
           "\u201D chosen for the publishing pack is no longer available. No partial publishing pack was kept.";
}

// Runs on the worker thread, so it must stay free of the part's state. The order of the cases
// matters: a missing folder explains the failure better than the error it caused, so it is tested
// first.
std::string ExportActions::failureMessage(const std::exception& error, const fs::path& chosenFolder) {
    std::error_code ec;
    // With an error code, is_directory returns false instead of throwing, so a folder that cannot
    // be examined is also reported as no longer available.
    if (!fs::is_directory(chosenFolder, ec)) return vanishedFolderMessage(chosenFolder);
    const std::string folder = "\u201C" + folderName(chosenFolder) + "\u201D";
    // A file system error's own text names the paths it failed on, the hidden
    // staging folder among them: its reason alone is said, with the folder.
    const std::error_code* code = nullptr;
    // filesystem_error derives from system_error, so it has to be tested first for its paths to be
    // used.
    if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        // The finished pack is never moved over what holds its name, which
        // was free, or had the time added, a moment before.
        if (fsError->code() == std::errc::file_exists && !fsError->path2().filename().empty()) {
            return folder + " already holds an item named \u201C" + shownName(fsError->path2().filename().string()) +
                   "\u201D, so the publishing pack could not be put there. Rename or move that item, or choose "
                   "another folder, then export again. No partial publishing pack was kept.";
        }
        code = &fsError->code();
    } else if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        code = &systemError->code();
    }
    if (code) {
        return "The publishing pack could not be written to the folder " + folder + ": " + code->message() +
               ". No partial publishing pack was kept.";
    }
    std::string text = StudioModel::describe(error);
    // Ends the description as a sentence, because another follows: "Disk full" becomes "Disk full.
    // No partial publishing pack was kept in…".
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text + " No partial publishing pack was kept in " + folder + ".";
}

// If the slugifier yields "plum-tart", the folder is "plum-tart-publishing-pack"; when that is
// taken and unixSeconds is 1700000000, it is "plum-tart-publishing-pack-1700000000". Nothing is
// created here.
fs::path ExportActions::packFolder(const fs::path& chosenFolder, std::string_view slug, int64_t unixSeconds) {
    // One plain file name whatever the stored slug holds: no separators,
    // never "." or "..".
    std::string name = Slugifier::slug(slug, "recipe");
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") name = "recipe";
    name += "-publishing-pack";
    fs::path folder = chosenFolder / name;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. If the
    // lookup fails, the plain name is kept.
    if (fs::exists(fs::symlink_status(folder, ec))) folder = chosenFolder / (name + "-" + std::to_string(unixSeconds));
    return folder;
}

std::string ExportActions::renderingStatus(std::size_t formats) {
    return "Rendering " + std::to_string(formats) + " video format" + (formats == 1 ? "" : "s") +
           " and the publishing pack…";
}

// Only a failed readiness check is reported; a run in progress, a missing project or preset, or no
// panel provider ends the request silently. Closing the panel without a choice changes nothing.
void ExportActions::presentExportPanel() {
    if (running_ || model_.recipeImport().importInProgress()) return;
    const ReadinessReport readiness = model_.exportCheck().exportReadiness();
    if (!readiness.isReady()) {
        model_.fail(ReadinessError(readiness).what());
        return;
    }
    if (!model_.session().projectURL() || !model_.exportCheck().selectedPreset()) return;
    if (!model_.environment().panels) return;
    OpenPanelRequest request;
    request.title = std::string(panelTitle);
    request.prompt = std::string(panelPrompt);
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.canCreateDirectories = true;
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen || chosen->empty()) return;
    startExport(*chosen);
}

void ExportActions::startExport(const fs::path& chosenFolder) {
    const ReadinessReport destination = model_.exportCheck().exportDestinationReadiness(chosenFolder);
    if (!destination.isReady()) {
        model_.fail(ReadinessError(destination).what());
        return;
    }
    // Remembered so that the next start of the program can clear what this
    // export leaves should it be killed.
    model_.settings().setString(lastExportFolderKey, chosenFolder.string());
    // Written out now, before the export begins, because a killed program gets no later chance to
    // do it.
    model_.settings().sync();
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const fs::path folder = packFolder(chosenFolder, model_.session().project().recipe.slug.str(), now);
    // Tested again because presentExportPanel looked before the panel was open, and an export may
    // have started since.
    if (running_) return;

    // The export works on the project as saved: pending edits are written
    // first, so the manifest matches the package.
    if (!model_.session().flushAutosave()) return;
    const std::optional<fs::path> package = model_.session().projectURL();
    const VisualPreset* selected = model_.exportCheck().selectedPreset();
    if (!package || !selected) return;
    // Project and preset are copied, so edits made while the worker runs cannot change the pack or
    // race with it.
    const ProductionProject project = model_.session().project();
    const VisualPreset preset = *selected;

    // Each export gets a new number, by which late reports and a late cancellation of an earlier
    // job are recognised.
    ++generation_;
    const uint64_t generation = generation_;
    // A stop source cannot be reset once stopped, so reusing the one from a cancelled export would
    // stop this one at once.
    stop_ = std::stop_source();
    exportPackage_ = package;
    setRunning(true);
    model_.showStatus(renderingStatus(project.exportSettings.videoAspects.size()));
    setExportProgress(PublishingPackProgress(PublishingPackStage::preparing, 0, "Starting export…"));

#if defined(__GLIBC__)
    // The export's peak comes on top of what the process holds: memory the
    // pages closed on the way here freed (the editor's player and pictures)
    // goes back to the system first, rather than stay with the allocator.
    malloc_trim(0);
#endif
    auto* job = new StudioJob("Exporting the publishing pack…", &model_);
    job_ = job;
    model_.trackJob(job, JobScope::application);
    // A job cancelled from a jobs list stops the export the same way.
    job->setCancellationHandler([this, generation] {
        // The job may be cancelled after its export has ended or been replaced, hence the
        // generation check. The last condition keeps a repeated cancel from showing the status
        // again.
        if (running_ && generation == generation_ && !stop_.stop_requested()) {
            model_.showStatus(std::string(cancellingStatus));
            stop_.request_stop();
        }
    });

    // The worker captures the shared channel rather than `this`, so it can outlive the part. The
    // copied stop source still shares its state with `stop_`, so cancelExport reaches it.
    std::shared_ptr<Channel> channel = channel_;
    std::stop_source stop = stop_;
    PublishingPackServices services = services_;
    job->start([channel, stop, services, generation, project, preset, package = *package, folder](
                   std::stop_token jobStop, const JobProgress&) mutable -> StudioJob::Outcome {
        // Forwards a stop of the job to the export's own stop source. If the job was already
        // stopped, the callback runs right here, and the exporter starts with a stopped token.
        std::stop_callback link(jobStop, [stop]() mutable { stop.request_stop(); });
        Outcome outcome;
        try {
            auto progress = [channel, generation](const PublishingPackProgress& report) {
                channel->post([generation, report](ExportActions& part) { part.receiveProgress(generation, report); });
            };
            outcome.result = PublishingPackExporter::exportPack(project, preset, package, folder, progress,
                                                                stop.get_token(), services);
            outcome.kind = Outcome::Kind::finished;
        } catch (const CancellationError&) {
            outcome.kind = Outcome::Kind::cancelled;
        } catch (const std::exception& error) {
            // Once a stop was requested, whatever exception ends the exporter counts as a
            // cancellation, so the user sees no error for an export they cancelled.
            outcome.kind = stop.stop_requested() ? Outcome::Kind::cancelled : Outcome::Kind::failed;
            // packFolder adds exactly one name to the chosen folder, so the parent path is the
            // chosen folder again.
            outcome.message = failureMessage(error, folder.parent_path());
        } catch (...) {
            outcome.kind = stop.stop_requested() ? Outcome::Kind::cancelled : Outcome::Kind::failed;
            outcome.message = "The operation could not be completed.";
        }
        channel->post([generation, outcome](ExportActions& part) { part.receiveOutcome(generation, outcome); });
        StudioJob::Outcome jobOutcome;
        // The job itself learns only whether it was cancelled; a failure's message travels in the
        // outcome posted above.
        jobOutcome.cancelled = outcome.kind == Outcome::Kind::cancelled;
        return jobOutcome;
    });
}

void ExportActions::receiveProgress(uint64_t generation, PublishingPackProgress progress) {
    if (!running_ || generation != generation_) return;
    setExportProgress(std::move(progress));
}

// Ends the run on the part's thread. A report from an older generation, or a second one for this
// export, returns before touching any state.
void ExportActions::receiveOutcome(uint64_t generation, const Outcome& outcome) {
    if (!running_ || generation != generation_) return;
    // Compared before exportPackage_ is reset, since the finished case below needs the answer.
    const bool sameProject = exportPackage_ && model_.session().projectURL() == exportPackage_;
    exportPackage_.reset();
    switch (outcome.kind) {
        case Outcome::Kind::finished:
            model_.library().refreshLibrary();
            // A pack finished after its project was closed is not the open
            // project's last export.
            if (sameProject) setLastExportURL(outcome.result->folderURL);
            model_.showStatus("Publishing pack exported with " + std::to_string(outcome.result->manifest.files.size()) +
                              " verified files.");
            break;
        case Outcome::Kind::cancelled:
            setExportProgress(std::nullopt);
            model_.showStatus(std::string(cancelledStatus));
            break;
        case Outcome::Kind::failed:
            setExportProgress(std::nullopt);
            model_.fail(outcome.message);
            break;
    }
    job_.clear();
    // Comes last, so listeners to isExportingChanged find the progress, last pack and status
    // already settled.
    setRunning(false);
}

// Without a remembered folder there is nothing to clear. The removal touches the disk and so runs
// as a job; the number of folders it removed is ignored.
void ExportActions::removeInterruptedExports() {
    const std::optional<std::string> folder = model_.settings().string(lastExportFolderKey);
    if (!folder || folder->empty()) return;
    model_.startJob<std::size_t>(
        "Clearing an interrupted export…", JobScope::application,
        [path = fs::path(*folder)](std::stop_token, const JobProgress&) {
            return ExportStagingFolder::removeAbandoned(path).size();
        },
        [](std::size_t) {});
}

// Only asks: running_ stays true until receiveOutcome, so no new export can start before the
// worker has stopped. An export that finishes before noticing the request is still reported as
// finished.
void ExportActions::cancelExport() {
    if (!running_) return;
    model_.showStatus(std::string(cancellingStatus));
    stop_.request_stop();
}

void ExportActions::projectURLChanged() {
    // An export belongs to the project it was started from: closing or
    // switching projects stops it, and nothing of it is kept.
    if (running_ && exportPackage_ && model_.session().projectURL() != exportPackage_) cancelExport();
}

// With two formats, disabling one leaves the other; disabling that one then changes nothing, so an
// export has a format to render.
void ExportActions::setExportAspect(VideoAspect aspect, bool enabled) {
    model_.session().mutateProject([&](ProductionProject& project) {
        auto& aspects = project.exportSettings.videoAspects;
        if (enabled)
            aspects.insert(aspect);
        else if (aspects.size() > 1)
            aspects.erase(aspect);
    });
    model_.session().save(false);
}

}  // namespace ovenquill

// Takes entering the project: registration after a recording, import of a
// file the user chose, failed recordings and the recovery of recordings an
// interruption left in the package.

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Model/ImportedCopy.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/ShownName.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Only the last path component is shown, so a message names the file without the folders above it.
std::string quoted(const fs::path& file) { return "“" + shownName(file.filename().string()) + "”"; }

// Builds the record only; placeTake is what ties it to the project. The caller chooses createdAt:
// measuredTake passes the present moment, while the recovery passes the time the recording began.
Take makeTake(const Uuid& shotID, std::string relativePath, Date createdAt, double seconds, std::string sha256,
              const ResolvedCaptureSettings& settings, std::optional<CaptureContextSnapshot> context) {
    Take take;
    take.id = Uuid::random();
    take.shotID = shotID;
    take.relativeMediaPath = std::move(relativePath);
    take.createdAt = createdAt;
    take.duration = MediaTime::fromSeconds(seconds, MediaTime::defaultTimescale);
    take.sha256 = std::move(sha256);
    take.captureSettings = settings;
    take.captureContext = std::move(context);
    return take;
}

// The take becomes its shot's selected take at full length, and the shot
// gets a timeline slot when it has none.
void placeTake(ProductionProject& project, const Take& take) {
    project.takes.push_back(take);
    // Earlier takes of the shot stay in the takes list; only its edit decision is replaced. With
    // takes A and B present, adding C leaves three takes and one decision, which uses C at full
    // length.
    std::erase_if(project.editDecisions, [&](const EditDecision& d) { return d.shotID == take.shotID; });
    project.editDecisions.push_back(TimelineActions::fullLengthClip(take));
    auto& timeline = project.timelineSlotShotIDs;
    // A retake keeps the place of its shot. With slots [s1, s2], a new take of s1 changes nothing
    // here, while a first take of s3 gives [s1, s2, s3].
    if (std::find(timeline.begin(), timeline.end(), take.shotID) == timeline.end()) timeline.push_back(take.shotID);
}

// Chooses the extension the copy in the package is named with: ".MP4" gives "mp4", while ".mkv" or
// no extension at all gives "mov". Only the name is decided here.
std::string importedExtension(std::string_view sourceExtension) {
    std::string extension(sourceExtension);
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "mov" && extension != "mp4" && extension != "m4v") extension = "mov";
    return extension;
}

}  // namespace

// --- Measuring ---------------------------------------------------------

double FilmingActions::validatedRecordingDuration(const fs::path& file) {
    return validatedRecordingDuration(file, file);
}

// Returns the length in seconds, or throws with a message for the user. The cheap checks of the
// directory entry come first and the file is opened for probing last. The shownAs path appears
// only in messages, so an import can test its hidden copy while naming the file the user chose.
double FilmingActions::validatedRecordingDuration(const fs::path& file, const fs::path& shownAs) {
    const std::string name = quoted(shownAs);
    auto status = fs::symlink_status(file);  // throws for a file that cannot be looked at
    // For a missing file symlink_status returns a "not found" status instead of throwing, so the
    // error is raised here, with the shown path in it.
    if (!fs::exists(status)) {
        throw fs::filesystem_error("no such file", shownAs, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // The status describes the link itself, not its target. Tested before the regular-file check,
    // which a link would also fail, but with a less helpful message.
    if (fs::is_symlink(status)) {
        throw TakeFileError(name + " is a symbolic link. Choose the movie file itself.");
    }
    if (!fs::is_regular_file(status)) throw TakeFileError(name + " is not a movie file.");
    if (fs::file_size(file) == 0) throw TakeFileError(name + " is empty, so it cannot be used as a take.");
    MediaInfo info;
    try {
        // The probe's own error type is turned into TakeFileError, so callers get the file name
        // and the problem in one sentence.
        info = probeMedia(file, name);
    } catch (const MediaError& error) {
        throw TakeFileError(name + " is not a playable movie: " + error.problem() + ".");
    }
    if (!info.video) throw TakeFileError(name + " has no video track, so it cannot be used as a take.");
    // A length that a take cannot store (a damaged header can claim
    // millions of years) counts as none.
    constexpr double longestStorableSeconds = 1e15;
    // The finite test is needed for NaN: it compares false with both limits and would otherwise
    // pass as a usable length. Zero and negative lengths are refused as well.
    if (!std::isfinite(info.duration) || info.duration <= 0 || info.duration > longestStorableSeconds) {
        throw TakeFileError(name + " has no playable duration, so it cannot be used as a take.");
    }
    return info.duration;
}

// Returns the hash of the copied bytes. A null progress leaves the report function empty. The
// lambda keeps the bare pointer, so the progress object must live until this call returns.
std::string FilmingActions::copyAndHash(const fs::path& source, const fs::path& destination, std::stop_token stop,
                                        const JobProgress* progress) {
    FileIntegrity::Progress report;
    if (progress) report = [progress](double fraction) { progress->report(fraction); };
    return FileIntegrity::copyAndSha256(source, destination, std::move(stop), report);
}

// --- Registration ----------------------------------------------------------------------

bool FilmingActions::addMeasuredTake(const fs::path& media, const Shot& shot,
                                     const ResolvedCaptureSettings& captureSettings,
                                     const std::optional<PendingRecording>& pendingRecording,
                                     const MeasuredTake& measured, Take* added) {
    // Two steps: build the take, then save it into the project. Each has already reported its own
    // failure through the model, so callers only pass the false on and show no second message.
    std::optional<Take> take = measuredTake(media, shot, captureSettings, pendingRecording, measured);
    if (!take || !addTake(*take, media, pendingRecording)) return false;
    // Written only after the take is saved; on failure the caller's object is left as it was.
    if (added) *added = *take;
    return true;
}

// Builds a take without changing the project. A project must be open, because its package path is
// dereferenced unchecked. The media need not be at its path yet: importTake calls this before it
// moves the copy there, so that its marker can hold the finished take.
std::optional<Take> FilmingActions::measuredTake(const fs::path& media, const Shot& shot,
                                                 const ResolvedCaptureSettings& captureSettings,
                                                 const std::optional<PendingRecording>& pendingRecording,
                                                 const MeasuredTake& measured) {
    fs::path package = *model_.session().projectURL();
    std::optional<std::string> relative = ProjectPackageStore::relativePath(media, package);
    if (!relative || relative->empty()) {
        model_.fail(quoted(media) + " is not inside the project package, so it cannot be registered as a take.");
        return std::nullopt;
    }
    try {
        ProjectPackageStore::resolve(*relative, package);  // refuses a way out through a symbolic link
    } catch (const std::exception& error) {
        model_.fail(error);
        return std::nullopt;
    }
    std::optional<CaptureContextSnapshot> context;
    // The context noted when the recording began is preferred, because the shot may have been
    // edited since. Without a pending recording, as for an import, the shot's present context is
    // used.
    if (pendingRecording && pendingRecording->captureContext) context = pendingRecording->captureContext;
    if (!context) context = captureContext(shot);
    return makeTake(shot.id, *relative, Date::now(), measured.durationSeconds, measured.sha256, captureSettings,
                    std::move(context));
}

// The change is made on a copy of the project, saved, and only then adopted by the session, so
// what is in memory does not run ahead of what is on disk. Requires an open project.
bool FilmingActions::addTake(const Take& take, const fs::path& media,
                             const std::optional<PendingRecording>& pendingRecording) {
    ProjectSession& session = model_.session();
    fs::path package = *session.projectURL();
    ProductionProject copy = session.project();
    placeTake(copy, take);
    copy.identity.title = copy.recipe.title;
    copy.identity.modifiedAt = Date::now();
    try {
        ProjectPackageStore::save(copy, package);
    } catch (const std::exception& error) {
        // The project stays as it was; a recording keeps its movie and
        // marker, so the next opening offers it again.
        if (pendingRecording) {
            // The session takes the notices as one list, so the present ones are read, extended
            // and set again; setting just the new one would drop the others.
            std::vector<RecordingRecoveryNotice> notices = session.recordingRecoveryNotices();
            notices.push_back({pendingRecording->id.toString(), "Interrupted recording preserved",
                               "Brasswick Studio kept the partial file for inspection. Reopen the project to retry "
                               "automatic recovery.",
                               media});
            session.setRecordingRecoveryNotices(std::move(notices));
        }
        model_.fail(error);
        return false;
    }
    // The copy is moved from here and must not be read afterwards.
    session.adoptSavedProject(std::move(copy));
    // The marker goes only after the save. If the program ends between the two, the next recovery
    // finds the movie already named by a take and just clears the marker; in the reverse order a
    // crash could leave a movie that neither a take nor a marker names.
    if (pendingRecording) {
        try {
            RecordingRecoveryStore::complete(*pendingRecording, package);
        } catch (const std::exception& error) {
            model_.fail(error);
            return false;
        }
    }
    return true;
}

// Checks and hashes the file in a job, then adds the take in the completion. Returns null, after
// calling done with false, when no project is open. Otherwise done gets true once the take is
// added, and false when the check fails, the job is cancelled or the take cannot be added.
StudioJob* FilmingActions::registerRecording(const fs::path& media, const Shot& shot,
                                             const ResolvedCaptureSettings& captureSettings,
                                             const std::optional<PendingRecording>& pendingRecording,
                                             std::string statusVerb, std::function<void(bool)> done) {
    // Calling an empty std::function throws, so the test is made once here and each exit can call
    // finish without checking.
    auto finish = [done = std::move(done)](bool ok) {
        if (done) done(ok);
    };
    ProjectSession& session = model_.session();
    std::optional<OpenProjectToken> token = session.openProjectToken();
    if (!token) {
        finish(false);
        return nullptr;
    }
    StudioJob* job = model_.startJob<MeasuredTake>(
        "Checking the recording…", JobScope::openProject,
        [media](std::stop_token stop, const JobProgress& progress) {
            MeasuredTake measured;
            // The length is checked before hashing, so an unusable movie is refused without
            // reading it through for its hash.
            measured.durationSeconds = validatedRecordingDuration(media);
            measured.sha256 = FileIntegrity::sha256(media, stop, progress);
            return measured;
        },
        [this, media, shot, captureSettings, pendingRecording, statusVerb = std::move(statusVerb),
         finish](const MeasuredTake& measured) {
            // The shot was captured by value, so an edit to the plan while the check ran cannot
            // leave a dangling reference here.
            if (!addMeasuredTake(media, shot, captureSettings, pendingRecording, measured, nullptr)) {
                finish(false);
                return;
            }
            const auto& takes = model_.session().project().takes;
            // Counted after the take was added, so it includes it: with two earlier takes of the
            // shot the status ends in "take 3."
            auto count = std::count_if(takes.begin(), takes.end(), [&](const Take& t) { return t.shotID == shot.id; });
            model_.showStatus(statusVerb + " " + shot.title.str() + " · take " + std::to_string(count) + ".");
            finish(true);
        });
    job->setFailureHandler([this, token, finish](const std::string& message) {
        // The message is dropped when the project has been closed or replaced meanwhile, but
        // finish still runs so that whoever waits is released. The token was tested before the job
        // started.
        if (model_.session().isStillOpen(*token)) model_.fail(message);
        finish(false);
    });
    // A cancelled check shows no error; the caller only learns that nothing was registered.
    job->setCancellationHandler([finish] { finish(false); });
    return job;
}

// --- Failed recordings -------------------------------------------------------------------

void FilmingActions::handleRecordingFailure(const PendingRecording& pendingRecording,
                                            const std::string& errorDescription) {
    // Settles the marker of a recording that gave no usable file, and adds at most one notice:
    // either a movie was left behind, or the marker could not be dealt with. The recording's own
    // error is reported in all cases.
    ProjectSession& session = model_.session();
    const std::optional<fs::path>& package = session.projectURL();
    if (!package) {
        model_.fail(errorDescription);
        return;
    }
    std::vector<RecordingRecoveryNotice> notices = session.recordingRecoveryNotices();
    auto needsAttention = [&](const std::exception& error) {
        // The notice points at the package, since the movie's path may be the very thing that
        // could not be resolved.
        notices.push_back({pendingRecording.id.toString(), "Recording recovery marker needs attention",
                           StudioModel::describe(error), *package});
    };
    try {
        RecordingRecoveryStore::cancelIfNoMedia(pendingRecording, *package);
        try {
            fs::path movie = ProjectPackageStore::resolve(pendingRecording.mediaRelativePath.str(), *package);
            std::error_code ec;
            // With an error code given, symlink_status does not throw; a path that cannot be
            // examined has no known type and counts as absent. Links are not followed, so even a
            // dangling link is reported.
            if (fs::exists(fs::symlink_status(movie, ec))) {
                notices.push_back({pendingRecording.id.toString(), "Interrupted recording preserved",
                                   "Brasswick Studio kept the partial file for inspection. Reopen the project to "
                                   "retry automatic recovery.",
                                   movie});
            }
        } catch (const std::exception& error) {
            needsAttention(error);
        }
    } catch (const std::exception& error) {
        needsAttention(error);
    }
    session.setRecordingRecoveryNotices(std::move(notices));
    model_.fail(errorDescription);
}

// Runs the recovery of the whole package, so other leftovers are settled in the same pass. The
// pending recording itself is used only when no project is open; otherwise the scan reads its
// marker from disk.
void FilmingActions::recoverCutOffRecording(const PendingRecording& pendingRecording,
                                            const std::string& errorDescription, const std::function<void()>& done) {
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package) {
        handleRecordingFailure(pendingRecording, errorDescription);
        if (done) done();
        return;
    }
    // The marker stays on disk until the take is saved, as for a recording
    // an interruption left behind.
    recoverInterruptedRecordings(*package, [this, errorDescription, done] {
        // Shown when the recovery ends, whether it succeeded, failed or was cancelled, so the
        // reason for the cut-off comes after the recovery's own messages.
        model_.showError(errorDescription);
        if (done) done();
    });
}

// A marker that cannot be read gives no id of its own, so the notice id is derived from its path,
// which keeps the ids of several such markers apart.
RecordingRecoveryNotice FilmingActions::unreadableMarkerNotice(const std::string& markerRelativePath,
                                                               const fs::path& packageURL) {
    fs::path location = packageURL;
    try {
        // If the path cannot be resolved inside the package, the notice falls back to the package
        // folder, so there is still a place to reveal.
        location = ProjectPackageStore::resolve(markerRelativePath, packageURL);
    } catch (const std::exception&) {}
    return {"unreadable-" + markerRelativePath, "Unreadable recording recovery marker",
            "The marker was preserved. Reveal it for manual inspection: " + markerRelativePath, location};
}

// --- Import ----------------------------------------------------------------------------------

void FilmingActions::presentTakeImportPanel(const Shot& shot) {
    // Tested before the panel opens, so the user does not pick a file that has nowhere to go.
    if (!model_.session().projectURL()) {
        model_.showStatus(std::string(noPackageForImportMessage));
        return;
    }
    OpenPanelRequest request;
    request.title = "Import Recording for " + shot.title.str();
    request.message =
        "The selected video will be copied into this recipe project. The original file will remain unchanged.";
    request.prompt = "Import as Take";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedContentTypes = {"mov", "mp4", "m4v", "mkv", "webm"};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    // The import starts from the event loop, after the panel's call has returned. Path and shot
    // are copied because the caller's objects may be gone by then, and the call is dropped if this
    // object is destroyed first.
    QTimer::singleShot(0, this, [this, source = *chosen, shot] { importTake(source, shot); });
}

namespace {

// An import's checked copy with what was measured of it. The copy goes
// before the folders made for it, and the marker last.
struct ImportedTake {
    // The order of the members is part of the behaviour: they are destroyed from last to first,
    // which gives the clean-up order copy, folders, marker. The brace initialisation in importTake
    // follows the same order.
    ImportMarker marker;
    CreatedFolders folders;
    ImportedCopy copy;
    MeasuredTake measured;
    std::uintmax_t byteCount = 0;
};

// Compares the id only, so a shot that was renamed or edited still counts as planned.
bool shotIsInPlan(const ProductionProject& project, const Uuid& id) {
    const auto& shots = project.shotPlan.shots;
    return std::any_of(shots.begin(), shots.end(), [&](const Shot& s) { return s.id == id; });
}

std::string notInPlanMessage(const Shot& shot) {
    return "The shot “" + shot.title.str() + "” is no longer in the filming plan.";
}

}  // namespace

// The job checks the chosen file, copies it under a temporary name and measures the copy. The
// completion names it, writes the take into the marker, moves the copy into place and saves the
// project. Returns null, after calling done with false, when it cannot start.
StudioJob* FilmingActions::importTake(const fs::path& source, const Shot& shot, std::function<void(bool)> done) {
    auto finish = [done = std::move(done)](bool ok) {
        if (done) done(ok);
    };
    ProjectSession& session = model_.session();
    // Without a project there is no plan to look the shot up in.
    if (!session.projectURL()) {
        model_.fail(std::string(noPackageForImportMessage));
        finish(false);
        return nullptr;
    }
    if (!shotIsInPlan(session.project(), shot.id)) {
        model_.fail(notInPlanMessage(shot));
        finish(false);
        return nullptr;
    }
    fs::path folder;
    try {
        folder = takeFolder(shot, false);
    } catch (const std::exception& error) {
        model_.fail(error);
        finish(false);
        return nullptr;
    }
    std::optional<OpenProjectToken> token = session.openProjectToken();
    fs::path package = *session.projectURL();
    std::string extension = importedExtension(source.extension().string());
    // The claim is shared by the job and the ImportedCopy, so it lasts until the last of them is
    // gone.
    std::shared_ptr<const TemporaryFileClaim> claim = claimImportCopy(folder, "." + extension);
    fs::path temporary = claim->file();

    StudioJob* job = model_.startJob<std::shared_ptr<ImportedTake>>(
        "Importing " + source.filename().string() + "…", JobScope::openProject,
        [source, folder, package, temporary, claim](std::stop_token stop, const JobProgress& progress) {
            // A file that is no usable movie is refused here, before a marker or folder exists, so
            // it leaves nothing to undo. The length is not kept, because the copy is measured
            // again.
            validatedRecordingDuration(source);
            // Marked before anything is made, so that the next open can undo
            // or finish an import that is cut off.
            ImportMarker marker(folder, temporary, package);
            CreatedFolders created(ProjectPackageStore::createFoldersInside(folder, package));
            MeasuredTake measured;
            // Copied and hashed in one pass over the source; removed again by
            // the copy itself on a failure or a stop. Failures name the file
            // the cook chose, never the hidden copy.
            try {
                measured.sha256 = FileIntegrity::copyAndSha256(source, temporary, stop, progress);
            } catch (const fs::filesystem_error& error) {
                // Only file system errors are reworded; a cancellation passes through as it is.
                throw TakeFileError(quoted(source) +
                                    " could not be copied into the project: " + error.code().message() + ".");
            }
            // The completion receives the result as const, but that covers the pointer and not
            // what it points to, so the copy can still be moved or discarded there.
            auto imported = std::make_shared<ImportedTake>(
                ImportedTake{std::move(marker), std::move(created), ImportedCopy(temporary, claim), measured});
            // The length is taken from the copy, the same file the hash describes, since the
            // source could have changed after its first check.
            imported->measured.durationSeconds = validatedRecordingDuration(temporary, source);
            imported->byteCount = fs::file_size(temporary);
            // Throwing here releases the last reference to the result, so its members undo the
            // import.
            throwIfCancelled(stop);
            return imported;
        },
        [this, shot, folder, extension, finish](const std::shared_ptr<ImportedTake>& imported) {
            ProjectSession& session = model_.session();
            // Asked a second time, because the shot can be deleted from the plan while the file is
            // being copied.
            if (!shotIsInPlan(session.project(), shot.id)) {
                imported->copy.discard();
                model_.fail(notInPlanMessage(shot));
                finish(false);
                return;
            }
            ResolvedCaptureSettings settings;
            // The other settings stay at their defaults, as nothing is known about how the file
            // was filmed.
            settings.codec = "Imported video";
            fs::path destination;
            std::optional<Take> take;
            try {
                // Chosen after the copying, so that names taken in the meantime are seen. The
                // number is padded to three digits: 4 with "mp4" gives "take-004-imported.mp4".
                destination = firstFreeTakeName(folder, shot.id, "take-%03lld-imported." + extension);
                take = measuredTake(destination, shot, settings, std::nullopt, imported->measured);
                if (!take) {
                    finish(false);
                    return;
                }
                // Cut off from here on, the take is registered by the next
                // open: the marker knows the whole copy and the take.
                imported->marker.recordFinishedCopy(destination, imported->byteCount, imported->measured.sha256, *take,
                                                    std::nullopt);
                imported->copy.moveTo(destination);
            } catch (const std::exception& error) {
                model_.fail(error);
                finish(false);
                return;
            }
            // No pending recording is passed, so false can only mean that the save failed. The
            // project then does not name the file, and it is removed under its final name, where
            // it was moved.
            if (!addTake(*take, destination, std::nullopt)) {
                removeQuietly(destination);
                finish(false);
                return;
            }
            // Only now that the saved project names the file may the folders stay for good and the
            // marker go. Earlier returns skip both calls and leave the clean-up to the members of
            // the result.
            imported->folders.keep();
            imported->marker.remove();
            model_.showStatus("Imported " + destination.filename().string() + " into " + shot.title.str() +
                              ". The original file was not changed.");
            finish(true);
        });
    job->setFailureHandler([this, token, finish](const std::string& message) {
        if (token && model_.session().isStillOpen(*token)) model_.fail(message);
        finish(false);
    });
    job->setCancellationHandler([finish] { finish(false); });
    return job;
}

// --- Recovery ----------------------------------------------------------------------------------

namespace {

// What the job found out about one recording marker. Either measured is set, or problem says why
// not, or both are empty because a take already used the file when the scan began.
struct RecoveredMedia {
    PendingRecording marker;
    fs::path mediaURL;
    bool alreadyTaken = false;
    std::optional<MeasuredTake> measured;
    std::string problem;  // why it could not be measured or hashed
};

// An import a crash cut off.
struct InterruptedImport {
    PendingImport marker;
    // When this is set the file is not examined and whole stays false, so settleImport cannot
    // delete a file the project uses.
    bool named = false;  // the project names its file already
    bool whole = false;  // its file is the finished copy the marker describes
};

// Carries the results from the job to the completion, which alone changes the project and the
// markers.
struct RecoveryFindings {
    std::vector<std::string> unreadableMarkers;
    std::vector<RecoveredMedia> media;
    std::vector<InterruptedImport> imports;
};

// Whether the project names the file as a take or a track.
bool namesMedia(const ProductionProject& project, const std::string& relativePath) {
    // Paths are compared as exact strings, in the package-relative form the project stores.
    return std::any_of(project.takes.begin(), project.takes.end(),
                       [&](const Take& t) { return t.relativeMediaPath.str() == relativePath; }) ||
           std::any_of(project.audioTracks.begin(), project.audioTracks.end(),
                       [&](const ProjectAudioTrack& t) { return t.relativePath.str() == relativePath; });
}

// Finishes an import the project now names, or undoes one it cannot: its
// copy (only when it is the whole copy, nobody else's file) and the folders
// it made go, then its marker.
void settleImport(const InterruptedImport& item, bool removeCopy, const fs::path& package) {
    // Reading the path relies on whole being set only for a marker that has one.
    if (removeCopy && item.whole) {
        removeQuietly(ProjectPackageStore::resolve(item.marker.mediaRelativePath->str(), package));
    }
    // The marker goes last, so a clean-up that is cut off here is found again at the next opening.
    ImportRecoveryStore::removeLeftovers(item.marker, package);
    ImportRecoveryStore::complete(item.marker, package);
}

}  // namespace

// The job scans and measures without touching the project; the completion then adds what can be
// saved, lists what needs attention and clears the settled markers. Whether it succeeds, fails, is
// cancelled or finds another project open, it ends in finish, so waiting callers are released.
void FilmingActions::recoverInterruptedRecordings(const fs::path& url, std::function<void()> done) {
    auto finish = [this, done = std::move(done)] {
        emit recoveryFinished();
        if (done) done();
    };
    ProjectSession& session = model_.session();
    if (!session.isOpenPackage(url)) {
        finish();
        return;
    }
    fs::path package = *session.projectURL();
    // Two sets, copied into the job so that it does not read the live project: recordings can only
    // be takes, while an import may also be an audio track.
    std::unordered_set<std::string> registered;
    for (const Take& take : session.project().takes) registered.insert(take.relativeMediaPath.str());
    std::unordered_set<std::string> named = registered;
    for (const ProjectAudioTrack& track : session.project().audioTracks) named.insert(track.relativePath.str());

    StudioJob* job = model_.startJob<RecoveryFindings>(
        "Checking for interrupted recordings…", JobScope::openProject,
        [package, registered, named](std::stop_token stop, const JobProgress&) {
            RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package);
            RecoveryFindings findings;
            findings.unreadableMarkers = scan.unreadableMarkerRelativePaths;
            for (PendingRecording& marker : scan.recordings) {
                if (stop.stop_requested()) throw CancellationError();
                RecoveredMedia item;
                item.marker = marker;
                item.mediaURL = ProjectPackageStore::resolve(marker.mediaRelativePath.str(), package);
                // A file that already belongs to a take needs no measuring or hashing; its marker
                // is only cleared later.
                item.alreadyTaken = registered.contains(marker.mediaRelativePath.str());
                if (!item.alreadyTaken) {
                    // A damaged movie becomes a problem of this one item, and the remaining
                    // markers are still examined.
                    try {
                        MeasuredTake measured;
                        measured.durationSeconds = validatedRecordingDuration(item.mediaURL);
                        measured.sha256 = FileIntegrity::sha256(item.mediaURL, stop);
                        item.measured = measured;
                    } catch (const CancellationError&) {
                        // Passed on so that a stop ends the job instead of being noted as a fault
                        // of the movie.
                        throw;
                    } catch (const std::exception& error) {
                        item.problem = StudioModel::describe(error);
                    }
                }
                findings.media.push_back(std::move(item));
            }
            ImportRecoveryScan imports = ImportRecoveryStore::scan(package);
            findings.unreadableMarkers.insert(findings.unreadableMarkers.end(),
                                              imports.unreadableMarkerRelativePaths.begin(),
                                              imports.unreadableMarkerRelativePaths.end());
            for (PendingImport& marker : imports.imports) {
                InterruptedImport item;
                // Both flags are read from the marker before it is moved into the item.
                item.named = marker.mediaRelativePath && named.contains(marker.mediaRelativePath->str());
                if (!item.named) item.whole = ImportRecoveryStore::holdsFinishedCopy(marker, package, stop);
                item.marker = std::move(marker);
                findings.imports.push_back(std::move(item));
            }
            return findings;
        },
        [this, package, finish](const RecoveryFindings& findings) {
            ProjectSession& session = model_.session();
            // Starts empty and later replaces the session's list, so notices about things settled
            // since then disappear.
            std::vector<RecordingRecoveryNotice> notices;
            for (const std::string& path : findings.unreadableMarkers) {
                notices.push_back(unreadableMarkerNotice(path, package));
            }
            // Taken afresh rather than from the job's snapshot, since takes may have been added
            // during the scan. Changes gather in this copy until it is saved.
            ProductionProject project = session.project();
            std::vector<PendingRecording> recovered;
            std::size_t recoveredCount = 0;
            try {
                for (const RecoveredMedia& item : findings.media) {
                    const PendingRecording& marker = item.marker;
                    std::string id = marker.id.toString();
                    bool taken = std::any_of(project.takes.begin(), project.takes.end(), [&](const Take& t) {
                        return t.relativeMediaPath == marker.mediaRelativePath;
                    });
                    // This happens when the program ended after the project was saved but before
                    // the marker was cleared. The take is complete, so only the marker is left to
                    // remove.
                    if (taken) {
                        RecordingRecoveryStore::complete(marker, package);
                        continue;
                    }
                    const Shot* shot = nullptr;
                    for (const Shot& s : project.shotPlan.shots) {
                        if (s.id == marker.shotID) shot = &s;
                    }
                    if (!shot) {
                        notices.push_back({id, "Interrupted take has no matching shot",
                                           "The media and recovery marker were preserved for manual inspection.",
                                           item.mediaURL});
                        continue;
                    }
                    // Nothing was measured either because the movie failed the check or because a
                    // take used it at the time of the scan and has since left the project. In the
                    // second case there is no problem text, so one is supplied.
                    if (!item.measured) {
                        std::string problem = item.problem;
                        if (problem.empty())
                            problem = "it was not checked because a take used it when the check began.";
                        notices.push_back({id, "Interrupted take could not be recovered automatically",
                                           "The file was preserved because it may be incomplete: " + problem,
                                           item.mediaURL});
                        continue;
                    }
                    std::optional<CaptureContextSnapshot> context = marker.captureContext;
                    if (!context) context = captureContext(*shot);
                    // The take is dated and described from the marker, so it carries the time and
                    // settings of the recording and not those of the recovery.
                    Take take = makeTake(shot->id, marker.mediaRelativePath.str(), marker.startedAt,
                                         item.measured->durationSeconds, item.measured->sha256, marker.captureSettings,
                                         std::move(context));
                    placeTake(project, take);
                    // Remembered only; the marker is cleared after the save below succeeds.
                    recovered.push_back(marker);
                }
                // An import cut off once its copy was whole and in place is
                // registered as it would have been; any other is undone.
                std::vector<const InterruptedImport*> registeredImports, undoneImports;
                // Imported takes are added to this count, audio tracks are not: two recordings,
                // one imported take and one imported track are reported as three takes.
                std::size_t recoveredTakes = recovered.size();
                for (const InterruptedImport& item : findings.imports) {
                    const PendingImport& marker = item.marker;
                    // Asked again of the current copy, because the project may have come to name
                    // the file after the scan.
                    bool named = item.named ||
                                 (marker.mediaRelativePath && namesMedia(project, marker.mediaRelativePath->str()));
                    bool registers = false;
                    // The take must describe this very file and its shot must still be planned;
                    // otherwise the import goes to the undone ones.
                    if (!named && item.whole && marker.take &&
                        marker.take->relativeMediaPath == *marker.mediaRelativePath &&
                        shotIsInPlan(project, marker.take->shotID)) {
                        placeTake(project, *marker.take);
                        ++recoveredTakes;
                        registers = true;
                    } else if (!named && item.whole && marker.audioTrack &&
                               marker.audioTrack->relativePath == *marker.mediaRelativePath) {
                        project.audioTracks.push_back(*marker.audioTrack);
                        registers = true;
                    }
                    (named || registers ? registeredImports : undoneImports).push_back(&item);
                }
                if (recoveredTakes > 0 || !registeredImports.empty()) {
                    project.identity.modifiedAt = Date::now();
                    // Save, adopt, then clear the markers. If the save throws, the session keeps
                    // its project and these markers stay for the next opening.
                    ProjectPackageStore::save(project, package);
                    session.adoptSavedProject(project);
                    for (const PendingRecording& marker : recovered) RecordingRecoveryStore::complete(marker, package);
                }
                // Files the project names are kept and only their leftovers and markers go; the
                // others lose their copy too. Both wait until after the save, so a failed save
                // deletes no import.
                for (const InterruptedImport* item : registeredImports) settleImport(*item, false, package);
                for (const InterruptedImport* item : undoneImports) settleImport(*item, true, package);
                recoveredCount = recoveredTakes;
            } catch (const std::exception& error) {
                model_.fail(error);
                finish();
                return;
            }
            std::size_t n = recoveredCount;
            std::size_t m = notices.size();
            session.setRecordingRecoveryNotices(std::move(notices));
            // Silent when there was nothing to do. One take and no notices reads "Recovered 1
            // interrupted take."; none and two reads "Recovered 0 interrupted takes; 2 items need
            // attention."
            if (n > 0 || m > 0) {
                std::string text = "Recovered " + std::to_string(n) + " interrupted take" + (n == 1 ? "" : "s");
                if (m == 0) {
                    text += ".";
                } else {
                    text += "; " + std::to_string(m) + " item" + (m == 1 ? "" : "s") + " need attention.";
                }
                model_.showStatus(text);
            }
            finish();
        });
    // Cancelling shows no message, but the signal and the callback still go out.
    job->setCancellationHandler(finish);
    std::optional<OpenProjectToken> token = session.openProjectToken();
    job->setFailureHandler([this, token, finish](const std::string& message) {
        if (token && model_.session().isStillOpen(*token)) model_.fail(message);
        finish();
    });
}

}  // namespace ovenquill

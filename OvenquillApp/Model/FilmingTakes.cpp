// Takes entering the project: registration after a recording, import of a
// file the user chose, failed recordings and the recovery of recordings an
// interruption left in the package.

#include "OvenquillApp/Model/FilmingActions.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/MediaDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t hashChunkSize = 1'048'576;

std::string quoted(const fs::path& file) { return "“" + file.filename().string() + "”"; }

[[noreturn]] void throwErrno(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct DigestDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

Digest newDigest() {
    Digest digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("The SHA-256 digest could not be started.");
    }
    return digest;
}

std::string hexDigest(EVP_MD_CTX* digest) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest, bytes, &length) != 1) throw std::runtime_error("The SHA-256 digest failed.");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0f]);
    }
    return out;
}

// Reads a whole file once for its SHA-256, stopping early when asked.
std::string hashFile(const fs::path& file, std::stop_token stop, const JobProgress* progress) {
    Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) throwErrno("cannot open", file, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throwErrno("cannot read", file, errno);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Digest digest = newDigest();
    std::vector<unsigned char> buffer(hashChunkSize);
    int64_t done = 0;
    for (;;) {
        if (stop.stop_requested()) throw CancellationError();
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno("cannot read", file, errno);
        }
        if (n == 0) break;
        EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(n));
        done += n;
        if (progress && st.st_size > 0) progress->report(static_cast<double>(done) / static_cast<double>(st.st_size));
    }
    return hexDigest(digest.get());
}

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
    std::erase_if(project.editDecisions, [&](const EditDecision& d) { return d.shotID == take.shotID; });
    project.editDecisions.push_back(TimelineActions::fullLengthClip(take));
    auto& timeline = project.timelineSlotShotIDs;
    if (std::find(timeline.begin(), timeline.end(), take.shotID) == timeline.end()) timeline.push_back(take.shotID);
}

std::string importedExtension(std::string_view sourceExtension) {
    std::string extension(sourceExtension);
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "mov" && extension != "mp4" && extension != "m4v") extension = "mov";
    return extension;
}

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

// --- Measuring and copying ---------------------------------------------------------

double FilmingActions::validatedRecordingDuration(const fs::path& file) {
    auto status = fs::symlink_status(file);  // throws for a file that cannot be looked at
    if (!fs::exists(status)) {
        throw fs::filesystem_error("no such file", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (fs::is_symlink(status)) {
        throw TakeFileError(quoted(file) + " is a symbolic link. Choose the movie file itself.");
    }
    if (!fs::is_regular_file(status)) throw TakeFileError(quoted(file) + " is not a movie file.");
    if (fs::file_size(file) == 0) throw TakeFileError(quoted(file) + " is empty, so it cannot be used as a take.");
    MediaInfo info;
    try {
        info = probeMedia(file, quoted(file));
    } catch (const MediaError& error) {
        throw TakeFileError(quoted(file) + " is not a playable movie: " + error.problem() + ".");
    }
    if (!info.video) throw TakeFileError(quoted(file) + " has no video track, so it cannot be used as a take.");
    if (!std::isfinite(info.duration) || info.duration <= 0) {
        throw TakeFileError(quoted(file) + " has no playable duration, so it cannot be used as a take.");
    }
    return info.duration;
}

std::string FilmingActions::copyAndHash(const fs::path& source, const fs::path& destination, std::stop_token stop,
                                        const JobProgress* progress) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) throwErrno("cannot open", source, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) throwErrno("cannot read", source, errno);
    if (!S_ISREG(st.st_mode)) throwErrno("not a regular file", source, EINVAL);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (out.get() < 0) throwErrno("cannot create", destination, errno);
    try {
        Digest digest = newDigest();
        std::vector<unsigned char> buffer(hashChunkSize);
        int64_t done = 0;
        for (;;) {
            if (stop.stop_requested()) throw CancellationError();
            ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throwErrno("cannot read", source, errno);
            }
            if (n == 0) break;
            EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(n));
            for (ssize_t written = 0; written < n;) {
                ssize_t w = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(n - written));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throwErrno("cannot write", destination, errno);
                }
                written += w;
            }
            done += n;
            if (progress && st.st_size > 0) progress->report(static_cast<double>(done) / static_cast<double>(st.st_size));
        }
        if (::fdatasync(out.get()) != 0) throwErrno("cannot write", destination, errno);
        if (::close(out.release()) != 0) throwErrno("cannot write", destination, errno);
        return hexDigest(digest.get());
    } catch (...) {
        removeQuietly(destination);
        throw;
    }
}

// --- Registration ----------------------------------------------------------------------

bool FilmingActions::addMeasuredTake(const fs::path& media, const Shot& shot,
                                     const ResolvedCaptureSettings& captureSettings,
                                     const std::optional<PendingRecording>& pendingRecording,
                                     const MeasuredTake& measured, Take* added) {
    ProjectSession& session = model_.session();
    fs::path package = *session.projectURL();
    std::optional<std::string> relative = ProjectPackageStore::relativePath(media, package);
    if (!relative || relative->empty()) {
        model_.fail(quoted(media) + " is not inside the project package, so it cannot be registered as a take.");
        return false;
    }
    try {
        ProjectPackageStore::resolve(*relative, package);  // refuses a way out through a symbolic link
    } catch (const std::exception& error) {
        model_.fail(error);
        return false;
    }
    std::optional<CaptureContextSnapshot> context;
    if (pendingRecording && pendingRecording->captureContext) context = pendingRecording->captureContext;
    if (!context) context = captureContext(shot);
    Take take = makeTake(shot.id, *relative, Date::now(), measured.durationSeconds, measured.sha256, captureSettings,
                         std::move(context));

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
    session.adoptSavedProject(std::move(copy));
    if (added) *added = take;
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

StudioJob* FilmingActions::registerRecording(const fs::path& media, const Shot& shot,
                                             const ResolvedCaptureSettings& captureSettings,
                                             const std::optional<PendingRecording>& pendingRecording,
                                             std::string statusVerb, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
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
            measured.durationSeconds = validatedRecordingDuration(media);
            measured.sha256 = hashFile(media, stop, &progress);
            return measured;
        },
        [this, media, shot, captureSettings, pendingRecording, statusVerb, finish](MeasuredTake measured) {
            if (!addMeasuredTake(media, shot, captureSettings, pendingRecording, measured, nullptr)) {
                finish(false);
                return;
            }
            const auto& takes = model_.session().project().takes;
            auto count = std::count_if(takes.begin(), takes.end(), [&](const Take& t) { return t.shotID == shot.id; });
            model_.setStatusMessage(statusVerb + " " + shot.title.str() + " · take " + std::to_string(count) + ".");
            finish(true);
        });
    job->setFailureHandler([this, token, finish](const std::string& message) {
        if (model_.session().isStillOpen(*token)) model_.fail(message);
        finish(false);
    });
    job->setCancellationHandler([finish] { finish(false); });
    return job;
}

// --- Failed recordings -------------------------------------------------------------------

void FilmingActions::handleRecordingFailure(const PendingRecording& pendingRecording,
                                            const std::string& errorDescription) {
    ProjectSession& session = model_.session();
    const std::optional<fs::path>& package = session.projectURL();
    if (!package) {
        model_.fail(errorDescription);
        return;
    }
    std::vector<RecordingRecoveryNotice> notices = session.recordingRecoveryNotices();
    auto needsAttention = [&](const std::exception& error) {
        notices.push_back({pendingRecording.id.toString(), "Recording recovery marker needs attention",
                           StudioModel::describe(error), *package});
    };
    try {
        RecordingRecoveryStore::cancelIfNoMedia(pendingRecording, *package);
        try {
            fs::path movie = ProjectPackageStore::resolve(pendingRecording.mediaRelativePath.str(), *package);
            std::error_code ec;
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

RecordingRecoveryNotice FilmingActions::unreadableMarkerNotice(const std::string& markerRelativePath,
                                                               const fs::path& packageURL) {
    fs::path location = packageURL;
    try {
        location = ProjectPackageStore::resolve(markerRelativePath, packageURL);
    } catch (const std::exception&) {
    }
    return {"unreadable-" + markerRelativePath, "Unreadable recording recovery marker",
            "The marker was preserved. Reveal it for manual inspection: " + markerRelativePath, location};
}

// --- Import ----------------------------------------------------------------------------------

void FilmingActions::presentTakeImportPanel(const Shot& shot) {
    if (!model_.session().projectURL()) {
        model_.setStatusMessage("Save or open a recipe project before importing a recording.");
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
    QTimer::singleShot(0, this, [this, source = *chosen, shot] { importTake(source, shot); });
}

namespace {

struct ImportedCopy {
    fs::path temporary;
    MeasuredTake measured;
};

}  // namespace

StudioJob* FilmingActions::importTake(const fs::path& source, const Shot& shot, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    ProjectSession& session = model_.session();
    const auto& shots = session.project().shotPlan.shots;
    auto inPlan = [&session](const Uuid& id) {
        const auto& current = session.project().shotPlan.shots;
        return std::any_of(current.begin(), current.end(), [&](const Shot& s) { return s.id == id; });
    };
    (void)shots;
    if (!inPlan(shot.id)) {
        model_.fail("The shot “" + shot.title.str() + "” is no longer in the filming plan.");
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
    fs::path temporary = folder / (".importing-" + Uuid::random().toString() + "." + extension);

    StudioJob* job = model_.startJob<ImportedCopy>(
        "Importing " + source.filename().string() + "…", JobScope::openProject,
        [source, folder, package, temporary](std::stop_token stop, const JobProgress& progress) {
            validatedRecordingDuration(source);
            if (!fs::is_directory(fs::symlink_status(package))) throw ProjectPackageError::notDirectory(package);
            fs::create_directories(folder);
            ImportedCopy copy;
            copy.temporary = temporary;
            copy.measured.sha256 = copyAndHash(source, temporary, stop, &progress);
            try {
                copy.measured.durationSeconds = validatedRecordingDuration(temporary);
            } catch (...) {
                removeQuietly(temporary);
                throw;
            }
            return copy;
        },
        [this, shot, folder, extension, inPlan, finish](ImportedCopy copy) {
            if (!inPlan(shot.id)) {
                removeQuietly(copy.temporary);
                model_.fail("The shot “" + shot.title.str() + "” is no longer in the filming plan.");
                finish(false);
                return;
            }
            fs::path destination;
            try {
                destination = firstFreeTakeName(folder, shot.id, "take-%03lld-imported." + extension);
                ProjectPackageStore::moveItemWithoutReplacing(copy.temporary, destination);
            } catch (const std::exception& error) {
                removeQuietly(copy.temporary);
                model_.fail(error);
                finish(false);
                return;
            }
            ResolvedCaptureSettings settings;
            settings.codec = "Imported video";
            if (!addMeasuredTake(destination, shot, settings, std::nullopt, copy.measured, nullptr)) {
                removeQuietly(destination);
                finish(false);
                return;
            }
            model_.setStatusMessage("Imported " + destination.filename().string() + " into " + shot.title.str() +
                                    ". The original file was not changed.");
            finish(true);
        });
    job->setFailureHandler([this, token, temporary, finish](const std::string& message) {
        removeQuietly(temporary);
        if (token && model_.session().isStillOpen(*token)) model_.fail(message);
        finish(false);
    });
    job->setCancellationHandler([temporary, finish] {
        // The work may still be writing the copy; it removes its own partial
        // file when it sees the stop, and this removes a finished one.
        removeQuietly(temporary);
        finish(false);
    });
    return job;
}

// --- Recovery ----------------------------------------------------------------------------------

namespace {

struct RecoveredMedia {
    PendingRecording marker;
    fs::path mediaURL;
    bool alreadyTaken = false;
    std::optional<MeasuredTake> measured;
    std::string problem;  // why it could not be measured or hashed
};

struct RecoveryFindings {
    std::vector<std::string> unreadableMarkers;
    std::vector<RecoveredMedia> media;
};

}  // namespace

void FilmingActions::recoverInterruptedRecordings(const fs::path& url, std::function<void()> done) {
    auto finish = [this, done] {
        emit recoveryFinished();
        if (done) done();
    };
    ProjectSession& session = model_.session();
    if (!session.isOpenPackage(url)) {
        finish();
        return;
    }
    fs::path package = *session.projectURL();
    std::unordered_set<std::string> registered;
    for (const Take& take : session.project().takes) registered.insert(take.relativeMediaPath.str());

    StudioJob* job = model_.startJob<RecoveryFindings>(
        "Checking for interrupted recordings…", JobScope::openProject,
        [package, registered](std::stop_token stop, const JobProgress&) {
            RecordingRecoveryScan scan = RecordingRecoveryStore::scan(package);
            RecoveryFindings findings;
            findings.unreadableMarkers = scan.unreadableMarkerRelativePaths;
            for (PendingRecording& marker : scan.recordings) {
                if (stop.stop_requested()) throw CancellationError();
                RecoveredMedia item;
                item.marker = marker;
                item.mediaURL = ProjectPackageStore::resolve(marker.mediaRelativePath.str(), package);
                item.alreadyTaken = registered.contains(marker.mediaRelativePath.str());
                if (!item.alreadyTaken) {
                    try {
                        MeasuredTake measured;
                        measured.durationSeconds = validatedRecordingDuration(item.mediaURL);
                        measured.sha256 = hashFile(item.mediaURL, stop, nullptr);
                        item.measured = measured;
                    } catch (const CancellationError&) {
                        throw;
                    } catch (const std::exception& error) {
                        item.problem = StudioModel::describe(error);
                    }
                }
                findings.media.push_back(std::move(item));
            }
            return findings;
        },
        [this, package, finish](RecoveryFindings findings) {
            ProjectSession& session = model_.session();
            std::vector<RecordingRecoveryNotice> notices;
            for (const std::string& path : findings.unreadableMarkers) {
                notices.push_back(unreadableMarkerNotice(path, package));
            }
            ProductionProject project = session.project();
            std::vector<PendingRecording> recovered;
            try {
                for (const RecoveredMedia& item : findings.media) {
                    const PendingRecording& marker = item.marker;
                    std::string id = marker.id.toString();
                    bool taken = std::any_of(project.takes.begin(), project.takes.end(), [&](const Take& t) {
                        return t.relativeMediaPath == marker.mediaRelativePath;
                    });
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
                    if (!item.measured) {
                        std::string problem = item.problem;
                        if (problem.empty()) problem = "it was not checked because a take used it when the check began.";
                        notices.push_back({id, "Interrupted take could not be recovered automatically",
                                           "The file was preserved because it may be incomplete: " + problem,
                                           item.mediaURL});
                        continue;
                    }
                    std::optional<CaptureContextSnapshot> context = marker.captureContext;
                    if (!context) context = captureContext(*shot);
                    Take take = makeTake(shot->id, marker.mediaRelativePath.str(), marker.startedAt,
                                         item.measured->durationSeconds, item.measured->sha256,
                                         marker.captureSettings, std::move(context));
                    placeTake(project, take);
                    recovered.push_back(marker);
                }
                if (!recovered.empty()) {
                    project.identity.modifiedAt = Date::now();
                    ProjectPackageStore::save(project, package);
                    session.adoptSavedProject(project);
                    for (const PendingRecording& marker : recovered) RecordingRecoveryStore::complete(marker, package);
                }
            } catch (const std::exception& error) {
                model_.fail(error);
                finish();
                return;
            }
            std::size_t n = recovered.size();
            std::size_t m = notices.size();
            session.setRecordingRecoveryNotices(std::move(notices));
            if (n > 0 || m > 0) {
                std::string text = "Recovered " + std::to_string(n) + " interrupted take" + (n == 1 ? "" : "s");
                if (m == 0) {
                    text += ".";
                } else {
                    text += "; " + std::to_string(m) + " item" + (m == 1 ? "" : "s") + " need attention.";
                }
                model_.setStatusMessage(text);
            }
            finish();
        });
    job->setCancellationHandler(finish);
    std::optional<OpenProjectToken> token = session.openProjectToken();
    job->setFailureHandler([this, token, finish](const std::string& message) {
        if (token && model_.session().isStillOpen(*token)) model_.fail(message);
        finish();
    });
}

}  // namespace ovenquill

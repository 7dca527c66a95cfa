// Soundtrack tracks: importing sound into the package and editing the tracks.

#include "OvenquillApp/Model/SoundtrackActions.h"

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/ImportedCopy.h"
#include "OvenquillApp/Model/MusicRightsActions.h"
#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QString>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

constexpr const char* audioFolder = "media/audio";

// A time in seconds at timescale 600; nothing when it cannot be stored.
std::optional<MediaTime> at600(double seconds) {
    try {
        return MediaTime::fromSeconds(seconds, MediaTime::defaultTimescale);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string roleWord(ProjectAudioRole role) { return role == ProjectAudioRole::voiceOver ? "voice-over" : "music"; }

// A voice-over is the creator's own recording. Imported music has no
// confirmed licence yet: its record says so and its basis is "not
// confirmed", so the track card and the export readiness both ask for the
// licence until the cook records it.
AudioLicenseRecord firstRecord(ProjectAudioRole role) {
    AudioLicenseRecord record;
    if (role == ProjectAudioRole::voiceOver) {
        record.basis = AudioLicenseBasis::userSupplied;
        record.providerName = "Recorded by creator";
        record.licenseName = "Creator-owned recording";
    } else {
        record.basis = AudioLicenseBasis::unknown;
        record.providerName = "Your Files";
        record.licenseName = MusicRightsActions::unconfirmedLicenseName;
    }
    record.recordedAt = Date::now();
    return record;
}

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// An import's checked copy with its measured length, size and hash.
// The copy goes before the folders made for it, and the marker last.
struct CopiedAudio {
    ImportMarker marker;
    CreatedFolders folders;
    ImportedCopy copy;
    MediaTime duration;
    std::uintmax_t byteCount = 0;
    std::string sha256;
};

}  // namespace

// --- Files --------------------------------------------------------------------------

double SoundtrackActions::validatedAudioDuration(const fs::path& file) {
    auto status = fs::symlink_status(file);  // throws for a file that cannot be looked at
    if (!fs::exists(status)) {
        throw fs::filesystem_error("no such file", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (fs::is_symlink(status)) {
        throw AudioFileError(quotedFileName(file) + " is a symbolic link. Choose the audio file itself.");
    }
    if (!fs::is_regular_file(status)) throw AudioFileError(quotedFileName(file) + " is not an audio file.");
    if (fs::file_size(file) == 0) throw AudioFileError(quotedFileName(file) + " is empty, so it has no sound to add.");
    MediaInfo info;
    try {
        info = probeMedia(file, quotedFileName(file));
    } catch (const MediaError& error) {
        throw AudioFileError(quotedFileName(file) +
                             " is not a sound or movie file that can be read: " + error.problem() + ".");
    }
    if (!info.audio)
        throw AudioFileError(quotedFileName(file) + " has no sound track, so it cannot be added to the edit.");
    if (!std::isfinite(info.duration) || info.duration <= 0 || !at600(info.duration)) {
        throw AudioFileError(quotedFileName(file) + " has no playable duration, so it cannot be added to the edit.");
    }
    return info.duration;
}

std::string SoundtrackActions::copiedAudioRelativePath(ProjectAudioRole role, const fs::path& source) {
    std::string extension = plainExtension(source);
    if (extension.empty()) extension = "m4a";
    return std::string(audioFolder) + "/" + roleWord(role) + "-" + Uuid::random().toString() + "." + extension;
}

// --- Import ----------------------------------------------------------------------------

void SoundtrackActions::presentAudioImportPanel(ProjectAudioRole role) {
    if (!model_.session().projectURL()) {
        model_.showStatus("Save the recipe project before adding audio.");
        return;
    }
    static const std::vector<std::string> audioTypes = {"m4a", "mp3",  "wav", "aac", "aif", "aiff",
                                                        "caf", "flac", "ogg", "oga", "opus"};
    OpenPanelRequest request;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedContentTypes = audioTypes;
    if (role == ProjectAudioRole::voiceOver) {
        request.title = "Choose Voice-over Audio or a Video";
        request.prompt = "Import Sound";
        for (const char* movie : {"mov", "mp4", "m4v"}) request.allowedContentTypes.emplace_back(movie);
    } else {
        request.title = "Choose Music";
        request.prompt = "Add Music";
    }
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    QTimer::singleShot(
        0, this, [this, source = *chosen, role] { importAudio(source, role, std::nullopt, false, std::nullopt, 0); });
}

StudioJob* SoundtrackActions::importTakeAudio(const Take& take, const std::string& shotTitle,
                                              std::function<void(AudioImportResult)> done) {
    std::optional<fs::path> movie = model_.session().mediaURL(take);
    if (!movie) {
        if (done) done({});
        return nullptr;
    }
    return importAudio(*movie, ProjectAudioRole::voiceOver, shotTitle + " · camera audio", false, std::nullopt, 0,
                       std::move(done));
}

StudioJob* SoundtrackActions::importAudio(const fs::path& source, ProjectAudioRole role,
                                          const std::optional<std::string>& displayName, bool deleteSourceAfterImport,
                                          const std::optional<Uuid>& linkedShotID, double startTime,
                                          std::function<void(AudioImportResult)> done) {
    auto finish = [done = std::move(done)](AudioImportResult result) {
        if (done) done(result);
    };
    ProjectSession& session = model_.session();
    std::optional<OpenProjectToken> token = session.openProjectToken();
    if (!token) {
        finish({});
        return nullptr;
    }
    const fs::path package = token->packageURL;

    // A negative start or one that is not a number starts the track at 0; a
    // start that cannot be stored is refused before anything is copied.
    double start = (std::isnan(startTime) || startTime < 0) ? 0 : startTime;
    std::optional<MediaTime> startAt = std::isfinite(start) ? at600(start) : std::nullopt;
    if (!startAt) {
        model_.fail("The start time of the new track is not a usable number of seconds.");
        finish({});
        return nullptr;
    }

    std::string relative = copiedAudioRelativePath(role, source);
    fs::path folder, destination;
    try {
        folder = ProjectPackageStore::resolve(audioFolder, package);
        destination = ProjectPackageStore::resolve(relative, package);
    } catch (const std::exception& error) {
        model_.fail(error);
        finish({});
        return nullptr;
    }
    std::shared_ptr<const TemporaryFileClaim> claim = claimImportCopy(folder, destination.extension().string());
    fs::path temporary = claim->file();

    // A file name is bytes; the project file holds UTF-8, so bytes that are
    // not become U+FFFD rather than making every later save fail.
    std::string name =
        displayName && !isBlank(*displayName) ? *displayName : QString::fromUtf8(source.stem().string()).toStdString();

    StudioJob* job = model_.startJob<std::shared_ptr<CopiedAudio>>(
        "Importing " + source.filename().string() + "…", JobScope::openProject,
        [source, package, folder, temporary, claim, beforeMove = beforeMoveHook_](std::stop_token stop,
                                                                                  const JobProgress& progress) {
            validatedAudioDuration(source);
            // Marked before anything is made, so that the next open can undo
            // or finish an import that is cut off.
            ImportMarker marker(folder, temporary, package);
            // Only the missing folders inside the package are made: a package
            // deleted meanwhile is a failure, never made again.
            CreatedFolders created(ProjectPackageStore::createFoldersInside(folder, package));
            // The folder may have been swapped for a link since it was
            // resolved: the copy goes only where the safe-path rule allows.
            ProjectPackageStore::resolve(audioFolder, package);
            // Removes its own partial copy on a failure or a stop; from here
            // on the copy belongs to `copied`, which removes it unless it is
            // moved into place, whatever ends the import.
            std::string sha256 = FilmingActions::copyAndHash(source, temporary, stop, &progress);
            auto copied = std::make_shared<CopiedAudio>(CopiedAudio{
                std::move(marker), std::move(created), ImportedCopy(temporary, claim), MediaTime(), 0, sha256});
            copied->byteCount = fs::file_size(temporary);
            // The copy is what the track will play: measure it, not the
            // source, which may have changed meanwhile.
            copied->duration = *at600(validatedAudioDuration(temporary));
            throwIfCancelled(stop);
            if (beforeMove) beforeMove();
            return copied;
        },
        [this, source, role, name, deleteSourceAfterImport, linkedShotID, startAt, relative, package,
         finish](const std::shared_ptr<CopiedAudio>& copied) {
            ProjectSession& session = model_.session();
            ProjectAudioTrack track(Uuid::random(), role, Text(name), Text(relative), copied->duration, *startAt,
                                    role == ProjectAudioRole::voiceOver ? voiceOverVolume : musicVolume, false,
                                    role == ProjectAudioRole::music,
                                    role == ProjectAudioRole::music ? musicFadeInSeconds : 0,
                                    role == ProjectAudioRole::music ? musicFadeOutSeconds : 0, firstRecord(role),
                                    std::nullopt, std::nullopt, std::vector<ClipCut>{}, linkedShotID);
            try {
                fs::path destination = ProjectPackageStore::resolve(relative, package);
                // Cut off from here on, the track is added by the next open:
                // the marker knows the whole copy and the track.
                copied->marker.recordFinishedCopy(destination, copied->byteCount, copied->sha256, std::nullopt, track);
                copied->copy.moveTo(destination);
                copied->folders.keep();
            } catch (const std::exception& error) {
                model_.fail(error);
                finish({});
                return;
            }
            session.mutateProject([&](ProductionProject& project) { project.audioTracks.push_back(track); });
            model_.showStatus(role == ProjectAudioRole::voiceOver ? "Added the voice-over to this edit."
                                                                  : "Added music to this edit.");
            AudioImportResult result;
            result.added = true;
            result.trackID = track.id;
            result.saved = session.save(false);
            // The track is in the project now: a failed write is tried
            // again by the next save.
            copied->marker.remove();
            // The source goes only once the package records the track.
            if (result.saved && deleteSourceAfterImport) removeQuietly(source);
            finish(result);
        });
    // A copy still on its way when the job ends is removed by its owner once
    // the work lets go of it.
    job->setFailureHandler([this, token, finish](const std::string& message) {
        if (model_.session().isStillOpen(*token)) model_.fail(message);
        finish({});
    });
    job->setCancellationHandler([finish] { finish({}); });
    return job;
}

void SoundtrackActions::setBeforeMoveHook(std::function<void()> hook) { beforeMoveHook_ = std::move(hook); }

// --- Tracks ------------------------------------------------------------------------------

std::optional<std::size_t> SoundtrackActions::trackIndex(const Uuid& id) const {
    const auto& tracks = model_.session().project().audioTracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].id == id) return i;
    }
    return std::nullopt;
}

void SoundtrackActions::removeAudioTrack(const Uuid& id) {
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    ProjectSession& session = model_.session();
    std::string name = session.project().audioTracks[*index].displayName.str();
    session.mutateProject([&](ProductionProject& project) {
        std::erase_if(project.audioTracks, [&](const ProjectAudioTrack& t) { return t.id == id; });
    });
    model_.showStatus("Removed " + name + " from the edit. Its local source file was preserved.");
    session.save(false);
}

std::optional<fs::path> SoundtrackActions::audioURL(const ProjectAudioTrack& track) const {
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package) return std::nullopt;
    try {
        return ProjectPackageStore::resolve(track.relativePath.str(), *package);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SoundtrackActions::setAudioStartTime(const Uuid& id, double seconds) {
    if (std::isinf(seconds) && seconds > 0) return;
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    std::optional<MediaTime> start = at600((std::isnan(seconds) || seconds < 0) ? 0 : seconds);
    if (!start) return;
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& project) { project.audioTracks[i].startTime = *start; });
}

void SoundtrackActions::setAudioVolume(const Uuid& id, double volume) {
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    double value = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0);
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& project) { project.audioTracks[i].volume = value; });
}

void SoundtrackActions::setAudioMuted(const Uuid& id, bool isMuted) {
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& project) { project.audioTracks[i].isMuted = isMuted; });
    model_.session().save(false);
}

void SoundtrackActions::setAudioLooping(const Uuid& id, bool loopToFit) {
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& project) { project.audioTracks[i].loopToFit = loopToFit; });
    model_.session().save(false);
}

namespace {

// The used part of a track's file in seconds, from its stored trims and
// length; nothing when the project file holds values no edit can work with.
struct TrackSpan {
    double lower = 0;
    double upper = 0;
    double duration = 0;
};

std::optional<TrackSpan> usableSpan(const ProjectAudioTrack& track) {
    TrackSpan span;
    span.duration = track.duration.seconds();
    span.lower = track.trimIn ? track.trimIn->seconds() : 0;
    span.upper = track.trimOut ? track.trimOut->seconds() : span.duration;
    bool finite = std::isfinite(span.duration) && std::isfinite(span.lower) && std::isfinite(span.upper);
    if (!finite || span.duration <= 0 || !at600(span.duration)) return std::nullopt;
    return span;
}

std::string unusableLength(const ProjectAudioTrack& track) {
    return "The length of “" + track.displayName.str() +
           "” in the project file is not usable, so it cannot be trimmed or cut. Remove the track and import it "
           "again.";
}

}  // namespace

void SoundtrackActions::addAudioCut(const Uuid& id, double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    ProjectSession& session = model_.session();
    const ProjectAudioTrack& track = session.project().audioTracks[*index];
    std::optional<TrackSpan> span = usableSpan(track);
    if (!span) {
        model_.fail(unusableLength(track));
        return;
    }
    double from = std::max(span->lower, std::min(start, end));
    double to = std::min(std::max(start, end), span->upper);
    if (!(to - from >= minimumSpanSeconds)) return;
    std::optional<MediaTime> cutStart = at600(from), cutEnd = at600(to);
    if (!cutStart || !cutEnd) return;
    ClipCut cut{Uuid::random(), *cutStart, *cutEnd};
    std::size_t i = *index;
    session.mutateProject([&](ProductionProject& project) {
        std::vector<ClipCut> cuts = project.audioTracks[i].cuts.value_or(std::vector<ClipCut>{});
        cuts.push_back(cut);
        std::stable_sort(cuts.begin(), cuts.end(),
                         [](const ClipCut& a, const ClipCut& b) { return a.start.seconds() < b.start.seconds(); });
        project.audioTracks[i].cuts = std::move(cuts);
    });
    session.save(false);
}

void SoundtrackActions::removeAudioCut(const Uuid& trackID, const Uuid& cutID) {
    std::optional<std::size_t> index = trackIndex(trackID);
    if (!index) return;
    ProjectSession& session = model_.session();
    std::size_t i = *index;
    if (session.project().audioTracks[i].cuts) {
        session.mutateProject([&](ProductionProject& project) {
            std::erase_if(*project.audioTracks[i].cuts, [&](const ClipCut& c) { return c.id == cutID; });
        });
    }
    session.save(false);
}

void SoundtrackActions::setAudioTrim(const Uuid& id, std::optional<double> trimIn, std::optional<double> trimOut) {
    if ((trimIn && std::isinf(*trimIn)) || (trimOut && std::isinf(*trimOut))) return;
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    ProjectSession& session = model_.session();
    const ProjectAudioTrack& track = session.project().audioTracks[*index];
    std::optional<TrackSpan> span = usableSpan(track);
    if (!span) {
        model_.fail(unusableLength(track));
        return;
    }
    double requestedIn = trimIn ? (std::isnan(*trimIn) ? 0 : *trimIn) : span->lower;
    double requestedOut = trimOut ? (std::isnan(*trimOut) ? 0 : *trimOut) : span->upper;
    double newIn = std::max(0.0, std::min(span->upper - minimumSpanSeconds, requestedIn));
    double newOut = std::min(std::max(requestedOut, newIn + minimumSpanSeconds), span->duration);
    std::optional<MediaTime> in = at600(newIn), out = at600(newOut);
    if (!in || !out) return;
    std::size_t i = *index;
    session.mutateProject([&](ProductionProject& project) {
        ProjectAudioTrack& t = project.audioTracks[i];
        t.trimIn = *in;
        t.trimOut = *out;
        std::vector<ClipCut> kept;
        for (const ClipCut& cut : t.cuts.value_or(std::vector<ClipCut>{})) {
            if (cut.end.seconds() > newIn && cut.start.seconds() < newOut) kept.push_back(cut);
        }
        t.cuts = std::move(kept);
    });
}

void SoundtrackActions::setAudioFade(const Uuid& id, std::optional<double> fadeIn, std::optional<double> fadeOut) {
    if ((fadeIn && std::isinf(*fadeIn) && *fadeIn > 0) || (fadeOut && std::isinf(*fadeOut) && *fadeOut > 0)) return;
    std::optional<std::size_t> index = trackIndex(id);
    if (!index) return;
    auto bounded = [](double seconds) { return (std::isnan(seconds) || seconds < 0) ? 0.0 : seconds; };
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& project) {
        ProjectAudioTrack& t = project.audioTracks[i];
        if (fadeIn) t.fadeInSeconds = bounded(*fadeIn);
        if (fadeOut) t.fadeOutSeconds = bounded(*fadeOut);
    });
}

}  // namespace ovenquill

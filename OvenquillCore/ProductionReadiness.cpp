/*
 * Finds what would stop or spoil a recording or an export and gathers it as issues with a
 * severity. Each of the three checks fills its own IssueList and hands over the report at the end,
 * so one run shows as many problems as it can; a check ends early only when it has no package or
 * folder to look at. Questions about write access and free space go through the
 * ReadinessFileSystem passed in, while the existence and size of files are read from the disk
 * directly. The checks share no changing state, and a caller that wants to refuse an action can
 * wrap the report in a ReadinessError.
 */
#include "OvenquillCore/ProductionReadiness.h"

#include "OvenquillCore/Project.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace ovenquill {

namespace fs = std::filesystem;

// --- Report --------------------------------------------------------------------

std::vector<ReadinessIssue> ReadinessReport::blockers() const {
    // Copies the issues in the order they were found, so the result stays valid after the report
    // is gone.
    std::vector<ReadinessIssue> out;
    for (const auto& i : issues) {
        if (i.severity == ReadinessSeverity::blocking) out.push_back(i);
    }
    return out;
}

std::vector<ReadinessIssue> ReadinessReport::warnings() const {
    std::vector<ReadinessIssue> out;
    for (const auto& i : issues) {
        if (i.severity == ReadinessSeverity::warning) out.push_back(i);
    }
    return out;
}

bool ReadinessReport::isReady() const {
    for (const auto& i : issues) {
        if (i.severity == ReadinessSeverity::blocking) return false;
    }
    return true;
}

namespace {

// Puts the line break before every line but the first, so the text has no trailing break. A report
// with only warnings leaves the text empty and gets the fallback sentence.
std::string describe(const ReadinessReport& report) {
    std::string text;
    for (const auto& issue : report.blockers()) {
        if (!text.empty()) text += "\n";
        text += issue.title.str() + ": " + issue.guidance.str();
    }
    return text.empty() ? "The production check did not complete." : text;
}

}  // namespace

// The base class is initialised before report_, so describe reads the report while it is still
// whole and the move happens afterwards.
ReadinessError::ReadinessError(ReadinessReport report)
    : std::runtime_error(describe(report)), report_(std::move(report)) {}

// --- File system ---------------------------------------------------------------

bool ReadinessFileSystem::isWritable(const fs::path& path) const { return ::access(path.c_str(), W_OK) == 0; }

std::optional<int64_t> ReadinessFileSystem::availableCapacity(const fs::path& path) const {
    return ProductionReadiness::availableCapacity(path);
}

// The instance is created on the first call, once even with several threads, and lives until the
// program ends, so the reference can serve as a default argument.
const ReadinessFileSystem& ReadinessFileSystem::standard() {
    static const ReadinessFileSystem instance;
    return instance;
}

std::optional<int64_t> ProductionReadiness::availableCapacity(const fs::path& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    // Block counts from statvfs are in units of f_frsize; f_bsize stands in when that is reported
    // as 0.
    unsigned long long blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
    // f_bavail counts the blocks open to unprivileged users, which can be fewer than all free
    // blocks.
    unsigned long long blocks = st.f_bavail;
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<int64_t>::max());
    // Dividing first finds an overflow without causing one, and the test for 0 protects the
    // division. With 4096-byte blocks, up to 2,251,799,813,685,247 blocks are multiplied out; one
    // more returns the largest int64_t.
    if (blockSize != 0 && blocks > largest / blockSize) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(blocks * blockSize);
}

// --- Checks --------------------------------------------------------------------

namespace {

using Severity = ReadinessSeverity;

ReadinessIssue issue(std::string code, Severity severity, std::string title, std::string guidance) {
    return ReadinessIssue{std::move(code), severity, Text(std::move(title)), Text(std::move(guidance))};
}

// Collects issues; a code already reported is not added again, so that codes
// stay unique within a report.
class IssueList {
public:
    // The first issue with a code wins. Two edit decisions that use the same take with a missing
    // file therefore give one issue, because its code ends in the take's id. The set copies the
    // code before the issue is moved.
    void add(ReadinessIssue i) {
        if (codes_.insert(i.code).second) report_.issues.push_back(std::move(i));
    }
    // Moves the report out, so call it once, as the last step.
    ReadinessReport take() { return std::move(report_); }

private:
    ReadinessReport report_;
    std::set<std::string> codes_;
};

// Adds at most one issue, since write access is asked only of an existing directory. The
// error_code form of status reports a failed lookup without throwing, and that counts as a missing
// package.
void checkPackage(const fs::path& package, const ReadinessFileSystem& fileManager, IssueList& issues) {
    std::error_code ec;
    if (!fs::is_directory(fs::status(package, ec))) {
        issues.add(issue("project.package.missing", Severity::blocking, "Project package is unavailable",
                         "Reconnect its drive or reopen the project before continuing."));
    } else if (!fileManager.isWritable(package)) {
        issues.add(issue("project.package.readonly", Severity::blocking, "Project package is read-only",
                         "Move it to a writable drive or adjust its permissions."));
    }
}

std::optional<int64_t> capacity(std::optional<int64_t> given, const fs::path& folder,
                                const ReadinessFileSystem& fileManager) {
    // A given value wins even when it is 0; the file system is asked only when none was given. The
    // result can still be absent, and the callers then skip their disk check.
    return given ? given : fileManager.availableCapacity(folder);
}

struct FileFacts {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    int64_t size = 0;  // 0 when it cannot be read
};

FileFacts inspect(const fs::path& file) {
    FileFacts facts;
    struct stat st {};
    // stat follows symbolic links, so the facts describe the target. Any failure, such as a
    // missing file or a folder that may not be searched, leaves the defaults, which read as a file
    // that does not exist.
    if (::stat(file.c_str(), &st) != 0) return facts;
    facts.exists = true;
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.isRegular = S_ISREG(st.st_mode);
    facts.size = st.st_size;
    return facts;
}

// The package-relative path resolved, or nothing when the safe-path rule
// refuses it (also when it leads out of the package through a link).
std::optional<fs::path> resolved(const std::string& relativePath, const fs::path& package) {
    // Turns a refusal into an empty result, so that the caller can report one take or track and go
    // on with the next.
    try {
        return ProjectPackageStore::resolve(relativePath, package);
    } catch (const PackagePathError&) {
        return std::nullopt;
    }
}

}  // namespace

// Only an absent package path ends the check early. A package that is missing on disk or read-only
// is reported together with the shot and disk problems.
ReadinessReport ProductionReadiness::capture(const std::optional<fs::path>& projectURL,
                                             const std::optional<Shot>& selectedShot,
                                             std::optional<int64_t> availableCapacityBytes,
                                             const ReadinessFileSystem& fileManager) {
    IssueList issues;
    if (!projectURL) {
        issues.add(issue("capture.project.unsaved", Severity::blocking, "Create or open a project",
                         "Recordings need a local project package so originals can be saved safely."));
        return issues.take();
    }
    checkPackage(*projectURL, fileManager, issues);
    if (!selectedShot) {
        issues.add(issue("capture.shot.missing", Severity::blocking, "Choose a shot",
                         "Select the shot that this take belongs to."));
    }
    // Unknown free space raises no issue. With 1 GiB free the first test fails and the second
    // holds, which gives the warning; exactly 512 MiB also only warns, and exactly 2 GiB gives
    // nothing.
    if (auto free = capacity(availableCapacityBytes, *projectURL, fileManager)) {
        if (*free < minimumCaptureCapacityBytes) {
            issues.add(issue("capture.disk.blocking", Severity::blocking, "Not enough free space",
                             "Free at least 512 MB on the project drive before recording."));
        } else if (*free < recommendedCaptureCapacityBytes) {
            issues.add(issue("capture.disk.warning", Severity::warning, "Free space is running low",
                             "Less than 2 GB is available on the project drive; a longer shoot may stop early."));
        }
    }
    return issues.take();
}

// Looks at the project's own settings first, then each edit decision with its take and file, then
// the audible audio tracks, the shots left out and the space on the package's drive. Codes that
// concern one decision, take or track end in its id, so several of them can be reported side by
// side.
ReadinessReport ProductionReadiness::exportProject(const ProductionProject& project,
                                                   const std::optional<fs::path>& projectURL, bool presetAvailable,
                                                   std::optional<int64_t> availableCapacityBytes,
                                                   const ReadinessFileSystem& fileManager) {
    IssueList issues;
    if (!projectURL) {
        issues.add(issue("export.project.unsaved", Severity::blocking, "Create or open a project",
                         "The publishing pack must be rendered from a saved local project."));
        return issues.take();
    }
    const fs::path& package = *projectURL;
    checkPackage(package, fileManager, issues);

    if (!presetAvailable) {
        issues.add(issue("export.preset.missing", Severity::blocking, "Choose an available style",
                         "The selected preset is unavailable, so the video cannot be styled reproducibly."));
    }
    const Recipe& recipe = project.recipe;
    if (trimmed(recipe.title.str()).empty()) {
        issues.add(issue("export.recipe.title", Severity::blocking, "Add a recipe title",
                         "The title is required for the video, webpage and metadata."));
    }
    if (trimmed(recipe.slug.str()).empty()) {
        issues.add(issue("export.recipe.slug", Severity::blocking, "Add a recipe slug",
                         "Regenerate the slug in Recipe Outline before exporting."));
    }
    {
        // A personal-reference import is never published, whatever its source;
        // a webpage import also needs a declaration at all.
        const RecipeProvenance& provenance = recipe.provenance;
        // An absent basis never equals personalReferenceOnly, so this is false without a
        // declaration. The second condition is what blocks a webpage import with no basis; other
        // kinds of import pass without one.
        bool personalReference = provenance.rightsBasis == ImportRightsBasis::personalReferenceOnly;
        bool undeclaredWebpage = provenance.kind == ImportSourceKind::webpage && !provenance.rightsBasis;
        if (personalReference || undeclaredWebpage) {
            issues.add(issue("export.recipe.import-rights", Severity::blocking,
                             "Confirm rights for the imported recipe",
                             "Publishing is disabled for personal-reference imports. Confirm ownership or permission "
                             "in Recipe Details before exporting."));
        }
    }
    if (project.editDecisions.empty()) {
        issues.add(issue("export.clips.empty", Severity::blocking, "Select at least one take",
                         "Record a take and select it in Review & Trim."));
    }
    if (project.exportSettings.videoAspects.empty()) {
        issues.add(issue("export.formats.empty", Severity::blocking, "Choose a video format",
                         "Select at least one social-video format in Publishing."));
    }

    // The pointers refer to elements of project.takes, which must not change while the map is in
    // use. If two takes share an id, the later one is used.
    std::unordered_map<Uuid, const Take*> takes;
    for (const Take& take : project.takes) takes[take.id] = &take;

    std::unordered_set<Uuid> coveredShots;
    for (const EditDecision& decision : project.editDecisions) {
        // The shot counts as covered before its take is looked up. A decision with a missing take
        // thus gives a blocking issue and is not also counted among the omitted shots below.
        coveredShots.insert(decision.shotID);
        auto found = takes.find(decision.selectedTakeID);
        if (found == takes.end()) {
            issues.add(issue("export.take.reference." + decision.id.toString(), Severity::blocking,
                             "A selected take is missing",
                             "Choose another take for the affected shot in Review & Trim."));
            // Without the take there is no duration or media path to check.
            continue;
        }
        const Take& take = *found->second;
        double in = decision.trimIn.seconds();
        double out = decision.trimOut.seconds();
        double duration = take.duration.seconds();
        // Tested separately because comparisons with a value that is not a number are false, so
        // such a time would pass all the range tests on the next line.
        bool finite = std::isfinite(in) && std::isfinite(out) && std::isfinite(duration);
        // For a take of 10 seconds, in 2 and out 5 pass, and an out point of exactly 10 is
        // allowed. In 2 and out 2.04 fail because 0.04 is under the 0.05 second minimum, and out
        // 10.5 fails because it lies past the end.
        if (!finite || in < 0 || out - in < 0.05 || out > duration) {
            issues.add(issue("export.trim.invalid." + decision.id.toString(), Severity::blocking,
                             "A clip has invalid trim points", "Reset its in and out points in Review & Trim."));
        }
        // Runs even when the trim points were refused, so one clip can report both a trim and a
        // media problem.
        std::optional<fs::path> media = resolved(take.relativeMediaPath.str(), package);
        if (!media) {
            issues.add(issue("export.media.path." + take.id.toString(), Severity::blocking, "A media path is unsafe",
                             "Select a valid take stored inside the project package."));
            continue;
        }
        FileFacts facts = inspect(*media);
        if (!facts.exists || facts.isDirectory || facts.size == 0) {
            issues.add(
                issue("export.media.missing." + take.id.toString(), Severity::blocking, "Selected media is unavailable",
                      "Restore the original file for " + take.relativeMediaPath.str() + ", or select another take."));
        }
    }

    for (const ProjectAudioTrack& track : project.audioTracks) {
        // A track that will not be heard is skipped entirely, including its file and licence
        // checks. The negated test also skips a volume that is not a number.
        if (track.isMuted || !(track.volume > 0)) continue;
        std::optional<fs::path> audio = resolved(track.relativePath.str(), package);
        if (!audio) {
            issues.add(issue("export.audio.path." + track.id.toString(), Severity::blocking, "An audio path is unsafe",
                             "Remove the affected audio track and import it again."));
        } else {
            FileFacts facts = inspect(*audio);
            // A file that does not exist also fails here, since isRegular stays false when stat
            // fails.
            if (!facts.isRegular || facts.size == 0) {
                issues.add(issue(
                    "export.audio.missing." + track.id.toString(), Severity::blocking, "Added audio is unavailable",
                    "Restore " + track.displayName.str() + " inside the project or remove it from the edit."));
            }
        }
        // Values no edit of the studio makes: a project file written
        // elsewhere. The soundtrack's own setters put them right.
        double start = track.startTime.seconds();
        // The volume is known to be above 0 at this point, so only its upper limit is left to
        // test; 1 is allowed and infinity is not.
        bool settingsValid = std::isfinite(start) && start >= 0 && track.volume <= 1 &&
                             std::isfinite(track.fadeInSeconds) && track.fadeInSeconds >= 0 &&
                             std::isfinite(track.fadeOutSeconds) && track.fadeOutSeconds >= 0;
        if (!settingsValid) {
            issues.add(issue("export.audio.settings." + track.id.toString(), Severity::blocking,
                             "An audio track has invalid settings",
                             "Set the start, volume and fades of " + track.displayName.str() +
                                 " again in the soundtrack, or remove it from the edit."));
        }
        // A track with no licence record and one whose record has an unknown basis are treated
        // alike. For music this only warns, so it does not hold back the export.
        bool licensed = track.licenseRecord && track.licenseRecord->basis != AudioLicenseBasis::unknown;
        if (track.role == ProjectAudioRole::music && !licensed) {
            issues.add(issue("export.audio.license." + track.id.toString(), Severity::warning,
                             "Music licence is not confirmed",
                             "Record the provider and licence for " + track.displayName.str() + " before publishing."));
        }
    }

    // Goes by the shots of the plan, so a decision for a shot that is no longer in the plan does
    // not affect the count.
    int64_t uncovered = 0;
    for (const Shot& shot : project.shotPlan.shots) {
        if (!coveredShots.contains(shot.id)) ++uncovered;
    }
    // With no decisions at all, export.clips.empty already blocks the export and this warning
    // would add nothing. A plan of five shots with decisions for three of them reads "2 shots will
    // be omitted"; with four it reads "1 shot will be omitted".
    if (uncovered > 0 && !project.editDecisions.empty()) {
        issues.add(issue("export.shots.incomplete", Severity::warning,
                         std::to_string(uncovered) + (uncovered == 1 ? " shot" : " shots") + " will be omitted",
                         "The pack can still render, but only shots with a selected take will appear."));
    }

    // Concerns the drive that holds the package, so low space is only a warning here. The drive
    // that receives the pack is judged by exportDestination, where low space blocks.
    if (auto free = capacity(availableCapacityBytes, package, fileManager)) {
        if (*free < minimumProjectSaveCapacityBytes) {
            issues.add(issue("export.project.disk.warning", Severity::warning, "Project drive is nearly full",
                             "Rendering can continue to another drive, but free space soon so project saves remain "
                             "reliable."));
        }
    }
    return issues.take();
}

// Stops at a missing folder because write access and free space mean nothing without one. A
// read-only folder does not stop it, so that problem and a full drive can be reported together.
ReadinessReport ProductionReadiness::exportDestination(const fs::path& destination,
                                                       std::optional<int64_t> availableCapacityBytes,
                                                       const ReadinessFileSystem& fileManager) {
    IssueList issues;
    std::error_code ec;
    if (!fs::is_directory(fs::status(destination, ec))) {
        issues.add(issue("export.destination.missing", Severity::blocking, "Export folder is unavailable",
                         "Choose an existing local folder."));
        return issues.take();
    }
    if (!fileManager.isWritable(destination)) {
        issues.add(issue("export.destination.readonly", Severity::blocking, "Export folder is read-only",
                         "Choose a folder where Ovenquill can create the publishing pack."));
    }
    if (auto free = capacity(availableCapacityBytes, destination, fileManager)) {
        // Exactly 1 GiB is enough, and unknown free space does not block.
        if (*free < minimumExportCapacityBytes) {
            issues.add(issue("export.destination.disk", Severity::blocking, "Not enough export space",
                             "Free at least 1 GB on the destination drive or choose another folder."));
        }
    }
    return issues.take();
}

}  // namespace ovenquill

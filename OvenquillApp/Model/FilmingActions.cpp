// The filming plan, each shot's camera and framing, and the names of take
// files.

#include "OvenquillApp/Model/FilmingActions.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Slugifier.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <system_error>
#include <unordered_set>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Edits the shots of the open project and works out where their take files go. Plan edits check
// that the shot exists and then change the project inside the session's mutateProject; some save
// at once, while others leave the new state unsaved. Take naming runs the other way and reads the
// project without changing it: a shot's position and title give its folder, its number of takes
// gives the first number to try, and the disk decides which name is free. The shot's id links the
// two halves, because takes, timeline slots and edit decisions refer to a shot by it.
std::string counted(int64_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// The format must hold exactly one %lld, which is why the number is cast to long long. The result
// is cut at 63 characters. With "%03lld", 7 becomes "007" and 1234 stays "1234", since the width
// is only a minimum.
std::string formatted(const char* format, int64_t number) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(number));
    return buffer;
}

// Whether a regular file (not a folder or anything else) lies at the path;
// a path the package store refuses has none.
std::optional<fs::path> existingPackageFile(std::string_view relativePath, const fs::path& package) {
    // resolve throws for a path it refuses. The catch turns that into an empty result, so
    // shotReferenceImageURL can go on to its next candidate picture.
    try {
        fs::path resolved = ProjectPackageStore::resolve(relativePath, package);
        std::error_code ec;
        if (fs::is_regular_file(resolved, ec)) return resolved;
    } catch (const std::exception&) {}
    return std::nullopt;
}

}  // namespace

// The pointer leads into the project passed in and is valid only while its shot list stays
// unchanged. Callers that first search a copy must therefore search again inside mutateProject;
// writing through the first pointer would change only the copy.
Shot* FilmingActions::findShot(ProductionProject& project, const Uuid& id) const {
    for (Shot& shot : project.shotPlan.shots) {
        if (shot.id == id) return &shot;
    }
    return nullptr;
}

// --- The filming plan ----------------------------------------------------------

Shot FilmingActions::newCustomShot() {
    Shot shot;
    shot.id = Uuid::random();
    // A custom shot has none of the four roles that rebuildShotPlan matches, so a rebuild drops a
    // shot added by hand.
    shot.purpose = ShotPurpose::custom;
    shot.title = "New shot";
    shot.prompt = "Describe what to capture.";
    shot.framing = Framing::closeUp;
    shot.orientation = CaptureOrientation::adaptable;
    shot.camera = CameraIntent{};
    shot.audio = AudioIntent{AudioMode::naturalSound, std::nullopt};
    shot.estimatedDurationSeconds = 4;
    return shot;
}

void FilmingActions::syncShotPlanWithRecipe() {
    ShotPlanSyncResult result;
    ProjectSession& session = model_.session();
    // The counts are written to a local from inside the change and read right after it, so the
    // change has to run before mutateProject returns.
    session.mutateProject([&](ProductionProject& project) { result = project.shotPlan.sync(project.recipe); });
    std::vector<std::string> phrases;
    if (result.added > 0) phrases.push_back("added " + counted(result.added, "new shot"));
    if (result.updated > 0) phrases.push_back("updated " + counted(result.updated, "linked field"));
    if (result.orphaned > 0) {
        phrases.push_back("flagged " + counted(result.orphaned, "removed recipe step") + " for review");
    }
    if (phrases.empty()) {
        model_.showStatus("The filming plan already matches the recipe.");
    } else {
        std::string text = "Synced with recipe: ";
        // The separator goes before every phrase but the first. Two added shots and one updated
        // field give "Synced with recipe: added 2 new shots, updated 1 linked field."
        for (std::size_t i = 0; i < phrases.size(); ++i) text += (i ? ", " : "") + phrases[i];
        model_.showStatus(text + ".");
    }
    // This also runs when the plan already matched the recipe.
    session.save(false);
}

// Only the id passes from an old shot to its new one. Title, prompt, framing and camera come from
// the fresh seed, so edits made to them in the old plan are lost. The takes themselves are not
// touched, even those of shots that are gone.
void FilmingActions::rebuildShotPlan() {
    model_.session().mutateProject([](ProductionProject& project) {
        ShotPlan seeded = ShotPlan::seeded(project.recipe);
        std::unordered_set<std::string> reused;
        // A fresh shot with a method step matches on that step alone, whatever its purpose. One
        // without a step needs an old shot that also has none and shares its purpose, which must
        // be one of the four listed.
        auto matches = [](const Shot& old, const Shot& fresh) {
            if (fresh.instructionStepID) return old.instructionStepID == fresh.instructionStepID;
            if (old.instructionStepID || old.purpose != fresh.purpose) return false;
            return fresh.purpose == ShotPurpose::hook || fresh.purpose == ShotPurpose::ingredients ||
                   fresh.purpose == ShotPurpose::hero || fresh.purpose == ShotPurpose::callToAction;
        };
        for (Shot& fresh : seeded.shots) {
            for (const Shot& old : project.shotPlan.shots) {
                // Each old id is given out once. Without this test two fresh shots of the same
                // step could end up with the same id, and their takes could not be told apart.
                if (reused.contains(old.id.toString()) || !matches(old, fresh)) continue;
                fresh.id = old.id;
                reused.insert(old.id.toString());
                break;
            }
        }
        project.shotPlan = std::move(seeded);
        // An id counts as gone when no fresh shot took it over, so this must wait until the
        // matching loop has filled the set.
        auto gone = [&](const Uuid& id) { return !reused.contains(id.toString()); };
        std::erase_if(project.timelineSlotShotIDs, gone);
        std::erase_if(project.editDecisions, [&](const EditDecision& d) { return gone(d.shotID); });
    });
    model_.showStatus("Rebuilt the shot plan from the edited recipe.");
}

void FilmingActions::addShot() {
    model_.session().mutateProject(
        [](ProductionProject& project) { project.shotPlan.shots.push_back(newCustomShot()); });
}

// Exchanges two shots and leaves those between them in place: with A B C D, moving A by 2 gives C
// B A D. Positions are part of the take folder names, so later takes of both shots go to
// differently numbered folders.
void FilmingActions::moveShot(const Uuid& id, int offset) {
    const auto& shots = model_.session().project().shotPlan.shots;
    auto found = std::find_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.id == id; });
    if (found == shots.end()) return;
    int64_t i = found - shots.begin();
    // Signed arithmetic lets a move above the first shot show up as a negative index, which the
    // next test turns into no change.
    int64_t j = i + offset;
    if (j < 0 || j >= static_cast<int64_t>(shots.size())) return;
    model_.session().mutateProject([i, j](ProductionProject& project) {
        std::swap(project.shotPlan.shots[static_cast<std::size_t>(i)],
                  project.shotPlan.shots[static_cast<std::size_t>(j)]);
    });
}

void FilmingActions::keepShotAsCustom(const Uuid& id) {
    ProjectSession& session = model_.session();
    ProductionProject copy = session.project();
    if (!findShot(copy, id)) return;
    session.mutateProject([&](ProductionProject& project) {
        Shot* shot = findShot(project, id);
        // Without a step id isOrphanedRecipeShot answers false for the shot. The id stays the
        // same, so its takes remain linked.
        shot->instructionStepID.reset();
        shot->purpose = ShotPurpose::custom;
    });
    model_.showStatus("Kept the unlinked shot as a custom filming shot.");
    session.save(false);
}

// --- A shot's setup -----------------------------------------------------------------

void FilmingActions::updateShot(const Uuid& id, const std::function<void(Shot&)>& change) {
    ProjectSession& session = model_.session();
    const std::vector<Shot>& shots = session.project().shotPlan.shots;
    // An unknown id returns before mutateProject, so the session is not asked to run a change that
    // does nothing.
    if (std::none_of(shots.begin(), shots.end(), [&](const Shot& shot) { return shot.id == id; })) return;
    session.mutateProject([&](ProductionProject& project) {
        for (Shot& shot : project.shotPlan.shots) {
            if (shot.id == id) change(shot);
        }
    });
}

void FilmingActions::setShotTitle(const Uuid& id, const std::string& title) {
    updateShot(id, [&](Shot& shot) { shot.title = Text(title); });
}

void FilmingActions::setShotPrompt(const Uuid& id, const std::string& prompt) {
    updateShot(id, [&](Shot& shot) { shot.prompt = Text(prompt); });
}

void FilmingActions::setShotFraming(const Uuid& id, Framing framing) {
    updateShot(id, [&](Shot& shot) { shot.framing = framing; });
}

void FilmingActions::setShotOrientation(const Uuid& id, CaptureOrientation orientation) {
    updateShot(id, [&](Shot& shot) { shot.orientation = orientation; });
}

void FilmingActions::setShotAudioMode(const Uuid& id, AudioMode mode) {
    updateShot(id, [&](Shot& shot) { shot.audio.mode = mode; });
}

void FilmingActions::setShotEstimatedDuration(const Uuid& id, double seconds) {
    updateShot(id, [&](Shot& shot) { shot.estimatedDurationSeconds = seconds; });
}

void FilmingActions::setShotNotes(const Uuid& id, const std::string& notes) {
    updateShot(id, [&](Shot& shot) {
        // Clearing the field keeps "no notes" as a single state, which captureContext then copies
        // as absent notes.
        if (notes.empty()) {
            shot.notes.reset();
        } else {
            shot.notes = Text(notes);
        }
    });
}

void FilmingActions::removeShot(const Uuid& id) {
    ProjectSession& session = model_.session();
    const ProductionProject& current = session.project();
    // The id is also looked for in the timeline slots and edit decisions, so references to a shot
    // that has already left the plan can still be cleared. Takes of the shot stay in the project.
    bool known = std::any_of(current.shotPlan.shots.begin(), current.shotPlan.shots.end(),
                             [&](const Shot& s) { return s.id == id; }) ||
                 std::find(current.timelineSlotShotIDs.begin(), current.timelineSlotShotIDs.end(), id) !=
                     current.timelineSlotShotIDs.end() ||
                 std::any_of(current.editDecisions.begin(), current.editDecisions.end(),
                             [&](const EditDecision& d) { return d.shotID == id; });
    if (!known) return;
    session.mutateProject([&](ProductionProject& project) {
        std::erase_if(project.shotPlan.shots, [&](const Shot& s) { return s.id == id; });
        std::erase(project.timelineSlotShotIDs, id);
        std::erase_if(project.editDecisions, [&](const EditDecision& d) { return d.shotID == id; });
    });
}

bool FilmingActions::isOrphanedRecipeShot(const Shot& shot) const {
    // A shot that never had a step, or was kept as custom, is not an orphan.
    if (!shot.instructionStepID) return false;
    for (const InstructionStep& step : model_.session().project().recipe.steps()) {
        if (step.id == *shot.instructionStepID) return false;
    }
    return true;
}

std::optional<fs::path> FilmingActions::shotReferenceImageURL(const Shot& shot) const {
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package) return std::nullopt;
    const Recipe& recipe = model_.session().project().recipe;
    // The picture of the shot's own step comes first and the recipe's featured image second. The
    // second is also used when the step is gone, has no picture, or names a file that is not
    // there.
    if (shot.instructionStepID) {
        for (const InstructionStep& step : recipe.steps()) {
            if (step.id != *shot.instructionStepID) continue;
            if (step.imageRelativePath) {
                if (auto found = existingPackageFile(step.imageRelativePath->str(), *package)) return found;
            }
            break;
        }
    }
    if (recipe.featuredImage) {
        if (auto found = existingPackageFile(recipe.featuredImage->relativePath.str(), *package)) return found;
    }
    return std::nullopt;
}

// --- Camera and framing ------------------------------------------------------------

double FilmingActions::coverZoom(double degrees) {
    // A picture turned by t must grow by cos t + (h/w) sin t in one direction and cos t + (w/h)
    // sin t in the other; the larger value covers both. The ratios are 9/16 and 16/9, so one
    // result serves both orientations. At 5 degrees the two are about 1.045 and 1.151, giving
    // 1.151; at 0 the result is 1. The absolute value makes left and right turns equal.
    double t = std::abs(degrees) * std::numbers::pi / 180.0;
    return std::max(std::cos(t) + 0.5625 * std::sin(t), std::cos(t) + 1.7777777777777777 * std::sin(t));
}

void FilmingActions::assignCamera(const std::optional<std::string>& deviceID, const Uuid& shotID) {
    ProjectSession& session = model_.session();
    ProductionProject copy = session.project();
    Shot* shot = findShot(copy, shotID);
    if (!shot) return;
    std::optional<Text> value;
    if (deviceID) value = Text(*deviceID);
    // Choosing the camera already stored, or clearing one that is not set, ends here with no save
    // and no status message.
    if (shot->camera.preferredDeviceID == value) return;
    session.mutateProject(
        [&](ProductionProject& project) { findShot(project, shotID)->camera.preferredDeviceID = value; });
    model_.showStatus(deviceID ? "Saved the preferred camera for this shot."
                               : "This shot will use whichever camera is active.");
    session.save(false);
}

void FilmingActions::updateShotCameraFraming(const Uuid& shotID, std::optional<double> zoomFactor,
                                             std::optional<double> rotationDegrees, bool persist) {
    // NaN has no order, so the clamping below could not bring it into range. The other value is
    // still applied when only one of the two is dropped.
    if (zoomFactor && !std::isfinite(*zoomFactor)) zoomFactor.reset();
    if (rotationDegrees && !std::isfinite(*rotationDegrees)) rotationDegrees.reset();
    ProjectSession& session = model_.session();
    ProductionProject copy = session.project();
    if (!findShot(copy, shotID)) return;
    session.mutateProject([&](ProductionProject& project) {
        CameraIntent& camera = findShot(project, shotID)->camera;
        // Rotation is handled before zoom because the zoom's lower limit is computed from the
        // angle stored here.
        if (rotationDegrees) {
            double angle = std::clamp(*rotationDegrees, -maximumStraighteningDegrees, maximumStraighteningDegrees);
            // A negligible angle is stored as no rotation, so an unturned shot has a single
            // representation.
            if (std::abs(angle) < 0.01) {
                camera.rotationDegrees.reset();
            } else {
                camera.rotationDegrees = angle;
            }
            double cover = coverZoom(angle);
            // A missing zoom counts as 1. The zoom is only ever raised here: turning to 5 degrees
            // lifts 1.0 to about 1.151, and turning back to 0 leaves it there until a zoom is
            // given or the framing is reset.
            if ((!camera.digitalZoomFactor && cover > 1) ||
                (camera.digitalZoomFactor && *camera.digitalZoomFactor < cover)) {
                camera.digitalZoomFactor = cover;
            }
        }
        if (zoomFactor) {
            // The limit keeps empty corners out of a turned picture. At 5 degrees a requested 1.0
            // becomes about 1.151, and a requested 4 becomes 2.5.
            double floor = std::max(1.0, coverZoom(camera.rotationDegrees.value_or(0)));
            double zoom = std::max(floor, std::min(*zoomFactor, maximumDigitalZoom));
            if (zoom <= 1.001) {
                camera.digitalZoomFactor.reset();
            } else {
                camera.digitalZoomFactor = zoom;
            }
        }
    });
    if (persist) session.save(false);
}

void FilmingActions::resetShotCameraFraming(const Uuid& shotID) {
    ProjectSession& session = model_.session();
    ProductionProject copy = session.project();
    if (!findShot(copy, shotID)) return;
    session.mutateProject([&](ProductionProject& project) {
        CameraIntent& camera = findShot(project, shotID)->camera;
        // Both values go together, since an unturned picture needs no covering zoom.
        camera.digitalZoomFactor.reset();
        camera.rotationDegrees.reset();
    });
    session.save(false);
}

// --- Take files ----------------------------------------------------------------------

fs::path FilmingActions::takeFolder(const Shot& shot, bool create) const {
    // The folder lies inside the package, so an unsaved project has nowhere to put takes and the
    // call throws.
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package) throw ProjectPackageError::notDirectory("Unsaved project");
    const auto& shots = model_.session().project().shotPlan.shots;
    auto found = std::find_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.id == shot.id; });
    if (found == shots.end()) {
        throw fs::filesystem_error("The shot “" + shot.title.str() + "” is no longer in the filming plan",
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // The position is counted from 1 in the plan as it is now, while the title comes from the shot
    // passed in. The third shot gets a folder starting with "step-003-". Moving or renaming a shot
    // therefore sends its next takes to another folder, while existing files stay where they are.
    int64_t position = (found - shots.begin()) + 1;
    std::string name = formatted("step-%03lld-", position) + Slugifier::slug(shot.title.str(), "shot");
    fs::path folder = ProjectPackageStore::resolve("media/originals/" + name, *package);
    if (create) ProjectPackageStore::createFoldersInside(folder, *package);
    return folder;
}

namespace {

// This is only a starting point. With takes 001 and 003 left, the count gives 3, which is in use,
// and firstFreeName moves on to 4.
int64_t firstTakeNumber(const ProductionProject& project, const Uuid& shotID) {
    return 1 + std::count_if(project.takes.begin(), project.takes.end(),
                             [&](const Take& take) { return take.shotID == shotID; });
}

// The first name of the pattern with nothing at it, not even a dangling link.
fs::path firstFreeName(const fs::path& folder, int64_t number, const std::string& pattern) {
    // Nothing is created or reserved here, so a second call before the file exists returns the
    // same name.
    for (;; ++number) {
        fs::path candidate = folder / formatted(pattern.c_str(), number);
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is missing still counts
        // as occupying the name.
        auto status = fs::symlink_status(candidate, ec);
        // Any error other than "not found" must throw, because a failed status would otherwise
        // look like a free name.
        if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("cannot check", candidate, ec);
        if (!fs::exists(status)) return candidate;
    }
}

}  // namespace

fs::path FilmingActions::firstFreeTakeName(const fs::path& folder, const Uuid& shotID,
                                           const std::string& pattern) const {
    return firstFreeName(folder, firstTakeNumber(model_.session().project(), shotID), pattern);
}

fs::path FilmingActions::nextRecordingURL(const Shot& shot) const {
    // The readiness check comes before takeFolder, which creates folders, so a refused recording
    // leaves no empty folder behind.
    ReadinessReport report = ProductionReadiness::capture(model_.session().projectURL(), shot);
    if (!report.isReady()) throw ReadinessError(report);
    fs::path folder = takeFolder(shot);
    return firstFreeName(folder, firstTakeNumber(model_.session().project(), shot.id), "take-%03lld.mov");
}

fs::path FilmingActions::nextImportedTakeURL(const Shot& shot, std::string_view sourceExtension) const {
    std::string extension(sourceExtension);
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    // The cast to unsigned char matters because tolower is undefined for negative values. ".MP4"
    // ends up as "mp4".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Any other extension, or none, is named "mov": "avi" becomes "mov". This decides only the
    // name, not what the file contains.
    if (extension != "mov" && extension != "mp4" && extension != "m4v") extension = "mov";
    fs::path folder = takeFolder(shot);
    // Imports start from the same take count as recordings but have their own suffix, so
    // take-002.mov does not block take-002-imported.mov.
    return firstFreeName(folder, firstTakeNumber(model_.session().project(), shot.id),
                         "take-%03lld-imported." + extension);
}

CaptureContextSnapshot FilmingActions::captureContext(const Shot& shot) const {
    const ProductionProject& project = model_.session().project();
    CaptureContextSnapshot context;
    context.projectID = project.identity.id;
    context.recipeID = project.recipe.id;
    for (const RecipeVersionSnapshot& version : project.recipeVersions) {
        // A version counts only when its whole recipe equals the current one. The first such
        // version is used, and a recipe edited since its last snapshot leaves the version id
        // unset.
        if (version.recipe == project.recipe) {
            context.recipeVersionID = version.id;
            break;
        }
    }
    context.recipeTitle = project.recipe.title;
    if (shot.instructionStepID) {
        // The step's text is stored beside its id, so the context still tells what was filmed
        // after the recipe is edited. If the step is no longer in the recipe, neither field is
        // set.
        for (const InstructionStep& step : project.recipe.steps()) {
            if (step.id != *shot.instructionStepID) continue;
            context.methodStepID = step.id;
            context.methodText = step.text;
            break;
        }
    }
    context.shotPurpose = shot.purpose;
    context.shotTitle = shot.title;
    context.shotPrompt = shot.prompt;
    context.framing = shot.framing;
    context.orientation = shot.orientation;
    context.creatorNotes = shot.notes;
    return context;
}

}  // namespace ovenquill

// The capture session of the studio and the workflow of a take on it: the
// shot selection the filming pages share, recording a take from the press of
// Record to its registration, the camera each shot uses, the finished-dish
// photo, and the device test of the capture settings page.

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/PackageFileCopy.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/RecordingRecovery.h"

#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ovenquill {

namespace fs = std::filesystem;

FilmingActions::FilmingActions(StudioModel& model) : StudioModelPart(model) {}

// The controller goes first: nothing it still delivers reaches a part that
// is gone.
FilmingActions::~FilmingActions() { capture_.reset(); }

// --- The capture session -----------------------------------------------------------

void FilmingActions::setCaptureBackend(std::shared_ptr<CaptureBackend> backend) {
    if (capture_) return;
    captureBackend_ = std::move(backend);
}

CaptureController& FilmingActions::capture() {
    if (!capture_) {
        if (!captureBackend_) captureBackend_ = GstCaptureBackend::system();
        capture_ = std::make_unique<CaptureController>(captureBackend_, model_.environment().settingsFile);
        // Looked at once the work of the change has run: a take's completion
        // or a configure's continuation (the smoke test's recording) first.
        auto later = [this] {
            if (stopCaptureWhenIdle_) QTimer::singleShot(0, this, [this] { stopCaptureWhileAway(); });
        };
        connect(capture_.get(), &CaptureController::recordingChanged, this, later);
        connect(capture_.get(), &CaptureController::stateChanged, this, later);
    }
    return *capture_;
}

void FilmingActions::setApplicationActive(bool active) {
    stopCaptureWhenIdle_ = !active && capture_ != nullptr;
    stopCaptureWhileAway();
}

void FilmingActions::stopCaptureWhileAway() {
    if (!stopCaptureWhenIdle_ || !capture_) return;
    CaptureController& controller = *capture_;
    if (controller.isRecording() || controller.isConfiguring()) return;
    stopCaptureWhenIdle_ = false;
    // Nothing runs on an idle session: its status (which may ask to start
    // the preview again) stays.
    if (controller.state() != CaptureState::idle) controller.stopSession();
}

bool FilmingActions::advanceAfterRecording() const {
    StudioSettings& settings = model_.settings();
    return settings.hasValue(advanceAfterRecordingKey) ? settings.boolean(advanceAfterRecordingKey) : true;
}

void FilmingActions::setAdvanceAfterRecording(bool on) {
    model_.settings().setBool(advanceAfterRecordingKey, on);
    model_.settings().sync();
}

// --- The shot selection ------------------------------------------------------------

const Shot* FilmingActions::selectedFilmingShot() const {
    const auto& shots = model_.session().project().shotPlan.shots;
    if (const auto& id = model_.navigation().selectedFilmingShotID()) {
        for (const Shot& shot : shots) {
            if (shot.id == *id) return &shot;
        }
    }
    return shots.empty() ? nullptr : &shots.front();
}

void FilmingActions::selectPreviousShot() {
    const Shot* shot = selectedFilmingShot();
    if (!shot) return;
    const auto& shots = model_.session().project().shotPlan.shots;
    auto index = static_cast<std::size_t>(shot - shots.data());
    if (index == 0) return;
    model_.navigation().setSelectedFilmingShotID(shots[index - 1].id);
}

void FilmingActions::selectNextShot() {
    const Shot* shot = selectedFilmingShot();
    if (!shot) return;
    const auto& shots = model_.session().project().shotPlan.shots;
    auto index = static_cast<std::size_t>(shot - shots.data());
    if (index + 1 >= shots.size()) return;
    model_.navigation().setSelectedFilmingShotID(shots[index + 1].id);
}

// --- Recording a take --------------------------------------------------------------

void FilmingActions::recordTake(const Uuid& shotID, const std::function<void(bool)>& done) {
    CaptureController& controller = capture();
    // One take at a time: while a take starts, runs or finishes no new file
    // is named, so the running take's file and marker are never reused.
    if (controller.state() != CaptureState::live || controller.isRecording() || controller.isFinishingRecording()) {
        return;
    }
    const ProductionProject& project = model_.session().project();
    auto found = std::find_if(project.shotPlan.shots.begin(), project.shotPlan.shots.end(),
                              [&](const Shot& s) { return s.id == shotID; });
    if (found == project.shotPlan.shots.end()) return;
    Shot shot = *found;
    try {
        fs::path url = nextRecordingURL(shot);
        ResolvedCaptureSettings settings = controller.resolvedSettings();
        const auto& projectURL = model_.session().projectURL();
        if (!projectURL) throw ProjectPackageError::notDirectory("Unsaved project");
        CaptureContextSnapshot context = captureContext(shot);
        // The marker is on disk before anything is captured, so a take cut
        // off by a crash is found when the project opens next.
        PendingRecording marker = RecordingRecoveryStore::begin(url, shot.id, settings, context, *projectURL);
        ++takesUnderWay_;
        auto settle = [this, done](bool registered) {
            if (done) done(registered);
            takeSettled();
        };
        controller.startRecording(url, [this, shot, settings, marker, settle](const CaptureResult<fs::path>& result) {
            takeRecordingEnded(shot, settings, marker, result.value, result.error, settle);
        });
    } catch (const std::exception& error) {
        model_.fail(error);
    }
}

void FilmingActions::stopTake() {
    if (capture_) capture_->stopRecording();
}

void FilmingActions::finishTakeThen(std::function<void()> settled) {
    if (!isTakeUnderWay()) {
        if (settled) settled();
        return;
    }
    if (settled) takeSettledWaiters_.push_back(std::move(settled));
    stopTake();
}

void FilmingActions::takeSettled() {
    if (takesUnderWay_ > 0) --takesUnderWay_;
    if (takesUnderWay_ > 0) return;
    std::vector<std::function<void()>> waiters = std::exchange(takeSettledWaiters_, {});
    for (const auto& waiter : waiters) waiter();
}

void FilmingActions::takeRecordingEnded(const Shot& shot, const ResolvedCaptureSettings& settings,
                                        const PendingRecording& marker, const std::optional<fs::path>& file,
                                        const std::optional<CaptureError>& error,
                                        const std::function<void(bool)>& done) {
    if (!file) {
        std::string description = error ? error->description() : std::string("The recording failed.");
        if (error && error->kind() == CaptureError::Kind::recordingCutOff) {
            recoverCutOffRecording(marker, description, [done] {
                if (done) done(false);
            });
            return;
        }
        handleRecordingFailure(marker, description);
        if (done) done(false);
        return;
    }
    Uuid shotID = shot.id;
    registerRecording(*file, shot, settings, marker, "Recorded", [this, shotID, done](bool registered) {
        // The switch is read when the registration ends, and the selection
        // moves only when the cook did not choose another shot meanwhile.
        if (registered && advanceAfterRecording() && model_.navigation().selectedFilmingShotID() == shotID) {
            selectNextShot();
        }
        if (done) done(registered);
    });
}

// --- Cameras of the shots ----------------------------------------------------------

namespace {

// A camera switch queued behind the work the event loop already holds; it is
// dropped when the controller is gone by then.
const Shot* plannedShot(const ProductionProject& project, const Uuid& id) {
    for (const Shot& shot : project.shotPlan.shots) {
        if (shot.id == id) return &shot;
    }
    return nullptr;
}

void activateLater(CaptureController& controller, const std::string& cameraID) {
    CaptureController* target = &controller;
    QTimer::singleShot(0, target, [target, cameraID] { target->activateCamera(cameraID); });
}

}  // namespace

void FilmingActions::activateCamera(const Uuid& shotID, const std::string& cameraID) {
    if (!plannedShot(model_.session().project(), shotID)) return;
    assignCamera(cameraID, shotID);
    activateLater(capture(), cameraID);
}

void FilmingActions::restorePreferredCamera(const Uuid& shotID) {
    const Shot* shot = plannedShot(model_.session().project(), shotID);
    if (!shot || !shot->camera.preferredDeviceID) return;
    std::string preferred = shot->camera.preferredDeviceID->str();
    CaptureController& controller = capture();
    const auto& cameras = controller.cameras();
    if (std::none_of(cameras.begin(), cameras.end(), [&](const CaptureDeviceChoice& c) { return c.id == preferred; })) {
        return;
    }
    if (controller.selectedCameraID() == preferred) return;
    // The take goes on with its camera; the shot's camera is for the next.
    if (controller.isRecording()) return;
    if (controller.state() == CaptureState::live) {
        activateLater(controller, preferred);
        return;
    }
    controller.selectCamera(preferred);
}

void FilmingActions::commitShotCameraFraming(const Uuid& shotID) {
    const Shot* shot = plannedShot(model_.session().project(), shotID);
    if (!shot) return;
    double zoom = shot->camera.digitalZoomFactor.value_or(1.0);
    double angle = shot->camera.rotationDegrees.value_or(0.0);
    updateShotCameraFraming(shotID, zoom, angle, true);
}

// --- The finished-dish photo -------------------------------------------------------

void FilmingActions::captureFinishedDishPhoto(const std::function<void(bool)>& done) {
    if (isCapturingPhoto_) return;
    CaptureController& controller = capture();
    std::optional<std::string> description;
    std::string role = controller.selectedCameraRole();
    if (!role.empty()) {
        description = role;
    } else if (const auto& id = controller.selectedCameraID()) {
        for (const auto& camera : controller.cameras()) {
            if (camera.id == *id) {
                description = camera.name;
                break;
            }
        }
    }
    std::optional<OpenProjectToken> token = model_.session().openProjectToken();
    setCapturingPhoto(true);
    QPointer<FilmingActions> self(this);
    controller.captureHeroPhoto([self, description, token, done](const CaptureResult<std::vector<uint8_t>>& result) {
        if (!self) return;
        StudioModel& model = self->model_;
        self->setCapturingPhoto(false);
        if (!result.ok()) {
            model.fail(result.error ? result.error->description() : std::string("The camera did not return a photo."));
            if (done) done(false);
            return;
        }
        // The photo belongs to the recipe it was taken for.
        if (token && !model.session().isStillOpen(*token)) {
            model.showStatus("The finished dish photo was not stored: its recipe project is no longer open.");
            if (done) done(false);
            return;
        }
        const auto& bytes = *result.value;
        const Recipe& recipe = model.session().project().recipe;
        std::optional<std::string> previous;
        if (recipe.featuredImage) previous = recipe.featuredImage->relativePath.str();
        model.recipeActions().storeCapturedHeroPhoto(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), description);
        const Recipe& after = model.session().project().recipe;
        bool stored = after.featuredImage && (!previous || after.featuredImage->relativePath.str() != *previous);
        if (done) done(stored);
    });
}

// --- The device test ---------------------------------------------------------------

fs::path FilmingActions::deviceTestFolder() {
    fs::path base = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    fs::path folder = base / ("brasswick-camera-tests-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "The test recording folder could not be made");
    }
    // Only a real folder of this user, closed to everyone else, holds clips.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw std::runtime_error("The test recording folder is not a private folder: " + folder.string());
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("The test recording folder could not be made private: " + folder.string());
    }
    return folder;
}

void FilmingActions::startDeviceTest() {
    if (deviceTest_.isTesting) return;
    DeviceTest test = deviceTest_;
    fs::path url;
    try {
        url = deviceTestFolder() / ("brasswick-camera-test-" + Uuid::random().toString() + ".mov");
    } catch (const std::exception& error) {
        test.message = "Test recording failed: " + std::string(error.what());
        setDeviceTest(std::move(test));
        return;
    }
    std::uint64_t generation = ++deviceTestGeneration_;
    test.isTesting = true;
    test.message = "Recording a short device test\u2026";
    setDeviceTest(std::move(test));
    capture().startRecording(url, [this, url, generation](const CaptureResult<fs::path>& result) {
        if (generation != deviceTestGeneration_) {
            // The tests ended meanwhile: nobody will play this clip.
            removeQuietly(url);
            if (result.ok()) removeQuietly(*result.value);
            return;
        }
        DeviceTest test = deviceTest_;
        test.isTesting = false;
        if (!result.ok()) {
            removeQuietly(url);
            test.message = "Test recording failed: " + (result.error ? result.error->description() : std::string());
        } else {
            if (test.clip && *test.clip != *result.value) removeQuietly(*test.clip);
            test.clip = *result.value;
            test.message = "Test recording complete. Play it back here to check picture and sound.";
        }
        setDeviceTest(std::move(test));
    });
}

void FilmingActions::stopDeviceTest() {
    if (deviceTest_.isTesting && capture_) capture_->stopRecording();
}

void FilmingActions::endDeviceTests() {
    ++deviceTestGeneration_;
    if (capture_) {
        if (deviceTest_.isTesting) {
            // The clip being written is removed when its completion arrives.
            capture_->stopRecording();
        } else {
            capture_->stopSession();
        }
    }
    if (deviceTest_.clip) removeQuietly(*deviceTest_.clip);
    setDeviceTest(DeviceTest{});
}

}  // namespace ovenquill

#pragma once

// Filming and takes: the filming plan of the open project (syncing it with
// the recipe, rebuilding it, custom shots, order, orphaned shots, reference
// photos), each shot's camera and framing, the names of take files, and every
// take that enters the project: registered after a recording, imported from a
// file the user chose, or recovered after a recording was cut off. It owns the
// studio's one capture controller and runs the take workflow on it (name the
// file, write the recovery marker, start, stop, register, move on to the next
// shot), the camera each shot uses, the finished-dish photo and the device
// test of the capture settings page; the pages only call these operations and
// show the controller's state.
//
// Waiting work (probing, hashing, copying) runs as open-project jobs: a result
// for a project that is no longer open is dropped, and any file the work made
// is removed.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillApp/Capture/CaptureTypes.h"
#include "OvenquillCore/Project.h"
#include "OvenquillApp/Model/RecordingRecoveryNotice.h"
#include "OvenquillCore/RecordingRecovery.h"
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class StudioJob;
class JobProgress;
class CaptureBackend;
class CaptureController;
struct OpenProjectToken;

// A media file that is not a usable take: empty, not a video, without a
// positive duration. The text names the file.
class TakeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What measuring and hashing a movie file found.
struct MeasuredTake {
    double durationSeconds = 0;
    std::string sha256;
};

class FilmingActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit FilmingActions(StudioModel& model);
    ~FilmingActions() override;

    // --- The filming plan --------------------------------------------------

    void syncShotPlanWithRecipe();
    // Seeds the plan anew from the recipe. Shots that match a new one (the
    // same method step, or the same role for the hook, ingredients, finished
    // dish and outro) keep their ids, so their takes and clips stay linked;
    // timeline slots and clips of shots that are gone are removed.
    void rebuildShotPlan();
    void addShot();
    void moveShot(const Uuid& id, int offset);
    void keepShotAsCustom(const Uuid& id);
    void removeShot(const Uuid& id);
    bool isOrphanedRecipeShot(const Shot& shot) const;
    std::optional<std::filesystem::path> shotReferenceImageURL(const Shot& shot) const;

    // The values of a shot added to the plan by hand.
    static Shot newCustomShot();

    // --- A shot's setup (no save of their own: the autosave writes them) --

    // Each changes nothing for a shot the plan does not hold.
    void setShotTitle(const Uuid& id, const std::string& title);
    void setShotPrompt(const Uuid& id, const std::string& prompt);
    void setShotFraming(const Uuid& id, Framing framing);
    void setShotOrientation(const Uuid& id, CaptureOrientation orientation);
    void setShotAudioMode(const Uuid& id, AudioMode mode);
    void setShotEstimatedDuration(const Uuid& id, double seconds);
    // Empty notes are no notes.
    void setShotNotes(const Uuid& id, const std::string& notes);

    // --- Camera and framing of a shot -------------------------------------

    static constexpr double maximumDigitalZoom = 2.5;
    static constexpr double maximumStraighteningDegrees = 5;
    // The zoom at which a 16:9 or 9:16 picture turned by the angle still
    // covers a frame of its own shape.
    static double coverZoom(double degrees);

    void assignCamera(const std::optional<std::string>& deviceID, const Uuid& shotID);
    // A value that is not finite counts as not given.
    void updateShotCameraFraming(const Uuid& shotID, std::optional<double> zoomFactor,
                                 std::optional<double> rotationDegrees, bool persist);
    void resetShotCameraFraming(const Uuid& shotID);

    // --- Take files -------------------------------------------------------

    // The next take file to record for the shot, after the capture
    // readiness check; creates the shot's take folder. Throws.
    std::filesystem::path nextRecordingURL(const Shot& shot) const;
    // The next imported take file of the shot ("mov", "mp4" or "m4v", from
    // the source's extension); creates the take folder. Throws.
    std::filesystem::path nextImportedTakeURL(const Shot& shot, std::string_view sourceExtension) const;

    // The recipe context of a shot at this moment, kept with its takes.
    CaptureContextSnapshot captureContext(const Shot& shot) const;

    // Checks that a file is a non-empty movie with a video track (a cover
    // picture does not count) and a positive duration, and returns the
    // duration in seconds. Runs off the main thread. Throws TakeFileError or
    // the file system's error.
    static double validatedRecordingDuration(const std::filesystem::path& file);
    // The same check of a copy, with the messages naming `shownAs` (the file
    // the copy was made from) instead.
    static double validatedRecordingDuration(const std::filesystem::path& file, const std::filesystem::path& shownAs);

    // Why a recording cannot be imported without a saved project.
    static constexpr std::string_view noPackageForImportMessage =
        "Save or open a recipe project before importing a recording.";

    // --- Registering, importing and recovering takes ----------------------

    // Measures and hashes a finished movie of the package off the main thread
    // and makes it the shot's selected take, saved at once; then completes
    // the marker. `done` gets whether the take was registered and saved.
    // Nothing is written when the project was closed or switched meanwhile.
    StudioJob* registerRecording(const std::filesystem::path& media, const Shot& shot,
                                 const ResolvedCaptureSettings& captureSettings,
                                 const std::optional<PendingRecording>& pendingRecording, std::string statusVerb,
                                 std::function<void(bool)> done = {});

    // After the capture controller reported a failed recording.
    void handleRecordingFailure(const PendingRecording& pendingRecording, const std::string& errorDescription);
    // After a recording whose file could not be closed: the fragments it
    // wrote go through the recovery of interrupted recordings at once, and
    // the error says what happened. `done` runs when the recovery has ended.
    void recoverCutOffRecording(const PendingRecording& pendingRecording, const std::string& errorDescription,
                                const std::function<void()>& done = {});

    // Asks for a movie file and imports it as a take of the shot.
    void presentTakeImportPanel(const Shot& shot);
    // Copies the file into the shot's take folder (copy and hash in one
    // pass, under a hidden name), checks the copy, moves it into place
    // without replacing anything and registers it. Any failure removes the
    // copy and leaves the project as it was.
    StudioJob* importTake(const std::filesystem::path& source, const Shot& shot, std::function<void(bool)> done = {});

    // Turns recordings an interruption left in the package into takes;
    // lists what needs the user's attention. Acts only while that package
    // is open. `done` runs when the run has ended, whatever happened.
    void recoverInterruptedRecordings(const std::filesystem::path& url, std::function<void()> done = {});

    // The notice for a marker file the recovery scan could not read.
    static RecordingRecoveryNotice unreadableMarkerNotice(const std::string& markerRelativePath,
                                                          const std::filesystem::path& packageURL);

    // Copies `source` to `destination` (created new, never replacing) and
    // returns the SHA-256 of the bytes copied, reading the source once.
    // On failure or a stop the partial destination is removed.
    static std::string copyAndHash(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   std::stop_token stop = {}, const JobProgress* progress = nullptr);

    // --- The capture session and the take workflow -------------------------

    static constexpr const char* advanceAfterRecordingKey = "BrasswickStudio.capture.advanceAfterRecording";

    // The cameras and microphones the capture controller works with; takes
    // effect when the controller is made, and is ignored after that. Without
    // one the controller uses the system's devices.
    void setCaptureBackend(std::shared_ptr<CaptureBackend> backend);
    // The studio's one capture controller, made on first use (no camera
    // starts until a page asks for the preview). It lives as long as the
    // model, so a take that finishes after its page closed is still kept.
    CaptureController& capture();

    // The program came to the front (true) or left it (false: another
    // program is in front, or the window was minimised). Leaving it turns
    // the camera off; while a take records or finishes, or a start or
    // switch is under way, the camera is turned off once that has ended,
    // unless the program came back meanwhile. Nothing when no controller
    // was made.
    void setApplicationActive(bool active);

    // "Move to next shot after each take", kept in the user defaults; on
    // unless turned off.
    bool advanceAfterRecording() const;
    void setAdvanceAfterRecording(bool on);

    // The shot the filming pages work on: the selected filming shot, or the
    // first shot of the plan when the selection names none of them.
    const Shot* selectedFilmingShot() const;
    // Moves the selection; nothing on the first or last shot.
    void selectPreviousShot();
    void selectNextShot();

    // Records a new take of the shot while the camera is live and no take
    // records: names its file, writes the recovery marker (the capture
    // settings and the shot's context) before anything is captured, and
    // starts the recording. When the recording has ended the take is
    // registered and, with advanceAfterRecording on and the shot still
    // selected, the selection moves on to the next shot; a failed recording
    // is handled, and one whose file could not be closed is recovered at
    // once. `done` gets whether a take was registered; it is not called when
    // nothing started.
    void recordTake(const Uuid& shotID, const std::function<void(bool)>& done = {});
    // Ends the take being recorded; the outcome arrives as above.
    void stopTake();
    // True from a take's start until it is registered or given up.
    bool isTakeUnderWay() const { return takesUnderWay_ > 0; }
    // Ends the take under way as stopTake() does and calls `settled` once it
    // is registered or given up; at once when no take is under way.
    void finishTakeThen(std::function<void()> settled);

    // --- Cameras of the shots and the finished-dish photo ------------------

    // The cook chose the camera for the shot: it becomes the shot's preferred
    // camera (saved with the project) and the live one, switched once the
    // event loop has run the work already queued. Nothing for a shot the
    // plan does not hold.
    void activateCamera(const Uuid& shotID, const std::string& cameraID);
    // Goes back to the shot's preferred camera when it is connected and not
    // the chosen one already: a live session switches to it (queued as
    // above); otherwise it becomes the controller's choice for the next
    // start.
    void restorePreferredCamera(const Uuid& shotID);
    // Saves the shot's zoom and straightening as they stand, once a change
    // is finished (a slider let go, the framing sheet committed).
    void commitShotCameraFraming(const Uuid& shotID);
    // Takes one still of the live camera and stores it as the recipe's
    // finished-dish photo, named after the camera's position (its role, else
    // the camera's name). A refused or failed capture is reported; a photo
    // that arrives after the project was closed or switched is stored
    // nowhere. One at a time. `done` gets whether the photo was stored.
    void captureFinishedDishPhoto(const std::function<void(bool)>& done = {});
    bool isCapturingFinishedDishPhoto() const { return isCapturingPhoto_; }

    // The capture settings page's test recording: it runs until stopped,
    // and its clip lives in a private temporary folder until the next test
    // or the end of the tests.
    struct DeviceTest {
        bool isTesting = false;
        std::string message;                        // the last progress or result sentence
        std::optional<std::filesystem::path> clip;  // the last finished clip

        bool operator==(const DeviceTest&) const = default;
    };
    const DeviceTest& deviceTest() const { return deviceTest_; }
    void startDeviceTest();
    void stopDeviceTest();
    // The page closed: a running test is stopped (its clip removed once it
    // is finished) and otherwise the camera is stopped unless a take
    // records; the last clip is removed.
    void endDeviceTests();
    // The private folder of the test clips ("brasswick-camera-tests-" and
    // the user's id, in the temporary folder), made when missing. Throws
    // when it cannot be made or is not a private folder of this user.
    static std::filesystem::path deviceTestFolder();

signals:
    // A recovery run has ended, whatever it found.
    void recoveryFinished();
    void deviceTestChanged();
    void finishedDishPhotoCaptureChanged();

private:
    void setDeviceTest(DeviceTest value) {
        assign(this, deviceTest_, std::move(value), &FilmingActions::deviceTestChanged);
    }
    void setCapturingPhoto(bool capturing) {
        assign(this, isCapturingPhoto_, capturing, &FilmingActions::finishedDishPhotoCaptureChanged);
    }
    // A recording of recordTake() has ended.
    void takeRecordingEnded(const Shot& shot, const ResolvedCaptureSettings& settings, const PendingRecording& marker,
                            const std::optional<std::filesystem::path>& file, const std::optional<CaptureError>& error,
                            const std::function<void(bool)>& done);

    // Turns the camera off for a program that left the front, once no take
    // records and no start or switch is under way.
    void stopCaptureWhileAway();

    std::shared_ptr<CaptureBackend> captureBackend_;
    std::unique_ptr<CaptureController> capture_;
    // The program is not in front and the camera waits to be turned off.
    bool stopCaptureWhenIdle_ = false;
    int takesUnderWay_ = 0;
    std::vector<std::function<void()>> takeSettledWaiters_;
    void takeSettled();
    DeviceTest deviceTest_;
    bool isCapturingPhoto_ = false;
    // Bumped by every test start and by the end of the tests, so that a
    // completion of an earlier test knows it is no longer shown.
    std::uint64_t deviceTestGeneration_ = 0;

    Shot* findShot(ProductionProject& project, const Uuid& id) const;
    // Changes the shot in the open project; nothing for an unknown shot.
    void updateShot(const Uuid& id, const std::function<void(Shot&)>& change);
    // The shot's take folder in the open package, created when asked.
    std::filesystem::path takeFolder(const Shot& shot, bool create = true) const;
    // The first take file of the pattern in the folder with nothing at it.
    std::filesystem::path firstFreeTakeName(const std::filesystem::path& folder, const Uuid& shotID,
                                            const std::string& pattern) const;
    // Adds the measured take to the open project and writes it; the project
    // stays as it was when the write fails. True on success.
    bool addMeasuredTake(const std::filesystem::path& media, const Shot& shot,
                         const ResolvedCaptureSettings& captureSettings,
                         const std::optional<PendingRecording>& pendingRecording, const MeasuredTake& measured,
                         Take* added);
    // The two steps of addMeasuredTake. The take of a measured file of the
    // package; reports the failure and gives nothing when the file does not
    // lie inside the package.
    std::optional<Take> measuredTake(const std::filesystem::path& media, const Shot& shot,
                                     const ResolvedCaptureSettings& captureSettings,
                                     const std::optional<PendingRecording>& pendingRecording,
                                     const MeasuredTake& measured);
    // Adds the take to the open project and writes it.
    bool addTake(const Take& take, const std::filesystem::path& media,
                 const std::optional<PendingRecording>& pendingRecording);
};

}  // namespace ovenquill

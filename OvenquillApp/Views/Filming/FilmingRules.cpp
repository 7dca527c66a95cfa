/*
 * Computes what the filming views show and allow, from values handed in. No function keeps state
 * or changes its input, so a view can call any of them on each refresh and gets the same answer
 * for the same values. Display words and tones come from switches over the capture enums, button
 * states from boolean conditions, and layout and slider numbers from clamped arithmetic. The
 * project functions search the shots, takes and edit decisions afresh on every call. toneColour()
 * turns the abstract tones into real colours.
 */
#include "OvenquillApp/Views/Filming/FilmingRules.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ovenquill {

namespace FilmingRules {

// Works in two passes: the first puts a space before each capital except at the very start, the
// second capitalises the words. "callToAction" becomes "call To Action", then "Call To Action". A
// run of capitals is split as well: "USB" gives "U S B".
QString studioDisplay(const QString& storedName) {
    QString spaced;
    for (QChar c : storedName) {
        if (c.isUpper() && !spaced.isEmpty()) spaced += QLatin1Char(' ');
        spaced += c;
    }
    QString result;
    bool startOfWord = true;
    for (QChar c : spaced) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            result += c;
            startOfWord = true;
            continue;
        }
        result += startOfWord ? c.toUpper() : c.toLower();
        startOfWord = false;
    }
    return result;
}

QString displayName(CaptureState state) {
    switch (state) {
        case CaptureState::idle:
            return "Idle";
        case CaptureState::requestingPermission:
            return "Requesting permission";
        case CaptureState::starting:
            return "Starting";
        case CaptureState::live:
            return "Live";
        case CaptureState::permissionDenied:
            return "Permission denied";
        case CaptureState::deviceUnavailable:
            return "Device unavailable";
        case CaptureState::error:
            return "Error";
        case CaptureState::stopping:
            return "Stopping";
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so
    // compilers can warn when a new state lacks its words.
    return "Idle";
}

QString displayName(CaptureAuthorizationState state) {
    switch (state) {
        case CaptureAuthorizationState::notDetermined:
            return "Not requested";
        case CaptureAuthorizationState::authorized:
            return "Allowed";
        case CaptureAuthorizationState::denied:
            return "Denied";
        case CaptureAuthorizationState::restricted:
            return "Restricted";
    }
    return "Not requested";
}

QString badgeSymbol(CaptureState state) {
    return state == CaptureState::live ? "checkmark.circle.fill" : "circle.fill";
}

Tone badgeTone(CaptureState state) {
    switch (state) {
        case CaptureState::live:
            return Tone::green;
        case CaptureState::permissionDenied:
        case CaptureState::error:
            return Tone::red;
        // Everything else is neutral, including an unavailable device, which is not shown in red.
        default:
            return Tone::secondary;
    }
}

QString previewPlaceholder(CaptureState state, bool isSwitchingCamera, bool hasCameras) {
    switch (state) {
        case CaptureState::requestingPermission:
            return QString::fromUtf8("Checking camera access\u2026");
        case CaptureState::starting:
            // Only this state looks at isSwitchingCamera; elsewhere the flag has no effect.
            return isSwitchingCamera ? QString::fromUtf8("Switching camera position\u2026")
                                     : QString::fromUtf8("Starting camera\u2026");
        case CaptureState::stopping:
            return QString::fromUtf8("Stopping camera\u2026");
        // Covers idle as well as the failed states, so after a refusal or an error the user is
        // again told to start the preview, or to connect a camera if there is none.
        default:
            return hasCameras ? QString("Start Preview to prepare the camera")
                              : QString("Connect a camera, then choose Refresh Devices");
    }
}

QString framingModePlaceholder(CaptureState state) {
    return state == CaptureState::starting ? QString::fromUtf8("Starting camera\u2026")
                                           : QString("Start Preview to frame this shot");
}

QString devicePreviewCover(CaptureState state) {
    return state == CaptureState::starting ? QString::fromUtf8("Starting camera\u2026")
                                           : QString("Start Preview to test this camera");
}

TransportState transport(const TransportInput& in) {
    TransportState out;
    bool live = in.state == CaptureState::live;
    out.previewTitle = live ? "Stop Preview" : "Start Preview";
    out.previewSymbol = live ? "video.slash" : "video.fill";
    // A live preview can be stopped even if no camera is selected any more; starting one needs a
    // selected camera. Neither is possible while a take records or is saved, or while the session
    // is being configured.
    out.previewEnabled =
        !in.isRecording && !in.isFinishingRecording && !in.isConfiguring && (live || in.hasSelectedCamera);
    out.recordEnabled = !in.isRecording && live && !in.isConfiguring && in.readinessIsReady && in.hasSelectedShot;
    out.recordHelp = live ? "Record a new take for the selected shot" : "Start the camera preview before recording";
    out.stopTitle = in.isFinishingRecording ? QString::fromUtf8("Saving\u2026") : QString("Stop");
    // Goes off as soon as finishing begins, while the title reads "Saving…", so a take is not
    // stopped twice.
    out.stopEnabled = in.isRecording && !in.isFinishingRecording;
    out.statusTitle = in.isRecording ? "Recording" : "Camera recording";
    out.statusSymbol = in.isRecording ? "record.circle.fill" : "video";
    return out;
}

bool mayStartTake(CaptureState state, bool isRecording, bool isFinishingRecording) {
    return state == CaptureState::live && !isRecording && !isFinishingRecording;
}

bool photoEnabled(bool isCapturingPhoto, CaptureState state, bool isRecording, bool hasPackage) {
    return !isCapturingPhoto && state == CaptureState::live && !isRecording && hasPackage;
}

bool importRecordingEnabled(bool hasShot, bool hasPackage, bool isBusy) { return hasShot && hasPackage && !isBusy; }

// A running test keeps its button even when the state is no longer live; otherwise it could not be
// stopped from there.
bool testButtonEnabled(CaptureState state, bool isTesting) { return isTesting || state == CaptureState::live; }

DeviceControls deviceControls(const DeviceControlInput& in) {
    bool recording = in.isRecording || in.isFinishingRecording;
    DeviceControls out;
    out.startPreview = !recording && !in.isConfiguring && in.hasSelectedCamera;
    out.chooseDevices = !recording;
    // The false stands for isTesting, which the first operand has already dealt with. During a
    // test isRecording and isTesting are both true: the preview and device choices are off, but
    // this stays on.
    out.testRecording = in.isTesting || (!recording && testButtonEnabled(in.state, false));
    return out;
}

QString missingDevicesNotice(bool hasCameras, bool hasMicrophones) {
    const QString importHint = "A clip recorded elsewhere can be imported as a take on the Record page.";
    // Both missing has to be tested first, or the camera notice would hide that the microphone is
    // missing too. The import hint goes only with a missing camera, since without a microphone
    // takes can still be filmed.
    if (!hasCameras && !hasMicrophones)
        return "No camera or microphone is connected. Connect one, then choose Refresh Devices. " + importHint;
    if (!hasCameras) return "No camera is connected. Connect a camera, then choose Refresh Devices. " + importHint;
    if (!hasMicrophones)
        return "No microphone is connected, so takes are recorded without sound. Connect one, then choose Refresh "
               "Devices.";
    return QString();
}

HealthValue cameraAccessHealth(CaptureAuthorizationState authorization, bool hasCameras) {
    // The missing device outranks the permission: access may be allowed and the entry still not
    // ready.
    if (!hasCameras) return {"No camera connected", false};
    return {displayName(authorization), authorization == CaptureAuthorizationState::authorized};
}

QString cameraStatusText(CaptureAuthorizationState authorization, bool hasCameras) {
    return hasCameras ? "Camera: " + displayName(authorization) : QString("No camera connected");
}

HealthValue microphoneHealth(bool hasSelectedMicrophone, CaptureAuthorizationState authorization, bool hasMicrophones) {
    // The choice is asked before the device list, so a chosen microphone reports its permission
    // even if the list is empty.
    if (hasSelectedMicrophone)
        return {displayName(authorization), authorization == CaptureAuthorizationState::authorized};
    if (!hasMicrophones) return {"No microphone connected", false};
    // Counts as ready, because filming without sound is a valid choice when a microphone is there.
    return {"Off by choice", true};
}

double previewAreaHeight(double mainHeight) {
    // Checked first because std::clamp would let NaN through; infinity also gives the minimum.
    // Otherwise a height of 300 gives 170, 600 gives 300 and 1000 gives 360.
    if (!std::isfinite(mainHeight)) return 170;
    return std::clamp(mainHeight / 2, 170.0, 360.0);
}

// Finds the height first, limited by both sides, and derives the width from it. 800 x 300 allows
// 450 by width but only 300 by height, giving about 533 x 300; 320 x 300 gives 320 x 180. Negative
// sizes count as zero.
QSizeF previewBoxSize(QSizeF available) {
    double w = std::max(0.0, available.width());
    double h = std::min(w * 9.0 / 16.0, std::max(0.0, available.height()));
    return QSizeF(h * 16.0 / 9.0, h);
}

// With 1000 x 400, gap 20 and a column of 300 to 350, the box may use 680 and becomes 680 x 382.5,
// leaving 300. At a height of 300 the box shrinks to about 533 wide and the column stops at 350.
// In a width of 200 the box is empty and the column gets 180, less than its minimum.
PreviewRow previewRow(QSizeF available, double gap, double sideMinimum, double sideMaximum) {
    double width = std::max(0.0, available.width());
    PreviewRow row;
    row.box = previewBoxSize(QSizeF(std::max(0.0, width - gap - sideMinimum), available.height()));
    // std::clamp needs its upper bound not below the lower one, hence the guard on a negative
    // sideMaximum.
    row.sideWidth = std::clamp(width - row.box.width() - gap, 0.0, std::max(0.0, sideMaximum));
    return row;
}

// A room of 700 with a summary of 200 leaves 500, enough for the 480 required; a summary of 230
// leaves 470 and is hidden.
bool planShowsSummary(int room, int summary) { return room - summary >= planSplitMinimumHeight; }

QString takeCountText(int64_t count) { return QString::number(count) + (count == 1 ? " take" : " takes"); }

QString shotPositionText(std::optional<int64_t> index, int64_t count) {
    if (!index) return "No shot selected";
    // The index counts from zero, as shotIndex() returns it, so index 0 of 5 reads "Shot 1 of 5".
    return QString("Shot %1 of %2").arg(*index + 1).arg(count);
}

QString takeLengthText(const MediaTime& duration) {
    // A value of 1500 at timescale 600 is 2.5 seconds. The cast avoids integer division, and a
    // timescale of zero or less gives 0 instead of dividing by it.
    double seconds = duration.timescale > 0 ? double(duration.value) / duration.timescale : 0;
    return QString::asprintf("%.1f sec", seconds);
}

QString wholeSeconds(double seconds) {
    // Beyond ±2^63 the conversion to a 64-bit integer is undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return QString::fromUtf8("\u2014");
    return QString::number(static_cast<long long>(std::trunc(seconds)));
}

int zoomSliderPosition(double zoom) {
    if (!std::isfinite(zoom)) return 0;
    // Rounding is needed because steps of 0.05 have no exact binary form: 1.15 comes out just
    // under 3 and would be cut to 2. The upper end, 2.5, gives 30, which is zoomSliderMaximum.
    return static_cast<int>(std::lround((std::clamp(zoom, 1.0, 2.5) - 1.0) / 0.05));
}

// Undoes zoomSliderPosition(): position 7 gives 1.35, and anything past 30 gives 2.5. The factors
// here, the range there and the maximum in the header have to change together.
double zoomForSliderPosition(int position) { return 1.0 + 0.05 * std::clamp(position, 0, zoomSliderMaximum); }

int angleSliderPosition(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    // Snaps to the nearest quarter degree: 1.3 gives position 5, which reads back as 1.25.
    // Negative angles give negative positions, down to -20.
    return static_cast<int>(std::lround(std::clamp(degrees, -5.0, 5.0) / 0.25));
}

double angleForSliderPosition(int position) {
    return 0.25 * std::clamp(position, -angleSliderMaximum, angleSliderMaximum);
}

// A zoom that is not finite shows as 1.00×, in line with slider position 0.
QString zoomText(double zoom) { return QString::asprintf("%.2f", std::isfinite(zoom) ? zoom : 1.0) + QChar(0x00D7); }

QString angleText(double degrees) {
    double shown = std::isfinite(degrees) ? degrees : 0.0;
    // "-0.0" reads as a sign error; a tiny negative angle shows as +0.0°.
    if (std::fabs(shown) < 0.05) shown = 0;
    return QString::asprintf("%+.1f", shown) + QChar(0x00B0);
}

// A value that was never set counts the same as the neutral 1.0 or 0. The exact comparison works
// because position 0 of each slider maps to exactly these numbers.
bool resetEnabled(bool hasShot, std::optional<double> zoom, std::optional<double> degrees) {
    if (!hasShot) return false;
    bool zoomIdle = !zoom || *zoom == 1.0;
    bool angleIdle = !degrees || *degrees == 0.0;
    return !(zoomIdle && angleIdle);
}

// Accepts null, so the result of selectedShot() can be passed on directly. The stored factor is
// returned unclamped: a value beyond the slider's range is shown as it is.
double shownZoom(const Shot* shot) {
    if (!shot || !shot->camera.digitalZoomFactor) return 1.0;
    return *shot->camera.digitalZoomFactor;
}

double shownAngle(const Shot* shot) {
    if (!shot || !shot->camera.rotationDegrees) return 0.0;
    return *shot->camera.rotationDegrees;
}

// For 1600 x 900 the safe area starts at (120, 67.5) and measures 1360 x 765; the 0.85 is what two
// insets of 0.075 leave.
GuideGeometry guideGeometry(QSizeF size) {
    double w = size.width();
    double h = size.height();
    GuideGeometry g;
    g.thirds = {QLineF(w / 3, 0, w / 3, h), QLineF(0, h / 3, w, h / 3), QLineF(2 * w / 3, 0, 2 * w / 3, h),
                QLineF(0, 2 * h / 3, w, 2 * h / 3)};
    g.safeArea = QRectF(w * 0.075, h * 0.075, w * 0.85, h * 0.85);
    g.centre = QPointF(w / 2, h / 2);
    return g;
}

Tone meterTone(double level) {
    // The comparisons are strict: exactly 0.82 is still orange and exactly 0.6 still green.
    if (level > 0.82) return Tone::red;
    if (level > 0.6) return Tone::orange;
    return Tone::green;
}

PlanMetrics planMetrics(const ProductionProject& project) {
    PlanMetrics m;
    m.shots = static_cast<int64_t>(project.shotPlan.shots.size());
    // A set, so that several takes of one shot count once.
    std::set<Uuid> captured;
    for (const Take& take : project.takes) captured.insert(take.shotID);
    m.captured = static_cast<int64_t>(captured.size());
    // Takes may belong to shots no longer in the plan. With 2 planned shots and takes of 3
    // different ones the difference is -1, shown as 0.
    m.remaining = std::max<int64_t>(0, m.shots - m.captured);
    double total = 0;
    for (const Shot& shot : project.shotPlan.shots) total += shot.estimatedDurationSeconds;
    // The sum is cut, not each estimate: two shots of 2.6 give 5 sec, not 4.
    m.plannedFootage = wholeSeconds(total) + " sec";
    return m;
}

TakeStatus takeStatus(bool hasPreferredTake, int64_t count) {
    // A preferred take decides before the count is looked at, so the number of takes no longer
    // shows.
    if (hasPreferredTake) return {"Selected", "checkmark.circle.fill", Tone::green};
    if (count < 1) return {"Not filmed", "circle", Tone::secondary};
    return {takeCountText(count), "film", Tone::secondary};
}

// An ID that is not in the plan falls through to the first shot, like no ID at all; an empty plan
// gives null. The pointer leads into the project's own list, so it must not be kept across a
// change to the shots.
const Shot* selectedShot(const ProductionProject& project, const std::optional<Uuid>& selectedID) {
    const auto& shots = project.shotPlan.shots;
    if (selectedID) {
        for (const Shot& shot : shots) {
            if (shot.id == *selectedID) return &shot;
        }
    }
    return shots.empty() ? nullptr : &shots.front();
}

std::optional<int64_t> shotIndex(const ProductionProject& project, const Uuid& shotID) {
    const auto& shots = project.shotPlan.shots;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        if (shots[i].id == shotID) return static_cast<int64_t>(i);
    }
    return std::nullopt;
}

int64_t takeCount(const ProductionProject& project, const Uuid& shotID) {
    return std::count_if(project.takes.begin(), project.takes.end(), [&](const Take& t) { return t.shotID == shotID; });
}

bool hasEditDecision(const ProductionProject& project, const Uuid& shotID) {
    return std::any_of(project.editDecisions.begin(), project.editDecisions.end(),
                       [&](const EditDecision& d) { return d.shotID == shotID; });
}

// The first decision for the shot settles the result; later ones for the same shot are not looked
// at.
std::optional<Uuid> attachedTakeID(const ProductionProject& project, const Uuid& shotID) {
    for (const EditDecision& d : project.editDecisions) {
        if (d.shotID == shotID) return d.selectedTakeID;
    }
    return std::nullopt;
}

QString purposeSymbol(ShotPurpose purpose) {
    switch (purpose) {
        case ShotPurpose::hook:
            return "play.fill";
        case ShotPurpose::ingredients:
            return "carrot.fill";
        case ShotPurpose::instruction:
            return "frying.pan.fill";
        case ShotPurpose::hero:
            return "sparkles";
        case ShotPurpose::callToAction:
            return "text.bubble.fill";
        case ShotPurpose::custom:
            return "camera.fill";
    }
    return "camera.fill";
}

}  // namespace FilmingRules

// Green is the brand's colour while the others come from the system palette, so this is the place
// to change what a tone looks like.
QColor toneColour(FilmingRules::Tone tone) {
    switch (tone) {
        case FilmingRules::Tone::green:
            return BrasswickBrand::green();
        case FilmingRules::Tone::red:
            return SystemColors::red();
        case FilmingRules::Tone::orange:
            return SystemColors::orange();
        case FilmingRules::Tone::secondary:
            return SystemColors::secondaryText();
    }
    return SystemColors::secondaryText();
}

}  // namespace ovenquill

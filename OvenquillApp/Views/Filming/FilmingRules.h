#pragma once

// The rules the filming views compute: display words of stored names and
// capture states, the transport's enable table, the preview placeholder,
// slider mappings, value texts, guide geometry, the level meter's colour and
// the filming plan's metrics. Pure functions, tested with tables.

#include "OvenquillApp/Capture/CaptureTypes.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ovenquill {

namespace FilmingRules {

// A stored case name in display words: a space before every upper-case
// letter after the first character, then each word capitalised
// ("closeUp" gives "Close Up").
QString studioDisplay(const QString& storedName);

template <class E>
QString display(E value) {
    std::string_view name = enumString(value);
    return studioDisplay(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// --- Capture states ----------------------------------------------------------

QString displayName(CaptureState state);
QString displayName(CaptureAuthorizationState state);

enum class Tone { secondary, green, red, orange };
// The badge of a capture state: its symbol and colour.
QString badgeSymbol(CaptureState state);
Tone badgeTone(CaptureState state);

// What the record page's preview shows while there is no live picture; with
// no camera connected it asks for one rather than for a preview.
QString previewPlaceholder(CaptureState state, bool isSwitchingCamera, bool hasCameras);
// The framing-mode sheet's placeholder.
QString framingModePlaceholder(CaptureState state);
// The settings page's preview cover.
QString devicePreviewCover(CaptureState state);

// --- The record page's transport ---------------------------------------------

struct TransportInput {
    CaptureState state = CaptureState::idle;
    bool hasSelectedCamera = false;
    bool isRecording = false;
    bool isFinishingRecording = false;
    bool isConfiguring = false;
    bool readinessIsReady = false;  // the capture readiness report has no blocking issue
    bool hasSelectedShot = false;
};

struct TransportState {
    QString previewTitle;   // "Start Preview" or "Stop Preview"
    QString previewSymbol;  // "video.fill" or "video.slash"
    bool previewEnabled = false;
    bool recordEnabled = false;
    QString recordHelp;
    QString stopTitle;  // "Stop" or "Saving…"
    bool stopEnabled = false;
    QString statusTitle;   // "Recording" or "Camera recording"
    QString statusSymbol;  // "record.circle.fill" or "video"
};

TransportState transport(const TransportInput& input);

// Whether record() may name a new take now: never while a take is starting,
// running or finishing, and only with a live camera.
bool mayStartTake(CaptureState state, bool isRecording, bool isFinishingRecording);

// The finished-dish photo button.
bool photoEnabled(bool isCapturingPhoto, CaptureState state, bool isRecording, bool hasPackage);

// "Import Recording…", offered while no camera is found: it needs a shot and
// a saved package, and waits while other work runs.
bool importRecordingEnabled(bool hasShot, bool hasPackage, bool isBusy);

// The settings page's test button: enabled while testing (it stops the
// test) or while live.
bool testButtonEnabled(CaptureState state, bool isTesting);

// --- Device controls ---------------------------------------------------------

// What the capture controls of the record page, the framing sheet and the
// Capture Devices page may do now. Starting the preview (which configures
// the session again), choosing another camera or microphone and starting a
// test recording would each end a recording, so all wait while one records
// or finishes; only the running test's own button stays, to stop it.
struct DeviceControlInput {
    CaptureState state = CaptureState::idle;
    bool isConfiguring = false;
    bool isRecording = false;
    bool isFinishingRecording = false;
    bool hasSelectedCamera = false;
    bool isTesting = false;  // the recording is the Capture Devices page's test
};

struct DeviceControls {
    bool startPreview = false;
    bool chooseDevices = false;  // the camera and microphone choices
    bool testRecording = false;
};

DeviceControls deviceControls(const DeviceControlInput& input);

// What the Capture Devices page says while no camera or no microphone is
// connected; empty while both are.
QString missingDevicesNotice(bool hasCameras, bool hasMicrophones);

// An entry of the capture health row: its value and whether it is ready.
struct HealthValue {
    QString value;
    bool ready = false;
    friend bool operator==(const HealthValue&, const HealthValue&) = default;
};
// "Camera access": the permission, or that no camera is connected at all.
HealthValue cameraAccessHealth(CaptureAuthorizationState authorization, bool hasCameras);
// The record page's status label: "Camera: " and the permission, or that no
// camera is connected at all.
QString cameraStatusText(CaptureAuthorizationState authorization, bool hasCameras);
// "Microphone": the permission of the chosen one, "Off by choice" when none
// is chosen, or that none is connected at all.
HealthValue microphoneHealth(bool hasSelectedMicrophone, CaptureAuthorizationState authorization, bool hasMicrophones);

// --- Record page layout and texts ---------------------------------------------

// Half the main area's height, at least 170 and at most 360.
double previewAreaHeight(double mainHeight);
// The largest 16:9 box that fits.
QSizeF previewBoxSize(QSizeF available);
// The preview box with a column beside it, `gap` apart: the largest 16:9
// box that leaves the column at least `sideMinimum` wide; the column takes
// the width left, at most `sideMaximum`.
struct PreviewRow {
    QSizeF box;
    double sideWidth = 0;
};
PreviewRow previewRow(QSizeF available, double gap, double sideMinimum, double sideMaximum);

// "%lld take" plus "s" unless exactly one.
QString takeCountText(int64_t count);
// "Shot %lld of %lld", or "No shot selected".
QString shotPositionText(std::optional<int64_t> index, int64_t count);
// A take's length: "%.1f sec".
QString takeLengthText(const MediaTime& duration);
// Whole seconds truncated toward zero ("%lld"); a length that is not finite
// or does not fit a 64-bit integer shows "—".
QString wholeSeconds(double seconds);

// --- Framing --------------------------------------------------------------------

constexpr int zoomSliderMaximum = 30;   // 1.0 … 2.5 in steps of 0.05
constexpr int angleSliderMaximum = 20;  // −5 … 5 in steps of 0.25
int zoomSliderPosition(double zoom);
double zoomForSliderPosition(int position);
int angleSliderPosition(double degrees);
double angleForSliderPosition(int position);
// "%.2f×" and "%+.1f°".
QString zoomText(double zoom);
QString angleText(double degrees);
// Reset is enabled with a selected shot whose zoom or angle does something.
bool resetEnabled(bool hasShot, std::optional<double> zoom, std::optional<double> degrees);
// The shot's framing values as the controls show them.
double shownZoom(const Shot* shot);
double shownAngle(const Shot* shot);

struct GuideGeometry {
    std::array<QLineF, 4> thirds;  // in drawing order: vertical w/3, horizontal h/3, vertical 2w/3, horizontal 2h/3
    QRectF safeArea;               // inset 7.5 % on every side
    QPointF centre;
};
GuideGeometry guideGeometry(QSizeF size);

// The level meter's colour: red above 0.82, orange above 0.6, else green.
Tone meterTone(double level);

// --- Filming plan ------------------------------------------------------------

struct PlanMetrics {
    int64_t shots = 0;
    int64_t captured = 0;  // distinct shots among the takes, also of shots that left the plan
    int64_t remaining = 0;
    QString plannedFootage;  // whole seconds of the estimates, then " sec"
};
PlanMetrics planMetrics(const ProductionProject& project);

// The least height the shot list and Shot Setup are given while the summary
// cards are shown above them.
inline constexpr int planSplitMinimumHeight = 480;
// Whether the summary cards are shown: only where the shot list and Shot
// Setup keep their least height below them. `room` is the height below the
// page's header, `summary` the cards' height with the spacing after them.
bool planShowsSummary(int room, int summary);

// The card's take status.
struct TakeStatus {
    QString text;
    QString symbol;
    Tone tone = Tone::secondary;
};
TakeStatus takeStatus(bool hasPreferredTake, int64_t takeCount);

// The shot the record page works on: the one selected, else the first.
const Shot* selectedShot(const ProductionProject& project, const std::optional<Uuid>& selectedID);
std::optional<int64_t> shotIndex(const ProductionProject& project, const Uuid& shotID);
int64_t takeCount(const ProductionProject& project, const Uuid& shotID);
bool hasEditDecision(const ProductionProject& project, const Uuid& shotID);
std::optional<Uuid> attachedTakeID(const ProductionProject& project, const Uuid& shotID);

// The purpose symbol of a shot without a reference picture.
QString purposeSymbol(ShotPurpose purpose);

}  // namespace FilmingRules

QColor toneColour(FilmingRules::Tone tone);

}  // namespace ovenquill

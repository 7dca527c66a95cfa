// The filming views' rules as tables: display words, capture states, the
// transport's enable table, placeholders, slider mappings, value texts,
// guide geometry, the level meter and the plan metrics.

#include "OvenquillApp/Views/Filming/FilmingRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;
using namespace ovenquill::FilmingRules;

namespace {

// Each capital after the first character gets a space before it, and a small first letter is
// raised: "voiceOverLater" gives "Voice Over Later". Runs of capitals are not kept together, so
// "ABC" comes apart into "A B C". The display overloads below must show an enum value in the same
// form.
TEST(FilmingDisplay, TurnsStoredNamesIntoWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"closeUp", "Close Up"},
        {"extremeCloseUp", "Extreme Close Up"},
        {"callToAction", "Call To Action"},
        {"hook", "Hook"},
        {"Medium", "Medium"},  // a leading capital gets no space before it
        {"voiceOverLater", "Voice Over Later"},
        {"spokenToCamera", "Spoken To Camera"},
        {"ABC", "A B C"},
    };
    // All rows share this one line, so the stored name is streamed to tell which row failed.
    for (auto [stored, shown] : cases) EXPECT_EQ(studioDisplay(stored), shown) << stored;
    EXPECT_EQ(display(Framing::overhead), "Overhead");
    EXPECT_EQ(display(CaptureOrientation::adaptable), "Adaptable");
    EXPECT_EQ(display(AudioMode::naturalSound), "Natural Sound");
    EXPECT_EQ(display(ShotPurpose::callToAction), "Call To Action");
}

TEST(FilmingDisplay, NamesEveryCaptureAndPermissionState) {
    struct Row {
        CaptureState state;
        const char* text;
        Tone tone;
        const char* symbol;
    };
    // Only live carries the check mark and green. Red is kept for a denied permission and an
    // error; an unavailable device stays secondary like the passing states.
    const Row rows[] = {
        {CaptureState::idle, "Idle", Tone::secondary, "circle.fill"},
        {CaptureState::requestingPermission, "Requesting permission", Tone::secondary, "circle.fill"},
        {CaptureState::starting, "Starting", Tone::secondary, "circle.fill"},
        {CaptureState::live, "Live", Tone::green, "checkmark.circle.fill"},
        {CaptureState::permissionDenied, "Permission denied", Tone::red, "circle.fill"},
        {CaptureState::deviceUnavailable, "Device unavailable", Tone::secondary, "circle.fill"},
        {CaptureState::error, "Error", Tone::red, "circle.fill"},
        {CaptureState::stopping, "Stopping", Tone::secondary, "circle.fill"},
    };
    // The name check prints the text by itself; the tone and symbol checks add it, because several
    // states share a tone or a symbol and the value alone would not name the row.
    for (const Row& row : rows) {
        EXPECT_EQ(displayName(row.state), row.text);
        EXPECT_EQ(badgeTone(row.state), row.tone) << row.text;
        EXPECT_EQ(badgeSymbol(row.state), row.symbol) << row.text;
    }
    EXPECT_EQ(displayName(CaptureAuthorizationState::notDetermined), "Not requested");
    EXPECT_EQ(displayName(CaptureAuthorizationState::authorized), "Allowed");
    EXPECT_EQ(displayName(CaptureAuthorizationState::denied), "Denied");
    EXPECT_EQ(displayName(CaptureAuthorizationState::restricted), "Restricted");
}

// Four texts are taken for each state and the switch checks those that are special to it. Cases
// that break go on to the two shared checks after the switch, so a new state with its own sheet or
// device text has to leave the pass early, as starting does.
TEST(FilmingPlaceholders, FollowTheCaptureState) {
    for (CaptureState state : allCaptureStates) {
        // The second argument says that the camera position is being switched, the third that
        // there is a camera to prepare.
        QString record = previewPlaceholder(state, false, true);
        QString noCamera = previewPlaceholder(state, false, false);
        QString sheet = framingModePlaceholder(state);
        QString devices = devicePreviewCover(state);
        switch (state) {
            case CaptureState::requestingPermission:
                EXPECT_EQ(record, QString::fromUtf8("Checking camera access\u2026"));
                break;
            case CaptureState::starting:
                EXPECT_EQ(record, QString::fromUtf8("Starting camera\u2026"));
                EXPECT_EQ(previewPlaceholder(state, true, true), QString::fromUtf8("Switching camera position\u2026"));
                EXPECT_EQ(sheet, QString::fromUtf8("Starting camera\u2026"));
                EXPECT_EQ(devices, QString::fromUtf8("Starting camera\u2026"));
                // Goes to the next state past the two shared checks: while starting, the sheet and
                // the device page say that the camera starts, so with a break here both checks
                // would fail.
                continue;
            case CaptureState::stopping:
                EXPECT_EQ(record, QString::fromUtf8("Stopping camera\u2026"));
                // Stopping outranks the missing camera: the text is the same with and without one.
                // Only the default text below changes to the advice to connect a camera.
                EXPECT_EQ(noCamera, record);
                break;
            // States without a case of their own land here, such as idle, live, permissionDenied
            // and error.
            default:
                EXPECT_EQ(record, "Start Preview to prepare the camera");
                // Nothing to prepare without a camera.
                EXPECT_EQ(noCamera, "Connect a camera, then choose Refresh Devices");
                break;
        }
        EXPECT_EQ(sheet, "Start Preview to frame this shot");
        EXPECT_EQ(devices, "Start Preview to test this camera");
    }
}

// The transport across every capture state, with and without a camera, a
// take recording or finishing, a blocking readiness issue and a shot.
TEST(FilmingTransport, EnableTableAcrossEveryCaptureState) {
    for (CaptureState state : allCaptureStates) {
        // Derived from the state, so the table never pairs the configuring flag with a live or
        // idle camera.
        bool configuring = state == CaptureState::requestingPermission || state == CaptureState::starting ||
                           state == CaptureState::stopping;
        // Five bits, one for each flag, give 32 combinations: 1 camera, 2 recording, 4 finishing,
        // 8 ready, 16 shot. Mask 25 is 16 + 8 + 1, a ready shot with a camera and no take, and
        // with a live state it is one of the masks that enable Record.
        for (int mask = 0; mask < 32; ++mask) {
            TransportInput in;
            in.state = state;
            in.isConfiguring = configuring;
            in.hasSelectedCamera = mask & 1;
            in.isRecording = mask & 2;
            // Finishing counts only together with recording, so mask 4 builds the same input as
            // mask 0. Finishing without recording is checked in the device controls test below.
            in.isFinishingRecording = (mask & 2) && (mask & 4);
            in.readinessIsReady = mask & 8;
            in.hasSelectedShot = mask & 16;
            TransportState out = transport(in);
            bool live = state == CaptureState::live;
            // Adds the state and the mask to each failure until the end of this pass; without it a
            // failing line would not tell which combination broke it.
            SCOPED_TRACE(std::string(enumString(state)) + " mask " + std::to_string(mask));
            EXPECT_EQ(out.previewTitle, live ? "Stop Preview" : "Start Preview");
            // A live preview can be stopped even when no camera is selected any more, while
            // starting one needs a camera. With mask 0 the button is enabled when live and
            // disabled when idle.
            EXPECT_EQ(out.previewEnabled, !in.isRecording && !configuring && (live || in.hasSelectedCamera));
            // The selected camera is left out on purpose of the expected value: a live session is
            // enough, so mask 24, ready with a shot but no camera, still enables Record when live.
            EXPECT_EQ(out.recordEnabled,
                      live && !in.isRecording && !configuring && in.readinessIsReady && in.hasSelectedShot);
            // The help text depends on the live state alone. A button held back by readiness or a
            // missing shot still shows the text for recording a take.
            EXPECT_EQ(out.recordHelp,
                      live ? "Record a new take for the selected shot" : "Start the camera preview before recording");
            // Mask 2 can be stopped; mask 6 is already finishing, so the button is held and its
            // title changes to the saving text.
            EXPECT_EQ(out.stopEnabled, in.isRecording && !in.isFinishingRecording);
            EXPECT_EQ(out.stopTitle, in.isFinishingRecording ? QString::fromUtf8("Saving\u2026") : QString("Stop"));
            EXPECT_EQ(out.statusTitle, in.isRecording ? "Recording" : "Camera recording");
            // A new take is named only when the camera is live and no take
            // is starting, running or finishing.
            EXPECT_EQ(mayStartTake(state, in.isRecording, in.isFinishingRecording), live && !in.isRecording);
        }
    }
}

// The first call has everything a photo needs, and each of the four after it changes one argument,
// so a failure points at one rule.
TEST(FilmingTransport, PhotoAndTestButtons) {
    EXPECT_TRUE(photoEnabled(false, CaptureState::live, false, true));
    EXPECT_FALSE(photoEnabled(true, CaptureState::live, false, true));    // a photo is being taken
    EXPECT_FALSE(photoEnabled(false, CaptureState::idle, false, true));   // preview not live
    EXPECT_FALSE(photoEnabled(false, CaptureState::live, true, true));    // a take records
    EXPECT_FALSE(photoEnabled(false, CaptureState::live, false, false));  // no package
    // The second argument says that a test is running. It keeps the button enabled even when the
    // state is idle, so that the test can be stopped; otherwise the preview has to be live.
    EXPECT_TRUE(testButtonEnabled(CaptureState::live, false));
    EXPECT_TRUE(testButtonEnabled(CaptureState::idle, true));
    EXPECT_FALSE(testButtonEnabled(CaptureState::starting, false));
}

// Starting the preview, choosing devices and a test recording wait while a
// take or a test records or finishes; the running test can still be stopped.
TEST(FilmingDeviceControls, HeldWhileARecordingRunsOrFinishes) {
    struct Case {
        const char* what;
        CaptureState state;
        bool configuring, recording, finishing, camera, testing;
        bool startPreview, chooseDevices, testRecording;
    };
    using S = CaptureState;
    // After the state come five input flags, then the three expected controls. "starting" holds
    // the preview button but leaves the device lists open. "finishing alone" has recording false
    // and still holds all three, so the rule has to look at both flags. In the two test rows only
    // the test button stays enabled.
    const Case cases[] = {
        {"idle with a camera", S::idle, false, false, false, true, false, true, true, false},
        {"idle without a camera", S::idle, false, false, false, false, false, false, true, false},
        {"starting", S::starting, true, false, false, true, false, false, true, false},
        {"live", S::live, false, false, false, true, false, true, true, true},
        {"a take records", S::live, false, true, false, true, false, false, false, false},
        {"a take finishes", S::live, false, true, true, true, false, false, false, false},
        {"finishing alone", S::live, false, false, true, true, false, false, false, false},
        {"a take records after the session failed", S::error, false, true, false, true, false, false, false, false},
        {"a test records", S::live, false, true, false, true, true, false, false, true},
        {"a test finishes", S::live, false, true, true, true, true, false, false, true},
        {"no camera found", S::deviceUnavailable, false, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        DeviceControlInput in;
        in.state = c.state;
        in.isConfiguring = c.configuring;
        in.isRecording = c.recording;
        in.isFinishingRecording = c.finishing;
        in.hasSelectedCamera = c.camera;
        in.isTesting = c.testing;
        DeviceControls out = deviceControls(in);
        EXPECT_EQ(out.startPreview, c.startPreview) << c.what;
        EXPECT_EQ(out.chooseDevices, c.chooseDevices) << c.what;
        EXPECT_EQ(out.testRecording, c.testRecording) << c.what;
    }
    // The record page's preview button waits for a finishing take too.
    TransportInput finishing;
    // Recording is left at its default here, a combination the transport table never builds. With
    // a live state and a camera, only the finishing flag can hold the button.
    finishing.state = CaptureState::live;
    finishing.hasSelectedCamera = true;
    finishing.isFinishingRecording = true;
    EXPECT_FALSE(transport(finishing).previewEnabled);
}

// The box beside its column: as large as the height allows while the column
// keeps its least width; the column takes what is left up to its most.
TEST(FilmingLayout, PreviewBoxBesideItsColumn) {
    struct Case {
        QSizeF available;
        double boxWidth, boxHeight, side;
    };
    // The box is 16:9 and the gap is 16. In the first row 261 × 16 / 9 = 464, which leaves 712 -
    // 464 - 16 = 232 for the column. In the second the column needs 200, so the box gets 612 - 16
    // - 200 = 396 and a height of 222.75. In the third 732.33 would be left, cut to 360. At a
    // width of 100 the column gets 100 - 16 = 84.
    const Case cases[] = {
        {{712, 261}, 464, 261, 232},      // a 1280 × 800 window: the height limits the box
        {{612, 241}, 396, 222.75, 200},   // the narrowest window: the column keeps 200
        {{1367, 348}, 618.67, 348, 360},  // 1920 × 1080: the column stops at 360
        {{216, 300}, 0, 0, 200},          // no room for a box
        {{100, 300}, 0, 0, 84},           // nor for the whole column
        {{0, 0}, 0, 0, 0},                //
        {{-50, 100}, 0, 0, 0},            // a negative width counts as none
    };
    for (const Case& c : cases) {
        // The numbers are the gap, the least width of the column and its most.
        PreviewRow row = previewRow(c.available, 16, 200, 360);
        EXPECT_NEAR(row.box.width(), c.boxWidth, 0.01) << c.available.width();
        EXPECT_NEAR(row.box.height(), c.boxHeight, 0.01) << c.available.width();
        EXPECT_NEAR(row.sideWidth, c.side, 0.01) << c.available.width();
    }
}

// The Capture Devices page names what is missing, and its health row does
// not call a camera that is not there "Allowed".
TEST(FilmingDeviceHealth, SaysWhatIsNotConnected) {
    // The arguments are whether a camera and a microphone are connected; an empty text means there
    // is nothing to report. Only the notices for a missing camera point to importing a clip, since
    // without a microphone takes can still be recorded.
    EXPECT_EQ(missingDevicesNotice(true, true), "");
    EXPECT_EQ(missingDevicesNotice(false, false),
              "No camera or microphone is connected. Connect one, then choose Refresh Devices. A clip recorded "
              "elsewhere can be imported as a take on the Record page.");
    EXPECT_EQ(missingDevicesNotice(false, true),
              "No camera is connected. Connect a camera, then choose Refresh Devices. A clip recorded elsewhere can "
              "be imported as a take on the Record page.");
    EXPECT_EQ(missingDevicesNotice(true, false),
              "No microphone is connected, so takes are recorded without sound. Connect one, then choose Refresh "
              "Devices.");

    using A = CaptureAuthorizationState;
    struct CameraCase {
        A authorization;
        bool hasCameras;
        HealthValue shown;
    };
    // A missing camera outranks the permission: authorized and restricted give the same text when
    // none is connected. The flag beside the text is true for "Allowed" alone.
    for (const CameraCase& c :
         {CameraCase{A::authorized, true, {"Allowed", true}}, CameraCase{A::denied, true, {"Denied", false}},
          CameraCase{A::notDetermined, true, {"Not requested", false}},
          CameraCase{A::authorized, false, {"No camera connected", false}},
          CameraCase{A::restricted, false, {"No camera connected", false}}}) {
        EXPECT_EQ(cameraAccessHealth(c.authorization, c.hasCameras), c.shown) << c.shown.value.toStdString();
        // The record page's status label: no permission to speak of without a camera.
        EXPECT_EQ(cameraStatusText(c.authorization, c.hasCameras),
                  c.hasCameras ? "Camera: " + c.shown.value : QString("No camera connected"));
    }
    struct MicrophoneCase {
        bool selected;
        A authorization;
        bool hasMicrophones;
        HealthValue shown;
    };
    // Here the choice comes first. With no microphone selected the permission is not shown, and
    // "Off by choice" counts as fine as long as one is connected. With one selected, only its
    // permission decides.
    for (const MicrophoneCase& c : {MicrophoneCase{false, A::authorized, true, {"Off by choice", true}},
                                    MicrophoneCase{false, A::authorized, false, {"No microphone connected", false}},
                                    MicrophoneCase{true, A::authorized, true, {"Allowed", true}},
                                    MicrophoneCase{true, A::notDetermined, true, {"Not requested", false}},
                                    // A chosen microphone that went away still shows its permission.
                                    MicrophoneCase{true, A::denied, false, {"Denied", false}}}) {
        EXPECT_EQ(microphoneHealth(c.selected, c.authorization, c.hasMicrophones), c.shown)
            << c.shown.value.toStdString();
    }
}

TEST(FilmingTransport, ImportRecordingWithoutACamera) {
    struct Case {
        bool hasShot, hasPackage, isBusy, enabled;
    };
    // One row with everything in place and three that each change a single flag. Neither a camera
    // nor a capture state is among the arguments, so an import cannot depend on them.
    for (const Case& c : {Case{true, true, false, true}, Case{false, true, false, false},
                          Case{true, false, false, false}, Case{true, true, true, false}}) {
        EXPECT_EQ(importRecordingEnabled(c.hasShot, c.hasPackage, c.isBusy), c.enabled)
            << c.hasShot << c.hasPackage << c.isBusy;
    }
}

TEST(FilmingLayout, PreviewAreaAndBox) {
    // These values fit half the given height, held between 170 and 360: 300 would give 150 and is
    // raised, 500 gives 250, 1000 would give 500 and is cut.
    EXPECT_EQ(previewAreaHeight(300), 170);
    EXPECT_EQ(previewAreaHeight(500), 250);
    EXPECT_EQ(previewAreaHeight(1000), 360);
    // NaN compares false with both limits, so a plain clamp would let it through into the layout;
    // the least height is expected instead.
    EXPECT_EQ(previewAreaHeight(std::nan("")), 170);
    // Here the height limits the box, 250 × 16 / 9 = 444.44; in the narrow area below the width
    // does, 300 × 9 / 16 = 168.75.
    QSizeF wide = previewBoxSize(QSizeF(800, 250));
    EXPECT_NEAR(wide.width(), 444.44, 0.01);
    EXPECT_EQ(wide.height(), 250);
    QSizeF narrow = previewBoxSize(QSizeF(300, 250));
    EXPECT_EQ(narrow.width(), 300);
    EXPECT_EQ(narrow.height(), 168.75);
}

TEST(FilmingTexts, CountsPositionsAndLengths) {
    EXPECT_EQ(takeCountText(0), "0 takes");
    EXPECT_EQ(takeCountText(1), "1 take");
    EXPECT_EQ(takeCountText(3), "3 takes");
    // The position is an index from zero, shown counted from one; no index means that no shot is
    // selected.
    EXPECT_EQ(shotPositionText(std::nullopt, 5), "No shot selected");
    EXPECT_EQ(shotPositionText(0, 1), "Shot 1 of 1");
    EXPECT_EQ(shotPositionText(1, 5), "Shot 2 of 5");
    // A media time is a value over its time scale: 2400 / 600 = 4.0 and 7440 / 600 = 12.4 seconds.
    EXPECT_EQ(takeLengthText(MediaTime(2400, 600)), "4.0 sec");
    EXPECT_EQ(takeLengthText(MediaTime(7440, 600)), "12.4 sec");
    // Fractions are cut toward zero, not rounded or floored: 4.9 gives 4 and -1.5 gives -1.
    // Infinity, NaN and 1e300 fit no integer type, and converting them to one is undefined in C++,
    // so they have to be caught first and show a dash.
    const std::pair<double, const char*> seconds[] = {
        {4.7, "4"},
        {4.9, "4"},
        {12.9, "12"},
        {0, "0"},
        {-1.5, "-1"},
        {45, "45"},
        {std::numeric_limits<double>::infinity(), "\u2014"},
        {std::nan(""), "\u2014"},
        {1e300, "\u2014"},
    };
    for (auto [value, shown] : seconds) EXPECT_EQ(wholeSeconds(value), QString::fromUtf8(shown)) << value;
}

TEST(FilmingFraming, SliderMappingsAndValueTexts) {
    // One slider step is 0.05 of zoom from 1.0 up, so 2.5 lies at 1.5 / 0.05 = 30. Larger zooms
    // stay at 30 and NaN goes to the start.
    EXPECT_EQ(zoomSliderPosition(1.0), 0);
    EXPECT_EQ(zoomSliderPosition(2.5), 30);
    EXPECT_EQ(zoomSliderPosition(3.0), 30);
    // In binary floating point (1.15 - 1) / 0.05 comes out just below 3, so the position has to be
    // rounded; cutting it would give 2.
    EXPECT_EQ(zoomSliderPosition(1.15), 3);
    EXPECT_EQ(zoomSliderPosition(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(zoomForSliderPosition(10), 1.5);
    EXPECT_DOUBLE_EQ(zoomForSliderPosition(99), 2.5);
    // One step is a quarter of a degree and the ends are held at 20 either way: 2.5 gives 10,
    // while 8 would give 32 and stays at 20.
    EXPECT_EQ(angleSliderPosition(-5), -20);
    EXPECT_EQ(angleSliderPosition(2.5), 10);
    EXPECT_EQ(angleSliderPosition(8), 20);
    EXPECT_DOUBLE_EQ(angleForSliderPosition(-6), -1.5);
    // A position turned into a zoom and back has to return unchanged; otherwise setting the slider
    // from a stored zoom could move it by a step.
    for (int position = 0; position <= zoomSliderMaximum; ++position) {
        EXPECT_EQ(zoomSliderPosition(zoomForSliderPosition(position)), position);
    }
    for (int position = -angleSliderMaximum; position <= angleSliderMaximum; ++position) {
        EXPECT_EQ(angleSliderPosition(angleForSliderPosition(position)), position);
    }
    EXPECT_EQ(zoomText(1.0), QString::fromUtf8("1.00\u00D7"));
    EXPECT_EQ(zoomText(1.15), QString::fromUtf8("1.15\u00D7"));
    EXPECT_EQ(angleText(0), QString::fromUtf8("+0.0\u00B0"));
    EXPECT_EQ(angleText(-2.5), QString::fromUtf8("-2.5\u00B0"));
    EXPECT_EQ(angleText(5), QString::fromUtf8("+5.0\u00B0"));
    // Rounded to one decimal this is a negative zero, which plain signed formatting shows as
    // "-0.0"; the text has to match that of a level picture.
    EXPECT_EQ(angleText(-0.01), QString::fromUtf8("+0.0\u00B0"));

    // With the first argument false the button stays off, whatever the zoom and angle. A missing
    // zoom or angle counts as unchanged, and one changed value is enough to enable it.
    EXPECT_FALSE(resetEnabled(false, 2.0, -3.0));
    EXPECT_FALSE(resetEnabled(true, std::nullopt, std::nullopt));
    EXPECT_FALSE(resetEnabled(true, 1.0, 0.0));
    EXPECT_TRUE(resetEnabled(true, 1.15, std::nullopt));
    EXPECT_TRUE(resetEnabled(true, std::nullopt, 5.0));
}

TEST(FilmingGuides, GeometryOfAThousandWideArea) {
    // The thirds alternate: indexes 0 and 2 are the upright lines at 333.33 and 666.67, 1 and 3
    // the level ones at 187.5 and 375. Code that draws or checks one line relies on this order.
    GuideGeometry g = guideGeometry(QSizeF(1000, 562.5));
    EXPECT_NEAR(g.thirds[0].x1(), 333.33, 0.01);
    EXPECT_EQ(g.thirds[0].y2(), 562.5);
    EXPECT_EQ(g.thirds[1].y1(), 187.5);
    EXPECT_NEAR(g.thirds[2].x1(), 666.67, 0.01);
    EXPECT_EQ(g.thirds[3].y1(), 375);
    // The safe area is inset by 7.5 percent on each side: 75 of 1000 across and 42.19 of 562.5
    // down.
    EXPECT_EQ(g.safeArea.left(), 75);
    EXPECT_EQ(g.safeArea.right(), 925);
    EXPECT_NEAR(g.safeArea.top(), 42.19, 0.01);
    EXPECT_NEAR(g.safeArea.bottom(), 520.31, 0.01);
    EXPECT_EQ(g.centre, QPointF(500, 281.25));
}

TEST(FilmingMeter, ColourThresholds) {
    // Both limits belong to the lower colour: 0.82 is still orange and 0.6 still green, so a meter
    // exactly on a limit does not change early.
    const std::pair<double, Tone> rows[] = {{0.83, Tone::red},  {0.82, Tone::orange}, {0.61, Tone::orange},
                                            {0.6, Tone::green}, {0, Tone::green},     {1, Tone::red}};
    for (auto [level, tone] : rows) EXPECT_EQ(meterTone(level), tone) << level;
}

TEST(FilmingPlan, MetricsAndTakeStatus) {
    ProductionProject project;
    FilmingRules::PlanMetrics empty = planMetrics(project);
    EXPECT_EQ(empty.shots, 0);
    EXPECT_EQ(empty.remaining, 0);
    EXPECT_EQ(empty.plannedFootage, "0 sec");

    Shot a, b, c;
    // The ids have to differ, because captured shots are counted by the shot id of their takes.
    for (Shot* s : {&a, &b, &c}) s->id = Uuid::random();
    a.estimatedDurationSeconds = 4.5;
    b.estimatedDurationSeconds = 4.5;
    c.estimatedDurationSeconds = 3.9;
    // The plan holds copies, so later changes to a, b or c would not reach it; the infinite length
    // further down is therefore written into the project's own shot.
    project.shotPlan.shots = {a, b, c};
    auto take = [](const Uuid& shot) {
        Take t;
        t.id = Uuid::random();
        t.shotID = shot;
        return t;
    };
    project.takes = {take(a.id), take(a.id)};
    FilmingRules::PlanMetrics m = planMetrics(project);
    EXPECT_EQ(m.shots, 3);
    EXPECT_EQ(m.captured, 1);  // two takes of one shot count once
    EXPECT_EQ(m.remaining, 2);
    // The lengths are added first and then cut: 4.5 + 4.5 + 3.9 = 12.9 gives 12. Cutting each shot
    // would give 11, and rounding the sum 13.
    EXPECT_EQ(m.plannedFootage, "12 sec");
    // Takes of shots that left the plan still count; Remaining never goes below 0.
    project.takes = {take(Uuid::random()), take(Uuid::random()), take(Uuid::random()), take(Uuid::random())};
    // Four takes of four unknown shots against three planned ones would leave -1.
    m = planMetrics(project);
    EXPECT_EQ(m.captured, 4);
    EXPECT_EQ(m.remaining, 0);
    // One length that is not finite spoils the whole sum, so the dash replaces the number while
    // the unit stays.
    project.shotPlan.shots[0].estimatedDurationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_EQ(planMetrics(project).plannedFootage, QString::fromUtf8("\u2014 sec"));

    // Being selected outranks the number of takes: the text is "Selected" even with a count of 0.
    EXPECT_EQ(takeStatus(true, 0).text, "Selected");
    EXPECT_EQ(takeStatus(true, 3).tone, Tone::green);
    EXPECT_EQ(takeStatus(false, 0).text, "Not filmed");
    EXPECT_EQ(takeStatus(false, 1).text, "1 take");
    EXPECT_EQ(takeStatus(false, 2).text, "2 takes");
    EXPECT_EQ(takeStatus(false, 2).symbol, "film");
}

TEST(FilmingPlan, SelectedShotFallsBackToTheFirst) {
    ProductionProject project;
    // An empty plan is the one case here that gives null, so a caller has to check the result
    // before reading the shot.
    EXPECT_EQ(selectedShot(project, Uuid::random()), nullptr);
    Shot a, b;
    a.id = Uuid::random();
    b.id = Uuid::random();
    project.shotPlan.shots = {a, b};
    EXPECT_EQ(selectedShot(project, std::nullopt)->id, a.id);
    EXPECT_EQ(selectedShot(project, Uuid::random())->id, a.id);  // a stale id shows the first shot
    EXPECT_EQ(selectedShot(project, b.id)->id, b.id);
    // The index counts from zero and, unlike selectedShot, does not fall back: an unknown id gives
    // no index rather than that of the first shot.
    EXPECT_EQ(shotIndex(project, b.id), 1);
    EXPECT_EQ(shotIndex(project, Uuid::random()), std::nullopt);
    // These names reach the screen: the plan card's reference falls back to the purpose symbol
    // when a step photo cannot be shown, and the view tests expect "frying.pan.fill" there.
    const std::pair<ShotPurpose, const char*> symbols[] = {{ShotPurpose::hook, "play.fill"},
                                                           {ShotPurpose::ingredients, "carrot.fill"},
                                                           {ShotPurpose::instruction, "frying.pan.fill"},
                                                           {ShotPurpose::hero, "sparkles"},
                                                           {ShotPurpose::callToAction, "text.bubble.fill"},
                                                           {ShotPurpose::custom, "camera.fill"}};
    for (auto [purpose, symbol] : symbols) EXPECT_EQ(purposeSymbol(purpose), symbol);
}

}  // namespace

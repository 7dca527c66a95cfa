// The filming views driven offscreen with the synthetic camera and
// microphone: the plan, shot setup, the record page with its live framed
// preview and takes, the finished-dish photo, the framing sheet and the
// capture device page with its private test clips.

#include "FilmingTestSupport.h"
#include "ReviewScreenshots.h"
#include "ShellTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/CapturePreviewView.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Playback/FilePlayback.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Filming/FramingPreview.h"
#include "OvenquillApp/Views/Filming/RecordWorkspace.h"
#include "OvenquillApp/Views/Filming/ShotPlanWorkspace.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Settings/CaptureDeviceSettingsView.h"
#include "OvenquillApp/Views/Settings/SettingsWorkspace.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <fstream>

#include <sys/stat.h>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

using Section = VideoStudioWorkspace::Section;

class FilmingViewTest : public SyntheticCaptureShellTest {
protected:
    void SetUp() override {
        SyntheticCaptureShellTest::SetUp();
        startFilming();
        window->resize(1280, 800);
        settle();
    }

    VideoStudioWorkspace* hub() { return qobject_cast<VideoStudioWorkspace*>(view().currentWorkspace()); }
    RecordWorkspace* record() { return window->findChild<RecordWorkspace*>("record.workspace"); }
    ShotPlanWorkspace* plan() { return window->findChild<ShotPlanWorkspace*>("plan.workspace"); }
    const ProductionProject& project() { return model->session().project(); }
    const std::vector<Shot>& shots() { return project().shotPlan.shots; }

    // A saved project with a recipe of three method steps.
    void openProjectWithSteps(bool withSteps = true) {
        createOpenProject("Tomato Soup");
        model->session().mutateProject([withSteps](ProductionProject& p) {
            p.recipe.title = "Tomato Soup";
            InstructionSection section;
            section.id = Uuid::random();
            for (const char* text : {"Roast the tomatoes.", "Blend with stock.", "Season and serve."}) {
                InstructionStep step;
                step.id = Uuid::random();
                step.text = text;
                section.steps.push_back(step);
            }
            p.recipe.instructionSections = {section};
            if (!withSteps) p.recipe.instructionSections.clear();
            p.shotPlan.shots.clear();
        });
        ASSERT_TRUE(model->session().save(false));
    }

    void showSection(Section section) {
        model->navigation().setSelection(StudioModel::Workspace::video);
        settle();
        ASSERT_NE(hub(), nullptr);
        hub()->setSection(section);
        settle();
    }

    // The Record page of a project with a seeded plan, on a machine with no
    // camera and no microphone, once the devices are looked for.
    void showRecordPageWithoutDevices() {
        catalog->removeCamera("synthetic-camera-1");
        catalog->removeMicrophone("synthetic-microphone-1");
        openProjectWithSteps();
        model->filming().syncShotPlanWithRecipe();
        showSection(Section::record);
        ASSERT_NE(record(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    }

    QString text(const QString& name) {
        auto* label = window->findChild<QLabel*>(name);
        return label ? label->text() : QString("<missing " + name + ">");
    }
    BrandButton* button(const QString& name) { return window->findChild<BrandButton*>(name); }

    void startPreview() {
        ASSERT_TRUE(waitUntil([&] { return capture().selectedCameraID().has_value() && !capture().isConfiguring(); }));
        ASSERT_TRUE(waitUntil([&] { return button("record.preview") && button("record.preview")->isEnabled(); }));
        click("record.preview");
        ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::live; })) << capture().statusMessage();
        settle();
    }

    // Records one take on the selected shot and waits for its registration.
    void recordTake() {
        std::size_t before = project().takes.size();
        ASSERT_TRUE(waitUntil([&] { return button("record.recordTake")->isEnabled(); }));
        click("record.recordTake");
        ASSERT_TRUE(capture().isRecording()) << model->errorMessage().value_or("");
        long long frames = catalog->framesDelivered("synthetic-camera-1");
        ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 20; }));
        settle();
        EXPECT_EQ(button("record.stop")->title(), "Stop");
        click("record.stop");
        ASSERT_TRUE(waitUntil([&] { return project().takes.size() == before + 1 && !model->isBusy(); }))
            << model->errorMessage().value_or("") << " / " << model->statusMessage();
        settle();
    }

    static bool waitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

    void screenshot(const std::string& name) { ovenquill::testing::writeReviewScreenshots(window.get(), name, settle); }
};

TEST_F(FilmingViewTest, PlanSetUpRecordTakesAndTheFinishedDishPhoto) {
    openProjectWithSteps();
    showSection(Section::plan);
    ASSERT_NE(plan(), nullptr);

    // Plan the shots from the recipe.
    click("plan.sync");
    ASSERT_GE(shots().size(), 3u);
    QString synced = QString::fromStdString(model->statusMessage());
    EXPECT_TRUE(synced.startsWith("Synced with recipe: ") || synced == "The filming plan already matches the recipe.")
        << model->statusMessage();
    settle();
    // The first shot is selected and its setup shown.
    ASSERT_EQ(model->navigation().selectedFilmingShotID(), shots().front().id);
    ASSERT_NE(plan()->setupPanel(), nullptr);

    // Set up the second shot: choose it, rename it, frame it closer.
    Uuid first = shots()[1].id;
    Uuid second = shots()[2].id;
    ASSERT_NE(plan()->card(first), nullptr);
    QTest::mouseClick(plan()->card(first), Qt::LeftButton);
    settle();
    ASSERT_EQ(model->navigation().selectedFilmingShotID(), first);
    auto* title = window->findChild<QLineEdit*>("plan.setup.title");
    ASSERT_NE(title, nullptr);
    title->selectAll();
    QTest::keyClicks(title, "Roasting tray close-up");
    settle();
    EXPECT_EQ(shots()[1].title.str(), "Roasting tray close-up");
    auto* framing = window->findChild<QComboBox*>("plan.setup.framing");
    framing->setCurrentIndex(0);
    emit framing->activated(0);
    EXPECT_EQ(shots()[1].framing, Framing::extremeCloseUp);
    EXPECT_EQ(plan()->card(first)->findChild<ElidedLabel*>("plan.card.title")->text(), "Roasting tray close-up");
    screenshot("filming-plan");

    // Open the camera for it: the record page opens on that shot.
    click("plan.setup.openCamera");
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(hub()->section(), Section::record);
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), first);
    EXPECT_EQ(text("header.title"), "Roasting tray close-up");
    EXPECT_EQ(text("record.position"), "Shot 2 of " + QString::number(shots().size()));
    EXPECT_EQ(text("record.badge.framing"), "Extreme Close Up");
    EXPECT_FALSE(button("record.recordTake")->isEnabled());
    EXPECT_EQ(button("record.recordTake")->toolTip(), "Start the camera preview before recording");

    startPreview();
    EXPECT_EQ(button("record.preview")->title(), "Stop Preview");
    EXPECT_EQ(button("record.recordTake")->toolTip(), "Record a new take for the selected shot");
    EXPECT_EQ(text("record.status.state"), "Live");
    long long shown = capture().previewFrames().frameCount();
    ASSERT_TRUE(waitUntil([&] { return capture().previewFrames().frameCount() > shown + 3; }));
    screenshot("filming-record");

    // Take 1 with the advance off stays on the shot; take 2 with it on moves on.
    auto* advance = window->findChild<QAbstractButton*>("record.advance");
    if (advance->isChecked()) QTest::mouseClick(advance, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->filming().advanceAfterRecording());
    recordTake();
    EXPECT_EQ(model->statusMessage(), "Recorded Roasting tray close-up \u00B7 take 1.");
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), first);
    QTest::mouseClick(advance, Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->filming().advanceAfterRecording());
    recordTake();
    EXPECT_EQ(model->statusMessage(), "Recorded Roasting tray close-up \u00B7 take 2.");
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), second);
    EXPECT_EQ(text("record.position"), "Shot 3 of " + QString::number(shots().size()));
    recordTake();
    std::string secondTitle = shots()[2].title.str();
    EXPECT_EQ(model->statusMessage(), "Recorded " + secondTitle + " \u00B7 take 1.");

    // The takes strip of the shot now shown, and the first shot's two takes.
    ASSERT_NE(window->findChild<QWidget*>("record.take.1"), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>("record.take.1")->property("attached").toBool(), true);
    EXPECT_EQ(window->findChild<QWidget*>("record.take.2"), nullptr);
    click("record.previous");
    ASSERT_EQ(model->navigation().selectedFilmingShotID(), first);
    ASSERT_NE(window->findChild<QWidget*>("record.take.2"), nullptr);
    EXPECT_TRUE(window->findChild<QWidget*>("record.take.2")->property("attached").toBool());
    EXPECT_FALSE(window->findChild<QWidget*>("record.take.1")->property("attached").toBool());

    // The finished-dish photo with the live camera.
    ASSERT_TRUE(button("record.photo")->isEnabled());
    click("record.photo");
    ASSERT_TRUE(waitUntil([&] { return !model->filming().isCapturingFinishedDishPhoto(); }));
    settle();
    EXPECT_EQ(model->statusMessage(), "Captured the finished dish photo with Synthetic Camera.");

    // Everything reached the package.
    ProductionProject onDisk = ProjectPackageStore::load(*model->session().projectURL());
    ASSERT_EQ(onDisk.takes.size(), 3u);
    int onFirst = 0;
    int onSecond = 0;
    for (const Take& take : onDisk.takes) {
        onFirst += take.shotID == first;
        onSecond += take.shotID == second;
        EXPECT_TRUE(fs::is_regular_file(*model->session().projectURL() / take.relativeMediaPath.str()))
            << take.relativeMediaPath.str();
    }
    EXPECT_EQ(onFirst, 2);
    EXPECT_EQ(onSecond, 1);
    EXPECT_TRUE(RecordingRecoveryStore::scan(*model->session().projectURL()).recordings.empty());
    EXPECT_TRUE(onDisk.recipe.featuredImage.has_value());
}

// The live picture changes from frame to frame and the guides lie where
// their geometry says, over the picture and over the cover.
TEST_F(FilmingViewTest, PreviewShowsLiveFramesWithTheGuidesAtTheirPlaces) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    FramingPreviewSurface* surface = record()->previewSurface();
    RecordWorkspace::setGuideFlags(*model, {true, true, true});
    record()->refresh();
    settle();

    // Camera off: black cover, guides drawn over it.
    QImage off = surface->grab().toImage();
    ASSERT_FALSE(off.isNull());
    double w = surface->width();
    double h = surface->height();
    auto brightest = [](const QImage& image, const QRect& area) {
        int best = 0;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
                best = std::max(best, qGray(image.pixel(x, y)));
            }
        }
        return best;
    };
    double dpr = off.devicePixelRatio();
    auto scaled = [dpr](double x) { return int(x * dpr); };
    // A vertical third line (dashed): some bright pixels along x = w/3 near the top.
    EXPECT_GT(brightest(off, QRect(scaled(w / 3) - 1, scaled(2), 3, scaled(20))), 100);
    // Between the lines, away from every guide, the cover is black.
    EXPECT_LT(brightest(off, QRect(scaled(w / 6) - 2, scaled(h * 0.04), 4, 4)), 30);
    // The safe-area frame: yellow along its left edge.
    QRgb yellow = 0;
    for (int y = scaled(h * 0.2); y < scaled(h * 0.45) && !yellow; ++y) {
        QRgb p = off.pixel(scaled(w * 0.075), y);
        if (qRed(p) > 120 && qGreen(p) > 100 && qBlue(p) < 60) yellow = p;
    }
    EXPECT_NE(yellow, 0u);
    // The centre marker: white at the centre of the bars.
    EXPECT_GT(brightest(off, QRect(scaled(w / 2) - 1, scaled(h / 2) - 1, 3, 3)), 180);

    // Guides off: no line where the third was.
    RecordWorkspace::setGuideFlags(*model, {false, false, false});
    record()->refresh();
    settle();
    QImage bare = surface->grab().toImage();
    EXPECT_LT(brightest(bare, QRect(scaled(w / 3) - 1, scaled(2), 3, scaled(12))), 30);

    // Live: frames of the synthetic camera, changing over time (the test
    // picture moves), mirrored on request without touching the recording.
    startPreview();
    RecordWorkspace::setGuideFlags(*model, {false, false, false});
    record()->refresh();
    ASSERT_TRUE(waitUntil([&] { return !capture().previewFrames().frame().isNull(); }));
    settle();
    QImage first = surface->grab().toImage();
    long long frames = capture().previewFrames().frameCount();
    ASSERT_TRUE(waitUntil([&] { return capture().previewFrames().frameCount() > frames + 10; }));
    settle();
    QImage later = surface->grab().toImage();
    EXPECT_GT(brightest(first, first.rect()), 150);  // the picture, not the black cover
    EXPECT_NE(first, later);
    click("record.guide.mirror");
    EXPECT_TRUE(capture().mirrorPreview());
    EXPECT_TRUE(surface->preview()->isMirrored());
    EXPECT_TRUE(capture().resolvedSettings().videoDeviceName.has_value());
}

// Recording refuses what would endanger a take: a camera switch while a
// take records, and a second take while one runs; a camera lost during a
// take ends it as a failure with the file kept or removed, never a take.
TEST_F(FilmingViewTest, RecordingGuardsAndACameraLostDuringATake) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    catalog->addCamera({"flaky-camera", "Flaky Camera", {{1280, 720, {{1, 30}}}}, "ball"});
    // The camera goes away after four seconds of pictures.
    catalog->setCameraFailsAfterFrames("flaky-camera", 120);
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return capture().cameras().size() == 2 && !capture().isConfiguring(); }));
    capture().selectCamera(std::string("flaky-camera"));
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    startPreview();
    settle();

    ASSERT_TRUE(waitUntil([&] { return button("record.recordTake")->isEnabled(); }));
    click("record.recordTake");
    ASSERT_TRUE(capture().isRecording());
    // While recording: the transport and the camera cards lock.
    EXPECT_FALSE(button("record.recordTake")->isEnabled());
    EXPECT_FALSE(button("record.preview")->isEnabled());
    EXPECT_TRUE(button("record.stop")->isEnabled());
    EXPECT_FALSE(button("record.previous")->isEnabled());
    auto* card = window->findChild<QAbstractButton*>("record.camera.synthetic-camera-1");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isEnabled());
    // A switch asked for anyway is refused by the controller.
    capture().activateCamera(std::string("synthetic-camera-1"));
    settle();
    EXPECT_EQ(capture().errorMessage().value_or(""), "Finish the current take before switching cameras.");
    EXPECT_EQ(capture().selectedCameraID(), std::string("flaky-camera"));
    // A second take while one runs names no file and writes no marker.
    fs::path running = *capture().currentURL();
    record()->record();
    EXPECT_EQ(*capture().currentURL(), running);
    EXPECT_EQ(RecordingRecoveryStore::scan(*model->session().projectURL()).recordings.size(), 1u);

    // The camera fails mid-take.
    ASSERT_TRUE(waitUntil([&] { return !capture().isRecording(); }));
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
    settle();
    EXPECT_TRUE(project().takes.empty());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage().has_value());
    // What was recorded is kept for recovery, with a notice to find it.
    if (fs::exists(running) && fs::file_size(running) > 0) {
        EXPECT_FALSE(model->session().recordingRecoveryNotices().empty());
        EXPECT_NE(window->findChild<QWidget*>("record.notice"), nullptr);
    } else {
        EXPECT_FALSE(fs::exists(RecordingRecoveryStore::markerURL(running)));
    }
    EXPECT_FALSE(text("record.captureError").isEmpty());
}

TEST_F(FilmingViewTest, FramingModeSheetEditsTheShotAndSavesOnRelease) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    // The page works on the selected shot, or the first when the selection is stale.
    Uuid shot = FilmingRules::selectedShot(project(), model->navigation().selectedFilmingShotID())->id;
    click("record.framingMode");
    FramingModeView* sheet = record()->framingMode();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    auto* subtitle = sheet->findChild<QLabel*>("framing.sheet.subtitle");
    auto selected = [&]() -> const Shot& {
        for (const Shot& s : shots()) {
            if (s.id == shot) return s;
        }
        throw std::runtime_error("no selected shot");
    };
    EXPECT_EQ(subtitle->text(), QString::fromStdString(selected().title.str()) + QString::fromUtf8(" · ") +
                                    FilmingRules::display(selected().framing) + QString::fromUtf8(" · ") +
                                    FilmingRules::display(selected().orientation));
    sheet->resize(1050, 700);
    settle();
    {
        QPixmap shotImage = window->grab();
        QPainter painter(&shotImage);
        painter.fillRect(QRect(QPoint(0, 0), shotImage.size() / shotImage.devicePixelRatio()), QColor(0, 0, 0, 60));
        painter.drawPixmap(QPoint((1280 - 1050) / 2, 40), sheet->grab());
        painter.end();
        fs::create_directories(fs::current_path() / "screenshots");
        EXPECT_TRUE(shotImage.save(QString::fromStdString(
            (fs::current_path() / "screenshots" / "filming-framing-mode-1280x800.png").string())));
    }
    auto* start = sheet->findChild<BrandButton*>("framing.sheet.start");
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->title(), "Start Preview");

    // Straighten to +5 by keyboard: the model raises the zoom to cover, and
    // the project is saved.
    auto* straighten = sheet->findChild<QSlider*>("framing.sheet.straighten");
    straighten->setFocus();
    straighten->setValue(20);
    settle();
    const Shot* stored = &selected();
    EXPECT_EQ(stored->camera.rotationDegrees, 5.0);
    EXPECT_NEAR(stored->camera.digitalZoomFactor.value_or(1), 1.15, 0.01);
    EXPECT_EQ(sheet->findChild<QLabel*>("framing.sheet.straighten.value")->text(), QString::fromUtf8("+5.0°"));
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_EQ(record()->framingMode(), nullptr);
    EXPECT_EQ(text("record.straighten.value"), QString::fromUtf8("+5.0°"));
    EXPECT_EQ(text("record.zoom.value"), QString::fromUtf8("1.15×"));
    EXPECT_TRUE(button("record.resetFraming")->isEnabled());
    click("record.resetFraming");
    EXPECT_EQ(text("record.zoom.value"), QString::fromUtf8("1.00×"));
    EXPECT_FALSE(button("record.resetFraming")->isEnabled());
}

TEST_F(FilmingViewTest, CaptureDevicePageTestsPrivatelyAndCleansUp) {
    model->navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
    model->navigation().setSelection(StudioModel::Workspace::settings);
    settle();
    auto* page = window->findChild<CaptureDeviceSettingsView*>("settings.capture");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return capture().selectedCameraID().has_value(); }));
    settle();
    EXPECT_FALSE(button("capture.devices.test")->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel*>("capture.devices.testHint")->isVisible());
    auto* frameRates = window->findChild<QComboBox*>("capture.devices.frameRate");
    QStringList rates;
    for (int i = 0; i < frameRates->count(); ++i) rates << frameRates->itemText(i);
    EXPECT_EQ(rates, (QStringList{"24 fps", "25 fps", "30 fps", "50 fps", "60 fps"}));
    screenshot("filming-devices");

    click("capture.devices.start");
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::live; }));
    settle();
    EXPECT_FALSE(window->findChild<QLabel*>("capture.devices.testHint")->isVisible());
    click("capture.devices.test");
    EXPECT_TRUE(page->isTesting());
    EXPECT_EQ(page->testMessage(), QString::fromUtf8("Recording a short device test…"));
    EXPECT_EQ(button("capture.devices.test")->title(), "Stop Test Recording");
    long long frames = catalog->framesDelivered("synthetic-camera-1");
    ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 15; }));
    click("capture.devices.test");
    ASSERT_TRUE(waitUntil([&] { return !page->isTesting(); }));
    settle();
    EXPECT_EQ(page->testMessage(), "Test recording complete. Play it back here to check picture and sound.");
    ASSERT_TRUE(page->testCaptureURL());
    fs::path firstClip = *page->testCaptureURL();
    EXPECT_TRUE(fs::is_regular_file(firstClip));
    EXPECT_EQ(firstClip.parent_path(), FilmingActions::deviceTestFolder());
    EXPECT_EQ(firstClip.filename().string().rfind("brasswick-camera-test-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(firstClip.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto* playback = window->findChild<StableCapturePlayback*>("capture.devices.playback");
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->isVisible());
    int players = playback->playersMade();
    // Level updates and other refreshes keep the same player.
    emit capture().audioLevelChanged();
    emit capture().diagnosticsChanged();
    settle();
    EXPECT_EQ(playback->playersMade(), players);
    // The clip plays in place: its first picture shows, the button plays and
    // pauses it, and it stops by itself at its end.
    ASSERT_NE(playback->player(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !playback->player()->frame().isNull(); }));
    BrandButton* play = button("capture.devices.playback.play");
    play->click();
    EXPECT_EQ(play->title(), "Pause");
    EXPECT_TRUE(playback->player()->isPlaying());
    play->click();
    EXPECT_EQ(play->title(), "Play");
    EXPECT_FALSE(playback->player()->isPlaying());
    play->click();
    EXPECT_EQ(play->title(), "Pause");
    ASSERT_TRUE(waitUntil([&] { return play->title() == "Play"; }));
    EXPECT_NEAR(playback->player()->currentTime(), playback->player()->duration(), 1e-6);
    screenshot("filming-devices-tested");

    // A second test replaces the first clip, which is deleted.
    click("capture.devices.test");
    frames = catalog->framesDelivered("synthetic-camera-1");
    ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 15; }));
    click("capture.devices.test");
    ASSERT_TRUE(waitUntil([&] { return !page->isTesting(); }));
    settle();
    fs::path secondClip = *page->testCaptureURL();
    EXPECT_NE(secondClip, firstClip);
    EXPECT_FALSE(fs::exists(firstClip));
    EXPECT_EQ(playback->playersMade(), players + 1);

    // Leaving the page stops the camera and deletes its clip.
    click("sidebar.row.home");
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
    EXPECT_FALSE(fs::exists(secondClip));
}

TEST_F(FilmingViewTest, ThePlanPageWithoutShotsAndItsCardMenu) {
    openProjectWithSteps(false);
    showSection(Section::plan);
    ASSERT_NE(plan(), nullptr);
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), std::nullopt);
    EXPECT_NE(window->findChild<QWidget*>("plan.setup.empty"), nullptr);
    auto metric = [&](const QString& title) {
        return window->findChild<QWidget*>("plan.metric." + title)->findChild<QLabel*>("plan.metric.value")->text();
    };
    EXPECT_EQ(metric("Shots"), "0");
    EXPECT_EQ(metric("Remaining"), "0");
    EXPECT_EQ(metric("Planned Footage"), "0 sec");

    click("plan.add");
    click("plan.add");
    ASSERT_EQ(shots().size(), 2u);
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), shots().back().id);
    EXPECT_EQ(metric("Shots"), "2");
    EXPECT_EQ(metric("Remaining"), "2");
    ShotPlanCard* last = plan()->card(shots().back().id);
    ASSERT_NE(last, nullptr);
    QAction* up = nullptr;
    QAction* down = nullptr;
    QAction* keep = nullptr;
    for (QAction* action : last->menu()->actions()) {
        if (action->objectName() == "plan.card.moveUp") up = action;
        if (action->objectName() == "plan.card.moveDown") down = action;
        if (action->objectName() == "plan.card.keepCustom") keep = action;
    }
    ASSERT_TRUE(up && down && keep);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    EXPECT_FALSE(keep->isVisible());
    Uuid moved = shots().back().id;
    up->trigger();
    settle();
    EXPECT_EQ(shots().front().id, moved);
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), moved);  // moving keeps the selection

    // Notes: clearing them leaves no notes at all.
    auto* notes = window->findChild<QPlainTextEdit*>("plan.setup.notes");
    ASSERT_NE(notes, nullptr);
    notes->setPlainText("Use the blue bowl");
    settle();
    EXPECT_EQ(shots().front().notes->str(), "Use the blue bowl");
    notes->setPlainText("");
    settle();
    EXPECT_FALSE(shots().front().notes.has_value());

    // Rebuild asks first; Cancel changes nothing.
    QMenu* more = window->findChild<QToolButton*>("plan.more")->menu();
    for (QAction* action : more->actions()) {
        if (action->objectName() == "plan.rebuild") action->trigger();
    }
    settle();
    ASSERT_NE(plan()->rebuildConfirmation(), nullptr);
    EXPECT_EQ(plan()->rebuildConfirmation()->text(), "Rebuild the entire shot list?");
    plan()->rebuildConfirmation()->findChild<QAbstractButton*>("plan.rebuildConfirmation.cancel")->click();
    settle();
    EXPECT_EQ(shots().size(), 2u);
}

// A step photo that is missing or not an image falls back to the featured
// image, then to the purpose symbol; a real photo is shown.
TEST_F(FilmingViewTest, ReferencePicturesFallBackWhenAPhotoIsMissingOrNotAnImage) {
    openProjectWithSteps();
    ASSERT_FALSE(shots().empty());
    fs::path package = *model->session().projectURL();
    fs::create_directories(package / "media/photos");
    {
        std::ofstream(package / "media/photos/not-a-photo.jpg") << "this is not a picture";
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(QColor(200, 80, 20));
        ASSERT_TRUE(photo.save(QString::fromStdString((package / "media/photos/real.png").string())));
    }
    Uuid stepShot;
    for (const Shot& shot : shots()) {
        if (shot.instructionStepID) stepShot = shot.id;
    }
    auto setStepPhoto = [&](const std::optional<std::string>& path) {
        model->session().mutateProject([&](ProductionProject& p) {
            for (Shot& shot : p.shotPlan.shots) {
                if (shot.id != stepShot) continue;
                for (auto& section : p.recipe.instructionSections) {
                    for (auto& step : section.steps) {
                        if (step.id == *shot.instructionStepID) {
                            step.imageRelativePath = path ? std::optional<Text>(Text(*path)) : std::nullopt;
                        }
                    }
                }
            }
        });
        settle();
    };
    showSection(Section::plan);
    ASSERT_NE(plan(), nullptr);
    auto reference = [&] { return plan()->card(stepShot)->findChild<ShotReferenceView*>("plan.card.reference"); };

    setStepPhoto("media/photos/missing.jpg");
    EXPECT_FALSE(reference()->showsPicture());
    EXPECT_EQ(reference()->property("symbol").toString(), "frying.pan.fill");
    setStepPhoto("media/photos/not-a-photo.jpg");
    EXPECT_FALSE(reference()->showsPicture());
    EXPECT_EQ(reference()->property("symbol").toString(), "frying.pan.fill");
    setStepPhoto("media/photos/real.png");
    EXPECT_TRUE(reference()->showsPicture());
}

// A shot's preferred camera is restored when the shot is chosen (without
// starting the camera); a camera card remembers the camera for the shot and
// starts the preview; a position name is stored without its spaces.
TEST_F(FilmingViewTest, CameraPositionsFollowTheShot) {
    catalog->addCamera({"synthetic-camera-2", "Second Camera", {{1280, 720, {{1, 30}}}}, "ball"});
    openProjectWithSteps();
    ASSERT_GE(shots().size(), 2u);
    Uuid firstShot = shots()[0].id;
    Uuid secondShot = shots()[1].id;
    model->filming().assignCamera(std::string("synthetic-camera-2"), secondShot);
    model->navigation().setSelectedFilmingShotID(firstShot);
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return capture().cameras().size() == 2 && !capture().isConfiguring(); }));
    capture().selectCamera(std::string("synthetic-camera-1"));
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    settle();
    EXPECT_EQ(window->findChild<QLabel*>("record.shot.camera")->text(), "Second Camera");

    click("record.next");
    ASSERT_EQ(model->navigation().selectedFilmingShotID(), secondShot);
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    settle();
    EXPECT_EQ(capture().selectedCameraID(), std::string("synthetic-camera-2"));
    EXPECT_NE(capture().state(), CaptureState::live);
    EXPECT_EQ(capture().statusMessage(), "Device selection changed. Start preview again.");
    auto* second = window->findChild<QWidget*>("record.camera.synthetic-camera-2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_TRUE(second->property("preferred").toBool());

    // Choosing the first camera's card remembers it and starts the camera.
    click("record.camera.synthetic-camera-1");
    EXPECT_EQ(model->statusMessage(), "Saved the preferred camera for this shot.");
    for (const Shot& shot : shots()) {
        if (shot.id == secondShot) {
            EXPECT_EQ(shot.camera.preferredDeviceID, Text("synthetic-camera-1"));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::live; })) << capture().statusMessage();
    EXPECT_EQ(capture().selectedCameraID(), std::string("synthetic-camera-1"));

    // The position name, typed with spaces around it.
    auto* role = window->findChild<QLineEdit*>("record.cameraRole");
    ASSERT_NE(role, nullptr);
    ASSERT_TRUE(role->isVisible());
    role->setFocus();
    QTest::keyClicks(role, "  Overhead  ");
    settle();
    EXPECT_EQ(capture().positionName("synthetic-camera-1"), "Overhead");
    EXPECT_EQ(role->text(), "  Overhead  ");  // typing is never disturbed
    EXPECT_EQ(window->findChild<QWidget*>("record.camera.synthetic-camera-1")->accessibleName(), "Overhead");
}

// The package removed while a take records: the take ends as a failure with
// a clear message, the page stays usable and no take points at a lost file.
TEST_F(FilmingViewTest, APackageDeletedWhileRecordingFailsTheTakeClearly) {
    openProjectWithSteps();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    startPreview();
    ASSERT_TRUE(waitUntil([&] { return button("record.recordTake")->isEnabled(); }));
    click("record.recordTake");
    ASSERT_TRUE(capture().isRecording());
    long long frames = catalog->framesDelivered("synthetic-camera-1");
    ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 10; }));
    fs::remove_all(*model->session().projectURL());
    click("record.stop");
    ASSERT_TRUE(waitUntil([&] { return !capture().isRecording() && !model->isBusy(); }));
    settle();
    EXPECT_TRUE(project().takes.empty());
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    // The readiness card names the lost package and recording stays off.
    EXPECT_FALSE(button("record.recordTake")->isEnabled());
    EXPECT_FALSE(record()->readinessCard()->report().isReady());
}

// The take workflow belongs to the filming part: with no page on screen a
// take of a chosen shot is named and marked before the recording starts,
// registered when it ends, and the selection moves on to the next shot; the
// marker is gone once the take is saved.
TEST_F(FilmingViewTest, TheFilmingPartRecordsATakeWithoutThePage) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    ASSERT_GE(shots().size(), 2u);
    Uuid first = shots()[0].id;
    model->navigation().setSelectedFilmingShotID(first);
    ASSERT_TRUE(model->filming().advanceAfterRecording());

    // Nothing starts before the camera is live.
    bool called = false;
    model->filming().recordTake(first, [&](bool) { called = true; });
    EXPECT_FALSE(capture().isRecording());

    bool configured = false;
    capture().configure([&] { configured = true; });
    ASSERT_TRUE(waitUntil([&] { return configured; }));
    ASSERT_EQ(capture().state(), CaptureState::live) << capture().statusMessage();

    std::optional<bool> registered;
    model->filming().recordTake(first, [&](bool ok) { registered = ok; });
    ASSERT_TRUE(capture().isRecording()) << model->errorMessage().value_or("");
    ASSERT_TRUE(capture().currentURL().has_value());
    fs::path movie = *capture().currentURL();
    fs::path marker = movie;
    marker.replace_extension("ovenquill-pending.json");
    EXPECT_TRUE(fs::exists(marker)) << marker;
    EXPECT_EQ(movie.filename(), "take-001.mov");
    long long frames = catalog->framesDelivered("synthetic-camera-1");
    ASSERT_TRUE(waitUntil([&] { return catalog->framesDelivered("synthetic-camera-1") > frames + 20; }));
    model->filming().stopTake();
    ASSERT_TRUE(waitUntil([&] { return registered.has_value() && !model->isBusy(); }));
    EXPECT_TRUE(*registered) << model->errorMessage().value_or("");
    EXPECT_FALSE(called);
    ASSERT_EQ(project().takes.size(), 1u);
    EXPECT_EQ(project().takes[0].shotID, first);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), shots()[1].id);
    capture().stopSession();
    ASSERT_TRUE(waitUntil([&] { return capture().state() == CaptureState::idle; }));
}

}  // namespace

namespace {

// Without a camera the page still leads somewhere: it says that a recorded
// clip can be imported for the shot and imports the chosen movie as a take.
// The preview keeps its 16:9 box, and the controls are part of one page
// with the preview rather than a scroll area of their own.
TEST_F(FilmingViewTest, WithoutACameraTheShotTakesAnImportedRecording) {
    catalog->removeCamera("synthetic-camera-1");
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    ASSERT_GE(shots().size(), 2u);
    Uuid second = shots()[1].id;
    model->navigation().setSelectedFilmingShotID(second);
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    settle();
    ASSERT_TRUE(capture().cameras().empty());

    auto* area = window->findChild<QWidget*>("record.previewArea");
    auto* controls = window->findChild<QWidget*>("record.controls");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(controls, nullptr);
    int scrollAreas = 0;
    for (QWidget* parent = controls->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            ++scrollAreas;
            EXPECT_TRUE(scroll->widget()->isAncestorOf(area)) << "the preview scrolls with the controls";
        }
    }
    EXPECT_EQ(scrollAreas, 1);
    for (QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)}) {
        window->resize(size);
        settle();
        QSize box = record()->previewSurface()->size();
        QSizeF expected = FilmingRules::previewBoxSize(QSizeF(area->width() - 48, area->height() - 12));
        EXPECT_EQ(box, expected.toSize()) << size.width();
        EXPECT_GE(box.height(), 158) << size.width();
        EXPECT_NEAR(double(box.width()) / box.height(), 16.0 / 9.0, 0.02) << size.width();
        QPixmap shot = window->grab();
        fs::path folder = fs::current_path() / "screenshots";
        fs::create_directories(folder);
        std::string name =
            "filming-record-no-camera-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
        EXPECT_TRUE(shot.save(QString::fromStdString((folder / name).string())));
    }

    // The offer, and the import it leads to.
    auto* offer = window->findChild<QWidget*>("record.importOffer");
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(text("record.importOffer.text"), "Recorded clips can be imported for this shot instead.");
    fs::path movie = root.path() / "elsewhere" / "blending.mov";
    recordTestMovie(movie);
    panels->answers.push_back(movie);
    click("record.importRecording");
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Import Recording for " + shots()[1].title.str());
    ASSERT_TRUE(waitUntil([&] { return project().takes.size() == 1 && !model->isBusy(); }))
        << model->errorMessage().value_or("");
    settle();
    EXPECT_EQ(project().takes[0].shotID, second);
    EXPECT_EQ(model->statusMessage(),
              "Imported take-001-imported.mov into " + shots()[1].title.str() + ". The original file was not changed.");
    ASSERT_NE(window->findChild<QWidget*>("record.take.1"), nullptr);
    EXPECT_TRUE(window->findChild<QWidget*>("record.take.1")->property("attached").toBool());

    // A camera found later takes the offer's place.
    catalog->addCamera({"synthetic-camera-1", "Synthetic Camera", {{1280, 720, {{1, 30}}}}, "smpte"});
    capture().refreshDevices();
    ASSERT_TRUE(waitUntil([&] { return !capture().cameras().empty(); }));
    settle();
    EXPECT_FALSE(offer->isVisible());
}

}  // namespace

namespace {

// How many pixels of a part of the window are light: the framing button's
// white title over the black cover of a preview that is not live.
int lightPixels(const QImage& image, const QRect& area) {
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) > 170) ++light;
        }
    }
    return light;
}

// The button over the preview is drawn from the first showing of the page
// on, not only after a resize, and in front of the cover.
TEST_F(FilmingViewTest, TheFramingButtonIsDrawnWhenTheRecordPageFirstOpens) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    settle();
    BrandButton* framing = button("record.framingMode");
    ASSERT_NE(framing, nullptr);
    ASSERT_TRUE(framing->isVisible());
    QWidget* surface = record()->previewSurface();
    QWidget* overlay = surface->findChild<QWidget*>("framing.overlay");
    ASSERT_NE(overlay, nullptr);
    const QObjectList& stack = surface->children();
    EXPECT_GT(stack.indexOf(framing), stack.indexOf(overlay)) << "the button lies in front of the cover";
    QImage picture = window->grab().toImage();
    QRect area(framing->mapTo(window.get(), QPoint(0, 0)), framing->size());
    EXPECT_GT(lightPixels(picture, area), 20) << "the button's title is drawn";

    // The same for the state badge over the Capture Devices page's preview.
    model->navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
    model->navigation().setSelection(StudioModel::Workspace::settings);
    settle();
    auto* badge = window->findChild<QWidget*>("capture.badge");
    ASSERT_NE(badge, nullptr);
    QWidget* devicesSurface = badge->parentWidget();
    QWidget* devicesOverlay = devicesSurface->findChild<QWidget*>("framing.overlay");
    ASSERT_NE(devicesOverlay, nullptr);
    EXPECT_GT(devicesSurface->children().indexOf(badge), devicesSurface->children().indexOf(devicesOverlay));
    picture = window->grab().toImage();
    EXPECT_GT(lightPixels(picture, QRect(badge->mapTo(window.get(), QPoint(0, 0)), badge->size())), 20);
}

}  // namespace

namespace {

QStringList comboItems(QComboBox* combo) {
    QStringList items;
    if (!combo) return {"<missing>"};
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// With no camera and no microphone connected the lists still say so: the
// camera list holds "No camera found" and the microphone lists "No audio".
TEST_F(FilmingViewTest, WithNoDevicesTheListsSayNoCameraAndNoAudio) {
    ASSERT_NO_FATAL_FAILURE(showRecordPageWithoutDevices());
    settle();
    ASSERT_TRUE(capture().cameras().empty());
    ASSERT_TRUE(capture().microphones().empty());
    auto* audio = window->findChild<QComboBox*>("record.audio");
    EXPECT_EQ(comboItems(audio), QStringList{"No audio"});
    EXPECT_EQ(audio->currentText(), "No audio");
    // The Record page speaks of no camera to prepare or to allow.
    EXPECT_EQ(record()->previewSurface()->placeholder(), "Connect a camera, then choose Refresh Devices");
    EXPECT_EQ(text("record.status.camera"), "No camera connected");
    screenshot("filming-record-no-devices");

    model->navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
    model->navigation().setSelection(StudioModel::Workspace::settings);
    settle();
    auto* camera = window->findChild<QComboBox*>("capture.devices.camera");
    auto* microphone = window->findChild<QComboBox*>("capture.devices.microphone");
    EXPECT_EQ(comboItems(camera), QStringList{"No camera found"});
    EXPECT_EQ(camera->currentText(), "No camera found");
    EXPECT_EQ(comboItems(microphone), QStringList{"No audio"});
    EXPECT_EQ(microphone->currentText(), "No audio");
    EXPECT_FALSE(button("capture.devices.start")->isEnabled());

    // The page says plainly that nothing is connected.
    EXPECT_TRUE(window->findChild<QWidget*>("capture.devices.missing")->isVisible());
    EXPECT_EQ(text("capture.devices.missing.text"),
              "No camera or microphone is connected. Connect one, then choose Refresh Devices. A clip recorded "
              "elsewhere can be imported as a take on the Record page.");
    auto* cameraAccess = window->findChild<QWidget*>("capture.health.Camera access");
    auto* microphoneHealth = window->findChild<QWidget*>("capture.health.Microphone");
    ASSERT_NE(cameraAccess, nullptr);
    ASSERT_NE(microphoneHealth, nullptr);
    EXPECT_EQ(cameraAccess->findChild<QLabel*>("value")->text(), "No camera connected");
    EXPECT_FALSE(cameraAccess->property("ready").toBool());
    EXPECT_EQ(microphoneHealth->findChild<QLabel*>("value")->text(), "No microphone connected");
    screenshot("filming-devices-none-connected");

    // Once both are connected the notice goes.
    catalog->addCamera({"synthetic-camera-1", "Synthetic Camera", {{1280, 720, {{1, 30}}}}, "smpte"});
    catalog->addMicrophone({"synthetic-microphone-1", "Synthetic Microphone"});
    click("capture.devices.refresh");
    ASSERT_TRUE(waitUntil([&] { return !capture().cameras().empty() && !capture().microphones().empty(); }));
    settle();
    EXPECT_FALSE(window->findChild<QWidget*>("capture.devices.missing")->isVisible());
    EXPECT_EQ(comboItems(camera), QStringList{"Synthetic Camera"});
    EXPECT_EQ(comboItems(microphone), (QStringList{"No audio", "Synthetic Microphone"}));
    EXPECT_NE(cameraAccess->findChild<QLabel*>("value")->text(), "No camera connected");
}

// Without a camera, Shot Setup offers the recording made elsewhere beside
// the way to the camera, in view below its fields at every window size.
TEST_F(FilmingViewTest, WithoutACameraShotSetupOffersToImportARecording) {
    catalog->removeCamera("synthetic-camera-1");
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    ASSERT_GE(shots().size(), 2u);
    model->navigation().setSelectedFilmingShotID(shots()[1].id);
    showSection(Section::plan);
    ASSERT_NE(plan(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    settle();
    ASSERT_TRUE(capture().cameras().empty());
    for (QSize size : {QSize(1180, 760), QSize(1280, 800), QSize(1920, 1080)}) {
        window->resize(size);
        settle();
        SCOPED_TRACE(size.width());
        QWidget* panel = plan()->setupPanel();
        ASSERT_NE(panel, nullptr);
        // The fields keep the room; the buttons take only their own.
        QWidget* footer = window->findChild<QWidget*>("plan.setup.footer");
        ASSERT_NE(footer, nullptr);
        EXPECT_LE(footer->height(), footer->sizeHint().height());
        for (const char* name : {"plan.setup.importRecording", "plan.setup.openCamera"}) {
            BrandButton* shown = button(name);
            ASSERT_NE(shown, nullptr) << name;
            EXPECT_TRUE(shown->isVisible()) << name;
            QRect inPanel(shown->mapTo(panel, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(panel->rect().contains(inPanel)) << name;
            QRect inWindow(shown->mapTo(window.get(), QPoint(0, 0)), shown->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << name;
            EXPECT_GE(shown->width(), shown->sizeHint().width()) << name << ": its title is not cut";
        }
    }
    window->resize(1280, 800);
    settle();
    screenshot("filming-plan-no-camera");

    fs::path movie = root.path() / "elsewhere" / "tasting.mp4";
    recordTestMovie(movie);
    panels->answers.push_back(movie);
    click("plan.setup.importRecording");
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Import Recording for " + shots()[1].title.str());
    ASSERT_TRUE(waitUntil([&] { return project().takes.size() == 1 && !model->isBusy(); }))
        << model->errorMessage().value_or("");
    EXPECT_EQ(project().takes[0].shotID, shots()[1].id);

    // With a camera only the way to it is offered.
    catalog->addCamera({"synthetic-camera-1", "Synthetic Camera", {{1280, 720, {{1, 30}}}}, "smpte"});
    capture().refreshDevices();
    ASSERT_TRUE(waitUntil([&] { return !capture().cameras().empty(); }));
    settle();
    EXPECT_FALSE(button("plan.setup.importRecording")->isVisible());
    EXPECT_TRUE(button("plan.setup.openCamera")->isVisible());
}

}  // namespace

namespace {

// While a take records, no page offers what would end it: starting the
// preview again, another camera or microphone, or a test recording; they
// come back once the take is saved.
TEST_F(FilmingViewTest, CaptureControlsWaitWhileATakeRecords) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    startPreview();
    ASSERT_TRUE(waitUntil([&] { return button("record.recordTake")->isEnabled(); }));
    auto* audio = window->findChild<QComboBox*>("record.audio");
    auto* card = window->findChild<QAbstractButton*>("record.camera.synthetic-camera-1");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(audio->isEnabled());
    EXPECT_TRUE(card->isEnabled());
    click("record.recordTake");
    ASSERT_TRUE(capture().isRecording()) << model->errorMessage().value_or("");
    settle();
    EXPECT_FALSE(button("record.preview")->isEnabled());
    EXPECT_FALSE(audio->isEnabled());
    EXPECT_FALSE(window->findChild<QAbstractButton*>("record.camera.synthetic-camera-1")->isEnabled());

    // The take goes on while the Capture Devices page is shown.
    model->navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
    model->navigation().setSelection(StudioModel::Workspace::settings);
    settle();
    ASSERT_TRUE(capture().isRecording());
    ASSERT_EQ(capture().state(), CaptureState::live);
    auto* camera = window->findChild<QComboBox*>("capture.devices.camera");
    auto* microphone = window->findChild<QComboBox*>("capture.devices.microphone");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(button("capture.devices.start")->isEnabled());
    EXPECT_FALSE(button("capture.devices.test")->isEnabled());
    EXPECT_FALSE(camera->isEnabled());
    EXPECT_FALSE(microphone->isEnabled());
    // A click on the held button does nothing to the take.
    QTest::mouseClick(button("capture.devices.start"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(capture().isRecording());

    // A take with pictures and sound in it, however busy the machine: one
    // stopped at its first picture may end empty.
    ASSERT_TRUE(waitUntil([&] { return capture().recordingSeconds() >= 0.5; }));
    model->filming().stopTake();
    ASSERT_TRUE(waitUntil([&] { return project().takes.size() == 1 && !model->isBusy(); }))
        << model->errorMessage().value_or("") << " / " << model->statusMessage();
    settle();
    EXPECT_TRUE(button("capture.devices.start")->isEnabled());
    EXPECT_TRUE(button("capture.devices.test")->isEnabled());
    EXPECT_TRUE(camera->isEnabled());
    EXPECT_TRUE(microphone->isEnabled());
}

}  // namespace

namespace {

// Whether the whole of `widget` is in the visible part of `scroll` as the
// page first shows, and not covered by the edges of its parents.
bool onFirstScreen(QWidget* widget, QScrollArea* scroll) {
    if (!widget || !widget->isVisible()) return false;
    QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    for (QWidget* parent = widget->parentWidget(); parent && parent != scroll->viewport();
         parent = parent->parentWidget()) {
        QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
        if (!parent->rect().contains(inParent)) return false;
    }
    return scroll->viewport()->rect().contains(shown);
}

// With a camera the framing row is on the record page's first screen at
// every window size, down to the smallest.
TEST_F(FilmingViewTest, WithACameraTheFramingRowIsOnTheFirstScreen) {
    openProjectWithSteps();
    model->filming().syncShotPlanWithRecipe();
    showSection(Section::record);
    ASSERT_NE(record(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !capture().cameras().empty() && !capture().isConfiguring(); }));
    auto* scroll = window->findChild<QScrollArea*>("record.capture");
    ASSERT_NE(scroll, nullptr);
    for (QSize size : {QSize(1180, 760), QSize(1280, 800), QSize(1920, 1080)}) {
        window->resize(size);
        settle();
        scroll->verticalScrollBar()->setValue(0);
        settle();
        SCOPED_TRACE(size.width());
        for (const char* name : {"record.zoom", "record.straighten", "record.resetFraming", "record.framingMode"})
            EXPECT_TRUE(onFirstScreen(window->findChild<QWidget*>(name), scroll)) << name;
        if (size.width() == 1180) window->grab().save(ovenquill::testing::reviewFileName("filming-record", size));
    }
}

// Without a camera the way to an imported recording is on the record
// page's first screen, beside the preview, at every window size, with the
// framing controls in view as well.
TEST_F(FilmingViewTest, WithoutACameraTheImportOfferIsOnTheFirstScreen) {
    ASSERT_NO_FATAL_FAILURE(showRecordPageWithoutDevices());
    auto* scroll = window->findChild<QScrollArea*>("record.capture");
    ASSERT_NE(scroll, nullptr);
    for (QSize size : {QSize(1180, 760), QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)}) {
        window->resize(size);
        settle();
        scroll->verticalScrollBar()->setValue(0);
        settle();
        SCOPED_TRACE(size.width());
        EXPECT_LE(window->findChild<QWidget*>("record.captureColumn")->width(), scroll->viewport()->width())
            << "nothing is cut at the right";
        // The narrowest window for review; the other sizes are written above.
        if (size.width() == 1180)
            window->grab().save(ovenquill::testing::reviewFileName("filming-record-no-camera", size));
        QWidget* surface = record()->previewSurface();
        QWidget* side = window->findChild<QWidget*>("record.previewSide");
        ASSERT_NE(side, nullptr);
        EXPECT_TRUE(onFirstScreen(button("record.importRecording"), scroll));
        EXPECT_TRUE(onFirstScreen(window->findChild<QLabel*>("record.importOffer.text"), scroll));
        EXPECT_TRUE(onFirstScreen(button("record.framingMode"), scroll));
        for (const char* name :
             {"record.guide.thirds", "record.guide.mirror", "record.zoom", "record.straighten", "record.resetFraming"})
            EXPECT_TRUE(onFirstScreen(window->findChild<QWidget*>(name), scroll)) << name;
        // The column lies beside the box, not over it.
        EXPECT_GE(side->x(), surface->geometry().right()) << "beside the preview";
        EXPECT_GE(surface->height(), 158);
    }
    EXPECT_TRUE(button("record.importRecording")->isEnabled());
    // A camera found later takes the offer's place; the guides stay.
    catalog->addCamera({"synthetic-camera-1", "Synthetic Camera", {{1280, 720, {{1, 30}}}}, "smpte"});
    capture().refreshDevices();
    ASSERT_TRUE(waitUntil([&] { return !capture().cameras().empty(); }));
    settle();
    EXPECT_FALSE(window->findChild<QWidget*>("record.importOffer")->isVisible());
    EXPECT_TRUE(onFirstScreen(window->findChild<QWidget*>("record.guide.thirds"), scroll));
}

}  // namespace

namespace {

// A plan of long steps on a machine with no camera, at every window size:
// the shot list and Shot Setup keep the room (the summary cards give way on
// a low window), each card shows two whole lines of its prompt and stays
// clear of the list's scroll bar, even a card of a removed step, and Shot
// Setup shows its name and what to capture without scrolling.
TEST_F(FilmingViewTest, ThePlanGivesTheShotListAndShotSetupTheRoom) {
    catalog->removeCamera("synthetic-camera-1");
    catalog->removeMicrophone("synthetic-microphone-1");
    openProjectWithSteps();
    model->session().mutateProject([](ProductionProject& p) {
        auto& steps = p.recipe.instructionSections[0].steps;
        while (steps.size() < 8) {
            steps.push_back(steps.front());
            steps.back().id = Uuid::random();
        }
        for (auto& step : steps) {
            step.text =
                "Roast the tomatoes in a hot oven with olive oil, garlic and thyme until they collapse and "
                "char at the edges, then scrape everything into a pan with the juices.";
        }
    });
    model->filming().syncShotPlanWithRecipe();
    // The last step leaves the recipe: its card says so, which widens it.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.instructionSections[0].steps.pop_back(); });
    showSection(Section::plan);
    ASSERT_NE(plan(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !capture().isConfiguring(); }));
    ASSERT_TRUE(window->findChild<QWidget*>("plan.card.8")
                    ->findChild<QWidget*>("plan.card.removed")
                    ->isVisibleTo(window->findChild<QWidget*>("plan.card.8")));
    struct Size {
        QSize window;
        bool summary;
        int split;  // the least height of the shot list and Shot Setup
    } const sizes[] = {{QSize(1180, 760), false, 440},
                       {QSize(1280, 800), false, FilmingRules::planSplitMinimumHeight},
                       {QSize(1920, 1080), true, FilmingRules::planSplitMinimumHeight}};
    for (const Size& size : sizes) {
        window->resize(size.window);
        settle();
        SCOPED_TRACE(size.window.width());
        if (size.window.width() == 1180)
            window->grab().save(ovenquill::testing::reviewFileName("filming-plan-long-steps", size.window));
        EXPECT_EQ(window->findChild<QWidget*>("plan.summary")->isVisible(), size.summary);
        EXPECT_GE(window->findChild<QWidget*>("plan.split")->height(), size.split);
        QWidget* panel = plan()->setupPanel();
        ASSERT_NE(panel, nullptr);
        auto* setup = panel->findChild<QScrollArea*>();
        ASSERT_NE(setup, nullptr);
        setup->verticalScrollBar()->setValue(0);
        settle();
        for (const char* name : {"plan.setup.title", "plan.setup.prompt"}) {
            auto* field = window->findChild<QWidget*>(name);
            ASSERT_NE(field, nullptr) << name;
            const QRect shown(field->mapTo(setup->viewport(), QPoint(0, 0)), field->size());
            EXPECT_TRUE(setup->viewport()->rect().contains(shown)) << name << " in view without scrolling";
        }
        for (int number = 1; number <= 8; ++number) {
            QWidget* card = window->findChild<QWidget*>("plan.card." + QString::number(number));
            ASSERT_NE(card, nullptr) << number;
            QWidget* prompt = card->findChild<QWidget*>("plan.card.prompt");
            EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width())) << "whole lines";
            if (size.window.width() < 1920) {
                EXPECT_GE(prompt->height(), 2 * QFontMetrics(prompt->font()).lineSpacing()) << "two whole lines";
            }
            EXPECT_LE(card->geometry().right(), plan()->list()->viewport()->width() - 8) << "clear of the scroll bar";
        }
    }
    window->resize(1280, 800);
    settle();
    screenshot("filming-plan-long-steps");
}

TEST(FilmingPlanRules, TheSummaryGivesWayToTheShotListAndShotSetup) {
    using FilmingRules::planShowsSummary;
    using FilmingRules::planSplitMinimumHeight;
    EXPECT_TRUE(planShowsSummary(planSplitMinimumHeight + 71, 71));
    EXPECT_FALSE(planShowsSummary(planSplitMinimumHeight + 70, 71));
    EXPECT_TRUE(planShowsSummary(900, 71));
    EXPECT_FALSE(planShowsSummary(300, 71));
}

}  // namespace

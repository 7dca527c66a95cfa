// The Video Editor page driven offscreen on a real package: trimming, omitting
// a stretch, reframing for 9:16, a crossfade and playback, all saved in the
// package; the transition preview renders into a private folder that goes
// when the sheet closes; a take that cannot be shown says why.

#include "FilmingTestSupport.h"

#include "OvenquillApp/Model/PresetCatalog.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Editor/ClipScrubber.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"
#include "OvenquillApp/Views/Editor/EditorControls.h"
#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"
#include "OvenquillApp/Views/Editor/TransitionControls.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class EditWorkspaceViewTest : public FilmingTest {
protected:
    std::unique_ptr<EditWorkspace> page;

    // A take of `seconds` at 30 fps, recorded as the synthetic camera records.
    Take recordedTake(const std::string& shotTitle, const std::string& name, double seconds = 3) {
        const std::string relative = "media/originals/" + name;
        recordTestMovie(package / relative, static_cast<int>(seconds * 30));
        Take take = addTake(shotTitled(shotTitle).id, seconds, relative);
        timeline().selectTake(take);
        return take;
    }

    void open() {
        page = std::make_unique<EditWorkspace>(*model);
        page->resize(1280, 800);
        page->show();
        QCoreApplication::processEvents();
    }

    template <class T>
    T* find(const char* name) {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) {
        auto* b = find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible()) << name;
        b->click();
        QCoreApplication::processEvents();
    }
    // Moves the playhead by dragging the scrubber's track.
    void scrubTo(double seconds, double duration) {
        auto* track = find<ScrubberTrack>("editor.scrubber.track");
        const int x = static_cast<int>(std::round(seconds / duration * track->width()));
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(x, track->height() / 2));
        QCoreApplication::processEvents();
    }

    void screenshot(const std::string& name) {
        QCoreApplication::processEvents();
        QPixmap shot = page->grab();
        fs::path folder = fs::current_path() / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(shot.save(QString::fromStdString((folder / (name + "-1280x800.png")).string())));
    }
};

TEST_F(EditWorkspaceViewTest, AnEmptyTimelineSaysWhatToDo) {
    open();
    EXPECT_EQ(find<QLabel>("editor.header.count")->text(), "2 timeline items");  // the intro and outro slides
    EXPECT_FALSE(page->state().selectedShotID);
    EXPECT_FALSE(find<ClipScrubber>("editor.scrubber")->isVisible());
    auto* add = find<QToolButton>("editor.timeline.add");
    ASSERT_NE(add->menu(), nullptr);
    EXPECT_EQ(add->menu()->actions().size(), 9);  // seven shots, a divider and the custom slot
    screenshot("video-editor-empty");
}

TEST_F(EditWorkspaceViewTest, TrimOmitReframeCrossfadeAndPlayAreSavedInThePackage) {
    const Take hook = recordedTake("Hook", "hook.mov", 3);
    recordedTake("Step 1", "step1.mov", 3);
    const Uuid hookID = shotTitled("Hook").id;
    const Uuid stepID = shotTitled("Step 1").id;
    open();
    ASSERT_EQ(page->state().selectedShotID, hookID);
    EXPECT_FALSE(page->state().previewIsPlaying);  // the first selection stops the preview
    EXPECT_EQ(find<QLabel>("editor.header.count")->text(), "4 timeline items");

    // Trim: in at 0.5 s, out at 2.5 s.
    scrubTo(0.5, 3);
    click("editor.scrubber.setIn");
    scrubTo(2.5, 3);
    click("editor.scrubber.setOut");
    ASSERT_NE(clipOf(hookID), nullptr);
    EXPECT_NEAR(clipOf(hookID)->trimIn.seconds(), 0.5, 0.02);
    EXPECT_NEAR(clipOf(hookID)->trimOut.seconds(), 2.5, 0.02);

    // Omit 1.0–1.5 s.
    scrubTo(1.0, 3);
    click("editor.scrubber.omitStart");
    EXPECT_TRUE(page->state().pendingCutStart.has_value());
    scrubTo(1.5, 3);
    click("editor.scrubber.omitEnd");
    EXPECT_FALSE(page->state().pendingCutStart);
    ASSERT_TRUE(clipOf(hookID)->cuts.has_value());
    ASSERT_EQ(clipOf(hookID)->cuts->size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return page->findChild<QWidget*>("editor.scrubber.cut") != nullptr; }));

    // Reframe for 9:16: zoom typed as a precise value.
    EditWorkspaceState state = page->state();
    state.previewAspect = VideoAspect::vertical9x16;
    page->setState(state);
    auto* zoom = find<ReframeSlider>("editor.reframe.zoom");
    ASSERT_NE(zoom, nullptr);
    zoom->field()->setText(QLocale().toString(1.6, 'f', 2));
    emit zoom->field()->editingFinished();
    EXPECT_DOUBLE_EQ(clipOf(hookID)->reframe(VideoAspect::vertical9x16).scale, 1.6);
    EXPECT_DOUBLE_EQ(clipOf(hookID)->reframe(VideoAspect::landscape16x9).scale, 1);
    zoom->field()->setText("lots");  // not a number: the value stays
    emit zoom->field()->editingFinished();
    EXPECT_DOUBLE_EQ(clipOf(hookID)->reframe(VideoAspect::vertical9x16).scale, 1.6);

    // The second shot fades in from the first.
    page->findChild<QAbstractButton*>("editor.timeline.card", Qt::FindChildrenRecursively);
    state = page->state();
    state = EditWorkspaceEvents::shotChosen(*page->snapshot(), state, stepID);
    page->setState(state);
    auto* style = find<QComboBox>("editor.transition.style");
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->isEnabled());
    const int dissolve = style->findData(static_cast<int>(VideoTransitionStyle::softDissolve));
    style->setCurrentIndex(dissolve);
    emit style->activated(dissolve);
    ASSERT_NE(clipOf(stepID), nullptr);
    EXPECT_EQ(clipOf(stepID)->transitionStyle, VideoTransitionStyle::softDissolve);

    // Play the first clip in its 9:16 frame: the player writes the playhead.
    state = EditWorkspaceEvents::shotChosen(*page->snapshot(), page->state(), hookID);
    page->setState(state);
    CroppedVideoPreview* player = page->player();
    // The picture is composed in the 9:16 picture area above the caption band.
    const double ratio = 1080.0 / (1920.0 * page->snapshot()->previewPictureHeightFraction(VideoAspect::vertical9x16));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage& frame = player->currentFrame();
            return !frame.isNull() && std::abs(static_cast<double>(frame.width()) / frame.height() - ratio) < 0.02;
        },
        10000));
    const double start = page->state().playheadSeconds;
    click("editor.stage.play");
    EXPECT_TRUE(page->state().previewIsPlaying);
    EXPECT_TRUE(waitUntil([&] { return page->state().playheadSeconds > start + 0.2; }, 10000));
    screenshot("video-editor");
    click("editor.stage.play");
    EXPECT_FALSE(page->state().previewIsPlaying);

    // Everything above is in the package.
    model->session().flushAutosave();
    const ProductionProject saved = onDisk();
    const EditDecision* hookClip = nullptr;
    const EditDecision* stepClip = nullptr;
    for (const EditDecision& d : saved.editDecisions) {
        if (d.shotID == hookID) hookClip = &d;
        if (d.shotID == stepID) stepClip = &d;
    }
    ASSERT_NE(hookClip, nullptr);
    ASSERT_NE(stepClip, nullptr);
    EXPECT_NEAR(hookClip->trimIn.seconds(), 0.5, 0.02);
    EXPECT_NEAR(hookClip->trimOut.seconds(), 2.5, 0.02);
    ASSERT_TRUE(hookClip->cuts && hookClip->cuts->size() == 1);
    EXPECT_NEAR(hookClip->cuts->front().start.seconds(), 1.0, 0.02);
    EXPECT_NEAR(hookClip->cuts->front().end.seconds(), 1.5, 0.02);
    EXPECT_DOUBLE_EQ(hookClip->reframe(VideoAspect::vertical9x16).scale, 1.6);
    EXPECT_EQ(stepClip->transitionStyle, VideoTransitionStyle::softDissolve);
    EXPECT_EQ(hook.id, hookClip->selectedTakeID);
}

TEST_F(EditWorkspaceViewTest, ATakeThatCannotBeShownSaysWhyAndRemovingKeepsTheSelectionSound) {
    recordedTake("Hook", "hook.mov", 1);
    const Take broken = recordedTake("Step 1", "step1.mov", 1);
    fs::resize_file(package / broken.relativeMediaPath.str(), 100);  // cut short while on the timeline
    open();
    EditWorkspaceState state = EditWorkspaceEvents::shotChosen(*page->snapshot(), page->state(), broken.shotID);
    page->setState(state);
    CroppedVideoPreview* player = page->player();
    ASSERT_TRUE(waitUntil([&] { return !player->failure().isEmpty(); }, 10000));
    EXPECT_NE(player->failure().toStdString().find("step1.mov"), std::string::npos);

    // Removing the selected last shot selects the one before it.
    page->removeFromTimeline(broken.shotID);
    EXPECT_EQ(page->state().selectedShotID, shotTitled("Hook").id);
    EXPECT_EQ(page->card(broken.shotID), nullptr);
    ASSERT_NE(page->card(shotTitled("Hook").id), nullptr);
}

TEST_F(EditWorkspaceViewTest, TheTransitionPreviewRendersIntoAPrivateFolderThatClosingRemoves) {
    recordedTake("Step 1", "step1.mov", 2);
    recordedTake("Step 2", "step2.mov", 2);
    ASSERT_NE(model->presetCatalog().selectedPreset(), nullptr);
    auto* sheet = new TransitionStudio(*model, shotTitled("Step 2").id, VideoTransitionStyle::softDissolve, 0.45);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QSignalSpy ready(sheet, &TransitionStudio::previewReady);
    QSignalSpy failed(sheet, &TransitionStudio::previewFailed);
    ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty() || !failed.isEmpty(); }, 60000));
    ASSERT_TRUE(failed.isEmpty()) << failed[0][0].toString().toStdString();
    const fs::path folder = sheet->directory();
    EXPECT_EQ(folder.filename().string().rfind("Brasswick-transition-preview-", 0), 0u);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(sheet->previewFile());
    EXPECT_TRUE(fs::exists(*sheet->previewFile()));
    const MediaInfo rendered = probeMedia(*sheet->previewFile(), "preview.mp4");
    ASSERT_TRUE(rendered.video.has_value());
    EXPECT_EQ(rendered.video->width, 360);
    sheet->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(EditWorkspaceViewTest, ThumbnailsAreDecodedAtTheSizeShownAndKeepTheNewestRequest) {
    const Take first = recordedTake("Hook", "hook.mov", 1);
    TakeThumbnailView view(QSize(78, 50), 6);
    const fs::path file = package / first.relativeMediaPath.str();
    const QImage still = TakeThumbnailView::firstFrame(file, QSize(78, 50));
    ASSERT_EQ(still.size(), QSize(78, 50));
    EXPECT_TRUE(TakeThumbnailView::firstFrame(package / "missing.mov", QSize(78, 50)).isNull());

    // A request for a file that cannot be read is overtaken by a newer one.
    QSignalSpy shown(&view, &TakeThumbnailView::imageShown);
    view.setFile(package / "missing.mov");
    view.setFile(file);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_TRUE(view.hasImage());
    view.setFile(std::nullopt);
    EXPECT_FALSE(view.hasImage());
    EXPECT_LE(TakeThumbnailView::cachedBytes(), TakeThumbnailView::cacheLimit);
}

}  // namespace
}  // namespace ovenquill

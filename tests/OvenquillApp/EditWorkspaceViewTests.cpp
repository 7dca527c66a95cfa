// The Video Editor page driven offscreen on a real package: trimming, omitting
// a stretch, reframing for 9:16, a crossfade and playback, all saved in the
// package; the intro and outro slides selected and edited in their generator
// from the page; the creator page of a creator-layout style over its live
// take; the transition preview renders into a private folder that goes when
// the sheet closes, and its player can be dragged to any frame; a take that
// cannot be shown says why.

#include "FilmingTestSupport.h"
#include "ReviewScreenshots.h"

#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillApp/Model/PresetCatalog.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Editor/CaptionPreview.h"
#include "OvenquillApp/Views/Editor/ClipInspector.h"
#include "OvenquillApp/Views/Editor/ClipScrubber.h"
#include "OvenquillApp/Views/Editor/CreatorPagePreview.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"
#include "OvenquillApp/Views/Editor/RenderedImageView.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"
#include "OvenquillApp/Views/Shared/TransitionControls.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"
#include "OvenquillApp/Views/Style/TitleSlideTimelineCard.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QApplication>
#include <QToolButton>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>
#include <set>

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
        ovenquill::testing::writeReviewScreenshots(page.get(), name, [] { QCoreApplication::processEvents(); });
    }
    // A sheet drawn over the dimmed page, centred near its top.
    void screenshotOf(QWidget* sheet, const std::string& name) {
        ovenquill::testing::writeReviewScreenshots(
            page.get(), name, [] { QCoreApplication::processEvents(); }, sheet);
    }
    void clickCard(QWidget* card) {
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCoreApplication::processEvents();
    }
    bool visible(const char* name) {
        auto* w = find<QWidget>(name);
        return w && w->isVisible();
    }
};

// The format picker's segments show their whole titles, in the chosen
// segment's bolder face too, whether the page is as wide as a 1280 x 800
// window leaves it beside the sidebar (the picker then goes below its
// title), as wide as the smallest window leaves it, or wide.
TEST_F(EditWorkspaceViewTest, TheFormatPickerNeverCutsASegmentTitle) {
    struct Case {
        const char* name;
        QSize page;
        bool wraps;
        // The smallest window's page scrolls sideways to show the picker whole.
        bool inView;
    } const cases[] = {
        {"smallest window", QSize(956, 700), true, false},
        {"1280x800 window", QSize(1056, 740), true, true},
        {"1920x1080 window", QSize(1696, 1020), false, true},
    };
    open();
    auto* picker = find<SegmentedPicker>("editor.format");
    auto* row = find<TitledPickerRow>("editor.formatRow");
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(row, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->resize(c.page);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(row->wraps(), c.wraps);
        for (int chosen = 0; chosen < picker->titles().size(); ++chosen) {
            picker->segment(chosen)->click();
            QCoreApplication::processEvents();
            for (int i = 0; i < picker->titles().size(); ++i) {
                auto* text = picker->segment(i)->findChild<QLabel*>();
                ASSERT_NE(text, nullptr);
                const int needed = QFontMetrics(text->font()).horizontalAdvance(text->text());
                EXPECT_GE(text->width(), needed) << text->text().toStdString() << " with " << chosen << " chosen";
                const QRect inRow(picker->segment(i)->mapTo(row, QPoint(0, 0)), picker->segment(i)->size());
                EXPECT_TRUE(row->rect().contains(inRow)) << text->text().toStdString();
            }
        }
        // The row lies inside the page's visible width: nothing is cut at the edge.
        const int right = row->mapTo(page->viewport(), QPoint(row->width(), 0)).x();
        if (c.inView) {
            EXPECT_LE(right, page->viewport()->width());
        }
    }
    page->resize(1056, 740);
    QCoreApplication::processEvents();
    ovenquill::testing::writeReviewScreenshots(page.get(), "video-editor-format-picker",
                                               [] { QCoreApplication::processEvents(); });
}

// A drag along the scrubber whose last moves are each too small to seek on
// their own: once the button goes up, the picture is the playhead's frame and
// the playhead stays where it was let go.
TEST_F(EditWorkspaceViewTest, LettingGoOfTheScrubberShowsThePlayheadsFrame) {
    recordedTake("Hook", "hook.mov", 3);
    open();
    CroppedVideoPreview* player = page->player();
    ASSERT_TRUE(waitUntil([&] { return !player->currentFrame().isNull(); }, 10000));
    auto* track = find<ScrubberTrack>("editor.scrubber.track");
    ASSERT_NE(track, nullptr);
    auto xAt = [&](double seconds) { return QPointF(seconds / 3 * track->width(), track->height() / 2.0); };
    auto send = [&](QEvent::Type type, double seconds, Qt::MouseButtons buttons) {
        const QPointF at = xAt(seconds);
        QMouseEvent event(type, at, track->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(track, &event);
        QCoreApplication::processEvents();
    };
    auto settled = [&](double seconds) {
        return !player->controller().isSeeking() && std::abs(player->shownSeconds() - seconds) < 0.05;
    };

    send(QEvent::MouseButtonPress, 1.0, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return settled(page->state().playheadSeconds); }, 10000));
    for (double s : {1.1, 1.2, 1.3}) send(QEvent::MouseMove, s, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 1.3, Qt::NoButton);
    const double released = page->state().playheadSeconds;
    EXPECT_NEAR(released, 1.3, 0.02);
    EXPECT_FALSE(page->state().previewIsPlaying);
    ASSERT_TRUE(waitUntil([&] { return settled(released); }, 10000))
        << "the picture shows " << player->shownSeconds() << " s for a playhead at " << released << " s";
    // Nothing arriving later takes the playhead back.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(page->state().playheadSeconds, released);
    EXPECT_LT(std::abs(player->shownSeconds() - released), 1.0 / 30 + 1e-6);

    // A click a little further on, paused: the same.
    send(QEvent::MouseButtonPress, 1.5, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 1.5, Qt::NoButton);
    const double clicked = page->state().playheadSeconds;
    EXPECT_NEAR(clicked, 1.5, 0.02);
    ASSERT_TRUE(waitUntil([&] { return settled(clicked); }, 10000));
    EXPECT_EQ(page->state().playheadSeconds, clicked);
}

// While the preview plays, the playhead's parts follow it and the rest of the
// page stays as it was: the add menu keeps its entries (an open menu is not
// rebuilt under the cook's pointer), the scrubber's play button is restyled
// once, when it turns to Pause, and the clock's times change in place.
TEST_F(EditWorkspaceViewTest, PlayingMovesOnlyWhatShowsThePlayhead) {
    recordedTake("Hook", "hook.mov", 3);
    open();
    CroppedVideoPreview* player = page->player();
    ASSERT_TRUE(waitUntil([&] { return !player->currentFrame().isNull(); }, 10000));
    auto* add = find<QToolButton>("editor.timeline.add");
    auto* play = find<QPushButton>("editor.scrubber.play");
    auto* clock = find<QLabel>("editor.scrubber.clock");
    ASSERT_TRUE(add && add->menu() && play && clock);
    // Counts the events of one type a widget gets.
    struct Events final : QObject {
        QEvent::Type type;
        int count = 0;
        explicit Events(QEvent::Type type) : type(type) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == type) ++count;
            return false;
        }
    } styleChanges(QEvent::StyleChange), layouts(QEvent::LayoutRequest);
    play->installEventFilter(&styleChanges);
    auto* scrubber = find<QWidget>("editor.scrubber");
    ASSERT_NE(scrubber, nullptr);
    scrubber->installEventFilter(&layouts);

    const double start = page->state().playheadSeconds;
    click("editor.stage.play");
    ASSERT_TRUE(page->state().previewIsPlaying);
    EXPECT_EQ(play->text(), "Pause");
    const int turned = styleChanges.count;
    EXPECT_GE(turned, 1);
    std::vector<QPointer<QAction>> entries;
    for (QAction* action : add->menu()->actions()) entries.emplace_back(action);
    ASSERT_FALSE(entries.empty());
    const QString clockAtStart = clock->text();
    QCoreApplication::processEvents();
    const int laidOut = layouts.count;

    ASSERT_TRUE(waitUntil([&] { return page->state().playheadSeconds > start + 0.5; }, 10000));
    EXPECT_NE(clock->text(), clockAtStart);
    EXPECT_EQ(styleChanges.count, turned);
    // The clock's new times fit the room it has: the scrubber is not laid out again.
    EXPECT_EQ(layouts.count, laidOut);
    EXPECT_GE(clock->width(), clock->fontMetrics().horizontalAdvance(clock->text()));
    for (const QPointer<QAction>& entry : entries) EXPECT_FALSE(entry.isNull());
    click("editor.stage.play");
    EXPECT_FALSE(page->state().previewIsPlaying);
    EXPECT_EQ(play->text(), "Play");
}

// What the window shows on screen, where it was painted in parts, is what
// painting it whole shows: while the preview plays, the playhead's strips of
// the scrubber are painted again and nothing else of it, the caption band's
// new pictures need nothing under them, and the overlays on the picture show
// their faces of the moment (the stage's button turned to Pause), though each
// is painted from a picture kept between frames.
TEST_F(EditWorkspaceViewTest, PlayingShowsOnScreenWhatPaintingTheWindowWholeShows) {
    recordedTake("Hook", "hook.mov", 3);
    open();
    CroppedVideoPreview* player = page->player();
    ASSERT_TRUE(waitUntil([&] { return !player->currentFrame().isNull(); }, 10000));
    auto* track = find<ScrubberTrack>("editor.scrubber.track");
    auto* button = find<QPushButton>("editor.stage.play");
    auto* badge = find<QWidget>("editor.stage.badge");
    auto* band = find<QWidget>("editor.stage.band");
    ASSERT_TRUE(track && button && badge && badge->isVisible() && band && band->isVisible());
    scrubTo(1, 3);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->shownSeconds() - 1) < 0.05; }, 10000));
    screenshot("video-editor-paused");

    struct Paints final : QObject {
        std::vector<QRegion> areas;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) areas.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    } trackPaints;
    // The widget's part of the window as on screen, and as painted whole now.
    auto onScreen = [&](QWidget* w) {
        const QRect area(w->mapTo(page.get(), QPoint(0, 0)), w->size());
        return page->screen()->grabWindow(page->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    };
    auto paintedWhole = [&](QWidget* w) {
        return page->grab(QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size())).toImage();
    };
    // The frames come on their own time: the two are compared between them.
    auto shownAsWhole = [&](QWidget* w) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QCoreApplication::processEvents();
            const QImage screen = onScreen(w).convertToFormat(QImage::Format_RGB32);
            if (screen == paintedWhole(w).convertToFormat(QImage::Format_RGB32)) return true;
            waitUntil([] { return false; }, 15);
        }
        return false;
    };
    // The white of the button's icon on its dark round plate, whatever the
    // picture under it: the pixels near white in its middle.
    auto iconPixels = [](const QImage& face) {
        std::set<std::pair<int, int>> white;
        const QPoint centre = face.rect().center();
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                const QColor c = face.pixelColor(x, y);
                if (std::hypot(x - centre.x(), y - centre.y()) < 13 && std::min({c.red(), c.green(), c.blue()}) > 200)
                    white.emplace(x, y);
            }
        }
        return white;
    };
    // On screen, the icon a plain button of the same style sheet and icon
    // shows.
    auto showsItsIcon = [&] {
        QPushButton plain;
        plain.setStyleSheet(button->styleSheet());
        plain.setIcon(button->icon());
        plain.setIconSize(button->iconSize());
        plain.setFixedSize(button->size());
        const auto expected = iconPixels(plain.grab().toImage());
        QCoreApplication::processEvents();
        const auto shown = iconPixels(onScreen(button));
        std::size_t differing = 0;
        for (const auto& p : shown) differing += expected.count(p) == 0 ? 1 : 0;
        for (const auto& p : expected) differing += shown.count(p) == 0 ? 1 : 0;
        return expected.size() > 10 && differing <= expected.size() / 5;
    };
    EXPECT_TRUE(showsItsIcon()) << "Play";

    click("editor.stage.play");
    ASSERT_TRUE(page->state().previewIsPlaying);
    QCoreApplication::processEvents();
    track->installEventFilter(&trackPaints);
    ASSERT_TRUE(waitUntil([&] { return page->state().playheadSeconds > 1.5; }, 10000));
    track->removeEventFilter(&trackPaints);
    ASSERT_GE(trackPaints.areas.size(), 5u);
    for (const QRegion& area : trackPaints.areas) {
        // The playhead's old and new strips, a few pixels each (one where
        // they overlap).
        for (const QRect& part : area) EXPECT_LE(part.width(), 14) << part.x() << " " << part.width();
    }
    EXPECT_TRUE(showsItsIcon()) << "Pause";
    EXPECT_TRUE(shownAsWhole(button)) << "the stage's button";
    EXPECT_TRUE(shownAsWhole(badge)) << "the shot's badge";
    EXPECT_TRUE(shownAsWhole(band)) << "the caption band";
    EXPECT_TRUE(shownAsWhole(track)) << "the scrubber";
    click("editor.stage.play");
    ASSERT_FALSE(page->state().previewIsPlaying);
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(showsItsIcon()) << "Play again";
    EXPECT_TRUE(shownAsWhole(button)) << "the stage's button, paused";
    EXPECT_TRUE(shownAsWhole(track)) << "the scrubber, paused";
}

// The scrubber's track paints again only what a change moves: a new
// playhead its old and new strips, anything else the whole track; either way
// the screen then shows what painting it whole shows.
TEST(ScrubberTrackTest, PaintsAgainWhatAChangeMoves) {
    struct Values {
        double in = 2, out = 8;
        std::vector<std::pair<double, double>> cuts{{4, 5}};
        double playhead = 3;
        std::optional<double> pending;
    };
    struct Case {
        const char* change;
        std::function<void(Values&)> apply;
        bool wholeTrack;  // else the playhead's strips only
        bool painted = true;
    };
    const std::vector<Case> cases{
        {"the playhead moves on", [](Values& v) { v.playhead = 3.2; }, false},
        {"the playhead jumps back", [](Values& v) { v.playhead = 0.5; }, false},
        {"nothing changes", [](Values&) {}, false, false},
        {"the in point moves", [](Values& v) { v.in = 2.5; }, true},
        {"the out point moves with the playhead", [](Values& v) { v.out = 7, v.playhead = 6.9; }, true},
        {"a stretch is omitted", [](Values& v) { v.cuts.emplace_back(6, 6.5); }, true},
        {"an omitted stretch starts", [](Values& v) { v.pending = 1.0; }, true},
        {"the playhead moves past a pending start", [](Values& v) { v.playhead = 9.5; }, false},
    };
    ScrubberTrack track;
    track.resize(400, 38);
    Values values;
    auto set = [&] { track.setValues(10, values.in, values.out, values.cuts, values.playhead, values.pending); };
    set();
    track.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&track));
    QCoreApplication::processEvents();
    struct Paints final : QObject {
        QRegion area;
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                area += static_cast<QPaintEvent*>(event)->region();
                ++count;
            }
            return false;
        }
    } paints;
    track.installEventFilter(&paints);
    const QRect whole = track.rect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const double before = values.playhead;
        c.apply(values);
        paints.area = QRegion();
        paints.count = 0;
        set();
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.count > 0, c.painted);
        if (c.wholeTrack) {
            EXPECT_EQ(paints.area.intersected(whole), QRegion(whole));
        } else if (c.painted) {
            auto x = [&](double t) {
                return static_cast<int>(std::round(EditorText::scrubberX(t, 10, whole.width())));
            };
            for (double t : {before, values.playhead}) {
                const QRect bar(x(t) - 2, (whole.height() - 32) / 2, 4, 33);
                EXPECT_TRUE(paints.area.contains(bar)) << t;
            }
            for (const QRect& part : paints.area) EXPECT_LE(part.width(), 8);
        }
        const QImage screen = track.screen()->grabWindow(track.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage painted = track.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(screen, painted);
    }
}

// The rounded box under the scrubber's clock paints a part of itself again
// as painting it whole does, in its middle and across its corners, outline
// and leading bar.
TEST(RoundedBoxTest, APartPaintedAgainShowsWhatPaintingItWholeShows) {
    QWidget window;
    window.resize(240, 160);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(30, 90, 160));
    window.setPalette(palette);
    auto* box = new RoundedBox(QColor(250, 240, 200, 230), QColor(200, 40, 40), 14, &window);
    box->setStroke(QColor(200, 40, 40), 3);
    box->setLeadingBar(QColor(20, 160, 60), 8);
    box->setGeometry(20, 20, 200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QImage whole(window.size(), QImage::Format_RGB32);
    whole.fill(QColor(30, 90, 160));
    {
        QPainter painter(&whole);
        paintRoundedBox(painter, QRectF(box->geometry()), box->fill(), box->stroke(), 3, 14, QColor(20, 160, 60), 8);
    }
    EXPECT_EQ(window.grab().toImage().convertToFormat(QImage::Format_RGB32), whole);
    for (const QRect& part : {QRect(80, 50, 30, 12), QRect(0, 0, 30, 30), QRect(170, 90, 30, 30), QRect(2, 40, 20, 10),
                              QRect(60, 0, 40, 6), QRect(60, 114, 40, 6), QRect(194, 50, 6, 20)}) {
        SCOPED_TRACE(std::to_string(part.x()) + "," + std::to_string(part.y()));
        // The window is painted again around the part, the box in it.
        window.update(part.translated(box->pos()));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32), whole);
    }
}

// A drawn preview that comes out as the picture it shows (a caption band
// that does not move while the take plays) is not painted again; one that
// differs is.
TEST(RenderedImageViewTest, ADrawingLikeThePictureShownIsNotPaintedAgain) {
    MediaTaskService media;
    RenderedImageView view(media);
    view.resize(60, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int shown = 0;
    QObject::connect(&view, &RenderedImageView::imageShown, [&] { ++shown; });
    struct Paints final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    view.installEventFilter(&paints);
    struct Case {
        const char* drawing;
        QColor colour;
        bool painted;
    };
    const std::vector<Case> cases{{"a first picture", Qt::red, true},
                                  {"the same picture drawn again", Qt::red, false},
                                  {"another picture", Qt::blue, true},
                                  {"that one drawn again", Qt::blue, false},
                                  {"the first again", Qt::red, true}};
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        const int before = shown;
        paints.count = 0;
        const QColor colour = c.colour;
        view.request(QString::number(++key), [colour] {
            QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
            picture.fill(colour);
            return picture;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown > before; }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.count > 0, c.painted);
        EXPECT_EQ(view.image().pixelColor(0, 0), colour);
        EXPECT_EQ(view.shownKey(), QString::number(key));
    }
}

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

// A planned shot without takes, with a title far longer than the panel is
// wide: the empty note wraps and the import button is shortened, both inside
// the inspector.
TEST_F(EditWorkspaceViewTest, TheInspectorKeepsAShotWithoutTakesInsideThePanel) {
    const Uuid hook = shotTitled("Hook").id;
    const std::string title = "A very long shot title that names the pan, the spoon and the steam over the pot";
    model->session().mutateProject([&](ProductionProject& p) {
        for (Shot& shot : p.shotPlan.shots)
            if (shot.id == hook) shot.title = title;
    });
    timeline().addShotToTimeline(hook);
    open();
    page->setState(EditWorkspaceEvents::shotChosen(*page->snapshot(), page->state(), hook));
    QCoreApplication::processEvents();
    ASSERT_EQ(page->state().selectedShotID, hook);
    auto* inspector = find<ClipInspector>("editor.inspector");
    auto* import = find<QPushButton>("editor.inspector.import");
    ASSERT_TRUE(import->isVisible());
    QWidget* content = inspector->widget();
    EXPECT_LE(content->width(), inspector->viewport()->width());
    EXPECT_LE(import->geometry().right(), content->width() - 18);
    EXPECT_TRUE(import->text().endsWith(QString::fromUtf8("\u2026"))) << import->text().toStdString();
    EXPECT_EQ(import->toolTip().toStdString(), "Import Recording for " + title);
    auto* empty = content->findChild<ContentUnavailableView*>();
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->isVisible());
    EXPECT_LE(empty->geometry().right(), content->width() - 18);
    screenshot("video-editor-no-takes");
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

TEST_F(EditWorkspaceViewTest, ASlideCardOpensItsGeneratorWhoseEditsAreSavedAndShownOnTheCard) {
    recordedTake("Hook", "hook.mov", 2);
    recordedTake("Step 1", "step1.mov", 2);
    const Uuid hookID = shotTitled("Hook").id;
    ASSERT_NE(model->presetCatalog().selectedPreset(), nullptr);
    open();
    ASSERT_EQ(page->state().selectedShotID, hookID);
    EXPECT_TRUE(find<ClipScrubber>("editor.scrubber")->isVisible());
    // The style's own caption band under the clip, drawn at the format's width.
    auto* band = find<BaseCaptionPreview>("editor.stage.band");
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !band->image().isNull(); }, 20000));
    EXPECT_EQ(
        band->image().size(),
        BaseCaptionPreview::bandSize(*model->presetCatalog().selectedPreset(), VideoAspect::landscape16x9).toSize());

    // The intro card opens the timeline, the outro card closes it.
    TitleSlideTimelineCard* intro = page->slideCard(BrandedSlideKind::intro);
    TitleSlideTimelineCard* outro = page->slideCard(BrandedSlideKind::outro);
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(outro, nullptr);
    QWidget* hookCard = page->card(hookID);
    ASSERT_NE(hookCard, nullptr);
    EXPECT_LT(intro->x(), hookCard->x());
    EXPECT_LT(hookCard->x(), outro->x());
    EXPECT_TRUE(hookCard->property("selected").toBool());

    // Choosing the intro card: the page shows the slide instead of the clip.
    clickCard(intro);
    EXPECT_EQ(page->state().selectedSlideKind, BrandedSlideKind::intro);
    EXPECT_EQ(page->state().selectedShotID, hookID);  // kept for when a clip is chosen again
    EXPECT_FALSE(page->state().previewIsPlaying);
    EXPECT_TRUE(intro->isSelected());
    EXPECT_FALSE(outro->isSelected());
    EXPECT_FALSE(hookCard->property("selected").toBool());
    EXPECT_TRUE(visible("editor.stage.slide"));
    EXPECT_FALSE(visible("editor.stage.play"));
    EXPECT_FALSE(visible("editor.stage.badge"));
    EXPECT_FALSE(visible("editor.scrubber"));
    EXPECT_FALSE(find<ClipInspector>("editor.inspector")->isVisible());
    const auto texts = [&] {
        QStringList shown;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisible()) shown << l->text();
        return shown;
    };
    EXPECT_TRUE(texts().contains("Intro slide"));
    EXPECT_TRUE(texts().contains("Intro Slide"));
    EXPECT_TRUE(texts().contains("Previewing the generated slide in the selected output format."));
    auto* stageSlide = find<BrandedSlidePreview>("editor.stage.slide");
    ASSERT_TRUE(waitUntil([&] { return stageSlide->isCurrent(); }, 20000));
    EXPECT_TRUE(stageSlide->previewIdentity().startsWith("intro|"));
    screenshot("video-editor-intro-slide");

    // "Edit Slide…" in the inspector's slide panel opens the generator.
    click("editor.slidePanel.edit");
    QPointer<TitleSlideGeneratorSheet> sheet = page->slideGenerator();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(page->state().showingTitleSlideGenerator);
    EXPECT_EQ(sheet->previewAspect(), VideoAspect::landscape16x9);

    // The preview format is one between page and sheet, both ways.
    auto* format = sheet->findChild<SegmentedPicker*>("slideGenerator.format");
    ASSERT_NE(format, nullptr);
    format->segment(0)->click();
    EXPECT_EQ(page->state().previewAspect, VideoAspect::vertical9x16);
    EXPECT_EQ(find<SegmentedPicker>("editor.format")->currentIndex(), 0);
    EditWorkspaceState state = page->state();
    state.previewAspect = VideoAspect::square1x1;
    page->setState(state);
    EXPECT_EQ(sheet->previewAspect(), VideoAspect::square1x1);
    EXPECT_EQ(format->currentIndex(), 2);
    EXPECT_EQ(sheet->introEditor()->aspect(), VideoAspect::square1x1);

    // A new intro title, then "Done".
    auto* title = sheet->introEditor()->findChild<QLineEdit*>("slideEditor.title");
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Sunday dal");
    QCoreApplication::processEvents();
    screenshotOf(sheet, "video-editor-slide-generator");
    auto* done = sheet->findChild<QAbstractButton*>("slideGenerator.done");
    ASSERT_NE(done, nullptr);
    done->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_FALSE(page->state().showingTitleSlideGenerator);
    EXPECT_EQ(page->slideGenerator(), nullptr);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(onDisk().style.introTitleOverride, Text("Sunday dal"));
    intro = page->slideCard(BrandedSlideKind::intro);
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->preview()->previewIdentity().contains("|Sunday dal|"));
    EXPECT_TRUE(waitUntil([&] { return intro->preview()->isCurrent(); }, 20000));
    EXPECT_TRUE(stageSlide->previewIdentity().contains("|Sunday dal|"));

    // "Intro & Outro Slides" opens it as well; Escape closes it without a word.
    click("editor.timeline.slides");
    sheet = page->slideGenerator();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->state().showingTitleSlideGenerator);

    // The slide row's "Edit Slide…" too.
    click("editor.slideRow.edit");
    ASSERT_NE(page->slideGenerator(), nullptr);
    page->slideGenerator()->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->state().showingTitleSlideGenerator);

    // A clip card again: the slide gives way to the clip and its scrubber.
    clickCard(hookCard);
    EXPECT_FALSE(page->state().selectedSlideKind);
    EXPECT_FALSE(page->slideCard(BrandedSlideKind::intro)->isSelected());
    EXPECT_TRUE(hookCard->property("selected").toBool());
    EXPECT_TRUE(visible("editor.scrubber"));
    EXPECT_TRUE(visible("editor.stage.play"));
    EXPECT_TRUE(find<ClipInspector>("editor.inspector")->isVisible());
    EXPECT_FALSE(visible("editor.slidePanel.edit"));
    EXPECT_FALSE(visible("editor.stage.slide"));
}

TEST_F(EditWorkspaceViewTest, ASelectedSlideStaysUntilAnotherCardIsChosenEvenWhenTakenOffTheTimeline) {
    recordedTake("Hook", "hook.mov", 1);
    open();
    clickCard(page->slideCard(BrandedSlideKind::outro));
    ASSERT_EQ(page->state().selectedSlideKind, BrandedSlideKind::outro);
    page->slideCard(BrandedSlideKind::outro)->deleteFromTimeline();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->slideCard(BrandedSlideKind::outro), nullptr);
    EXPECT_EQ(find<QLabel>("editor.header.count")->text(), "2 timeline items");
    EXPECT_EQ(page->state().selectedSlideKind, BrandedSlideKind::outro);
    EXPECT_TRUE(visible("editor.slidePanel.edit"));
    EXPECT_TRUE(visible("editor.stage.slide"));
    EXPECT_FALSE(visible("editor.scrubber"));
}

// The included styles as shipped, with their creator layouts.
class CreatorPageViewTest : public EditWorkspaceViewTest {
protected:
    CreatorPageViewTest() {
        env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    }
};

TEST_F(CreatorPageViewTest, TheCreatorPageShowsItsTextPageByPageOverTheLiveTake) {
    const Take take = recordedTake("Step 1", "step1.mov", 3);
    const Uuid stepShotID = shotTitled("Step 1").id;
    // A long step: its text runs over several pages.
    model->session().mutateProject([&](ProductionProject& p) {
        for (InstructionSection& section : p.recipe.instructionSections)
            for (InstructionStep& step : section.steps)
                if (step.id == shotTitled("Step 1").instructionStepID) {
                    std::string text;
                    for (int i = 0; i < 30; ++i) text += "Stir the lentils gently and let them simmer until soft. ";
                    step.text = Text(text);
                }
    });
    model->presetCatalog().selectPreset("com.ovenquill.included.warm-table");
    ASSERT_NE(model->presetCatalog().selectedPreset(), nullptr);
    const VisualPreset preset = *model->presetCatalog().selectedPreset();
    ASSERT_TRUE(preset.creativeLayout.has_value());
    const Shot shot = shotTitled("Step 1");
    ASSERT_NE(clipOf(stepShotID), nullptr);
    const EditDecision decision = *clipOf(stepShotID);

    CreatorPagePreview view(model->media());
    view.resize(360, 640);
    CreatorPageInputs in{preset, RenderPlanner::makePlan(project(), preset), shot};
    in.decision = decision;
    in.file = package / take.relativeMediaPath.str();
    in.aspect = VideoAspect::vertical9x16;
    in.playhead = 0;
    view.setInputs(in);
    view.show();
    QCoreApplication::processEvents();

    // The page artwork at the format's canvas, stretched over the view.
    auto* artwork = view.findChild<RenderedImageView*>("editor.creator.page");
    ASSERT_NE(artwork, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !artwork->image().isNull(); }, 20000));
    EXPECT_EQ(artwork->image().size(), QSize(1080, 1920));
    EXPECT_EQ(artwork->geometry(), view.rect());
    // The take plays inside the scene's video rectangle at the view's scale.
    const auto scene = CreativePresetRenderer::scene(preset, SceneRole::method);
    ASSERT_TRUE(scene.has_value());
    const QRectF video = CreativePresetRenderer::videoRect(*scene, QSizeF(1080, 1920));
    const double scale = 360.0 / 1080.0;
    EXPECT_EQ(view.player()->geometry(), QRectF(video.topLeft() * scale, video.size() * scale).toRect());
    EXPECT_TRUE(view.player()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !view.player()->currentFrame().isNull(); }, 10000));

    // The text turns page by page with the playhead: equal shares of the clip.
    const int pages = view.pageCount();
    ASSERT_GE(pages, 2);
    auto* badge = view.findChild<QLabel*>("editor.creator.badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QString("Page 1 / %1").arg(pages));
    const double length = decision.trimOut.seconds() - decision.trimIn.seconds();
    in.playhead = decision.trimIn.seconds() + length / pages + 0.01;
    view.setInputs(in);
    EXPECT_EQ(view.page(), 1);
    EXPECT_EQ(badge->text(), QString("Page 2 / %1").arg(pages));
    in.playhead = decision.trimOut.seconds() + 5;  // past the trim-out: the last page
    view.setInputs(in);
    EXPECT_EQ(view.page(), pages - 1);

    // Without a take: the page over black, no clip.
    in.file.reset();
    view.setInputs(in);
    EXPECT_FALSE(view.player()->isVisible());
    EXPECT_TRUE(artwork->isVisible());

    // A style without a creator layout has no page to show.
    VisualPreset plain = preset;
    plain.creativeLayout.reset();
    in.preset = plain;
    view.setInputs(in);
    EXPECT_FALSE(artwork->isVisible());
    EXPECT_FALSE(badge->isVisible());
    bool saysWhy = false;
    for (QLabel* l : view.findChildren<QLabel*>())
        saysWhy = saysWhy || (l->isVisible() && l->text() == QString::fromUtf8("Choose the preset’s matching format"));
    EXPECT_TRUE(saysWhy);

    // On the page's stage, for the selected shot in 9:16.
    open();
    EditWorkspaceState state = EditWorkspaceEvents::shotChosen(*page->snapshot(), page->state(), stepShotID);
    state.previewAspect = VideoAspect::vertical9x16;
    page->setState(state);
    auto* hosted = find<CreatorPagePreview>("editor.creator");
    ASSERT_NE(hosted, nullptr);
    EXPECT_TRUE(hosted->isVisible());
    auto* hostedArtwork = hosted->findChild<RenderedImageView*>("editor.creator.page");
    ASSERT_TRUE(waitUntil([&] { return !hostedArtwork->image().isNull(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return !hosted->player()->currentFrame().isNull(); }, 10000));
    screenshot("video-editor-creator-page");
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
    open();
    auto* sheet =
        new TransitionStudio(*model, shotTitled("Step 2").id, VideoTransitionStyle::softDissolve, 0.45, page.get());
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

    // The player's timeline runs over the whole movie and can be dragged to any frame.
    EXPECT_NEAR(sheet->previewDuration(), rendered.duration, 1e-6);
    ASSERT_GT(sheet->previewDuration(), 1.0);
    auto* position = sheet->findChild<DecimalSlider*>("editor.transitionStudio.position");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(position->isVisible());
    ASSERT_TRUE(position->isEnabled());
    EXPECT_TRUE(sheet->isPlaying());
    const double target = sheet->previewDuration() * 0.4;
    position->setSliderPosition(static_cast<int>(std::lround(0.4 * position->maximum())));
    position->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_FALSE(sheet->isPlaying());
    EXPECT_NEAR(sheet->playheadSeconds(), target, 0.01);
    EXPECT_TRUE(waitUntil([&] { return std::abs(sheet->player()->shownSeconds() - target) < 0.05; }, 10000))
        << sheet->player()->shownSeconds();
    EXPECT_FALSE(sheet->player()->controller().wantsPlayback());
    screenshotOf(sheet, "transition-studio");

    // Play runs to the end and stops there; Play again starts from the first frame.
    auto* play = sheet->findChild<QPushButton*>("editor.transitionStudio.play");
    ASSERT_NE(play, nullptr);
    play->click();
    EXPECT_TRUE(sheet->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isPlaying(); }, 20000));
    EXPECT_NEAR(sheet->playheadSeconds(), sheet->previewDuration(), 0.1);
    EXPECT_EQ(play->accessibleName(), "Play");
    play->click();
    EXPECT_TRUE(sheet->isPlaying());
    EXPECT_LT(sheet->playheadSeconds(), 0.1);
    sheet->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(EditWorkspaceViewTest, ThumbnailsAreDecodedAtTheSizeShownAndKeepTheNewestRequest) {
    const Take first = recordedTake("Hook", "hook.mov", 1);
    TakeThumbnailView view(model->media(), QSize(78, 50), 6);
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
    EXPECT_LE(model->media().cachedBytes(), model->media().byteBudget());
}

}  // namespace
}  // namespace ovenquill

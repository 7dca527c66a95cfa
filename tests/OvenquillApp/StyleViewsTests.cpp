// The branded slide preview, the installed font picker and the style page.

#include "OvenquillApp/StyleViewTestSupport.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillApp/Views/Shared/EditorControls.h"
#include "OvenquillApp/Views/Shared/TransitionControls.h"
#include "OvenquillApp/Views/Export/ExportWorkspace.h"
#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"
#include "OvenquillApp/Views/Style/PresetThemeThumbnail.h"
#include "OvenquillApp/Views/Style/StyleWorkspace.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/RenderPlanner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace ovenquill {
namespace {

using ovenquill::testing::soundPreset;

// Only the two titles are set, so the subtitles and both slide designs stay absent. Tests copy
// this plan and change one field at a time, and the identity prefix checked below counts on the
// absent subtitles reading as empty.
RenderPlan slidePlan() {
    RenderPlan plan;
    plan.introTitle = Text("WEEKNIGHT DAL");
    plan.outroTitle = Text("brasswick.example");
    return plan;
}

// The identity is a string, and two equal strings mean that the same still will do. The test
// builds it for the intro slide, changes one field of a copy at a time and compares the result
// with the unchanged one. Changes to the outro count too, even though the intro is the slide being
// shown.
TEST(SlidePreviewRules, IdentityFollowsBothSlidesTextsAndDesignsButNotDurationsOrOtherPresetFields) {
    const VisualPreset preset = soundPreset();
    const RenderPlan base = slidePlan();
    const QString intro =
        SlidePreviewRules::previewIdentity(base, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9);
    EXPECT_EQ(intro,
              SlidePreviewRules::previewIdentity(base, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9));
    // The parts come in a fixed order, divided by bars: slide kind, aspect, preset id, preset
    // version, intro title, intro subtitle, outro title and outro subtitle. Each absent subtitle
    // leaves an empty part, hence the double bars. What follows the last subtitle is left open by
    // startsWith.
    EXPECT_TRUE(intro.startsWith("intro|16:9|com.example.sunday|2.1.0|WEEKNIGHT DAL||brasswick.example||"));

    struct Case {
        const char* what;
        std::function<void(RenderPlan&, VisualPreset&)> change;
        bool changes;
    };
    BrandedSlideDesign moved;
    moved.contentOffsetX = 0.1;
    // Two rows look alike but go opposite ways. An empty intro subtitle equals an absent one and
    // must keep the identity, while a design holding nothing but default values differs from no
    // design at all and must change it.
    const std::vector<Case> cases = {
        {"outro title", [](RenderPlan& p, VisualPreset&) { p.outroTitle = Text("other"); }, true},
        {"outro subtitle", [](RenderPlan& p, VisualPreset&) { p.outroSubtitle = Text("Cook along"); }, true},
        {"intro subtitle", [](RenderPlan& p, VisualPreset&) { p.introSubtitle = Text(""); }, false},
        {"outro design", [moved](RenderPlan& p, VisualPreset&) { p.outroDesign = moved; }, true},
        {"intro design", [moved](RenderPlan& p, VisualPreset&) { p.introDesign = moved; }, true},
        {"neutral design", [](RenderPlan& p, VisualPreset&) { p.introDesign = BrandedSlideDesign{}; }, true},
        {"preset version", [](RenderPlan&, VisualPreset& v) { v.version = Text("2.1.1"); }, true},
        {"preset id", [](RenderPlan&, VisualPreset& v) { v.id = Text("com.example.other"); }, true},
        {"durations",
         [](RenderPlan& p, VisualPreset&) {
             p.introDurationSeconds = 9;
             p.outroDurationSeconds = 1;
         },
         false},
        {"preset name", [](RenderPlan&, VisualPreset& v) { v.name = Text("Renamed"); }, false},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so that a change from one row can't hide or cause a
        // difference in the next.
        RenderPlan plan = base;
        VisualPreset changed = preset;
        c.change(plan, changed);
        // An empty intro subtitle reads like an absent one; the renderer draws both alike.
        EXPECT_EQ(SlidePreviewRules::previewIdentity(plan, changed, BrandedSlideKind::intro,
                                                     VideoAspect::landscape16x9) != intro,
                  c.changes)
            << c.what;
    }
    // The same plan and preset must give another identity for the other slide kind, and below for
    // another aspect, or a still of the wrong slide or shape could pass as current.
    EXPECT_NE(SlidePreviewRules::previewIdentity(base, preset, BrandedSlideKind::outro, VideoAspect::landscape16x9),
              intro);
    EXPECT_NE(SlidePreviewRules::previewIdentity(base, preset, BrandedSlideKind::intro, VideoAspect::square1x1), intro);
    // The package is part of the cache key only.
    EXPECT_NE(SlidePreviewRules::cacheKey(intro, std::filesystem::path("/a/x.ovenquill")),
              SlidePreviewRules::cacheKey(intro, std::filesystem::path("/b/x.ovenquill")));
}

// The still is scaled to touch the tighter pair of edges and centred along the other axis. The
// expected values are worked out by hand, so the comparison allows for rounding in the last
// digits.
TEST(SlidePreviewRules, StillsAreFittedCentredWithBlackBars) {
    struct Case {
        QSizeF still;
        QRectF bounds;
        QRectF expected;
    };
    // In the first row the height binds: 58 high gives 58 × 16 / 9, about 103.1 wide, which leaves
    // about 16.4 on each side of a 136 wide card. The third row has an origin other than zero: a
    // 100 wide square in 200 leaves 50 on each side, and adding the origin 10 gives x = 60. A
    // still or bounds without width gives an empty rectangle at zero instead of a division by
    // zero.
    const std::vector<Case> cases = {
        {{1920, 1080}, {0, 0, 136, 58}, {(136 - 58 * 16.0 / 9) / 2, 0, 58 * 16.0 / 9, 58}},
        {{1080, 1920}, {0, 0, 100, 100}, {50 - 28.125, 0, 56.25, 100}},
        {{1080, 1080}, {10, 10, 200, 100}, {60, 10, 100, 100}},
        {{0, 1080}, {0, 0, 100, 100}, {}},
        {{1080, 1080}, {0, 0, 0, 100}, {}},
    };
    for (const Case& c : cases) {
        QRectF got = SlidePreviewRules::fittedRect(c.still, c.bounds);
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-9);
    }
}

// Follows one preview through three slides: the first has nothing to show until its render ends,
// the second keeps the old still up meanwhile, and the third repeats the first and needs no
// render.
TEST_F(StyleViewTest, PreviewRendersAtFullSizeAndKeepsTheLastStillUntilTheNewOneIsReady) {
    const VisualPreset preset = soundPreset();
    BrandedSlidePreview preview(media);
    // At 136 × 58 the card is wider than 16:9, so the bars fall to the left and right of the
    // still.
    preview.resize(136, 58);
    RenderPlan plan = slidePlan();
    preview.setSlide(plan, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9, std::nullopt);
    // Checked before the event loop runs again, so the preview must report at once that it's
    // behind the slide it was given.
    EXPECT_FALSE(preview.isCurrent());
    EXPECT_TRUE(preview.still().isNull());
    ASSERT_TRUE(waitForStill(&preview));
    EXPECT_EQ(preview.still().size(), QSize(1920, 1080)) << "requested at the aspect's full size, not the card's";
    const QImage first = preview.still();
    // A letterboxed card: black bars above and below nothing, beside the still.
    QImage drawn = preview.grab().toImage();
    // Column 0 at half the height lies well inside the left bar, which is about 16 pixels wide.
    EXPECT_EQ(QColor(drawn.pixel(0, 29)), QColor(Qt::black));

    plan.outroTitle = Text("another closing line");
    // Only the outro title has changed while the intro is on show. That still calls for a new
    // still, because the identity covers the texts of both slides.
    preview.setSlide(plan, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9, std::nullopt);
    EXPECT_FALSE(preview.isCurrent());
    EXPECT_EQ(preview.still(), first) << "the last still stays on screen";
    ASSERT_TRUE(waitForStill(&preview));
    // One identity belongs to the still on screen and the other to the slide set last. Their being
    // equal rules out a late result of an older request.
    EXPECT_EQ(preview.shownIdentity(), preview.previewIdentity());

    // Back to the first values: served from the cache at once.
    std::size_t renders = media.runCount();
    // Restoring the title gives the same identity as the first call, and the package is absent in
    // both, so the cache key matches too. The preview must be current without any wait, and the
    // run count taken just before must not move.
    plan.outroTitle = Text("brasswick.example");
    preview.setSlide(plan, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9, std::nullopt);
    EXPECT_TRUE(preview.isCurrent());
    EXPECT_EQ(media.runCount(), renders);
}

// The 41 calls come without a return to the event loop, as when a slider is dragged. A render for
// each step would be wasted, since only the last design will be looked at.
TEST_F(StyleViewTest, PreviewCoalescesAQuickRunOfChangesIntoTheNewest) {
    const VisualPreset preset = soundPreset();
    BrandedSlidePreview preview(media);
    RenderPlan plan = slidePlan();
    std::size_t before = media.runCount();
    BrandedSlideDesign design;
    for (int step = 0; step <= 40; ++step) {
        // The scale runs from 0.65 at step 0 to 0.65 + 40 × 0.02 = 1.45 at step 40, so each step
        // has a design, and with it an identity, of its own.
        design.titleScale = 0.65 + step * 0.02;
        plan.introDesign = design;
        preview.setSlide(plan, preset, BrandedSlideKind::intro, VideoAspect::vertical9x16, std::nullopt);
    }
    ASSERT_TRUE(waitForStill(&preview));
    // The limit is two because the first request may already be running when the later ones
    // arrive. One run passes as well, and the count is taken as a difference from the start.
    EXPECT_LE(media.runCount() - before, 2u) << "the first and the newest only";
    // The plan still holds the design of step 40, so this identity is that of the newest request,
    // not merely of some still that got finished.
    EXPECT_EQ(preview.shownIdentity(),
              SlidePreviewRules::previewIdentity(plan, preset, BrandedSlideKind::intro, VideoAspect::vertical9x16));
    EXPECT_EQ(preview.still().size(), QSize(1080, 1920));
}

// The order is by character code, not by the rules of a language: capitals come before small
// letters, so \"Zapfino\" precedes \"avenir-Light\", and É comes after both. A space sorts before
// a hyphen, which puts \"Lato Bold\" ahead of \"Lato-Regular\".
TEST(InstalledFonts, SortByCodePointAndFilterIgnoringCase) {
    std::vector<QString> names{"avenir-Light", "Zapfino",     "Avenir-Black", QString::fromUtf8("Émigre"),
                               "Lato Bold",    "Lato-Regular"};
    std::sort(names.begin(), names.end(), InstalledFonts::lessByCodePoint);
    EXPECT_EQ(names, (std::vector<QString>{"Avenir-Black", "Lato Bold", "Lato-Regular", "Zapfino", "avenir-Light",
                                           QString::fromUtf8("Émigre")}));
    // A decomposed É sorts as the composed one.
    EXPECT_FALSE(InstalledFonts::lessByCodePoint(QString::fromUtf8("E\u0301migre"), QString::fromUtf8("Émigre")));
    // With the line above, neither spelling comes before the other, so the sort treats them as
    // equal. Compared character by character without composing first, the plain E would put the
    // decomposed name among the capitals.
    EXPECT_FALSE(InstalledFonts::lessByCodePoint(QString::fromUtf8("Émigre"), QString::fromUtf8("E\u0301migre")));

    struct Case {
        QString query;
        std::vector<QString> expected;
    };
    // The query is matched as typed, spaces included: a lone space finds only \"Lato Bold\", and
    // \"lato \" leaves out \"Lato-Regular\". An empty query returns all names in their order.
    const std::vector<Case> cases = {
        {"", names},          {"bold", {"Lato Bold"}},  {"AVENIR", {"Avenir-Black", "avenir-Light"}},
        {" ", {"Lato Bold"}}, {"lato ", {"Lato Bold"}}, {"nothing like it", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledFonts::filtered(names, c.query), c.expected) << c.query.toStdString();
}

// Takes one picker through searching, cancelling and choosing. The names come from the machine
// that runs the test, so the checks compare lists with each other instead of naming faces, and
// need at least two faces, one of them with \"bold\" in its name.
TEST_F(StyleViewTest, FontPickerListsInstalledFacesByTheNamesTheRendererFinds) {
    std::vector<QString> chosen;
    InstalledSlideFontPicker picker([&](const QString& name) { chosen.push_back(name); });
    ASSERT_FALSE(picker.fonts().empty());
    QStringList all = picker.shownNames();
    ASSERT_EQ(static_cast<std::size_t>(all.size()), picker.fonts().size());
    // The comparison is strict, so this proves the order and also that no name is listed twice.
    for (int i = 1; i < all.size(); ++i) EXPECT_TRUE(InstalledFonts::lessByCodePoint(all[i - 1], all[i]));
    EXPECT_TRUE(PresetFonts::isKnown(all.front().toStdString()));
    EXPECT_TRUE(PresetFonts::isKnown(all.back().toStdString()));

    // The picker must be shown before the visibility check on the Cancel button below, as a widget
    // in a hidden window never counts as visible.
    picker.show();
    QTest::keyClicks(picker.searchField(), "bold");
    QStringList bold = picker.shownNames();
    ASSERT_FALSE(bold.isEmpty());
    // The two loops check the filter from both sides: nothing is shown that doesn't match, and no
    // name containing \"Bold\" has been dropped.
    for (const QString& name : bold) EXPECT_TRUE(name.contains("bold", Qt::CaseInsensitive)) << name.toStdString();
    for (const QString& name : all) {
        if (name.contains("Bold")) {
            EXPECT_TRUE(bold.contains(name)) << name.toStdString();
        }
    }
    picker.searchField()->setText("no font is called this");
    EXPECT_TRUE(picker.shownNames().isEmpty());
    EXPECT_TRUE(picker.findChild<QWidget*>("fontPicker.cancel")->isVisible());
    picker.searchField()->clear();
    // Clearing the search must bring back the full list in the same order. The click on row 1
    // further down relies on this when it expects the second name of the full list.
    EXPECT_EQ(picker.shownNames(), all);

    // Escape is Cancel: nothing is chosen.
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(chosen.empty());

    // A click on a row hands its name on and closes.
    picker.show();
    QListWidget* list = picker.list();
    // The second row is used because a picker that always handed on its first name would otherwise
    // pass. The rectangle is in the coordinates of the list's viewport, so the click has to go to
    // the viewport and not to the list.
    QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(chosen, std::vector<QString>{all[1]});
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
}

// An id outside the local set gets no badge, whatever the id is. Inside the set, the signature id
// reads PERSONAL and the other one CUSTOM, so membership has to be tested before the id itself.
TEST(StyleRules, BadgesMarkOnlyInstalledPresets) {
    const std::set<std::string> local{"com.marrowby.signature", "com.example.mine"};
    EXPECT_EQ(StyleRules::badge("com.ovenquill.included.editorial-light", local), "");
    EXPECT_EQ(StyleRules::badge("com.marrowby.signature", local), "PERSONAL");
    EXPECT_EQ(StyleRules::badge("com.example.mine", local), "CUSTOM");
    EXPECT_EQ(StyleRules::badge("com.marrowby.signature", {}), "") << "the signature id as an included preset";
}

// The height is 1080 in each case and the width follows the format: 1080 × 9 / 16 = 607.5 for
// vertical and 1080 × 4 / 5 = 864 for portrait. Without a layout, or with one that names no
// format, the size is that of landscape.
TEST(PresetThemeRules, PictureSizeFollowsTheFormatsTheCreatorLayoutCanDraw) {
    const struct {
        const char* name;
        std::optional<std::optional<CanvasFormat>> layout;  // none: no creator layout
        QSizeF size;
    } cases[] = {
        {"no creator layout", std::nullopt, {1920, 1080}},
        {"landscape layout", std::optional<CanvasFormat>(CanvasFormat::landscape), {1920, 1080}},
        {"vertical layout", std::optional<CanvasFormat>(CanvasFormat::vertical), {607.5, 1080}},
        {"portrait layout", std::optional<CanvasFormat>(CanvasFormat::portrait), {864, 1080}},
        {"square layout", std::optional<CanvasFormat>(CanvasFormat::square), {1080, 1080}},
        {"layout without a format", std::optional<CanvasFormat>(), {1920, 1080}},
    };
    for (const auto& c : cases) {
        VisualPreset preset = soundPreset();
        // This tests the outer optional only. A row whose layout has no format therefore still
        // gets a layout, with its format left absent, which differs from a preset without any
        // layout.
        if (c.layout) {
            CreativePresetDocument layout;
            layout.canvasFormat = *c.layout;
            preset.creativeLayout = layout;
        }
        EXPECT_EQ(PresetThemeRules::pictureSize(preset), c.size) << c.name;
    }
}

// The sample carries a recipe and a preset's id, version and name, with no slide override, design,
// take or edit. A picture made from it can thus depend on nothing else that a cook has done in a
// project.
TEST(PresetThemeRules, TheSampleProjectIsTheRecipeAloneInThePresetsStyle) {
    Recipe recipe;
    recipe.title = Text("Weeknight Dal");
    const VisualPreset preset = soundPreset("com.example.sunday", "Sunday Roast");
    const ProductionProject project = PresetThemeRules::sampleProject(preset, recipe);
    EXPECT_EQ(project.recipe, recipe);
    EXPECT_EQ(project.identity.title, Text("Weeknight Dal"));
    EXPECT_EQ(project.style.presetID, preset.id);
    EXPECT_EQ(project.style.presetVersion, preset.version);
    EXPECT_EQ(project.style.displayName, preset.name);
    EXPECT_FALSE(project.style.introTitleOverride);
    EXPECT_FALSE(project.style.introDesign);
    EXPECT_TRUE(project.takes.empty());
    EXPECT_TRUE(project.editDecisions.empty());
    EXPECT_EQ(project.exportSettings.videoAspects.size(), 4u);
    EXPECT_EQ(project.exportSettings.videoBitrate, 12'000'000);
}

// Covers the three states of a thumbnail: a placeholder while there's no picture yet, a current
// picture, and an old picture kept while a new one is drawn.
TEST_F(StyleViewTest, ThemeThumbnailShowsTheNameOnTheBackgroundUntilThePictureIsReady) {
    Recipe recipe;
    recipe.title = Text("Weeknight Dal");
    // The random id makes the preset unlike any drawn before, so the thumbnail can't start out
    // with a finished picture and the placeholder is there to be checked.
    VisualPreset preset = soundPreset("com.example.thumbnail-" + Uuid::random().toString(), "Sunday Roast");
    PresetThemeThumbnail thumbnail(media);
    thumbnail.resize(320, 180);
    thumbnail.setTheme(preset, recipe);
    EXPECT_FALSE(thumbnail.isCurrent());
    EXPECT_TRUE(thumbnail.thumbnail().isNull());
    EXPECT_EQ(thumbnail.accessibleName(), "Sunday Roast theme preview");
    // Grabbed before the event loop runs again, so the finished picture can't yet have taken the
    // placeholder's place.
    const QImage placeholder = thumbnail.grab().toImage();
    EXPECT_EQ(placeholder.pixelColor(2, 2), QColor("#2B1D14")) << "the preset's background";
    bool nameDrawn = false;
    // Looks along the middle row for any pixel that isn't the background and stops at the first.
    // This holds for whatever font draws the name, where comparing exact pixels would not.
    for (int x = 0; x < placeholder.width() && !nameDrawn; ++x)
        nameDrawn = placeholder.pixelColor(x, placeholder.height() / 2) != QColor("#2B1D14");
    EXPECT_TRUE(nameDrawn) << "the name across the middle";

    ASSERT_TRUE(waitUntil([&] { return thumbnail.isCurrent(); }, 20000));
    EXPECT_EQ(thumbnail.thumbnail().size(), QSize(1920, 1080));
    // The same values again: nothing new to draw.
    thumbnail.setTheme(preset, recipe);
    // Checked without waiting: setting equal values must not mark the picture as out of date, even
    // for a moment.
    EXPECT_TRUE(thumbnail.isCurrent());
    // A changed preset keeps the last picture until its own is ready.
    preset.colors.background = Text("#FFFFFF");
    // The id and version are unchanged here, so the thumbnail has to notice the colour itself to
    // know that its picture is out of date.
    thumbnail.setTheme(preset, recipe);
    EXPECT_FALSE(thumbnail.isCurrent());
    EXPECT_FALSE(thumbnail.thumbnail().isNull());
    ASSERT_TRUE(waitUntil([&] { return thumbnail.isCurrent(); }, 20000));
}

// Opens the style page in a full window and looks things up on its cards. The lookups go through
// `page` and the card they find without checking either, so a test must first store the result of
// openStylePage and then ask only for presets that have a card.
class StyleWorkspaceTest : public StyleViewTest {
protected:
    // Goes to the page as a cook would: open a project, choose the video workspace, then its style
    // section. It settles after each step because the next lookup needs what that step brought up.
    // The result is null if the hub or the page isn't found, so callers assert on it before going
    // on.
    StyleWorkspace* openStylePage() {
        openProject();
        model->navigation().setSelection(ShellNavigation::Workspace::video);
        settle();
        auto* hub = find<VideoStudioWorkspace>("workspace.video");
        if (!hub) return nullptr;
        hub->setSection(VideoStudioWorkspace::Section::style);
        settle();
        return find<StyleWorkspace>("workspace.style");
    }
    QWidget* selectedMark(const std::string& id) { return page->card(id)->findChild<QWidget*>("style.card.selected"); }
    PresetThemeThumbnail* thumbnailOf(const std::string& id) {
        return page->card(id)->findChild<PresetThemeThumbnail*>("style.card.thumbnail");
    }
    static bool waitForThumbnail(PresetThemeThumbnail* thumbnail) {
        return waitUntil([thumbnail] { return thumbnail->isCurrent(); }, 20000);
    }
    // Borrowed from the window. Once the window is destroyed the pointer is dead and has to be
    // looked up again.
    StyleWorkspace* page = nullptr;
};

// Runs in one window through choosing the current style, refusing and then accepting another, and
// the redrawing of thumbnails. The parts build on each other: the slide work set up first is what
// the question later names, and the thumbnails are compared only after the style has changed.
TEST_F(StyleWorkspaceTest, CardsFollowThePresetsAndReChoosingTheCurrentStyleKeepsEveryOverride) {
    page = openStylePage();
    ASSERT_NE(page, nullptr);
    const auto& presets = model->presetCatalog().presets();
    ASSERT_GE(presets.size(), 3u);
    const std::string first = presets[0].id.str();
    const std::string second = presets[1].id.str();
    EXPECT_EQ(model->session().project().style.presetID.str(), first);
    for (const auto& preset : presets) {
        ASSERT_NE(page->card(preset.id.str()), nullptr);
        // Exactly one card may carry the mark. Visibility is asked relative to the page, so the
        // answer depends on the mark and what lies between it and the page, not on the window.
        EXPECT_EQ(selectedMark(preset.id.str())->isVisibleTo(page), preset.id.str() == first);
        EXPECT_EQ(page->card(preset.id.str())->findChild<QLabel*>("style.card.badge"), nullptr);
    }
    EXPECT_TRUE(find<BrandButton>("style.install")->isVisible());

    // Slide work done on the current style.
    BrandedSlideDesign design;
    design.backgroundHex = Text("#0080FF");
    design.titleScale = 1.2;
    // These three changes are what the question further down lists: the outro text, the intro
    // design and the outro that was taken out.
    model->session().mutateProject([&](ProductionProject& project) {
        project.style.introDesign = design;
        project.style.outroTextOverride = Text("See you next week");
        project.style.includeOutroSlide = false;
    });
    ASSERT_TRUE(model->session().save(false));
    // A copy, not a reference, so that the later comparisons cover each field of the style as it
    // was before the clicks.
    const StyleSelection before = model->session().project().style;

    click(QString::fromStdString("style.card." + first));
    EXPECT_EQ(model->session().project().style, before) << "choosing the current style again changes nothing";

    // Another style would reset that work: the cook is asked first, and
    // Cancel keeps it all.
    panels->confirmations.clear();
    // No answer has been queued, and the fake panels then answer Cancel. Clearing the list just
    // before makes the count of one belong to this click alone.
    click(QString::fromStdString("style.card." + second));
    ASSERT_EQ(panels->confirmations.size(), 1u);
    EXPECT_EQ(panels->confirmations[0].message,
              "Your outro texts, your intro design and the removed outro will be reset to this style's.");
    EXPECT_EQ(model->session().project().style, before);
    EXPECT_TRUE(selectedMark(first)->isVisibleTo(page));
    EXPECT_FALSE(selectedMark(second)->isVisibleTo(page));

    // One queued answer serves one question, so this click is the first to be accepted.
    panels->confirmationAnswers = {true};
    click(QString::fromStdString("style.card." + second));
    EXPECT_EQ(model->session().project().style.presetID.str(), second);
    EXPECT_FALSE(selectedMark(first)->isVisibleTo(page));
    EXPECT_TRUE(selectedMark(second)->isVisibleTo(page));

    // Every thumbnail is a rendered intro slide of its preset for the recipe.
    for (const auto& preset : model->presetCatalog().presets()) {
        auto* thumbnail = thumbnailOf(preset.id.str());
        ASSERT_TRUE(waitForThumbnail(thumbnail)) << preset.id.str();
        EXPECT_EQ(thumbnail->thumbnail().size(), QSize(1920, 1080));
        EXPECT_EQ(thumbnail->accessibleName(), QString::fromStdString(preset.name.str()) + " theme preview");
    }
    screenshot("style-workspace");

    // A new recipe title draws every thumbnail again; slide work does not.
    const QImage before0 = thumbnailOf(first)->thumbnail();
    // The override changes the project's own intro slide, but the thumbnails are made from the
    // recipe and the preset. The picture must stay current and keep the same pixels even after a
    // settle.
    model->session().mutateProject([](ProductionProject& p) { p.style.introTitleOverride = Text("Only the slide"); });
    settle();
    EXPECT_TRUE(thumbnailOf(first)->isCurrent());
    EXPECT_EQ(thumbnailOf(first)->thumbnail(), before0);
    // No settle follows on purpose: each thumbnail must be out of date as soon as the change
    // returns, and running the event loop could let a quick render finish before that's checked.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = Text("Smoky Black Dal"); });
    for (const auto& preset : model->presetCatalog().presets()) {
        auto* thumbnail = thumbnailOf(preset.id.str());
        EXPECT_FALSE(thumbnail->isCurrent()) << preset.id.str();
        EXPECT_FALSE(thumbnail->thumbnail().isNull()) << "the last picture stays until the new one is ready";
    }
    for (const auto& preset : model->presetCatalog().presets())
        ASSERT_TRUE(waitForThumbnail(thumbnailOf(preset.id.str()))) << preset.id.str();
    // The recipe title is drawn into the picture, so a finished redraw has to differ from the
    // image kept before.
    EXPECT_NE(thumbnailOf(first)->thumbnail(), before0);
}

// Each step makes a choice in the controls or in the timeline and then looks at the other end: the
// style stored in the package, or what the controls show.
TEST_F(StyleWorkspaceTest, TheProjectsDefaultTransitionIsChosenHereAndSaved) {
    page = openStylePage();
    ASSERT_NE(page, nullptr);
    TransitionControls* controls = page->transitionControls();
    ASSERT_NE(controls, nullptr);
    ASSERT_TRUE(controls->isVisibleTo(page));
    auto* picker = controls->findChild<QComboBox*>("editor.transition.style");
    auto* duration = controls->findChild<DecimalSlider*>("editor.transition.duration");
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->currentText(), "Theme default");
    EXPECT_FALSE(duration->isVisibleTo(page));
    EXPECT_FALSE(find<QWidget>("editor.transition.preview")->isEnabled()) << "no two clips to join yet";
    // Loads the package from disk at each call, so the checks below see what was saved and not
    // just what the session holds in memory.
    const auto saved = [this] { return ProjectPackageStore::load(*model->session().projectURL()).style; };

    const int dissolve = picker->findData(static_cast<int>(VideoTransitionStyle::softDissolve));
    picker->setCurrentIndex(dissolve);
    // Setting the index from code doesn't make a combo box emit `activated`, which stands for a
    // choice by the user, so the test emits it itself. The index is set first so that the box
    // shows what the signal reports.
    emit picker->activated(dissolve);
    settle();
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(saved().transitionStyle, VideoTransitionStyle::softDissolve);
    // No length was stored before, so choosing a first style also stores a starting length of 0.45
    // seconds.
    EXPECT_EQ(saved().transitionDuration, 0.45);
    EXPECT_TRUE(duration->isVisibleTo(page));

    // The signal is sent without moving the slider. The value of 0.8 read from it at the end of
    // this step therefore has to come back by way of the change it reports.
    emit duration->edited(0.8);
    settle();
    EXPECT_EQ(saved().transitionStyle, VideoTransitionStyle::softDissolve);
    ASSERT_TRUE(saved().transitionDuration);
    EXPECT_NEAR(*saved().transitionDuration, 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(duration->value(), 0.8);

    // Another style keeps the length; the style's default stores neither.
    const int push = picker->findData(static_cast<int>(VideoTransitionStyle::pushLeft));
    picker->setCurrentIndex(push);
    emit picker->activated(push);
    settle();
    EXPECT_EQ(saved().transitionStyle, VideoTransitionStyle::pushLeft);
    // The length is still 0.8, not the 0.45 a first choice brings: a stored length outlives a
    // change of style.
    EXPECT_NEAR(saved().transitionDuration.value_or(0), 0.8, 1e-9);
    // A change made elsewhere shows here.
    model->timeline().setRecipeTransition(VideoTransitionStyle::dipToBlack, 0.3);
    settle();
    EXPECT_EQ(picker->currentText(), "Dip to black");
    EXPECT_DOUBLE_EQ(duration->value(), 0.3);
    const int themed = picker->findData(static_cast<int>(VideoTransitionStyle::themeDefault));
    picker->setCurrentIndex(themed);
    emit picker->activated(themed);
    settle();
    // Both fields must be absent, not set to a default value, so that the project follows its
    // theme from now on.
    EXPECT_FALSE(saved().transitionStyle);
    EXPECT_FALSE(saved().transitionDuration);
    EXPECT_FALSE(duration->isVisibleTo(page));
}

TEST_F(StyleWorkspaceTest, AProjectWhoseStyleIsNotLoadedHasNoSelectedCard) {
    page = openStylePage();
    ASSERT_NE(page, nullptr);
    // The id belongs to no loaded preset. No card may then be marked, not even the first as a
    // substitute, and the empty notice stays hidden because there are still presets to choose
    // from.
    model->session().mutateProject(
        [](ProductionProject& project) { project.style.presetID = Text("com.example.gone"); });
    settle();
    for (const auto& preset : model->presetCatalog().presets())
        EXPECT_FALSE(selectedMark(preset.id.str())->isVisibleTo(page)) << preset.id.str();
    EXPECT_FALSE(find<QWidget>("style.empty")->isVisibleTo(page));
}

// Installs a style, closes the studio, removes the style's file and starts again from the same
// folders. The project must keep naming the lost style, show no card as chosen and refuse to
// export until a loaded style is picked.
TEST_F(StyleWorkspaceTest, AnInstalledStyleWhoseFileIsGoneIsReportedMissingAndBlocksTheExport) {
    page = openStylePage();
    ASSERT_NE(page, nullptr);
    const std::filesystem::path file = root.path() / "downloads" / "sunday.ovenquillpreset";
    writeTestFile(file, json::encode(soundPreset("com.example.sunday", "Sunday Roast")));
    // Installing also selects the style for the open project, which the next checks confirm.
    model->presetCatalog().installLocalPreset(file);
    settle();
    ASSERT_EQ(model->session().project().style.presetID, Text("com.example.sunday"));
    ASSERT_NE(page->card("com.example.sunday"), nullptr);
    EXPECT_TRUE(selectedMark("com.example.sunday")->isVisibleTo(page));
    // Copied out of the session because the model is destroyed below, while the path is needed to
    // open the same project again.
    const std::filesystem::path package = *model->session().projectURL();
    // The choice of style must already be on disk, since only what was saved can come back after
    // the restart.
    ASSERT_FALSE(model->session().hasUnsavedChanges());

    // The installed file goes while the studio is closed.
    window.reset();
    settle();
    model.reset();
    // The installed copy is named after the preset's id, not after the file it came from, so this
    // is the one to remove.
    ASSERT_TRUE(std::filesystem::remove(env.installedPresetsFolder / "com.example.sunday.ovenquillpreset"));
    start();
    window->resize(1280, 800);
    // Starting may already have brought the last project back, so it's opened by hand only if it
    // isn't the current one.
    if (model->session().projectURL() != package) model->session().openProject(package);
    settle();
    ASSERT_EQ(model->session().projectURL(), package);
    EXPECT_EQ(model->session().project().style.presetID, Text("com.example.sunday")) << "the project keeps its style";

    model->navigation().setSelection(ShellNavigation::Workspace::video);
    settle();
    find<VideoStudioWorkspace>("workspace.video")->setSection(VideoStudioWorkspace::Section::style);
    settle();
    // The earlier page went with the old window, so the pointer is renewed before any helper uses
    // it.
    page = find<StyleWorkspace>("workspace.style");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->card("com.example.sunday"), nullptr);
    for (const auto& preset : model->presetCatalog().presets())
        EXPECT_FALSE(selectedMark(preset.id.str())->isVisibleTo(page)) << preset.id.str();

    model->navigation().setSelection(ShellNavigation::Workspace::publishing);
    settle();
    ASSERT_NE(find<ExportWorkspace>("workspace.export"), nullptr);
    auto* missing = find<QWidget>("readiness.issue.export.preset.missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->findChild<QLabel*>("readiness.title")->text(), "Choose an available style");
    // The missing style isn't only reported: the render button itself has to be disabled.
    EXPECT_FALSE(find<QWidget>("export.render")->isEnabled());

    // Choosing a loaded style clears it.
    model->presetCatalog().selectPreset(model->presetCatalog().presets()[0].id.str());
    settle();
    // The issue's widget must be gone altogether, not just hidden, or the lookup would still find
    // it.
    EXPECT_EQ(find<QWidget>("readiness.issue.export.preset.missing"), nullptr);
}

class StyleWorkspaceWithoutPresetsTest : public StyleWorkspaceTest {
protected:
    StyleWorkspaceWithoutPresetsTest() {
        // Runs after the base constructors, so it replaces the loader they set, and before a test
        // starts the studio, which is when the environment is put to use.
        env.loadIncludedPresets = [] { return IncludedPresetList(); };
    }
};

// With no presets there are no cards, but the page must stay usable: a style can be installed, the
// empty notice shows and the default transition can still be chosen.
TEST_F(StyleWorkspaceWithoutPresetsTest, TheHeaderInstallButtonAndTransitionControlsStillShow) {
    page = openStylePage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(model->presetCatalog().presets().empty());
    EXPECT_TRUE(find<QWidget>("style.install")->isVisible());
    EXPECT_TRUE(find<QWidget>("style.empty")->isVisible());
    ASSERT_NE(page->transitionControls(), nullptr);
    EXPECT_TRUE(page->transitionControls()->isVisible());
    auto* picker = page->transitionControls()->findChild<QComboBox*>("editor.transition.style");
    const int cut = picker->findData(static_cast<int>(VideoTransitionStyle::cut));
    picker->setCurrentIndex(cut);
    emit picker->activated(cut);
    // Read without a settle in between, so the choice must have been written to the package by the
    // time the signal returns.
    EXPECT_EQ(ProjectPackageStore::load(*model->session().projectURL()).style.transitionStyle,
              VideoTransitionStyle::cut);
    screenshot("style-workspace-no-presets");
}

}  // namespace
}  // namespace ovenquill

// The pure rules of the slide cards, the slide design editor and the export
// page.

#include "OvenquillApp/Views/Export/ExportRules.h"
#include "OvenquillApp/Model/SlideRules.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/PresetTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

using ovenquill::testing::soundPreset;
constexpr BrandedSlideKind intro = BrandedSlideKind::intro;
constexpr BrandedSlideKind outro = BrandedSlideKind::outro;

// An argument left out keeps the field as PresetBranding makes it, which is different from setting
// an empty text. The brand name is set in every case, so a test that wants none has to overwrite
// it afterwards.
VisualPreset brandedPreset(std::optional<std::string> website, std::optional<std::string> tagline,
                           std::optional<std::string> slogan) {
    VisualPreset preset = soundPreset();
    PresetBranding branding;
    branding.brandName = Text("Brasswick Kitchen");
    if (website) branding.websiteAddress = Text(*website);
    if (tagline) branding.tagline = Text(*tagline);
    if (slogan) branding.slogan = Text(*slogan);
    preset.branding = branding;
    return preset;
}

// Walks the fallbacks for texts the user has not typed. The intro title is the recipe's title in
// capitals. The outro title is the website, or else the brand name. The intro subtitle is the
// tagline, and the outro subtitle is the slogan, or else the tagline.
TEST(SlideRules, DefaultTextsComeFromTheRecipeAndTheBranding) {
    ProductionProject project = makeStarterProject();
    // The ß has no single capital in the usual mapping and becomes SS, so the title grows by one
    // letter. Changing case one character at a time would miss this.
    project.recipe.title = Text("Straße dal");
    EXPECT_EQ(SlideRules::defaultTitle(project, soundPreset(), intro), QString::fromUtf8("STRASSE DAL"));
    struct Case {
        VisualPreset preset;
        QString outroTitle, introSubtitle, outroSubtitle;
    };
    // Branding that is present with an empty name is a case of its own: the outro title is then
    // empty and does not fall back to the text shown without branding.
    VisualPreset emptyBrand = brandedPreset({}, {}, {});
    emptyBrand.branding->brandName = Text("");
    const std::vector<Case> cases = {
        {soundPreset(), "Sunday Roast", "", ""},
        {brandedPreset("brasswick.example", "Cook along", "Eat well"), "brasswick.example", "Cook along", "Eat well"},
        {brandedPreset({}, "Cook along", {}), "Brasswick Kitchen", "Cook along", "Cook along"},
        {emptyBrand, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlideRules::defaultTitle(project, c.preset, outro), c.outroTitle);
        EXPECT_EQ(SlideRules::defaultSubtitle(c.preset, intro), c.introSubtitle);
        EXPECT_EQ(SlideRules::defaultSubtitle(c.preset, outro), c.outroSubtitle);
    }
}

// Covers the two halves of an override: how it wins over the default while it is set, and how a
// reset clears it for one slide without touching the other.
TEST(SlideRules, FieldsShowTheirOverrideOrTheDefaultAndResetTouchesOnlyTheirSlide) {
    ProductionProject project = makeStarterProject();
    VisualPreset preset = soundPreset();
    struct Case {
        double presetIntro;
        std::optional<double> stored;
        double shown;
    };
    // A preset time below one second is shown as 1.0, so 0 and 0.4 both give 1.0 while 4 stays 4.
    // A stored override is shown as it is, even 0.5, which lies under that minimum.
    for (const Case& c : std::vector<Case>{{0, {}, 1.0}, {0.4, {}, 1.0}, {4, {}, 4.0}, {4, 0.5, 0.5}, {4, 12, 12}}) {
        preset.introDuration = c.presetIntro;
        StyleSelection style;
        style.introDurationOverride = c.stored;
        EXPECT_EQ(SlideRules::durationShown(style, preset, intro), c.shown) << c.presetIntro;
    }

    StyleSelection style;
    // An override holding an empty text counts as set. Testing the text for emptiness instead of
    // testing for presence would bring the default title back as soon as the user clears the
    // field.
    style.outroTextOverride = Text("");
    EXPECT_EQ(SlideRules::titleShown(style, project, preset, outro), "") << "an emptied field stays empty";
    style.introTitleOverride = Text("My dal");
    style.outroSubtitleOverride = Text("Bye");
    style.includeOutroSlide = false;
    style.outroDurationOverride = 3;
    BrandedSlideDesign design;
    design.titleScale = 1.3;
    style.outroDesign = design;
    SlideRules::resetSlide(style, outro);
    // For the optional duration this asks whether a value is held, not what it is, so an override
    // of zero would still count as not reset.
    EXPECT_FALSE(style.outroTextOverride || style.outroSubtitleOverride || style.includeOutroSlide ||
                 style.outroDurationOverride);
    EXPECT_EQ(style.introTitleOverride, Text("My dal"));
    EXPECT_EQ(style.outroDesign, design) << "the design is Reset Design's";
}

// Ties the switch to the video: setInclude changes the style, the planner works out the intro's
// length from it, and includeShown is asked with that length. Switch and plan must agree in each
// row.
TEST(SlideRules, TheIncludeSwitchNeverShowsASlideTheVideoLeavesOut) {
    ProductionProject project = makeStarterProject();
    struct Case {
        double presetIntro;
        std::optional<double> stored;
        bool turnOn;
        bool shownAfter;
        double planAfter;
    };
    // Turning the slide on has to leave a length above zero. In the fourth row the stored zero is
    // replaced by one second, not by the preset's four. In the last row the slide is turned off
    // and the plan gives it no time, although the preset offers four seconds.
    const std::vector<Case> cases = {
        {0, {}, true, true, 1.0},    // the preset gives no time: the time shown is stored
        {0.4, {}, true, true, 1.0},  // the time shown, not the preset's 0.4
        {4, {}, true, true, 4.0},    // nothing more stored
        {4, 0.0, true, true, 1.0},   // a stored zero would leave it out
        {4, {}, false, false, 0.0},
    };
    for (const Case& c : cases) {
        VisualPreset preset = soundPreset();
        preset.introDuration = c.presetIntro;
        // setInclude writes into the project's style, so each row starts from an empty one.
        // Otherwise an override stored by one row would decide the next.
        project.style = StyleSelection();
        project.style.introDurationOverride = c.stored;
        SlideRules::setInclude(project.style, preset, intro, c.turnOn);
        RenderPlan plan = RenderPlanner::makePlan(project, preset);
        EXPECT_EQ(plan.introDurationSeconds, c.planAfter) << c.presetIntro;
        EXPECT_EQ(SlideRules::includeShown(project.style, preset, intro, plan.introDurationSeconds), c.shownAfter);
        // Picks out the third row. The preset already gives four seconds there, so turning the
        // slide on must not store a length, or the slide would stop following the preset's own
        // time. The fourth row is left out because its stored zero is a value.
        if (c.presetIntro == 4 && !c.stored && c.turnOn) {
            EXPECT_FALSE(project.style.introDurationOverride);
        }
    }
    // A stored flag on with no time from anywhere shows off.
    VisualPreset none = soundPreset();
    none.introDuration = 0;
    StyleSelection style;
    style.includeIntroSlide = true;
    EXPECT_FALSE(SlideRules::includeShown(style, none, intro, 0));
    EXPECT_FALSE(SlideRules::includeShown(StyleSelection(), none, intro, 0));
}

// Depends only on the roles present in the creator layout: an opening scene takes over the intro's
// text, a closing scene the outro's. Other roles, and a layout without scenes, leave the fields in
// use.
TEST(SlideRules, AStyleThatDrawsTheSlideWithItsOwnTextIgnoresTheFields) {
    auto withScenes = [](const std::vector<SceneRole>& roles) {
        VisualPreset preset = soundPreset();
        CreativePresetDocument layout;
        // Removes whatever scenes a new document may start with, so the layout holds exactly the
        // roles asked for.
        layout.scenes.clear();
        for (SceneRole role : roles) {
            DesignScene scene;
            scene.role = role;
            layout.scenes.push_back(scene);
        }
        preset.creativeLayout = layout;
        return preset;
    };
    // The last row lists the closing scene before the opening one, which shows that a scene is
    // found by its role and not by its place in the list.
    struct Case {
        const char* name;
        VisualPreset preset;
        bool introIgnored;
        bool outroIgnored;
    } const cases[] = {
        {"no creator layout", soundPreset(), false, false},
        {"a layout without scenes", withScenes({}), false, false},
        {"an opening scene", withScenes({SceneRole::opening, SceneRole::method}), true, false},
        {"a closing scene", withScenes({SceneRole::ingredients, SceneRole::closing}), false, true},
        {"both", withScenes({SceneRole::closing, SceneRole::opening}), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!SlideRules::ignoredTextReason(c.preset, intro).isEmpty(), c.introIgnored) << c.name;
        EXPECT_EQ(!SlideRules::ignoredTextReason(c.preset, outro).isEmpty(), c.outroIgnored) << c.name;
    }
    EXPECT_EQ(SlideRules::ignoredTextReason(withScenes({SceneRole::opening}), intro),
              "This style's opening scene shows its own text, so these fields are not used.");
}

TEST(SlideRules, ValueTexts) {
    EXPECT_EQ(SlideRules::durationText(4), "4.0 sec");
    EXPECT_EQ(SlideRules::durationText(5.5), "5.5 sec");
    EXPECT_EQ(SlideRules::cardDurationText(4), QString::fromUtf8("4.0 sec · Generated"));
    EXPECT_EQ(SlideRules::cardDurationText(5.5), QString::fromUtf8("5.5 sec · Generated"));
    EXPECT_EQ(SlideRules::cardDurationText(0), "Not included");
    // A NaN fails every ordered comparison, so a check such as "seconds <= 0" would let it
    // through. It has to be caught as a case of its own to read like zero.
    EXPECT_EQ(SlideRules::cardDurationText(NAN), "Not included");
    // Rounds to half seconds and keeps the result between 1 and 12. For 3.3 there are 6.6 halves,
    // rounded to 7, giving 3.5. The values 0.2 and 40 end at the two limits.
    EXPECT_EQ(SlideRules::snappedDuration(3.3), 3.5);
    EXPECT_EQ(SlideRules::snappedDuration(0.2), 1.0);
    EXPECT_EQ(SlideRules::snappedDuration(40), 12.0);

    using S = SlideRules::DesignSlider;
    struct Case {
        S slider;
        double value;
        const char* text;
    };
    // Offsets carry a sign and scales do not. The last row is the awkward one: -0.001 is -0.1
    // percent, which rounds to zero and must read "+0%", so the sign has to follow the rounded
    // number and not the input.
    const std::vector<Case> cases = {
        {S::logoScale, 1, "100%"},     {S::titleScale, 1, "100%"},  {S::offsetX, 0, "+0%"},
        {S::offsetY, 0, "+0%"},        {S::offsetX, -0.25, "-25%"}, {S::offsetY, 0.25, "+25%"},
        {S::logoScale, 0.45, "45%"},   {S::logoScale, 1.6, "160%"}, {S::titleScale, 0.65, "65%"},
        {S::titleScale, 1.45, "145%"}, {S::offsetX, -0.001, "+0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(SlideRules::sliderValueText(c.slider, c.value), c.text) << c.text;
    EXPECT_EQ(SlideRules::sliderRange(S::logoScale).low, 0.45);
    EXPECT_EQ(SlideRules::sliderRange(S::titleScale).high, 1.45);
}

// A channel of 0.5 is 127.5 out of 255 and must round up to 128, written 80. A colour given as hue
// and saturation is converted to red, green and blue first. An invalid QColor gives no text at
// all, because its channels would otherwise read as black.
TEST(SlideRules, AppliedColoursAreWrittenAsUpperCaseHex) {
    EXPECT_EQ(SlideRules::hexText(QColor::fromRgbF(1.0f, 0.5f, 0.0f)), "#FF8000");
    EXPECT_EQ(SlideRules::hexText(QColor::fromRgbF(0.0f, 0.5f, 1.0f)), "#0080FF");
    EXPECT_EQ(SlideRules::hexText(QColor(0x12, 0xab, 0xef)), "#12ABEF");
    EXPECT_EQ(SlideRules::hexText(QColor::fromHsv(0, 255, 255)), "#FF0000");
    EXPECT_FALSE(SlideRules::hexText(QColor()));
}

TEST(ExportRules, TextsAndEnableStates) {
    ProductionProject project = makeStarterProject();
    project.editDecisions.clear();
    EXPECT_EQ(ExportRules::selectedClipsText(project), "0 / " + QString::number(project.shotPlan.shots.size()));

    using A = VideoAspect;
    // The text follows a fixed order, from tallest to widest, and not the order of the selection:
    // 16:9 is given first here and printed last.
    EXPECT_EQ(ExportRules::selectedFormatsSummary({A::landscape16x9, A::vertical9x16}),
              QString::fromUtf8("9:16 1080×1920 · 16:9 1920×1080"));
    EXPECT_EQ(ExportRules::selectedFormatsSummary({A::landscape16x9, A::square1x1, A::portrait4x5, A::vertical9x16}),
              QString::fromUtf8("9:16 1080×1920 · 4:5 1080×1350 · 1:1 1080×1080 · 16:9 1920×1080"));
    EXPECT_EQ(ExportRules::selectedFormatsSummary({}), "");
    EXPECT_EQ(ExportRules::formatTitle(A::vertical9x16), QString::fromUtf8("Vertical · 9:16"));
    EXPECT_EQ(ExportRules::formatDetail(A::vertical9x16), QString::fromUtf8("1080×1920 MP4 and matching thumbnail"));

    // The only format still selected cannot be switched off, which keeps at least one selected.
    // With nothing selected, a format can still be switched on.
    EXPECT_FALSE(ExportRules::isFormatToggleEnabled({A::square1x1}, A::square1x1));
    EXPECT_TRUE(ExportRules::isFormatToggleEnabled({A::square1x1}, A::vertical9x16));
    EXPECT_TRUE(ExportRules::isFormatToggleEnabled({A::square1x1, A::vertical9x16}, A::square1x1));
    EXPECT_TRUE(ExportRules::isFormatToggleEnabled({}, A::square1x1));

    struct Case {
        bool ready, exporting, busy, enabled;
    };
    // Rendering needs all three conditions at once. Each of the last three rows breaks exactly one
    // of them.
    for (Case c : std::vector<Case>{{true, false, false, true},
                                    {false, false, false, false},
                                    {true, true, false, false},
                                    {true, false, true, false}})
        EXPECT_EQ(ExportRules::isRenderEnabled(c.ready, c.exporting, c.busy), c.enabled);

    // The percent texts below are written for US English, and other locales place or space the
    // sign differently. The default locale belongs to the whole process and stays set after this
    // test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ExportRules::percentText(0.56), "56%");
    EXPECT_EQ(ExportRules::percentText(1), "100%");
    EXPECT_EQ(ExportRules::percentText(NAN), "0%");
    EXPECT_EQ(ExportRules::presetNote(std::nullopt), "Choose or install a rendering style before exporting.");
    EXPECT_EQ(ExportRules::presetNote(QString("Studio Dark")), "Every selected video format will use Studio Dark.");
}

}  // namespace
}  // namespace ovenquill

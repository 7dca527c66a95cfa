/*
 * Checks the preset validator by altering a few fields of a sound preset and comparing the
 * resulting issues, mostly as whole lists of path and message. Because the lists are compared in
 * full, an extra issue or a changed order fails a test just as a missing issue does. Most tests
 * cover one group of fields with its limits, and later ones cover template scanning, the order of
 * issues and their identity. The last test leaves validation and checks how a frame height is
 * divided between picture and footer.
 */
#include "PresetTestSupport.h"

#include "OvenquillPresets/PresetValidation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ovenquill {
namespace {

using testing::soundPreset;
using Issue = std::pair<std::string, std::string>;

// Reduces each issue to its path and message. The issues cannot be compared directly with expected
// ones, because separately made issues differ in their ids.
std::vector<Issue> issuesOf(const VisualPreset& preset) {
    std::vector<Issue> out;
    for (const auto& issue : PresetValidator::validate(preset)) {
        // Every fault tested through this helper must be an error; a warning would fail here even
        // if its path and message were right.
        EXPECT_EQ(issue.severity, PresetValidationIssue::Severity::error);
        out.emplace_back(issue.path.str(), issue.message.str());
    }
    return out;
}

// Fills in only the name and leaves the nine optional fields empty. Empty optionals raise no
// issue, so a test can set one field and see only its effect.
PresetBranding branding(std::string name = "Sunday Kitchen") {
    return PresetBranding{Text(std::move(name)), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt,          std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// A creator layout that passes its own checks.
CreativePresetDocument soundLayout() {
    CreativePresetDocument layout;
    // A layout without a canvas format is refused, as CreatorLayoutIssuesComeLast shows.
    layout.canvasFormat = CanvasFormat::vertical;
    // A new document already has its scenes, so they are completed in place and none are added.
    for (auto& scene : layout.scenes) {
        if (scene.role == SceneRole::ingredients || scene.role == SceneRole::method) {
            scene.layers.push_back(DesignLayer("Footage", LayerKind::video, ""));
        }
    }
    return layout;
}

// The texts are compared in full, so a change to the validator's wording has to be repeated here.
const std::string formatMessage = "This preset format is not supported by this app.";
const std::string creatorMessage = "Creator layouts require preset format version 2.";
const std::string assetMessage = "Brand assets must use a safe relative path inside the app bundle.";
const std::string colourMessage = "Expected #RRGGBB or #RRGGBBAA.";
const std::string layoutMessage = "Layout values must be finite normalized values from 0 to 1.";

TEST(PresetValidation, SoundPresetHasNoIssues) {
    EXPECT_THAT(issuesOf(soundPreset()), ::testing::IsEmpty());
    VisualPreset branded = soundPreset();
    branded.branding = branding();
    EXPECT_THAT(issuesOf(branded), ::testing::IsEmpty());
    VisualPreset creator = soundPreset();
    // The version has to go up together with the layout: either change alone is an error, as the
    // next test shows.
    creator.formatVersion = 2;
    creator.creativeLayout = soundLayout();
    EXPECT_THAT(issuesOf(creator), ::testing::IsEmpty());
}

TEST(PresetValidation, FormatVersionAndCreatorLayout) {
    VisualPreset v2 = soundPreset();
    v2.formatVersion = 2;
    // Version 2 and a creator layout must occur together. Version 2 without a layout and version 1
    // with one therefore give the same issue.
    EXPECT_EQ(issuesOf(v2), (std::vector<Issue>{{"formatVersion", creatorMessage}}));

    VisualPreset v1WithLayout = soundPreset();
    v1WithLayout.creativeLayout = soundLayout();
    EXPECT_EQ(issuesOf(v1WithLayout), (std::vector<Issue>{{"formatVersion", creatorMessage}}));

    VisualPreset v3 = soundPreset();
    v3.formatVersion = 3;
    // Version 3 without a layout breaks only the format rule; the creator rule is not raised,
    // since it is about version 2 or a layout being present.
    EXPECT_EQ(issuesOf(v3), (std::vector<Issue>{{"formatVersion", formatMessage}}));

    v3.creativeLayout = soundLayout();
    // With a layout added both rules fail. They share one path, so the order of the two messages
    // is part of the expected result.
    EXPECT_EQ(issuesOf(v3), (std::vector<Issue>{{"formatVersion", formatMessage}, {"formatVersion", creatorMessage}}));

    VisualPreset v0 = soundPreset();
    v0.formatVersion = 0;
    EXPECT_EQ(issuesOf(v0), (std::vector<Issue>{{"formatVersion", formatMessage}}));
}

TEST(PresetValidation, IdentifierAndName) {
    const Issue idIssue{"id", "Use a stable reverse-DNS package identifier."};
    EXPECT_EQ(issuesOf(soundPreset("sunday")), std::vector<Issue>{idIssue});
    EXPECT_EQ(issuesOf(soundPreset("")), std::vector<Issue>{idIssue});
    // The identifier check asks for little more than a dot: "." passes, while "sunday" fails for
    // lack of one.
    EXPECT_THAT(issuesOf(soundPreset(".")), ::testing::IsEmpty());
    EXPECT_THAT(issuesOf(soundPreset(" com.example ")), ::testing::IsEmpty());  // not trimmed

    const Issue nameIssue{"name", "A display name is required."};
    EXPECT_EQ(issuesOf(soundPreset("com.example.x", "   ")), std::vector<Issue>{nameIssue});
    // The three bytes at the end encode an em space, so white space beyond ASCII also counts as
    // blank.
    EXPECT_EQ(issuesOf(soundPreset("com.example.x", "\n\t\xE2\x80\x83")), std::vector<Issue>{nameIssue});
    EXPECT_EQ(issuesOf(soundPreset("com.example.x", "")), std::vector<Issue>{nameIssue});
}

TEST(PresetValidation, BrandTextLengthsCountCharacters) {
    const std::string brandMessage = "Brand name must contain 1 to 80 characters.";
    struct Case {
        std::string brandName;
        bool ok;
    };
    // "é" written as e and a combining accent is one character of three bytes.
    std::string accented;
    // Each turn adds three bytes, which makes 240 bytes and 160 code points but 80 characters. The
    // text passes only if characters are counted, and one more "x" takes it to 81.
    for (int i = 0; i < 80; ++i) accented += "e\xCC\x81";
    const Case names[] = {
        {std::string(80, 'a'), true},
        {std::string(81, 'a'), false},
        {"  b  ", true},
        {"   ", false},
        {"", false},
        {accented, true},
        {accented + "x", false},
        {"  " + std::string(80, 'a') + "  ", true},
    };
    // The brand name is trimmed before counting: two spaces on each side of 80 letters make 84
    // characters and still pass, while three spaces alone count as none.
    for (const auto& c : names) {
        VisualPreset p = soundPreset();
        p.branding = branding(c.brandName);
        auto issues = issuesOf(p);
        if (c.ok) {
            EXPECT_THAT(issues, ::testing::IsEmpty()) << c.brandName.size();
        } else {
            EXPECT_EQ(issues, (std::vector<Issue>{{"branding.brandName", brandMessage}})) << c.brandName;
        }
    }

    struct Limit {
        // A pointer to member lets one loop run the same checks on three different optional
        // fields.
        std::optional<Text> PresetBranding::*field;
        std::size_t limit;
        Issue issue;
    };
    const Limit limits[] = {
        {&PresetBranding::tagline,
         120,
         {"branding.tagline", "Brand tagline must contain no more than 120 characters."}},
        {&PresetBranding::websiteAddress,
         120,
         {"branding.websiteAddress", "Website address must contain no more than 120 characters."}},
        {&PresetBranding::slogan, 160, {"branding.slogan", "Brand slogan must contain no more than 160 characters."}},
    };
    // Tries each field at its limit, at one more, and at the limit with a leading space. The
    // preset is reused, as every step overwrites the field. The last step differs from the brand
    // name, where outer spaces are free.
    for (const auto& l : limits) {
        VisualPreset p = soundPreset();
        p.branding = branding();
        (*p.branding).*l.field = Text(std::string(l.limit, 'x'));
        EXPECT_THAT(issuesOf(p), ::testing::IsEmpty()) << l.issue.first;
        (*p.branding).*l.field = Text(std::string(l.limit + 1, 'x'));
        EXPECT_EQ(issuesOf(p), std::vector<Issue>{l.issue});
        // Not trimmed: spaces count.
        (*p.branding).*l.field = Text(" " + std::string(l.limit, 'x'));
        EXPECT_EQ(issuesOf(p), std::vector<Issue>{l.issue});
    }
}

TEST(PresetValidation, AssetPaths) {
    struct Case {
        std::string path;
        bool safe;
    };
    // Two dots in a row are refused anywhere, even inside a name as in "logo..png". The path with
    // a zero byte needs its length of 13, or the literal would end after "art/logo" and pass as a
    // sound path.
    const Case cases[] = {
        {"art/logo.png", true},
        {"logo.png", true},
        {"", false},
        {"/art/logo.png", false},
        {"../logo.png", false},
        {"art/../../logo.png", false},
        {"logo..png", false},
        {"art\\logo.png", false},
        {"file://art/logo.png", false},
        {std::string("art/logo\0.png", 13), false},
        {"/../a\\b://c", false},  // fails several tests, still one issue
    };
    for (const auto& c : cases) {
        VisualPreset p = soundPreset();
        p.branding = branding();
        // One asset field is enough to try the path rules; the preset below shows that the other
        // asset fields are checked too.
        p.branding->stepMedallionAsset = Text(c.path);
        if (c.safe) {
            EXPECT_THAT(issuesOf(p), ::testing::IsEmpty()) << c.path;
        } else {
            EXPECT_EQ(issuesOf(p), (std::vector<Issue>{{"branding.stepMedallionAsset", assetMessage}})) << c.path;
        }
        // Asks the path check directly as well, so its answer and the reported issue cannot drift
        // apart.
        EXPECT_EQ(PresetValidator::isSafeAssetPath(c.path), c.safe) << c.path;
    }

    // Every asset key is checked, in declaration order.
    VisualPreset all = soundPreset();
    all.branding = branding();
    auto& b = *all.branding;
    // The fields are set in a different order from the one expected below, so the report cannot
    // simply follow the order of assignment.
    b.lowerThirdPanelAsset = "/x";
    b.logoAsset = "/x";
    b.ornamentalDividerAsset = "/x";
    b.splashBackgroundAsset = "/x";
    b.frameOverlayAsset = "/x";
    b.stepMedallionAsset = "/x";
    b.websiteAddress = Text(std::string(121, 'w'));
    b.tagline = Text(std::string(121, 't'));
    // The website address comes last although it is a text like the tagline: text and asset checks
    // are mixed, following the fields and not the kind of check.
    EXPECT_EQ(issuesOf(all),
              (std::vector<Issue>{
                  {"branding.tagline", "Brand tagline must contain no more than 120 characters."},
                  {"branding.logoAsset", assetMessage},
                  {"branding.splashBackgroundAsset", assetMessage},
                  {"branding.frameOverlayAsset", assetMessage},
                  {"branding.ornamentalDividerAsset", assetMessage},
                  {"branding.stepMedallionAsset", assetMessage},
                  {"branding.lowerThirdPanelAsset", assetMessage},
                  {"branding.websiteAddress", "Website address must contain no more than 120 characters."},
              }));
}

TEST(PresetValidation, Colours) {
    // Accepts a hash sign followed by exactly 6 or 8 hex digits in either case. The entry with a
    // line feed at the end guards against a pattern whose end anchor also matches before a final
    // line break.
    const std::pair<const char*, bool> cases[] = {
        {"#A1b2C3", true}, {"#a1b2c3d4", true},  {"#FFF", false},    {"#FFFFFFF", false},
        {"FFFFFF", false}, {"#FFFFFF\n", false}, {"#GGGGGG", false}, {"", false},
    };
    for (const auto& [text, ok] : cases) {
        VisualPreset p = soundPreset();
        p.colors.accent = text;
        if (ok) {
            EXPECT_THAT(issuesOf(p), ::testing::IsEmpty()) << text;
        } else {
            EXPECT_EQ(issuesOf(p), (std::vector<Issue>{{"colors.accent", colourMessage}})) << text;
        }
    }
    VisualPreset all = soundPreset();
    all.colors = PresetColorPalette{"red", "green", "blue", "grey"};
    // Each palette entry gets an issue of its own, in the order background, foreground, accent,
    // muted.
    EXPECT_EQ(issuesOf(all), (std::vector<Issue>{{"colors.background", colourMessage},
                                                 {"colors.foreground", colourMessage},
                                                 {"colors.accent", colourMessage},
                                                 {"colors.muted", colourMessage}}));
}

TEST(PresetValidation, Durations) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bounds themselves are allowed, as the cases with 0, 2 and 15 show.
    const Issue transition{"transitionDuration", "Transition duration must be between 0 and 2 seconds."};
    // Intro and outro share one issue, so 16 and -1 together are still reported once.
    const Issue slides{"durations", "Intro and outro durations must be between 0 and 15 seconds."};
    struct Case {
        double transition, intro, outro;
        std::vector<Issue> expected;
    };
    // NaN makes every ordered comparison false. A test for being outside the range would let it
    // through, so the validator has to require that the value lies inside.
    const Case cases[] = {
        {0, 0, 0, {}},
        {2, 15, 15, {}},
        {2.01, 3, 3, {transition}},
        {-0.01, 3, 3, {transition}},
        {nan, 3, 3, {transition}},
        {1, 16, 3, {slides}},
        {1, 16, -1, {slides}},
        {1, 3, nan, {slides}},
        {5, 3, -0.5, {transition, slides}},
    };
    for (const auto& c : cases) {
        VisualPreset p = soundPreset();
        p.transitionDuration = c.transition;
        p.introDuration = c.intro;
        p.outroDuration = c.outro;
        EXPECT_EQ(issuesOf(p), c.expected) << c.transition << " " << c.intro << " " << c.outro;
    }
}

TEST(PresetValidation, AspectLayouts) {
    VisualPreset none = soundPreset();
    none.layouts.clear();
    // One issue is given for each missing aspect, in the order of the enum and not as a single
    // summary.
    EXPECT_EQ(issuesOf(none), (std::vector<Issue>{{"layouts", "Missing layout for 9:16."},
                                                  {"layouts", "Missing layout for 4:5."},
                                                  {"layouts", "Missing layout for 1:1."},
                                                  {"layouts", "Missing layout for 16:9."}}));

    // Duplicates are allowed; a missing one is still reported.
    VisualPreset duplicate = soundPreset();
    // Index 1 holds the 4:5 layout in the sample. Turning it into a second 9:16 leaves four
    // layouts but no 4:5, so counting layouts would not find the gap.
    duplicate.layouts[1].aspect = VideoAspect::vertical9x16;
    EXPECT_EQ(issuesOf(duplicate), (std::vector<Issue>{{"layouts", "Missing layout for 4:5."}}));

    VisualPreset bad = soundPreset();
    // Two values of the same layout are out of range, yet it gets one issue, named by its
    // zero-based index.
    bad.layouts[2].horizontalSafeMargin = 1.2;
    bad.layouts[2].captionBottomOffset = 3;
    EXPECT_EQ(issuesOf(bad), (std::vector<Issue>{{"layouts[2]", layoutMessage}}));

    VisualPreset edges = soundPreset();
    // Both 0 and 1 are allowed, and negative zero passes because it compares equal to zero.
    edges.layouts[0] = AspectLayout{VideoAspect::vertical9x16, 0, 1, -0.0, 1};
    EXPECT_THAT(issuesOf(edges), ::testing::IsEmpty());

    VisualPreset odd = soundPreset();
    // Infinity, NaN and a slightly negative value are each refused. They are set at indexes 0, 3
    // and 1 but reported in index order.
    odd.layouts[0].titleMaximumWidth = std::numeric_limits<double>::infinity();
    odd.layouts[3].verticalSafeMargin = std::numeric_limits<double>::quiet_NaN();
    odd.layouts[1].verticalSafeMargin = -0.001;
    EXPECT_EQ(issuesOf(odd),
              (std::vector<Issue>{
                  {"layouts[0]", layoutMessage}, {"layouts[1]", layoutMessage}, {"layouts[3]", layoutMessage}}));
}

TEST(PresetValidation, OutroTemplateVariables) {
    struct Case {
        std::string text;
        std::vector<std::string> unsupported;
    };
    // A variable is two opening braces, at least one character other than a closing brace, then
    // two closing braces. The leftmost start wins, so "{{{recipe.title}}" is taken with its third
    // brace as part of the name and is unsupported. "{{a}b}}" has a single closing brace in the
    // way and gives nothing. Supported names must match exactly, including case and spaces, and a
    // repeated variable is reported each time.
    const Case cases[] = {
        {"By {{recipe.author}}: {{recipe.title}} ({{recipe.slug}})", {}},
        {"{{ recipe.title }}", {"{{ recipe.title }}"}},
        {"{{step.title}} and {{step.title}}", {"{{step.title}}", "{{step.title}}"}},
        {"{{}}{{}}", {}},
        {"{{recipe.title}", {}},
        {"{{{recipe.title}}", {"{{{recipe.title}}"}},
        {"{{Recipe.Title}}", {"{{Recipe.Title}}"}},
        {"{{a}}}}", {"{{a}}"}},
        {"{{caf\xC3\xA9}}", {"{{caf\xC3\xA9}}"}},
        {"plain text", {}},
        {"{{{}}", {"{{{}}"}},
        {"{{}{{a}}", {"{{a}}"}},
        {"{{a}b}}", {}},
        {"{{x}}{{recipe.title}}{{y}}", {"{{x}}", "{{y}}"}},
    };
    for (const auto& c : cases) {
        VisualPreset p = soundPreset();
        p.outroTemplate = Text(c.text);
        // Builds one issue per unsupported variable, quoting it with its braces, in order of
        // appearance.
        std::vector<Issue> expected;
        for (const auto& v : c.unsupported)
            expected.emplace_back("outroTemplate", "Unsupported template variable " + v + ".");
        EXPECT_EQ(issuesOf(p), expected) << c.text;
    }
}

// A template of a few million braces is scanned once, not once per brace:
// a preset file cannot stall validation, and the matches are still the
// leftmost ones.
TEST(PresetValidation, LongTemplatesOfOpeningBracesAreScannedOnce) {
    // Starting anew at each brace and running to the end would take about 8,000,000,000,000 steps
    // at this length, so such a scan would visibly stall the test.
    const std::size_t length = 4'000'000;
    VisualPreset p = soundPreset();
    p.outroTemplate = Text(std::string(length, '{'));
    // With no closing braces there is no variable, however many opening ones there are.
    EXPECT_THAT(issuesOf(p), ::testing::IsEmpty());

    std::string text(length, '{');
    // The first match runs from the very first brace to the "}}" after the x. The scan must then
    // go on behind it and find recipe.slug, which is supported and adds no issue.
    text += "x}} {{recipe.slug}}";
    p.outroTemplate = Text(text);
    auto issues = issuesOf(p);
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].first, "outroTemplate");
    EXPECT_EQ(issues[0].second, "Unsupported template variable " + std::string(length, '{') + "x}}.");
}

TEST(PresetValidation, CreatorLayoutIssuesComeLast) {
    VisualPreset p = soundPreset("plain", "");
    // Version 2 agrees with the layout set below, so no formatVersion issue joins the four
    // expected ones.
    p.formatVersion = 2;
    CreativePresetDocument layout;  // no canvas format: refused by its own checks
    p.creativeLayout = layout;
    p.outroTemplate = "{{x}}";
    auto issues = issuesOf(p);
    ASSERT_EQ(issues.size(), 4u);
    EXPECT_EQ(issues[0].first, "id");
    EXPECT_EQ(issues[1].first, "name");
    EXPECT_EQ(issues[2].first, "outroTemplate");
    // The fault inside the layout is reported under creativeLayout, after the template issue.
    EXPECT_EQ(issues[3], (Issue{"creativeLayout",
                                "A layout needs a supported schema, a canvas format and four distinct scenes."}));
}

TEST(PresetValidation, ManyFaultsAreAllReportedWithFreshIds) {
    VisualPreset p = soundPreset("x", " ");
    p.formatVersion = 9;
    p.colors.muted = "#12";
    // Drops the 16:9 layout. With the version, the identifier, the blank name and the muted colour
    // this makes five faults, one issue each.
    p.layouts.pop_back();
    auto issues = PresetValidator::validate(p);
    ASSERT_EQ(issues.size(), 5u);
    EXPECT_NE(issues[0].id, issues[1].id);
    // A copy keeps the id and so stays equal to its source.
    PresetValidationIssue copy = issues[0];
    EXPECT_EQ(copy, issues[0]);
    PresetValidationIssue same(copy.severity, copy.path, copy.message);
    EXPECT_NE(same, copy);  // a separately made issue has its own id
    EXPECT_EQ(errorIssues(issues).size(), 5u);
    // The list now has six entries, but the count of errors stays at five because a warning is
    // filtered out.
    issues.emplace_back(PresetValidationIssue::Severity::warning, "x", "y");
    EXPECT_EQ(errorIssues(issues).size(), 5u);
}

TEST(PresetRenderLayout, FooterBandAndPictureHeights) {
    VisualPreset ordinary = soundPreset();
    // Differs from the ordinary preset only in its identifier, so the different footer values
    // below depend on that identifier.
    VisualPreset signature = soundPreset("com.marrowby.signature");
    struct Case {
        const VisualPreset* preset;
        double height, footer, picture, fraction;
    };
    // The footer is 20.5 percent of the height but at least 170, or 21 percent and at least 180
    // for the signature preset. The picture gets the rest, at least 1: at 600 the footer share of
    // 123 is raised to 170, leaving 430, and at 100 the rest would be -70, so it becomes 1. The
    // fraction divides by the height or by 1 if that is larger, which gives 1 for heights 0 and
    // 0.5.
    const Case cases[] = {
        {&ordinary, 1920, 393.6, 1526.4, 1526.4 / 1920},
        {&ordinary, 1080, 221.4, 858.6, 858.6 / 1080},
        {&ordinary, 1350, 276.75, 1073.25, 1073.25 / 1350},
        {&ordinary, 600, 170, 430, 430.0 / 600},
        {&ordinary, 100, 170, 1, 0.01},
        {&ordinary, 0, 170, 1, 1},
        {&ordinary, 0.5, 170, 1, 1},
        {&signature, 1080, 226.8, 853.2, 0.79},
        {&signature, 1920, 403.2, 1516.8, 1516.8 / 1920},
        {&signature, 150, 180, 1, 1.0 / 150},
    };
    for (const auto& c : cases) {
        // The products are not exact in binary floating point, so the values are compared with a
        // small tolerance.
        EXPECT_NEAR(PresetRenderLayout::footerHeight(*c.preset, c.height), c.footer, 1e-9) << c.height;
        EXPECT_NEAR(PresetRenderLayout::pictureHeight(*c.preset, c.height), c.picture, 1e-9) << c.height;
        EXPECT_NEAR(PresetRenderLayout::pictureHeightFraction(*c.preset, c.height), c.fraction, 1e-9) << c.height;
    }
    // Where no minimum applies, the fraction is the footer's 0.205 taken from 1.
    EXPECT_NEAR(PresetRenderLayout::pictureHeightFraction(ordinary, 1920), 0.795, 1e-12);
}

}  // namespace
}  // namespace ovenquill

// The intro and outro slide designs: values, artwork and fonts copied into
// the package, fonts registered and named by their PostScript name.

#include "SoundtrackTestSupport.h"

#include "OvenquillApp/Model/SlideDesignActions.h"
#include "OvenquillExport/PresetFonts.h"

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

using Asset = SlideDesignActions::SlideAssetRole;
using Font = SlideDesignActions::SlideFontRole;

// Drives the slide design operations and compares the project in the session, the project read
// back from disk and the files in the package. Source pictures and fonts are made under the test's
// root and passed in directly or as a queued panel answer; the operation copies them into
// media/design and stores the relative path in that slide's design. Refused input must leave the
// design unset and the folder empty. Later tests separate edits that are saved before the call
// returns from those left to the autosave.
const fs::path dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SlideDesignTest : public RecipeActionsTest {
protected:
    SlideDesignActions& slides() { return model->slides(); }

    // The encoding follows the name: only a lower-case .jpeg ending gives JPEG bytes, so
    // "Frame.PNG" and the extensionless "backdrop" both hold PNG data.
    fs::path picture(const std::string& name) {
        fs::path file = root.path() / "art" / name;
        writeBytes(file, encodedPicture(name.ends_with(".jpeg") ? "JPEG" : "PNG"));
        return file;
    }
    // Makes a real copy rather than a link, since a symbolic link to a font is refused. The folder
    // is created first because copy_file does not create missing parents, and overwriting lets a
    // test ask for the same name twice.
    fs::path fontCopy(const std::string& name) {
        fs::path file = root.path() / "fonts" / name;
        fs::create_directories(file.parent_path());
        fs::copy_file(dejaVuSans, file, fs::copy_options::overwrite_existing);
        return file;
    }
};

TEST_F(SlideDesignTest, ASlideWithoutADesignReadsAsTheDefault) {
    BrandedSlideDesign outro = slides().slideDesign(BrandedSlideKind::outro);
    EXPECT_EQ(outro, BrandedSlideDesign{});
    EXPECT_FALSE(outro.logoRelativePath);
    EXPECT_FALSE(outro.titleFontName);
    EXPECT_EQ(outro.logoScale, 1);
    EXPECT_EQ(outro.titleScale, 1);
    EXPECT_EQ(outro.contentOffsetX, 0);
    EXPECT_EQ(outro.contentOffsetY, 0);
    // The default is made up for the reader only. If reading stored it, merely looking at a slide
    // would change the project.
    EXPECT_FALSE(model->session().project().style.outroDesign) << "reading stores nothing";
}

TEST_F(SlideDesignTest, SettingStoresEvenTheDefaultAndResettingClearsIt) {
    BrandedSlideDesign design;
    design.backgroundHex = Text("#112233");
    design.titleScale = 1.4;
    // Saving first clears earlier changes, so the pending autosave seen below comes from
    // setSlideDesign.
    ASSERT_TRUE(model->session().save(false));
    slides().setSlideDesign(design, BrandedSlideKind::intro);
    EXPECT_EQ(slides().slideDesign(BrandedSlideKind::intro), design);
    EXPECT_TRUE(model->session().isAutosavePending());
    EXPECT_FALSE(onDisk().style.introDesign) << "only the autosave writes it";

    slides().setSlideDesign(BrandedSlideDesign{}, BrandedSlideKind::outro);
    // A stored default differs from no design at all: an empty optional would not compare equal to
    // a default BrandedSlideDesign.
    EXPECT_EQ(model->session().project().style.outroDesign, BrandedSlideDesign{});

    // Resetting empties the optional instead of storing a default, and the next read falls back to
    // the default by itself.
    slides().resetSlideDesign(BrandedSlideKind::intro);
    EXPECT_FALSE(model->session().project().style.introDesign);
    EXPECT_EQ(slides().slideDesign(BrandedSlideKind::intro), BrandedSlideDesign{});
    EXPECT_FALSE(onDisk().style.introDesign);
}

// Goes through the panel for each case and checks the stored name, the copied bytes, the status
// text and that the change is already saved.
TEST_F(SlideDesignTest, ArtworkIsCopiedUnderANewNameForItsSlideAndRole) {
    struct Case {
        const char* name;
        BrandedSlideKind kind;
        Asset role;
        const char* file;
        const char* prefix;
        const char* suffix;
        const char* status;
    };
    // The stored name is the slide's prefix, a UUID and an extension. "Frame.PNG" is stored with a
    // lower-case .png, "backdrop" gains .png, and "table.jpeg" keeps .jpeg rather than being
    // shortened to .jpg.
    const std::vector<Case> cases = {
        {"logo on the outro", BrandedSlideKind::outro, Asset::logo, "logo.png", "media/design/outro-", ".png",
         "Added custom logo artwork to the outro slide."},
        {"upper-case extension", BrandedSlideKind::intro, Asset::frame, "Frame.PNG", "media/design/intro-", ".png",
         "Added custom frame artwork to the intro slide."},
        {"no extension", BrandedSlideKind::intro, Asset::background, "backdrop", "media/design/intro-", ".png",
         "Added custom background artwork to the intro slide."},
        {"a JPEG", BrandedSlideKind::outro, Asset::background, "table.jpeg", "media/design/outro-", ".jpeg",
         "Added custom background artwork to the outro slide."},
    };
    for (const Case& c : cases) {
        // The cases build on one project, so the other slide may already hold artwork: in the
        // second case the outro still has the logo from the first. It is therefore compared with a
        // snapshot, not with an empty design.
        BrandedSlideDesign other =
            slides().slideDesign(c.kind == BrandedSlideKind::intro ? BrandedSlideKind::outro : BrandedSlideKind::intro);
        fs::path source = picture(c.file);
        // The answer has to be queued before the panel is presented, because the result is read as
        // soon as the call returns.
        panels->answers.push_back(source);
        slides().presentSlideAssetPanel(c.kind, c.role);
        EXPECT_EQ(panels->requests.back().title, "Choose Slide Artwork");
        EXPECT_EQ(panels->requests.back().prompt, "Use Artwork");
        BrandedSlideDesign design = slides().slideDesign(c.kind);
        // Any role other than logo and frame is read as the background, so a case for a new role
        // needs its own branch here.
        std::optional<Text> stored = c.role == Asset::logo    ? design.logoRelativePath
                                     : c.role == Asset::frame ? design.frameRelativePath
                                                              : design.backgroundRelativePath;
        ASSERT_TRUE(stored) << c.name << ": " << model->errorMessage().value_or("");
        EXPECT_TRUE(matchesUuidName(stored->str(), c.prefix, c.suffix)) << c.name << ": " << *stored;
        // The artwork is copied byte for byte, not decoded and encoded again.
        EXPECT_EQ(readBytes(package / stored->str()), readBytes(source)) << c.name;
        EXPECT_EQ(model->statusMessage(), c.status) << c.name;
        EXPECT_EQ(
            slides().slideDesign(c.kind == BrandedSlideKind::intro ? BrandedSlideKind::outro : BrandedSlideKind::intro),
            other)
            << c.name << ": the other slide is unchanged";
        EXPECT_FALSE(model->session().hasUnsavedChanges()) << c.name;
    }
}

TEST_F(SlideDesignTest, NewArtworkAndClearingKeepEarlierFiles) {
    slides().addSlideAsset(BrandedSlideKind::intro, Asset::background, picture("one.png"));
    slides().addSlideAsset(BrandedSlideKind::intro, Asset::background, picture("two.png"));
    // The second picture got its own file next to the first; the design just points at the newer
    // one.
    EXPECT_EQ(filesIn(package / "media/design").size(), 2u);
    std::optional<Text> second = slides().slideDesign(BrandedSlideKind::intro).backgroundRelativePath;
    ASSERT_TRUE(second);
    // Stored paths are relative to the package, and designFileURL joins them to the package
    // folder.
    EXPECT_EQ(slides().designFileURL(second), package / second->str());

    slides().clearSlideAsset(BrandedSlideKind::intro, Asset::background);
    EXPECT_FALSE(slides().slideDesign(BrandedSlideKind::intro).backgroundRelativePath);
    // Clearing empties one field and keeps the design itself, which is why the design on disk can
    // still be dereferenced here.
    EXPECT_FALSE(onDisk().style.introDesign->backgroundRelativePath);
    EXPECT_TRUE(fs::exists(package / second->str()));
}

// Covers files that fail by content, by format and by kind. Each must be named in the error and
// leave neither a design nor a copy behind.
TEST_F(SlideDesignTest, ArtworkThatIsNotAPlainPictureIsRefused) {
    fs::path art = root.path() / "art";
    writeBytes(art / "notes.png", "not a picture at all");
    writeBytes(art / "empty.png", "");
    // This is a valid picture in a format that is not accepted, unlike the two files above, which
    // hold no picture at all.
    writeBytes(art / "drawing.bmp", encodedPicture("BMP"));
    fs::create_directories(art / "folder.png");
    fs::path real = picture("real.png");
    // The link leads to a valid PNG, so the refusal can only be due to its being a link.
    fs::create_symlink(real, art / "link.png");
    for (const char* name : {"notes.png", "empty.png", "drawing.bmp", "folder.png", "link.png", "missing.png"}) {
        // The error is dismissed on each pass so that the message checked below belongs to the
        // current file. "missing.png" is never created and covers a path with nothing behind it.
        model->dismissError();
        slides().addSlideAsset(BrandedSlideKind::outro, Asset::logo, art / name);
        EXPECT_EQ(model->statusMessage(), "Action failed.") << name;
        ASSERT_TRUE(model->errorMessage()) << name;
        EXPECT_NE(model->errorMessage()->find(name), std::string::npos) << *model->errorMessage();
        EXPECT_FALSE(model->session().project().style.outroDesign) << name;
        EXPECT_TRUE(filesIn(package / "media/design").empty()) << name;
    }
}

TEST_F(SlideDesignTest, ADesignFolderLeadingOutOfThePackageIsRefused) {
    fs::create_directories(package / "media");
    fs::create_directories(root.path() / "elsewhere");
    // A symbolic link cannot be created over an existing path, so any design folder is removed
    // first; remove_all accepts a path that does not exist.
    fs::remove_all(package / "media/design");
    fs::create_symlink(root.path() / "elsewhere", package / "media/design");
    slides().addSlideAsset(BrandedSlideKind::intro, Asset::logo, picture("logo.png"));
    EXPECT_TRUE(model->errorMessage());
    // Artwork goes straight into media/design but fonts go one level deeper, so here the link is a
    // parent of the target folder and must be noticed there too.
    slides().addSlideFont(BrandedSlideKind::intro, Font::title, fontCopy("Title.ttf"));
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_FALSE(model->session().project().style.introDesign);
    // The files would have landed here had either copy followed the link.
    EXPECT_TRUE(filesIn(root.path() / "elsewhere").empty());
}

TEST_F(SlideDesignTest, AFontIsCopiedRegisteredAndNamedByItsPostScriptName) {
    ASSERT_TRUE(fs::exists(dejaVuSans));
    // The upper-case ending checks that the stored extension is lowered to .ttf.
    panels->answers.push_back(fontCopy("Body.TTF"));
    slides().presentSlideFontPanel(BrandedSlideKind::outro, Font::supporting);
    EXPECT_EQ(panels->requests.back().title, "Choose an OpenType or TrueType Font");
    EXPECT_EQ(panels->requests.back().prompt, "Use Font");
    EXPECT_EQ(panels->requests.back().allowedContentTypes, (std::vector<std::string>{"ttf", "otf"}));
    BrandedSlideDesign design = slides().slideDesign(BrandedSlideKind::outro);
    ASSERT_TRUE(design.supportingFontRelativePath) << model->errorMessage().value_or("");
    EXPECT_TRUE(matchesUuidName(design.supportingFontRelativePath->str(), "media/design/fonts/", ".ttf"));
    // The name is read from the font itself: the source file was called "Body.TTF", yet the design
    // stores "DejaVuSans".
    EXPECT_EQ(design.supportingFontName, Text("DejaVuSans"));
    EXPECT_FALSE(design.titleFontRelativePath);
    EXPECT_FALSE(design.titleFontName);
    EXPECT_EQ(model->statusMessage(), "Added DejaVuSans to the outro slide.");
    EXPECT_EQ(onDisk().style.outroDesign, design);
    // The renderer finds the font by the stored name.
    EXPECT_TRUE(PresetFonts::isKnown("DejaVuSans"));
    // The stored PostScript name has no space while the Qt family name does, so the lookup has to
    // translate one into the other.
    EXPECT_EQ(PresetFonts::resolved("DejaVuSans", 20).family(), QString("DejaVu Sans"));

    slides().addSlideFont(BrandedSlideKind::outro, Font::title, fontCopy("Title.ttf"));
    // Clearing drops the path and the name together, and only for the given role; the title font
    // added just before must survive.
    slides().clearSlideFont(BrandedSlideKind::outro, Font::supporting);
    design = slides().slideDesign(BrandedSlideKind::outro);
    EXPECT_FALSE(design.supportingFontRelativePath);
    EXPECT_FALSE(design.supportingFontName);
    EXPECT_TRUE(design.titleFontName);
    EXPECT_EQ(filesIn(package / "media/design/fonts").size(), 2u) << "cleared fonts stay in the package";
}

// Fonts get no substitute extension, unlike artwork: "bodyfont" is stored as a UUID followed by a
// bare dot. Registration must therefore work without a usable file ending.
TEST_F(SlideDesignTest, AFontWithoutAnExtensionEndsInADotAndStillRegisters) {
    slides().addSlideFont(BrandedSlideKind::intro, Font::title, fontCopy("bodyfont"));
    std::optional<Text> path = slides().slideDesign(BrandedSlideKind::intro).titleFontRelativePath;
    ASSERT_TRUE(path) << model->errorMessage().value_or("");
    EXPECT_TRUE(matchesUuidName(path->str(), "media/design/fonts/", ".")) << *path;
    EXPECT_TRUE(PresetFonts::registerFile(package / path->str()));
    EXPECT_EQ(slides().slideDesign(BrandedSlideKind::intro).titleFontName, Text("DejaVuSans"));
}

TEST_F(SlideDesignTest, AFontKnownOnlyFromItsFileIsFoundAfterItIsAdded) {
    // A font file outside the machine's font folders, when one is at hand.
    const fs::path decker = "/usr/share/directfb-1.7.7/decker.ttf";
    // If the font were already known, finding it afterwards would prove nothing, so the test is
    // skipped. DejaVu Sans is no help here: it lies in the system font folders and can be found
    // without being registered.
    if (!fs::exists(decker) || PresetFonts::isKnown("Decker")) GTEST_SKIP() << "no font outside the font folders";
    slides().addSlideFont(BrandedSlideKind::intro, Font::title, decker);
    EXPECT_EQ(slides().slideDesign(BrandedSlideKind::intro).titleFontName, Text("Decker"));
    EXPECT_TRUE(PresetFonts::isKnown("Decker"));
}

// The files carry font endings but are text, a picture, empty, a folder or a link, so an accepted
// ending alone must not be enough.
TEST_F(SlideDesignTest, AFileThatIsNotAFontIsRefusedAndNothingIsCopied) {
    fs::path fonts = root.path() / "fonts";
    writeBytes(fonts / "fake.ttf", "definitely not a font");
    writeBytes(fonts / "picture.otf", encodedPicture("PNG"));
    writeBytes(fonts / "empty.ttf", "");
    fs::create_directories(fonts / "folder.ttf");
    // The target is a genuine font, so only the link itself can be the reason for the refusal.
    fs::create_symlink(dejaVuSans, fonts / "link.ttf");
    for (const char* name : {"fake.ttf", "picture.otf", "empty.ttf", "folder.ttf", "link.ttf"}) {
        model->dismissError();
        slides().addSlideFont(BrandedSlideKind::intro, Font::title, fonts / name);
        EXPECT_EQ(model->statusMessage(), "Action failed.") << name;
        ASSERT_TRUE(model->errorMessage()) << name;
        EXPECT_NE(model->errorMessage()->find(name), std::string::npos) << *model->errorMessage();
        EXPECT_FALSE(model->session().project().style.introDesign) << name;
        EXPECT_TRUE(filesIn(package / "media/design/fonts").empty()) << name;
    }
}

// Typing and dragging leave the writing to the autosave; what a click
// finishes is on disk when the operation returns.
TEST_F(SlideDesignTest, FinishedSlideEditsAreWrittenAtOnceAndTypedOnesByTheAutosave) {
    const VisualPreset preset = testIncludedPresets().front();
    const auto intro = BrandedSlideKind::intro;
    const auto outro = BrandedSlideKind::outro;
    struct Case {
        const char* name;
        std::function<void(SlideDesignActions&)> edit;
        bool savedAtOnce;
    };
    // The flag tells whether the edit must be on disk when the call returns. Typing, sliders, the
    // include switch and choosing an installed font wait for the autosave; applying a colour,
    // taking a slide off the timeline and finishing an edit do not.
    const std::vector<Case> cases = {
        {"title", [](SlideDesignActions& s) { s.setSlideTitle(BrandedSlideKind::intro, "FRESH PASTA"); }, false},
        {"supporting line", [](SlideDesignActions& s) { s.setSlideSubtitle(BrandedSlideKind::outro, "See you"); },
         false},
        {"time", [](SlideDesignActions& s) { s.setSlideDuration(BrandedSlideKind::intro, 5.5); }, false},
        {"include", [&preset](SlideDesignActions& s) { s.setSlideIncluded(BrandedSlideKind::outro, preset, true); },
         false},
        {"design slider",
         [](SlideDesignActions& s) {
             s.setSlideDesignValue(BrandedSlideKind::intro, SlideRules::DesignSlider::titleScale, 1.3);
         },
         false},
        {"installed font",
         [](SlideDesignActions& s) {
             s.useInstalledSlideFont(BrandedSlideKind::intro, SlideDesignActions::SlideFontRole::title, "DejaVuSans");
         },
         false},
        {"applied colour",
         [](SlideDesignActions& s) {
             EXPECT_TRUE(s.applySlideBackgroundColour(BrandedSlideKind::outro, QColor(255, 0, 0)));
         },
         true},
        {"off the timeline", [](SlideDesignActions& s) { s.removeSlideFromTimeline(BrandedSlideKind::intro); }, true},
        {"done after typing",
         [](SlideDesignActions& s) {
             // The title alone would stay unsaved, as in the first case; finishSlideEditing is
             // what writes it.
             s.setSlideTitle(BrandedSlideKind::outro, "brasswick.example");
             s.finishSlideEditing();
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case starts from a saved project, so unsaved changes found afterwards come from its
        // own edit.
        ASSERT_TRUE(model->session().save(false)) << c.name;
        const StyleSelection before = model->session().project().style;
        c.edit(slides());
        // The cases add up on one project, so each has to set a value that is not there yet. An
        // edit without effect would leave memory and disk equal and look as if it had been saved
        // at once.
        EXPECT_NE(model->session().project().style, before) << c.name;
        EXPECT_EQ(!model->session().hasUnsavedChanges(), c.savedAtOnce) << c.name;
        EXPECT_EQ(onDisk().style == model->session().project().style, c.savedAtOnce) << c.name;
    }
    // The intro's design exists because of the slider case; the colour went to the outro and must
    // not appear here.
    EXPECT_EQ(model->session().project().style.introDesign->backgroundHex, std::nullopt);
    EXPECT_EQ(onDisk().style.outroDesign->backgroundHex, Text("#FF0000"));
    EXPECT_EQ(onDisk().style.includeIntroSlide, false);
    // The removal's message is still standing, so the typing and finishing that came after it set
    // no status of their own.
    EXPECT_EQ(model->statusMessage(),
              "Removed the intro slide from the timeline. You can restore it in Intro & Outro Slides.");
    EXPECT_EQ(SlideRules::titleShown(onDisk().style, onDisk(), preset, outro), "brasswick.example");

    // A colour without a hex text stays unapplied.
    const StyleSelection before = model->session().project().style;
    // A default-constructed QColor is invalid and has no hex text, so the call returns false and
    // leaves the style as it was.
    EXPECT_FALSE(slides().applySlideBackgroundColour(intro, QColor()));
    EXPECT_EQ(model->session().project().style, before);
}

TEST_F(SlideDesignTest, WithoutAPackageThePanelsDoNothing) {
    auto fresh = makeModel();
    fresh->showStatus("idle");
    fresh->slides().presentSlideAssetPanel(BrandedSlideKind::intro, Asset::logo);
    fresh->slides().presentSlideFontPanel(BrandedSlideKind::intro, Font::title);
    // No request was recorded, so without a package the panels are not even opened, rather than
    // opened and then ignored.
    EXPECT_TRUE(panels->requests.empty());
    EXPECT_EQ(fresh->statusMessage(), "idle");
    EXPECT_FALSE(fresh->errorMessage());

    // A cancelled panel says nothing either.
    model->showStatus("before");
    // No answer is queued, which stands for a cancelled panel. Both panels do open this time,
    // giving two requests, but the status and the design stay untouched.
    slides().presentSlideAssetPanel(BrandedSlideKind::intro, Asset::logo);
    slides().presentSlideFontPanel(BrandedSlideKind::intro, Font::title);
    EXPECT_EQ(panels->requests.size(), 2u);
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_FALSE(model->session().project().style.introDesign);
}

}  // namespace
}  // namespace ovenquill

/*
 * Checks how presets are gathered into one list, how choosing one rewrites the project's style,
 * and how a preset file is installed. Tests arrange `env` and the preset folders first and then
 * call makeModel, because the model reads both while it is being built. From there they act
 * through presetCatalog() and look at four results: the project's style, the package on disk, the
 * status or error text, and the requests recorded by `panels`. Scripted answers in
 * `panels->confirmationAnswers` must be set before the call that asks the question.
 */
#include "StudioModelTestSupport.h"

#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillPresets/ResourceLocation.h"
#include "OvenquillPresets/LocalPresetStore.h"

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Goes through the same JSON encoding as real presets, so a preset written here is refused for its
// content or its place, not for its syntax.
void writePreset(const fs::path& file, const VisualPreset& preset) { writeTestFile(file, json::encode(preset)); }

// Keeps the order of the list, so comparing two results checks the sorting as well as the
// membership.
std::vector<std::string> ids(const std::vector<VisualPreset>& presets) {
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const auto& p : presets) out.push_back(p.id.str());
    return out;
}

}  // namespace

// Builds a folder of packs and a folder of installed presets that clash on purpose. Included
// presets come first, then the rest sorted by name without regard to case and with numbers
// compared as numbers: "Local Version", "theme 2", "Theme 10", "Zest". A plain byte comparison
// would put "Theme 10" before "theme 2".
TEST_F(StudioModelTest, PresetsAreIncludedThenOthersByNameOnePerID) {
    fs::path packs = root.path() / "PresetPacks";
    env.presetPacksFolder = packs;
    // The pack and the installed folder both offer com.example.shared. The two names differ so
    // that the surviving entry shows which source won.
    writePreset(packs / "pack.ovenquillpreset", ovenquill::testing::soundPreset("com.example.shared", "Pack Version"));
    writePreset(packs / "zest.ovenquillpreset", ovenquill::testing::soundPreset("com.example.zest", "Zest"));
    fs::path local = env.installedPresetsFolder;
    writePreset(local / "shared.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.shared", "Local Version"));
    writePreset(local / "theme10.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t10", "Theme 10"));
    writePreset(local / "theme2.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t2", "theme 2"));
    // Claims the id of an included preset. The included one has to win, so this name must not turn
    // up in the list.
    writePreset(local / "fake-included.ovenquillpreset",
                ovenquill::testing::soundPreset("com.ovenquill.included.studio-dark", "Impostor"));
    // An unfinished JSON object: the file is passed over and the presets beside it still load.
    writeTestFile(local / "broken.ovenquillpreset", "{");

    auto model = makeModel();
    EXPECT_EQ(ids(model->presetCatalog().presets()),
              (std::vector<std::string>{"com.ovenquill.included.editorial-light", "com.ovenquill.included.studio-dark",
                                        "com.ovenquill.included.warm-table", "com.example.shared", "com.example.t2",
                                        "com.example.t10", "com.example.zest"}));
    // Index 3 is the first entry after the three included presets. Its name proves that the
    // installed copy beat the pack's copy of the same id.
    EXPECT_EQ(model->presetCatalog().presets()[3].name, Text("Local Version"));
    EXPECT_EQ(model->presetCatalog().presets()[1].name, Text("Studio Dark"));
    // Presets from the packs folder count as local too: com.example.zest exists nowhere else. The
    // impostor's id is absent because the included preset holds it.
    EXPECT_EQ(model->presetCatalog().localPresetIDs(),
              (std::set<std::string>{"com.example.shared", "com.example.t2", "com.example.t10", "com.example.zest"}));
}

// Takes away one source at a time: first no local presets, then no included ones, then neither.
TEST_F(StudioModelTest, PresetListWithoutLocalsOrIncluded) {
    auto model = makeModel();
    EXPECT_EQ(ids(model->presetCatalog().presets()), ids(testIncludedPresets()));
    EXPECT_TRUE(model->presetCatalog().localPresetIDs().empty());

    // A loader that throws must not stop the model from being built; the list then holds just what
    // the folders supply.
    env.loadIncludedPresets = []() -> std::vector<VisualPreset> { throw std::runtime_error("missing resources"); };
    writePreset(env.installedPresetsFolder / "a.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.a", "A"));
    auto bare = makeModel();
    EXPECT_EQ(ids(bare->presetCatalog().presets()), std::vector<std::string>{"com.example.a"});
    // No listed preset has the project's id: the first listed one stands in.
    ASSERT_TRUE(bare->presetCatalog().selectedPreset());
    EXPECT_EQ(bare->presetCatalog().selectedPreset()->id, Text("com.example.a"));

    // With an empty list there is nothing to stand in for the project's preset, so the selection
    // is a null pointer and callers have to check it before use.
    env.loadIncludedPresets = [] { return std::vector<VisualPreset>{}; };
    fs::remove_all(env.installedPresetsFolder);
    EXPECT_EQ(makeModel()->presetCatalog().selectedPreset(), nullptr);
}

// Replaces the fixture's loader with the program's own, so a missing or unreadable resource file
// shows up here. The starter project's preset id must also be among the loaded ones.
TEST_F(StudioModelTest, TheRealIncludedPresetsLoad) {
    env.loadIncludedPresets = [] { return IncludedPresets::load(); };
    auto model = makeModel();
    ASSERT_EQ(model->presetCatalog().presets().size(), 3u);
    EXPECT_EQ(model->presetCatalog().presets()[0].id, Text("com.ovenquill.included.editorial-light"));
    ASSERT_TRUE(model->presetCatalog().selectedPreset());
    EXPECT_EQ(model->presetCatalog().selectedPreset()->id, model->session().project().style.presetID);
}

TEST_F(StudioModelTest, ADamagedIncludedPresetDropsOnlyItself) {
    // Works on a copy of the resources, so that one file can be damaged without touching those the
    // other tests read.
    fs::path folder = root.path() / "presets";
    fs::create_directories(folder / "Included");
    for (std::string_view name : IncludedPresets::names) {
        std::string file = std::string(name) + ".ovenquillpreset";
        fs::path source = presetsResourceFolder() / "Included" / file;
        // The resource folder may hold the presets in an Included subfolder or directly; the copy
        // always uses the subfolder.
        if (!fs::exists(source)) source = presetsResourceFolder() / file;
        fs::copy_file(source, folder / "Included" / file);
    }
    // Overwrites the good copy made by the loop with JSON that breaks off in the middle, so the
    // order of these two steps matters.
    writeTestFile(folder / "Included" / "studio-dark.ovenquillpreset", "{\"id\": ");
    // The folder is captured by value because the function is stored in `env` and called later,
    // when the model loads its presets.
    env.loadIncludedPresets = [folder] { return StudioEnvironment::loadIncludedPresetsFrom(folder); };

    auto model = makeModel();
    std::vector<std::string> listed = ids(model->presetCatalog().presets());
    EXPECT_EQ(listed, (std::vector<std::string>{"com.ovenquill.included.editorial-light",
                                                "com.ovenquill.included.warm-table"}));
    // The message names the preset by its file name, since a file that cannot be read offers no
    // display name.
    EXPECT_EQ(model->errorMessage(),
              std::optional<std::string>("The included preset “studio-dark” could not be loaded and was left out. "
                                         "Reinstall Brasswick Studio to restore it."));
    // Told once: reloading the list after an install does not repeat it.
    model->dismissError();
    writePreset(root.path() / "mine.ovenquillpreset", ovenquill::testing::soundPreset("com.example.mine", "Mine"));
    // Installing reloads the list, which meets the damaged file a second time.
    model->presetCatalog().installLocalPreset(root.path() / "mine.ovenquillpreset");
    EXPECT_FALSE(model->errorMessage());
    // Two included presets that survived plus the one just installed.
    EXPECT_EQ(model->presetCatalog().presets().size(), 3u);
}

// Follows one project through a series of choices: without a package, the same preset again, a
// different preset, and an unknown id. The later steps depend on the state the earlier ones leave
// behind.
TEST_F(StudioModelTest, SelectingAPresetReplacesTheStyleAndSaves) {
    auto model = makeModel();
    // Without a package the style changes and nothing is written.
    model->presetCatalog().selectPreset("com.ovenquill.included.warm-table");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.ovenquill.included.warm-table"));
    EXPECT_EQ(model->statusMessage(), "Selected Warm Table for the publishing pack.");
    EXPECT_EQ(model->presetCatalog().selectedPreset()->id, Text("com.ovenquill.included.warm-table"));

    // From here on a package exists, so each successful choice must also reach the disk. The new
    // project uses Editorial Light again, not the Warm Table chosen above.
    ASSERT_TRUE(model->session().createProject("Paella", projectsFolder));
    fs::path package = *model->session().projectURL();
    // Two edits with different weight: the accent colour counts as the cook's own, while a neutral
    // intro design does not. The status after switching to Studio Dark therefore mentions just the
    // colour.
    model->session().mutateProject([](ProductionProject& p) {
        p.style.accentHexOverride = Text("#FF0000");
        p.style.introDesign = BrandedSlideDesign::neutral();
    });
    model->session().save(false);

    // The preset that is already the project's keeps the overrides; a newer
    // version of it is recorded.
    model->presetCatalog().selectPreset("com.ovenquill.included.editorial-light");
    EXPECT_EQ(model->session().project().style.accentHexOverride, Text("#FF0000"));
    EXPECT_TRUE(model->session().project().style.introDesign);
    // The starter project records version 1.0.0, so choosing the same preset again still has
    // something to update and save.
    EXPECT_EQ(model->session().project().style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(ProjectPackageStore::load(package).style, model->session().project().style);
    EXPECT_EQ(model->statusMessage(), "Selected Editorial Light for the publishing pack.");
    // A marker text. The version is now up to date, so the next choice of the same preset has
    // nothing to do and must leave the status alone.
    model->showStatus("Before.");
    model->presetCatalog().selectPreset("com.ovenquill.included.editorial-light");
    EXPECT_EQ(model->session().project().style.accentHexOverride, Text("#FF0000"));
    EXPECT_EQ(model->statusMessage(), "Before.");

    panels->confirmationAnswers = {true};  // the accent colour is the cook's
    model->presetCatalog().selectPreset("com.ovenquill.included.studio-dark");
    const StyleSelection& style = model->session().project().style;
    EXPECT_EQ(style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(style.displayName, Text("Studio Dark"));
    // The override is removed rather than set to the new preset's colour, so the style follows the
    // preset from now on.
    EXPECT_FALSE(style.accentHexOverride);
    // The neutral design is cleared as well, although neither the question nor the status speaks
    // of it.
    EXPECT_FALSE(style.introDesign);
    EXPECT_EQ(ProjectPackageStore::load(package).style, style);
    EXPECT_EQ(model->statusMessage(),
              "Selected Studio Dark for the publishing pack. Your accent colour was reset to this style's.");

    // An id that is not listed changes nothing and says nothing.
    model->showStatus("Unchanged.");
    model->presetCatalog().selectPreset("com.example.unknown");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(model->statusMessage(), "Unchanged.");
}

// Another preset sets the cook's edits of the style back to its own: the
// question names them first, Cancel keeps everything, and the status says
// what was reset. Without such edits nothing is asked.
TEST_F(StudioModelTest, ChoosingAnotherStyleAsksBeforeItResetsTheCooksEdits) {
    // Each case applies one kind of edit to the light style and then switches to the dark one,
    // once with Cancel and once with consent.
    const std::string light = "com.ovenquill.included.editorial-light";
    const std::string dark = "com.ovenquill.included.studio-dark";
    // Each of these four designs departs from the neutral one in a single respect, so that a
    // colour, an artwork, a font and a position are each shown to count as an edit on their own.
    BrandedSlideDesign coloured = BrandedSlideDesign::neutral();
    coloured.backgroundHex = Text("#203040");
    BrandedSlideDesign artwork = BrandedSlideDesign::neutral();
    artwork.backgroundRelativePath = Text("media/design/intro-background.png");
    BrandedSlideDesign fonts = BrandedSlideDesign::neutral();
    fonts.titleFontRelativePath = Text("media/design/fonts/Serif.ttf");
    fonts.titleFontName = Text("Serif");
    BrandedSlideDesign moved = BrandedSlideDesign::neutral();
    moved.contentOffsetY = 0.2;
    // One edit of the style with the two sentences it should lead to. Both texts are empty when
    // the edit does not count as the cook's.
    struct Case {
        const char* name;
        std::function<void(StyleSelection&)> edit;
        std::string reset;  // what the question names; empty: no question
        std::string done;   // the status's note once done
    };
    // The cases also pin down the grammar: one plural item takes "were", one singular item takes
    // "was", two items are joined by "and", and three take a comma before the last "and". The
    // lambdas that capture by reference use the designs above, which outlive this list.
    const std::vector<Case> cases{
        {"an intro title", [](StyleSelection& s) { s.introTitleOverride = Text("Nonna's Ragù"); },
         "Your intro texts will be reset to this style's.", "Your intro texts were reset to this style's."},
        {"an intro subtitle", [](StyleSelection& s) { s.introSubtitleOverride = Text("Sunday lunch"); },
         "Your intro texts will be reset to this style's.", "Your intro texts were reset to this style's."},
        {"an outro text and subtitle",
         [](StyleSelection& s) {
             s.outroTextOverride = Text("Thanks for cooking");
             s.outroSubtitleOverride = Text("See you soon");
         },
         "Your outro texts will be reset to this style's.", "Your outro texts were reset to this style's."},
        {"both slides' texts",
         [](StyleSelection& s) {
             // A title on one slide and a subtitle on the other are enough for both slides to be
             // named, merged into a single "intro and outro texts".
             s.introTitleOverride = Text("Nonna's Ragù");
             s.outroSubtitleOverride = Text("See you soon");
         },
         "Your intro and outro texts will be reset to this style's.",
         "Your intro and outro texts were reset to this style's."},
        {"a background colour", [&](StyleSelection& s) { s.introDesign = coloured; },
         "Your intro design will be reset to this style's.", "Your intro design was reset to this style's."},
        {"background artwork", [&](StyleSelection& s) { s.outroDesign = artwork; },
         "Your outro design will be reset to this style's.", "Your outro design was reset to this style's."},
        {"fonts", [&](StyleSelection& s) { s.introDesign = fonts; }, "Your intro design will be reset to this style's.",
         "Your intro design was reset to this style's."},
        {"a moved title", [&](StyleSelection& s) { s.outroDesign = moved; },
         "Your outro design will be reset to this style's.", "Your outro design was reset to this style's."},
        {"a duration", [](StyleSelection& s) { s.introDurationOverride = 6; },
         "Your intro duration will be reset to this style's.", "Your intro duration was reset to this style's."},
        {"the default transition",
         [](StyleSelection& s) {
             // Style and duration of the transition are changed together but named as one item.
             s.transitionStyle = VideoTransitionStyle::softDissolve;
             s.transitionDuration = 0.5;
         },
         "The default transition will be reset to this style's.", "The default transition was reset to this style's."},
        {"a removed outro", [](StyleSelection& s) { s.includeOutroSlide = false; },
         "The removed outro will be reset to this style's.", "The removed outro was reset to this style's."},
        {"the logo and accent colour",
         [](StyleSelection& s) {
             s.accentHexOverride = Text("#FF0000");
             s.logoRelativePath = Text("media/design/logo.png");
         },
         "Your accent colour and your logo will be reset to this style's.",
         "Your accent colour and your logo were reset to this style's."},
        {"designs, the transition and the removed outro",
         [&](StyleSelection& s) {
             // Five changed fields become three items, because the two designs share one and the
             // transition's fields share another.
             s.introDesign = coloured;
             s.outroDesign = artwork;
             s.transitionStyle = VideoTransitionStyle::softDissolve;
             s.transitionDuration = 0.5;
             s.includeOutroSlide = false;
         },
         "Your intro and outro designs, the default transition and the removed outro will be reset to this style's.",
         "Your intro and outro designs, the default transition and the removed outro were reset to this style's."},
        {"nothing of the cook's", [](StyleSelection&) {}, "", ""},
        {"a design left as it came", [](StyleSelection& s) { s.introDesign = BrandedSlideDesign::neutral(); }, "", ""},
        {"slides switched on", [](StyleSelection& s) { s.includeIntroSlide = true; }, "", ""},
    };
    // One model and one package serve all cases, so a case that left something behind would
    // disturb the next one.
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Ragù", projectsFolder));
    const fs::path package = *model->session().projectURL();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the project back to the light style. After the first round it comes from an
        // unedited dark style, so this step asks nothing and uses up no answer.
        model->presetCatalog().selectPreset(light);
        model->session().mutateProject([&](ProductionProject& p) { c.edit(p.style); });
        model->session().save(false);
        // A copy, not a reference: it must still hold the edited style after the project has
        // changed.
        const StyleSelection edited = model->session().project().style;
        ASSERT_EQ(edited.presetID, Text(light));

        // The preset already chosen keeps every edit and asks nothing.
        panels->confirmations.clear();
        // Comparing the whole style makes sure that no field is quietly reset when the preset
        // stays the same.
        model->presetCatalog().selectPreset(light);
        EXPECT_EQ(model->session().project().style, edited);
        EXPECT_TRUE(panels->confirmations.empty());

        if (!c.reset.empty()) {
            // Cancel keeps everything, in the project and on disk.
            model->showStatus("Before.");
            // No answer is scripted at this point, which the test panels treat as Cancel.
            model->presetCatalog().selectPreset(dark);
            ASSERT_EQ(panels->confirmations.size(), 1u);
            // The title names the preset being chosen, the body lists what will be lost, and the
            // last text is the label of the confirming button.
            EXPECT_EQ(panels->confirmations[0], (ConfirmationRequest{"Choose Studio Dark?", c.reset, "Choose Style"}));
            EXPECT_EQ(model->session().project().style, edited);
            EXPECT_EQ(ProjectPackageStore::load(package).style, edited);
            EXPECT_EQ(model->statusMessage(), "Before.");
            // One answer for the one question that follows. Cases without a question must not set
            // it, or it would be left over for the next case's Cancel step.
            panels->confirmationAnswers = {true};
        }
        // Forgets the request from the Cancel step, so the count below covers just the second
        // attempt.
        panels->confirmations.clear();
        model->presetCatalog().selectPreset(dark);
        EXPECT_EQ(panels->confirmations.size(), c.reset.empty() ? 0u : 1u);
        // Starts from a default style and fills in the preset's id, version and name. The equality
        // below thus proves that every other field, such as durations, transition, logo and slide
        // switches, is back at its default.
        StyleSelection chosen;
        chosen.presetID = Text(dark);
        chosen.presetVersion = Text("2.1.0");
        chosen.displayName = Text("Studio Dark");
        EXPECT_EQ(model->session().project().style, chosen);
        EXPECT_EQ(ProjectPackageStore::load(package).style, chosen);
        EXPECT_EQ(model->statusMessage(),
                  "Selected Studio Dark for the publishing pack." + (c.done.empty() ? "" : " " + c.done));
    }

    // Installing a preset also chooses it, after the same question; Cancel
    // keeps the installed preset and the project's style.
    model->session().mutateProject([](ProductionProject& p) { p.style.outroTextOverride = Text("Ciao"); });
    // Taken while Studio Dark is in use with an outro text of the cook's, as the style that Cancel
    // must bring back unchanged.
    const StyleSelection edited = model->session().project().style;
    fs::path downloads = root.path() / "downloads";
    writePreset(downloads / "picnic.ovenquillpreset", ovenquill::testing::soundPreset("com.example.picnic", "Picnic"));
    panels->confirmations.clear();
    // Two things happen in one call: the file is installed, then the preset is chosen. Declining
    // the question undoes just the second.
    model->presetCatalog().installLocalPreset(downloads / "picnic.ovenquillpreset");
    ASSERT_EQ(panels->confirmations.size(), 1u);
    EXPECT_EQ(
        panels->confirmations[0],
        (ConfirmationRequest{"Choose Picnic?", "Your outro texts will be reset to this style's.", "Choose Style"}));
    EXPECT_EQ(model->statusMessage(), "Installed Picnic. The current style and your edits of it were kept.");
    EXPECT_EQ(model->session().project().style, edited);
    // The preset is listed although its use was declined, so it can be chosen later without
    // installing it again.
    EXPECT_TRUE(model->presetCatalog().localPresetIDs().count("com.example.picnic"));

    panels->confirmationAnswers = {true};
    // The same file is installed over the copy already there. An id that is present as a local
    // preset is no obstacle, unlike an included one.
    model->presetCatalog().installLocalPreset(downloads / "picnic.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed and selected Picnic. Your outro texts were reset to this style's.");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.example.picnic"));
    EXPECT_FALSE(model->session().project().style.outroTextOverride);
}

// Covers installation before and after a project is opened. The cook has made no edits here, so no
// question stands between installing and selecting.
TEST_F(StudioModelTest, InstallingPresetFiles) {
    fs::path downloads = root.path() / "downloads";
    writePreset(downloads / "sunday.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.sunday", "Sunday Roast"));
    auto model = makeModel();
    // Copied before the install, because session().project() gives the current project rather than
    // a snapshot.
    ProductionProject starter = model->session().project();

    // Without a package the preset is installed but not selected: the status asks for a recipe and
    // the style stays as it was.
    model->presetCatalog().installLocalPreset(downloads / "sunday.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed Sunday Roast. Open a recipe to use it.");
    EXPECT_EQ(model->session().project().style, starter.style);
    EXPECT_TRUE(model->presetCatalog().localPresetIDs().count("com.example.sunday"));
    // The installed file is named after the preset's id, not after the source:
    // sunday.ovenquillpreset becomes com.example.sunday.ovenquillpreset.
    EXPECT_TRUE(fs::exists(env.installedPresetsFolder / "com.example.sunday.ovenquillpreset"));

    ASSERT_TRUE(model->session().createProject("Roast", projectsFolder));
    writePreset(downloads / "picnic.ovenquillpreset", ovenquill::testing::soundPreset("com.example.picnic", "Picnic"));
    model->presetCatalog().installLocalPreset(downloads / "picnic.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed and selected Picnic.");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.example.picnic"));
    // Reads the package again to show that the selection was saved and not merely held in memory.
    EXPECT_EQ(ProjectPackageStore::load(*model->session().projectURL()).style.presetID, Text("com.example.picnic"));
}

// Every file below must be refused with an error, and none may leave a trace in the style, the
// list or the installed folder.
TEST_F(StudioModelTest, PresetInstallFailuresAreReported) {
    fs::path downloads = root.path() / "downloads";
    VisualPreset invalid = ovenquill::testing::soundPreset("com.example.bad", "Bad");
    // A well-formed file with a single bad value, so it passes the parser and fails in validation.
    invalid.colors.background = "not a colour";
    writePreset(downloads / "bad.ovenquillpreset", invalid);
    writePreset(downloads / "included.ovenquillpreset",
                ovenquill::testing::soundPreset("com.ovenquill.included.editorial-light", "Sneaky"));
    // The content is sound, which leaves the file extension as the one reason to refuse it.
    writePreset(downloads / "wrong.json", ovenquill::testing::soundPreset("com.example.json", "Json"));
    writeTestFile(downloads / "broken.ovenquillpreset", "{\"id\": ");
    // A folder with the right extension: checking the name alone would let it through.
    fs::create_directories(downloads / "folder.ovenquillpreset");
    {
        std::ofstream big(downloads / "huge.ovenquillpreset", std::ios::binary);
        // Seeks to offset 96,000,000 and writes one byte there, giving a length of 96,000,001: one
        // byte above a limit of 96 MB counted in millions. The enclosing block closes the stream,
        // so the full length is on disk before the install.
        big.seekp(96'000'001 - 1);
        big.put(' ');
    }

    struct Case {
        const char* file;
        std::string error;  // empty: any text; ending in a space: the text starts with it
    };
    // The two files with an empty error fail while being read or parsed, so their wording is left
    // open and just the presence of a message is checked.
    const Case cases[] = {
        {"wrong.json", "Choose a .ovenquillpreset file."},
        {"folder.ovenquillpreset", "Choose a .ovenquillpreset file."},
        {"missing.ovenquillpreset", ""},
        {"huge.ovenquillpreset", "This preset is larger than the 96 MB limit for self-contained themes."},
        {"included.ovenquillpreset", "A local preset cannot replace an included Brasswick preset."},
        {"bad.ovenquillpreset", "The preset is invalid: "},
        {"broken.ovenquillpreset", ""},
    };
    auto model = makeModel();
    // With a project open, a successful install would also select the preset. That makes the
    // unchanged style a meaningful check.
    ASSERT_TRUE(model->session().createProject("Risotto", projectsFolder));
    StyleSelection style = model->session().project().style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears the previous case's message, so the one found below belongs to this file.
        model->dismissError();
        model->presetCatalog().installLocalPreset(downloads / c.file);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        ASSERT_TRUE(model->errorMessage());
        if (!c.error.empty() && c.error.back() == ' ') {
            // rfind with position 0 can match at the start alone, which makes this a test for the
            // prefix.
            EXPECT_EQ(model->errorMessage()->rfind(c.error, 0), 0u) << *model->errorMessage();
            // Something must follow the prefix: "The preset is invalid: " without a reason would
            // not help the cook.
            EXPECT_GT(model->errorMessage()->size(), c.error.size());
        } else if (!c.error.empty()) {
            EXPECT_EQ(*model->errorMessage(), c.error);
        }
        EXPECT_EQ(model->session().project().style, style);
        EXPECT_EQ(model->presetCatalog().presets().size(), 3u);
    }
    EXPECT_TRUE(model->errorMessage());
    // Checks come before any writing: after seven refusals the folder has not even been created.
    EXPECT_FALSE(fs::exists(env.installedPresetsFolder));
}

// The panel is asked for and then yields no file, so the status keeps its starting text and no
// install is attempted.
TEST_F(StudioModelTest, PresetPanelAsksForAPresetFile) {
    auto model = makeModel();
    model->presetCatalog().presentPresetImportPanel();
    ASSERT_EQ(panels->requests.size(), 1u);
    const OpenPanelRequest& request = panels->requests[0];
    EXPECT_EQ(request.title, "Install Theme Preset");
    EXPECT_EQ(request.message, "Local test presets are declarative and unsigned.");
    EXPECT_EQ(request.prompt, "Install Preset");
    EXPECT_TRUE(request.canChooseFiles);
    EXPECT_FALSE(request.canChooseDirectories);
    EXPECT_EQ(request.startFolder, env.homeFolder / "Desktop" / "Recipe preset themes");
    // The filter is a content type identifier, not the file extension that the installer itself
    // checks.
    EXPECT_EQ(request.allowedContentTypes, std::vector<std::string>{"studio.brasswick.preset"});
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
}

#include "StudioModelTestSupport.h"

#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillPresets/ResourceLocation.h"
#include "OvenquillPresets/LocalPresetStore.h"

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

void writePreset(const fs::path& file, const VisualPreset& preset) { writeTestFile(file, json::encode(preset)); }

std::vector<std::string> ids(const std::vector<VisualPreset>& presets) {
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const auto& p : presets) out.push_back(p.id.str());
    return out;
}

}  // namespace

TEST_F(StudioModelTest, PresetsAreIncludedThenOthersByNameOnePerID) {
    fs::path packs = root.path() / "PresetPacks";
    env.presetPacksFolder = packs;
    writePreset(packs / "pack.ovenquillpreset", ovenquill::testing::soundPreset("com.example.shared", "Pack Version"));
    writePreset(packs / "zest.ovenquillpreset", ovenquill::testing::soundPreset("com.example.zest", "Zest"));
    fs::path local = env.installedPresetsFolder;
    writePreset(local / "shared.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.shared", "Local Version"));
    writePreset(local / "theme10.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t10", "Theme 10"));
    writePreset(local / "theme2.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t2", "theme 2"));
    writePreset(local / "fake-included.ovenquillpreset",
                ovenquill::testing::soundPreset("com.ovenquill.included.studio-dark", "Impostor"));
    writeTestFile(local / "broken.ovenquillpreset", "{");

    auto model = makeModel();
    EXPECT_EQ(ids(model->presetCatalog().presets()),
              (std::vector<std::string>{"com.ovenquill.included.editorial-light", "com.ovenquill.included.studio-dark",
                                        "com.ovenquill.included.warm-table", "com.example.shared", "com.example.t2",
                                        "com.example.t10", "com.example.zest"}));
    EXPECT_EQ(model->presetCatalog().presets()[3].name, Text("Local Version"));
    EXPECT_EQ(model->presetCatalog().presets()[1].name, Text("Studio Dark"));
    EXPECT_EQ(model->presetCatalog().localPresetIDs(),
              (std::set<std::string>{"com.example.shared", "com.example.t2", "com.example.t10", "com.example.zest"}));
}

TEST_F(StudioModelTest, PresetListWithoutLocalsOrIncluded) {
    auto model = makeModel();
    EXPECT_EQ(ids(model->presetCatalog().presets()), ids(testIncludedPresets()));
    EXPECT_TRUE(model->presetCatalog().localPresetIDs().empty());

    env.loadIncludedPresets = []() -> std::vector<VisualPreset> { throw std::runtime_error("missing resources"); };
    writePreset(env.installedPresetsFolder / "a.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.a", "A"));
    auto bare = makeModel();
    EXPECT_EQ(ids(bare->presetCatalog().presets()), std::vector<std::string>{"com.example.a"});
    // No listed preset has the project's id: the first listed one stands in.
    ASSERT_TRUE(bare->presetCatalog().selectedPreset());
    EXPECT_EQ(bare->presetCatalog().selectedPreset()->id, Text("com.example.a"));

    env.loadIncludedPresets = [] { return std::vector<VisualPreset>{}; };
    fs::remove_all(env.installedPresetsFolder);
    EXPECT_EQ(makeModel()->presetCatalog().selectedPreset(), nullptr);
}

TEST_F(StudioModelTest, TheRealIncludedPresetsLoad) {
    env.loadIncludedPresets = [] { return IncludedPresets::load(); };
    auto model = makeModel();
    ASSERT_EQ(model->presetCatalog().presets().size(), 3u);
    EXPECT_EQ(model->presetCatalog().presets()[0].id, Text("com.ovenquill.included.editorial-light"));
    ASSERT_TRUE(model->presetCatalog().selectedPreset());
    EXPECT_EQ(model->presetCatalog().selectedPreset()->id, model->session().project().style.presetID);
}

TEST_F(StudioModelTest, ADamagedIncludedPresetDropsOnlyItself) {
    fs::path folder = root.path() / "presets";
    fs::create_directories(folder / "Included");
    for (std::string_view name : IncludedPresets::names) {
        std::string file = std::string(name) + ".ovenquillpreset";
        fs::path source = presetsResourceFolder() / "Included" / file;
        if (!fs::exists(source)) source = presetsResourceFolder() / file;
        fs::copy_file(source, folder / "Included" / file);
    }
    writeTestFile(folder / "Included" / "studio-dark.ovenquillpreset", "{\"id\": ");
    env.loadIncludedPresets = [folder] { return StudioEnvironment::loadIncludedPresetsFrom(folder); };

    auto model = makeModel();
    std::vector<std::string> listed = ids(model->presetCatalog().presets());
    EXPECT_EQ(listed, (std::vector<std::string>{"com.ovenquill.included.editorial-light",
                                                "com.ovenquill.included.warm-table"}));
    EXPECT_EQ(model->errorMessage(),
              std::optional<std::string>("The included preset “studio-dark” could not be loaded and was left out. "
                                         "Reinstall Brasswick Studio to restore it."));
    // Told once: reloading the list after an install does not repeat it.
    model->dismissError();
    writePreset(root.path() / "mine.ovenquillpreset", ovenquill::testing::soundPreset("com.example.mine", "Mine"));
    model->presetCatalog().installLocalPreset(root.path() / "mine.ovenquillpreset");
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->presetCatalog().presets().size(), 3u);
}

TEST_F(StudioModelTest, SelectingAPresetReplacesTheStyleAndSaves) {
    auto model = makeModel();
    // Without a package the style changes and nothing is written.
    model->presetCatalog().selectPreset("com.ovenquill.included.warm-table");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.ovenquill.included.warm-table"));
    EXPECT_EQ(model->statusMessage(), "Selected Warm Table for the publishing pack.");
    EXPECT_EQ(model->presetCatalog().selectedPreset()->id, Text("com.ovenquill.included.warm-table"));

    ASSERT_TRUE(model->session().createProject("Paella", projectsFolder));
    fs::path package = *model->session().projectURL();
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
    EXPECT_EQ(model->session().project().style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(ProjectPackageStore::load(package).style, model->session().project().style);
    EXPECT_EQ(model->statusMessage(), "Selected Editorial Light for the publishing pack.");
    model->showStatus("Before.");
    model->presetCatalog().selectPreset("com.ovenquill.included.editorial-light");
    EXPECT_EQ(model->session().project().style.accentHexOverride, Text("#FF0000"));
    EXPECT_EQ(model->statusMessage(), "Before.");

    model->presetCatalog().selectPreset("com.ovenquill.included.studio-dark");
    const StyleSelection& style = model->session().project().style;
    EXPECT_EQ(style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(style.displayName, Text("Studio Dark"));
    EXPECT_FALSE(style.accentHexOverride);
    EXPECT_FALSE(style.introDesign);
    EXPECT_EQ(ProjectPackageStore::load(package).style, style);
    EXPECT_EQ(model->statusMessage(), "Selected Studio Dark for the publishing pack.");

    // An id that is not listed changes nothing and says nothing.
    model->showStatus("Unchanged.");
    model->presetCatalog().selectPreset("com.example.unknown");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(model->statusMessage(), "Unchanged.");
}

// Another preset replaces the cook's own slide texts with its: the status
// says so when there were any, and only then.
TEST_F(StudioModelTest, ChoosingAnotherStyleSaysWhenItResetTheSlideTexts) {
    const std::string note = " Your intro and outro texts were reset to this style's.";
    struct Case {
        const char* name;
        std::function<void(StyleSelection&)> edit;
        const char* preset;
        bool told;
    };
    const std::vector<Case> cases{
        {"an intro title", [](StyleSelection& s) { s.introTitleOverride = Text("Nonna's Ragù"); },
         "com.ovenquill.included.studio-dark", true},
        {"an intro subtitle", [](StyleSelection& s) { s.introSubtitleOverride = Text("Sunday lunch"); },
         "com.ovenquill.included.studio-dark", true},
        {"an outro text", [](StyleSelection& s) { s.outroTextOverride = Text("Thanks for cooking"); },
         "com.ovenquill.included.studio-dark", true},
        {"an outro subtitle", [](StyleSelection& s) { s.outroSubtitleOverride = Text("See you soon"); },
         "com.ovenquill.included.studio-dark", true},
        {"no slide texts, other overrides",
         [](StyleSelection& s) {
             s.accentHexOverride = Text("#FF0000");
             s.introDurationOverride = 4;
         },
         "com.ovenquill.included.studio-dark", false},
        {"the preset already chosen keeps them", [](StyleSelection& s) { s.introTitleOverride = Text("Nonna's Ragù"); },
         "com.ovenquill.included.editorial-light", false},
    };
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Ragù", projectsFolder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->presetCatalog().selectPreset("com.ovenquill.included.editorial-light");
        model->session().mutateProject([&](ProductionProject& p) { c.edit(p.style); });
        model->presetCatalog().selectPreset(c.preset);
        const VisualPreset* chosen = model->presetCatalog().selectedPreset();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->id, Text(c.preset));
        std::string status = "Selected " + chosen->name.str() + " for the publishing pack.";
        if (c.told) status += note;
        if (std::string(c.preset) != "com.ovenquill.included.editorial-light") {
            EXPECT_EQ(model->statusMessage(), status);
            // The texts are gone, as before: the style's own show.
            EXPECT_FALSE(model->session().project().style.introTitleOverride);
            EXPECT_FALSE(model->session().project().style.outroTextOverride);
        } else {
            EXPECT_EQ(model->session().project().style.introTitleOverride, Text("Nonna's Ragù"));
        }
    }

    // Installing a preset also chooses it.
    model->session().mutateProject([](ProductionProject& p) { p.style.outroTextOverride = Text("Ciao"); });
    fs::path downloads = root.path() / "downloads";
    writePreset(downloads / "picnic.ovenquillpreset", ovenquill::testing::soundPreset("com.example.picnic", "Picnic"));
    model->presetCatalog().installLocalPreset(downloads / "picnic.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed and selected Picnic." + note);
    EXPECT_FALSE(model->session().project().style.outroTextOverride);
}

TEST_F(StudioModelTest, InstallingPresetFiles) {
    fs::path downloads = root.path() / "downloads";
    writePreset(downloads / "sunday.ovenquillpreset",
                ovenquill::testing::soundPreset("com.example.sunday", "Sunday Roast"));
    auto model = makeModel();
    ProductionProject starter = model->session().project();

    model->presetCatalog().installLocalPreset(downloads / "sunday.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed Sunday Roast. Open a recipe to use it.");
    EXPECT_EQ(model->session().project().style, starter.style);
    EXPECT_TRUE(model->presetCatalog().localPresetIDs().count("com.example.sunday"));
    EXPECT_TRUE(fs::exists(env.installedPresetsFolder / "com.example.sunday.ovenquillpreset"));

    ASSERT_TRUE(model->session().createProject("Roast", projectsFolder));
    writePreset(downloads / "picnic.ovenquillpreset", ovenquill::testing::soundPreset("com.example.picnic", "Picnic"));
    model->presetCatalog().installLocalPreset(downloads / "picnic.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed and selected Picnic.");
    EXPECT_EQ(model->session().project().style.presetID, Text("com.example.picnic"));
    EXPECT_EQ(ProjectPackageStore::load(*model->session().projectURL()).style.presetID, Text("com.example.picnic"));
}

TEST_F(StudioModelTest, PresetInstallFailuresAreReported) {
    fs::path downloads = root.path() / "downloads";
    VisualPreset invalid = ovenquill::testing::soundPreset("com.example.bad", "Bad");
    invalid.colors.background = "not a colour";
    writePreset(downloads / "bad.ovenquillpreset", invalid);
    writePreset(downloads / "included.ovenquillpreset",
                ovenquill::testing::soundPreset("com.ovenquill.included.editorial-light", "Sneaky"));
    writePreset(downloads / "wrong.json", ovenquill::testing::soundPreset("com.example.json", "Json"));
    writeTestFile(downloads / "broken.ovenquillpreset", "{\"id\": ");
    fs::create_directories(downloads / "folder.ovenquillpreset");
    {
        std::ofstream big(downloads / "huge.ovenquillpreset", std::ios::binary);
        big.seekp(96'000'001 - 1);
        big.put(' ');
    }

    struct Case {
        const char* file;
        std::string error;  // empty: any text; ending in a space: the text starts with it
    };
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
    ASSERT_TRUE(model->session().createProject("Risotto", projectsFolder));
    StyleSelection style = model->session().project().style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        model->dismissError();
        model->presetCatalog().installLocalPreset(downloads / c.file);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        ASSERT_TRUE(model->errorMessage());
        if (!c.error.empty() && c.error.back() == ' ') {
            EXPECT_EQ(model->errorMessage()->rfind(c.error, 0), 0u) << *model->errorMessage();
            EXPECT_GT(model->errorMessage()->size(), c.error.size());
        } else if (!c.error.empty()) {
            EXPECT_EQ(*model->errorMessage(), c.error);
        }
        EXPECT_EQ(model->session().project().style, style);
        EXPECT_EQ(model->presetCatalog().presets().size(), 3u);
    }
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(fs::exists(env.installedPresetsFolder));
}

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
    EXPECT_EQ(request.allowedContentTypes, std::vector<std::string>{"studio.brasswick.preset"});
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
}

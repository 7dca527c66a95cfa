#include "StudioModelTestSupport.h"

#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillPresets/LocalPresetStore.h"

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

void writePreset(const fs::path& file, const VisualPreset& preset) { writeTestFile(file, json::encode(preset)); }

std::vector<std::string> ids(const std::vector<VisualPreset>& presets) {
    std::vector<std::string> out;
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
    writePreset(local / "shared.ovenquillpreset", ovenquill::testing::soundPreset("com.example.shared", "Local Version"));
    writePreset(local / "theme10.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t10", "Theme 10"));
    writePreset(local / "theme2.ovenquillpreset", ovenquill::testing::soundPreset("com.example.t2", "theme 2"));
    writePreset(local / "fake-included.ovenquillpreset",
                ovenquill::testing::soundPreset("com.ovenquill.included.studio-dark", "Impostor"));
    writeTestFile(local / "broken.ovenquillpreset", "{");

    auto model = makeModel();
    EXPECT_EQ(ids(model->presets()),
              (std::vector<std::string>{"com.ovenquill.included.editorial-light", "com.ovenquill.included.studio-dark",
                                        "com.ovenquill.included.warm-table", "com.example.shared", "com.example.t2",
                                        "com.example.t10", "com.example.zest"}));
    EXPECT_EQ(model->presets()[3].name, Text("Local Version"));
    EXPECT_EQ(model->presets()[1].name, Text("Studio Dark"));
    EXPECT_EQ(model->localPresetIDs(),
              (std::set<std::string>{"com.example.shared", "com.example.t2", "com.example.t10", "com.example.zest"}));
}

TEST_F(StudioModelTest, PresetListWithoutLocalsOrIncluded) {
    auto model = makeModel();
    EXPECT_EQ(ids(model->presets()), ids(testIncludedPresets()));
    EXPECT_TRUE(model->localPresetIDs().empty());

    env.loadIncludedPresets = []() -> std::vector<VisualPreset> { throw std::runtime_error("missing resources"); };
    writePreset(env.installedPresetsFolder / "a.ovenquillpreset", ovenquill::testing::soundPreset("com.example.a", "A"));
    auto bare = makeModel();
    EXPECT_EQ(ids(bare->presets()), std::vector<std::string>{"com.example.a"});
    // No listed preset has the project's id: the first listed one stands in.
    ASSERT_TRUE(bare->selectedPreset());
    EXPECT_EQ(bare->selectedPreset()->id, Text("com.example.a"));

    env.loadIncludedPresets = [] { return std::vector<VisualPreset>{}; };
    fs::remove_all(env.installedPresetsFolder);
    EXPECT_EQ(makeModel()->selectedPreset(), nullptr);
}

TEST_F(StudioModelTest, TheRealIncludedPresetsLoad) {
    env.loadIncludedPresets = [] { return IncludedPresets::load(); };
    auto model = makeModel();
    ASSERT_EQ(model->presets().size(), 3u);
    EXPECT_EQ(model->presets()[0].id, Text("com.ovenquill.included.editorial-light"));
    ASSERT_TRUE(model->selectedPreset());
    EXPECT_EQ(model->selectedPreset()->id, model->project().style.presetID);
}

TEST_F(StudioModelTest, SelectingAPresetReplacesTheStyleAndSaves) {
    auto model = makeModel();
    // Without a package the style changes and nothing is written.
    model->selectPreset("com.ovenquill.included.warm-table");
    EXPECT_EQ(model->project().style.presetID, Text("com.ovenquill.included.warm-table"));
    EXPECT_EQ(model->statusMessage(), "Selected Warm Table for the publishing pack.");
    EXPECT_EQ(model->selectedPreset()->id, Text("com.ovenquill.included.warm-table"));

    ASSERT_TRUE(model->createProject("Paella", projectsFolder));
    fs::path package = *model->projectURL();
    model->mutateProject([](ProductionProject& p) {
        p.style.accentHexOverride = Text("#FF0000");
        p.style.introDesign = BrandedSlideDesign::neutral();
    });
    model->save(false);

    // The preset that is already the project's keeps the overrides; a newer
    // version of it is recorded.
    model->selectPreset("com.ovenquill.included.editorial-light");
    EXPECT_EQ(model->project().style.accentHexOverride, Text("#FF0000"));
    EXPECT_TRUE(model->project().style.introDesign);
    EXPECT_EQ(model->project().style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(ProjectPackageStore::load(package).style, model->project().style);
    EXPECT_EQ(model->statusMessage(), "Selected Editorial Light for the publishing pack.");
    model->setStatusMessage("Before.");
    model->selectPreset("com.ovenquill.included.editorial-light");
    EXPECT_EQ(model->project().style.accentHexOverride, Text("#FF0000"));
    EXPECT_EQ(model->statusMessage(), "Before.");

    model->selectPreset("com.ovenquill.included.studio-dark");
    const StyleSelection& style = model->project().style;
    EXPECT_EQ(style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(style.presetVersion, Text("2.1.0"));
    EXPECT_EQ(style.displayName, Text("Studio Dark"));
    EXPECT_FALSE(style.accentHexOverride);
    EXPECT_FALSE(style.introDesign);
    EXPECT_EQ(ProjectPackageStore::load(package).style, style);
    EXPECT_EQ(model->statusMessage(), "Selected Studio Dark for the publishing pack.");

    // An id that is not listed changes nothing and says nothing.
    model->setStatusMessage("Unchanged.");
    model->selectPreset("com.example.unknown");
    EXPECT_EQ(model->project().style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_EQ(model->statusMessage(), "Unchanged.");
}

TEST_F(StudioModelTest, InstallingPresetFiles) {
    fs::path downloads = root.path() / "downloads";
    writePreset(downloads / "sunday.ovenquillpreset", ovenquill::testing::soundPreset("com.example.sunday", "Sunday Roast"));
    auto model = makeModel();
    ProductionProject starter = model->project();

    model->installLocalPreset(downloads / "sunday.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed Sunday Roast. Open a recipe to use it.");
    EXPECT_EQ(model->project().style, starter.style);
    EXPECT_TRUE(model->localPresetIDs().count("com.example.sunday"));
    EXPECT_TRUE(fs::exists(env.installedPresetsFolder / "com.example.sunday.ovenquillpreset"));

    ASSERT_TRUE(model->createProject("Roast", projectsFolder));
    writePreset(downloads / "picnic.ovenquillpreset", ovenquill::testing::soundPreset("com.example.picnic", "Picnic"));
    model->installLocalPreset(downloads / "picnic.ovenquillpreset");
    EXPECT_EQ(model->statusMessage(), "Installed and selected Picnic.");
    EXPECT_EQ(model->project().style.presetID, Text("com.example.picnic"));
    EXPECT_EQ(ProjectPackageStore::load(*model->projectURL()).style.presetID, Text("com.example.picnic"));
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
    ASSERT_TRUE(model->createProject("Risotto", projectsFolder));
    StyleSelection style = model->project().style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        model->setErrorMessage(std::nullopt);
        model->installLocalPreset(downloads / c.file);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        ASSERT_TRUE(model->errorMessage());
        if (!c.error.empty() && c.error.back() == ' ') {
            EXPECT_EQ(model->errorMessage()->rfind(c.error, 0), 0u) << *model->errorMessage();
            EXPECT_GT(model->errorMessage()->size(), c.error.size());
        } else if (!c.error.empty()) {
            EXPECT_EQ(*model->errorMessage(), c.error);
        }
        EXPECT_EQ(model->project().style, style);
        EXPECT_EQ(model->presets().size(), 3u);
    }
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(fs::exists(env.installedPresetsFolder));
}

TEST_F(StudioModelTest, PresetPanelAsksForAPresetFile) {
    auto model = makeModel();
    model->presentPresetImportPanel();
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

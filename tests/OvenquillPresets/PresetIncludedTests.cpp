/*
 * Checks the presets that ship with the program, both as data and as loaded files. Some tests read
 * the source tree's folder and assert on content: validation, distinct looks, contrast, scene
 * roles and installed fonts. Others steer the lookup through the resource root environment
 * variable, which a scoped helper sets and restores. The fixture tests work on a temporary copy of
 * the shipped files, so they can replace, break or delete one and see how IncludedPresets::load
 * reacts. Several tests index the result by position, so they depend on a fixed load order.
 */
#include "PresetTestSupport.h"

#include "OvenquillPresets/HexColor.h"
#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillPresets/LocalPresetStore.h"
#include "OvenquillPresets/PresetValidation.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::soundPreset;
using testing::TemporaryFolder;
using testing::writeFile;

// Points the resource lookup at a folder for the length of a test.
class ResourceRootOverride {
public:
    // The value is copied into a string before setenv, because the storage getenv points to may
    // change once the variable is overwritten.
    explicit ResourceRootOverride(const fs::path& root) {
        const char* saved = std::getenv(resourceRootVariable);
        if (saved) saved_ = saved;
        ::setenv(resourceRootVariable, root.c_str(), 1);
    }
    ~ResourceRootOverride() {
        if (saved_) {
            ::setenv(resourceRootVariable, saved_->c_str(), 1);
        } else {
            ::unsetenv(resourceRootVariable);
        }
    }

private:
    // Empty when the variable was unset before; that differs from a variable set to an empty
    // string, and the destructor restores each case in its own way.
    std::optional<std::string> saved_;
};

fs::path shippedPresets() { return fs::path(OVENQUILL_SOURCE_DIR) / "resources" / "presets"; }

TEST(PresetIncluded, ShippedPresetsLoadAndValidateExactlyAsShipped) {
    auto presets = IncludedPresets::load(shippedPresets());
    ASSERT_EQ(presets.size(), 3u);

    EXPECT_EQ(presets[0].id, Text("com.ovenquill.included.editorial-light"));
    EXPECT_EQ(presets[0].version, Text("1.0.0"));
    EXPECT_EQ(presets[0].name, Text("Editorial Light"));
    EXPECT_EQ(presets[1].name, Text("Studio Dark"));
    EXPECT_EQ(presets[2].name, Text("Warm Table"));

    // Sets drop duplicates, so a size of 3 at the end means that no two presets share an
    // identifier, a background and accent pair, or a title font.
    std::set<std::string> ids, looks, fonts;
    for (const auto& p : presets) {
        SCOPED_TRACE(p.name.str());
        EXPECT_THAT(errorIssues(PresetValidator::validate(p)), ::testing::IsEmpty());
        EXPECT_THAT(PresetValidator::validate(p), ::testing::IsEmpty());
        EXPECT_TRUE(p.id.str().starts_with(LocalPresetStore::reservedIdentifierPrefix));
        ids.insert(p.id.str());
        looks.insert(p.colors.background.str() + p.colors.accent.str());
        fonts.insert(p.typography.titleFont.str());
        // Each names real fonts and a real brand, and its file is its own encoding's equal.
        EXPECT_FALSE(p.typography.titleFont.empty());
        EXPECT_FALSE(p.typography.bodyFont.empty());
        ASSERT_TRUE(p.branding.has_value());
        EXPECT_EQ(json::decode<VisualPreset>(json::encode(p)), p);
        EXPECT_GT(p.introDuration, 0);
        EXPECT_GT(p.outroDuration, 0);
        // Readable colours with contrast between text and background.
        auto background = HexColor::parse(p.colors.background.str());
        auto foreground = HexColor::parse(p.colors.foreground.str());
        // Both optionals are dereferenced below, so an unreadable colour has to end the test
        // first.
        ASSERT_TRUE(background && foreground);
        // The weights add up to 1, so the result stays on the 0 to 255 scale. White against black
        // gives a gap of 255, while white against #808080 gives 127 and would fail the limit of
        // 150.
        auto luminance = [](const HexColor& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
        EXPECT_GT(std::abs(luminance(*background) - luminance(*foreground)), 150);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(looks.size(), 3u);
    EXPECT_EQ(fonts.size(), 3u);

    std::set<PresetTransition> transitions;
    for (const auto& p : presets) transitions.insert(p.transition);
    EXPECT_EQ(transitions.size(), 3u);

    // At least one carries a complete creator layout for every format.
    int complete = 0;
    for (const auto& p : presets) {
        if (p.creativeLayout && p.creativeLayout->hasCompletePortableLayouts()) ++complete;
    }
    EXPECT_GE(complete, 1);
}

TEST(PresetIncluded, WarmTableScenesCoverEveryRoleWithFootageWhereItPlays) {
    auto presets = IncludedPresets::load(shippedPresets());
    const VisualPreset& warm = presets[2];
    ASSERT_TRUE(warm.creativeLayout.has_value());
    EXPECT_EQ(warm.formatVersion, 2);
    const auto& scenes = warm.creativeLayout->scenes;
    ASSERT_EQ(scenes.size(), 4u);
    std::set<SceneRole> roles;
    for (const auto& scene : scenes) {
        roles.insert(scene.role);
        int footage = 0;
        bool ingredientList = false;
        for (const auto& layer : scene.layers) {
            if (layer.kind == LayerKind::video) ++footage;
            if (layer.content == PresetContentSource::ingredients) ingredientList = true;
            EXPECT_TRUE(HexColor::isValid(layer.colour.str(), false)) << layer.name;
        }
        // Ingredients and method scenes need exactly one video layer; a scene in another role must
        // have none.
        bool playsFootage = scene.role == SceneRole::ingredients || scene.role == SceneRole::method;
        EXPECT_EQ(footage, playsFootage ? 1 : 0);
        EXPECT_EQ(ingredientList, scene.role == SceneRole::ingredients);
    }
    EXPECT_EQ(roles.size(), 4u);
}

TEST(PresetIncluded, LoadFindsTheResourcesThroughTheResourceRoot) {
    auto fromRoot = IncludedPresets::load();
    EXPECT_EQ(fromRoot, IncludedPresets::load(shippedPresets()));

    TemporaryFolder temp;
    for (std::string_view name : IncludedPresets::names) {
        std::string file = std::string(name) + ".ovenquillpreset";
        // The copies go into the Included subfolder alone, so the last load passes only if it
        // looks there.
        writeFile(temp / "presets" / "Included" / file, readFile(shippedPresets() / file));
    }
    // Declared after temp and so destroyed before it, which puts the variable back first.
    ResourceRootOverride override(temp.path());
    EXPECT_EQ(resourceRoot(), temp.path());
    EXPECT_EQ(presetsResourceFolder(), temp.path() / "presets");
    EXPECT_EQ(presetPacksResourceFolder(), temp.path() / "PresetPacks");
    EXPECT_EQ(IncludedPresets::load().size(), 3u);
}

TEST(PresetIncluded, ResourceRootFallsBackPastMissingFolders) {
    ResourceRootOverride override("/nonexistent/ovenquill-resources");
    auto candidates = resourceRootCandidates();
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates.front(), fs::path("/nonexistent/ovenquill-resources"));
    EXPECT_EQ(candidates.back(), fs::path(OVENQUILL_SOURCE_DIR) / "resources");
    EXPECT_EQ(resourceRoot(), fs::path(OVENQUILL_SOURCE_DIR) / "resources");
}

// The fonts the presets name are families that the font packages of
// scripts/install-deps.sh put in the system font folders.
TEST(PresetIncluded, NamedFontsAreInstalledFamilies) {
    // A non-zero status means the shell found no fc-list, and the test is skipped instead of
    // blaming the presets.
    if (std::system("command -v fc-list > /dev/null 2>&1") != 0) GTEST_SKIP() << "fontconfig tools are missing";
    std::set<std::string> families;
    for (const auto& p : IncludedPresets::load(shippedPresets())) {
        families.insert(p.typography.titleFont.str());
        families.insert(p.typography.bodyFont.str());
        if (p.creativeLayout) {
            for (const auto& scene : p.creativeLayout->scenes) {
                for (const auto& layer : scene.layers) families.insert(layer.fontName.str());
            }
        }
    }
    for (const auto& family : families) {
        // The name is placed inside single quotes in a shell command, where a single quote of its
        // own would end the argument early. The assertion stops the test before such a command
        // runs.
        ASSERT_EQ(family.find_first_of("'\\\"$`"), std::string::npos) << family;
        std::string command = "fc-list ':family=" + family + "' family";
        std::string output;
        // fc-list prints nothing for a family it cannot match. A failed popen also leaves output
        // empty, so it counts as a failure and not as a pass.
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
            ::pclose(pipe);
        }
        EXPECT_FALSE(output.empty()) << family << " is not an installed font family";
    }
}

class IncludedFolderTest : public ::testing::Test {
protected:
    TemporaryFolder temp;
    // Initialised from temp, so it has to stay declared after it.
    fs::path folder = temp / "presets";

    // Runs before each test, so a file that one test breaks is intact again in the next.
    void SetUp() override {
        for (std::string_view name : IncludedPresets::names) {
            std::string file = std::string(name) + ".ovenquillpreset";
            writeFile(folder / file, readFile(shippedPresets() / file));
        }
    }
};

TEST_F(IncludedFolderTest, IncludedSubfolderComesBeforeTheTopLevel) {
    // Only studio-dark has a copy in Included. It takes index 1, while Editorial Light still comes
    // from the top level, so the choice is made file by file.
    VisualPreset replacement = soundPreset("com.ovenquill.included.studio-dark", "Studio Dark Variant");
    writeFile(folder / "Included" / "studio-dark.ovenquillpreset", json::encode(replacement));
    auto presets = IncludedPresets::load(folder);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[1], replacement);
    EXPECT_EQ(presets[0].name, Text("Editorial Light"));
}

TEST_F(IncludedFolderTest, OneInvalidPresetFailsTheWholeLoadNamingIt) {
    // Two problems in one preset: a name of blanks only and an accent that is no hex colour. Both
    // messages must be reported, joined by a semicolon, and the name in the error is the file's
    // stem, not the preset's identifier.
    VisualPreset broken = soundPreset("com.ovenquill.included.warm-table", "  ");
    broken.colors.accent = "paprika";
    writeFile(folder / "warm-table.ovenquillpreset", json::encode(broken));
    try {
        IncludedPresets::load(folder);
        FAIL() << "loaded an invalid included preset";
    } catch (const IncludedPresetError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Included preset warm-table is invalid: A display name is required.; Expected #RRGGBB or #RRGGBBAA.");
        EXPECT_EQ(e.name(), "warm-table");
        EXPECT_EQ(e.messages().size(), 2u);
    }
}

TEST_F(IncludedFolderTest, MissingOrUnreadableFilesFailTheLoad) {
    // Text that does not parse surfaces as json::DecodingError, whereas an absent file gives a
    // filesystem_error; neither is skipped to return a shorter list.
    writeFile(folder / "studio-dark.ovenquillpreset", "{ not json");
    EXPECT_THROW(IncludedPresets::load(folder), json::DecodingError);
    fs::remove(folder / "studio-dark.ovenquillpreset");
    try {
        IncludedPresets::load(folder);
        FAIL() << "loaded without studio-dark";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST_F(IncludedFolderTest, IncludedPresetsAreNotHeldToTheInstallRules) {
    // Reserved identifiers are exactly what included presets use.
    auto presets = IncludedPresets::load(folder);
    for (const auto& p : presets) EXPECT_TRUE(p.id.str().starts_with("com.ovenquill.included."));
}

}  // namespace
}  // namespace ovenquill

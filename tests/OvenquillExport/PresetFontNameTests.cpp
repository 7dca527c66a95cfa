// Reading the PostScript names of font files: the names slide designs store
// and the renderer looks fonts up by.

#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/support/OverlayFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// The font tests depend on this real font being installed. Where it is missing, the copy_file
// calls below throw, since they use the overload without an error_code.
const fs::path dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class PresetFontNameTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        testing::ensureGui();  // registering a font needs the Qt font database
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the real folder path.
        std::string pattern = (fs::temp_directory_path() / "ovenquill-fonts-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override {
        // With an error_code, a failed cleanup is ignored instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the path is returned.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }
};

TEST_F(PresetFontNameTest, AFontFileNamesItsFaces) {
    ASSERT_TRUE(fs::exists(dejaVuSans));
    EXPECT_EQ(PresetFonts::postScriptNames(dejaVuSans), std::vector<std::string>{"DejaVuSans"});
    // The name comes from the contents, not the file name.
    fs::copy_file(dejaVuSans, folder / "renamed");
    EXPECT_EQ(PresetFonts::postScriptNames(folder / "renamed"), std::vector<std::string>{"DejaVuSans"});
}

TEST_F(PresetFontNameTest, WhatIsNotAFontHasNoNames) {
    fs::create_directories(folder / "folder.ttf");
    // The link's target is never created, so the link exists as an entry but leads to nothing.
    fs::create_symlink(folder / "nowhere.ttf", folder / "dangling.ttf");
    // The truncated case passes its length of 6 because the literal starts with a zero byte;
    // without it the string would be empty and repeat the empty.otf case.
    for (const fs::path& file : {write("fake.ttf", "not a font"), write("empty.otf", ""),
                                 write("truncated.ttf", std::string("\0\1\0\0\0\x0c", 6)), folder / "folder.ttf",
                                 folder / "missing.ttf", folder / "dangling.ttf"}) {
        EXPECT_TRUE(PresetFonts::postScriptNames(file).empty()) << file;
        EXPECT_FALSE(PresetFonts::registerFile(file)) << file;
    }
}

TEST_F(PresetFontNameTest, OnlyFontFilesWithoutAnExtensionJoinTheNamedKinds) {
    // For std::filesystem, "bare." has the extension "." while "plain" has an empty one. Both must
    // count as having no extension.
    fs::copy_file(dejaVuSans, folder / "bare.");
    fs::copy_file(dejaVuSans, folder / "plain");
    // The bytes are the same valid font as above, so a refusal here can only come from the file
    // name.
    fs::copy_file(dejaVuSans, folder / "face.woff2");
    EXPECT_TRUE(PresetFonts::registerFile(folder / "bare."));
    EXPECT_TRUE(PresetFonts::registerFile(folder / "plain"));
    EXPECT_FALSE(PresetFonts::registerFile(folder / "face.woff2")) << "another extension stays refused";
    EXPECT_FALSE(PresetFonts::registerFile(write("notes", "words"))) << "a bare name must hold a font";
}

}  // namespace
}  // namespace ovenquill

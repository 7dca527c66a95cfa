#include "OvenquillCore/ProjectPackageStore.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ovenquill;
namespace fs = std::filesystem;

TEST(ProjectPackageStore, RecipesDirectory) {
    struct Case {
        fs::path folder;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"/home/cook/Projects", "/home/cook/Projects/Recipes"},
        {"/home/cook/Projects/", "/home/cook/Projects/Recipes"},
        {"/home/cook/Recipes", "/home/cook/Recipes"},
        {"/home/cook/recipes", "/home/cook/recipes"},
        {"/home/cook/RECIPES/", "/home/cook/RECIPES"},
        {"/home/cook/rEcIpEs/./", "/home/cook/rEcIpEs"},
        {"/home/cook/Recipes2", "/home/cook/Recipes2/Recipes"},
        {"/home/cook/x/../Projects", "/home/cook/Projects/Recipes"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectPackageStore::recipesDirectory(c.folder), c.expected) << c.folder;
}

TEST(ProjectPackageStore, ProjectUrlIsTheSlugInsideTheRecipesFolder) {
    EXPECT_EQ(ProjectPackageStore::projectURL("Crème Brûlée", "/P"), fs::path("/P/Recipes/creme-brulee.ovenquill"));
    EXPECT_EQ(ProjectPackageStore::projectURL("", "/P"), fs::path("/P/Recipes/untitled-recipe.ovenquill"));
    EXPECT_EQ(ProjectPackageStore::projectURL("?!...", "/P/recipes/"),
              fs::path("/P/recipes/untitled-recipe.ovenquill"));
    // A name cannot climb out of the recipes folder.
    EXPECT_EQ(ProjectPackageStore::projectURL("../../etc", "/P"), fs::path("/P/Recipes/etc.ovenquill"));
}

TEST(ProjectPackageStore, SafePathRule) {
    const fs::path package = "/home/cook/Recipes/pie.ovenquill";
    struct Case {
        const char* label;
        std::string relative;
        std::optional<fs::path> expected;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"plain", "media/originals/step-001-whisk/take-001.mov", package / "media/originals/step-001-whisk/take-001.mov"},
        {"backslashes", "media\\originals\\a.mov", package / "media/originals/a.mov"},
        {"dot component", "./media/a.mov", package / "media/a.mov"},
        {"dot in the middle", "media/./a.mov", package / "media/a.mov"},
        {"names with dots", "media/.../a..b.mov", package / "media/.../a..b.mov"},
        {"hidden name", "media/.hidden", package / "media/.hidden"},
        {"doubled slash", "media//a.mov", package / "media/a.mov"},
        {"folder with trailing slash", "media/", package / "media"},
        {"empty text", "", package},
        {"only a dot", ".", package},
        {"leading slash", "/etc/passwd", std::nullopt},
        {"network path", "\\\\server\\share\\x", std::nullopt},
        {"leading backslash", "\\etc\\passwd", std::nullopt},
        {"parent first", "../other.ovenquill/project.json", std::nullopt},
        {"parent inside", "media/../../x", std::nullopt},
        {"parent that stays inside", "media/../project.json", std::nullopt},
        {"parent with backslashes", "a\\..\\b", std::nullopt},
        {"parent alone", "..", std::nullopt},
        {"parent at the end", "media/..", std::nullopt},
        {"NUL character", std::string("media/a.mov\0/../x", 17), std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(ProjectPackageStore::resolve(c.relative, package), *c.expected) << c.label;
            EXPECT_TRUE(ProjectPackageStore::isSafeRelativePath(c.relative)) << c.label;
        } else {
            try {
                ProjectPackageStore::resolve(c.relative, package);
                ADD_FAILURE() << c.label << ": not refused";
            } catch (const PackagePathError& e) {
                EXPECT_EQ(e.kind(), PackagePathErrorKind::invalidFileName) << c.label;
                EXPECT_STREQ(e.what(), "The file name is invalid.");
            }
            EXPECT_FALSE(ProjectPackageStore::isSafeRelativePath(c.relative)) << c.label;
        }
    }
    // A package written with a trailing "/" or a "." component resolves alike.
    EXPECT_EQ(ProjectPackageStore::resolve("media/a.mov", "/home/cook/Recipes/./pie.ovenquill/"),
              package / "media/a.mov");
}

TEST(ProjectPackageStore, SymbolicLinksThatLeaveThePackageAreRefused) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    fs::path outside = folder.path() / "outside";
    fs::create_directories(package / "media/originals");
    fs::create_directories(outside);
    writeTestFile(outside / "secret.txt", "secret");
    writeTestFile(package / "media/inside.txt", "inside");

    fs::create_directory_symlink(outside, package / "media/escape");           // folder out of the package
    fs::create_symlink(outside / "secret.txt", package / "media/secret.txt");  // file out of the package
    fs::create_symlink(folder.path() / "nowhere", package / "media/dangling"); // target missing
    fs::create_directory_symlink(package / "media/originals", package / "media/alias");  // stays inside
    fs::create_symlink("inside.txt", package / "media/relative-inside.txt");             // stays inside
    fs::create_symlink("../../outside/secret.txt", package / "media/relative-out.txt");

    struct Case {
        const char* relative;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"media/escape/secret.txt", true},
        {"media/escape/not-yet-written.mov", true},  // a write through the link
        {"media/escape", true},
        {"media/secret.txt", true},
        {"media/relative-out.txt", true},
        {"media/dangling", true},
        {"media/dangling/take.mov", true},
        {"media/alias/take.mov", false},
        {"media/relative-inside.txt", false},
        {"media/inside.txt", false},
        {"media/originals/new/take-001.mov", false},  // nothing exists below: nothing to test
    };
    for (const auto& c : cases) {
        if (c.refused) {
            try {
                ProjectPackageStore::resolve(c.relative, package);
                ADD_FAILURE() << c.relative << ": not refused";
            } catch (const PackagePathError& e) {
                EXPECT_EQ(e.kind(), PackagePathErrorKind::leavesPackage) << c.relative;
                EXPECT_STREQ(e.what(), "The file lies outside the project package.");
            }
        } else {
            EXPECT_EQ(ProjectPackageStore::resolve(c.relative, package), package / c.relative) << c.relative;
        }
    }

    // The package itself may be reached through a link: only what lies below
    // it is checked.
    fs::path linkedPackage = folder.path() / "linked.ovenquill";
    fs::create_directory_symlink(package, linkedPackage);
    EXPECT_EQ(ProjectPackageStore::resolve("media/inside.txt", linkedPackage), linkedPackage / "media/inside.txt");
    EXPECT_THROW(ProjectPackageStore::resolve("media/escape/secret.txt", linkedPackage), PackagePathError);
}

TEST(ProjectPackageStore, RelativePathInsideThePackage) {
    const fs::path package = "/r/pie.ovenquill";
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/pie.ovenquill/media/a.mov", package), "media/a.mov");
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/pie.ovenquill/./media/x/../a.mov", "/r/pie.ovenquill/"),
              "media/a.mov");
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/pie.ovenquill-old/media/a.mov", package), std::nullopt);
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/pie.ovenquillx", package), std::nullopt);
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/pie.ovenquill", package), std::nullopt);
    EXPECT_EQ(ProjectPackageStore::relativePath("/r/other/a.mov", package), std::nullopt);
}

/*
 * Checks how projects are stored as package folders: where a package goes, which relative paths
 * may be used inside it, and how its project.json is created, saved, loaded and cleaned up. Path
 * tests work on text alone or on links made in a temporary folder. Manifest tests create a package
 * first, then damage or replace its files and compare the bytes afterwards, because a refused
 * operation must leave the disk as it was. Loading also removes leftover temporary files, which
 * the cleanup tests rely on.
 */
#include "OvenquillCore/ProjectPackageStore.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Project.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>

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
    // The last component decides, ignoring case: a folder already named "recipes" is used as it
    // is, with its own spelling, and others get "Recipes" appended. Normalising comes first, so a
    // trailing slash or "." does not hide the name, while "Recipes2" is a different name.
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
    // The title is turned into a slug: accents are dropped, letters become lower case and the
    // space becomes a hyphen. Titles that leave nothing, such as an empty one or pure punctuation,
    // fall back to "untitled-recipe".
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
    // Backslashes count as separators, so a leading one makes the path absolute. A ".." component
    // is refused even where the result would stay inside, as in "media/../project.json", but "..."
    // and "a..b.mov" are ordinary names. Empty text and "." mean the package itself. The NUL case
    // passes its length, 11 + 1 + 5 = 17, because a plain C string would end at the NUL and lose
    // the rest.
    const std::vector<Case> cases = {
        {"plain", "media/originals/step-001-whisk/take-001.mov",
         package / "media/originals/step-001-whisk/take-001.mov"},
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
            // resolve and isSafeRelativePath must agree on each text, so both are asked.
            EXPECT_EQ(ProjectPackageStore::resolve(c.relative, package), *c.expected) << c.label;
            EXPECT_TRUE(ProjectPackageStore::isSafeRelativePath(c.relative)) << c.label;
        } else {
            // The exception is caught by hand to check its kind and message. This kind marks a
            // fault in the text itself, apart from the one for links that leave the package.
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

// Covers paths that are harmless as text but lead elsewhere through a symbolic link. The check
// must look at the links on disk, including links in parent folders of a file that does not exist
// yet.
TEST(ProjectPackageStore, SymbolicLinksThatLeaveThePackageAreRefused) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    fs::path outside = folder.path() / "outside";
    fs::create_directories(package / "media/originals");
    fs::create_directories(outside);
    writeTestFile(outside / "secret.txt", "secret");
    writeTestFile(package / "media/inside.txt", "inside");

    fs::create_directory_symlink(outside, package / "media/escape");                     // folder out of the package
    fs::create_symlink(outside / "secret.txt", package / "media/secret.txt");            // file out of the package
    // A link without a target still counts as leaving the package, because writing through it
    // could create the file outside.
    fs::create_symlink(folder.path() / "nowhere", package / "media/dangling");           // target missing
    fs::create_directory_symlink(package / "media/originals", package / "media/alias");  // stays inside
    fs::create_symlink("inside.txt", package / "media/relative-inside.txt");             // stays inside
    fs::create_symlink("../../outside/secret.txt", package / "media/relative-out.txt");

    struct Case {
        const char* relative;
        bool refused;
    };
    // Refusal depends on where a link leads and not on whether the final file exists. For
    // "media/escape/not-yet-written.mov" the link lies in the parent, and for
    // "media/originals/new/take-001.mov" there is no link on the way, so the missing folders do
    // not matter.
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
            // The result keeps the path as it was asked for: a link that stays inside is checked
            // but not replaced by its target.
            EXPECT_EQ(ProjectPackageStore::resolve(c.relative, package), package / c.relative) << c.relative;
        }
    }

    // The package itself may be reached through a link: only what lies below
    // it is checked.
    fs::path linkedPackage = folder.path() / "linked.ovenquill";
    fs::create_directory_symlink(package, linkedPackage);
    // The answer keeps the linked spelling of the package, so callers get paths below the folder
    // they passed in.
    EXPECT_EQ(ProjectPackageStore::resolve("media/inside.txt", linkedPackage), linkedPackage / "media/inside.txt");
    EXPECT_THROW(ProjectPackageStore::resolve("media/escape/secret.txt", linkedPackage), PackagePathError);
}

// Goes the opposite way to resolve, from a full path to one relative to the package. Both sides
// are normalised and compared by whole components, so "pie.ovenquill-old" does not count as inside
// although its text starts the same. The package folder itself yields nothing, because no relative
// part remains.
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

namespace {

// Builds a project without an approval and with one take. Ids are random on each call, so a test
// comparing a loaded project must keep the object that it saved.
ProductionProject sampleProject() {
    Recipe recipe;
    recipe.id = Uuid::random();
    recipe.title = "Crème Brûlée";
    recipe.slug = "creme-brulee";
    recipe.instructionSections = {
        InstructionSection{Uuid::random(), std::nullopt, {InstructionStep{Uuid::random(), "Heat the cream."}}}};
    ProjectIdentity identity{Uuid::random(), recipe.title, Date{733000000.5}, Date{733100000.75}};
    ExportSettings exportSettings;
    exportSettings.videoAspects = {VideoAspect::vertical9x16};
    exportSettings.videoBitrate = 12'000'000;
    ProductionProject project(ProductionProject::currentSchemaVersion, identity, recipe, std::nullopt, {}, {}, {}, {},
                              {}, std::nullopt, {}, StyleSelection{}, exportSettings);
    Take take;
    take.id = Uuid::random();
    // The take belongs to the first shot of the plan that the new project carries. With an empty
    // plan, at(0) would throw here instead of producing a take without a valid shot.
    take.shotID = project.shotPlan.shots.at(0).id;
    take.relativeMediaPath = "media/originals/step-001-hook/take-001.mov";
    take.duration = MediaTime::fromSeconds(4.5);
    // Stands in for a digest: 64 characters is the length of a SHA-256 in hexadecimal.
    take.sha256 = std::string(64, 'a');
    project.takes.push_back(take);
    return project;
}

// Lists everything below a folder as relative paths, with "/" after folders. Directory iteration
// has no fixed order, so the result is sorted to be comparable with a literal list.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        out.push_back(e.path().lexically_relative(folder).string() + (e.is_directory() ? "/" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(ProjectPackageStoreManifest, CreateLaysOutThePackageAndLoadsBackEqual) {
    TestFolder folder;
    ProductionProject project = sampleProject();
    fs::path package = ProjectPackageStore::projectURL("Crème Brûlée", folder.path());
    ProjectPackageStore::create(package, project);

    EXPECT_EQ(package, folder.path() / "Recipes/creme-brulee.ovenquill");
    // The list is exact, so it shows both that the standard folders are made and that no temporary
    // file remains. The parent "Recipes" did not exist before and was created as well.
    EXPECT_EQ(listing(package), (std::vector<std::string>{"cache/", "exports/", "imports/", "media/",
                                                          "media/method-images/", "media/originals/", "media/proxies/",
                                                          "media/recipe-images/", "presets/", "project.json"}));
    EXPECT_EQ(ProjectPackageStore::load(package), project);

    std::string text = readTestFile(package / "project.json");
    EXPECT_NE(text.find("\"media/originals/step-001-hook/take-001.mov\""), std::string::npos);
    // Slashes must be written plainly, not as "\/", so that media paths stay readable in the file.
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\n  \""), std::string::npos);  // pretty-printed
    // Top-level keys appear in sorted order.
    json::Value document = json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.size(), 12u);  // no approval: "readyToFilmApproval" is omitted
    std::size_t previous = 0;
    for (const auto& key : keys) {
        // The newline and two spaces limit the search to keys at the top level, as nested keys are
        // indented further. Positions must then rise in the order of the sorted keys.
        std::size_t at = text.find("\n  \"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }

    // Creating again over the package keeps other files and replaces the manifest.
    writeTestFile(package / "media/originals/step-001-hook/take-001.mov", "movie");
    project.recipe.title = "Changed";
    // The take written above shows that existing folders are not emptied, and the new title shows
    // that the manifest was replaced.
    ProjectPackageStore::create(package, project);
    EXPECT_EQ(readTestFile(package / "media/originals/step-001-hook/take-001.mov"), "movie");
    EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, "Changed");
}

TEST(ProjectPackageStoreManifest, SaveNeedsAnExistingFolder) {
    TestFolder folder;
    writeTestFile(folder.path() / "plain.ovenquill", "x");
    // The targets are a plain file, a missing folder, and the same missing folder with a trailing
    // slash. Saving, unlike create, must not make the package.
    for (const fs::path& target : {folder.path() / "plain.ovenquill", folder.path() / "missing.ovenquill",
                                   folder.path() / "missing.ovenquill/"}) {
        try {
            ProjectPackageStore::save(sampleProject(), target);
            ADD_FAILURE() << target << ": saved";
        } catch (const ProjectPackageError& e) {
            EXPECT_EQ(e.kind(), ProjectPackageErrorKind::notDirectory);
            // The name is taken from the normalised path because filename() of a path that ends in
            // "/" is empty.
            std::string expected = "The project package is not a directory: " +
                                   ProjectPackageStore::standardized(target).filename().string();
            EXPECT_EQ(e.what(), expected);
        }
    }
    EXPECT_FALSE(fs::exists(folder.path() / "missing.ovenquill"));
    EXPECT_EQ(readTestFile(folder.path() / "plain.ovenquill"), "x");
}

TEST(ProjectPackageStoreManifest, FailedSaveKeepsThePreviousManifest) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProductionProject project = sampleProject();
    ProjectPackageStore::create(package, project);
    std::string before = readTestFile(package / "project.json");

    ProductionProject broken = project;
    ProjectAudioTrack track;
    // Assigned directly, since the track's constructor with arguments would turn NaN into 0.
    // Encoding this value fails, which makes the save fail.
    track.volume = std::nan("");
    broken.audioTracks.push_back(track);
    EXPECT_THROW(ProjectPackageStore::save(broken, package), json::EncodingError);
    EXPECT_EQ(readTestFile(package / "project.json"), before);
    // The ten entries are the nine standard folders and project.json.
    EXPECT_EQ(listing(package).size(), 10u);  // no temporary file left behind
}

TEST(ProjectPackageStoreManifest, LoadRefusesBadManifestsAndChangesNothing) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    std::string good = readTestFile(package / "project.json");

    // Returns the message of the load error, or "loaded" if there was none. It captures package by
    // reference, so later assignments to that variable change what it loads.
    auto loadError = [&]() -> std::string {
        try {
            ProjectPackageStore::load(package);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "loaded";
    };

    // Other schema versions decode and are then refused.
    for (int64_t version : {0, 2, -1}) {
        // Only the version number changes, so the rest still decodes and the refusal comes from
        // the version check. A document that does not decode is reported differently, as the next
        // group shows.
        auto v = json::parse(good);
        v["schemaVersion"] = version;
        std::string text = json::dump(v);
        writeTestFile(package / "project.json", text);
        try {
            ProjectPackageStore::load(package);
            ADD_FAILURE() << version;
        } catch (const ProjectPackageError& e) {
            EXPECT_EQ(e.kind(), ProjectPackageErrorKind::unsupportedSchemaVersion);
            EXPECT_EQ(e.schemaVersion(), version);
            EXPECT_EQ(std::string(e.what()),
                      "Project schema version " + std::to_string(version) + " is not supported by this app.");
        }
        EXPECT_EQ(readTestFile(package / "project.json"), text);
    }

    // Corrupt or incomplete manifests give the decoder's error.
    for (const std::string& text : {std::string("{ \"schemaVersion\": 1, "), std::string(""), std::string("[]"),
                                    std::string("{\"schemaVersion\": 2}")}) {
        // The last text carries a foreign version but lacks everything else, so it fails as a
        // decoding error and never reaches the unsupported-version error.
        writeTestFile(package / "project.json", text);
        EXPECT_THROW(ProjectPackageStore::load(package), json::DecodingError) << text;
        // Loading must not repair or rewrite a manifest that it cannot read.
        EXPECT_EQ(readTestFile(package / "project.json"), text);
    }

    // No manifest; a folder in its place; not a package at all.
    fs::remove(package / "project.json");
    try {
        ProjectPackageStore::load(package);
        ADD_FAILURE();
    } catch (const ProjectPackageError& e) {
        EXPECT_EQ(e.kind(), ProjectPackageErrorKind::missingManifest);
        EXPECT_STREQ(e.what(), "The project package is missing project.json.");
    }
    fs::create_directory(package / "project.json");
    // A folder named project.json is not a missing manifest: something is there but cannot be read
    // as a file, so a file system error comes out.
    EXPECT_THROW(ProjectPackageStore::load(package), fs::filesystem_error);
    fs::remove(package / "project.json");
    EXPECT_EQ(loadError(), "The project package is missing project.json.");
    writeTestFile(folder.path() / "file.ovenquill", "x");
    package = folder.path() / "file.ovenquill";
    // An existing plain file is not reported as a missing package. That kind is kept for paths
    // where nothing exists.
    EXPECT_EQ(loadError(), "The project package is missing project.json.");
    // Nothing at the path, or below a folder that is not there either.
    for (const fs::path& gone : {folder.path() / "gone.ovenquill", folder.path() / "nowhere" / "gone.ovenquill"}) {
        // A missing parent folder makes no difference, and the message names only the last
        // component of the path.
        try {
            ProjectPackageStore::load(gone);
            ADD_FAILURE() << gone;
        } catch (const ProjectPackageError& e) {
            EXPECT_EQ(e.kind(), ProjectPackageErrorKind::missingPackage) << gone;
            EXPECT_STREQ(e.what(), "The project package does not exist: gone.ovenquill");
        }
    }

    // A pipe in place of the manifest is refused without waiting for a writer.
    package = folder.path() / "pie.ovenquill";
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a load that opened it in the usual way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((package / "project.json").c_str(), 0600), 0);
    EXPECT_THROW(ProjectPackageStore::load(package), fs::filesystem_error);
}

TEST(ProjectPackageStoreManifest, ManifestLinkedFromOutsideIsNotRead) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    fs::path other = folder.path() / "other.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    ProjectPackageStore::create(other, sampleProject());
    fs::remove(package / "project.json");
    // The target is a valid manifest of another package, so only the link check can cause the
    // refusal.
    fs::create_symlink(other / "project.json", package / "project.json");
    try {
        ProjectPackageStore::load(package);
        ADD_FAILURE();
    } catch (const PackagePathError& e) {
        EXPECT_EQ(e.kind(), PackagePathErrorKind::leavesPackage);
    }

    // Saving replaces the link itself; the other package's manifest is untouched.
    std::string otherBefore = readTestFile(other / "project.json");
    ProductionProject project = sampleProject();
    ProjectPackageStore::save(project, package);
    EXPECT_FALSE(fs::is_symlink(package / "project.json"));
    // After the save, project.json is a regular file inside the package, so the load refused above
    // now succeeds.
    EXPECT_EQ(ProjectPackageStore::load(package), project);
    EXPECT_EQ(readTestFile(other / "project.json"), otherBefore);
}

TEST(ProjectPackageStoreManifest, CreateDoesNotFollowLinksOutOfThePackage) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    fs::path outside = folder.path() / "outside";
    fs::create_directories(package);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, package / "media");
    // The standard folders below "media" would be created in the outside folder if the link were
    // followed. The empty folder afterwards shows that the refusal came before the first of them
    // was made.
    EXPECT_THROW(ProjectPackageStore::create(package, sampleProject()), PackagePathError);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ProjectPackageStore, MovesNeverReplaceWhatIsThere) {
    TestFolder folder;
    fs::path staging = folder.path() / ".pack-staging";
    writeTestFile(staging / "manifest.json", "new");
    writeTestFile(folder.path() / "take.mov", "take");

    // Into free places: a folder and a file.
    ProjectPackageStore::moveItemWithoutReplacing(staging, folder.path() / "pack");
    // A folder moves with its contents, and the source name is gone afterwards.
    EXPECT_EQ(readTestFile(folder.path() / "pack/manifest.json"), "new");
    EXPECT_FALSE(fs::exists(staging));
    ProjectPackageStore::moveItemWithoutReplacing(folder.path() / "take.mov", folder.path() / "take-001.mov");
    EXPECT_EQ(readTestFile(folder.path() / "take-001.mov"), "take");

    // Onto an existing file, an existing folder, an existing empty folder.
    writeTestFile(staging / "manifest.json", "newer");
    writeTestFile(folder.path() / "other.mov", "other");
    fs::create_directories(folder.path() / "empty");
    struct Case {
        fs::path source, destination;
    };
    // An ordinary POSIX rename would replace an existing file, and also an empty folder when the
    // source is a folder. The last case is there because of that second rule. All three must
    // report that the destination exists.
    for (const auto& c : std::vector<Case>{{staging, folder.path() / "pack"},
                                           {folder.path() / "other.mov", folder.path() / "take-001.mov"},
                                           {staging, folder.path() / "empty"}}) {
        try {
            ProjectPackageStore::moveItemWithoutReplacing(c.source, c.destination);
            ADD_FAILURE() << c.destination << ": replaced";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::file_exists) << c.destination;
        }
    }
    // A refused move must change neither side: "pack" keeps its first content and the staging
    // folder still holds the newer one.
    EXPECT_EQ(readTestFile(folder.path() / "pack/manifest.json"), "new");
    EXPECT_EQ(readTestFile(staging / "manifest.json"), "newer");
    EXPECT_EQ(readTestFile(folder.path() / "take-001.mov"), "take");
    EXPECT_EQ(readTestFile(folder.path() / "other.mov"), "other");
    EXPECT_TRUE(fs::is_empty(folder.path() / "empty"));

    // The destination is free here, so the error comes from the missing source.
    EXPECT_THROW(ProjectPackageStore::moveItemWithoutReplacing(folder.path() / "missing", folder.path() / "x"),
                 fs::filesystem_error);
}

// --- What is saved opens again -------------------------------------------------

namespace {

// A recipe of `count` ingredients, each as a cook types it, with `versions`
// saved copies of it in the history.
ProductionProject projectWithIngredients(std::size_t count, std::size_t versions) {
    // The ingredients are added to a sample project that already holds a step and a take. Their
    // numbered names make them distinct.
    ProductionProject project = sampleProject();
    for (std::size_t i = 0; i < count; ++i) {
        Ingredient ingredient;
        ingredient.id = Uuid::random();
        ingredient.originalText = "2 cups flour, sifted " + std::to_string(i);
        ingredient.quantity = Rational{2, 1};
        ingredient.unit = Text("cup");
        ingredient.name = "flour " + std::to_string(i);
        ingredient.preparation = Text("sifted");
        ingredient.confidence = ParseConfidence::exact;
        project.recipe.ingredients.push_back(ingredient);
    }
    for (std::size_t v = 0; v < versions; ++v) {
        // Each version stores the whole recipe, so ingredients are written versions + 1 times:
        // 10,000 ingredients with 8 versions come to 90,000 ingredient objects in one manifest.
        project.recipeVersions.push_back(RecipeVersionSnapshot{Uuid::random(), Date{733000000.0 + double(v)},
                                                               Text("Version " + std::to_string(v + 1)), std::nullopt,
                                                               project.recipe});
    }
    return project;
}

}  // namespace

// Ties the limit on saving to the limit on loading. A project that loading would refuse for its
// size must be refused by save, before the previous manifest is touched.
TEST(ProjectPackageStoreManifest, WhatIsSavedOpensAgainAndWhatCouldNotIsRefusedBeforeWriting) {
    TestFolder folder;
    fs::path package = folder.path() / "big.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    struct Case {
        std::size_t ingredients, versions;
        bool fits;
    };
    const Case cases[] = {
        {1'000, 8, true},
        // Ten thousand ingredients and eight saved versions: over two million
        // values, more than a project file may hold.
        {10'000, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ingredients) + " ingredients, " + std::to_string(c.versions) + " versions");
        // Read inside the loop because a successful case replaces the manifest, so the text to
        // preserve differs from case to case.
        std::string before = readTestFile(package / "project.json");
        ProductionProject project = projectWithIngredients(c.ingredients, c.versions);
        if (c.fits) {
            ProjectPackageStore::save(project, package);
            EXPECT_EQ(ProjectPackageStore::load(package), project);
            continue;
        }
        try {
            ProjectPackageStore::save(project, package);
            ADD_FAILURE() << "saved a project that cannot be opened again";
        } catch (const ProjectPackageError& error) {
            EXPECT_EQ(error.kind(), ProjectPackageErrorKind::tooLargeToSave);
            // rfind with start position 0 can only match at the very beginning, so this tests the
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(std::string(error.what()).rfind("The project is too large to save: ", 0), 0u) << error.what();
        }
        // Nothing was written: the previous manifest, no temporary file.
        EXPECT_EQ(readTestFile(package / "project.json"), before);
        for (const auto& entry : fs::directory_iterator(package)) {
            // Temporary files of an atomic write start with a dot, as in
            // ".project.json.tmp-AbC123", while the package's own entries do not.
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
        EXPECT_NO_THROW(ProjectPackageStore::load(package));
    }
}

// A manifest that cannot be decoded is sorted into newer version, damaged or too large, so that
// the user can be told which is likely. The sorting looks at the content and must not change the
// file.
TEST(ProjectPackageStoreManifest, AManifestThatDoesNotDecodeSaysWhatItMostLikelyIs) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    const json::Value good = json::parse(readTestFile(package / "project.json"));
    // Applies one edit to a fresh copy of the good manifest, so the cases do not build on each
    // other.
    auto edited = [&](const std::function<void(json::Value&)>& edit) {
        json::Value document = good;
        edit(document);
        return json::dump(document);
    };
    std::string manyValues = "[";
    // The loop writes documentValues + 1 zeros and the closing text adds one more, so the array is
    // over the limit by two elements. The final zero also avoids a trailing comma, which would
    // make the text invalid JSON.
    for (std::size_t i = 0; i <= limits::documentValues; ++i) manyValues += "0,";
    manyValues += "0]";

    struct Case {
        const char* name;
        std::string text;
        ProjectDocumentProblem problem;
        std::string schemaVersion;
    };
    // A version number above the supported one means a newer program and is reported as text, so
    // 1.5 stays "1.5". Unknown names in known fields also suggest a newer version, though without
    // a number to show. Wrong types, missing keys, a version of 0.5 and text that is cut off count
    // as damage.
    const Case cases[] = {
        {"schema version 1.5", edited([](json::Value& d) { d["schemaVersion"] = 1.5; }),
         ProjectDocumentProblem::newerVersion, "1.5"},
        {"schema version 2 in another layout", edited([](json::Value& d) {
             d["schemaVersion"] = 2;
             // Without the recipe the document cannot decode, so version 2 is reported here
             // through the document error. A complete document with version 2 gives the
             // unsupported-version error instead.
             d.erase("recipe");
         }),
         ProjectDocumentProblem::newerVersion, "2"},
        {"a shot purpose this version does not know",
         edited([](json::Value& d) { d["shotPlan"]["shots"][0]["purpose"] = "teaser"; }),
         ProjectDocumentProblem::newerVersion, ""},
        {"an aspect this version does not know",
         edited([](json::Value& d) { d["exportSettings"]["videoAspects"][0] = "21:9"; }),
         ProjectDocumentProblem::newerVersion, ""},
        {"a recipe of the wrong kind", edited([](json::Value& d) { d["recipe"] = 5; }), ProjectDocumentProblem::damaged,
         ""},
        {"a missing recipe", edited([](json::Value& d) { d.erase("recipe"); }), ProjectDocumentProblem::damaged, ""},
        {"schema version 0.5", edited([](json::Value& d) { d["schemaVersion"] = 0.5; }),
         ProjectDocumentProblem::damaged, ""},
        {"no schema version at all", edited([](json::Value& d) { d.erase("schemaVersion"); }),
         ProjectDocumentProblem::damaged, ""},
        {"cut off", good.dump().substr(0, 40), ProjectDocumentProblem::damaged, ""},
        {"not an object", "[1, 2]", ProjectDocumentProblem::damaged, ""},
        {"more values than a project file may hold", manyValues, ProjectDocumentProblem::tooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(package / "project.json", c.text);
        try {
            ProjectPackageStore::load(package);
            ADD_FAILURE() << "loaded";
        } catch (const ProjectDocumentError& error) {
            EXPECT_EQ(error.problem(), c.problem);
            EXPECT_EQ(error.schemaVersion(), c.schemaVersion);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        // The file must be unchanged even when it was judged damaged, so that a newer program or a
        // repair can still use it.
        EXPECT_EQ(readTestFile(package / "project.json"), c.text);
    }
}

// --- Cleaning up after killed writers and imports ---------------------------------

TEST(ProjectPackageStoreCleanup, StaleImportCopiesGoFromEveryFolderUnlessARunningImportOwnsThem) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    fs::path outside = folder.path() / "outside";
    // Three generated names with different roles: two for copies left behind, and one for a copy
    // that a running import still owns.
    std::string copy = ProjectPackageStore::importCopyName(".mov");
    std::string other = ProjectPackageStore::importCopyName("");
    std::string owned = ProjectPackageStore::importCopyName(".m4a");
    // The search must reach the whole package at any depth, including its top folder and folders
    // that are not part of the standard layout.
    const std::vector<std::string> gone = {
        "media/originals/step-001-hook/" + copy,
        "media/originals/step-001-hook/" + other,
        "media/audio/music/" + copy,
        copy,
        "a/b/c/d/e/f/" + copy,
    };
    // These must stay, each for its own reason: the first is claimed, the second is a take, and
    // the last two start like a copy but have no valid UUID after the prefix.
    const std::vector<std::string> kept = {
        "media/audio/" + owned,                        // a running import's copy
        "media/originals/step-001-hook/take-001.mov",  // an ordinary take
        "media/.importing-not-a-uuid.mov",             // not an import's name
        "media/originals/.importing-",
    };
    for (const std::string& file : gone) writeTestFile(package / file, "copy");
    for (const std::string& file : kept) writeTestFile(package / file, "kept");
    // A link out of the package is not followed, and a link named like a
    // copy is not a copy.
    writeTestFile(outside / copy, "outside");
    // A copy with a matching name lies behind this link. It would be deleted if the search went
    // through linked folders.
    fs::create_directory_symlink(outside, package / "media/linked");
    fs::create_symlink(outside / copy, package / "media" / other);

    {
        // The claim marks the file as in use for as long as this object lives. The load must
        // therefore run inside this block, and the block's end gives up the claim.
        TemporaryFileClaim claim(package / "media/audio" / owned);
        // Loading alone triggers the cleanup; no separate call is made here.
        ProjectPackageStore::load(package);
        // symlink_status looks at the entry itself and does not follow links, so a remaining link
        // could not pass for a deleted file.
        for (const std::string& file : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(package / file))) << file;
        for (const std::string& file : kept) EXPECT_TRUE(fs::exists(package / file)) << file;
        EXPECT_EQ(readTestFile(outside / copy), "outside");
        EXPECT_TRUE(fs::is_symlink(package / "media" / other));
    }
    // Once its import is over, the copy is abandoned like the others.
    EXPECT_EQ(ProjectPackageStore::removeStaleTemporaryFiles(package), 1u);
    // The count of 1 above is this file alone. The link named like a copy is neither removed nor
    // counted.
    EXPECT_FALSE(fs::exists(package / "media/audio" / owned));
}

TEST(ProjectPackageStoreCleanup, InterruptedAtomicWritesGoFromEveryFolderOnceTheyAreOld) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    // The time is passed in, so the test can move past the age limit without waiting or changing
    // file times.
    auto now = fs::file_time_type::clock::now();
    const std::vector<std::string> files = {".project.json.tmp-AbC123",
                                            "media/originals/step-001-hook/.a.json.tmp-XyZ789",
                                            "media/audio/licences/deep/.r.json.tmp-000000"};
    // Unlike import copies, which go at once when unclaimed, these names are judged by age.
    for (const std::string& file : files) writeTestFile(package / file, "partial");
    // A writer still alive touches its file far more often than the age rule.
    EXPECT_EQ(ProjectPackageStore::removeStaleTemporaryFiles(package, now), 0u);
    for (const std::string& file : files) EXPECT_TRUE(fs::exists(package / file)) << file;
    // One second beyond the age limit, all three files are removed, and the return value is the
    // number of files deleted.
    EXPECT_EQ(
        ProjectPackageStore::removeStaleTemporaryFiles(package, now + staleTemporaryFileAge + std::chrono::seconds(1)),
        files.size());
    for (const std::string& file : files) EXPECT_FALSE(fs::exists(package / file)) << file;
}

TEST(ProjectPackageStoreCleanup, ImportCopyNames) {
    std::string name = ProjectPackageStore::importCopyName(".mov");
    // The name is the 11-character prefix, the 36 characters of a UUID and the 4 of ".mov", 51 in
    // all. The UUID makes two calls give different names.
    EXPECT_EQ(name.size(), std::string(".importing-").size() + 36 + 4);
    EXPECT_NE(name, ProjectPackageStore::importCopyName(".mov"));
    struct Case {
        std::string name;
        bool isCopy;
    };
    // After the prefix there must be a whole UUID, then either nothing or an extension that starts
    // with a dot. A bare "x" after the UUID, a UUID short by one character or a missing leading
    // dot disqualifies the name, as does the form used by atomic writes.
    const Case cases[] = {
        {name, true},
        {ProjectPackageStore::importCopyName(""), true},
        {".importing-" + Uuid::random().toString(), true},
        {".importing-" + Uuid::random().toString() + "x", false},
        {".importing-" + Uuid::random().toString().substr(1) + ".mov", false},
        {"importing-" + Uuid::random().toString() + ".mov", false},
        {".importing-", false},
        {".project.json.tmp-AbC123", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ProjectPackageStore::isImportCopyName(c.name), c.isCopy) << c.name;
}

TEST(ProjectPackageStore, CreatingFoldersInsideSaysWhichItMade) {
    TestFolder folder;
    fs::path package = folder.path() / "pie.ovenquill";
    ProjectPackageStore::create(package, sampleProject());
    // Only folders that were really created are returned, parents before children.
    // "media/originals" came from create and is left out. A caller can thus undo its own folders,
    // in reverse order, without touching older ones; repeating the call for a folder that now
    // exists returns an empty list.
    EXPECT_EQ(ProjectPackageStore::createFoldersInside(package / "media/originals/step-001-hook/x", package),
              (std::vector<fs::path>{package / "media/originals/step-001-hook",
                                     package / "media/originals/step-001-hook/x"}));
    EXPECT_EQ(ProjectPackageStore::createFoldersInside(package / "media/originals/step-001-hook", package),
              std::vector<fs::path>{});
}

/*
 * Writes real recipe packages and stored settings to a temporary place, builds a studio model on
 * them and checks what its library shows, stores and skips. Most tests follow one path: prepare
 * packages and lists, make the model, act through the library or the session, then compare the
 * entries in memory with the stored lists and the files. The stored lists are read when the
 * library is rebuilt, so a test that changes packages or lists behind the model's back has to
 * refresh and wait before the library shows it. The last tests cover rebuilds that overlap with
 * other work.
 */
#include "StudioModelTestSupport.h"

#include "OvenquillExport/ExportCompletionStatus.h"

#include <QUrl>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;

namespace {

// Returns the first entry with this title, or null when there is none. The pointer goes into the
// given vector, so it is good only until that list changes.
const RecipeLibraryEntry* entryTitled(const std::vector<RecipeLibraryEntry>& entries, const std::string& title) {
    for (const auto& entry : entries) {
        if (entry.project.recipe.title == Text(title)) return &entry;
    }
    return nullptr;
}

// Changes just the version and writes the rest of the document back, so the version is the one
// reason left for the package not to load.
void setSchemaVersion(const fs::path& package, int version) {
    json::Value doc = json::parse(readTestFile(package / "project.json"));
    doc["schemaVersion"] = version;
    writeTestFile(package / "project.json", json::dump(doc));
}

}  // namespace

TEST_F(StudioModelTest, LibraryListsRecentThenFolderPackagesAndRewritesTheRecentList) {
    fs::path recipes = projectsFolder / "Recipes";
    // Lies outside the projects folder, so only the stored recent list can lead to it.
    fs::path recent = writePackage(root.path() / "outside", "Recent.ovenquill", "Recent");
    writePackage(recipes, "beta.ovenquill", "beta");
    writePackage(recipes, "Alpha.ovenquill", "Alpha");
    writePackage(recipes, "Cake.OVENQUILL", "Cake");
    // This package, the nested one and the text file must all stay out of the library: a name
    // starting with a dot, a folder one level too deep, and something that is no package.
    writePackage(recipes, ".hidden.ovenquill", "Hidden");
    fs::create_directories(recipes / "deeper");
    writePackage(recipes / "deeper", "Nested.ovenquill", "Nested");
    writePackage(projectsFolder, "Loose.ovenquill", "Loose");
    writeTestFile(recipes / "notes.txt", "not a package");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    storeList(StudioModel::recentProjectsKey, {recent.string()});

    auto model = makeModel();
    // The recent package comes first although its title would sort after the others. The rest
    // ignore case, since a plain byte order would put "beta" behind "Cake". The extension is
    // matched without regard to case too, or Cake would be missing.
    EXPECT_EQ(titles(model->library().libraryEntries()),
              (std::vector<std::string>{"Recent", "Alpha", "beta", "Cake", "Loose"}));
    std::vector<std::string> paths;
    for (const auto& entry : model->library().libraryEntries()) paths.push_back(entry.url.string());
    // The rebuild stores the order it shows, including packages found only by scanning the
    // folders.
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), paths);
    EXPECT_TRUE(model->library().librarySkippedItems().empty());

    // A package copied in later joins the end of the list.
    writePackage(recipes, "Zucchini.ovenquill", "Zucchini");
    refreshLibraryAndWait(*model);
    EXPECT_EQ(titles(model->library().libraryEntries()).back(), "Zucchini");
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey).back(), (recipes / "Zucchini.ovenquill").string());
}

// Recent and archived lists are treated differently. A recent package that does not load is
// dropped from its list, while an archived one keeps its place, so that a damaged file does not
// quietly lose its archived state.
TEST_F(StudioModelTest, LibraryPrunesVanishedAndUnloadablePackagesAndSaysWhatItSkipped) {
    fs::path keep = writePackage(root.path(), "Keep.ovenquill", "Keep");
    fs::path gone = writePackage(root.path(), "Gone.ovenquill", "Gone");
    fs::path future = writePackage(root.path(), "Future.ovenquill", "Future");
    fs::path broken = writePackage(root.path(), "Broken.ovenquill", "Broken");
    fs::path archivedGone = writePackage(root.path(), "ArchivedGone.ovenquill", "Archived Gone");
    fs::path archivedBroken = writePackage(root.path(), "ArchivedBroken.ovenquill", "Archived Broken");
    setSchemaVersion(future, 2);
    // The closing brace is missing, so this is not valid JSON. The archived package below fails in
    // another way: "[]" parses, but it is an array and not a project object.
    writeTestFile(broken / "project.json", "{\"schemaVersion\": 1");
    writeTestFile(archivedBroken / "project.json", "[]");
    storeList(StudioModel::recentProjectsKey, {keep.string(), gone.string(), future.string(), broken.string()});
    storeList(StudioModel::archivedProjectPathsKey, {archivedGone.string(), archivedBroken.string()});
    // The packages are removed after their paths were stored, which leaves list entries that point
    // at nothing.
    fs::remove_all(gone);
    fs::remove_all(archivedGone);

    auto model = makeModel();
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Keep"});
    EXPECT_TRUE(model->library().archivedLibraryEntries().empty());
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{keep.string()});
    // A package that exists but does not load stays archived; a vanished one leaves.
    EXPECT_EQ(storedList(StudioModel::archivedProjectPathsKey), std::vector<std::string>{archivedBroken.string()});

    // Collected into a set because the order of skipped items is not part of the test. The two
    // vanished packages must not appear: they leave without a notice.
    std::set<std::string> skipped;
    for (const auto& item : model->library().librarySkippedItems()) skipped.insert(item.path);
    EXPECT_EQ(skipped, (std::set<std::string>{future.string(), broken.string(), archivedBroken.string()}));
    for (const auto& item : model->library().librarySkippedItems()) {
        if (item.path == future.string()) {
            EXPECT_EQ(item.reason,
                      "Project schema version 2 is not supported by this app. It was made by a newer version of "
                      "Brasswick Studio.");
        }
    }
}

TEST_F(StudioModelTest, LibraryWithAVanishedProjectsFolderOrDamagedListsStillListsWhatItCan) {
    fs::path keep = writePackage(root.path(), "Keep.ovenquill", "Keep");
    storeString(StudioModel::projectsFolderKey, (root.path() / "removed").string());
    // One usable path, one relative path and one empty string. Only the first may survive.
    storeList(StudioModel::recentProjectsKey, {keep.string(), "relative/Thing.ovenquill", ""});
    {
        // The inner block destroys the settings object, which writes its value to the file before
        // the model reads it. A size is stored where a list of paths belongs.
        QSettings raw(env.settingsFile, QSettings::IniFormat);
        raw.setValue(QString::fromUtf8(StudioModel::hiddenProjectPathsKey.data()), QVariant(QSize(3, 4)));
    }
    auto model = makeModel();
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Keep"});
    std::vector<std::string> reasons;
    for (const auto& item : model->library().librarySkippedItems()) reasons.push_back(item.path + ": " + item.reason);
    EXPECT_NE(std::find(reasons.begin(), reasons.end(),
                        (root.path() / "removed").string() + ": The projects folder no longer exists."),
              reasons.end());
    // Four things are wrong here: the missing folder, the relative path, the empty path and the
    // hidden list of the wrong type.
    EXPECT_EQ(reasons.size(), 4u) << ::testing::PrintToString(reasons);
    // The damaged recent list is replaced by what is shown.
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{keep.string()});
}

// The numbers 100 to 300 order the packages in time. B and D tie at 300 and come out as B, D
// although they were stored with D first, so ties do not depend on the stored order. C with 200
// and A with 100 follow.
TEST_F(StudioModelTest, ArchivedEntriesAreNewestFirstAndStoredSortedByPath) {
    fs::path a = writePackage(root.path(), "a.ovenquill", "A", 100);
    fs::path b = writePackage(root.path(), "b.ovenquill", "B", 300);
    fs::path c = writePackage(root.path(), "c.ovenquill", "C", 200);
    fs::path d = writePackage(root.path(), "d.ovenquill", "D", 300);
    storeList(StudioModel::archivedProjectPathsKey, {d.string(), c.string(), a.string(), b.string()});
    // Archived and hidden: listed among the archived entries.
    storeList(StudioModel::hiddenProjectPathsKey, {c.string()});
    auto model = makeModel();
    EXPECT_EQ(titles(model->library().archivedLibraryEntries()), (std::vector<std::string>{"B", "D", "C", "A"}));
    EXPECT_EQ(storedList(StudioModel::archivedProjectPathsKey),
              (std::vector<std::string>{a.string(), b.string(), c.string(), d.string()}));
    EXPECT_TRUE(model->library().libraryEntries().empty());

    // Restoring makes it active, un-hides it and shows the library page.
    model->navigation().setSelection(Workspace::home);
    model->library().restoreArchivedLibraryEntry(*entryTitled(model->library().archivedLibraryEntries(), "C"));
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"C"});
    EXPECT_TRUE(storedList(StudioModel::hiddenProjectPathsKey).empty());
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{c.string()});
    EXPECT_EQ(model->statusMessage(), "Restored C to active projects.");
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    // Restoring only lists the project again; it does not open it.
    EXPECT_FALSE(model->session().projectURL());
}

// The limit of 40 applies when a project is remembered on opening, not when the library is
// rebuilt, so the stored list can grow past it and shrink again.
TEST_F(StudioModelTest, MoreThanFortyActiveProjects) {
    std::vector<std::string> paths;
    for (int i = 0; i < 45; ++i) {
        char name[32];
        // Two digits keep the order by name equal to the order by number, so paths[i] is also the
        // i-th package listed.
        std::snprintf(name, sizeof name, "p%02d.ovenquill", i);
        paths.push_back(writePackage(projectsFolder / "Recipes", name, name).string());
    }
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    auto model = makeModel();
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey).size(), 45u);
    fs::path extra = writePackage(root.path(), "Extra.ovenquill", "Extra");
    model->session().openProject(extra);
    std::vector<std::string> recent = storedList(StudioModel::recentProjectsKey);
    // Remembering cuts the list to 40 and rescans nothing: the library
    // keeps every package, the opened one first.
    ASSERT_EQ(recent.size(), 40u);
    EXPECT_EQ(recent[0], extra.string());
    // The opened package takes place 0 and pushes the others back by one, so recent[39] is
    // paths[38]. paths[39] to paths[44] fall off the stored list.
    EXPECT_EQ(recent[39], paths[38]);
    const auto& entries = model->library().libraryEntries();
    ASSERT_EQ(entries.size(), 46u);
    EXPECT_EQ(entries[0].url, extra);
    EXPECT_EQ(entries[45].url.string(), paths[44]);
    // A rebuild adds the folder's packages back at the list's end.
    refreshLibraryAndWait(*model);
    recent = storedList(StudioModel::recentProjectsKey);
    ASSERT_EQ(recent.size(), 46u);
    // The six packages that were cut return behind the 40 kept ones: paths[39] at place 40 up to
    // paths[44] at place 45.
    EXPECT_EQ(recent[40], paths[39]);
    EXPECT_EQ(recent[45], paths[44]);
}

TEST_F(StudioModelTest, ArchivingTheOpenProjectWritesItsEditsThenShowsTheLibrary) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Focaccia", projectsFolder));
    fs::path package = *model->session().projectURL();
    // A copy taken before the edit, so it still carries the title "Focaccia". That is why the
    // status message names the old title while the archived list shows the new one.
    RecipeLibraryEntry entry = model->library().libraryEntries().front();
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Rosemary Focaccia"; });
    // Leaves a write pending. Archiving has to save the edit and cancel the timer, or the autosave
    // would fire after the project was closed.
    model->session().scheduleAutosave();
    // Hidden beforehand, to show that archiving also takes the path off the hidden list.
    storeList(StudioModel::hiddenProjectPathsKey, {package.string()});

    model->library().archiveLibraryEntry(entry);
    EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, Text("Rosemary Focaccia"));
    EXPECT_FALSE(model->session().projectURL());
    // Closing leaves a blank project in the session, not the old one without its address.
    EXPECT_EQ(model->session().project().recipe.title, Text("Untitled Recipe"));
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(model->statusMessage(), "Archived Focaccia. Its recipe, recordings and edits remain safely in place.");
    EXPECT_TRUE(model->library().libraryEntries().empty());
    EXPECT_EQ(titles(model->library().archivedLibraryEntries()), std::vector<std::string>{"Rosemary Focaccia"});
    EXPECT_TRUE(storedList(StudioModel::recentProjectsKey).empty());
    EXPECT_TRUE(storedList(StudioModel::hiddenProjectPathsKey).empty());

    // An archived project cannot be opened.
    model->session().openProject(package);
    EXPECT_FALSE(model->session().projectURL());
    EXPECT_EQ(model->statusMessage(), "This project is archived. Restore it from the Recipe Library before editing.");
}

TEST_F(StudioModelTest, ArchivingStopsWhenTheOpenProjectsEditsCannotBeWritten) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Gnocchi", projectsFolder));
    fs::path package = *model->session().projectURL();
    RecipeLibraryEntry entry = model->library().libraryEntries().front();
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Potato Gnocchi"; });
    // Moves the package aside and puts a plain file at its path. Nothing can be written beneath a
    // file, so saving must fail. No autosave is scheduled: the unsaved edit alone has to make
    // archiving try the write.
    fs::rename(package, root.path() / "aside");
    writeTestFile(package, "a file now");

    model->library().archiveLibraryEntry(entry);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    // The write comes before any change to the lists or the session. When it fails, the project
    // stays open with its edit in memory and nothing is archived.
    EXPECT_EQ(model->session().projectURL(), package);
    EXPECT_EQ(model->session().project().recipe.title, Text("Potato Gnocchi"));
    EXPECT_TRUE(storedList(StudioModel::archivedProjectPathsKey).empty());
}

TEST_F(StudioModelTest, RemovingHidesWithoutTouchingFilesAndSavingBringsItBack) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Ramen", projectsFolder));
    fs::path package = *model->session().projectURL();
    model->library().removeLibraryEntry(model->library().libraryEntries().front());
    EXPECT_EQ(model->statusMessage(), "Removed Ramen from the library. Its project files were not changed.");
    EXPECT_TRUE(model->library().libraryEntries().empty());
    EXPECT_EQ(storedList(StudioModel::hiddenProjectPathsKey), std::vector<std::string>{package.string()});
    EXPECT_TRUE(fs::exists(package / "project.json"));
    // Removal affects only the listing. The project stays open, which is what lets the save below
    // bring it back.
    EXPECT_EQ(model->session().projectURL(), package);

    model->session().save(false);
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Ramen"});
    EXPECT_TRUE(storedList(StudioModel::hiddenProjectPathsKey).empty());
}

TEST_F(StudioModelTest, MovingToTheTrash) {
    fs::path other = writePackage(root.path(), "Other.ovenquill", "Other");
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Curry", projectsFolder));
    fs::path package = *model->session().projectURL();
    // Opens another project so that Curry is not the open one; the move must leave this session
    // alone.
    model->session().openProject(other);
    // Written straight to the settings, so the model knows nothing of it until the refresh on the
    // next line.
    storeList(StudioModel::archivedProjectPathsKey, {package.string()});
    refreshLibraryAndWait(*model);
    const RecipeLibraryEntry* curry = entryTitled(model->library().archivedLibraryEntries(), "Curry");
    ASSERT_TRUE(curry);

    // A refused move changes nothing.
    fileManager->refuseTrash = true;
    model->library().moveLibraryEntryToTrash(*curry);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(model->errorMessage(), "“curry.ovenquill” could not be moved to the Trash.");
    EXPECT_EQ(model->library().archivedLibraryEntries().size(), 1u);

    fileManager->refuseTrash = false;
    // Looked up again and not taken from curry, because that pointer is good only as long as the
    // model has not replaced its list.
    model->library().moveLibraryEntryToTrash(*entryTitled(model->library().archivedLibraryEntries(), "Curry"));
    EXPECT_EQ(model->statusMessage(), "Moved Curry to the Trash. It can be restored from File Manager.");
    EXPECT_FALSE(fs::exists(package));
    EXPECT_TRUE(model->library().archivedLibraryEntries().empty());
    EXPECT_TRUE(storedList(StudioModel::archivedProjectPathsKey).empty());
    EXPECT_EQ(model->session().projectURL(), other);
}

// For the open project the order matters: write the pending edit, move the package, and only then
// close the project and update the lists. A refused move therefore has to leave it open.
TEST_F(StudioModelTest, MovingTheOpenProjectToTheTrash) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Tagine", projectsFolder));
    fs::path package = *model->session().projectURL();
    // A copy, because it is used for two attempts and the list it comes from is emptied by the
    // second.
    RecipeLibraryEntry entry = model->library().libraryEntries().front();
    model->session().mutateProject([](ProductionProject& p) { p.recipe.summary = Text("Slow and sweet."); });
    model->session().scheduleAutosave();

    fileManager->refuseTrash = true;
    model->library().moveLibraryEntryToTrash(entry);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(model->session().projectURL(), package);

    fileManager->refuseTrash = false;
    model->library().moveLibraryEntryToTrash(entry);
    EXPECT_FALSE(model->session().projectURL());
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_TRUE(model->library().libraryEntries().empty());
    EXPECT_TRUE(storedList(StudioModel::recentProjectsKey).empty());
    // The pending edit went into the package before it was moved.
    EXPECT_EQ(ProjectPackageStore::load(root.path() / "Trash" / "tagine.ovenquill").recipe.summary,
              Text("Slow and sweet."));
}

TEST_F(StudioModelTest, MarkingPublished) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Pho", projectsFolder));
    fs::path package = *model->session().projectURL();
    EXPECT_FALSE(model->library().libraryEntries().front().hasPublishedExport);

    model->library().setLibraryPublished(true, model->library().libraryEntries().front());
    EXPECT_EQ(model->statusMessage(), "Marked Pho as published.");
    EXPECT_TRUE(model->library().libraryEntries().front().hasPublishedExport);

    // A completed video export does not override a manual "unpublished".
    ExportManifest manifest;
    manifest.exportID = Uuid::random();
    // The manifest names the open project, so the completed export counts for this package and
    // would mark it as published if nothing had been set by hand.
    manifest.projectID = model->session().project().identity.id;
    manifest.files = {{"video-9x16.mp4", ExportArtifactKind::video, "video/mp4", 10, std::string(64, 'a'),
                       VideoAspect::vertical9x16}};
    ExportCompletionStatus::record(manifest, package);
    model->library().setLibraryPublished(false, model->library().libraryEntries().front());
    EXPECT_EQ(model->statusMessage(), "Marked Pho as unpublished.");
    EXPECT_FALSE(model->library().libraryEntries().front().hasPublishedExport);

    // A marker that cannot be written changes nothing.
    RecipeLibraryEntry entry = model->library().libraryEntries().front();
    entry.url = root.path() / "missing.ovenquill";
    model->library().setLibraryPublished(true, entry);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->library().libraryEntries().front().hasPublishedExport);
}

TEST_F(StudioModelTest, LibraryNoticesChangedPackagesOnDisk) {
    fs::path package = writePackage(root.path(), "Soup.ovenquill", "Soup");
    storeList(StudioModel::recentProjectsKey, {package.string()});
    auto model = makeModel();
    ASSERT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Soup"});

    // Changes the package through the stores and not through the model, as another program might.
    // The rebuild has to read the title and the published marker again and may not reuse what it
    // already holds.
    ProductionProject changed = ProjectPackageStore::load(package);
    changed.recipe.title = "Pea Soup";
    ProjectPackageStore::save(changed, package);
    ExportCompletionStatus::setPublished(true, changed.identity.id, package);
    refreshLibraryAndWait(*model);
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Pea Soup"});
    EXPECT_TRUE(model->library().libraryEntries().front().hasPublishedExport);

    // Valid JSON without the contents of a project. The package still exists but no longer loads,
    // so the entry goes away.
    writeTestFile(package / "project.json", "{}");
    refreshLibraryAndWait(*model);
    EXPECT_TRUE(model->library().libraryEntries().empty());
}

TEST_F(StudioModelTest, CardPictures) {
    fs::path package = writePackage(root.path(), "Tart.ovenquill", "Tart");
    // Built by hand and never added to the library: the picture is chosen from the entry and the
    // files in its package alone.
    RecipeLibraryEntry entry{package, ProjectPackageStore::load(package), false};
    auto model = makeModel();
    // A reference into the entry, so each change below counts for the next call without building
    // the entry again.
    Recipe& recipe = entry.project.recipe;
    InstructionStep first, second;
    first.id = Uuid::random();
    second.id = Uuid::random();
    second.imageRelativePath = Text("media/method-images/second.jpg");
    recipe.instructionSections[0].steps = {first, second};
    writeTestFile(package / "media/method-images/second.jpg", "jpg");
    writeTestFile(package / "media/recipe-images/hero.jpg", "jpg");
    writeTestFile(root.path() / "local photo.jpg", "jpg");
    QString localURL =
        QUrl::fromLocalFile(QString::fromStdString((root.path() / "local photo.jpg").string())).toString();

    // A web address only, and a first step photo missing although a later step has one.
    recipe.imageURLs = {*Url::parse("https://example.com/tart.jpg")};
    first.imageRelativePath = Text("media/method-images/first.jpg");
    // The recipe holds copies of the steps, so a changed step has to be assigned again.
    recipe.instructionSections[0].steps = {first, second};
    // Two fallbacks are ruled out: the web address is not returned, and the second step's photo,
    // which does exist, does not stand in for the first step's missing one.
    EXPECT_FALSE(model->library().libraryImageURL(entry));

    // The first step photo once it exists.
    writeTestFile(package / "media/method-images/first.jpg", "jpg");
    EXPECT_EQ(model->library().libraryImageURL(entry), package / "media/method-images/first.jpg");

    // A file address outside the package is never read, however the
    // project document names it.
    recipe.imageURLs = {*Url::parse(localURL.toStdString())};
    EXPECT_EQ(model->library().libraryImageURL(entry), package / "media/method-images/first.jpg");

    // The finished-dish photo before everything; a missing or unsafe one falls through.
    recipe.featuredImage = RecipeImageAsset(Text("media/recipe-images/hero.jpg"), 0.5, 0.5, 1);
    EXPECT_EQ(model->library().libraryImageURL(entry), package / "media/recipe-images/hero.jpg");
    // The path climbs out of the package with "..", so it is passed over and the step photo is
    // used again.
    recipe.featuredImage = RecipeImageAsset(Text("../../local photo.jpg"), 0.5, 0.5, 1);
    EXPECT_EQ(model->library().libraryImageURL(entry), package / "media/method-images/first.jpg");
    // The link's own path lies inside the package but its target does not. Comparing path text
    // would accept it, so the links have to be followed before deciding.
    fs::create_symlink(root.path() / "local photo.jpg", package / "media/recipe-images/linked.jpg");
    recipe.featuredImage = RecipeImageAsset(Text("media/recipe-images/linked.jpg"), 0.5, 0.5, 1);
    EXPECT_EQ(model->library().libraryImageURL(entry), package / "media/method-images/first.jpg");
}

namespace ovenquill {

// --- Rebuilding off the main thread -------------------------------------------

TEST_F(StudioModelTest, StartUpDoesNotWaitForTheLibrary) {
    writePackage(projectsFolder / "Recipes", "Soup.ovenquill", "Soup");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    // Constructed directly and not with makeModel(), because the other tests find the library
    // already filled after that call and the state before the rebuild would be missed.
    StudioModel model(env);
    // The model is ready at once; its library arrives from a job.
    EXPECT_TRUE(model.library().isRefreshingLibrary());
    EXPECT_TRUE(model.isBusy());
    // The package is on disk already, but its entry can only arrive once the event loop runs in
    // waitForLibrary().
    EXPECT_TRUE(model.library().libraryEntries().empty());
    waitForLibrary(model);
    EXPECT_EQ(titles(model.library().libraryEntries()), std::vector<std::string>{"Soup"});
    EXPECT_FALSE(model.isBusy());
}

TEST_F(StudioModelTest, TheNewestRebuildWins) {
    writePackage(projectsFolder / "Recipes", "Soup.ovenquill", "Soup");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    auto model = makeModel();
    // Added after the first library was built, so only a later rebuild can find it.
    writePackage(projectsFolder / "Recipes", "Stew.ovenquill", "Stew");
    StudioJob* first = model->library().refreshLibrary();
    // The spy has to exist before the second refresh, because that call cancels the first job
    // before it returns.
    QSignalSpy firstCancelled(first, &StudioJob::cancelled);
    model->library().refreshLibrary();
    EXPECT_EQ(firstCancelled.count(), 1);
    // The cancelled rebuild has left the job list already, so its late result cannot replace the
    // newer one.
    EXPECT_EQ(model->jobs().size(), 1u);
    waitForLibrary(*model);
    EXPECT_EQ(titles(model->library().libraryEntries()), (std::vector<std::string>{"Soup", "Stew"}));
}

TEST_F(StudioModelTest, WorkDoneDuringARebuildIsNotUndoneByIt) {
    fs::path soup = writePackage(projectsFolder / "Recipes", "Soup.ovenquill", "Soup");
    fs::path stew = writePackage(projectsFolder / "Recipes", "Stew.ovenquill", "Stew");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    auto model = makeModel();
    model->session().openProject(soup);

    // A save while a rebuild runs: the rebuild may have read the old file.
    model->library().refreshLibrary();
    // No event runs between the refresh and the save, so the rebuild's result is certain to arrive
    // after the new title was saved. It must not bring the old title back.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Pea Soup"; });
    ASSERT_TRUE(model->session().save(false));
    // An archive while a rebuild runs: the rebuild starts again.
    model->library().refreshLibrary();
    // The previous entries stay in place while a rebuild runs. Soup was opened and is at the
    // front, which leaves Stew at the back.
    RecipeLibraryEntry stewEntry = model->library().libraryEntries().back();
    ASSERT_EQ(stewEntry.url, stew);
    model->library().archiveLibraryEntry(stewEntry);
    waitForLibrary(*model);

    // A stale rebuild would show itself here as the title "Soup" or as Stew back among the active
    // projects.
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Pea Soup"});
    EXPECT_EQ(titles(model->library().archivedLibraryEntries()), std::vector<std::string>{"Stew"});
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{soup.string()});
}

}  // namespace ovenquill

/*
 * Drives a StudioModel through the life of a project package: creating, opening, saving,
 * autosaving, switching to another project, and choosing or revealing the projects folder. The
 * tests act through session(), library() and navigation(), then compare the project in memory with
 * the copy read back from disk, and look at the status and error texts. Lists and folders that a
 * model should start with are put into the stored settings before makeModel. Failures come from
 * real changes on disk, such as a plain file standing where a package folder was. Autosave is
 * timed by a manual clock, except in one test that waits for the application timer.
 */
#include "StudioModelTestSupport.h"

#include <QSignalSpy>

#include "OvenquillCore/DocumentLimits.h"

#include <map>
#include <set>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;

namespace {

// Loads the package afresh on each call, so comparing the result with the session's project shows
// what was really written, not what the model remembers.
ProductionProject onDisk(const fs::path& package) { return ProjectPackageStore::load(package); }

// Counts the writes of the open project: every save stamps a new
// modification time, and nothing else in these tests changes it.
class SaveCounter {
public:
    // The count starts from the modification time of the project open at this moment, so the
    // counter is built after createProject; otherwise the creation itself could count as a save.
    explicit SaveCounter(StudioModel& model) : model_(model), last_(model.session().project().identity.modifiedAt) {
        QObject::connect(&model.session(), &ProjectSession::projectChanged, &model, [this] {
            Date now = model_.session().project().identity.modifiedAt;
            // A signal that leaves the time alone, as a plain edit does, is not a save. Keeping
            // the new time stops further signals about the same save from counting again.
            if (!(now == last_)) {
                ++count_;
                last_ = now;
            }
        });
    }
    int count() const { return count_; }

private:
    StudioModel& model_;
    Date last_;
    int count_ = 0;
};

// Changes the recipe title alone and then asks for an autosave, since mutateProject by itself
// requests none. The copy in identity.title is left behind on purpose: a save brings it into line,
// which the autosave test checks.
void rename(StudioModel& model, const std::string& title) {
    model.session().mutateProject([&](ProductionProject& p) { p.recipe.title = title; });
    model.session().scheduleAutosave();
}

}  // namespace

// --- Create ----------------------------------------------------------------

TEST_F(StudioModelTest, CreateRefusesBlankAndTakenNames) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Lemon Tart", projectsFolder));
    fs::path first = *model->session().projectURL();

    struct Case {
        const char* name;
        const char* error;
    };
    // The last name differs from "Lemon Tart" in case, spaces and punctuation, yet comes down to
    // the same folder name, lemon-tart.ovenquill. A name is taken when its folder exists, not when
    // the titles match.
    const Case cases[] = {
        {" \n\t ", "Enter a name for the recipe project."},
        {"", "Enter a name for the recipe project."},
        {"  LEMON tart!  ",
         "A recipe project named lemon-tart.ovenquill already exists in this folder. Choose another name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->dismissError();
        // A known status makes a stray change visible. A refused name sets the error and leaves
        // the status alone, unlike a failed write, which also reports "Action failed."
        model->showStatus("Unchanged.");
        EXPECT_FALSE(model->session().createProject(c.name, projectsFolder));
        EXPECT_EQ(model->errorMessage(), c.error);
        EXPECT_EQ(model->statusMessage(), "Unchanged.");
        EXPECT_EQ(model->session().projectURL(), first);
    }
    // The one entry is the first package, so the refused attempts left no folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(projectsFolder / "Recipes"), fs::directory_iterator()), 1);
}

TEST_F(StudioModelTest, CreateOpensTheNewPackage) {
    auto model = makeModel();
    // Set before the creation so that the check further down can show that creating a project
    // leaves this request standing.
    model->navigation().setShouldOpenRecordWorkspace(true);
    ASSERT_TRUE(model->session().createProject("  ???  ", projectsFolder));
    fs::path package = projectsFolder / "Recipes" / "untitled-recipe.ovenquill";
    EXPECT_EQ(model->session().projectURL(), package);
    EXPECT_TRUE(fs::is_regular_file(package / "project.json"));
    EXPECT_EQ(model->session().project().recipe.title, Text("???"));
    EXPECT_EQ(model->session().project().identity.title, Text("???"));
    EXPECT_EQ(model->session().project().recipe.slug, Text("untitled-recipe"));
    // A created project asks for the vertical video only.
    EXPECT_EQ(model->session().project().exportSettings.videoAspects, std::set<VideoAspect>{VideoAspect::vertical9x16});
    EXPECT_EQ(model->session().project().exportSettings.artifacts.size(), 11u);
    EXPECT_EQ(onDisk(package), model->session().project());
    // The first shot of the new plan is selected at once. Calling front() relies on a created
    // project having at least one shot.
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), model->session().project().shotPlan.shots.front().id);
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::editor);
    EXPECT_TRUE(model->navigation().shouldOpenRecordWorkspace());
    EXPECT_EQ(model->statusMessage(), "Created untitled-recipe.ovenquill.");
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{package.string()});
    ASSERT_EQ(model->library().libraryEntries().size(), 1u);
    // Nothing differs from the written copy, so no autosave starts.
    model->session().scheduleAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
}

TEST_F(StudioModelTest, CreateFailureLeavesTheOpenProjectAlone) {
    auto model = makeModel();
    ProductionProject starter = model->session().project();
    // A plain file named Recipes blocks the folder that the new package would go into, so the name
    // is accepted and the creation fails on disk instead.
    writeTestFile(projectsFolder / "Recipes", "not a folder");
    EXPECT_FALSE(model->session().createProject("Soup", projectsFolder));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->session().projectURL());
    // The whole project is compared, so a creation that replaced even part of the starter project
    // before failing would be caught.
    EXPECT_EQ(model->session().project(), starter);
}

// --- Open --------------------------------------------------------------------

TEST_F(StudioModelTest, OpenLoadsThePackageAndShowsTheEditor) {
    // The package lies outside the projects folder, which shows that opening does not depend on
    // where a package is kept.
    fs::path package = writePackage(root.path() / "elsewhere", "Bread.ovenquill", "Bread");
    auto model = makeModel();
    // A notice left from earlier is planted here, because opening a project has to clear it.
    StudioModelTestAccess::setRecordingRecoveryNotices(*model, {RecordingRecoveryNotice{"n", "t", "d", root.path()}});
    // The trailing slash must be dropped: both the project URL and the recent list are expected to
    // hold the plain path. Otherwise one package could be listed under two spellings.
    model->session().openProject(package.string() + "/");
    EXPECT_EQ(model->session().projectURL(), package);
    EXPECT_EQ(model->session().project(), onDisk(package));
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::editor);
    EXPECT_TRUE(model->session().recordingRecoveryNotices().empty());
    EXPECT_EQ(model->statusMessage(), "Opened Bread.ovenquill.");
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey), std::vector<std::string>{package.string()});
    EXPECT_EQ(StudioModelTest::titles(model->library().libraryEntries()), std::vector<std::string>{"Bread"});
    // The recovery runs after the call (a queued call) and leaves the project as it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->statusMessage(), "Opened Bread.ovenquill.");
    EXPECT_EQ(model->session().project(), onDisk(package));
}

TEST_F(StudioModelTest, OpenRefusals) {
    fs::path archived = writePackage(root.path(), "Old.ovenquill", "Old");
    fs::path future = writePackage(root.path(), "Future.ovenquill", "Future");
    {
        // The package is sound apart from its schema version, so the refusal can be put down to
        // the version alone.
        json::Value doc = json::parse(readTestFile(future / "project.json"));
        doc["schemaVersion"] = 2;
        writeTestFile(future / "project.json", json::dump(doc));
    }
    fs::path empty = root.path() / "Empty.ovenquill";
    fs::create_directories(empty);
    fs::path broken = writePackage(root.path(), "Broken.ovenquill", "Broken");
    writeTestFile(broken / "project.json", "{\"schemaVersion\": 1, \"recipe\": ");
    fs::path wrongKind = writePackage(root.path(), "Wrong.ovenquill", "Wrong");
    writeTestFile(wrongKind / "project.json", "[1, 2]");
    // Stored before the model is made. The package itself is sound, and it is this list that makes
    // it archived.
    storeList(StudioModel::archivedProjectPathsKey, {archived.string()});

    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Current", projectsFolder));
    fs::path current = *model->session().projectURL();
    // Taken after the creation, as the baseline for the failures below: a package that could not
    // be opened must not enter the recent list.
    std::vector<std::string> recent = storedList(StudioModel::recentProjectsKey);

    // Starting from home makes the move to the library section visible.
    model->navigation().setSelection(Workspace::home);
    // An archived package is refused with a status and no error, and the user is taken to the
    // library, where it can be restored. The project already open stays open.
    model->session().openProject(archived);
    EXPECT_EQ(model->statusMessage(), "This project is archived. Restore it from the Recipe Library before editing.");
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(model->session().projectURL(), current);

    struct Case {
        fs::path package;
        std::string error;
    };
    // Empty is a folder without project.json, while Gone does not exist at all, and the two get
    // different messages. Broken is JSON cut off in the middle and Wrong is valid JSON with an
    // array at the top; both are reported as damaged.
    const Case cases[] = {
        {future,
         "“Future.ovenquill” could not be opened. Project schema version 2 is not supported by this app. It was made "
         "by a newer version of Brasswick Studio."},
        {empty, "“Empty.ovenquill” could not be opened. The project package is missing project.json."},
        {projectsFolder / "Gone.ovenquill", "“Gone.ovenquill” could not be opened. There is no such project package."},
        // The parser's own words stay in the log.
        {broken, "“Broken.ovenquill” could not be opened. Its project file is damaged."},
        {wrongKind, "“Wrong.ovenquill” could not be opened. Its project file is damaged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.string());
        model->session().openProject(c.package);
        EXPECT_EQ(model->errorMessage(), c.error);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_EQ(model->session().projectURL(), current);
        EXPECT_EQ(model->session().project().recipe.title, Text("Current"));
        EXPECT_EQ(storedList(StudioModel::recentProjectsKey), recent);
    }
}

TEST_F(StudioModelTest, ASaveThatCouldNotBeOpenedAgainIsRefusedAndTheCookIsToldWhy) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Pie", projectsFolder));
    fs::path package = *model->session().projectURL();
    std::string before = readTestFile(package / "project.json");
    // The keywords alone reach the limit on values in a document, so the rest of the project takes
    // the total over it. The edit itself is accepted; the limit is applied when saving.
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.keywords.assign(limits::documentValues, Text("x")); });
    EXPECT_FALSE(model->session().flushAutosave());
    EXPECT_EQ(model->errorMessage(),
              "The project is too large to save: its project file would be larger than this app can open again. The "
              "copy on disk was not changed; remove some ingredients, steps or takes, then save again.");
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->session().lastSaveWasTooLarge());
    EXPECT_TRUE(model->session().hasUnsavedChanges());
    // Compared as raw text, so the refusal must come before anything is written to the project
    // file.
    EXPECT_EQ(readTestFile(package / "project.json"), before);
    // Made small enough again, it saves.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.keywords.resize(10); });
    EXPECT_TRUE(model->session().flushAutosave());
    EXPECT_FALSE(model->session().lastSaveWasTooLarge());
    EXPECT_EQ(onDisk(package).recipe.keywords.size(), 10u);
}

TEST_F(StudioModelTest, APackageThatCannotBeOpenedSaysWhyInTheLibraryAndWhenOpened) {
    static const std::string newer = "It was made by a newer version of Brasswick Studio.";
    // Writes a sound package, applies one edit to its parsed project file and writes it back, so
    // that a case differs from an openable package in that one point.
    auto edited = [&](const std::string& name, const std::function<void(json::Value&)>& edit) {
        fs::path package = writePackage(root.path(), name, name);
        json::Value document = json::parse(readTestFile(package / "project.json"));
        edit(document);
        writeTestFile(package / "project.json", json::dump(document));
        return package;
    };
    struct Case {
        fs::path package;
        std::string reason;
    };
    // The order matters, because Many and Heavy are altered below as cases[5] and cases[6]. An
    // unknown purpose or video aspect is put down to a newer version of the app, not to damage.
    // Version 0 is unsupported too but gets no such hint, and a missing recipe counts as damage.
    std::vector<Case> cases = {
        {edited("Point.ovenquill", [](json::Value& d) { d["schemaVersion"] = 1.5; }),
         "Project schema version 1.5 is not supported by this app. " + newer},
        {edited("Two.ovenquill", [](json::Value& d) { d["schemaVersion"] = 2; }),
         "Project schema version 2 is not supported by this app. " + newer},
        {edited("Teaser.ovenquill", [](json::Value& d) { d["shotPlan"]["shots"][0]["purpose"] = "teaser"; }), newer},
        {edited("Wide.ovenquill", [](json::Value& d) { d["exportSettings"]["videoAspects"] = {"21:9"}; }), newer},
        {edited("Zero.ovenquill", [](json::Value& d) { d["schemaVersion"] = 0; }),
         "Project schema version 0 is not supported by this app."},
        {writePackage(root.path(), "Many.ovenquill", "Many"), "Its project file is too large to open."},
        {writePackage(root.path(), "Heavy.ovenquill", "Heavy"), "Its project file is too large to open."},
        {edited("Cut.ovenquill", [](json::Value& d) { d.erase("recipe"); }), "Its project file is damaged."},
    };
    // More values than a project file may hold, in an otherwise sound one.
    {
        fs::path manifest = cases[5].package / "project.json";
        std::string text = readTestFile(manifest);
        std::size_t keywords = text.find("\"keywords\": [");
        ASSERT_NE(keywords, std::string::npos);
        std::string many;
        // The loop adds documentValues + 1 empty strings and the insertion adds one more, so the
        // list alone is past the limit. That last string has no comma after it, so the text stays
        // valid JSON only while the package's own keyword list is empty.
        for (std::size_t i = 0; i <= limits::documentValues; ++i) many += "\"\",";
        text.insert(keywords + std::string("\"keywords\": [").size(), many + "\"\"");
        writeTestFile(manifest, text);
    }
    // Larger than a project file may be (its length only: nothing is read).
    fs::resize_file(cases[6].package / "project.json", ProjectPackageStore::maximumManifestBytes + 1);
    std::vector<std::string> paths;
    paths.reserve(cases.size());
    for (const Case& c : cases) paths.push_back(c.package.string());
    // The recent list leads the library to these packages, so it has to be stored before the model
    // is made.
    storeList(StudioModel::recentProjectsKey, paths);

    auto model = makeModel();
    EXPECT_TRUE(model->library().libraryEntries().empty());
    std::map<std::string, std::string> skipped;
    // Gathered before the project below is created, so the reasons are those of the library's
    // first look at the packages.
    for (const auto& item : model->library().librarySkippedItems()) skipped[item.path] = item.reason;
    ASSERT_TRUE(model->session().createProject("Current", projectsFolder));
    fs::path current = *model->session().projectURL();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.filename().string());
        // A package that the library did not report yields an empty reason from the map, which
        // fails the comparison instead of passing unnoticed.
        EXPECT_EQ(skipped[c.package.string()], c.reason);
        model->session().openProject(c.package);
        // The error for opening is the library's reason with a lead-in, so the two places must go
        // on giving the same explanation.
        EXPECT_EQ(model->errorMessage(), "“" + c.package.filename().string() + "” could not be opened. " + c.reason);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_EQ(model->session().projectURL(), current);
    }
}

TEST_F(StudioModelTest, OpenPanelStartsInTheProjectsFolderAndCancelDoesNothing) {
    fs::path package = writePackage(root.path(), "Pie.ovenquill", "Pie");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    auto model = makeModel();
    // No answer is queued, so the panel counts as cancelled. Its request is recorded all the same
    // and can be checked below.
    model->session().presentOpenProjectPanel();
    EXPECT_FALSE(model->session().projectURL());
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Open Brasswick Studio Project");
    EXPECT_EQ(panels->requests[0].startFolder, projectsFolder);
    EXPECT_EQ(panels->requests[0].allowedContentTypes, std::vector<std::string>{"local.ovenquill.project"});

    panels->answers.push_back(package);
    model->session().presentOpenProjectPanel();
    EXPECT_EQ(model->session().projectURL(), package);
}

// --- Recent list ---------------------------------------------------------------

TEST_F(StudioModelTest, RememberingMovesToTheFrontKeepsFortyAndUnhides) {
    std::vector<std::string> paths;
    paths.reserve(41);
    for (int i = 0; i < 41; ++i) {
        paths.push_back(writePackage(root.path() / "many", "p" + std::to_string(i) + ".ovenquill", "P").string());
    }
    // 40 recent packages, p0 newest.
    storeList(StudioModel::recentProjectsKey, std::vector<std::string>(paths.begin(), paths.begin() + 40));
    auto model = makeModel();

    // p3 is already listed, so it moves to the front and the length stays at 40. Adding it without
    // removing the old entry would leave it there twice.
    model->session().openProject(paths[3]);
    std::vector<std::string> recent = storedList(StudioModel::recentProjectsKey);
    EXPECT_EQ(recent.front(), paths[3]);
    EXPECT_EQ(recent.size(), 40u);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), paths[3]), 1);

    // A 41st path drops the oldest.
    model->session().openProject(paths[40]);
    recent = storedList(StudioModel::recentProjectsKey);
    ASSERT_EQ(recent.size(), 40u);
    EXPECT_EQ(recent.front(), paths[40]);
    EXPECT_EQ(std::find(recent.begin(), recent.end(), paths[39]), recent.end());

    // Remembering a hidden package takes it off the hidden list.
    storeList(StudioModel::hiddenProjectPathsKey, {paths[39], paths[1]});
    model->session().openProject(paths[39]);
    EXPECT_EQ(storedList(StudioModel::hiddenProjectPathsKey), std::vector<std::string>{paths[1]});
    EXPECT_EQ(storedList(StudioModel::recentProjectsKey).front(), paths[39]);
}

// --- Save --------------------------------------------------------------------

TEST_F(StudioModelTest, SaveWithoutAPackage) {
    auto model = makeModel();
    ProductionProject before = model->session().project();
    // With no package open, save(false) does nothing that shows, while save(true) brings up the
    // new recipe setup. Neither one changes the project or creates the projects folder.
    model->session().save(false);
    EXPECT_EQ(model->session().project(), before);
    EXPECT_FALSE(model->navigation().isPresentingNewRecipeSetup());
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
    model->session().save(true);
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
    EXPECT_EQ(model->session().project(), before);
    EXPECT_FALSE(fs::exists(projectsFolder));
}

TEST_F(StudioModelTest, SaveSyncsStampsAndWrites) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Stew", projectsFolder));
    fs::path package = *model->session().projectURL();
    std::size_t shotsBefore = model->session().project().shotPlan.shots.size();
    Uuid stepID = Uuid::random();
    // The new step should gain a shot of its own when the project is saved, hence the count of
    // shotsBefore + 1 below. Indexing section 0 relies on a created project having an instruction
    // section.
    model->session().mutateProject([&](ProductionProject& p) {
        InstructionStep step;
        step.id = stepID;
        step.text = "Brown the beef.";
        p.recipe.instructionSections[0].steps.push_back(step);
        // An empty title is copied to identity.title as it is. The package keeps its folder name,
        // stew.ovenquill, because saving does not rename it.
        p.recipe.title = "";
    });
    Date before = model->session().project().identity.modifiedAt;
    model->session().save(true);
    EXPECT_EQ(model->statusMessage(), "Saved locally at stew.ovenquill.");
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->session().project().shotPlan.shots.size(), shotsBefore + 1);
    EXPECT_EQ(model->session().project().identity.title, Text(""));
    EXPECT_GT(model->session().project().identity.modifiedAt, before);
    EXPECT_EQ(onDisk(package), model->session().project());
    Date first = model->session().project().identity.modifiedAt;

    model->showStatus("Quiet.");
    // The quiet save leaves the status alone but still writes and stamps a new time, although
    // nothing was edited. In this it differs from flushAutosave, which skips a project that
    // matches its written copy.
    model->session().save(false);
    EXPECT_EQ(model->statusMessage(), "Quiet.");
    EXPECT_NE(model->session().project().identity.modifiedAt, first);
    EXPECT_EQ(onDisk(package), model->session().project());
    model->session().scheduleAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
}

TEST_F(StudioModelTest, FailedSaveKeepsTheEditsForTheNextAttempt) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Cake", projectsFolder));
    fs::path package = *model->session().projectURL();
    rename(*model, "Carrot Cake");
    ProductionProject edited = model->session().project();

    // The real package is set aside and a plain file takes its place, so the save meets something
    // that is not a directory.
    fs::rename(package, root.path() / "moved-away");
    writeTestFile(package, "now a file");
    model->session().save(true);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(model->errorMessage(), "The project package is not a directory: cake.ovenquill");
    // Saving syncs the titles and stamps a time, so equality here shows that none of this reaches
    // the open project when the write fails.
    EXPECT_EQ(model->session().project(), edited);

    // The plain file has to go first, since a directory cannot be renamed over it.
    fs::remove(package);
    fs::rename(root.path() / "moved-away", package);
    // No new edit is made: the failed save left the project marked as different from its written
    // copy, and that is enough for the flush to write it.
    model->session().flushAutosave();
    EXPECT_EQ(onDisk(package).recipe.title, Text("Carrot Cake"));
}

// --- Autosave ------------------------------------------------------------------

TEST_F(StudioModelTest, AutosaveWritesOnceAfterABurstOfChanges) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Salad", projectsFolder));
    fs::path package = *model->session().projectURL();
    // Replaces the real delay with a clock that moves only when the test advances it, so the exact
    // millisecond of the save can be checked.
    auto clock = ManualAutosaveDelay::install(*model);
    SaveCounter saves(*model);
    QSignalSpy finished(&model->session(), &ProjectSession::autosaveFinished);

    // Each change comes just before the delay would end, and restarts it.
    const int delay = ProjectSession::autosaveDelayMilliseconds;
    for (int i = 1; i <= 5; ++i) {
        rename(*model, "Salad " + std::to_string(i));
        EXPECT_TRUE(model->session().isAutosavePending());
        // Stops one millisecond short of the delay. If a change did not restart it, the second
        // round would bring the total to 2 * (delay - 1), past the end, and a save would be
        // counted.
        ManualAutosaveDelay::advance(*clock, delay - 1);
        EXPECT_EQ(saves.count(), 0) << "after change " << i;
    }
    // This last millisecond completes the delay begun by the fifth change, so one save carries all
    // five and the title on disk is "Salad 5".
    ManualAutosaveDelay::advance(*clock, 1);
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(onDisk(package).recipe.title, Text("Salad 5"));
    EXPECT_EQ(model->session().project().identity.title, Text("Salad 5"));

    // Nothing more to write: a further tick does nothing.
    ManualAutosaveDelay::advance(*clock, delay);
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(StudioModelTest, AutosaveRunsOnTheApplicationTimer) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Soup", projectsFolder));
    fs::path package = *model->session().projectURL();
    QSignalSpy finished(&model->session(), &ProjectSession::autosaveFinished);
    rename(*model, "Pea Soup");
    EXPECT_TRUE(model->session().isAutosavePending());
    // Runs the event loop until the signal arrives. The ten seconds are an upper bound for slow
    // machines, not the time the test takes.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(onDisk(package).recipe.title, Text("Pea Soup"));
}

TEST_F(StudioModelTest, AutosaveWritesNothingWhenTheChangeIsUndoneOrNoPackageIsOpen) {
    auto model = makeModel();
    auto clock = ManualAutosaveDelay::install(*model);
    // No package: nothing is scheduled and a flush writes nothing.
    rename(*model, "Nothing");
    EXPECT_FALSE(model->session().isAutosavePending());
    model->session().flushAutosave();
    EXPECT_FALSE(fs::exists(projectsFolder));

    ASSERT_TRUE(model->session().createProject("Tea", projectsFolder));
    fs::path package = *model->session().projectURL();
    std::string written = readTestFile(package / "project.json");
    SaveCounter saves(*model);
    rename(*model, "Chai");
    EXPECT_TRUE(model->session().isAutosavePending());
    // The title is back to the written one, but the delay goes on running. The comparison with the
    // written copy is made when it ends, and nothing is saved.
    rename(*model, "Tea");
    ManualAutosaveDelay::advance(*clock, ProjectSession::autosaveDelayMilliseconds);
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(saves.count(), 0);
    // The raw text is compared as well, so even a rewrite that changed nothing but the
    // modification time would be noticed.
    EXPECT_EQ(readTestFile(package / "project.json"), written);

    // A flush cancels the pending delay even when nothing needs saving.
    rename(*model, "Chai");
    rename(*model, "Tea");
    EXPECT_TRUE(model->session().isAutosavePending());
    model->session().flushAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(saves.count(), 0);

    // A flush with a change writes at once.
    rename(*model, "Green Tea");
    model->session().flushAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(onDisk(package).recipe.title, Text("Green Tea"));
}

TEST_F(StudioModelTest, FailedAutosaveReportsAndTriesAgainOnTheNextChange) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Jam", projectsFolder));
    fs::path package = *model->session().projectURL();
    auto clock = ManualAutosaveDelay::install(*model);
    // The package is moved away with nothing put in its place, so the autosave has no folder to
    // write to.
    fs::rename(package, root.path() / "aside");
    rename(*model, "Plum Jam");
    ManualAutosaveDelay::advance(*clock, ProjectSession::autosaveDelayMilliseconds);
    // A failed autosave does not start another delay by itself; it takes a new request to try
    // again.
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());

    fs::rename(root.path() / "aside", package);
    model->dismissError();
    // The title is not edited again. The request alone starts the delay, because the project still
    // differs from the copy last written.
    model->session().scheduleAutosave();
    EXPECT_TRUE(model->session().isAutosavePending());
    ManualAutosaveDelay::advance(*clock, ProjectSession::autosaveDelayMilliseconds);
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(onDisk(package).recipe.title, Text("Plum Jam"));
}

// --- No unsaved edit is lost when the project is replaced ----------------------

TEST_F(StudioModelTest, PendingEditsAreWrittenBeforeAnotherProjectOpensOrIsCreated) {
    fs::path other = writePackage(root.path(), "Other.ovenquill", "Other");
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("First", projectsFolder));
    fs::path first = *model->session().projectURL();

    rename(*model, "First, edited");
    ASSERT_TRUE(model->session().isAutosavePending());
    // The delay has not run out yet, so the edit reaches the first package only because opening
    // another project writes it beforehand.
    model->session().openProject(other);
    EXPECT_EQ(model->session().projectURL(), other);
    EXPECT_EQ(onDisk(first).recipe.title, Text("First, edited"));

    rename(*model, "Other, edited");
    // Creating a project replaces the open one just as opening does, so it has to write the
    // pending edits first too.
    ASSERT_TRUE(model->session().createProject("Second", projectsFolder));
    EXPECT_EQ(onDisk(other).recipe.title, Text("Other, edited"));

    // Edits made without any autosave request are written too.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.summary = Text("Quiet change"); });
    fs::path second = *model->session().projectURL();
    model->session().openProject(first);
    EXPECT_EQ(onDisk(second).recipe.summary, Text("Quiet change"));
    EXPECT_FALSE(model->session().isAutosavePending());
}

TEST_F(StudioModelTest, SwitchStopsWhenPendingEditsCannotBeWritten) {
    fs::path other = writePackage(root.path(), "Other.ovenquill", "Other");
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Fragile", projectsFolder));
    fs::path fragile = *model->session().projectURL();
    rename(*model, "Fragile, edited");
    fs::rename(fragile, root.path() / "aside");
    writeTestFile(fragile, "a file now");

    // The edits cannot be written, so the switch is given up. Going ahead would throw away the one
    // copy of them, which is in memory.
    model->session().openProject(other);
    EXPECT_EQ(model->session().projectURL(), fragile);
    EXPECT_EQ(model->session().project().recipe.title, Text("Fragile, edited"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_EQ(model->errorMessage(), "The project package is not a directory: fragile.ovenquill");

    model->dismissError();
    EXPECT_FALSE(model->session().createProject("Another", projectsFolder));
    EXPECT_EQ(model->session().projectURL(), fragile);
    // The pending edits are dealt with before the new package is made, so the failed creation
    // leaves no folder behind.
    EXPECT_FALSE(fs::exists(projectsFolder / "Recipes" / "another.ovenquill"));
    EXPECT_TRUE(model->errorMessage());

    // Once the package is back the switch goes through with the edits written.
    fs::remove(fragile);
    fs::rename(root.path() / "aside", fragile);
    // The same call that failed before now succeeds, with no further edit or separate save in
    // between.
    model->session().openProject(other);
    EXPECT_EQ(model->session().projectURL(), other);
    EXPECT_EQ(onDisk(fragile).recipe.title, Text("Fragile, edited"));
}

// --- Projects folder -----------------------------------------------------------

TEST_F(StudioModelTest, ChoosingTheProjectsFolder) {
    auto model = makeModel();
    // A cancelled panel leaves the projects folder unset.
    model->library().chooseProjectsFolder();
    EXPECT_FALSE(model->library().projectsFolderURL());
    ASSERT_EQ(panels->requests.size(), 1u);
    const OpenPanelRequest& request = panels->requests[0];
    EXPECT_EQ(request.title, "Choose the Recipe Projects Folder");
    EXPECT_EQ(request.prompt, "Use This Folder");
    EXPECT_FALSE(request.canChooseFiles);
    EXPECT_TRUE(request.canChooseDirectories);
    EXPECT_TRUE(request.canCreateDirectories);

    struct Case {
        fs::path chosen;
        fs::path stored;
        std::string recipes;
    };
    // "Kitchen/." is stored as Kitchen, and new recipes go into a Recipes folder inside it. The
    // second folder is already called recipes, so it is used directly, whatever the case of its
    // first letter, instead of becoming recipes/Recipes.
    const Case cases[] = {
        {root.path() / "Kitchen" / ".", root.path() / "Kitchen", (root.path() / "Kitchen" / "Recipes").string()},
        {root.path() / "my" / "recipes", root.path() / "my" / "recipes", (root.path() / "my" / "recipes").string()},
    };
    for (const Case& c : cases) {
        std::optional<fs::path> previous = model->library().projectsFolderURL();
        panels->answers.push_back(c.chosen);
        model->library().chooseProjectsFolder();
        // The panel opens at the folder chosen before: none in the first round, Kitchen in the
        // second.
        EXPECT_EQ(panels->requests.back().startFolder, previous);
        EXPECT_EQ(model->library().projectsFolderURL(), c.stored);
        EXPECT_EQ(defaults()->value(QString::fromUtf8(StudioModel::projectsFolderKey.data())).toString().toStdString(),
                  c.stored.string());
        EXPECT_EQ(model->statusMessage(), "New recipes will be organised inside " + c.recipes + ".");
        // Choosing a folder only records it; nothing is created on disk at this point.
        EXPECT_FALSE(fs::exists(c.stored));
    }
}

// The file manager's answer comes later: only then does the status say the
// item was not shown, and an answer after the model is gone is dropped.
TEST_F(StudioModelTest, ARevealSaysSoOnlyOnceNoFileManagerAnswered) {
    const fs::path item = projectsFolder / "Recipes" / "dal.ovenquill";
    fs::create_directories(item);
    fileManager->answersLater = true;
    auto model = makeModel();
    const std::string before = model->statusMessage();
    model->revealInFileManager(item);
    // The item is asked for twice so that the two answers can differ, a success first and then a
    // failure.
    model->revealInFileManager(item);
    EXPECT_EQ(model->statusMessage(), before);
    ASSERT_EQ(fileManager->pending.size(), 2u);
    std::vector<FileManagerService::RevealDone> answers = std::move(fileManager->pending);
    // A moved-from container may still hold elements, so it is cleared before further requests are
    // collected.
    fileManager->pending.clear();
    answers[0](true);
    EXPECT_EQ(model->statusMessage(), before);
    answers[1](false);
    EXPECT_EQ(model->statusMessage(), "No file manager could show \u201Cdal.ovenquill\u201D. It is in " +
                                          (projectsFolder / "Recipes").string() + ".");

    model->revealInFileManager(item);
    // The model is destroyed while its request is still waiting. The answer that follows must find
    // this out and not touch the model.
    model.reset();
    fileManager->answer(false);  // nothing left to tell
}

// An item that is gone is not shown: the status says so, whether or not a
// file manager would have answered.
TEST_F(StudioModelTest, ARevealOfAnItemThatIsGoneSaysSo) {
    // The item is not created on disk. Its name holds U+202E, which reverses the direction of the
    // text after it, so the status must spell it out as <U+202E> to keep the message readable.
    const fs::path item = projectsFolder / "Recipes" / "dal\u202Elavon.ovenquill";
    for (bool answers : {true, false}) {
        fileManager->answers = answers;
        auto model = makeModel();
        model->revealInFileManager(item);
        // Whether the item exists is settled before the file manager is asked, so no request
        // reaches it in either round.
        EXPECT_TRUE(fileManager->revealed.empty());
        EXPECT_EQ(model->statusMessage(), "\u201Cdal<U+202E>lavon.ovenquill\u201D is no longer in " +
                                              (projectsFolder / "Recipes").string() + ".");
    }
}

TEST_F(StudioModelTest, RevealingTheProjectsFolder) {
    auto model = makeModel();
    // No projects folder has been chosen yet, so there is nothing to show and the file manager is
    // not asked.
    model->library().revealProjectsFolder();
    EXPECT_TRUE(fileManager->revealed.empty());

    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    fs::create_directories(projectsFolder);
    // A new model is made so that it starts with the folder just stored.
    model = makeModel();
    // There is no Recipes folder inside yet, so the projects folder itself is shown. Once Recipes
    // exists, the same call shows that instead.
    model->library().revealProjectsFolder();
    ASSERT_EQ(fileManager->revealed.size(), 1u);
    EXPECT_EQ(fileManager->revealed.back(), projectsFolder);

    fs::create_directories(projectsFolder / "Recipes");
    model->library().revealProjectsFolder();
    EXPECT_EQ(fileManager->revealed.back(), projectsFolder / "Recipes");
    // A reveal that works does not touch the status, which still holds the text the model started
    // with.
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
}

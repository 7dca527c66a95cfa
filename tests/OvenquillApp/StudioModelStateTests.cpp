/*
 * Checks the state a StudioModel starts with and the rules by which it changes: what it restores
 * from the settings, what it carries over from an older settings file, when it emits signals, and
 * how it words messages. Settings are read while the model is being built, so tests write the
 * files first and call makeModel afterwards; a second model stands for the next start of the
 * program. Blocks around QSettings objects matter, because leaving them writes the values to the
 * file before the model opens it.
 */
#include "StudioModelTestSupport.h"

#include "OvenquillApp/Views/Shell/MainWindow.h"

#include <QSignalSpy>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;
using SettingsSection = StudioModel::SettingsSection;

// With nothing stored, the model must come up on its own: a default project in memory, no package,
// no projects folder and no error.
TEST_F(StudioModelTest, FreshStartWithEmptyDefaults) {
    auto model = makeModel();
    EXPECT_EQ(model->navigation().selection(), Workspace::home);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(model->navigation().settingsSection(), SettingsSection::general);
    // The starter project lives in memory alone, so there is no package and, further down, no
    // autosave waiting.
    EXPECT_FALSE(model->session().projectURL());
    EXPECT_FALSE(model->library().projectsFolderURL());
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->isBusy());
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_TRUE(model->library().libraryEntries().empty());
    EXPECT_TRUE(model->library().archivedLibraryEntries().empty());
    EXPECT_TRUE(model->library().librarySkippedItems().empty());

    // The starter: every aspect and pack file, the default preset, one empty method section.
    const ProductionProject& starter = model->session().project();
    EXPECT_EQ(starter.schemaVersion, 1);
    EXPECT_EQ(starter.identity.title, Text("Untitled Recipe"));
    EXPECT_EQ(starter.recipe.slug, Text("untitled-recipe"));
    ASSERT_EQ(starter.recipe.instructionSections.size(), 1u);
    EXPECT_TRUE(starter.recipe.instructionSections[0].steps.empty());
    EXPECT_EQ(starter.exportSettings.videoAspects.size(), 4u);
    EXPECT_EQ(starter.exportSettings.artifacts.size(), 11u);
    EXPECT_EQ(starter.exportSettings.videoBitrate, 12'000'000);
    EXPECT_EQ(starter.style.presetID, Text("com.ovenquill.included.editorial-light"));
    // The starter carries this version as a fixed starting value; it is not taken from the loaded
    // preset.
    EXPECT_EQ(starter.style.presetVersion, Text("1.0.0"));
    EXPECT_EQ(starter.style.displayName, Text("Editorial Light"));
    EXPECT_FALSE(starter.style.accentHexOverride);
    EXPECT_FALSE(starter.shotPlan.shots.empty());
    EXPECT_EQ(model->presetCatalog().presets().size(), 3u);

    // The refresh wrote the archived list (empty) and left the recent list absent.
    EXPECT_TRUE(hasStored(StudioModel::archivedProjectPathsKey));
    EXPECT_TRUE(storedList(StudioModel::archivedProjectPathsKey).empty());
    EXPECT_FALSE(hasStored(StudioModel::recentProjectsKey));
}

// Two starters have the same texts but fresh ids for the project and the recipe. Shared ids would
// make separate recipes look like the same one.
TEST_F(StudioModelTest, EachStarterIsNew) {
    ProductionProject a = makeStarterProject();
    ProductionProject b = makeStarterProject();
    EXPECT_NE(a.identity.id, b.identity.id);
    EXPECT_NE(a.recipe.id, b.recipe.id);
    EXPECT_NE(a, b);
}

// The stored path is tidied as text and never looked up, so a folder on a drive that is not
// connected is still remembered. In the second case ".." removes "all" and the final slash goes,
// leaving /nowhere/at/Kitchen. An empty text counts as no folder.
TEST_F(StudioModelTest, ProjectsFolderIsRestoredWithoutAnyCheck) {
    struct Case {
        std::string stored;
        std::optional<fs::path> restored;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"/nowhere/at/all/../Kitchen/", fs::path("/nowhere/at/Kitchen")},
        {"/tmp/./Recipes Folder", fs::path("/tmp/Recipes Folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        storeString(StudioModel::projectsFolderKey, c.stored);
        // A new model for each case, since the stored folder is read at start-up.
        auto model = makeModel();
        EXPECT_EQ(model->library().projectsFolderURL(), c.restored);
    }
}

// Legacy values fill in keys that the current settings lack, and a flag then stops any later copy.
TEST_F(StudioModelTest, LegacyPreferencesAreCopiedOnceAndNeverOverwrite) {
    {
        QSettings legacy(env.legacySettingsFile, QSettings::IniFormat);
        legacy.setValue(QString::fromUtf8(StudioModel::projectsFolderKey.data()), "/legacy/projects");
        legacy.setValue(QString::fromUtf8(StudioModel::hiddenProjectPathsKey.data()),
                        QStringList{"/legacy/a.ovenquill"});
        legacy.setValue("BrasswickStudio.capture.mirrorPreview", true);
    }
    // This key exists in both files with different values, so the check below shows which one is
    // kept.
    storeList(StudioModel::hiddenProjectPathsKey, {"/current/b.ovenquill"});
    {
        auto model = makeModel();
        EXPECT_EQ(model->library().projectsFolderURL(), fs::path("/legacy/projects"));
    }
    EXPECT_EQ(storedList(StudioModel::hiddenProjectPathsKey), std::vector<std::string>{"/current/b.ovenquill"});
    // The INI format stores values as text, so the boolean comes back as the string "true".
    EXPECT_EQ(defaults()->value("BrasswickStudio.capture.mirrorPreview").toString(), "true");
    EXPECT_EQ(defaults()->value(QString::fromUtf8(StudioModel::identityMigrationKey.data())).toString(), "true");

    // Later legacy values are never looked at again.
    {
        QSettings legacy(env.legacySettingsFile, QSettings::IniFormat);
        legacy.setValue("BrasswickStudio.capture.showThirdsGrid", true);
    }
    // Removes a value that was carried over before. If the second start copied again, the folder
    // would return from the legacy file.
    defaults()->remove(QString::fromUtf8(StudioModel::projectsFolderKey.data()));
    auto again = makeModel();
    EXPECT_FALSE(again->library().projectsFolderURL());
    EXPECT_FALSE(defaults()->contains("BrasswickStudio.capture.showThirdsGrid"));
}

// A user of the program from before the identifier became
// "studio.brasswick.computer" has every setting in the old identifier's file:
// the program finds it beside its own and carries the settings over.
TEST_F(StudioModelTest, TheSettingsFileOfThePreviousIdentifierIsCarriedOver) {
    // A private configuration folder keeps the real user's settings out of the test.
    const fs::path config = root.path() / "xdg-config";
    fs::create_directories(config);
    // The variable belongs to the whole process, so it is changed just for the call to standard()
    // and put back before any check can end the test.
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    StudioEnvironment standard = StudioEnvironment::standard();
    // A null array means the variable was not set at all, which differs from being set to an empty
    // value; it is then removed rather than set empty.
    if (savedConfigHome.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }
    EXPECT_EQ(fs::path(standard.settingsFile.toStdString()), config / "studio.brasswick.computer.conf");
    ASSERT_EQ(fs::path(standard.legacySettingsFile.toStdString()), config / "studio.brasswick.mac.conf");

    // Binary data that has to come through the text-based settings file byte for byte; its meaning
    // plays no part here.
    const QByteArray geometry = QByteArray::fromHex("01d9d0cb000300000000010000000080");
    {
        QSettings old(standard.legacySettingsFile, QSettings::IniFormat);
        old.setValue(MainWindow::geometryKey, geometry);
        old.setValue(QString::fromUtf8(StudioModel::projectsFolderKey.data()), "/home/cook/Recipes Folder");
        old.setValue("BrasswickStudio.capture.resolution", "1920x1080");
        // The flag of an earlier migration. It describes the old file, so carrying it over would
        // be misleading.
        old.setValue("BrasswickStudio.identityMigration.studio.brasswick.mac.v1", true);
    }
    // Points the model at the two paths that standard() worked out, so the names checked above are
    // the ones really used.
    env.settingsFile = standard.settingsFile;
    env.legacySettingsFile = standard.legacySettingsFile;
    auto model = makeModel();
    EXPECT_EQ(model->library().projectsFolderURL(), fs::path("/home/cook/Recipes Folder"));
    QSettings carried(standard.settingsFile, QSettings::IniFormat);
    EXPECT_EQ(carried.value(MainWindow::geometryKey).toByteArray(), geometry);
    EXPECT_EQ(carried.value("BrasswickStudio.capture.resolution").toString(), "1920x1080");
    EXPECT_EQ(carried.value(QString::fromUtf8(StudioModel::identityMigrationKey.data())).toString(), "true");
    EXPECT_FALSE(carried.contains("BrasswickStudio.identityMigration.studio.brasswick.mac.v1"))
        << "an earlier migration's flag stays with its file";
}

// The flag depends on the application identifier, not on whether a legacy file exists. Under
// another identifier, or none, legacy settings are neither copied nor marked as copied.
TEST_F(StudioModelTest, MigrationFlagIsSetWithoutLegacyDomainAndOnlyUnderTheApplicationIdentifier) {
    struct Case {
        std::optional<std::string> identifier;
        bool flagged;
    };
    const Case cases[] = {
        {std::string("studio.brasswick.computer"), true},
        {std::string("studio.brasswick.computer.presetdevelopment"), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.value_or("(none)"));
        // Both files are removed so that a flag or folder from the previous case cannot decide
        // this one.
        fs::remove(env.settingsFile.toStdString());
        fs::remove(env.legacySettingsFile.toStdString());
        env.applicationIdentifier = c.identifier;
        // Legacy data is supplied just where it must be ignored. The missing projects folder below
        // therefore has two reasons: nothing to copy in the flagged case, and no copying in the
        // others.
        if (!c.flagged) {
            QSettings legacy(env.legacySettingsFile, QSettings::IniFormat);
            legacy.setValue(QString::fromUtf8(StudioModel::projectsFolderKey.data()), "/legacy/projects");
        }
        auto model = makeModel();
        EXPECT_EQ(defaults()->contains(QString::fromUtf8(StudioModel::identityMigrationKey.data())), c.flagged);
        EXPECT_FALSE(model->library().projectsFolderURL());
    }
}

// Setters compare before they emit, so views are not refreshed for nothing. The spies count
// signals from the moment they are attached, after start-up has finished.
TEST_F(StudioModelTest, SettersNotifyOnlyOnRealChanges) {
    auto model = makeModel();
    QSignalSpy status(model.get(), &StudioModel::statusMessageChanged);
    QSignalSpy selection(&model->navigation(), &ShellNavigation::selectionChanged);
    QSignalSpy project(&model->session(), &ProjectSession::projectChanged);
    QSignalSpy error(model.get(), &StudioModel::errorMessageChanged);

    // The very text that the model starts with, so it is no change.
    model->showStatus("Create a project to begin.");
    EXPECT_EQ(status.count(), 0);
    model->showStatus("Something else.");
    EXPECT_EQ(status.count(), 1);

    model->navigation().setSelection(Workspace::home);
    EXPECT_EQ(selection.count(), 0);
    // Going from home to no selection is one change; the second call repeats it and stays silent.
    model->navigation().setSelection(std::nullopt);
    model->navigation().setSelection(std::nullopt);
    EXPECT_EQ(selection.count(), 1);

    // A project equal by value (the same text in another Unicode form) is stored silently.
    ProductionProject copy = model->session().project();
    // "Crème" with è as a single code point. Further down the same word is written as a plain e
    // followed by a combining grave accent: different bytes, but equal as Text.
    copy.recipe.summary = Text("Cr\xC3\xA8me");
    StudioModelTestAccess::setProject(*model, copy);
    EXPECT_EQ(project.count(), 1);
    copy.recipe.summary = Text("Cre\xCC\x80me");
    StudioModelTestAccess::setProject(*model, copy);
    EXPECT_EQ(project.count(), 1);
    // In-place edits always notify, even when they change nothing.
    model->session().mutateProject([](ProductionProject&) {});
    EXPECT_EQ(project.count(), 2);

    // The same refusal twice leaves the message unchanged, so the second one emits no signal.
    model->refuse("x");
    model->refuse("x");
    EXPECT_EQ(error.count(), 1);
}

// The strings are the visible titles, and the lists also fix the order of the cases. Changing a
// title changes what enumFromString accepts: "Video Studio" is found, while the enumerator's own
// name "video" is not.
TEST_F(StudioModelTest, NavigationEnumerationsAreIdentifiedByTheirTitles) {
    EXPECT_EQ(enumFromString<Workspace>("Video Studio"), Workspace::video);
    EXPECT_FALSE(enumFromString<Workspace>("video"));
    std::vector<std::string> workspaces;
    for (Workspace w : enumCases<Workspace>()) workspaces.emplace_back(enumString(w));
    EXPECT_EQ(workspaces, (std::vector<std::string>{"Home", "Recipes", "Video Studio", "Publishing", "Media Library",
                                                    "Analytics", "Settings"}));
    std::vector<std::string> sections;
    for (RecipeSection s : enumCases<RecipeSection>()) sections.emplace_back(enumString(s));
    EXPECT_EQ(sections, (std::vector<std::string>{"Recipe Library", "Recipe Editor"}));
    std::vector<std::string> settings;
    for (SettingsSection s : enumCases<SettingsSection>()) settings.emplace_back(enumString(s));
    EXPECT_EQ(settings, (std::vector<std::string>{"General", "Capture Devices", "Support"}));
}

// Two ways to report a problem: fail() is for an action that broke off and also sets the status,
// while refuse() sets the error and leaves the status as it was.
TEST_F(StudioModelTest, MessageConvention) {
    auto model = makeModel();
    model->fail(std::runtime_error("The disk is full."));
    EXPECT_EQ(model->errorMessage(), "The disk is full.");
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    // Dismissing the alert clears the error and keeps the status.
    model->dismissError();
    EXPECT_EQ(model->statusMessage(), "Action failed.");

    model->showStatus("Ready.");
    model->refuse("Enter a name for the recipe project.");
    EXPECT_EQ(model->errorMessage(), "Enter a name for the recipe project.");
    EXPECT_EQ(model->statusMessage(), "Ready.");

    // File errors read as a sentence that names the item.
    fs::filesystem_error denied("cannot write", fs::path("/x/cake.ovenquill"),
                                std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(StudioModel::describe(denied),
              "The operation on “cake.ovenquill” could not be completed. Permission denied.");
}

// Start-up has to survive a settings file that is partly unreadable, with an empty library and the
// usual first status.
TEST_F(StudioModelTest, DamagedSettingsFileDoesNotStopStartUp) {
    fs::create_directories(fs::path(env.settingsFile.toStdString()).parent_path());
    // Mixes several kinds of damage: control bytes, a broken section header, a recent list whose
    // value claims to be a serialized variant but holds junk, a hidden project given as a relative
    // path, and stray bytes at the end.
    writeTestFile(env.settingsFile.toStdString(),
                  std::string("\x01\x02[[[\n=\n") + std::string(StudioModel::recentProjectsKey) +
                      "=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5garbage)\n" +
                      std::string(StudioModel::hiddenProjectPathsKey) + "=relative/path.ovenquill\n\xff\xfe");
    auto model = makeModel();
    EXPECT_TRUE(model->library().libraryEntries().empty());
    EXPECT_EQ(model->statusMessage(), "Create a project to begin.");
    // The damage is not swallowed in silence: at least one unusable entry is listed among the
    // skipped items.
    EXPECT_FALSE(model->library().librarySkippedItems().empty());
}

/*
 * Drives the support actions through a recording save panel and file manager, then reads the
 * written bundles back from disk. A test queues the panel's answer, asks for a bundle, decodes
 * support-report.json and compares the folder listing with what was asked for. The answer has to
 * be queued before the call, because a panel without one counts as cancelled. Privacy is checked
 * on the raw report text, where project names and folder paths must not occur. The last test
 * stands apart and covers how a chosen path gets the bundle extension.
 */
#include "OvenquillApp/Model/SupportActions.h"
#include "OvenquillApp/SupportCrashTestSupport.h"
#include "OvenquillApp/SupportTestSupport.h"

#include <signal.h>
#include <sys/wait.h>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Covers the plainest bundle from end to end: what the panel is asked, what the user is told,
// which files are written and what the report says when there is nothing to report on.
TEST_F(SupportTest, BundleWithoutProjectOrCrashReports) {
    auto model = makeModel();
    SupportActions& support = model->support();
    fs::path bundle = saveFolder / "bundle.brasswick-support";
    savePanels->saveAnswers.push_back(bundle);
    support.createSupportBundle(false);

    // Stops the test here if the panel was not asked exactly once, since front() on an empty list
    // is undefined.
    ASSERT_EQ(savePanels->saveRequests.size(), 1u);
    const SavePanelRequest& request = savePanels->saveRequests.front();
    EXPECT_EQ(request.title, "Create Brasswick Studio Support Bundle");
    EXPECT_EQ(request.message,
              "This local bundle excludes recipe content, media, file paths and crash-report contents.");
    EXPECT_EQ(request.prompt, "Create Support Bundle");
    EXPECT_TRUE(request.canCreateDirectories);
    EXPECT_TRUE(request.suggestedName.starts_with("Brasswick-Studio-Support-")) << request.suggestedName;
    EXPECT_TRUE(request.suggestedName.ends_with(".brasswick-support")) << request.suggestedName;
    EXPECT_EQ(request.allowedContentTypes, std::vector<std::string>{"studio.brasswick.support-bundle"});

    EXPECT_EQ(model->statusMessage(), "Created a local support bundle. Nothing was uploaded.");
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_EQ(fileManager->revealed, std::vector<fs::path>{bundle});
    EXPECT_EQ(folderNames(bundle), (std::vector<std::string>{"README.txt", "support-report.json"}));
    std::string text = readTestFile(bundle / "support-report.json");
    // Looks for the key in the raw text, because a decoded report could not tell a key that was
    // left out from one written as null.
    EXPECT_EQ(text.find("projectSchemaVersion"), std::string::npos);
    SupportDiagnosticReport report = SupportDiagnosticReport::decode(text);
    EXPECT_FALSE(report.projectOpen);
    EXPECT_TRUE(report.crashReports.empty());
    EXPECT_EQ(report.schemaVersion, 1);
    EXPECT_EQ(report.productName, "Brasswick Studio");
    EXPECT_EQ(report.appVersion, "1.4.0");
    EXPECT_EQ(report.appBuild, "812");
    EXPECT_EQ(report.bundleIdentifier, "studio.brasswick.computer");
    EXPECT_EQ(report.architecture, ApplicationInfo::architecture());
    EXPECT_FALSE(report.operatingSystem.empty());
    // The report is stamped while the test runs, so the time is compared within 60 seconds either
    // way instead of exactly.
    EXPECT_LE(std::abs(report.generatedAt.secondsSinceReferenceDate - Date::now().secondsSinceReferenceDate), 60);
    EXPECT_EQ(readTestFile(bundle / "README.txt"), SupportBundleBuilder::readmeText(false));
    // No recipe text or path reaches the report.
    EXPECT_EQ(text.find(root.path().string()), std::string::npos);
}

TEST_F(SupportTest, TheReportNamesTheFiveNewestCrashReportsAndCopiesThemOnlyWhenAsked) {
    // The second argument is an age in seconds, so number 1 is the newest at 100 and number 8 the
    // oldest at 800.
    for (int i = 1; i <= 8; ++i) writeCrashReport("Ovenquill-" + std::to_string(i) + ".crash", 100 * i);
    // With age 0 this is the newest file of all, yet its name belongs to another program. If the
    // limit of five were applied before the name filter, it would take a place and leave just four
    // names.
    writeCrashReport("Other-program.crash", 0);
    auto model = makeModel();
    SupportActions& support = model->support();
    const std::vector<std::string> newest{"Ovenquill-1.crash", "Ovenquill-2.crash", "Ovenquill-3.crash",
                                          "Ovenquill-4.crash", "Ovenquill-5.crash"};

    // Both rounds use one model but different bundle names, because a bundle that already exists
    // is refused. The report names the same five files in each round; the flag decides whether
    // their contents are copied, which message the panel shows and which README is written.
    for (bool include : {false, true}) {
        fs::path bundle = saveFolder / (include ? "with.brasswick-support" : "without.brasswick-support");
        savePanels->saveAnswers.push_back(bundle);
        support.createSupportBundle(include);
        EXPECT_EQ(savePanels->saveRequests.back().message,
                  include ? "This local bundle will include recent crash reports. Review it before sharing."
                          : "This local bundle excludes recipe content, media, file paths and crash-report contents.");
        SupportDiagnosticReport report = SupportDiagnosticReport::decode(readTestFile(bundle / "support-report.json"));
        std::vector<std::string> named;
        for (const auto& summary : report.crashReports) named.push_back(summary.filename);
        EXPECT_EQ(named, newest);
        // Ages count back from 1796083200, so the first entry, aged 100 seconds, must carry
        // 1796083100. This also shows that the list starts with the newest.
        EXPECT_EQ(report.crashReports.front().modifiedAt, Date::fromUnixSeconds(1796083200 - 100));
        if (include) {
            EXPECT_EQ(folderNames(bundle / "Crashes"), newest);
            EXPECT_EQ(readTestFile(bundle / "Crashes" / "Ovenquill-3.crash"), "crash report Ovenquill-3.crash");
        } else {
            EXPECT_FALSE(fs::exists(bundle / "Crashes"));
        }
        EXPECT_EQ(readTestFile(bundle / "README.txt"), SupportBundleBuilder::readmeText(include));
    }
}

TEST_F(SupportTest, CancellingChangesNothingAndAnExistingBundleIsKept) {
    auto model = makeModel();
    SupportActions& support = model->support();
    // Gives the model a status and an error beforehand, so that a cancelled call which cleared or
    // replaced either of them would show.
    model->showStatus("Before.");
    model->refuse("Earlier problem.");
    support.createSupportBundle(true);  // the panel answers nothing: cancelled
    EXPECT_EQ(model->statusMessage(), "Before.");
    EXPECT_EQ(model->errorMessage(), std::optional<std::string>("Earlier problem."));
    EXPECT_TRUE(folderNames(saveFolder).empty());
    // Clears the first error so that the one checked below can come from the second attempt alone.
    model->dismissError();

    fs::path existing = saveFolder / "Brasswick-Studio-Support-2026-01-02-0907.brasswick-support";
    writeTestFile(existing / "README.txt", "an earlier bundle");
    savePanels->saveAnswers.push_back(existing);
    support.createSupportBundle(false);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    // The message gives the bundle name and the last part of its folder, not the full path. The
    // escapes are curly quotation marks and a curly apostrophe.
    EXPECT_EQ(model->errorMessage(),
              std::optional<std::string>("\u201CBrasswick-Studio-Support-2026-01-02-0907.brasswick-support\u201D "
                                         "couldn\u2019t be saved in the folder \u201CDesktop\u201D because a file "
                                         "with the same name already exists."));
    // A builder that merged into the existing folder would have added support-report.json here,
    // and one that replaced it would have changed the README text.
    EXPECT_EQ(folderNames(existing), std::vector<std::string>{"README.txt"});
    EXPECT_EQ(readTestFile(existing / "README.txt"), "an earlier bundle");
    EXPECT_EQ(folderNames(saveFolder), std::vector<std::string>{existing.filename().string()}) << "no staging folder";
    EXPECT_TRUE(fileManager->revealed.empty());
}

TEST_F(SupportTest, AnOpenProjectIsReportedByItsSchemaVersionOnly) {
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    auto model = makeModel();
    // The project name is distinctive, so finding it anywhere in the report text can only mean
    // that it leaked from the project.
    ASSERT_TRUE(model->session().createProject("Secret Family Stew", projectsFolder));
    SupportActions& support = model->support();
    fs::path bundle = saveFolder / "open.brasswick-support";
    savePanels->saveAnswers.push_back(bundle);
    support.createSupportBundle(false);
    std::string text = readTestFile(bundle / "support-report.json");
    SupportDiagnosticReport report = SupportDiagnosticReport::decode(text);
    EXPECT_TRUE(report.projectOpen);
    EXPECT_EQ(report.projectSchemaVersion, std::optional<int64_t>(1));
    EXPECT_EQ(text.find("Secret Family Stew"), std::string::npos);
    EXPECT_EQ(text.find(projectsFolder.string()), std::string::npos);
}

// Four packages are on disk and one is archived, so three are active. The second half adds hidden
// paths and expects a fourth.
TEST_F(SupportTest, ActiveProjectsCountEachPackageOnceWithoutArchivedOnes) {
    fs::path recipes = ProjectPackageStore::recipesDirectory(projectsFolder);
    fs::path a = writePackage(recipes, "a.ovenquill", "A");
    writePackage(recipes, "b.ovenquill", "B");
    writePackage(recipes, "c.ovenquill", "C");
    fs::path archived = writePackage(recipes, "d.ovenquill", "D");
    storeString(StudioModel::projectsFolderKey, projectsFolder.string());
    // Archiving is a stored list of paths here; the package itself stays in the recipes folder
    // with the others.
    storeList(StudioModel::archivedProjectPathsKey, {archived.string()});
    {
        auto model = makeModel();
        SupportActions& support = model->support();
        EXPECT_EQ(model->library().libraryEntries().size(), 3u);
        EXPECT_EQ(support.activeProjectCount(), 3);
        savePanels->saveAnswers.push_back(saveFolder / "counts.brasswick-support");
        support.createSupportBundle(false);
        auto report = SupportDiagnosticReport::decode(
            readTestFile(saveFolder / "counts.brasswick-support" / "support-report.json"));
        EXPECT_EQ(report.activeProjectCount, 3);
        EXPECT_EQ(report.archivedProjectCount, 1);
        EXPECT_EQ(report.recoveryNoticeCount, 0);
    }

    // Hidden paths: a deleted package does not count; one that still loads
    // counts though the library leaves it out; a path written another way
    // is the same package; an archived one never counts.
    fs::path hiddenElsewhere = writePackage(root.path() / "elsewhere", "e.ovenquill", "E");
    // The package folder exists but its project.json does not parse, so it must not count. This
    // separates a package that loads from one that is merely present.
    fs::path damaged = root.path() / "elsewhere" / "damaged.ovenquill";
    writeTestFile(damaged / "project.json", "{ not json");
    // Of the five entries, e loads and adds one. The deleted and damaged packages add nothing, a
    // is spelled with an extra dot and slash and is still one package, and the archived d stays
    // out despite its trailing slash. That makes 3 + 1 = 4.
    storeList(StudioModel::hiddenProjectPathsKey,
              {hiddenElsewhere.string() + "/", (root.path() / "deleted.ovenquill").string(), damaged.string(),
               (recipes / "." / "a.ovenquill").string() + "/", archived.string() + "/"});
    // The first model has left its scope, and this one is made after the hidden list is stored, so
    // the count reflects stored settings and not changes to a living model.
    auto model = makeModel();
    SupportActions& support = model->support();
    EXPECT_EQ(support.activeProjectCount(), 4) << "a, b, c and the hidden e";
    (void)a;
}

// Without reports the action explains itself in the status and opens nothing. With reports it
// reveals the newest one and leaves the status alone.
TEST_F(SupportTest, RevealingCrashReports) {
    auto model = makeModel();
    SupportActions& support = model->support();
    model->showStatus("Before.");
    support.revealCrashReports();
    EXPECT_EQ(model->statusMessage(), "No recent Brasswick Studio crash reports were found.");
    EXPECT_TRUE(fileManager->revealed.empty());

    writeCrashReport("Ovenquill-old.crash", 500);
    // At 10 seconds old against 500 this one wins, which also shows that the second program name
    // and the .ips ending are accepted.
    fs::path newest = writeCrashReport("Brasswick Studio-new.ips", 10);
    // Replaces the message left by the first call; otherwise the last check could not show that a
    // successful reveal writes no status.
    model->showStatus("Before.");
    support.revealCrashReports();
    EXPECT_EQ(fileManager->revealed, std::vector<fs::path>{newest});
    EXPECT_EQ(model->statusMessage(), "Before.");
}

TEST_F(SupportTest, VersionBuildAndIdentityTexts) {
    // Empties the application's details before the model is made, so the fallback texts are what
    // the checks below see.
    env.applicationInfo = ApplicationInfo{};
    env.applicationIdentifier.reset();
    auto model = makeModel();
    SupportActions& support = model->support();
    EXPECT_EQ(support.supportAppVersion(), "Development");
    EXPECT_EQ(support.supportAppBuild(), "Development");
    EXPECT_EQ(support.bundleIdentifier(), std::nullopt);
    // The accessor returns no value, while the report puts a readable word in its place.
    EXPECT_EQ(support.diagnosticReport({}).bundleIdentifier, "Unavailable");
    EXPECT_EQ(support.diagnosticReportsURL(), crashFolder);

    // The 45 seconds are dropped and the hour is padded, so 9:07:45 becomes 0907.
    QDateTime morning(QDate(2026, 1, 2), QTime(9, 7, 45));
    EXPECT_EQ(SupportActions::suggestedBundleName(morning),
              "Brasswick-Studio-Support-2026-01-02-0907.brasswick-support");
    // The default locale is shared by the whole process, so it is kept here and put back below for
    // later tests.
    QLocale saved;
    // This locale writes numbers with Arabic-Indic digits. The file name must keep plain digits
    // whatever the user's locale is.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(SupportActions::supportFilenameDate(QDateTime(QDate(2026, 12, 31), QTime(23, 59))), "2026-12-31-2359");
    QLocale::setDefault(saved);
}

// Uses a report written by the real crash handler in place of a made-up file, to show that the
// handler's folder and file names suit the search done by the support actions.
TEST_F(SupportTest, ARealCrashIsFoundAndIncludedWhenAsked) {
    int status = runCrashingChild(crashFolder);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto model = makeModel();
    SupportActions& support = model->support();
    auto found = support.recentCrashReports();
    ASSERT_EQ(found.size(), 1u);

    savePanels->saveAnswers.push_back(saveFolder / "without.brasswick-support");
    support.createSupportBundle(false);
    EXPECT_FALSE(fs::exists(saveFolder / "without.brasswick-support" / "Crashes"));

    savePanels->saveAnswers.push_back(saveFolder / "with.brasswick-support");
    support.createSupportBundle(true);
    fs::path copy = saveFolder / "with.brasswick-support" / "Crashes" / found.front().filename();
    EXPECT_EQ(readTestFile(copy), readTestFile(found.front()));
    // Equality alone would also hold for two empty files, so the copy is checked for real report
    // text too.
    EXPECT_NE(readTestFile(copy).find("Signal: 11 (SIGSEGV)"), std::string::npos);
    auto report =
        SupportDiagnosticReport::decode(readTestFile(saveFolder / "with.brasswick-support" / "support-report.json"));
    ASSERT_EQ(report.crashReports.size(), 1u);
    EXPECT_EQ(report.crashReports.front().filename, found.front().filename().string());
}

}  // namespace

namespace {

// The extension is added unless the name already ends with it. Another ending is kept, so
// notes.txt becomes notes.txt.brasswick-support. A request without content types leaves the path
// as typed.
TEST(SupportSavePanel, AddsTheBundleExtensionToATypedName) {
    SavePanelRequest request;
    request.allowedContentTypes = {supportBundleContentType};
    struct Case {
        const char* chosen;
        const char* expected;
    };
    for (const Case& c :
         {Case{"/home/cook/Desktop/mine", "/home/cook/Desktop/mine.brasswick-support"},
          Case{"/home/cook/Desktop/mine.brasswick-support", "/home/cook/Desktop/mine.brasswick-support"},
          Case{"/home/cook/Desktop/notes.txt", "/home/cook/Desktop/notes.txt.brasswick-support"}}) {
        EXPECT_EQ(savePanelPath(request, c.chosen), fs::path(c.expected)) << c.chosen;
    }
    request.allowedContentTypes.clear();
    EXPECT_EQ(savePanelPath(request, "/a/b"), fs::path("/a/b"));
}

}  // namespace

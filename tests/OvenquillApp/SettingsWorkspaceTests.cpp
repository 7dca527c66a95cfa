/*
 * Checks the settings screen, first through plain text functions fed from tables, then through a
 * running window. The fixture fills the environment with a version, a crash folder and scripted
 * panels before the program starts, and tests then click widgets by object name and read the
 * outcome back from labels, the model, the panels and the disk. Answers for a panel have to be
 * queued before the click that opens it. Files whose presence at opening matters, such as projects
 * and crash reports, are written before the settings are opened.
 */
#include "ReviewScreenshots.h"
#include "ShellTestSupport.h"
#include "SupportTestSupport.h"

#include "OvenquillApp/Views/Settings/SettingsText.h"
#include "OvenquillApp/Views/Settings/SettingsWidgets.h"
#include "OvenquillApp/Views/Settings/SettingsWorkspace.h"
#include "OvenquillApp/Views/Settings/SupportSettings.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QLabel>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using SettingsSection = StudioModel::SettingsSection;

namespace {

// --- Texts ------------------------------------------------------------------------

TEST(SettingsText, FormatsAndBitrateLines) {
    using A = VideoAspect;
    struct FormatsCase {
        std::set<VideoAspect> aspects;
        const char* expected;
    };
    // The aspects arrive as a set, so the order within a row has no effect: the first row names
    // 9:16 first, yet the text ends with it. An empty set gives an empty text rather than a
    // placeholder.
    for (const auto& c : std::vector<FormatsCase>{
             {{A::vertical9x16, A::portrait4x5, A::square1x1, A::landscape16x9}, "16:9, 1:1, 4:5, 9:16"},
             {{A::square1x1, A::vertical9x16}, "1:1, 9:16"},
             {{A::portrait4x5}, "4:5"},
             {{}, ""}}) {
        EXPECT_EQ(settingsFormatsLine(c.aspects), c.expected);
    }
    struct BitrateCase {
        int64_t bits;
        const char* expected;
    };
    // Megabits are cut towards zero, not rounded: 12,500,000 gives 12 and 999,999 gives 0. The
    // negative row tells cutting from flooring, since -1.5 has to become -1 and not -2.
    for (const auto& c : std::vector<BitrateCase>{{8'000'000, "8 Mbps"},
                                                  {12'500'000, "12 Mbps"},
                                                  {999'999, "0 Mbps"},
                                                  {12'000'000, "12 Mbps"},
                                                  {-1'500'000, "-1 Mbps"}}) {
        EXPECT_EQ(settingsBitrateLine(c.bits), c.expected) << c.bits;
    }
}

TEST(SettingsText, SupportIdentityVersionAndRelativeDates) {
    // Only two answers are expected here. The lower-case word "provisional" in the identifier
    // gives the pre-release one, and everything else tried counts as a release, even the text
    // "Unavailable".
    EXPECT_EQ(supportIdentityStatus("local.ovenquill.studio.provisional"), "Pre-release identity");
    EXPECT_EQ(supportIdentityStatus("studio.brasswick.computer"), "Release identity");
    EXPECT_EQ(supportIdentityStatus("Unavailable"), "Release identity");
    EXPECT_EQ(supportIdentityStatus("studio.PROVISIONAL"), "Release identity") << "case matters";
    EXPECT_EQ(supportVersionLine("1.4.0", "812"), "1.4.0 (812)");

    // The present moment is passed in, so the expected texts don't depend on the clock. Noon makes
    // the day boundary visible: 13 hours earlier is 23:00 on the 15th, yet the text still counts
    // hours, while 30 hours earlier is 06:00 on the 15th and reads "yesterday".
    QDateTime now(QDate(2026, 12, 16), QTime(12, 0, 0));
    struct Case {
        qint64 secondsBefore;
        const char* expected;
    };
    // The rows sit on or near the limits between units: 59 seconds is still "just now" and 60 is a
    // minute. Larger units drop the remainder, as 15 days give 2 weeks and 800 days give 2 years.
    // Ninety days before 16 December is 17 September, a day short of three calendar months, so
    // counting whole calendar months would fail that row.
    for (const auto& c : std::vector<Case>{{0, "just now"},
                                           {59, "just now"},
                                           {60, "1 minute ago"},
                                           {45 * 60, "45 minutes ago"},
                                           {3600, "1 hour ago"},
                                           {5 * 3600, "5 hours ago"},
                                           {13 * 3600, "13 hours ago"},
                                           {30 * 3600, "yesterday"},
                                           {3 * 86400, "3 days ago"},
                                           {15 * 86400, "2 weeks ago"},
                                           {90 * 86400, "3 months ago"},
                                           {800 * 86400, "2 years ago"},
                                           {-2 * 3600, "in 2 hours"}}) {
        // The offset is negated, so a positive number lies in the past. The last row's -2 hours
        // becomes 14:00, two hours ahead, and tests the "in ..." wording.
        EXPECT_EQ(relativeDateText(now.addSecs(-c.secondsBefore), now), c.expected) << c.secondsBefore;
    }
}

// --- The workspace ---------------------------------------------------------------

class SettingsTest : public ShellTest {
protected:
    // The test keeps its own handle on the panels it puts into the environment, so it can queue
    // answers beforehand and read the requests afterwards.
    std::shared_ptr<SavePanels> savePanels = std::make_shared<SavePanels>();
    // Built on the base class's root, which exists before these members are initialised. The
    // constructor creates the save folder but not this one.
    fs::path crashFolder = root.path() / "state" / "ovenquill" / "crash-reports";
    fs::path saveFolder = root.path() / "Desktop";
    std::vector<QUrl> openedLinks;

    // These values have to be in the environment before start() runs. A test can still replace
    // them in its body, as long as it does so before calling openSettings.
    SettingsTest() {
        env.panels = savePanels;
        env.crashReportsFolder = crashFolder;
        env.applicationInfo.version = "1.4.0";
        env.applicationInfo.build = "812";
        fs::create_directories(saveFolder);
    }

    // Starts the program and opens the settings at the given section. Call it once, after the
    // environment and any files are ready. The size set here is the one that screenshot() expects.
    void openSettings(SettingsSection section = SettingsSection::general) {
        start();
        window->resize(1280, 800);
        // Set before the click, so the workspace opens at this section instead of being switched
        // to it afterwards.
        model->navigation().setSettingsSection(section);
        click("sidebar.row.settings");
        settle();
    }

    // Null when the window shows some other workspace, so check it before use.
    SettingsWorkspace* workspace() { return qobject_cast<SettingsWorkspace*>(view().currentWorkspace()); }

    // Goes through a real mouse click on the picker, so the path from the control to the model is
    // tested too. The indices follow the titles: 0 General, 1 Capture Devices, 2 Support. A
    // missing picker ends only this helper; the calling test runs on.
    void chooseSection(int index) {
        auto* picker = find<SegmentedPicker>("settings.section");
        ASSERT_NE(picker, nullptr);
        QTest::mouseClick(picker->segment(index), Qt::LeftButton);
        settle();
    }

    // Reads the whole text of a label, not the shortened form that is drawn. A missing label is
    // recorded as a failure and gives an empty string, so the test goes on instead of crashing.
    QString value(const QString& name) {
        auto* label = find<MiddleElidedLabel>(name);
        EXPECT_NE(label, nullptr) << name.toStdString();
        return label ? label->text() : QString();
    }

    // Finding the page also routes its links into openedLinks, so call this before clicking one.
    // Gives null when the support page isn't there.
    SupportSettings* supportPage() {
        auto* page = find<SupportSettings>("settings.support");
        if (page) page->setLinkOpener([this](const QUrl& url) { openedLinks.push_back(url); });
        return page;
    }

    // Writes a report that appears to be `age` seconds old, which lets a test fix the order of the
    // reports without waiting. The times are set after the writing, because writing would bring
    // them back to the present.
    fs::path writeCrashReport(const std::string& name, int age) {
        fs::path file = crashFolder / name;
        writeTestFile(file, "crash report " + name);
        struct timeval times[2];
        // The first entry is the access time and the second the modification time; both get the
        // same whole second.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - age);
        times[0].tv_usec = times[1].tv_usec = 0;
        ::utimes(file.c_str(), times);
        return file;
    }

    // Needs the window at the size openSettings gives it, since that size becomes part of the
    // first picture's name. The window is back at this size afterwards, so a test can carry on
    // clicking.
    void screenshot(const std::string& name) {
        EXPECT_EQ(window->size(), QSize(1280, 800));
        ovenquill::testing::writeReviewScreenshots(window.get(), name, settle);
    }
};

// The chosen section is held by the model's navigation, and the test follows it both ways: a click
// on the picker changes the model, and a change in the model moves both the picker and the page.
TEST_F(SettingsTest, EverySectionIsReachableAndTheChoiceLivesWithTheModel) {
    openSettings();
    ASSERT_NE(workspace(), nullptr);
    auto* picker = find<SegmentedPicker>("settings.section");
    EXPECT_EQ(picker->titles(), (QStringList{"General", "Capture Devices", "Support"}));
    EXPECT_LE(picker->maximumWidth(), 520);
    EXPECT_EQ(workspace()->currentSection()->objectName(), "settings.general");

    chooseSection(1);
    EXPECT_EQ(model->navigation().settingsSection(), SettingsSection::captureDevices);
    EXPECT_EQ(workspace()->currentSection()->objectName(), "settings.capture");

    chooseSection(2);
    EXPECT_EQ(model->navigation().settingsSection(), SettingsSection::support);
    EXPECT_NE(supportPage(), nullptr);

    // Leaving the workspace and coming back shows the last section.
    click("sidebar.row.home");
    click("sidebar.row.settings");
    EXPECT_EQ(workspace()->currentSection()->objectName(), "settings.support");
    EXPECT_EQ(picker = find<SegmentedPicker>("settings.section"), picker);
    EXPECT_EQ(find<SegmentedPicker>("settings.section")->currentIndex(), 2);

    // Another part of the program opens the capture section directly.
    model->navigation().setSettingsSection(SettingsSection::captureDevices);
    // No click is involved here, so this gives the window its chance to follow the model before
    // the checks.
    settle();
    EXPECT_EQ(workspace()->currentSection()->objectName(), "settings.capture");
    EXPECT_EQ(find<SegmentedPicker>("settings.section")->currentIndex(), 1);
}

TEST_F(SettingsTest, GeneralShowsTheFolderAndClearsThePreference) {
    openSettings();
    // The starter project without a package.
    EXPECT_EQ(value("settings.general.recipe"), QString::fromStdString(model->session().project().recipe.title.str()));
    EXPECT_EQ(value("settings.general.projectLocation"), "No project open");
    EXPECT_EQ(value("settings.general.schema"), "Version 1");
    EXPECT_EQ(value("settings.general.formats"), "16:9, 1:1, 4:5, 9:16");
    EXPECT_EQ(value("settings.general.bitrate"), "12 Mbps");

    // The same label is read through this pointer until the end of the test, so the page has to
    // update it in place when the folder changes.
    auto* location = find<MiddleElidedLabel>("settings.general.location");
    EXPECT_EQ(location->text(), QString::fromStdString(projectsFolder.string()));
    EXPECT_EQ(location->colour(), SystemColors::primaryText());
    EXPECT_EQ(find<BrandButton>("settings.general.chooseFolder")->title(), QString::fromUtf8("Change Folder\u2026"));
    EXPECT_TRUE(find("settings.general.revealFolder")->isVisible());
    EXPECT_TRUE(find("settings.general.clearPreference")->isVisible());
    screenshot("settings-general");

    // Only a folder that is there is shown.
    fs::create_directories(projectsFolder);
    click("settings.general.revealFolder");
    ASSERT_EQ(fileManager->revealed.size(), 1u);

    click("settings.general.clearPreference");
    // Clearing has to reach the stored key, the library's value and the page. Checking the page
    // alone would miss a preference that returns at the next start.
    EXPECT_FALSE(hasStored(StudioModel::projectsFolderKey));
    EXPECT_FALSE(model->library().projectsFolderURL().has_value());
    EXPECT_EQ(model->statusMessage(), "Recipe project folder preference cleared.");
    EXPECT_EQ(location->text(), "Choose a folder for new recipe projects");
    EXPECT_EQ(location->colour(), SystemColors::secondaryText());
    EXPECT_EQ(find<BrandButton>("settings.general.chooseFolder")->title(), QString::fromUtf8("Choose Folder\u2026"));
    EXPECT_FALSE(find("settings.general.revealFolder")->isVisible());
    EXPECT_FALSE(find("settings.general.clearPreference")->isVisible());

    // Choosing a folder (cancelled, then a long one) goes through the model.
    click("settings.general.chooseFolder");
    // No answer was queued for this click, which stands for a cancelled panel, so the text has to
    // stay as it was.
    EXPECT_EQ(location->text(), "Choose a folder for new recipe projects");
    fs::path deep = root.path();
    // Twelve nested names of 27 or 28 characters, with their separators, add 338 characters to the
    // root, enough to force the label to shorten the path.
    for (int i = 0; i < 12; ++i) deep /= "a-rather-long-folder-name-" + std::to_string(i);
    fs::create_directories(deep);
    savePanels->answers.push_back(deep);
    click("settings.general.chooseFolder");
    EXPECT_EQ(location->text(), QString::fromStdString(deep.string()));
    QString shown = location->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("name-11")) << "the end of the path stays";
    // Lays the shortened text out again at the label's width, breaking anywhere, in a box far
    // taller than needed. The height it takes may not exceed two lines.
    QFontMetrics metrics(location->font());
    EXPECT_LE(metrics.boundingRect(QRect(0, 0, location->width(), 10000), Qt::TextWrapAnywhere, shown).height(),
              metrics.lineSpacing() * 2);
}

// Doesn't use openSettings, because the project has to be created between the start and the
// opening of the page. The export settings are also changed before that, so this tests what the
// page reads on opening, not a refresh while it is shown.
TEST_F(SettingsTest, AnOpenProjectShowsItsLocationAndExportSettings) {
    start();
    createOpenProject("Tomato Soup");
    model->session().mutateProject([](ProductionProject& project) {
        project.exportSettings.videoAspects = {VideoAspect::square1x1, VideoAspect::vertical9x16};
        project.exportSettings.videoBitrate = 12'500'000;
    });
    window->resize(1280, 800);
    click("sidebar.row.settings");
    EXPECT_EQ(value("settings.general.projectLocation"),
              QString::fromStdString(model->session().projectURL()->string()));
    EXPECT_EQ(value("settings.general.formats"), "1:1, 9:16");
    EXPECT_EQ(value("settings.general.bitrate"), "12 Mbps");
}

TEST_F(SettingsTest, SupportPageWithoutCrashReports) {
    // Written before the program starts, and counted below as the two active projects.
    writeProject("a.ovenquill", "A");
    writeProject("b.ovenquill", "B");
    openSettings(SettingsSection::support);
    SupportSettings* page = supportPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(value("support.value.version"), "1.4.0 (812)");
    EXPECT_EQ(value("support.value.identity"), "studio.brasswick.computer");
    EXPECT_EQ(value("support.value.status"), "Release identity");
    EXPECT_EQ(value("support.value.active"), "2");
    EXPECT_EQ(value("support.value.archived"), "0");
    EXPECT_EQ(value("support.value.openNow"), "None");
    EXPECT_EQ(value("support.value.recentReports"), "0");
    EXPECT_EQ(value("support.value.included"), "No");
    EXPECT_EQ(value("support.value.upload"), "Never automatic");
    // The card's tint is read as a colour name from a property: green without reports, orange in
    // the next test, where there are some.
    EXPECT_EQ(find("support.card.crashDiscovery")->property("tint").toString(), BrasswickBrand::green().name());
    EXPECT_FALSE(find("support.bundle.includeCrashReports")->isEnabled());
    EXPECT_NE(find("support.crashReports.none"), nullptr);
    // The button is absent here, not hidden, unlike the buttons of the general page, which exist
    // but aren't visible.
    EXPECT_EQ(find("support.crashReports.reveal"), nullptr);
    screenshot("settings-support-no-crash-reports");

    fs::path bundle = saveFolder / "plain.brasswick-support";
    savePanels->saveAnswers.push_back(bundle);
    click("support.bundle.create");
    EXPECT_EQ(model->statusMessage(), "Created a local support bundle. Nothing was uploaded.");
    // A bundle is a folder. Without crash reports it holds exactly these two files and no Crashes
    // folder.
    EXPECT_EQ(supportFolderNames(bundle), (std::vector<std::string>{"README.txt", "support-report.json"}));
    EXPECT_EQ(SupportDiagnosticReport::decode(readTestFile(bundle / "support-report.json")).activeProjectCount, 2);

    click("support.contact.email");
    EXPECT_EQ(openedLinks, std::vector<QUrl>{QUrl("mailto:support@ovenquill.example")});
    EXPECT_TRUE(openedLinks.front().isValid());
}

// Seven reports are written, one 30 seconds old and six aged one to six hours. The five newest are
// the long name and numbers 1 to 4, so 5 and 6 drop out of the list.
TEST_F(SettingsTest, SupportPageListsTheFiveNewestCrashReportsAndIncludesThemWhenAsked) {
    const std::string longName = "Ovenquill-" + std::string(160, 'x') + ".crash";
    writeCrashReport(longName, 30);
    for (int i = 1; i <= 6; ++i) writeCrashReport("Ovenquill-" + std::to_string(i) + ".crash", i * 3600);
    openSettings(SettingsSection::support);
    ASSERT_NE(supportPage(), nullptr);
    EXPECT_EQ(value("support.value.recentReports"), "5");
    EXPECT_EQ(find("support.card.crashDiscovery")->property("tint").toString(), SystemColors::orange().name());
    auto rows = find("support.crashReports.list")->findChildren<QWidget*>("support.crashReports.row");
    ASSERT_EQ(rows.size(), 5);
    std::vector<std::string> names;
    for (auto* row : rows) {
        names.push_back(row->findChild<MiddleElidedLabel*>("support.crashReports.name")->text().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{longName, "Ovenquill-1.crash", "Ovenquill-2.crash", "Ovenquill-3.crash",
                                               "Ovenquill-4.crash"}));
    // Row 1 follows the long-named report, so it is Ovenquill-1.crash, aged 3600 seconds.
    EXPECT_EQ(rows[1]->findChild<QLabel*>("support.crashReports.date")->text(), "1 hour ago");
    // The long name keeps to one line.
    auto* longLabel = rows[0]->findChild<MiddleElidedLabel*>("support.crashReports.name");
    EXPECT_LE(QFontMetrics(longLabel->font()).horizontalAdvance(longLabel->shownText()), longLabel->width());
    EXPECT_TRUE(longLabel->shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(longLabel->shownText().endsWith(".crash"));

    // The option shows at once and resets when the section is shown anew.
    auto* toggle = find<QAbstractButton>("support.bundle.includeCrashReports");
    EXPECT_TRUE(toggle->isEnabled());
    click("support.bundle.includeCrashReports");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(value("support.value.included"), "Yes");
    screenshot("settings-support");

    fs::path with = saveFolder / "with.brasswick-support";
    savePanels->saveAnswers.push_back(with);
    click("support.bundle.create");
    EXPECT_EQ(savePanels->saveRequests.back().message,
              "This local bundle will include recent crash reports. Review it before sharing.");
    // Five files although the folder holds seven: the bundle takes as many as the page lists, not
    // the whole folder. The option was set before the screenshot, so it also has to survive the
    // window's resizing.
    EXPECT_EQ(supportFolderNames(with / "Crashes").size(), 5u);
    EXPECT_TRUE(find<QAbstractButton>("support.bundle.includeCrashReports")->isChecked())
        << "creating keeps the option";

    chooseSection(0);
    chooseSection(2);
    supportPage();
    EXPECT_FALSE(find<QAbstractButton>("support.bundle.includeCrashReports")->isChecked());
    EXPECT_EQ(value("support.value.included"), "No");
    fs::path without = saveFolder / "without.brasswick-support";
    savePanels->saveAnswers.push_back(without);
    click("support.bundle.create");
    EXPECT_FALSE(fs::exists(without / "Crashes"));
    // The report still describes the five crash reports when the option is off; only the files
    // themselves are left out.
    EXPECT_EQ(SupportDiagnosticReport::decode(readTestFile(without / "support-report.json")).crashReports.size(), 5u);

    click("support.crashReports.reveal");
    // With several reports, the newest one is revealed.
    EXPECT_EQ(fileManager->revealed.back(), crashFolder / longName);

    // Reports that vanish leave the option as it was, but unavailable.
    click("support.bundle.includeCrashReports");
    fs::remove_all(crashFolder);
    // Going to another section and back makes the page look at the folder again, now that it is
    // gone.
    chooseSection(1);
    chooseSection(2);
    EXPECT_FALSE(find("support.bundle.includeCrashReports")->isEnabled());
    EXPECT_NE(find("support.crashReports.none"), nullptr);
}

// Both values are replaced before the settings open. An empty ApplicationInfo makes version and
// build each fall back to "Development", which the usual "version (build)" layout then shows
// twice.
TEST_F(SettingsTest, PreReleaseIdentityAndMissingVersion) {
    env.applicationIdentifier = "local.ovenquill.studio.provisional";
    env.applicationInfo = ApplicationInfo{};
    openSettings(SettingsSection::support);
    EXPECT_EQ(value("support.value.identity"), "local.ovenquill.studio.provisional");
    EXPECT_EQ(value("support.value.status"), "Pre-release identity");
    EXPECT_EQ(value("support.value.version"), "Development (Development)");
}

// Beyond the window's size and the saving of the pictures nothing is checked here; the content is
// left to the eye.
TEST_F(SettingsTest, ScreenshotOfTheCaptureSection) {
    openSettings(SettingsSection::captureDevices);
    screenshot("settings-capture-devices");
}

}  // namespace

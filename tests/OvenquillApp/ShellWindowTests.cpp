#include "ReviewScreenshots.h"
#include "ShellTestSupport.h"

#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shell/HomeDashboard.h"
#include "OvenquillApp/Views/Shell/Sidebar.h"
#include "OvenquillApp/Views/Shell/TopBar.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillApp/Views/Shared/WorkspacePlaceholder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <fstream>
#include <set>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;

namespace {

// The label is looked up and used without a null check, so start() must have built the window
// first.
QString statusText(ShellTest& test) { return test.view().findChild<ElidedLabel*>("status.message")->text(); }

// Gives null when the page on show is of another type, so comparing the result with nullptr tells
// which page is showing.
template <class T>
T* currentAs(ShellTest& test) {
    return qobject_cast<T*>(test.view().currentWorkspace());
}

// --- Start-up -----------------------------------------------------------------

TEST_F(ShellTest, StartsOnTheHomeDashboardWithNothingOpen) {
    start();
    EXPECT_EQ(window->windowTitle(), "Brasswick Studio");
    EXPECT_EQ(window->minimumSize(), QSize(1180, 760));
    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_NE(currentAs<DashboardWorkspace>(*this), nullptr);
    EXPECT_TRUE(find<QAbstractButton>("sidebar.row.home")->isChecked());
    EXPECT_EQ(statusText(*this), "Create a project to begin.");
    EXPECT_FALSE(find("status.showProject")->isVisible());
    EXPECT_FALSE(find("status.busy")->isVisible());
    EXPECT_FALSE(window->saveAction()->isEnabled());
    EXPECT_FALSE(find("topBar.save")->isEnabled());
    EXPECT_EQ(find<ElidedLabel>("sidebar.footer.project")->text(), "No recipe open");
    EXPECT_EQ(view().errorAlert(), nullptr);
}

// Checks firstWindowGeometry, which works on plain rectangles, so screens of any size can be tried
// on one machine. The expected rectangles are the window without its frame.
TEST(WindowPlacement, TheFirstWindowFitsTheAvailableScreenArea) {
    const QSize preferred(1440, 900);
    const QSize minimum(1180, 760);
    // Left, top, right, bottom: the frame takes 8 from the width and 44 from the height. A
    // 1440x900 area thus leaves 1432x856, placed at (4, 40). On 1920x1048 the framed window is
    // 1448x944, so its frame starts at (236, 52) and the window itself at (240, 92).
    const QMargins frame(4, 40, 4, 4);
    struct Case {
        const char* screen;
        QRect available;
        QRect expected;
    } const cases[] = {
        // The preferred size with its frame would not fit: the window shrinks.
        {"1440x900", QRect(0, 0, 1440, 900), QRect(4, 40, 1432, 856)},
        {"1440x900 under a top panel", QRect(0, 32, 1440, 868), QRect(4, 72, 1432, 824)},
        // Room to spare: the preferred size, centred.
        {"1920x1080", QRect(0, 0, 1920, 1048), QRect(240, 92, 1440, 900)},
        {"second screen", QRect(1920, 0, 2560, 1440), QRect(1920 + 556 + 4, 248 + 40, 1440, 900)},
        // Never below the minimum; then the title bar stays on screen.
        {"1024x700", QRect(0, 0, 1024, 700), QRect(4, 40, 1180, 760)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstWindowGeometry(c.available, preferred, minimum, frame), c.expected) << c.screen;
    }
}

// Checks fittedWindowGeometry: the size is first cut to the room inside the frame but not below
// the minimum, then the place is moved in by the right and bottom edges, and last by the left and
// top, which win when both cannot be met.
TEST(WindowPlacement, ARememberedWindowIsFittedIntoTheAvailableScreenArea) {
    const QSize minimum(1180, 760);
    // For the window left at +120+70 on 1280x800, the furthest left edge is 1280 - 4 - 1200 = 76.
    // The lowest top edge would be 800 - 4 - 760 = 36, but the title bar needs 40, so 40 wins. On
    // the 1920x1048 screen, x becomes 1920 - 4 - 1300 = 616 while y = 100 already fits and is
    // kept.
    const QMargins frame(4, 40, 4, 4);
    struct Case {
        const char* screen;
        QRect remembered;
        QRect available;
        QRect expected;
    } const cases[] = {
        // Inside the screen with its frame: unchanged.
        {"fits", QRect(100, 60, 1300, 820), QRect(0, 0, 1440, 900), QRect(100, 60, 1300, 820)},
        {"fits exactly", QRect(4, 40, 1432, 856), QRect(0, 0, 1440, 900), QRect(4, 40, 1432, 856)},
        // Past the right and bottom edges: moved back in, as far as needed.
        {"1280x800, left at +120+70", QRect(120, 70, 1200, 760), QRect(0, 0, 1280, 800), QRect(76, 40, 1200, 760)},
        {"moved up only", QRect(40, 150, 1200, 760), QRect(0, 0, 1440, 900), QRect(40, 136, 1200, 760)},
        // Larger than the screen: shrunk to the room, not below the minimum.
        {"1440x900 window on 1280x800", QRect(4, 40, 1432, 856), QRect(0, 0, 1280, 800), QRect(4, 40, 1272, 760)},
        {"1920x1080 window on 1440x900", QRect(200, 100, 1900, 1000), QRect(0, 0, 1440, 900), QRect(4, 40, 1432, 856)},
        // Above or left of the screen (a panel, another screen gone): moved in.
        {"under a top panel", QRect(-300, 10, 1200, 760), QRect(0, 32, 1280, 768), QRect(4, 72, 1200, 760)},
        {"on a second screen that is gone", QRect(2100, 100, 1300, 800), QRect(0, 0, 1920, 1048),
         QRect(616, 100, 1300, 800)},
        // Smaller than the minimum allows: the title bar stays on the screen.
        {"1024x700", QRect(300, 200, 1200, 800), QRect(0, 0, 1024, 700), QRect(4, 40, 1180, 760)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fittedWindowGeometry(c.remembered, c.available, minimum, frame), c.expected) << c.screen;
    }
}

// A window left at its place on a large screen comes back inside a smaller
// one: New Recipe, the close box and the status bar are on the screen.
TEST_F(ShellTest, ARememberedWindowComesBackInsideASmallerScreen) {
    start();
    // The right edge is at 120 + 1200 = 1320, past the 1280 of the smaller screen used below, so
    // the place cannot come back unchanged.
    window->setGeometry(QRect(120, 70, 1200, 760));
    settle();
    // Closing is what stores the place for the next window.
    ASSERT_TRUE(window->close());

    // A second window over the same model stands for the next start: it reads the place that the
    // first one stored.
    auto smaller = std::make_unique<MainWindow>(*model);
    const QRect screen(0, 0, 1280, 800);
    // The area is passed in, so the result does not depend on the screen of the machine that runs
    // the test.
    smaller->placeOnScreen(screen);
    // The smallest window there is, 760 high, leaves 40 of the 800 for the
    // title bar: the frame's top edge, both sides and the window itself are
    // on the screen.
    const QRect framed = smaller->geometry().marginsAdded(MainWindow::expectedFrame);
    EXPECT_EQ(smaller->geometry(), QRect(76, 40, 1200, 760));
    EXPECT_TRUE(screen.contains(smaller->geometry()));
    EXPECT_GE(framed.left(), screen.left());
    // The frame's bottom edge is left out of these checks: the window fills 40 to 800, so a lower
    // border has no room on this screen.
    EXPECT_LE(framed.right(), screen.right());
    EXPECT_GE(framed.top(), screen.top());
    smaller->show();
    settle();
    // A picture of the screen with the window where it now stands.
    QPixmap desktop(screen.size());
    desktop.fill(QColor(60, 70, 80));
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // the pixmap is saved.
        QPainter painter(&desktop);
        // grab() takes the window without a title bar or border, so a grey box marks where the
        // frame would be.
        painter.fillRect(framed, QColor(200, 200, 200));
        painter.drawPixmap(smaller->geometry().topLeft(), smaller->grab());
    }
    EXPECT_TRUE(desktop.save(ovenquill::testing::reviewFileName("window-restored-on-1280x800", screen.size())));
    smaller->hide();
}

// A first start fits the screen; size, position and the maximised state
// come back on the next start.
TEST_F(ShellTest, TheWindowRemembersItsPlaceAcrossStarts) {
    start();
    // start() has already shown the window. It is hidden again to place it before it is shown, the
    // order a real start uses.
    window->hide();
    window->placeOnScreen(QRect(0, 0, 1440, 900));
    // Nothing has been stored yet, so this is the first-start placement: 1440 - 8 by 900 - 44.
    EXPECT_EQ(window->geometry(), QRect(4, 40, 1432, 856));
    // A place that fits the screen with its frame comes back as it was.
    window->setGeometry(QRect(100, 60, 1300, 820));
    window->show();
    settle();
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(defaults()->contains(MainWindow::geometryKey));

    auto second = std::make_unique<MainWindow>(*model);
    // The same screen as before, so a stored place that fits must come back to the pixel.
    second->placeOnScreen(QRect(0, 0, 1440, 900));
    EXPECT_EQ(second->size(), QSize(1300, 820));
    EXPECT_EQ(second->geometry().topLeft(), QPoint(100, 60));
    EXPECT_FALSE(second->isMaximized());
    // Closed while maximised, the window has to store two things: that state and the normal size
    // beneath it.
    second->showMaximized();
    settle();
    ASSERT_TRUE(second->close());

    auto third = std::make_unique<MainWindow>(*model);
    third->placeOnScreen(QRect(0, 0, 1440, 900));
    // The maximised state is checked after show(), as it is a state of the shown window.
    third->show();
    settle();
    EXPECT_TRUE(third->isMaximized());
    third->showNormal();
    settle();
    // Leaving the maximised state gives back 1300x820. If the close had stored the maximised size
    // as the normal one, this would fail.
    EXPECT_EQ(third->size(), QSize(1300, 820));
    third->hide();
}

// The smallest window the program allows fits every workspace shown so far.
TEST_F(ShellTest, TheWindowCanBeMadeAsSmallAsItsMinimum) {
    // A title too long for its card, and three more packages, so that the pages are tested with
    // content that could push them wider.
    writeProject("a.ovenquill", "A Long Recipe Title That Has To Be Cut To Fit Its Card");
    for (const char* name : {"b", "c", "d"}) writeProject(std::string(name) + ".ovenquill", name);
    start();
    // With a project open the pages show their fuller form, which needs more room than an empty
    // studio.
    view().openFiles({QString::fromStdString((recipesFolder() / "a.ovenquill").string())});
    settle();
    for (const char* row : {"sidebar.row.home", "sidebar.row.video", "sidebar.row.settings"}) {
        click(row);
        // A page whose own minimum were larger than 1180x760 would hold the window open further,
        // and the comparison would name the row that led to it.
        window->resize(1180, 760);
        settle();
        EXPECT_EQ(window->size(), QSize(1180, 760)) << row;
        // Asks for less than the minimum: the window must stop at 1180x760 and not follow.
        window->resize(1000, 600);
        settle();
        EXPECT_EQ(window->size(), QSize(1180, 760)) << row;
    }
}

TEST_F(ShellTest, AMissingProjectsFolderStillStartsUsable) {
    // Set before start(), which stores this folder in the settings the model reads. Neither the
    // folder nor its parent is created here.
    projectsFolder = root.path() / "gone" / "Projects";
    start();
    auto* dashboard = currentAs<DashboardWorkspace>(*this);
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->findChild<EmptyDashboardCard*>()->title(), "Create your first recipe");
    click("sidebar.row.video");
    EXPECT_NE(currentAs<VideoStudioWorkspace>(*this), nullptr);
}

// --- Switching workspaces --------------------------------------------------------

TEST_F(ShellTest, SidebarRowsSwitchTheWorkspace) {
    start();
    // Home comes last because the window starts there. The loop expects each click to replace the
    // page, so neighbouring rows, and the first row and the starting page, must differ. The
    // Recipes row has tests of its own below.
    const std::pair<const char*, Workspace> rows[] = {
        {"sidebar.row.video", Workspace::video},       {"sidebar.row.publishing", Workspace::publishing},
        {"sidebar.row.media", Workspace::media},       {"sidebar.row.analytics", Workspace::analytics},
        {"sidebar.row.settings", Workspace::settings}, {"sidebar.row.home", Workspace::home},
    };
    for (auto [row, workspace] : rows) {
        // A QPointer becomes null when its widget is destroyed. click() settles before it returns,
        // so a deferred deletion has run by the time of the check.
        QPointer<QWidget> before = view().currentWorkspace();
        click(row);
        EXPECT_EQ(model->navigation().selection(), workspace) << row;
        EXPECT_TRUE(find<QAbstractButton>(row)->isChecked()) << row;
        EXPECT_TRUE(before.isNull()) << "the previous workspace is released: " << row;
        auto enumTitle = enumString(workspace);
        // The page carries its workspace as a property, which catches a page built for one
        // workspace and shown under another row.
        EXPECT_EQ(view().currentWorkspace()->property("workspace").toString().toStdString(), enumTitle);
    }
    // The publishing row shows the export page.
    click("sidebar.row.publishing");
    EXPECT_EQ(view().currentWorkspace()->objectName(), "workspace.export");
}

TEST_F(ShellTest, RecipesRowReloadsTheLibraryAndShowsItsLibraryPage) {
    start();
    // The editor section is chosen first, so that the change to the library section below is the
    // click's doing.
    model->navigation().setRecipeSection(RecipeSection::editor);
    // Written straight to disk after the start, so the model learns of it just by reading the
    // folder again.
    writeProject("late-arrival.ovenquill", "Late Arrival");
    // The first load may or may not have run by now, so an empty list is accepted too. The one
    // failure is a list that already holds the new recipe, since the click would then prove
    // nothing.
    EXPECT_TRUE(model->library().libraryEntries().empty() ||
                titles(model->library().libraryEntries()) != std::vector<std::string>{"Late Arrival"});
    click("sidebar.row.recipe");
    waitForLibrary(*model);  // the reload reads the folder on the media service
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Late Arrival"});
}

// Every way to the library reads the folders once: the page that opens
// takes the reload its button started instead of starting another.
TEST_F(ShellTest, EveryWayToTheLibraryReloadsItOnce) {
    struct Case {
        const char* name;
        // The workspace that is showing when the button is clicked.
        std::optional<Workspace> from;
        const char* button;
    } const cases[] = {
        {"the sidebar's Recipes row", Workspace::home, "sidebar.row.recipe"},
        {"the dashboard's View Recipe Library", Workspace::home, "dashboard.viewLibrary"},
        {"the hub's Recipe Library", Workspace::video, "hub.recipeLibrary"},
        {"the Recipes row while the library shows", Workspace::recipe, "sidebar.row.recipe"},
    };
    start();
    // Four recipes: the dashboard offers the whole library from four on.
    for (const char* name : {"a", "b", "c", "d"}) writeProject(std::string(name) + ".ovenquill", name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a known page. Showing it may itself start a reload, which is
        // waited for here so that it is not counted below.
        model->navigation().setRecipeSection(RecipeSection::library);
        model->navigation().setSelection(c.from);
        settle();
        waitForLibrary(*model);
        std::set<StudioJob*> running;
        int scans = 0;
        // jobsChanged does not say which job changed, so each signal compares the present loading
        // jobs with those seen at the last one. A job that signals three times while it runs
        // counts once; a second job beside it or after it counts again.
        auto count = [&] {
            std::set<StudioJob*> now;
            for (StudioJob* job : model->jobs()) {
                if (job->title() == "Loading the recipe library\u2026") now.insert(job);
            }
            for (StudioJob* job : now) scans += running.count(job) ? 0 : 1;
            // Replaced, not added to: a finished job drops out, so a later job that happens to get
            // the same address is still counted as new.
            running = now;
        };
        // Connected before the click, or the start of the reload could be missed.
        auto counting = QObject::connect(model.get(), &StudioModel::jobsChanged, count);
        click(c.button);
        waitForLibrary(*model);
        settle();
        // The lambda holds references to this round's variables, so it has to be disconnected
        // before they go out of scope.
        QObject::disconnect(counting);
        // Two would mean that the button and the page it opens each started a reload; none, that
        // the old list was kept.
        EXPECT_EQ(scans, 1);
        EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
        EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
        EXPECT_EQ(model->library().libraryEntries().size(), 4u);
    }
}

TEST_F(ShellTest, NoSelectionShowsTheDashboardWithNoRowHighlighted) {
    start();
    click("sidebar.row.video");
    // The selection is optional. Without one the window falls back to the dashboard, yet must not
    // mark the Home row as chosen.
    model->navigation().setSelection(std::nullopt);
    settle();
    EXPECT_NE(currentAs<DashboardWorkspace>(*this), nullptr);
    // Goes through the enum instead of a list of names, so a workspace added later is covered as
    // well.
    for (auto workspace : enumCases<Workspace>()) {
        EXPECT_FALSE(find<QAbstractButton>(sidebarRowName(workspace))->isChecked());
    }
    click("sidebar.row.home");
    EXPECT_EQ(model->navigation().selection(), Workspace::home);
    EXPECT_TRUE(find<QAbstractButton>("sidebar.row.home")->isChecked());
    // Clicking the selected row again keeps it selected.
    click("sidebar.row.home");
    EXPECT_TRUE(find<QAbstractButton>("sidebar.row.home")->isChecked());
}

TEST_F(ShellTest, AWorkspaceThatSwitchesAwayFromItselfIsReleasedSafely) {
    start();
    // The button clicked next belongs to the page it replaces. Deleting that page at once would
    // destroy the button while its click is still being handled, so the deletion has to wait for
    // the event loop; the pointer shows that it does happen.
    QPointer<QWidget> dashboard = view().currentWorkspace();
    click("dashboard.quick.Film a Recipe");
    EXPECT_EQ(model->navigation().selection(), Workspace::video);
    EXPECT_TRUE(dashboard.isNull());
    EXPECT_NE(currentAs<VideoStudioWorkspace>(*this), nullptr);
}

TEST_F(ShellTest, SearchTextFiltersAtOnceAndOutlivesWorkspaceSwitches) {
    writeProject("apple-pie.ovenquill", "Apple Pie");
    writeProject("chocolate-cake.ovenquill", "Chocolate Cake");
    start();
    auto* field = view().topBar()->searchField();
    QTest::keyClicks(field, "choc");
    settle();
    EXPECT_EQ(view().searchText(), "choc");
    // Asks for the current workspace at each call, because a switch destroys the old dashboard
    // along with its cards.
    auto cardTitles = [&] {
        QStringList out;
        for (auto* card : view().currentWorkspace()->findChildren<ButtonBox*>("dashboard.card")) out << card->text();
        return out;
    };
    EXPECT_EQ(cardTitles(), QStringList{"Chocolate Cake"});
    EXPECT_EQ(model->navigation().selection(), Workspace::home) << "typing never switches the workspace";
    // Leaving and returning builds a new dashboard, which has to pick up the filter from the
    // search text that is already there, without a further key press.
    click("sidebar.row.video");
    click("sidebar.row.home");
    EXPECT_EQ(field->text(), "choc");
    EXPECT_EQ(cardTitles(), QStringList{"Chocolate Cake"});
}

// --- Status bar ------------------------------------------------------------

TEST_F(ShellTest, StatusBarFollowsTheModel) {
    start();
    model->showStatus("Working on it.");
    // A job that stays running until it is cancelled keeps the busy sign up for as long as the
    // test needs it.
    StudioJob* job = startIdleJob(*model);
    settle();
    EXPECT_EQ(statusText(*this), "Working on it.");
    EXPECT_TRUE(find("status.busy")->isVisible());
    job->cancel();
    settle();
    EXPECT_FALSE(find("status.busy")->isVisible());

    fs::path package = createOpenProject("Tomato Soup");
    EXPECT_EQ(statusText(*this), "Created tomato-soup.ovenquill.");
    EXPECT_TRUE(find("status.showProject")->isVisible());
    EXPECT_EQ(find<ElidedLabel>("sidebar.footer.project")->text(), "tomato-soup.ovenquill");
    click("status.showProject");
    ASSERT_EQ(fileManager->revealed.size(), 1u);
    EXPECT_EQ(fileManager->revealed.front(), package);
    // A folder shown successfully leaves the message alone.
    EXPECT_EQ(statusText(*this), "Created tomato-soup.ovenquill.");
    EXPECT_FALSE(find("status.copy")->isVisible());

    // No file manager answers: the status says so and where the package is.
    fileManager->answers = false;
    click("status.showProject");
    // The request still reached the file manager; the answer alone differs from the first click.
    EXPECT_EQ(fileManager->revealed.size(), 2u);
    EXPECT_EQ(statusText(*this),
              QString::fromStdString("No file manager could show \u201Ctomato-soup.ovenquill\u201D. It is in " +
                                     package.parent_path().string() + "."));
    // The whole message, folder and all, is there to copy, however much the bar shows.
    auto* status = find("status.message");
    // The tool tip gives the whole message when the bar is too narrow to show it.
    EXPECT_EQ(status->toolTip(), statusText(*this));
    auto* copy = status->findChild<QAction*>("status.message.copy");
    ASSERT_NE(copy, nullptr);
    // With this policy Qt builds the right-click menu from the label's own actions, so the copy
    // action has to be a child of the label and also added to it.
    EXPECT_EQ(status->contextMenuPolicy(), Qt::ActionsContextMenu);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), statusText(*this));
    // And a button beside it copies it too, without a right click.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(find("status.copy")->isVisible());
    EXPECT_EQ(find("status.copy")->accessibleName(), "Copy status message");
    // The clipboard was emptied after the menu's copy, so the text found next can come from this
    // button alone.
    click("status.copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), statusText(*this));
    window->resize(1280, 800);
    ovenquill::testing::writeReviewScreenshots(window.get(), "status-bar-folder-to-copy", settle);
    // A message that names no folder has no button.
    model->showStatus("Working on it.");
    settle();
    EXPECT_FALSE(find("status.copy")->isVisible());
}

// --- Error alert -----------------------------------------------------------

TEST_F(ShellTest, ErrorAlertShowsTheMessageAsPlainTextAndClearsItOnOK) {
    start();
    model->refuse("Could not read <b>project.json</b>.");
    settle();
    QMessageBox* alert = view().errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Brasswick Studio");
    // Messages can hold file names and other text from outside. As plain text the tags are shown
    // as written instead of being read as formatting.
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->text(), "Could not read <b>project.json</b>.");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), "OK");
    // The reject role makes Escape count as pressing OK, which the last part of this test depends
    // on.
    EXPECT_EQ(alert->buttonRole(alert->buttons().front()), QMessageBox::RejectRole);

    // A new message while the alert is up replaces its text.
    model->refuse("Second failure.");
    settle();
    // The same box is kept and its text changed, so a run of failures does not pile up windows.
    EXPECT_EQ(view().errorAlert(), alert);
    EXPECT_EQ(alert->text(), "Second failure.");

    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    settle();
    // Dismissing the alert must clear the model's message too; otherwise the two would disagree
    // about whether an error is showing.
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(view().errorAlert(), nullptr);

    // Escape is a dismissal too.
    model->refuse("Third failure.");
    settle();
    ASSERT_NE(view().errorAlert(), nullptr);
    QTest::keyClick(view().errorAlert(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->errorMessage());
}

// An operation may clear the message and set a new one in the same turn (a
// webpage preview does): the new message gets an alert on screen, and the
// alert being replaced does not clear it. The sheets behave the same way.
TEST_F(ShellTest, AMessageSetAgainAtOnceStillShowsItsAlert) {
    start();
    model->refuse("First failure.");
    settle();
    QPointer<QMessageBox> first = view().errorAlert();
    ASSERT_FALSE(first.isNull());
    // No settle() between the two calls: the view handles them in one turn, when the first alert
    // is still closing. Its closing must not be taken for a dismissal of the second message.
    model->dismissError();
    model->refuse("Second failure.");
    settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view().errorAlert(), nullptr);
    EXPECT_TRUE(view().errorAlert()->isVisible());
    EXPECT_EQ(view().errorAlert()->text(), "Second failure.");
    // The model still holds the second message, so the end of the first alert did not clear it.
    EXPECT_EQ(model->errorMessage(), std::optional<std::string>("Second failure."));
    QTest::mouseClick(view().errorAlert()->buttons().front(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->errorMessage());

    // Each sheet is described by three functions: one sets its flag in the model, one reads the
    // flag, and one gives the dialog on show, or null. The same steps can then run for both
    // sheets.
    struct Sheet {
        const char* name;
        std::function<void(bool)> present;
        std::function<bool()> presenting;
        std::function<QDialog*()> shown;
    };
    const Sheet sheets[] = {
        {"new recipe", [&](bool on) { model->navigation().setPresentingNewRecipeSetup(on); },
         [&] { return model->navigation().isPresentingNewRecipeSetup(); }, [&] { return view().newRecipeSheet(); }},
        {"import", [&](bool on) { model->navigation().setPresentingRecipeImport(on); },
         [&] { return model->navigation().isPresentingRecipeImport(); }, [&] { return view().recipeImportSheet(); }},
    };
    for (const auto& sheet : sheets) {
        sheet.present(true);
        settle();
        ASSERT_NE(sheet.shown(), nullptr) << sheet.name;
        // Off and on again within one turn, as with the alert: the sheet being closed must not
        // switch off the flag that was just set again.
        sheet.present(false);
        sheet.present(true);
        settle();
        ASSERT_NE(sheet.shown(), nullptr) << sheet.name;
        EXPECT_TRUE(sheet.shown()->isVisible()) << sheet.name;
        EXPECT_TRUE(sheet.presenting()) << sheet.name;
        // Rejecting the sheet is how a user closes it, and that has to reach the flag in the
        // model.
        sheet.shown()->reject();
        settle();
        EXPECT_FALSE(sheet.presenting()) << sheet.name;
    }
}

// --- File menu, top bar and sidebar actions ------------------------------------

TEST_F(ShellTest, FileMenuHoldsTheProjectCommands) {
    start();
    QMenu* file = window->findChild<QMenu*>("menu.file");
    ASSERT_NE(file, nullptr);
    QStringList items;
    QStringList mnemonics;
    for (QAction* action : file->actions()) {
        // The text as shown: "&" only marks the item's mnemonic.
        QString text = action->text();
        qsizetype marker = text.indexOf('&');
        // Takes the letter after the "&", in lower case: "&Quit" gives "q" and is listed as
        // "Quit". The size check leaves out a "&" at the very end, and separators add no letter,
        // so eight entries give five letters.
        if (marker >= 0 && marker + 1 < text.size()) mnemonics << text.mid(marker + 1, 1).toLower();
        items << (action->isSeparator() ? QString("-") : text.remove('&'));
    }
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("New Recipe\u2026"), QString::fromUtf8("Open Recipe\u2026"), "-",
                                  QString::fromUtf8("Install Theme Preset\u2026"), "-", "Save", "-", "Quit"}));
    // The menu and every item can be chosen from the keyboard, each by a
    // letter of its own.
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(mnemonics, (QStringList{"n", "o", "i", "s", "q"}));
    // Compared with Qt's standard keys, not with fixed letters, because these differ between
    // platforms.
    EXPECT_EQ(window->newRecipeAction()->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(window->openRecipeAction()->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_TRUE(window->installPresetAction()->shortcut().isEmpty());
    EXPECT_EQ(window->saveAction()->shortcut(), QKeySequence(QKeySequence::Save));
}

TEST_F(ShellTest, NewRecipeOpensTheSheetOnceFromAnyWorkspace) {
    start();
    // The command is given from a page that has nothing to do with recipes, since the sheet
    // belongs to the window and not to a workspace.
    click("sidebar.row.settings");
    window->newRecipeAction()->trigger();
    settle();
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
    QPointer<QDialog> sheet = view().newRecipeSheet();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    // Asked for twice more, from the menu and from the top bar, while the sheet is up: the flag is
    // already set, so the same dialog must stay and no second one may be made.
    window->newRecipeAction()->trigger();
    click("topBar.newRecipe");
    EXPECT_EQ(view().newRecipeSheet(), sheet.data());
    EXPECT_EQ(window->findChildren<QDialog*>("sheet.newRecipe").size(), 1);
    // Closing the sheet clears the flag.
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("sheet.cancel"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->navigation().isPresentingNewRecipeSetup());
    // Null means that the dialog was destroyed, not just hidden, so the next request builds a new
    // one with empty fields.
    EXPECT_TRUE(sheet.isNull());
    // A flag cleared by the model closes the sheet.
    click("sidebar.action.newRecipe");
    ASSERT_NE(view().newRecipeSheet(), nullptr);
    // The other direction: here the model changes first and the dialog has to follow.
    model->navigation().setPresentingNewRecipeSetup(false);
    settle();
    EXPECT_EQ(view().newRecipeSheet(), nullptr);
}

TEST_F(ShellTest, ImportRecipeOpensTheImportSheet) {
    start();
    click("sidebar.action.importRecipe");
    EXPECT_TRUE(model->navigation().isPresentingRecipeImport());
    ASSERT_NE(view().recipeImportSheet(), nullptr);
    // Rejected from code, in place of a press on the sheet's own Cancel button.
    view().recipeImportSheet()->reject();
    settle();
    EXPECT_FALSE(model->navigation().isPresentingRecipeImport());
}

TEST_F(ShellTest, OpenCommandsAskForAPackageAndOpenIt) {
    fs::path package = writeProject("lemon-tart.ovenquill", "Lemon Tart");
    start();
    panels->answers.push_back(package);
    window->openRecipeAction()->trigger();
    settle();
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests.back().title, "Open Brasswick Studio Project");
    EXPECT_EQ(model->session().projectURL(), package);
    EXPECT_EQ(statusText(*this), "Opened lemon-tart.ovenquill.");

    // The top bar's Open asks the same; a cancelled panel changes nothing.
    click("topBar.open");
    EXPECT_EQ(panels->requests.size(), 2u);
    EXPECT_EQ(model->session().projectURL(), package);

    window->installPresetAction()->trigger();
    settle();
    ASSERT_EQ(panels->requests.size(), 3u);
    // The panel's title is what tells the preset command from the two that open a recipe.
    EXPECT_EQ(panels->requests.back().title, "Install Theme Preset");
}

TEST_F(ShellTest, SaveIsOnlyOfferedWhileAPackageIsOpen) {
    start();
    EXPECT_FALSE(window->saveAction()->isEnabled());
    createOpenProject("Fish Pie");
    EXPECT_TRUE(window->saveAction()->isEnabled());
    EXPECT_TRUE(find("topBar.save")->isEnabled());
    // Overwritten before each of the two saves, so the "Saved locally" message must come from the
    // save just asked for.
    model->showStatus("Something else.");
    window->saveAction()->trigger();
    settle();
    EXPECT_EQ(statusText(*this), "Saved locally at fish-pie.ovenquill.");
    model->showStatus("Something else.");
    click("topBar.save");
    EXPECT_EQ(statusText(*this), "Saved locally at fish-pie.ovenquill.");
}

// --- Autosave hooks ---------------------------------------------------------------

TEST_F(ShellTest, ProjectChangesScheduleTheAutosaveAndLeavingTheAppWritesAtOnce) {
    start();
    fs::path package = createOpenProject("Pea Soup");
    EXPECT_FALSE(model->session().isAutosavePending());
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Minted Pea Soup"; });
    EXPECT_TRUE(model->session().isAutosavePending());
    // The edit is in memory alone so far: the package on disk keeps its old title until the
    // delayed save runs.
    EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, Text("Pea Soup"));

    // Called directly, because a test without a desktop cannot rely on the application really
    // losing focus. The pending save must be done when the call returns.
    view().handleApplicationState(Qt::ApplicationInactive);
    EXPECT_FALSE(model->session().isAutosavePending());
    EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, Text("Minted Pea Soup"));

    // Becoming active again does nothing.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Pea and Mint Soup"; });
    view().handleApplicationState(Qt::ApplicationActive);
    // Still pending: coming back to the program neither writes the edit nor drops its timer.
    EXPECT_TRUE(model->session().isAutosavePending());
}

TEST_F(ShellTest, ClosingTheWindowWritesPendingChanges) {
    start();
    fs::path package = createOpenProject("Leek Tart");
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Leek and Cheese Tart"; });
    // Closed with the save still waiting, so the new title can reach the disk just through the
    // close itself.
    window->close();
    EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, Text("Leek and Cheese Tart"));
}

// A final save that fails asks what to do, with the reason: Cancel keeps
// the window and the edits, Try Again writes them once the package is back,
// and Quit Without Saving closes without them. No other alert repeats it.
TEST_F(ShellTest, AFinalSaveThatFailsAsksWhetherToTryAgainQuitOrStay) {
    enum class Answer { cancel, tryAgain, quitWithoutSaving };
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
        // The title in the package on disk after the answer.
        const char* saved;
    };
    const Case cases[] = {
        {"cancel", Answer::cancel, false, "Leek Tart"},
        {"try again with the package back", Answer::tryAgain, true, "Leek and Cheese Tart"},
        {"quit without saving", Answer::quitWithoutSaving, true, "Leek Tart"},
    };
    for (const Case& c : cases) {
        // start() and TearDown() run once per case, so each answer meets a new model and window.
        start();
        // The cases share one projects folder, so each gets a package of its own: leek-tart-0,
        // leek-tart-1 and leek-tart-2.
        const std::string slug = std::string("leek-tart-") + std::to_string(int(c.answer));
        fs::path package = createOpenProject(slug);
        model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Leek Tart"; });
        // Writes "Leek Tart" now, so the disk holds a known older title while the next edit is
        // still unsaved. That difference shows which answers wrote the edit.
        ASSERT_TRUE(model->session().flushAutosave());
        model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Leek and Cheese Tart"; });
        // The package is moved away and a plain file takes its name, which makes the final save
        // fail with a reason that is known beforehand.
        fs::path aside = root.path() / ("aside-" + slug);
        fs::rename(package, aside);
        writeTestFile(package, "a file now");

        // The close is refused and the window stays, since the question has to be answered first.
        EXPECT_FALSE(window->close()) << c.name;
        settle();
        EXPECT_TRUE(window->isVisible()) << c.name;
        QMessageBox* question = window->unsavedChangesQuestion();
        ASSERT_NE(question, nullptr) << c.name;
        EXPECT_TRUE(question->isVisible()) << c.name;
        EXPECT_EQ(question->text(), "Your changes could not be saved.");
        EXPECT_TRUE(question->informativeText().startsWith(
            "The project package is not a directory: " + QString::fromStdString(slug) + ".ovenquill"))
            << question->informativeText().toStdString();
        EXPECT_TRUE(question->informativeText().contains("the edits since the last save will be lost"));
        // The question is the only window that says so.
        EXPECT_EQ(model->errorMessage(), std::nullopt) << c.name;
        EXPECT_EQ(window->findChild<QMessageBox*>("errorAlert"), nullptr) << c.name;

        // The package is put back before any answer is given: Try Again needs it to succeed, and
        // the other two answers need it so that its title can be read below.
        fs::remove(package);
        fs::rename(aside, package);
        const char* button = c.answer == Answer::cancel     ? "mainWindow.unsavedChanges.cancel"
                             : c.answer == Answer::tryAgain ? "mainWindow.unsavedChanges.tryAgain"
                                                            : "mainWindow.unsavedChanges.quitWithoutSaving";
        auto* chosen = question->findChild<QAbstractButton*>(button);
        ASSERT_NE(chosen, nullptr) << button;
        chosen->click();
        // Settled twice, so that work queued during the first round, such as a close that follows
        // the answer, has also run before the checks.
        settle();
        settle();
        EXPECT_EQ(window->isVisible(), !c.closes) << c.name;
        // Set by that one answer alone, so a close after a successful second try is not taken for
        // giving up the edits.
        EXPECT_EQ(window->quitsWithoutSaving(), c.answer == Answer::quitWithoutSaving) << c.name;
        EXPECT_EQ(ProjectPackageStore::load(package).recipe.title, Text(c.saved)) << c.name;
        // The edits are still in the studio until it ends.
        EXPECT_EQ(model->session().project().recipe.title, Text("Leek and Cheese Tart")) << c.name;
        // Releases the window before the model it refers to, ready for the next start(). The test
        // framework calls this once more at the end and then finds both pointers empty.
        TearDown();
    }
}

// --- Packages handed to the program ----------------------------------------------

TEST_F(ShellTest, OpensAPackageGivenOnTheCommandLine) {
    fs::path package = writeProject("herb-omelette.ovenquill", "Herb Omelette");
    start();
    struct Case {
        QString argument;
    };
    // Four ways to name the same package: its full path, the path with a slash at the end, the
    // project.json inside it, and a path relative to the working folder.
    const QString arguments[] = {
        QString::fromStdString(package.string()),
        QString::fromStdString(package.string() + "/"),
        QString::fromStdString((package / "project.json").string()),
        QString::fromStdString(fs::relative(package, fs::current_path()).string()),
    };
    for (const QString& argument : arguments) {
        // Reset so that the "Opened" message expected below can come from this round alone; the
        // same package is opened each time.
        model->showStatus("");
        view().openFiles({argument});
        settle();
        // Whatever the spelling, the session must hold the one plain path, or the same project
        // would look like different ones.
        EXPECT_EQ(model->session().projectURL(), package) << argument.toStdString();
        EXPECT_EQ(statusText(*this), "Opened herb-omelette.ovenquill.") << argument.toStdString();
        EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    }
}

TEST_F(ShellTest, OpeningAnotherPackageKeepsTheLastEditsOfTheOpenOne) {
    fs::path other = writeProject("other.ovenquill", "Other");
    start();
    fs::path first = createOpenProject("First Dish");
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "First Dish, Edited"; });
    ASSERT_TRUE(model->session().isAutosavePending());
    // The test does not flush the edit itself, so opening the other package has to write the first
    // one before letting go of it.
    view().openFiles({QString::fromStdString(other.string())});
    settle();
    EXPECT_EQ(model->session().projectURL(), other);
    EXPECT_EQ(ProjectPackageStore::load(first).recipe.title, Text("First Dish, Edited"));
}

TEST_F(ShellTest, AnUnreadablePackageShowsTheAlertAndLeavesTheWindowUsable) {
    fs::path good = writeProject("good.ovenquill", "Good Soup");
    fs::path corrupt = writeProject("corrupt.ovenquill", "Corrupt");
    { std::ofstream(corrupt / "project.json") << "{ not json"; }
    fs::path plainFolder = root.path() / "just-a-folder";
    fs::create_directories(plainFolder);
    fs::path plainFile = root.path() / "notes.txt";
    { std::ofstream(plainFile) << "hello"; }
    // Four kinds of failure: a package whose JSON cannot be read, a folder that is no package, an
    // ordinary file, and a path whose folders do not exist.
    const fs::path badInputs[] = {corrupt, plainFolder, plainFile,
                                  root.path() / "missing" / "Projects" / "x.ovenquill"};
    start();
    for (const fs::path& bad : badInputs) {
        view().openFiles({QString::fromStdString(bad.string())});
        settle();
        ASSERT_TRUE(model->errorMessage()) << bad;
        ASSERT_NE(view().errorAlert(), nullptr) << bad;
        EXPECT_EQ(view().errorAlert()->text().toStdString(), *model->errorMessage());
        EXPECT_EQ(statusText(*this), "Action failed.");
        // A failed open leaves no project half open, and the page stays where it was.
        EXPECT_FALSE(model->session().projectURL());
        EXPECT_EQ(model->navigation().selection(), Workspace::home);
        // Dismissed in each round, so the alert seen in the next one was raised by the next input.
        QTest::mouseClick(view().errorAlert()->buttons().front(), Qt::LeftButton);
        settle();
        EXPECT_EQ(view().errorAlert(), nullptr);
    }
    // Still usable afterwards.
    view().openFiles({QString::fromStdString(good.string())});
    settle();
    EXPECT_EQ(model->session().projectURL(), good);
    click("sidebar.row.video");
    EXPECT_NE(currentAs<VideoStudioWorkspace>(*this), nullptr);
}

// --- Capture smoke test -------------------------------------------------------

TEST_F(ShellTest, SmokeTestShowsTheDeviceSettingsReportsAndAsksToQuitWithFailure) {
    start();
    // Created before the task starts so that no request to quit is missed. Recording the signal
    // also keeps the test itself from being ended by it.
    QSignalSpy quit(&view(), &StudioView::quitRequested);
    // start() gave the model a catalog without cameras or microphones, so the smoke test is bound
    // to fail, on any machine.
    view().runStartupTask({"--capture-smoke-test"});
    EXPECT_EQ(model->navigation().settingsSection(), StudioModel::SettingsSection::captureDevices);
    EXPECT_EQ(model->navigation().selection(), Workspace::settings);
    EXPECT_TRUE(statusText(*this).startsWith("Capture smoke test failed: "));
    // wait() counts just a signal that arrives while it waits, so the request to quit must come
    // after the task has returned to the event loop, and within five seconds.
    ASSERT_TRUE(quit.wait(5000));
    // The signal's argument is the exit code for the program; 1 reports the failure to whoever
    // started it.
    EXPECT_EQ(quit.front().front().toInt(), 1);
}

TEST_F(ShellTest, WithoutTheFlagTheStartupTaskDoesNothing) {
    start();
    QSignalSpy quit(&view(), &StudioView::quitRequested);
    // The task looks for the exact text "--capture-smoke-test". The form with one dash, which
    // parseCommandLine accepts, does not start it here.
    view().runStartupTask({"--capture-smoke-test=yes", "-capture-smoke-test"});
    EXPECT_EQ(model->navigation().selection(), Workspace::home);
    // Half a second without a request counts as none; a passing run always takes that long.
    EXPECT_FALSE(quit.wait(500));
}

TEST(ShellSmokeTestStatus, ReportsSizeAndWholeFramesPerSecond) {
    // The multiplication sign, given by its code so that the expected text does not depend on the
    // file's encoding.
    const QString times = QString(QChar(0x00D7));
    // The frame rate is cut, not rounded: 29.97 gives 29, where rounding would give 30.
    EXPECT_EQ(StudioView::smokeTestPassedStatus(1920, 1080, 29.97),
              "Capture smoke test passed: 1920" + times + "1080 at 29 fps.");
    // Values that the camera did not report are shown as 0.
    EXPECT_EQ(StudioView::smokeTestPassedStatus(std::nullopt, std::nullopt, std::nullopt),
              "Capture smoke test passed: 0" + times + "0 at 0 fps.");
    EXPECT_EQ(StudioView::smokeTestPassedStatus(1280, 720, 60.0),
              "Capture smoke test passed: 1280" + times + "720 at 60 fps.");
    EXPECT_EQ(StudioView::smokeTestFailedStatus("No camera."), "Capture smoke test failed: No camera.");
}

// --- Screenshot for review --------------------------------------------------------

// Writes the main window at 1440 × 900 to screenshots/ in the working folder
// (the build folder under ctest) for a person to look at.
TEST_F(ShellTest, WritesAScreenshotOfTheMainWindow) {
    // The packages are in different states, one with a take and one approved for filming, so that
    // the picture shows more than one kind of card.
    writeProject("roast-chicken.ovenquill", "Roast Chicken with Lemon",
                 [](ProductionProject& p) { p.takes.push_back(takeOf(Uuid::random())); });
    writeProject("tomato-soup.ovenquill", "Tomato Soup");
    writeProject("lemon-tart.ovenquill", "Lemon Tart", [](ProductionProject& p) {
        // The approval carries the recipe as it stands at this point, so the recipe has to be
        // complete before this line.
        p.readyToFilmApproval = ReadyToFilmApproval{Date{0}, p.recipe};
    });
    writeProject("chocolate-cake.ovenquill", "Chocolate Cake");
    start();
    model->showStatus("Opened roast-chicken.ovenquill.");
    settle();
    EXPECT_EQ(window->size(), QSize(1440, 900));
    ovenquill::testing::writeReviewScreenshots(window.get(), "main-window", settle);
    click("sidebar.row.video");
    ovenquill::testing::writeReviewScreenshots(window.get(), "video-studio-no-project", settle);
    view().openFiles({QString::fromStdString((recipesFolder() / "roast-chicken.ovenquill").string())});
    // Opening a package moves to the recipe workspace, so the video page must be chosen again
    // before its picture is taken.
    click("sidebar.row.video");
    ovenquill::testing::writeReviewScreenshots(window.get(), "video-studio-overview", settle);
}

}  // namespace

// Only a Tab press draws a focus ring: focus that moves on by itself when a
// page with the focus is hidden, or that follows a click, draws none.
TEST_F(ShellTest, AFocusRingShowsOnlyAfterTheTabKey) {
    start();
    window->activateWindow();
    // A widget has the keyboard focus only in the active window, and no window manager activates
    // one here.
    QApplication::setActiveWindow(window.get());
    // Collects the names of all buttons that draw a ring, so a second ring anywhere in the window
    // is noticed too.
    auto ringed = [&] {
        QStringList names;
        for (auto* button : window->findChildren<ButtonBox*>()) {
            if (button->showsFocusRing()) names << button->objectName();
        }
        return names;
    };
    // Qt gives focus that leaves a hidden widget the tab reason.
    click("sidebar.row.video");
    // Gives the focus with the tab reason but without a key press, which is what the window sees
    // when Qt moves the focus by itself.
    find<ButtonBox>("sidebar.row.media")->setFocus(Qt::TabFocusReason);
    // Without this check the empty list below could just mean that the focus never moved.
    ASSERT_TRUE(find<ButtonBox>("sidebar.row.media")->hasFocus());
    EXPECT_EQ(ringed(), QStringList());
    click("sidebar.row.home");
    EXPECT_EQ(ringed(), QStringList());

    // The Tab key moves the focus with a ring on the one button that has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
    settle();
    auto* focused = qobject_cast<ButtonBox*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    // One name, that of the focused button: the ring must move with the focus and not stay behind.
    EXPECT_EQ(ringed(), QStringList{focused->objectName()});

    // A click ends keyboard use: focus moving on afterwards draws no ring.
    click("sidebar.row.settings");
    // The same call as before the Tab press. It shows that the click took back the state that the
    // key had set.
    find<ButtonBox>("sidebar.row.media")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ringed(), QStringList());
}

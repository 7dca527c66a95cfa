/*
 * Checks the text shown for recorded takes, then the media page that shows it. The first tests
 * call the overview functions directly on takes, contexts and projects, with no window. The last
 * one walks the page through its states in order: nothing open, a project with two takes, a take
 * chosen in the edit, and a recording shown in the file manager. Changes there go through the
 * session's mutateProject, and the rows are looked up again after each one.
 */
#include "OvenquillApp/LibraryTestSupport.h"
#include "OvenquillApp/Views/Overview/MediaLibraryWorkspace.h"
#include "OvenquillApp/Views/Overview/OverviewPresentation.h"
#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

// Purpose, framing and orientation are fixed so that tests can spell out the full line; the two
// enum names of several words show them being split, as in "Call To Action". Method text and
// creator notes are left unset, and tests add them when they matter.
CaptureContextSnapshot contextFor(const std::string& shotTitle) {
    CaptureContextSnapshot context;
    context.recipeTitle = "Lemon Tart";
    context.shotTitle = shotTitle;
    context.shotPurpose = ShotPurpose::callToAction;
    context.framing = Framing::extremeCloseUp;
    context.orientation = CaptureOrientation::portrait;
    return context;
}

TEST(MediaLibraryLines, TakeNamesAndPreference) {
    ProductionProject project = makeStarterProject();
    Shot shot;
    shot.id = Uuid::random();
    shot.title = "Whisk the eggs";
    project.shotPlan.shots = {shot};
    Take fromPlan = ShellTest::takeOf(shot.id);
    Take other = ShellTest::takeOf(shot.id);
    // A random shot id matches nothing in the plan, so this take has no title to borrow and ends
    // up as "Recorded take". The next one has the same problem but carries a context, whose shot
    // title is used.
    Take orphan = ShellTest::takeOf(Uuid::random());
    Take withContext = ShellTest::takeOf(Uuid::random());
    withContext.captureContext = contextFor("Hero close-up");
    EXPECT_EQ(overview::takeName(fromPlan, project), "Whisk the eggs");
    EXPECT_EQ(overview::takeName(orphan, project), "Recorded take");
    EXPECT_EQ(overview::takeName(withContext, project), "Hero close-up");

    EXPECT_FALSE(overview::isPreferred(fromPlan, project));
    EditDecision decision;
    decision.shotID = shot.id;
    // Both takes belong to the same shot, so the two checks below show that the preference follows
    // the selected take's id and not its shot.
    decision.selectedTakeID = other.id;
    project.editDecisions = {decision};
    EXPECT_FALSE(overview::isPreferred(fromPlan, project));
    EXPECT_TRUE(overview::isPreferred(other, project));
}

TEST(MediaLibraryLines, ContextAndNotes) {
    CaptureContextSnapshot context = contextFor("Shot");
    EXPECT_EQ(overview::captureDescription(context),
              QString::fromUtf8("Lemon Tart · Call To Action · Extreme Close Up · Portrait"));
    // Method text takes the place of the purpose in the line; the other pieces stay where they
    // are.
    context.methodText = Text("Fold in the cream.");
    context.framing = Framing::overhead;
    context.orientation = CaptureOrientation::adaptable;
    EXPECT_EQ(overview::captureDescription(context),
              QString::fromUtf8("Lemon Tart · Fold in the cream. · Overhead · Adaptable"));
    // Text that is set but empty still counts as method text: it leaves a gap between two
    // separators and does not bring the purpose back.
    context.methodText = Text("");
    EXPECT_EQ(overview::captureDescription(context), QString::fromUtf8("Lemon Tart ·  · Overhead · Adaptable"));

    EXPECT_FALSE(overview::notesLine(context));
    // Empty notes count as no notes, unlike the empty method text above.
    context.creatorNotes = Text("");
    EXPECT_FALSE(overview::notesLine(context));
    context.creatorNotes = Text("Use the blue bowl");
    EXPECT_EQ(overview::notesLine(context), QString("Notes: Use the blue bowl"));
}

TEST(MediaLibraryLines, TechnicalDescription) {
    // Each case changes the settings of a fresh take, so nothing carries over from the case
    // before, and the name is printed when its line differs.
    struct Case {
        const char* name;
        std::function<void(ResolvedCaptureSettings&)> change;
        QString expected;
    };
    const Case cases[] = {
        {"nothing", [](ResolvedCaptureSettings&) {}, "Capture details unavailable for this earlier recording"},
        {"everything",
         [](ResolvedCaptureSettings& s) {
             // Role and device name are both set, but only the role appears in the expected line.
             // The device name stands in when the role is empty, as the next case shows.
             s.cameraRole = Text("Overhead camera");
             s.videoDeviceName = Text("Webcam C920");
             s.width = 1920;
             s.height = 1080;
             // The rate is shown as a whole number, so 29.97 reads as 30.
             s.framesPerSecond = 29.97;
             s.audioDeviceName = Text("USB mic");
         },
         QString::fromUtf8("Overhead camera · 1920×1080 · 30 fps · USB mic")},
        {"empty role falls back to the device",
         [](ResolvedCaptureSettings& s) {
             s.cameraRole = Text("");
             s.videoDeviceName = Text("Webcam C920");
         },
         "Webcam C920"},
        {"width without height",
         [](ResolvedCaptureSettings& s) {
             // A size needs both numbers. With the height missing the width is left out too, and
             // the line starts with the frame rate.
             s.width = 1920;
             s.framesPerSecond = 60;
         },
         "60 fps"},
        {"microphone only", [](ResolvedCaptureSettings& s) { s.audioDeviceName = Text("USB mic"); }, "USB mic"},
        {"large sizes are not grouped",
         [](ResolvedCaptureSettings& s) {
             // A four-digit size is where a number formatter could slip in a thousands separator;
             // the line must read 3840 and not 3,840.
             s.width = 3840;
             s.height = 2160;
         },
         QString::fromUtf8("3840×2160")},
    };
    for (const Case& c : cases) {
        Take take = ShellTest::takeOf(Uuid::random());
        c.change(take.captureSettings);
        EXPECT_EQ(overview::technicalDescription(take), c.expected) << c.name;
    }
}

TEST(MediaLibraryLines, TimingLineStartsWithOneDecimalOfSeconds) {
    Take take = ShellTest::takeOf(Uuid::random());
    // A time is a value over a timescale: 2400 / 600 is 4 seconds, and the decimal is shown even
    // when it is zero.
    take.duration = MediaTime(2400, 600);
    // This instant is in the middle of November 2023, so the year is the same in every time zone
    // the test may run in.
    take.createdAt = Date::fromUnixSeconds(1'700'000'000);
    QString line = overview::timingLine(take);
    EXPECT_TRUE(line.startsWith(QString::fromUtf8("4.0 seconds · "))) << line.toStdString();
    EXPECT_TRUE(line.contains("2023")) << line.toStdString();
    // 1001 / 1000 is 1.001 seconds, which shows as 1.0.
    take.duration = MediaTime(1001, 1000);
    EXPECT_TRUE(overview::timingLine(take).startsWith("1.0 seconds"));
}

// Adds nothing to the fixture; it gives the page test a suite name of its own.
class MediaLibraryPage : public LibraryViewTest {};

TEST_F(MediaLibraryPage, ShowsTakesInStoredOrderAndFollowsTheProject) {
    startAt1280();
    // No project has been opened yet, so the page shows its empty card and not a list.
    click("sidebar.row.media");
    ASSERT_NE(find<QWidget>("workspace.media"), nullptr);
    auto* empty = find<EmptyDashboardCard>("media.empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "No media yet");
    EXPECT_EQ(empty->detail(), "Open Video Studio to record the first take.");
    screenshot("media-library-empty");

    createOpenProject("Lemon Tart");
    click("sidebar.row.media");
    ASSERT_FALSE(model->session().project().shotPlan.shots.empty());
    const Shot& shot = model->session().project().shotPlan.shots.front();
    Take first = takeOf(shot.id);
    Take second = takeOf(shot.id);
    second.relativeMediaPath = "../outside.mov";  // refused by the safe-path rule
    // This take belongs to a shot in the plan, yet the name expected below is the context's: the
    // title stored with the recording wins over the plan's title.
    second.captureContext = contextFor("Hero close-up");
    second.captureContext->creatorNotes = Text("Dust with icing sugar just before the shot.");
    second.duration = MediaTime(5130, 600);
    first.duration = MediaTime(2400, 600);
    first.captureSettings.cameraRole = Text("Overhead camera");
    first.captureSettings.width = 1920;
    first.captureSettings.height = 1080;
    first.captureSettings.framesPerSecond = 29.97;
    first.captureSettings.audioDeviceName = Text("USB microphone");
    model->session().mutateProject([&](ProductionProject& p) { p.takes = {first, second}; });
    settle();
    // Reads the labels from the page at each call, so it can't return names from rows that have
    // since been rebuilt.
    auto names = [&] {
        QStringList out;
        for (auto* label : find<QWidget>("workspace.media")->findChildren<ElidedLabel*>("media.take.name"))
            out << label->text();
        return out;
    };
    EXPECT_EQ(names(), (QStringList{shot.title.c_str(), "Hero close-up"}));
    auto rows = find<QWidget>("workspace.media")->findChildren<QWidget*>("media.take");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0]->findChild<QAbstractButton*>("media.take.showFile"), nullptr);
    // A refused path takes away the button, not the row: the take is still listed under its name.
    EXPECT_EQ(rows[1]->findChild<QAbstractButton*>("media.take.showFile"), nullptr);
    // With no edit decision, neither take carries the badge.
    EXPECT_EQ(find<QWidget>("workspace.media")->findChildren<QWidget*>("media.take.preferred").size(), 0);

    // Choosing the take in the edit moves the badge there at once.
    EditDecision decision;
    decision.shotID = shot.id;
    decision.selectedTakeID = first.id;
    model->session().mutateProject([&](ProductionProject& p) { p.editDecisions = {decision}; });
    settle();
    // The change may have rebuilt the rows, so the earlier pointers are not used again.
    rows = find<QWidget>("workspace.media")->findChildren<QWidget*>("media.take");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0]->findChild<QWidget*>("media.take.preferred"), nullptr);
    EXPECT_EQ(rows[1]->findChild<QWidget*>("media.take.preferred"), nullptr);

    screenshot("media-library");
    // Any project change that lands after the settle (late on a busy machine)
    // rebuilds the rows, so the button is looked up just before the click.
    rows = find<QWidget>("workspace.media")->findChildren<QWidget*>("media.take");
    ASSERT_EQ(rows.size(), 2);
    auto* showFile = rows[0]->findChild<QAbstractButton*>("media.take.showFile");
    ASSERT_NE(showFile, nullptr);
    // Only a file that is there is shown.
    writeTestFile(*model->session().projectURL() / "media/originals/take-001.mov", "take");
    QTest::mouseClick(showFile, Qt::LeftButton);
    ASSERT_EQ(fileManager->revealed.size(), 1u);
    // The revealed path is the take's relative path joined to the project folder, and the single
    // request shows that one click asks once.
    EXPECT_EQ(fileManager->revealed.back(), *model->session().projectURL() / "media/originals/take-001.mov");
}

}  // namespace
}  // namespace ovenquill

/*
 * Checks the video studio hub at two levels. The plain tests call the section enum and the static
 * status functions directly, with no window. The fixture tests drive the hub inside the shell:
 * start() comes first, then createOpenProject() where a project is needed, then showHub(), because
 * the lookup helpers read through the current workspace. Clicks and changes to `model` go in, and
 * the results are read back from the hub's section, from widgets found by object name and from the
 * navigation state.
 */
#include "ShellTestSupport.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillApp/Views/Shared/WorkspacePlaceholder.h"

#include <QLabel>

using namespace ovenquill;
namespace fs = std::filesystem;

using Workspace = StudioModel::Workspace;
using RecipeSection = StudioModel::RecipeSection;
using Section = VideoStudioWorkspace::Section;

namespace {

TEST(HubSections, AreMadeOnlyFromTheirExactTitles) {
    std::vector<std::string> titles;
    for (Section section : enumCases<Section>()) titles.emplace_back(enumString(section));
    // The order matters as well as the wording, since later tests address picker segments by
    // position: Record is 2 and Audio is 4.
    EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Filming Plan", "Record", "Edit", "Audio", "Style"}));
    for (const auto& title : titles) EXPECT_TRUE(enumFromString<Section>(title)) << title;
    // Each near miss breaks one rule: letter case, the full title, no surrounding space, not
    // empty. Matching neither trims nor folds case.
    for (const char* other : {"overview", "Filming plan", "Plan", " Record", ""}) {
        EXPECT_FALSE(enumFromString<Section>(other)) << other;
    }
}

TEST(HubStatuses, CountWhatTheProjectHolds) {
    ProductionProject project = makeStarterProject();
    // The lists are emptied so that the expected texts don't depend on what the starter project
    // comes with.
    project.shotPlan.shots.clear();
    project.takes.clear();
    project.editDecisions.clear();
    project.audioTracks.clear();
    // With a null second argument the fifth status is a prompt to choose a style. The overview
    // test, where a preset is selected, expects that preset's name on the Style card instead.
    EXPECT_EQ(VideoStudioWorkspace::destinationStatuses(project, nullptr),
              (std::array<QString, 5>{"Create the first shot", "Ready for first take", "No shots edited yet",
                                      "Camera sound only", "Choose a rendering style"}));
    EXPECT_EQ(VideoStudioWorkspace::capturedShotCount(project), 0);

    Shot kept;
    kept.id = Uuid::random();
    project.shotPlan.shots = {kept};
    Uuid removedShot = Uuid::random();
    project.takes = {ShellTest::takeOf(kept.id), ShellTest::takeOf(kept.id), ShellTest::takeOf(kept.id),
                     ShellTest::takeOf(removedShot)};
    project.editDecisions = {EditDecision{}, EditDecision{}};
    project.audioTracks = {ProjectAudioTrack{}};
    auto statuses = VideoStudioWorkspace::destinationStatuses(project, nullptr);
    EXPECT_EQ(statuses[0], "1 shots planned");
    EXPECT_EQ(statuses[1], "2 shots captured");  // three takes of one shot count once; a removed shot still counts
    EXPECT_EQ(statuses[2], "2 edit decisions");
    EXPECT_EQ(statuses[3], "1 added tracks");
}

class HubTest : public ShellTest {
protected:
    // The cast gives null while another kind of workspace is current. The helpers below use the
    // result unchecked, so call showHub() before them. Looking the hub up on each call avoids
    // keeping a pointer to a workspace that has since been replaced.
    VideoStudioWorkspace* hub() { return qobject_cast<VideoStudioWorkspace*>(view().currentWorkspace()); }
    SegmentedPicker* picker() { return hub()->findChild<SegmentedPicker*>("hub.picker"); }
    // Tries the fixed names first, then falls back to the visible widget with a "section"
    // property, and returns null if neither is found. isVisibleTo(hub()) asks whether anything
    // between the widget and the hub hides it, so the answer doesn't depend on the window itself
    // being on screen.
    QWidget* page() {
        for (const char* name : {"hub.noProject", "hub.overview", "workspace.placeholder"}) {
            if (auto* w = hub()->findChild<QWidget*>(name); w && w->isVisibleTo(hub())) return w;
        }
        // A section's own page carries the section's title.
        for (auto* w : hub()->findChildren<QWidget*>()) {
            // property() returns an invalid variant for a name that was never set, which is how
            // ordinary child widgets are passed over.
            if (w->property("section").isValid() && w->isVisibleTo(hub())) return w;
        }
        return nullptr;
    }
    QString cardStatus(const QString& title) {
        return hub()->findChild<QWidget*>("hub.card." + title)->property("status").toString();
    }
    // The value label has the same object name whatever the metric, so the search goes to the
    // titled metric first and looks for the label inside it.
    int metric(const QString& title) {
        return hub()
            ->findChild<QWidget*>("hub.metric." + title)
            ->findChild<QLabel*>("hub.metric.value")
            ->text()
            .toInt();
    }
    // Returns void because ASSERT_NE can't be used in a function that returns a value.
    void showHub() {
        click("sidebar.row.video");
        ASSERT_NE(hub(), nullptr);
    }
};

TEST_F(HubTest, WithoutAProjectEverySectionShowsThePlaceholder) {
    start();
    showHub();
    EXPECT_FALSE(picker()->isEnabled());
    EXPECT_EQ(page()->objectName(), "hub.noProject");
    EXPECT_TRUE(hub()->findChild<QLabel*>("hub.title")->isVisibleTo(hub()));
    EXPECT_FALSE(hub()->findChild<QWidget*>("hub.back")->isVisibleTo(hub()));

    // The disabled picker doesn't stop a section being set in code: the section and the picker's
    // index both move, while the page stays on the placeholder.
    hub()->setSection(Section::audio);
    settle();
    EXPECT_EQ(page()->objectName(), "hub.noProject");
    EXPECT_EQ(picker()->currentIndex(), 4);
    click("hub.back");
    EXPECT_EQ(hub()->section(), Section::overview);
    EXPECT_TRUE(hub()->findChild<QLabel*>("hub.title")->isVisibleTo(hub()));
}

TEST_F(HubTest, PlaceholderButtonsLeadToTheLibraryAndTheNewRecipeSheet) {
    start();
    showHub();
    // Starting from the editor makes the later switch to the library section observable.
    model->navigation().setRecipeSection(RecipeSection::editor);
    // Written after start(), so the entry expected below depends on the reload that the click sets
    // off.
    writeProject("fresh.ovenquill", "Fresh Arrival");
    click("hub.recipeLibrary");
    waitForLibrary(*model);  // the reload reads the folder on the media service
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(titles(model->library().libraryEntries()), std::vector<std::string>{"Fresh Arrival"});

    // The previous click left for the recipe workspace, so the hub has to be opened again.
    showHub();
    click("hub.newRecipe");
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
}

TEST_F(HubTest, OverviewCountsTheProjectAndItsCardsOpenSections) {
    start();
    createOpenProject("Shakshuka");
    Uuid shot = Uuid::random();
    model->session().mutateProject([&](ProductionProject& p) {
        p.shotPlan.shots.clear();
        // Two takes share one shot id and the third has its own, so Captured is 2 even though the
        // plan is empty and Planned is 0.
        p.takes = {takeOf(shot), takeOf(shot), takeOf(Uuid::random())};
        p.editDecisions.clear();
        p.audioTracks.clear();
    });
    showHub();
    EXPECT_TRUE(picker()->isEnabled());
    EXPECT_EQ(page()->objectName(), "hub.overview");
    EXPECT_EQ(metric("Planned"), 0);
    EXPECT_EQ(metric("Captured"), 2);
    EXPECT_EQ(metric("Edited"), 0);
    EXPECT_EQ(metric("Audio tracks"), 0);
    EXPECT_EQ(cardStatus("Filming Plan"), "Create the first shot");
    EXPECT_EQ(cardStatus("Record"), "2 shots captured");
    EXPECT_EQ(cardStatus("Style"), QString::fromStdString(model->presetCatalog().selectedPreset()->name.str()));
    EXPECT_EQ(hub()->findChild<QWidget*>("hub.card.Record")->property("tint").value<QColor>(), SystemColors::red());

    const std::pair<const char*, Section> cards[] = {
        {"hub.card.Filming Plan", Section::plan}, {"hub.card.Record", Section::record},
        {"hub.card.Edit", Section::edit},         {"hub.card.Audio", Section::audio},
        {"hub.card.Style", Section::style},
    };
    // The cards sit on the overview, so each round goes back before the next card can be clicked.
    for (auto [card, section] : cards) {
        click(card);
        EXPECT_EQ(hub()->section(), section) << card;
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->property("section").toString(), QString::fromUtf8(enumString(section).data())) << card;
        click("hub.back");
        EXPECT_EQ(hub()->section(), Section::overview);
    }

    // The picker switches sections too.
    QTest::mouseClick(picker()->segment(2), Qt::LeftButton);
    settle();
    EXPECT_EQ(hub()->section(), Section::record);
    // Clicking the chosen segment again keeps it chosen.
    QTest::mouseClick(picker()->segment(2), Qt::LeftButton);
    settle();
    EXPECT_EQ(hub()->section(), Section::record);
    EXPECT_TRUE(picker()->segment(2)->isChecked());
}

TEST_F(HubTest, AnAutosaveRebuildsTheOverviewWithItsCardsShownAtOnce) {
    start();
    createOpenProject("Shakshuka");
    showHub();
    // The save that follows an edit rebuilds the overview; a click that comes
    // before the event loop runs again still finds its cards on screen.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = "Green Shakshuka"; });
    // Saves now instead of waiting for the autosave. There is no settle() afterwards, because it
    // would let the event loop run and hide the moment being tested.
    ASSERT_TRUE(model->session().flushAutosave());
    auto* card = find<QAbstractButton>("hub.card.Edit");
    ASSERT_NE(card, nullptr);
    // isVisible() also needs every ancestor to be shown, which is stricter than the isVisibleTo()
    // check in page().
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(page()->objectName(), "hub.overview");
}

TEST_F(HubTest, ThePickerKeepsItsPlaceAndWidthWhateverIsChosen) {
    start();
    createOpenProject("Ramen");
    showHub();
    const QRect first = picker()->geometry();
    // A picker that had not been laid out could match itself at zero width on every pass, so the
    // baseline must be a real size.
    EXPECT_GT(first.width(), 0);
    for (int i = 0; i < picker()->titles().size(); ++i) {
        QTest::mouseClick(picker()->segment(i), Qt::LeftButton);
        settle();
        EXPECT_EQ(picker()->geometry(), first) << picker()->titles()[i].toStdString();
    }
}

TEST_F(HubTest, EveryVisitStartsOnTheOverview) {
    start();
    createOpenProject("Gazpacho");
    showHub();
    // Leaves the hub away from the overview, so the second visit has something to reset.
    hub()->setSection(Section::edit);
    click("sidebar.row.home");
    showHub();
    EXPECT_EQ(hub()->section(), Section::overview);
}

TEST_F(HubTest, APendingRecordRequestOpensTheRecordSection) {
    start();
    createOpenProject("Ramen");
    // Raised before the hub is shown. Opening the hub must both act on the request and clear it,
    // or a later visit could land on Record instead of the overview.
    model->navigation().setShouldOpenRecordWorkspace(true);
    showHub();
    EXPECT_EQ(hub()->section(), Section::record);
    EXPECT_FALSE(model->navigation().shouldOpenRecordWorkspace());

    // The hub's own camera request while it is shown.
    hub()->setSection(Section::plan);
    Uuid shot = Uuid::random();
    // The hub is already on screen here, so the request has to take effect without a fresh visit.
    // Starting from the plan section makes the move to Record visible.
    hub()->openCamera(shot);
    settle();
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), shot);
    EXPECT_EQ(model->navigation().selection(), Workspace::video);
    EXPECT_EQ(hub()->section(), Section::record);
    EXPECT_FALSE(model->navigation().shouldOpenRecordWorkspace());
}

TEST_F(HubTest, ARecordRequestWithoutAProjectIsHonouredBehindThePlaceholder) {
    start();
    model->navigation().setShouldOpenRecordWorkspace(true);
    showHub();
    // The request is used up even with no project open: the section changes and the flag clears,
    // though the page shown is still the placeholder.
    EXPECT_EQ(hub()->section(), Section::record);
    EXPECT_FALSE(model->navigation().shouldOpenRecordWorkspace());
    EXPECT_EQ(page()->objectName(), "hub.noProject");
}

}  // namespace

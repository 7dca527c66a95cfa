// The publishing page when the export cannot finish: the destination folder
// goes away after the export started, or cannot be written at all.

#include "PublishingTestSupport.h"
#include "ReviewScreenshots.h"
#include "OvenquillApp/Model/ExportActions.h"
#include "OvenquillApp/Views/Export/ExportWorkspace.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/StudioView.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Cancellation.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

class ExportWorkspaceTest : public PublishingWindowTest {
protected:
    // The step of the export before which the destination folder is removed.
    std::string vanishBefore;

    void SetUp() override {
        FilmingTest::SetUp();
        useExportsFolder();
        PublishingPackServices services = standInPackServices();
        services.beforeStep = [this](std::string_view step) {
            if (step == vanishBefore) fs::remove_all(chosen);
        };
        model->exporting().setServices(services);
        addChosenTakes(3, false);
        ASSERT_TRUE(model->session().save(false));
        ASSERT_TRUE(model->exportCheck().exportReadiness().isReady())
            << ReadinessError(model->exportCheck().exportReadiness()).what();
        openWindow();
        model->navigation().setSelection(ShellNavigation::Workspace::publishing);
        settle();
    }
    QMessageBox* alert() { return window->studioView()->errorAlert(); }
    // Hidden staging folders anywhere under the test's root.
    std::vector<fs::path> stagingFolders() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            if (entry.path().filename().string().rfind(".ovenquill-export-", 0) == 0) found.push_back(entry.path());
        }
        return found;
    }
    // The page scrolled to its action area, with the error alert drawn over
    // the dimmed window as the desktop shows it.
    void screenshotWithAlert(const std::string& name) {
        auto* scroll = find<QScrollArea>("export.scroll");
        ovenquill::testing::writeReviewScreenshots(
            window.get(), name,
            [scroll] {
                settle();
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                settle();
            },
            alert());
    }
    // Clicks "Render Publishing Pack…" with `folder` as the panel's answer
    // and waits for the export to end.
    void renderInto(const fs::path& folder) {
        auto* render = find<QAbstractButton>("export.render");
        ASSERT_NE(render, nullptr);
        ASSERT_TRUE(render->isEnabled());
        panels->answers.push_back(folder);
        QTest::mouseClick(render, Qt::LeftButton, Qt::NoModifier, render->rect().center());
        ASSERT_TRUE(waitUntil([this] { return !model->exporting().isExporting(); }, 30000));
        settle();
    }
    // What the page shows after an export that failed.
    void expectFailureShown() {
        ASSERT_TRUE(model->errorMessage().has_value());
        EXPECT_FALSE(model->errorMessage()->empty());
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        ASSERT_NE(alert(), nullptr);
        EXPECT_TRUE(alert()->isVisible());
        EXPECT_EQ(alert()->text().toStdString(), *model->errorMessage());
        EXPECT_FALSE(find<QWidget>("export.progress")->isVisible());
        EXPECT_FALSE(find<QWidget>("export.cancel")->isVisible());
        EXPECT_TRUE(find<QWidget>("export.render")->isEnabled());
        EXPECT_FALSE(find<QWidget>("export.showLast")->isVisible());
        EXPECT_FALSE(model->exporting().lastExportURL());
        EXPECT_TRUE(stagingFolders().empty());
    }
};

// The rendering-style picker asks before another style resets the cook's
// slide work; after Cancel it shows the project's style again.
TEST_F(ExportWorkspaceTest, TheStylePickerShowsTheProjectsStyleAgainWhenTheChangeIsCancelled) {
    model->session().mutateProject([](ProductionProject& p) { p.style.includeOutroSlide = false; });
    settle();
    const StyleSelection before = model->session().project().style;
    auto* picker = find<QComboBox>("export.presetPicker");
    ASSERT_NE(picker, nullptr);
    const int current = picker->currentIndex();
    const int other = picker->findData(QString("com.ovenquill.included.studio-dark"));
    ASSERT_GE(other, 0);
    ASSERT_NE(other, current);
    picker->setCurrentIndex(other);
    emit picker->activated(other);
    settle();
    ASSERT_EQ(panels->confirmations.size(), 1u);
    EXPECT_EQ(panels->confirmations[0].message, "The removed outro will be reset to this style's.");
    EXPECT_EQ(model->session().project().style, before);
    EXPECT_EQ(picker->currentIndex(), current);

    panels->confirmationAnswers = {true};
    picker->setCurrentIndex(other);
    emit picker->activated(other);
    settle();
    EXPECT_EQ(model->session().project().style.presetID, Text("com.ovenquill.included.studio-dark"));
    EXPECT_FALSE(model->session().project().style.includeOutroSlide);
    EXPECT_EQ(picker->currentIndex(), other);
}

TEST_F(ExportWorkspaceTest, ADestinationRemovedDuringTheExportFailsItWithNothingLeft) {
    // Removed while the first video renders, before the manifest, and just
    // before the finished pack is moved into place.
    for (const char* step : {"video", "manifest.json", "move"}) {
        SCOPED_TRACE(step);
        fs::create_directories(chosen);
        vanishBefore = step;
        renderInto(chosen);
        expectFailureShown();
        EXPECT_EQ(model->errorMessage(),
                  "The folder \u201CExports\u201D chosen for the publishing pack is no longer "
                  "available. No partial publishing pack was kept.");
        EXPECT_FALSE(fs::exists(chosen)) << "no folder and no partial pack were made in its place";
        if (std::string_view(step) == "move") screenshotWithAlert("export-workspace-failed");
        alert()->close();
        settle();
        EXPECT_FALSE(model->errorMessage());
    }
}

TEST_F(ExportWorkspaceTest, AReadOnlyDestinationIsRefusedBeforeAnythingStarts) {
    const fs::path locked = root.path() / "Locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    roomy.readOnly = locked;
    renderInto(locked);
    fs::permissions(locked, fs::perms::owner_all);
    expectFailureShown();
    EXPECT_NE(model->errorMessage()->find("read-only"), std::string::npos) << *model->errorMessage();
    EXPECT_TRUE(fs::is_empty(locked));
}

// "Show Last Export" for a pack deleted since says it is gone rather than
// asking a file manager to show nothing.
TEST_F(ExportWorkspaceTest, ShowLastExportSaysWhenThePackIsGone) {
    fs::create_directories(chosen);
    renderInto(chosen);
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();
    ASSERT_TRUE(model->exporting().lastExportURL());
    const fs::path pack = *model->exporting().lastExportURL();
    auto* showLast = find<QAbstractButton>("export.showLast");
    ASSERT_TRUE(showLast->isVisible());
    QTest::mouseClick(showLast, Qt::LeftButton, Qt::NoModifier, showLast->rect().center());
    EXPECT_EQ(fileManager->revealed, std::vector<fs::path>{pack});

    fs::remove_all(pack);
    QTest::mouseClick(showLast, Qt::LeftButton, Qt::NoModifier, showLast->rect().center());
    EXPECT_EQ(fileManager->revealed, std::vector<fs::path>{pack}) << "no file manager is asked";
    EXPECT_EQ(model->statusMessage(),
              "\u201C" + pack.filename().string() + "\u201D is no longer in " + chosen.string() + ".");
}

}  // namespace
}  // namespace ovenquill

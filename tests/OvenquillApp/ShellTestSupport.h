#pragma once

// The main window over a studio model in a temporary world (see
// StudioModelTestSupport.h), drawn off screen, with helpers to find widgets by
// object name and to write library packages straight to disk.

#include "EventLoopWait.h"
#include "FindShown.h"
#include "OvenquillApp/StudioModelTestSupport.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

namespace ovenquill {

class ShellTest : public StudioModelTest {
public:
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<MainWindow> window;

    // Builds the model (with the projects folder set) and the window.
    void start() {
        storeString(StudioModel::projectsFolderKey, projectsFolder.string());
        model = makeModel();
        window = std::make_unique<MainWindow>(*model);
        // Pages that capture see a machine without camera or microphone, never
        // this machine's own devices; tests that film give their own.
        model->filming().setCaptureBackend(std::make_shared<GstCaptureBackend>(std::make_shared<SyntheticDeviceCatalog>(
            std::vector<SyntheticCamera>{}, std::vector<SyntheticMicrophone>{})));
        window->show();
        settle();
    }

    void TearDown() override {
        window.reset();
        settle();
        model.reset();
    }

    StudioView& view() { return *window->studioView(); }

    // Lets queued work (deferred deletions, single-shot timers at 0) run.
    static void settle() { testing::settle(); }

    template <class T = QWidget>
    T* find(const QString& name) {
        return testing::findShown<T>(*window, name);
    }

    // Clicks a button (any ButtonBox or QAbstractButton) by object name.
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        settle();
    }

    std::filesystem::path recipesFolder() { return ProjectPackageStore::recipesDirectory(projectsFolder); }

    // A package in the projects folder's recipes directory, written outside
    // the model; `change` edits the starter project first.
    std::filesystem::path writeProject(const std::string& name, const std::string& title,
                                       const std::function<void(ProductionProject&)>& change = {}) {
        ProductionProject project = makeStarterProject();
        project.recipe.title = title;
        project.identity.title = title;
        if (change) change(project);
        std::filesystem::path package = recipesFolder() / name;
        ProjectPackageStore::create(package, project);
        return package;
    }

    // Creates and opens a project through the model.
    std::filesystem::path createOpenProject(const std::string& name) {
        EXPECT_TRUE(model->session().createProject(name, projectsFolder));
        settle();
        return *model->session().projectURL();
    }

    static Take takeOf(const Uuid& shotID) {
        Take take;
        take.id = Uuid::random();
        take.shotID = shotID;
        take.relativeMediaPath = "media/originals/take-001.mov";
        return take;
    }
};

// A shell test whose studio films with the synthetic camera and microphone.
class SyntheticCaptureShellTest : public ShellTest {
protected:
    std::shared_ptr<SyntheticDeviceCatalog> catalog = SyntheticDeviceCatalog::standard();

    // Builds the model and the window, filming with `catalog`.
    void startFilming() {
        start();
        model->filming().setCaptureBackend(std::make_shared<GstCaptureBackend>(catalog));
    }

    CaptureController& capture() { return model->filming().capture(); }
};

}  // namespace ovenquill

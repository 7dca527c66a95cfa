#pragma once

// The root view of the main window: the sidebar, the top bar, the selected
// workspace and the status bar, and everything that belongs to the window as
// a whole: the new-recipe and recipe-import sheets, the error alert, project
// packages handed to the program, the autosave hooks, the reaction to the
// application leaving the active state and the capture smoke test.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shell/HomeDashboard.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class BrasswickSidebar;
class BrasswickTopBar;
class BusySpinner;
class ElidedLabel;

class StudioView : public QWidget {
    Q_OBJECT
public:
    explicit StudioView(StudioModel& model, QWidget* parent = nullptr);

    // The search text of the top bar; it outlives workspace switches.
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);

    // The workspace shown now.
    QWidget* currentWorkspace() const { return workspace_; }
    BrasswickTopBar* topBar() const { return topBar_; }
    BrasswickSidebar* sidebar() const { return sidebar_; }
    // The error alert while it is shown.
    QMessageBox* errorAlert() const { return alert_; }
    // The sheets while they are shown.
    QDialog* newRecipeSheet() const { return newRecipeSheet_; }
    QDialog* recipeImportSheet() const { return importSheet_; }

    // Opens project packages handed to the program (command line, file
    // manager): each goes to the model's open operation.
    void openFiles(const QStringList& paths);

    // The start-up task: with "--capture-smoke-test" among the arguments,
    // runs the capture smoke test and then asks to quit.
    void runStartupTask(const QStringList& arguments);
    bool isRunningSmokeTest() const { return smokeTestRunning_; }

    // The application's state changed: leaving the active state writes
    // pending changes at once.
    void handleApplicationState(Qt::ApplicationState state);

    // The package a path given to the program names: a trailing separator is
    // dropped, a relative path is made absolute, and the project.json inside
    // a package stands for the package.
    static std::filesystem::path packagePathForArgument(const QString& argument);

    // The status text of a finished smoke test.
    static QString smokeTestPassedStatus(std::optional<int64_t> width, std::optional<int64_t> height,
                                         std::optional<double> framesPerSecond);
    static QString smokeTestFailedStatus(const QString& errorDescription);

signals:
    // The program should end with this exit status (after the smoke test).
    void quitRequested(int exitCode);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Tab goes through the window in the order it shows its controls: the
    // sidebar, the top bar, the workspace, the status bar.
    bool focusNextPrevChild(bool next) override;

private:
    void showSelectedWorkspace();
    void updateStatusBar();
    void syncErrorAlert();
    void syncNewRecipeSheet();
    void syncImportSheet();
    void revealProject();
    void finishSmokeTest(int exitCode);

    StudioModel& model_;
    QString searchText_;
    LastExport lastExport_;

    BrasswickSidebar* sidebar_ = nullptr;
    BrasswickTopBar* topBar_ = nullptr;
    QVBoxLayout* workspaceLayout_ = nullptr;
    QPointer<QWidget> workspace_;
    BusySpinner* spinner_ = nullptr;
    ElidedLabel* statusLabel_ = nullptr;
    BrandButton* copyStatus_ = nullptr;
    BrandButton* showProject_ = nullptr;

    QPointer<QMessageBox> alert_;
    QPointer<QDialog> newRecipeSheet_;
    QPointer<QDialog> importSheet_;
    bool smokeTestRunning_ = false;
};

}  // namespace ovenquill

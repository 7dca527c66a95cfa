#pragma once

// The one window of the program, titled "Brasswick Studio": it holds the
// studio view and the File menu with the project commands.

#include "OvenquillApp/Model/StudioModel.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QMargins>
#include <QRect>

class QAction;

namespace ovenquill {

class StudioView;

// Where the window goes when nothing is remembered: its preferred size, or
// less so that it and its frame fit the available part of the screen (never
// below its minimum), centred there. Returns the geometry inside the frame.
QRect firstWindowGeometry(const QRect& available, QSize preferred, QSize minimum, const QMargins& frame);

// A remembered geometry (inside the frame) brought into the available part of
// the screen: shrunk, never below its minimum, so that it and its frame fit,
// then moved only as far as it must be to lie inside; a window larger than the
// screen keeps its top-left corner there, so its title bar stays reachable.
QRect fittedWindowGeometry(const QRect& remembered, const QRect& available, QSize minimum, const QMargins& frame);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1180;
    static constexpr int minimumHeight = 760;
    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;

    // The window's size, position and maximised state, kept across launches.
    static constexpr const char* geometryKey = "BrasswickStudio.window.geometry";
    // Room kept for the window manager's frame before the window is shown.
    static constexpr QMargins expectedFrame{4, 40, 4, 4};

    explicit MainWindow(StudioModel& model, QWidget* parent = nullptr);

    // Before the window is first shown: the geometry it had when it last
    // closed, fitted into the available screen area (which may be smaller
    // than the screen it was on), or a first geometry that fits it.
    void placeOnScreen();
    void placeOnScreen(const QRect& available);

    StudioView* studioView() const { return view_; }
    QAction* newRecipeAction() const { return newRecipe_; }
    QAction* openRecipeAction() const { return openRecipe_; }
    QAction* installPresetAction() const { return installPreset_; }
    QAction* saveAction() const { return save_; }

    // True once the cook chose to quit without the edits that could not be
    // saved: nothing writes them on the way out.
    bool quitsWithoutSaving() const { return quitWithoutSaving_; }

    // The question shown when the final save fails, while it is open.
    QMessageBox* unsavedChangesQuestion() const { return unsavedQuestion_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    StudioModel& model_;
    StudioView* view_ = nullptr;
    QAction* newRecipe_ = nullptr;
    QAction* openRecipe_ = nullptr;
    QAction* installPreset_ = nullptr;
    QAction* save_ = nullptr;
    // A close waits for the take under way to be finished and registered.
    bool closingAfterTake_ = false;
    // The cook chose to quit without the edits that could not be saved.
    bool quitWithoutSaving_ = false;
    QPointer<QMessageBox> unsavedQuestion_;

    void askAboutUnsavedChanges(const QString& reason);
};

}  // namespace ovenquill

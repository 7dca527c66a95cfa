#pragma once

// The one window of the program, titled "Brasswick Studio": it holds the
// studio view and the File menu with the project commands.

#include "OvenquillApp/Model/StudioModel.h"

#include <QMainWindow>

class QAction;

namespace ovenquill {

class StudioView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1180;
    static constexpr int minimumHeight = 760;
    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 900;

    explicit MainWindow(StudioModel& model, QWidget* parent = nullptr);

    StudioView* studioView() const { return view_; }
    QAction* newRecipeAction() const { return newRecipe_; }
    QAction* openRecipeAction() const { return openRecipe_; }
    QAction* installPresetAction() const { return installPreset_; }
    QAction* saveAction() const { return save_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    StudioModel& model_;
    StudioView* view_ = nullptr;
    QAction* newRecipe_ = nullptr;
    QAction* openRecipe_ = nullptr;
    QAction* installPreset_ = nullptr;
    QAction* save_ = nullptr;
};

}  // namespace ovenquill

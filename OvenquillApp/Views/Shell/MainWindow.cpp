#include "OvenquillApp/Views/Shell/MainWindow.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

namespace ovenquill {

namespace {

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {32, 64, 128, 256}) icon.addPixmap(ChefHatPlayLeafMark::applicationIcon(size));
    return icon;
}

}  // namespace

MainWindow::MainWindow(StudioModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName("mainWindow");
    setWindowTitle("Brasswick Studio");
    setWindowIcon(applicationIcon());
    view_ = new StudioView(model_, this);
    setCentralWidget(view_);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);

    // The accent of buttons, switches and selections.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, BrasswickBrand::orange());
    setPalette(palette);

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("menu.file");
    newRecipe_ = file->addAction(QString::fromUtf8("New Recipe\u2026"));
    newRecipe_->setShortcut(QKeySequence::New);
    connect(newRecipe_, &QAction::triggered, this, [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
    openRecipe_ = file->addAction(QString::fromUtf8("Open Recipe\u2026"));
    openRecipe_->setShortcut(QKeySequence::Open);
    connect(openRecipe_, &QAction::triggered, this, [this] { model_.session().presentOpenProjectPanel(); });
    file->addSeparator();
    installPreset_ = file->addAction(QString::fromUtf8("Install Theme Preset\u2026"));
    connect(installPreset_, &QAction::triggered, this, [this] { model_.presetCatalog().presentPresetImportPanel(); });
    file->addSeparator();
    save_ = file->addAction("Save");
    save_->setShortcut(QKeySequence::Save);
    connect(save_, &QAction::triggered, this, [this] {
        if (model_.session().projectURL()) model_.session().save(true);
    });
    auto updateSave = [this] { save_->setEnabled(model_.session().projectURL().has_value()); };
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, updateSave);
    updateSave();
    // The desktop's usual way out of the program.
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program: pending changes are written
    // first. When they cannot be, the window stays open with the alert that
    // says why, and the edits stay for another try.
    if (!model_.session().flushAutosave()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace ovenquill

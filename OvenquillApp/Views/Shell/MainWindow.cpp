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
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace ovenquill {

namespace {

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {32, 64, 128, 256}) icon.addPixmap(ChefHatPlayLeafMark::applicationIcon(size));
    return icon;
}

}  // namespace

QRect firstWindowGeometry(const QRect& available, QSize preferred, QSize minimum, const QMargins& frame) {
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    QSize size(std::max(minimum.width(), std::min(preferred.width(), roomWidth)),
               std::max(minimum.height(), std::min(preferred.height(), roomHeight)));
    // Centred with its frame; a window larger than the screen starts at its
    // top-left corner, so its title bar stays reachable.
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const int left = available.left() + std::max(0, (available.width() - outerWidth) / 2);
    const int top = available.top() + std::max(0, (available.height() - outerHeight) / 2);
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

QRect fittedWindowGeometry(const QRect& remembered, const QRect& available, QSize minimum, const QMargins& frame) {
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    const QSize size(std::max(minimum.width(), std::min(remembered.width(), roomWidth)),
                     std::max(minimum.height(), std::min(remembered.height(), roomHeight)));
    // Moves one edge of the framed window inside [low, high): the far edge
    // first, then the near one, which wins when the window is too large.
    auto place = [](int start, int length, int low, int high) {
        if (start + length > high) start = high - length;
        return std::max(start, low);
    };
    const int left = place(remembered.left() - frame.left(), size.width() + frame.left() + frame.right(),
                           available.left(), available.left() + available.width());
    const int top = place(remembered.top() - frame.top(), size.height() + frame.top() + frame.bottom(), available.top(),
                          available.top() + available.height());
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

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
    // Each item has a mnemonic of its own (Alt+F, then the underlined letter).
    newRecipe_ = file->addAction(QString::fromUtf8("&New Recipe\u2026"));
    newRecipe_->setShortcut(QKeySequence::New);
    connect(newRecipe_, &QAction::triggered, this, [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
    openRecipe_ = file->addAction(QString::fromUtf8("&Open Recipe\u2026"));
    openRecipe_->setShortcut(QKeySequence::Open);
    connect(openRecipe_, &QAction::triggered, this, [this] { model_.session().presentOpenProjectPanel(); });
    file->addSeparator();
    installPreset_ = file->addAction(QString::fromUtf8("&Install Theme Preset\u2026"));
    connect(installPreset_, &QAction::triggered, this, [this] { model_.presetCatalog().presentPresetImportPanel(); });
    file->addSeparator();
    save_ = file->addAction("&Save");
    save_->setShortcut(QKeySequence::Save);
    connect(save_, &QAction::triggered, this, [this] {
        if (model_.session().projectURL()) model_.session().saveWithConfirmation();
    });
    auto updateSave = [this] { save_->setEnabled(model_.session().projectURL().has_value()); };
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, updateSave);
    updateSave();
    // The desktop's usual way out of the program.
    file->addSeparator();
    QAction* quit = file->addAction("&Quit");
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::placeOnScreen() {
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    placeOnScreen(shown ? shown->availableGeometry() : QRect(QPoint(0, 0), QSize(defaultWidth, defaultHeight)));
}

void MainWindow::placeOnScreen(const QRect& available) {
    QSettings& settings = model_.settings().qsettings();
    const QByteArray stored = settings.value(geometryKey).toByteArray();
    if (!stored.isEmpty() && restoreGeometry(stored)) {
        // Maximised or full screen, the window manager fits it to the screen.
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        setGeometry(fittedWindowGeometry(geometry(), available, minimumSize(), expectedFrame));
        return;
    }
    setGeometry(firstWindowGeometry(available, QSize(defaultWidth, defaultHeight), minimumSize(), expectedFrame));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program: pending changes are written
    // first. When they cannot be, the window stays open with the alert that
    // says why, and the edits stay for another try.
    if (!model_.session().flushAutosave()) {
        event->ignore();
        return;
    }
    QSettings& settings = model_.settings().qsettings();
    settings.setValue(geometryKey, saveGeometry());
    settings.sync();
    event->accept();
}

}  // namespace ovenquill

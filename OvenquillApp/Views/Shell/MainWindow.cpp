#include "OvenquillApp/Views/Shell/MainWindow.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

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
    // A take under way ends as Stop Take ends it (its file finished and
    // registered) before the window closes.
    FilmingActions& filming = model_.filming();
    if (filming.isTakeUnderWay()) {
        event->ignore();
        if (closingAfterTake_) return;
        closingAfterTake_ = true;
        model_.showStatus("Finishing the take before quitting\u2026");
        QPointer<MainWindow> self(this);
        filming.finishTakeThen([self] {
            if (!self) return;
            QTimer::singleShot(0, self, [self] {
                if (!self) return;
                self->closingAfterTake_ = false;
                self->close();
            });
        });
        return;
    }
    // Closing the window ends the program: pending changes are written
    // first. When they cannot be, the cook is told why and chooses to try
    // again, to quit without them or to stay.
    if (!quitWithoutSaving_ && !model_.session().flushAutosave()) {
        event->ignore();
        QString reason = model_.errorMessage() ? qstr(*model_.errorMessage()) : QString();
        // The question says it all: no second alert with the same text.
        model_.dismissError();
        askAboutUnsavedChanges(reason);
        return;
    }
    if (unsavedQuestion_) unsavedQuestion_->close();
    QSettings& settings = model_.settings().qsettings();
    settings.setValue(geometryKey, saveGeometry());
    settings.sync();
    event->accept();
}

namespace {

QString unsavedChangesText(const QString& reason) {
    return (reason.isEmpty() ? QString("The project could not be written.") : reason) +
           "\n\nIf you quit without saving, the edits since the last save will be lost.";
}

}  // namespace

void MainWindow::askAboutUnsavedChanges(const QString& reason) {
    if (unsavedQuestion_) unsavedQuestion_->close();
    auto* box = new QMessageBox(this);
    box->setObjectName("mainWindow.unsavedChanges");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    box->setIconPixmap(ChefHatPlayLeafMark::applicationIcon(48, 2));
    box->setTextFormat(Qt::PlainText);
    box->setText("Your changes could not be saved.");
    box->setInformativeText(unsavedChangesText(reason));
    QPushButton* retry = box->addButton("Try Again", QMessageBox::AcceptRole);
    retry->setObjectName("mainWindow.unsavedChanges.tryAgain");
    QPushButton* discard = box->addButton("Quit Without Saving", QMessageBox::DestructiveRole);
    discard->setObjectName("mainWindow.unsavedChanges.quitWithoutSaving");
    QPushButton* cancel = box->addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("mainWindow.unsavedChanges.cancel");
    box->setDefaultButton(retry);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    unsavedQuestion_ = box;
    // Another failure while it is open (the autosave, leaving the program)
    // says why in the question rather than in an alert of its own.
    connect(&model_, &StudioModel::errorMessageChanged, box, [this, box] {
        if (!model_.errorMessage() || !box->isVisible()) return;
        box->setInformativeText(unsavedChangesText(qstr(*model_.errorMessage())));
        model_.dismissError();
    });
    connect(box, &QMessageBox::buttonClicked, this, [this, retry, discard](QAbstractButton* clicked) {
        if (clicked == discard) {
            quitWithoutSaving_ = true;
        } else if (clicked != retry) {
            return;
        }
        // Closed once the question has gone: a failing try asks again.
        QPointer<MainWindow> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->close();
        });
    });
    box->open();
}

}  // namespace ovenquill

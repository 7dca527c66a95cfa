/*
 * Lays out the window's sidebar, top bar, workspace area and status bar, and keeps each in step
 * with the model. Control arrives mostly as change signals: the constructor connects them to
 * handlers that reread the model's present state rather than trust a payload, so the same handlers
 * also serve for the first fill. One workspace widget exists as the current one at a time; the
 * search text and the last export are held here and handed to each new workspace that shows them.
 * Sheets and the error alert follow model flags in both directions, with guarded pointers telling
 * a user's dismissal from a close made by the code.
 */
#include "OvenquillApp/Views/Shell/StudioView.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Overview/AnalyticsWorkspace.h"
#include "OvenquillApp/Views/Overview/MediaLibraryWorkspace.h"
#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Views/Recipes/RecipesWorkspace.h"
#include "OvenquillApp/Views/Settings/SettingsWorkspace.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/BusySpinner.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/TabOrder.h"
#include "OvenquillApp/Views/Shell/Sidebar.h"
#include "OvenquillApp/Views/Shell/TopBar.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillApp/Views/Export/ExportWorkspace.h"
#include "OvenquillApp/Views/Shared/WorkspacePlaceholder.h"
#include "OvenquillApp/Views/Sheets/ImportRecipeSheet.h"
#include "OvenquillApp/Views/Sheets/NewRecipeSetupSheet.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace ovenquill {

namespace fs = std::filesystem;
using Workspace = StudioModel::Workspace;

namespace {

constexpr const char* smokeTestFlag = "--capture-smoke-test";
// Time between showing the smoke test's result and asking to quit, so the status line can be seen
// and the stopped session gets some turns of the event loop.
constexpr int smokeTestQuitDelayMilliseconds = 350;

// The length is passed along with the data, so the conversion does not depend on a terminating
// zero.
QString workspaceTitle(Workspace workspace) {
    auto title = enumString(workspace);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace

// Builds the fixed-width sidebar on the left and a column of top bar, workspace area and status
// bar on the right. The widgets the handlers touch must all exist before the first handler runs,
// which is why the connections and the first calls come last.
StudioView::StudioView(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("studioView");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new BrasswickSidebar(model_, this);
    sidebar_->setFixedWidth(224);
    row->addWidget(sidebar_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new BrasswickTopBar(model_, searchText_, this);
    connect(topBar_, &BrasswickTopBar::searchTextEdited, this, &StudioView::setSearchText);
    column->addWidget(topBar_);
    column->addWidget(new Divider(withOpacity(QColor(60, 60, 67, 74), 0.55), this));

    auto* workspaceArea = new QWidget(this);
    workspaceArea->setObjectName("workspaceArea");
    workspaceLayout_ = new QVBoxLayout(workspaceArea);
    workspaceLayout_->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the workspace area the height that the top bar and status bar leave
    // over.
    column->addWidget(workspaceArea, 1);

    // The status bar.
    auto* statusBar = new RoundedBox(QColor(240, 243, 246), Qt::transparent, 0, this);
    statusBar->setObjectName("statusBar");
    auto* statusColumn = new QVBoxLayout(statusBar);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    statusColumn->addWidget(new Divider(BrasswickBrand::border(), statusBar));
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(18, 7, 18, 7);
    statusRow->setSpacing(8);
    spinner_ = new BusySpinner(14, statusBar);
    spinner_->setObjectName("status.busy");
    statusRow->addWidget(spinner_);
    statusLabel_ =
        new ElidedLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), statusBar);
    statusLabel_->setObjectName("status.message");
    // A message can be copied whole, however much of it the bar shows; one
    // that names a folder (a reveal no file manager answered) has a button
    // for that beside it.
    auto copyMessage = [this] { QGuiApplication::clipboard()->setText(qstr(model_.statusMessage())); };
    auto* copyStatus = new QAction("Copy", statusLabel_);
    copyStatus->setObjectName("status.message.copy");
    connect(copyStatus, &QAction::triggered, this, copyMessage);
    statusLabel_->addAction(copyStatus);
    // With this policy a right-click on the label lists the label's own actions, so the action
    // added above becomes its context menu.
    statusLabel_->setContextMenuPolicy(Qt::ActionsContextMenu);
    statusRow->addWidget(statusLabel_, 1);
    copyStatus_ =
        new BrandButton("Copy", "doc.on.clipboard", BrandButton::Kind::plain, BrasswickBrand::orange(), statusBar);
    copyStatus_->setObjectName("status.copy");
    copyStatus_->setAccessibleName("Copy status message");
    copyStatus_->setToolTip("Copy the whole message");
    copyStatus_->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    connect(copyStatus_, &QAbstractButton::clicked, this, copyMessage);
    statusRow->addWidget(copyStatus_);
    showProject_ =
        new BrandButton("Show Project", "folder", BrandButton::Kind::plain, BrasswickBrand::orange(), statusBar);
    showProject_->setObjectName("status.showProject");
    showProject_->setTitleFont(textStyleFont(TextStyle::caption, QFont::Medium));
    connect(showProject_, &QAbstractButton::clicked, this, &StudioView::revealProject);
    statusRow->addWidget(showProject_);
    statusColumn->addLayout(statusRow);
    column->addWidget(statusBar);
    row->addLayout(column, 1);

    // Several signals share updateStatusBar because it refreshes the whole bar from the model and
    // does not need to know which value changed.
    connect(&model_.navigation(), &ShellNavigation::selectionChanged, this, &StudioView::showSelectedWorkspace);
    connect(&model_, &StudioModel::statusMessageChanged, this, &StudioView::updateStatusBar);
    connect(&model_, &StudioModel::isBusyChanged, this, &StudioView::updateStatusBar);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &StudioView::updateStatusBar);
    connect(&model_, &StudioModel::errorMessageChanged, this, &StudioView::syncErrorAlert);
    connect(&model_.navigation(), &ShellNavigation::isPresentingNewRecipeSetupChanged, this,
            &StudioView::syncNewRecipeSheet);
    connect(&model_.navigation(), &ShellNavigation::isPresentingRecipeImportChanged, this,
            &StudioView::syncImportSheet);
    // The export is stored with the project's URL so the pair stays together. A dashboard on
    // screen is told at once; one created later receives the stored pair through its constructor.
    connect(&model_.exporting(), &ExportActions::lastExportURLChanged, this, [this] {
        // An export finishes while the project it was made from is open.
        lastExport_ = LastExport{model_.exporting().lastExportURL(), model_.session().projectURL()};
        if (auto* dashboard = qobject_cast<DashboardWorkspace*>(workspace_.data()))
            dashboard->setLastExport(lastExport_);
    });
    // The application object may be a plain QCoreApplication, which has no state signal; the cast
    // then gives null and the connection is skipped.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, &StudioView::handleApplicationState);
    }

    // Signals report changes, not the state already in place, so the first workspace and the first
    // status are filled in by hand.
    showSelectedWorkspace();
    updateStatusBar();
    // Whatever the model already asks for is shown once the window is up.
    QTimer::singleShot(0, this, [this] {
        syncErrorAlert();
        syncNewRecipeSheet();
        syncImportSheet();
    });
}

void StudioView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BrasswickBrand::workspaceBackground());
}

// When no move in layout order was made, Qt's own tab chain decides.
bool StudioView::focusNextPrevChild(bool next) {
    return moveFocusInLayoutOrder(this, next) || QWidget::focusNextPrevChild(next);
}

// Reached both from typing in the top bar and from callers in code. The early return ends the
// round when the text is unchanged, and the text is stored first so that a workspace created later
// starts with it. At most one of the two casts succeeds, since a single workspace is shown.
void StudioView::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    topBar_->setSearchText(text);
    if (auto* dashboard = qobject_cast<DashboardWorkspace*>(workspace_.data())) dashboard->setSearchText(text);
    if (auto* recipes = qobject_cast<RecipesWorkspace*>(workspace_.data())) recipes->setSearchText(text);
}

// Replaces the current workspace by a newly built one. Nothing is kept in the old widget for a
// later return: what must outlive the switch, such as the search text and the last export, is
// passed in again.
void StudioView::showSelectedWorkspace() {
    // The old workspace may be the sender of the change (a quick action, a
    // card): it goes once control is back in the event loop.
    if (workspace_) {
        workspace_->hide();
        workspace_->deleteLater();
        // Cleared at once because the old widget lives until the deferred deletion; without this,
        // the casts in the other methods could still find it.
        workspace_ = nullptr;
    }
    // No selection counts as home, so the area is never left empty.
    Workspace selected = model_.navigation().selection().value_or(Workspace::home);
    QWidget* view = nullptr;
    switch (selected) {
        case Workspace::home:
            view = new DashboardWorkspace(model_, searchText_, lastExport_);
            break;
        case Workspace::video:
            view = new VideoStudioWorkspace(model_);
            break;
        case Workspace::recipe:
            view = new RecipesWorkspace(model_, searchText_);
            break;
        case Workspace::settings:
            view = new SettingsWorkspace(model_);
            break;
        case Workspace::media:
            view = new MediaLibraryWorkspace(model_);
            break;
        case Workspace::analytics:
            view = new AnalyticsWorkspace(model_);
            break;
        case Workspace::publishing:
            view = new ExportWorkspace(model_);
            break;
    }
    // Records on the widget which workspace it stands for, so it can be told apart without knowing
    // its class.
    view->setProperty("workspace", workspaceTitle(selected));
    workspace_ = view;
    // The view was created without a parent; adding it to the layout gives it the workspace area
    // as parent, which then owns it.
    workspaceLayout_->addWidget(view);
}

// Refreshes every part of the bar from the model. The tooltip repeats the full text because the
// label may show it shortened.
void StudioView::updateStatusBar() {
    spinner_->setVisible(model_.isBusy());
    statusLabel_->setText(qstr(model_.statusMessage()));
    statusLabel_->setToolTip(statusLabel_->text());
    copyStatus_->setVisible(model_.statusNamesFolder());
    showProject_->setVisible(model_.session().projectURL().has_value());
}

// The button is hidden without a project, but the URL is checked again because it is dereferenced
// below.
void StudioView::revealProject() {
    if (!model_.session().projectURL()) return;
    model_.revealInFileManager(*model_.session().projectURL());
}

// Brings the alert in line with the model's error message: no message closes it, a new message
// opens one, and a changed message replaces the text of the one already open.
void StudioView::syncErrorAlert() {
    const auto& message = model_.errorMessage();
    if (!message) {
        // Forgotten before it closes: a message set again at once gets an
        // alert of its own rather than this closing one.
        if (QMessageBox* shown = alert_) {
            alert_ = nullptr;
            shown->close();
        }
        return;
    }
    // While the window asks what to do about changes it could not save, that
    // question shows the failure (the main window passes it on).
    if (auto* question = window()->findChild<QMessageBox*>("mainWindow.unsavedChanges", Qt::FindDirectChildrenOnly);
        question && question->isVisible()) {
        return;
    }
    // A message that is present but empty still gets an alert, with a fallback text in place of a
    // blank box.
    QString text = message->empty() ? QString("Unknown error") : qstr(*message);
    // Reusing the open alert keeps repeated failures from stacking several boxes over the window.
    if (alert_) {
        alert_->setText(text);
        return;
    }
    auto* box = new QMessageBox(window());
    box->setObjectName("errorAlert");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIconPixmap(ChefHatPlayLeafMark::applicationIcon(48, 2));
    box->addButton("OK", QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    // Any dismissal clears the message.
    connect(box, &QMessageBox::finished, this, [this, box] {
        // When the code closes the alert, alert_ has been cleared first, so the comparison fails
        // and a newer message is not dismissed along with the old box.
        if (alert_ == box) model_.dismissError();
    });
    // Stored before opening, so a further sync finds this box instead of making a second one. The
    // pointer is guarded and turns null when the box deletes itself on close.
    alert_ = box;
    box->open();
}

// Follows the navigation flag: cleared closes the sheet, set opens one unless it is already there.
// The pointer is cleared before close() so that the finished handler sees a close made by the code
// and leaves the flag alone.
void StudioView::syncNewRecipeSheet() {
    if (!model_.navigation().isPresentingNewRecipeSetup()) {
        if (QDialog* shown = newRecipeSheet_) {
            newRecipeSheet_ = nullptr;
            shown->close();
        }
        return;
    }
    if (newRecipeSheet_) return;
    auto* sheet = new NewRecipeSetupSheet(model_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // The user ended the sheet, so the flag goes back to false; left at true, a later request
        // to present the sheet would bring no change.
        if (newRecipeSheet_ == sheet) model_.navigation().setPresentingNewRecipeSetup(false);
    });
    newRecipeSheet_ = sheet;
    sheet->open();
}

// Works as syncNewRecipeSheet does, with its own flag and pointer, so the two sheets are tracked
// independently.
void StudioView::syncImportSheet() {
    if (!model_.navigation().isPresentingRecipeImport()) {
        if (QDialog* shown = importSheet_) {
            importSheet_ = nullptr;
            shown->close();
        }
        return;
    }
    if (importSheet_) return;
    auto* sheet = new ImportRecipeSheet(model_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (importSheet_ == sheet) model_.navigation().setPresentingRecipeImport(false);
    });
    importSheet_ = sheet;
    sheet->open();
}

// Works on the text of the path, apart from the check that project.json is a regular file. For
// example, "/work/Pie.ovenquill/" loses its trailing separator, and
// "/work/Pie.ovenquill/project.json" becomes "/work/Pie.ovenquill" if that file exists.
fs::path StudioView::packagePathForArgument(const QString& argument) {
    fs::path path(argument.toStdString());
    std::error_code error;
    // The overload with an error code reports a failure through it instead of throwing.
    if (!path.is_absolute()) path = fs::absolute(path, error);
    path = path.lexically_normal();
    while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
    // All three conditions must hold: a project.json in a folder with another extension, or one
    // that does not exist, is returned as given.
    if (path.filename() == "project.json" && path.parent_path().extension() == ".ovenquill" &&
        fs::is_regular_file(path, error)) {
        path = path.parent_path();
    }
    return path;
}

// The paths are opened one after another in the order given, each first reduced to its package.
void StudioView::openFiles(const QStringList& paths) {
    for (const QString& path : paths) model_.session().openProject(packagePathForArgument(path));
}

// The frame rate is cut, not rounded: 1920, 1080 and 29.97 give "1920×1080 at 29 fps". A missing
// value is shown as 0.
QString StudioView::smokeTestPassedStatus(std::optional<int64_t> width, std::optional<int64_t> height,
                                          std::optional<double> framesPerSecond) {
    double fps = framesPerSecond.value_or(0);
    // Converting an infinite or not-a-number value to an integer is undefined in C++, so such a
    // rate becomes 0 before the cast.
    long long wholeFps = std::isfinite(fps) ? static_cast<long long>(std::trunc(fps)) : 0;
    return QString("Capture smoke test passed: %1%2%3 at %4 fps.")
        .arg(width.value_or(0))
        .arg(QChar(0x00D7))
        .arg(height.value_or(0))
        .arg(wholeFps);
}

QString StudioView::smokeTestFailedStatus(const QString& errorDescription) {
    return "Capture smoke test failed: " + errorDescription;
}

// Without the flag nothing happens. With it, the capture settings are brought on screen first,
// then the test runs; its callback shows the result, stops the session and starts the timer that
// leads to finishSmokeTest.
void StudioView::runStartupTask(const QStringList& arguments) {
    if (!arguments.contains(smokeTestFlag)) return;
    smokeTestRunning_ = true;
    model_.navigation().setSettingsSection(StudioModel::SettingsSection::captureDevices);
    model_.navigation().setSelection(Workspace::settings);
    // The callback may arrive after this view is gone; the guarded pointer is then null and the
    // callback returns without touching the model.
    QPointer<StudioView> self(this);
    model_.filming().capture().runLocalSmokeTest([self](const CaptureResult<ResolvedCaptureSettings>& result) {
        if (!self) return;
        // The value is read when the result is ok and the error when it is not; the other one is
        // not touched.
        QString status = result.ok() ? smokeTestPassedStatus(result.value->width, result.value->height,
                                                             result.value->framesPerSecond)
                                     : smokeTestFailedStatus(QString::fromStdString(result.error->description()));
        self->model_.showStatus(status.toStdString());
        // The same text goes to standard error, so a run started from a terminal or script can
        // read the outcome without the window.
        std::fprintf(stderr, "%s\n", status.toUtf8().constData());
        self->model_.filming().capture().stopSession();
        // Exit status 0 means the test passed and 1 that it failed.
        int exitCode = result.ok() ? 0 : 1;
        QTimer::singleShot(smokeTestQuitDelayMilliseconds, self, [self, exitCode] {
            if (self) self->finishSmokeTest(exitCode);
        });
    });
}

// The flag is cleared before the signal, so whoever handles the quit request already sees the test
// as over.
void StudioView::finishSmokeTest(int exitCode) {
    smokeTestRunning_ = false;
    emit quitRequested(exitCode);
}

// Any state other than active, such as inactive, hidden or suspended, flushes the autosave. That
// happens before filming is told, so pending changes are handed over first.
void StudioView::handleApplicationState(Qt::ApplicationState state) {
    bool active = state == Qt::ApplicationActive;
    if (!active) model_.session().flushAutosave();
    model_.filming().setApplicationActive(active);
}

}  // namespace ovenquill

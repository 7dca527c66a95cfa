/*
 * Turns plain request structs into modal Qt dialogs and the user's answers back into a path or a
 * yes or no. The run methods create a dialog on the stack, pass it to a configure function,
 * execute it and map a cancelled dialog to nullopt or false. Because setup is separate from
 * execution, a dialog can be examined without being shown. Content types are translated
 * differently for opening, where each type may add name patterns, and for saving, where only the
 * first type supplies an extension.
 */
#include "OvenquillApp/Platform/PlatformPanels.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>

namespace ovenquill {

namespace {

bool allows(const OpenPanelRequest& request, const char* type) {
    return std::find(request.allowedContentTypes.begin(), request.allowedContentTypes.end(), type) !=
           request.allowedContentTypes.end();
}

// The file name patterns of one content type; none for a type chosen as a
// folder or not known here.
std::vector<std::string> patternsFor(const std::string& type) {
    if (type == presetFileContentType) return {"*.ovenquillpreset"};
    if (type == imageContentType) return {"*.png", "*.jpg", "*.jpeg"};
    if (type == jsonContentType) return {"*.json"};
    if (type == htmlContentType) return {"*.html"};
    if (type == plainTextContentType) return {"*.txt"};
    if (type == projectPackageContentType) return {};
    // A type made from a file name extension.
    bool isExtension =
        !type.empty() && std::all_of(type.begin(), type.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    // "md" becomes "*.md". An identifier with a dot in it, such as an unlisted "public.something",
    // fails the alphanumeric test and gives no pattern.
    if (isExtension) return {"*." + type};
    return {};
}

}  // namespace

// For the types "public.json" and "md" the result is "Recipe files (*.json *.md)" followed by "All
// files (*)".
std::vector<std::string> openPanelNameFilters(const OpenPanelRequest& request) {
    std::vector<std::string> patterns;
    for (const std::string& type : request.allowedContentTypes) {
        for (std::string& pattern : patternsFor(type)) {
            // Types can overlap: the image type together with a bare "png" must list "*.png" once.
            if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) patterns.push_back(pattern);
        }
    }
    if (patterns.empty()) return {};
    std::string label = "Supported files";
    // The order of these tests decides the label of a mixed request: presets win over images, and
    // images over JSON or HTML. Plain text alone keeps the general label.
    if (allows(request, presetFileContentType)) {
        label = "Theme presets";
    } else if (allows(request, imageContentType)) {
        label = "Images";
    } else if (allows(request, jsonContentType) || allows(request, htmlContentType)) {
        label = "Recipe files";
    }
    std::string filter = label + " (";
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i > 0) filter += ' ';
        filter += patterns[i];
    }
    filter += ')';
    return {filter, "All files (*)"};
}

std::filesystem::path panelStartFolder(const std::optional<std::filesystem::path>& requested,
                                       const std::filesystem::path& fallback) {
    // A relative path would be resolved against the process's working directory, so it counts as
    // no request.
    if (!requested || requested->empty() || !requested->is_absolute()) return fallback;
    std::error_code error;
    // Resolving ".." in the text first makes each parent_path step below a real step up.
    std::filesystem::path folder = requested->lexically_normal();
    // If "/data/recipes/new" is missing but "/data/recipes" exists, the loop stops at the latter.
    // A path to a regular file likewise ends at its folder. With the error code, a failed lookup
    // counts as not a directory instead of throwing.
    while (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::path parent = folder.parent_path();
        // The root is its own parent, so without this test the loop could run forever.
        if (parent == folder) return fallback;
        folder = parent;
    }
    // Only the root is left of the requested folder: the fallback says more.
    if (folder == folder.root_path()) return fallback;
    return folder;
}

namespace {

// The request's message on a wrapping line above everything else the dialog
// shows. The dialog's own widgets sit in one grid: each moves a row down.
void showMessage(QFileDialog& dialog, const std::string& message) {
    // Leaving early keeps the native dialog available to requests without a message.
    if (message.empty()) return;
    // This must come before the layout is requested: only Qt's own widget dialog has a grid to add
    // a line to.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    // The grid is emptied completely before anything is put back; adding items inside this loop
    // would keep the count above zero. Index 0 is used throughout because takeAt shifts the
    // remaining items down.
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 1, 1};
        // The position has to be read while the item is still in the grid.
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    // An item from row 2 goes to row 3, which leaves row 0 free for the message. addItem gives the
    // grid back the ownership that takeAt released.
    for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    auto* label = new QLabel(QString::fromStdString(message), &dialog);
    label->setObjectName("panel.message");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, std::max(1, grid->columnCount()));
}

}  // namespace

void configureOpenDialog(QFileDialog& dialog, const OpenPanelRequest& request,
                         const std::filesystem::path& homeFolder) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
    // Qt wants the native-dialog option settled before other properties are changed, so this
    // precedes the button label, folder and modes.
    showMessage(dialog, request.message);
    if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setDirectory(QString::fromStdString(panelStartFolder(request.startFolder, homeFolder).string()));
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);

    // A project package is a folder, so it is chosen like one.
    bool folders = request.canChooseDirectories || allows(request, projectPackageContentType);
    // A package request lands in a folder mode even when canChooseDirectories is false.
    // ShowDirsOnly hides files only if the request rules them out.
    if (folders && !request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    QStringList filters;
    for (const std::string& filter : openPanelNameFilters(request)) filters << QString::fromStdString(filter);
    // With no filters the dialog keeps its own default.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
}

std::optional<std::filesystem::path> QtPlatformPanels::runOpenPanel(const OpenPanelRequest& request) {
    QFileDialog dialog;
    configureOpenDialog(dialog, request, homeFolder_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.front().toStdString());
}

namespace {

// The file name extension of a saved item's content type.
std::string saveExtension(const std::string& type) {
    if (type == supportBundleContentType) return ".brasswick-support";
    if (type == jsonContentType) return ".json";
    if (type == plainTextContentType) return ".txt";
    // Other types have no extension here, so savePanelPath leaves the name alone and no filter is
    // set.
    return {};
}

}  // namespace

// The extension is appended, never substituted: with JSON, "soup" becomes "soup.json" and "soup
// v1.2" becomes "soup v1.2.json", keeping the ".2".
std::filesystem::path savePanelPath(const SavePanelRequest& request, const std::filesystem::path& chosen) {
    if (request.allowedContentTypes.empty()) return chosen;
    std::string extension = saveExtension(request.allowedContentTypes.front());
    if (extension.empty() || chosen.filename().empty() || chosen.extension() == extension) return chosen;
    return std::filesystem::path(chosen.string() + extension);
}

void configureSaveDialog(QFileDialog& dialog, const SavePanelRequest& request,
                         const std::filesystem::path& homeFolder) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    showMessage(dialog, request.message);
    if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    dialog.setDirectory(QString::fromStdString(panelStartFolder(request.startFolder, homeFolder).string()));
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    // The caller refuses an existing item itself; nothing is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.allowedContentTypes.empty()) {
        std::string extension = saveExtension(request.allowedContentTypes.front());
        if (!extension.empty()) dialog.setNameFilter(QString::fromStdString("*" + extension));
    }
    // Comes after setDirectory, because a bare name is taken relative to the dialog's current
    // folder.
    dialog.selectFile(QString::fromStdString(request.suggestedName));
}

std::optional<std::filesystem::path> QtPlatformPanels::runSavePanel(const SavePanelRequest& request) {
    QFileDialog dialog;
    configureSaveDialog(dialog, request, homeFolder_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    // The extension is added after the dialog has closed, so a caller checking for an existing
    // item must test this returned path, not the name the user typed.
    return savePanelPath(request, std::filesystem::path(chosen.front().toStdString()));
}

QPushButton* configureConfirmationBox(QMessageBox& box, const ConfirmationRequest& request) {
    box.setWindowTitle("Brasswick Studio");
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.question));
    box.setInformativeText(QString::fromStdString(request.message));
    QPushButton* confirm = box.addButton(QString::fromStdString(request.confirm), QMessageBox::DestructiveRole);
    confirm->setObjectName("confirmation.confirm");
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    cancel->setObjectName("confirmation.cancel");
    // With "Cancel" as both default and escape button, Enter, Escape and closing the window all
    // leave things unchanged.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    return confirm;
}

bool QtPlatformPanels::runConfirmation(const ConfirmationRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    QPushButton* confirm = configureConfirmationBox(box, request);
    box.exec();
    // The clicked button is compared by pointer because exec's return value does not identify
    // custom buttons. The box owns the button, so the pointer stays valid here.
    return box.clickedButton() == confirm;
}

}  // namespace ovenquill

#include "OvenquillApp/Platform/PlatformPanels.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ovenquill {

namespace {

bool allows(const OpenPanelRequest& request, const char* type) {
    return std::find(request.allowedContentTypes.begin(), request.allowedContentTypes.end(), type) !=
           request.allowedContentTypes.end();
}

}  // namespace

std::optional<std::filesystem::path> QtPlatformPanels::runOpenPanel(const OpenPanelRequest& request) {
    QFileDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(request.title));
    if (!request.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (request.startFolder) dialog.setDirectory(QString::fromStdString(request.startFolder->string()));
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);

    // A project package is a folder, so it is chosen like one.
    bool folders = request.canChooseDirectories || allows(request, projectPackageContentType);
    if (folders && !request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    QStringList filters;
    if (allows(request, presetFileContentType)) filters << QStringLiteral("Theme presets (*.ovenquillpreset)");
    if (!filters.isEmpty()) {
        filters << QStringLiteral("All files (*)");
        dialog.setNameFilters(filters);
    }
    if (!request.message.empty()) {
        // QFileDialog has no message line; the title carries it.
        dialog.setWindowTitle(QString::fromStdString(request.title + " — " + request.message));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace ovenquill

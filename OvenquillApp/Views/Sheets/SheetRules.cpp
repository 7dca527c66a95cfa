/*
 * Works out, from plain values handed in on each call, what the two project sheets display and
 * when their main buttons apply. The blank-name test is shared, so the package preview and the
 * import's readiness agree on what counts as a name. Readiness and the main button's title both
 * rest on importsIntoCurrentProject, so they switch between replacing and creating together.
 */
#include "OvenquillApp/Views/Sheets/SheetRules.h"

#include "OvenquillApp/Platform/QtText.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Text.h"

#include <QUrl>

namespace ovenquill::sheets {

namespace {

bool isBlank(const QString& text) { return trimmed(text.toStdString()).empty(); }

}  // namespace

std::optional<std::filesystem::path> packagePreview(const QString& recipeName,
                                                    const std::optional<std::filesystem::path>& projectsFolder) {
    if (!projectsFolder || isBlank(recipeName)) return std::nullopt;
    // The name goes on as typed, outer spaces included, because isBlank trims only its own copy.
    return ProjectPackageStore::projectURL(recipeName.toStdString(), *projectsFolder);
}

QString folderButtonTitle(bool hasFolder) {
    return hasFolder ? QString::fromUtf8("Change…") : QString::fromUtf8("Choose…");
}

QString title(ImportProjectDestination destination) {
    return destination == ImportProjectDestination::newProject ? "New Project" : "Current Project";
}

QString rightsBasisLabel(ImportRightsBasis basis) {
    // A value outside the enumeration reads as the most cautious choice.
    const std::string_view name = displayName(basis);
    return name.empty() ? QString("Personal reference only") : qstr(name);
}

bool importsIntoCurrentProject(ImportProjectDestination destination, bool hasOpenProject) {
    // Choosing the current project while none is open gives false, so the callers below treat it
    // as a new project.
    return destination == ImportProjectDestination::currentProject && hasOpenProject;
}

bool destinationIsReady(ImportProjectDestination destination, bool hasOpenProject, bool hasProjectsFolder,
                        const QString& projectName) {
    if (importsIntoCurrentProject(destination, hasOpenProject)) return true;
    // With no open project, a folder and the name "Soup" pass, while a name of two spaces fails.
    return hasProjectsFolder && !isBlank(projectName);
}

QString mainButtonTitle(ImportProjectDestination destination, bool hasOpenProject) {
    return importsIntoCurrentProject(destination, hasOpenProject) ? "Replace Current Recipe"
                                                                  : "Create Project & Import";
}

QString newProjectName(const QString& projectName, const std::optional<QString>& suggestedName) {
    // Only the exact default gives way to the suggestion; an emptied field counts as typed and
    // comes back empty.
    if (projectName != defaultImportProjectName) return projectName;
    if (suggestedName) return *suggestedName;
    return projectName;
}

QString ingredientCountText(std::size_t count) { return QString("%1 ingredients").arg(static_cast<qulonglong>(count)); }

QString stepCountText(std::size_t count) { return QString("%1 method steps").arg(static_cast<qulonglong>(count)); }

std::optional<QString> totalTimeText(const RecipeTimes& times) {
    std::optional<int64_t> total = times.totalMinutes();
    if (!total) return std::nullopt;
    return QString("%1 min").arg(static_cast<qlonglong>(*total));
}

bool isWebLink(const std::string& address) {
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    // The host test turns away "https:recipe", which has an accepted scheme but names no server.
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace ovenquill::sheets

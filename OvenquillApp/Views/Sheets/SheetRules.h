#pragma once

// The enable states and texts of the new-recipe and recipe-import sheets,
// computed from their inputs. Pure functions.

#include "OvenquillCore/Recipe.h"

#include <QString>

#include <array>
#include <filesystem>
#include <optional>

namespace ovenquill::sheets {

// --- New-recipe setup ----------------------------------------------------

// The package "Create Recipe" makes, while a folder is set and the trimmed
// name is not empty; nothing otherwise (the preview is hidden and the
// button disabled).
std::optional<std::filesystem::path> packagePreview(const QString& recipeName,
                                                    const std::optional<std::filesystem::path>& projectsFolder);

// "Choose…" while no folder is set, "Change…" once one is.
QString folderButtonTitle(bool hasFolder);

// --- Recipe import -------------------------------------------------------

enum class ImportProjectDestination { newProject, currentProject };
inline constexpr std::array allImportDestinations{ImportProjectDestination::newProject,
                                                  ImportProjectDestination::currentProject};
QString title(ImportProjectDestination destination);

inline constexpr const char* defaultImportProjectName = "Imported Recipe";

// The user's declaration in the sheet's words.
QString rightsBasisLabel(ImportRightsBasis basis);

// Whether the destination the sheet would import into is ready: the open
// project when "Current Project" is chosen and one is open, otherwise a
// projects folder and a name that is not blank.
bool destinationIsReady(ImportProjectDestination destination, bool hasOpenProject, bool hasProjectsFolder,
                        const QString& projectName);

// Whether the import goes into the open project.
bool importsIntoCurrentProject(ImportProjectDestination destination, bool hasOpenProject);

// "Replace Current Recipe" or "Create Project & Import".
QString mainButtonTitle(ImportProjectDestination destination, bool hasOpenProject);

// The name a new project is created with: the typed name when it is not the
// default, else the suggested one when given, else the default.
QString newProjectName(const QString& projectName, const std::optional<QString>& suggestedName);

// The preview card's counts: "<n> ingredients", "<n> method steps" and,
// when the times have a total, "<n> min".
QString ingredientCountText(std::size_t count);
QString stepCountText(std::size_t count);
std::optional<QString> totalTimeText(const RecipeTimes& times);

// Whether a source address may be offered as a link: http or https only.
bool isWebLink(const std::string& address);

}  // namespace ovenquill::sheets

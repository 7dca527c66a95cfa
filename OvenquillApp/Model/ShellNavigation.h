#pragma once

// The shell's navigation state: which workspace and which page of it the main
// window shows, which sheet is up, and the shot the filming views start from.
// Views set these directly: they are the window's own state, not the
// project's.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Uuid.h"
#endif

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ovenquill {

class ShellNavigation final : public StudioModelPart {
    Q_OBJECT

public:
    // The workspace the main window shows; the value is its title.
    enum class Workspace { home, recipe, video, publishing, media, analytics, settings };
    // The page of the Recipes workspace.
    enum class RecipeSection { library, editor };
    // The page of the Settings workspace.
    enum class SettingsSection { general, captureDevices, support };

    explicit ShellNavigation(StudioModel& model) : StudioModelPart(model) {}

    const std::optional<Workspace>& selection() const { return selection_; }
    void setSelection(std::optional<Workspace> value) {
        assign(this, selection_, value, &ShellNavigation::selectionChanged);
    }

    RecipeSection recipeSection() const { return recipeSection_; }
    void setRecipeSection(RecipeSection value) {
        assign(this, recipeSection_, value, &ShellNavigation::recipeSectionChanged);
    }

    SettingsSection settingsSection() const { return settingsSection_; }
    void setSettingsSection(SettingsSection value) {
        assign(this, settingsSection_, value, &ShellNavigation::settingsSectionChanged);
    }

    // Shows the Recipes workspace on the given page. The page is chosen
    // first, so that the workspace is built on it.
    void showRecipes(RecipeSection section) {
        setRecipeSection(section);
        setSelection(Workspace::recipe);
    }

    // The new-recipe sheet and the recipe-import sheet.
    bool isPresentingNewRecipeSetup() const { return isPresentingNewRecipeSetup_; }
    void setPresentingNewRecipeSetup(bool value) {
        assign(this, isPresentingNewRecipeSetup_, value, &ShellNavigation::isPresentingNewRecipeSetupChanged);
    }
    bool isPresentingRecipeImport() const { return isPresentingRecipeImport_; }
    void setPresentingRecipeImport(bool value) {
        assign(this, isPresentingRecipeImport_, value, &ShellNavigation::isPresentingRecipeImportChanged);
    }

    // The shot the filming workspace starts from, and whether the Video
    // Studio should open its record workspace next.
    const std::optional<Uuid>& selectedFilmingShotID() const { return selectedFilmingShotID_; }
    void setSelectedFilmingShotID(std::optional<Uuid> value) {
        assign(this, selectedFilmingShotID_, value, &ShellNavigation::selectedFilmingShotIDChanged);
    }
    bool shouldOpenRecordWorkspace() const { return shouldOpenRecordWorkspace_; }
    void setShouldOpenRecordWorkspace(bool value) {
        assign(this, shouldOpenRecordWorkspace_, value, &ShellNavigation::shouldOpenRecordWorkspaceChanged);
    }

signals:
    void selectionChanged();
    void recipeSectionChanged();
    void settingsSectionChanged();
    void isPresentingNewRecipeSetupChanged();
    void isPresentingRecipeImportChanged();
    void selectedFilmingShotIDChanged();
    void shouldOpenRecordWorkspaceChanged();

private:
    std::optional<Workspace> selection_ = Workspace::home;
    RecipeSection recipeSection_ = RecipeSection::library;
    SettingsSection settingsSection_ = SettingsSection::general;
    bool isPresentingNewRecipeSetup_ = false;
    bool isPresentingRecipeImport_ = false;
    std::optional<Uuid> selectedFilmingShotID_;
    bool shouldOpenRecordWorkspace_ = false;
};

template <>
struct EnumStrings<ShellNavigation::Workspace> {
    using W = ShellNavigation::Workspace;
    static constexpr std::array table{
        std::pair{W::home, std::string_view("Home")},
        std::pair{W::recipe, std::string_view("Recipes")},
        std::pair{W::video, std::string_view("Video Studio")},
        std::pair{W::publishing, std::string_view("Publishing")},
        std::pair{W::media, std::string_view("Media Library")},
        std::pair{W::analytics, std::string_view("Analytics")},
        std::pair{W::settings, std::string_view("Settings")},
    };
};

template <>
struct EnumStrings<ShellNavigation::RecipeSection> {
    using S = ShellNavigation::RecipeSection;
    static constexpr std::array table{
        std::pair{S::library, std::string_view("Recipe Library")},
        std::pair{S::editor, std::string_view("Recipe Editor")},
    };
};

template <>
struct EnumStrings<ShellNavigation::SettingsSection> {
    using S = ShellNavigation::SettingsSection;
    static constexpr std::array table{
        std::pair{S::general, std::string_view("General")},
        std::pair{S::captureDevices, std::string_view("Capture Devices")},
        std::pair{S::support, std::string_view("Support")},
    };
};

}  // namespace ovenquill

#pragma once

// What the cook does to the recipe itself: the readiness checklist and the
// "Ready to Film" approval, saved versions and test cooks, the edits of the
// ingredient list, the method and the slug, and the finished-dish and
// method-step photos. All of it acts on the open project of the session.
//
// The editing operations change the project in place and write nothing of
// their own: the session's autosave writes them. Versions, restores, the
// approval and photos save at once.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#endif

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class ImageClipboard;

// One line of the recipe checklist shown before the "Ready to Film" approval.
struct RecipeReadinessCheck {
    std::string id;  // "title", "ingredients" or "method"
    std::string title;
    std::string detail;
    bool isComplete = false;
    friend bool operator==(const RecipeReadinessCheck&, const RecipeReadinessCheck&) = default;
};

class RecipeActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit RecipeActions(StudioModel& model) : StudioModelPart(model) {}

    // --- Readiness and approval -------------------------------------------

    // Computed from the project on every read; never stored.
    enum class RecipeReadinessState { draft, readyToFilm, updatedDraft };
    // "Draft", "Ready to Film", "Updated Draft".
    static std::string_view displayName(RecipeReadinessState state);
    // The three checks "title", "ingredients" and "method", in that order.
    std::vector<RecipeReadinessCheck> recipeReadinessChecks() const;
    RecipeReadinessState recipeReadinessState() const;
    void markRecipeReadyToFilm();
    void returnRecipeToDraft();

    // --- Versions and test sessions ---------------------------------------

    // Adds the recipe as it is to the history and saves. A version that would
    // make the project too large to open again is taken back (the error says
    // so); false then.
    bool saveRecipeVersion(const std::optional<std::string>& note, const std::optional<std::string>& label);
    // Makes the version's recipe the current one, first keeping the current
    // recipe as a backup version when it differs, and saves. A restore that
    // would make the project too large to open again is not done: nothing
    // changes and the error says why and how to make room.
    void restoreRecipeVersion(RecipeVersionSnapshot version);
    // Removes a saved version from the history and saves; nothing when no
    // version has the id.
    void deleteRecipeVersion(const Uuid& id);
    void saveTestSession(const RecipeTestSession& session);
    void removeTestSession(const Uuid& id);

    // --- Editing (no message, no save of their own) ------------------------

    // Applies an edit of the recipe's own fields as one change of the
    // project, only when it changes something.
    void editRecipe(const std::function<void(Recipe&)>& edit);
    // Writes the recipe's edits at once (a step of the recipe wizard ends).
    void saveRecipeEdits();

    void saveIngredient(const Ingredient& ingredient);
    void duplicateIngredient(const Uuid& id);
    void moveIngredient(const Uuid& id, const std::optional<std::string>& group);
    void removeIngredient(const Uuid& id);
    void addInstruction();
    void moveInstruction(const Uuid& id, int offset);
    void duplicateInstruction(const Uuid& id);
    void removeInstruction(const Uuid& id);
    void regenerateSlug();

    // --- Finished-dish and method-step photos -----------------------------

    void presentFeaturedImagePanel();
    void importFeaturedImage(const std::filesystem::path& source);
    void pasteFeaturedImage();
    void removeFeaturedImage();
    std::optional<std::filesystem::path> featuredImageURL() const;
    void presentMethodImagePanel(const Uuid& stepID);
    void removeMethodImage(const Uuid& stepID);
    std::optional<std::filesystem::path> methodImageURL(const InstructionStep& step) const;
    // A still from the camera, re-encoded as JPEG into the package.
    void storeCapturedHeroPhoto(const QByteArray& data, const std::optional<std::string>& cameraDescription);
    // The clipboard pasted photos come from; the system clipboard unless set.
    void setImageClipboard(std::shared_ptr<ImageClipboard> clipboard);

private:
    const ProductionProject& project() const;
    const std::optional<std::filesystem::path>& projectURL() const;
    void mutateProject(const std::function<void(ProductionProject&)>& edit);
    void save();

    // A version of the recipe as it is, labelled as given or with the next
    // free "Version <n>"; not yet in the history.
    RecipeVersionSnapshot newRecipeVersion(const std::optional<std::string>& note,
                                           const std::optional<std::string>& label) const;

    void updateInstruction(const Uuid& id, const std::function<void(InstructionStep&)>& change);
    std::optional<Text> copyMethodImageForDuplicate(const Text& relativePath, const Uuid& copyID) const;
    void addMethodImage(const Uuid& stepID, const std::filesystem::path& source);

    std::shared_ptr<ImageClipboard> imageClipboard_;
};

}  // namespace ovenquill

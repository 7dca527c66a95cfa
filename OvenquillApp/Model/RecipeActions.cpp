// What the cook does to the recipe itself: the readiness checklist and the
// "Ready to Film" approval, saved versions and test cooks, and the edits of
// the ingredient list, the method and the slug.
//
// The editing operations change the project in place and write nothing: the
// session schedules the autosave whenever the project changes. Versions,
// restores and the approval save at once.

#include "OvenquillApp/Model/RecipeActions.h"

#include "OvenquillApp/Model/RecipeStatus.h"
#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Slugifier.h"
#include "OvenquillCore/Text.h"
#include "OvenquillImport/ImportText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Checks, approves, versions and edits the recipe of the session's open project. Reads go through
// project(), and changes go through mutateProject() as small edits of the live project. The
// ingredient and method edits look the id up first and return when it is unknown, so a stale id
// causes no change. Operations that save do so after their change. Saving or restoring a version
// also looks at the outcome, because either can make the project too large and must then be undone
// in memory. The history is kept newest first, and the approval relies on that order.
bool isBlank(std::string_view text) { return trimmed(text).empty(); }

// The placeholder title counts as no title, whatever its case or surrounding spaces: "  UNTITLED
// Recipe " fails, while "Untitled Recipe 2" passes.
bool hasUsableTitle(const Recipe& recipe) {
    std::string title = trimmed(recipe.title.str());
    return !title.empty() && importtext::lowercased(title) != "untitled recipe";
}

// Either field is enough: an ingredient with only its original text counts, and so does one with
// only a name. A row with both blank does not.
bool hasUsableIngredient(const Recipe& recipe) {
    return std::any_of(recipe.ingredients.begin(), recipe.ingredients.end(), [](const Ingredient& ingredient) {
        return !isBlank(ingredient.name.str()) || !isBlank(ingredient.originalText.str());
    });
}

// A blank step does not count, so a step added and left empty cannot complete the checklist.
bool hasUsableStep(const Recipe& recipe) {
    for (const InstructionSection& section : recipe.instructionSections) {
        for (const InstructionStep& step : section.steps) {
            if (!isBlank(step.text.str())) return true;
        }
    }
    return false;
}

// A template so that one search serves both the const project and the one being edited: the
// pointer is const or mutable as `recipe` is. It points into the ingredient list, so it must not
// be used after an insertion or removal there.
template <class R>
auto* findIngredient(R& recipe, const Uuid& id) {
    auto it = std::find_if(recipe.ingredients.begin(), recipe.ingredients.end(),
                           [&](const Ingredient& ingredient) { return ingredient.id == id; });
    return it == recipe.ingredients.end() ? nullptr : &*it;
}

// The first step with the id, sections in order, with its section and index.
struct StepLocation {
    std::size_t section = 0;
    // Counted within the section, not across the whole method: with sections of three and two
    // steps, the last step is at section 1, index 1.
    std::size_t index = 0;
};

// The location is a pair of positions, not a pointer. It stays right only until sections or steps
// are added, removed or reordered, so callers look it up anew and use it for a single change.
std::optional<StepLocation> locateStep(const Recipe& recipe, const Uuid& id) {
    for (std::size_t s = 0; s < recipe.instructionSections.size(); ++s) {
        const auto& steps = recipe.instructionSections[s].steps;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].id == id) return StepLocation{s, i};
        }
    }
    return std::nullopt;
}

}  // namespace

// This is the session's own project, not a copy: references and iterators taken from it see later
// changes and can be invalidated by them.
const ProductionProject& RecipeActions::project() const { return model_.session().project(); }

const std::optional<fs::path>& RecipeActions::projectURL() const { return model_.session().projectURL(); }

// The edits passed in here capture locals by reference, and some move from them, so each edit has
// to have run, once, by the time this returns.
void RecipeActions::mutateProject(const std::function<void(ProductionProject&)>& edit) {
    model_.session().mutateProject(edit);
}

// The result is dropped. saveRecipeVersion() and restoreRecipeVersion() call the session directly
// because they need to know why a save failed.
void RecipeActions::save() { model_.session().save(false); }

// --- Readiness and approval ----------------------------------------------------

std::string_view RecipeActions::displayName(RecipeReadinessState state) {
    switch (state) {
        case RecipeReadinessState::draft:
            return "Draft";
        case RecipeReadinessState::readyToFilm:
            return "Ready to Film";
        case RecipeReadinessState::updatedDraft:
            return "Updated Draft";
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state lacks a name.
    return {};
}

// markRecipeReadyToFilm() requires each entry to be complete, so a check added here also becomes a
// condition of the approval.
std::vector<RecipeReadinessCheck> RecipeActions::recipeReadinessChecks() const {
    const Recipe& recipe = project().recipe;
    return {
        {"title", "Recipe title", "Give the dish a clear working title.", hasUsableTitle(recipe)},
        {"ingredients", "Ingredients", "Add at least one usable ingredient.", hasUsableIngredient(recipe)},
        {"method", "Method", "Add at least one clear cooking step.", hasUsableStep(recipe)},
    };
}

RecipeActions::RecipeReadinessState RecipeActions::recipeReadinessState() const {
    // The namespace is spelled out because the member of the same name hides the free function;
    // unqualified, the call would find this method, which takes no argument.
    return ovenquill::recipeReadinessState(project());
}

// Approval takes three steps: the checklist must be complete, the newest version must hold the
// recipe as it is, and then the approval is set and saved. Stopping at either of the first two
// leaves the approval as it was.
void RecipeActions::markRecipeReadyToFilm() {
    std::vector<RecipeReadinessCheck> checks = recipeReadinessChecks();
    bool complete = std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.isComplete; });
    if (!complete) {
        model_.showStatus("Complete the recipe checklist before marking it Ready to Film.");
        return;
    }
    // Versions are inserted at the front, so front() is the newest. If it already equals the
    // recipe, no second identical version is made. An older version that matches does not count:
    // after going back to an earlier wording by hand, a new one is saved.
    const auto& versions = project().recipeVersions;
    if (versions.empty() || !(versions.front().recipe == project().recipe)) {
        // False means that the version was taken back and the error shown, so the recipe must not
        // be approved without its place in the history.
        if (!saveRecipeVersion(std::string("Recipe approved as Ready to Film"), std::string("Ready to Film"))) return;
    }
    // The approval is given the recipe as it stands along with the time. It does not refer to a
    // version in the history.
    mutateProject([](ProductionProject& project) {
        project.readyToFilmApproval = ReadyToFilmApproval{Date::now(), project.recipe};
    });
    model_.showStatus("Recipe marked Ready to Film.");
    save();
}

// Only the approval is dropped; the recipe and its saved versions, including those made on
// approval, stay.
void RecipeActions::returnRecipeToDraft() {
    mutateProject([](ProductionProject& project) { project.readyToFilmApproval.reset(); });
    model_.showStatus("Recipe returned to Draft.");
    save();
}

// --- Versions and test sessions ----------------------------------------------

namespace {

// What the cook can do when the history has grown to the limit.
constexpr std::string_view makeRoomAdvice = " Delete saved versions you no longer need to make room";

}  // namespace

RecipeVersionSnapshot RecipeActions::newRecipeVersion(const std::optional<std::string>& note,
                                                      const std::optional<std::string>& label) const {
    std::optional<Text> versionNote;
    // A note that is only spaces is stored as no note at all.
    if (note) {
        std::string text = trimmed(*note);
        if (!text.empty()) versionNote = Text(std::move(text));
    }
    const auto& versions = project().recipeVersions;
    std::string versionLabel;
    // A given label is used as it stands, without trimming or a search for duplicates, so several
    // approvals can each leave a version called "Ready to Film". Only the numbered labels below
    // are checked against the list.
    if (label) {
        versionLabel = *label;
    } else {
        // Counted from the versions there are; once some were deleted that
        // number may be taken, and a label names one version only.
        std::size_t number = versions.size() + 1;
        // With "Version 1" to "Version 3" saved and the first deleted, two remain and the count
        // starts at 3. That is taken, so the new label is "Version 4". Versions with other labels
        // count too: after "Version 1" and "Ready to Film" the next is "Version 3".
        auto taken = [&](const std::string& candidate) {
            return std::any_of(versions.begin(), versions.end(),
                               [&](const RecipeVersionSnapshot& v) { return v.label == Text(candidate); });
        };
        while (taken("Version " + std::to_string(number))) ++number;
        versionLabel = "Version " + std::to_string(number);
    }
    return RecipeVersionSnapshot{Uuid::random(), Date::now(), Text(versionLabel), versionNote, project().recipe};
}

bool RecipeActions::saveRecipeVersion(const std::optional<std::string>& note, const std::optional<std::string>& label) {
    RecipeVersionSnapshot version = newRecipeVersion(note, label);
    // The id and the label are copied out now because the version is moved into the list below,
    // and both are needed afterwards for the messages and for taking it back.
    const Uuid versionID = version.id;
    const std::string versionLabel = version.label.str();
    mutateProject([&](ProductionProject& project) {
        project.recipeVersions.insert(project.recipeVersions.begin(), std::move(version));
    });
    model_.showStatus("Saved " + versionLabel + " to recipe history.");
    ProjectSession& session = model_.session();
    // Only a save that failed for size undoes the version. After any other failed save it stays in
    // the project in memory and the result is still true, so true means "in the history", not "on
    // disk".
    if (session.save(false) || !session.lastSaveWasTooLarge()) return true;
    // A version that can never be written would leave every later save
    // failing: it is taken back.
    mutateProject([&](ProductionProject& project) {
        // Found by its id rather than by its place at the front, so no other version can be
        // removed by mistake.
        std::erase_if(project.recipeVersions, [&](const RecipeVersionSnapshot& v) { return v.id == versionID; });
    });
    model_.fail(versionLabel +
                " was not saved to recipe history: the project would become too large to open "
                "again. The copy on disk was not changed." +
                std::string(makeRoomAdvice) + ".");
    return false;
}

void RecipeActions::restoreRecipeVersion(RecipeVersionSnapshot version) {
    // `version` is a copy: the backup below goes into the list it may have
    // come from. The backup and the restore are one change and one save, so
    // a restore that could not be written is taken back whole.
    const std::string label = version.label.str();
    // Stays empty when the recipe already equals the version: there is nothing to lose, and the
    // history gets no duplicate. The restore still goes on and clears the approval.
    std::optional<RecipeVersionSnapshot> backup;
    // Without its backup the recipe as it is would be lost.
    if (!(project().recipe == version.recipe))
        backup = newRecipeVersion("Automatic backup before restoring " + label, std::nullopt);
    const bool backedUp = backup.has_value();
    // The whole project is copied, not just the recipe, because the change below touches the
    // history, the filming plan, the recipe and the approval. Putting this copy back undoes all
    // four together.
    ProductionProject before = project();
    mutateProject([&](ProductionProject& project) {
        if (backup) project.recipeVersions.insert(project.recipeVersions.begin(), std::move(*backup));
        // The plan follows the recipe as it was first, as a save of the
        // backup alone would have made it: shots of steps the restored
        // recipe lacks stay in it as orphaned shots.
        project.shotPlan.sync(project.recipe);
        // Must come after the sync above, which needs the recipe being replaced.
        project.recipe = std::move(version.recipe);
        // An approval given to the recipe before the restore does not carry over: the cook has to
        // mark the restored one again.
        project.readyToFilmApproval.reset();
    });
    model_.showStatus("Restored " + label + ". Review the filming plan before recording.");
    ProjectSession& session = model_.session();
    // As in saveRecipeVersion(), only a project that is too large undoes the change. After another
    // kind of failure the restored recipe stays in memory.
    if (session.save(false) || !session.lastSaveWasTooLarge()) return;
    mutateProject([&](ProductionProject& project) { project = std::move(before); });
    // The reason depends on whether a backup was part of the change, since the backup may be what
    // made the project too large.
    const std::string why = backedUp ? "keeping the current recipe as a backup version first would make the project "
                                       "too large to open again"
                                     : "the project would become too large to open again";
    model_.fail(label + " was not restored: " + why + ". The recipe and the copy on disk were not changed." +
                std::string(makeRoomAdvice) + ", then restore it again.");
}

void RecipeActions::deleteRecipeVersion(const Uuid& id) {
    const auto& versions = project().recipeVersions;
    auto found = std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v.id == id; });
    if (found == versions.end()) return;
    // Copied before the erase, which invalidates `found`; the message below still needs the label.
    const std::string label = found->label.str();
    mutateProject([&](ProductionProject& project) {
        std::erase_if(project.recipeVersions, [&](const RecipeVersionSnapshot& v) { return v.id == id; });
    });
    model_.showStatus("Deleted " + label + " from recipe history.");
    save();
}

// Adds or updates by id: a known session is replaced where it stands, and a new one goes to the
// front, so editing an old test cook does not reorder the list.
void RecipeActions::saveTestSession(const RecipeTestSession& session) {
    mutateProject([&](ProductionProject& project) {
        auto& sessions = project.testingSessions;
        auto it = std::find_if(sessions.begin(), sessions.end(),
                               [&](const RecipeTestSession& existing) { return existing.id == session.id; });
        if (it != sessions.end()) {
            *it = session;
        } else {
            sessions.insert(sessions.begin(), session);
        }
    });
}

void RecipeActions::removeTestSession(const Uuid& id) {
    const auto& sessions = project().testingSessions;
    // Without this check an unknown id would still count as a change of the project and could set
    // off an autosave for nothing.
    if (std::none_of(sessions.begin(), sessions.end(), [&](const auto& session) { return session.id == id; })) return;
    mutateProject([&](ProductionProject& project) {
        std::erase_if(project.testingSessions, [&](const RecipeTestSession& session) { return session.id == id; });
    });
}

// --- Editing -------------------------------------------------------------------

void RecipeActions::editRecipe(const std::function<void(Recipe&)>& edit) {
    // The edit works on a copy, so the result can be compared before the project is touched, and
    // an edit that throws leaves the project as it was.
    Recipe copy = project().recipe;
    edit(copy);
    if (copy == project().recipe) return;
    mutateProject([&](ProductionProject& edited) { edited.recipe = std::move(copy); });
}

void RecipeActions::saveRecipeEdits() { save(); }

// --- Ingredients ---------------------------------------------------------------

void RecipeActions::saveIngredient(const Ingredient& ingredient) {
    mutateProject([&](ProductionProject& project) {
        if (Ingredient* existing = findIngredient(project.recipe, ingredient.id)) {
            *existing = ingredient;
        } else {
            project.recipe.ingredients.push_back(ingredient);
        }
    });
}

void RecipeActions::duplicateIngredient(const Uuid& id) {
    // The edit below dereferences its search result without a test and relies on this check for
    // the same id.
    if (!findIngredient(project().recipe, id)) return;
    mutateProject([&](ProductionProject& project) {
        auto& list = project.recipe.ingredients;
        auto it = std::find_if(list.begin(), list.end(), [&](const Ingredient& i) { return i.id == id; });
        // Copied before the insertion, which can move the list's elements, and given its own id,
        // since the searches by id stop at the first match and would never reach the duplicate.
        Ingredient copy = *it;
        copy.id = Uuid::random();
        list.insert(it + 1, std::move(copy));
    });
}

// Changes only the group's name; the ingredient keeps its place in the list. " Sauce " becomes
// "Sauce", and a missing or blank name takes the ingredient out of its group.
void RecipeActions::moveIngredient(const Uuid& id, const std::optional<std::string>& group) {
    if (!findIngredient(project().recipe, id)) return;
    std::optional<Text> newGroup;
    if (group) {
        std::string text = trimmed(*group);
        if (!text.empty()) newGroup = Text(std::move(text));
    }
    mutateProject([&](ProductionProject& project) { findIngredient(project.recipe, id)->group = newGroup; });
}

void RecipeActions::removeIngredient(const Uuid& id) {
    if (!findIngredient(project().recipe, id)) return;
    mutateProject([&](ProductionProject& project) {
        std::erase_if(project.recipe.ingredients, [&](const Ingredient& ingredient) { return ingredient.id == id; });
    });
}

// --- Method ----------------------------------------------------------------------

void RecipeActions::addInstruction() {
    // The step goes to the end of the first section, even when there are several. A recipe without
    // sections gets one first, as a step cannot exist outside a section.
    mutateProject([](ProductionProject& project) {
        auto& sections = project.recipe.instructionSections;
        if (sections.empty()) sections.push_back(InstructionSection{Uuid::random(), std::nullopt, {}});
        InstructionStep step;
        step.id = Uuid::random();
        sections.front().steps.push_back(std::move(step));
    });
}

// Swaps the step with the one `offset` places away in its own section; it never crosses into
// another. With an offset of 2 the step between them stays where it is.
void RecipeActions::moveInstruction(const Uuid& id, int offset) {
    std::optional<StepLocation> location = locateStep(project().recipe, id);
    if (!location) return;
    const auto& steps = project().recipe.instructionSections[location->section].steps;
    // Calculated in a signed type because an unsigned index would wrap below zero. In a section of
    // three steps, index 0 with offset -1 gives -1 and index 2 with offset 1 gives 3; both are
    // ignored. Index 1 with offset 1 gives 2 and is swapped.
    long long target = static_cast<long long>(location->index) + offset;
    if (target < 0 || target >= static_cast<long long>(steps.size())) return;
    mutateProject([&](ProductionProject& project) {
        auto& list = project.recipe.instructionSections[location->section].steps;
        std::swap(list[location->index], list[static_cast<std::size_t>(target)]);
    });
}

void RecipeActions::duplicateInstruction(const Uuid& id) {
    std::optional<StepLocation> location = locateStep(project().recipe, id);
    if (!location) return;
    InstructionStep copy = project().recipe.instructionSections[location->section].steps[location->index];
    // The new id must be set before the photo is copied, because the photo file is named after it.
    copy.id = Uuid::random();
    // The copy gets a photo file of its own, so that a new photo chosen for
    // either step later cannot change the other's picture.
    if (copy.imageRelativePath && projectURL()) {
        copy.imageRelativePath = copyMethodImageForDuplicate(*copy.imageRelativePath, copy.id);
    }
    mutateProject([&](ProductionProject& project) {
        auto& list = project.recipe.instructionSections[location->section].steps;
        // Inserted right after the original. The location found above still holds, because nothing
        // has changed the steps since.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(location->index) + 1, std::move(copy));
    });
}

// Clears the id from each section, whereas locateStep() reports only the first match.
void RecipeActions::removeInstruction(const Uuid& id) {
    if (!locateStep(project().recipe, id)) return;
    mutateProject([&](ProductionProject& project) {
        for (InstructionSection& section : project.recipe.instructionSections) {
            std::erase_if(section.steps, [&](const InstructionStep& step) { return step.id == id; });
        }
    });
}

// Does nothing for an unknown step, and neither saves nor shows a message: that is left to the
// caller. The change gets the step in place and must not add or remove steps, since it holds a
// reference into the list.
void RecipeActions::updateInstruction(const Uuid& id, const std::function<void(InstructionStep&)>& change) {
    std::optional<StepLocation> location = locateStep(project().recipe, id);
    if (!location) return;
    mutateProject([&](ProductionProject& project) {
        change(project.recipe.instructionSections[location->section].steps[location->index]);
    });
}

// Replaces whatever slug the recipe has. The other editing methods here do not recalculate it, so
// a new title keeps the old slug until this is called.
void RecipeActions::regenerateSlug() {
    std::string slug = Slugifier::slug(project().recipe.title.str(), "untitled-recipe");
    mutateProject([&](ProductionProject& project) { project.recipe.slug = slug; });
}

// The project must have a location, as it is dereferenced here; duplicateInstruction() checks that
// first. The result is a path relative to the package, like the one passed in.
std::optional<Text> RecipeActions::copyMethodImageForDuplicate(const Text& relativePath, const Uuid& copyID) const {
    try {
        fs::path source = ProjectPackageStore::resolve(relativePath.str(), *projectURL());
        std::string extension = importtext::lowercased(fs::path(relativePath.str()).extension().string());
        // The extension still has its dot: ".PNG" has become ".png" and gives "png". A name
        // without an extension, or ending in a bare dot, has at most one character here and gets
        // "jpg".
        if (extension.size() > 1) {
            extension.erase(0, 1);
        } else {
            extension = "jpg";
        }
        // The same naming as addMethodImage() uses, folder and step id, so a photo chosen later
        // for the copy with the same extension replaces this file and not the original's.
        std::string copyPath = "media/method-images/" + copyID.toString() + "." + extension;
        fs::path destination = ProjectPackageStore::resolve(copyPath, *projectURL());
        fs::create_directories(destination.parent_path());
        copyFileAtomically(source, destination);
        return Text(copyPath);
    } catch (const std::exception&) {
        // A photo that cannot be copied (its file is gone, say) is not shared
        // either: the copy starts without one.
        return std::nullopt;
    }
}

}  // namespace ovenquill

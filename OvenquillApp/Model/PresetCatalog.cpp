// The visual presets the model lists, installing preset files and applying a
// preset to the open project's style.

#include "OvenquillApp/Model/PresetCatalog.h"

#include "OvenquillApp/Model/LocalizedCompare.h"
#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillPresets/LocalPresetStore.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace ovenquill {

namespace fs = std::filesystem;

// Installed files are written to this folder and read back from it by reloadPresets(), which is
// how a fresh install gets into the list.
const fs::path& PresetCatalog::localPresetsFolderURL() const { return model_.environment().installedPresetsFolder; }

void PresetCatalog::reloadPresets() {
    IncludedPresetList loaded;
    // Without a loader, or when it throws, the included part stays empty and the pack and
    // installed presets are still listed.
    if (model_.environment().loadIncludedPresets) {
        try {
            loaded = model_.environment().loadIncludedPresets();
        } catch (const std::exception& error) {
            loaded = IncludedPresetList{};
            qWarning("The included presets could not be loaded: %s", error.what());
        }
    }
    // A damaged included preset is left out alone; the user hears of it once.
    if (!loaded.problems.empty() && !reportedIncludedProblems_) {
        // Nothing resets the flag, so later reloads stay silent about included presets, even when
        // the problems differ.
        reportedIncludedProblems_ = true;
        std::string message;
        for (const std::string& problem : loaded.problems) message += (message.empty() ? "" : "\n") + problem;
        model_.showError(message);
    }
    std::vector<VisualPreset> included = std::move(loaded.presets);
    std::set<std::string> includedIDs;
    // The ids are copied out here because the included presets themselves are moved into the final
    // list further down.
    for (const VisualPreset& preset : included) includedIDs.insert(preset.id.str());

    // Pack presets are read before the local ones, and this order decides which of two equal ids
    // wins below.
    std::vector<VisualPreset> others;
    if (model_.environment().presetPacksFolder)
        others = LocalPresetStore::loadInstalled(*model_.environment().presetPacksFolder);
    std::vector<VisualPreset> local = LocalPresetStore::loadInstalled(localPresetsFolderURL());
    others.insert(others.end(), std::make_move_iterator(local.begin()), std::make_move_iterator(local.end()));

    // One preset per id; a later one (a local preset) replaces an earlier one
    // (a pack preset). Included ids are never listed twice.
    std::vector<VisualPreset> kept;
    // Maps an id to its position in kept. With pack presets A and B at 0 and 1, a local A
    // overwrites kept[0] and the size stays 2.
    std::unordered_map<std::string, std::size_t> index;
    for (VisualPreset& preset : others) {
        // A copy, because the preset is moved from before the loop pass ends.
        std::string id = preset.id.str();
        if (includedIDs.count(id)) continue;
        auto found = index.find(id);
        if (found != index.end()) {
            kept[found->second] = std::move(preset);
        } else {
            index.emplace(id, kept.size());
            kept.push_back(std::move(preset));
        }
    }
    // Only the pack and local presets are sorted; the included ones keep the loader's order. The
    // sort is stable, so presets whose names compare equal stay in the order they were collected.
    std::stable_sort(kept.begin(), kept.end(), [](const VisualPreset& a, const VisualPreset& b) {
        return localizedStandardCompare(a.name.str(), b.name.str()) < 0;
    });

    // Taken before kept is moved from. Pack presets count here too, not just those from the local
    // folder.
    std::set<std::string> localIDs;
    for (const VisualPreset& preset : kept) localIDs.insert(preset.id.str());
    std::vector<VisualPreset> listed = std::move(included);
    listed.insert(listed.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    // The ids go first, so that whoever reacts to the new list already reads the ids that belong
    // to it.
    setLocalPresetIDs(std::move(localIDs));
    setPresets(std::move(listed));
}

// The pointer leads into presets_, which reloadPresets() replaces. Copy the preset before anything
// that may reload the list.
const VisualPreset* PresetCatalog::selectedPreset() const {
    if (presets_.empty()) return nullptr;
    for (const VisualPreset& preset : presets_) {
        if (preset.id == model_.session().project().style.presetID) return &preset;
    }
    return &presets_.front();
}

namespace {

// "intro and outro designs", "intro design", "outro design".
std::string slidesItem(bool intro, bool outro, std::string_view singular, std::string_view plural) {
    // Callers make sure at least one flag is set; with neither, the text would speak of the outro.
    // For example, (true, false, "design", "designs") gives "intro design".
    if (intro && outro) return "intro and outro " + std::string(plural);
    return std::string(intro ? "intro " : "outro ") + std::string(singular);
}

// A design equal to the neutral one counts as none, so losing it is not announced.
bool hasDesign(const std::optional<BrandedSlideDesign>& design) {
    return design && *design != BrandedSlideDesign::neutral();
}

}  // namespace

// Names what applyPresetStyle() would drop when it replaces the whole style selection. The two
// must stay in step: an override added to StyleSelection needs an item here, or it is reset
// without the user being asked.
PresetCatalog::StyleEdits PresetCatalog::styleEditsResetBy(const VisualPreset& preset) const {
    const StyleSelection& style = model_.session().project().style;
    StyleEdits edits;
    // Choosing the style that is already the project's keeps every edit.
    if (style.presetID == preset.id) return edits;
    // A single item brings its own number, and a second one makes the whole plural. "your logo"
    // alone takes "was"; "your accent colour" and "your logo" together take "were".
    auto add = [&](std::string item, bool plural) {
        edits.plural = !edits.items.empty() || plural;
        edits.items.push_back(std::move(item));
    };
    const bool introTexts = style.introTitleOverride || style.introSubtitleOverride;
    const bool outroTexts = style.outroTextOverride || style.outroSubtitleOverride;
    // "texts" is passed for both forms and the item is always plural, since one slide has a title
    // or main text as well as a subtitle.
    if (introTexts || outroTexts) add("your " + slidesItem(introTexts, outroTexts, "texts", "texts"), true);
    const bool introDesign = hasDesign(style.introDesign), outroDesign = hasDesign(style.outroDesign);
    if (introDesign || outroDesign)
        add("your " + slidesItem(introDesign, outroDesign, "design", "designs"), introDesign && outroDesign);
    const bool introTime = style.introDurationOverride.has_value(), outroTime = style.outroDurationOverride.has_value();
    if (introTime || outroTime)
        add("your " + slidesItem(introTime, outroTime, "duration", "durations"), introTime && outroTime);
    if (style.accentHexOverride) add("your accent colour", false);
    if (style.logoRelativePath) add("your logo", false);
    // The style and the duration of the transition are reported as one item, whichever of them is
    // set.
    if (style.transitionStyle || style.transitionDuration) add("the default transition", false);
    const bool introRemoved = style.includeIntroSlide == false, outroRemoved = style.includeOutroSlide == false;
    if (introRemoved || outroRemoved) {
        std::string removed = introRemoved && outroRemoved ? "intro and outro" : introRemoved ? "intro" : "outro";
        add("the removed " + removed, introRemoved && outroRemoved);
    }
    return edits;
}

// Builds one sentence for both moments: the question before the change and the status after it.
// Only the past form needs the plural flag, since "will be" fits either number.
std::string PresetCatalog::StyleEdits::sentence(bool done) const {
    if (items.empty()) return {};
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Three items read "a, b and c": at index 1 the separator is a comma, at index 2, the
        // last, it is "and".
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    // The early return above guarantees a first character. The cast to unsigned char is needed
    // because toupper is undefined for negative char values.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!done) return text + " will be reset to this style's.";
    return text + (plural ? " were" : " was") + " reset to this style's.";
}

bool PresetCatalog::confirmStyleChange(const VisualPreset& preset, const StyleEdits& edits) {
    // No edits means no question, so callers can pass the result of styleEditsResetBy() without
    // checking it first.
    if (edits.items.empty()) return true;
    // Both values are copies. The session hands out references to its live state, which would
    // follow a change made while the panel is open and make the comparison below pass every time.
    const std::optional<fs::path> package = model_.session().projectURL();
    const StyleSelection asked = model_.session().project().style;
    ConfirmationRequest request;
    request.question = "Choose " + preset.name.str() + "?";
    request.message = edits.sentence(false);
    request.confirm = "Choose Style";
    // Cancelling and a project or style that changed meanwhile both give false, and callers treat
    // them alike.
    if (!model_.environment().panels->runConfirmation(request)) return false;
    // The answer holds only for the style it was asked about.
    return model_.session().projectURL() == package && model_.session().project().style == asked;
}

bool PresetCatalog::applyPresetStyle(const VisualPreset& preset) {
    const StyleSelection& style = model_.session().project().style;
    if (style.presetID == preset.id) {
        // Choosing the preset that is already the project's keeps every
        // override; only a changed version or name is brought up to date.
        if (style.presetVersion == preset.version && style.displayName == preset.name) return false;
        // Only these two fields are written, so texts, designs, durations and the other overrides
        // survive a new version of the same preset.
        model_.session().mutateProject([&](ProductionProject& project) {
            project.style.presetVersion = preset.version;
            project.style.displayName = preset.name;
        });
        return true;
    }
    // Starting from a fresh selection is what resets the overrides: only the three identifying
    // fields are filled in and the rest keep their defaults.
    StyleSelection chosen;
    chosen.presetID = preset.id;
    chosen.presetVersion = preset.version;
    chosen.displayName = preset.name;
    // Moving out of chosen inside the edit relies on mutateProject() running the edit exactly
    // once.
    model_.session().mutateProject([&](ProductionProject& project) { project.style = std::move(chosen); });
    return true;
}

void PresetCatalog::presentPresetImportPanel() {
    OpenPanelRequest request;
    request.title = "Install Theme Preset";
    request.message = "Local test presets are declarative and unsigned.";
    request.prompt = "Install Preset";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.startFolder = model_.environment().homeFolder / "Desktop" / "Recipe preset themes";
    request.allowedContentTypes = {presetFileContentType};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    installLocalPreset(*chosen);
}

void PresetCatalog::installLocalPreset(const fs::path& file) {
    std::optional<VisualPreset> installed;
    try {
        // Runs before the install, so a file it throws for never reaches the presets folder.
        LocalPresetStore::inspect(file);
        installed = LocalPresetStore::install(file, localPresetsFolderURL());
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    // The list is rebuilt before any question is asked, so the preset stays installed and
    // selectable even when the user declines to use it.
    reloadPresets();
    std::string name = installed->name.str();
    if (!model_.session().projectURL()) {
        model_.showStatus("Installed " + name + ". Open a recipe to use it.");
        return;
    }
    // Reinstalling the project's own preset yields no edits, so nothing is asked and only a
    // changed version or name is taken over.
    const StyleEdits edits = styleEditsResetBy(*installed);
    if (!confirmStyleChange(*installed, edits)) {
        model_.showStatus("Installed " + name + ". The current style and your edits of it were kept.");
        return;
    }
    // Saving at once also ends the autosave delay that the style change has just started. An
    // unchanged style needs no write.
    if (applyPresetStyle(*installed)) model_.session().save(false);
    // The edits were collected before the change; collected now, they would be empty, because the
    // project already has this preset.
    model_.showStatus("Installed and selected " + name + "." + resetNote(edits));
}

void PresetCatalog::selectPreset(std::string_view id) {
    auto found = std::find_if(presets_.begin(), presets_.end(),
                              [&](const VisualPreset& preset) { return preset.id == Text(id); });
    // An id that is not in the list is ignored without a message.
    if (found == presets_.end()) return;
    VisualPreset preset = *found;  // the list may be rebuilt while asking or saving
    const StyleEdits edits = styleEditsResetBy(preset);
    if (!confirmStyleChange(preset, edits)) return;
    // Choosing the current preset again, with the same version and name, ends here without a save
    // or a status.
    if (!applyPresetStyle(preset)) return;
    model_.session().save(false);
    model_.showStatus("Selected " + preset.name.str() + " for the publishing pack." + resetNote(edits));
}

// The leading space lets callers append the result directly to a finished sentence.
std::string PresetCatalog::resetNote(const StyleEdits& edits) {
    return edits.items.empty() ? std::string() : " " + edits.sentence(true);
}

}  // namespace ovenquill

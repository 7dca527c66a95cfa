// The intro and outro slide designs, their artwork and their fonts.

#include "OvenquillApp/Model/SlideDesignActions.h"

#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetFonts.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Both are relative to the package and use forward slashes, since they become the start of the
// paths stored in a design.
constexpr const char* designFolder = "media/design";
constexpr const char* fontsFolder = "media/design/fonts";

// The design's path field for the role, as a reference into the caller's design: writing through
// it changes that object only, and the project sees the change once the design is stored with
// setSlideDesign. The frame is returned after the switch so that every path through the function
// returns a field.
std::optional<Text>& assetField(BrandedSlideDesign& design, SlideDesignActions::SlideAssetRole role) {
    switch (role) {
        case SlideDesignActions::SlideAssetRole::background:
            return design.backgroundRelativePath;
        case SlideDesignActions::SlideAssetRole::logo:
            return design.logoRelativePath;
        case SlideDesignActions::SlideAssetRole::frame:
            break;
    }
    return design.frameRelativePath;
}

// The role's font file path first, its font name second. Both point into the given design, so they
// are valid only while that object lives. The pair has three states here: path and name for a font
// copied into the package, name alone for an installed one, neither after clearSlideFont.
std::pair<std::optional<Text>*, std::optional<Text>*> fontFields(BrandedSlideDesign& design,
                                                                 SlideDesignActions::SlideFontRole role) {
    if (role == SlideDesignActions::SlideFontRole::title) {
        return {&design.titleFontRelativePath, &design.titleFontName};
    }
    return {&design.supportingFontRelativePath, &design.supportingFontName};
}

// Makes the folder inside the package; a link on the way out is refused.
void createPackageFolder(const char* relative, const fs::path& package) {
    // Resolving comes before creating, so a refused path throws before any folder is made.
    fs::create_directories(ProjectPackageStore::resolve(relative, package));
    // Called for its check alone, the result being dropped: the folders now exist, so the path is
    // tested again as it really stands on disk.
    ProjectPackageStore::resolve(relative, package);
}

std::string kindName(BrandedSlideKind kind) { return SlideRules::kindName(kind).toStdString(); }

}  // namespace

std::string_view SlideDesignActions::roleName(SlideAssetRole role) {
    switch (role) {
        case SlideAssetRole::background:
            return "background";
        case SlideAssetRole::logo:
            return "logo";
        case SlideAssetRole::frame:
            break;
    }
    return "frame";
}

// --- The slide's fields of the style ----------------------------------------------

void SlideDesignActions::editStyle(const std::function<void(StyleSelection&)>& edit) {
    // The setters below all reach the project's style through this call. Their lambdas capture
    // parameters by reference, so the edit has to run before this returns and must not be kept for
    // later.
    model_.session().mutateProject([&](ProductionProject& project) { edit(project.style); });
}

void SlideDesignActions::setSlideIncluded(BrandedSlideKind kind, const VisualPreset& preset, bool include) {
    editStyle([&](StyleSelection& style) { SlideRules::setInclude(style, preset, kind, include); });
}

void SlideDesignActions::setSlideTitle(BrandedSlideKind kind, const std::string& title) {
    editStyle([&](StyleSelection& style) { SlideRules::titleField(style, kind) = Text(title); });
}

void SlideDesignActions::setSlideSubtitle(BrandedSlideKind kind, const std::string& subtitle) {
    editStyle([&](StyleSelection& style) { SlideRules::subtitleField(style, kind) = Text(subtitle); });
}

void SlideDesignActions::setSlideDuration(BrandedSlideKind kind, double seconds) {
    editStyle([&](StyleSelection& style) { SlideRules::durationField(style, kind) = seconds; });
}

void SlideDesignActions::resetSlideToStyle(BrandedSlideKind kind) {
    editStyle([&](StyleSelection& style) { SlideRules::resetSlide(style, kind); });
}

void SlideDesignActions::removeSlideFromTimeline(BrandedSlideKind kind) {
    // Only the include field changes; the slide's title, duration and design stay in the style,
    // which is what lets the slide be restored as it was.
    editStyle([&](StyleSelection& style) { SlideRules::includeField(style, kind) = false; });
    // A failed save keeps the model's own failure status.
    if (!model_.session().save(false)) return;
    model_.showStatus("Removed the " + kindName(kind) +
                      " slide from the timeline. You can restore it in Intro & Outro Slides.");
}

// The field setters above, setSlideDesignValue, useStyleBackground and useInstalledSlideFont do
// not save by themselves; this writes their changes in one go when editing ends.
void SlideDesignActions::finishSlideEditing() { model_.session().save(false); }

// --- Designs ---------------------------------------------------------------------

BrandedSlideDesign SlideDesignActions::slideDesign(BrandedSlideKind kind) const {
    // Returns a copy, with the neutral design standing in when none is stored. Changing the copy
    // has no effect until it is handed to setSlideDesign.
    return SlideRules::designField(model_.session().project().style, kind).value_or(BrandedSlideDesign::neutral());
}

void SlideDesignActions::setSlideDesign(const BrandedSlideDesign& design, BrandedSlideKind kind) {
    editStyle([&](StyleSelection& style) { SlideRules::designField(style, kind) = design; });
}

void SlideDesignActions::resetSlideDesign(BrandedSlideKind kind) {
    // Stores no design at all rather than a neutral one, so slideDesign falls back to neutral from
    // here on.
    editStyle([&](StyleSelection& style) { SlideRules::designField(style, kind) = std::nullopt; });
    model_.session().save(false);
}

void SlideDesignActions::setSlideDesignValue(BrandedSlideKind kind, SlideRules::DesignSlider slider, double value) {
    // The whole design is read, changed in one value and put back. On a slide without a design,
    // the first slider move therefore stores a complete neutral design with that one value
    // replaced.
    BrandedSlideDesign design = slideDesign(kind);
    SlideRules::designValue(design, slider) = value;
    setSlideDesign(design, kind);
}

bool SlideDesignActions::applySlideBackgroundColour(BrandedSlideKind kind, const QColor& colour) {
    std::optional<QString> hex = SlideRules::hexText(colour.toRgb());
    // A colour without a hex text leaves the project untouched and unsaved; the caller learns of
    // it from the result.
    if (!hex) return false;
    BrandedSlideDesign design = slideDesign(kind);
    design.backgroundHex = Text(hex->toStdString());
    // The plain colour takes the place of a background picture. Only the reference is dropped; the
    // picture file stays in the package.
    design.backgroundRelativePath.reset();
    storeAndSave(design, kind);
    return true;
}

void SlideDesignActions::useStyleBackground(BrandedSlideKind kind) {
    BrandedSlideDesign design = slideDesign(kind);
    // Takes away the colour only; a background picture set in the design is kept.
    design.backgroundHex.reset();
    setSlideDesign(design, kind);
}

void SlideDesignActions::storeAndSave(const BrandedSlideDesign& design, BrandedSlideKind kind) {
    // Stored first, because save writes the project as it stands in the session. Used by the
    // one-step actions that show no message of their own.
    setSlideDesign(design, kind);
    model_.session().save(false);
}

std::optional<fs::path> SlideDesignActions::designFileURL(const std::optional<Text>& relativePath) const {
    const std::optional<fs::path>& package = model_.session().projectURL();
    if (!package || !relativePath) return std::nullopt;
    try {
        // A stored path is resolved against the package open now. One that resolve refuses by
        // throwing reads as no file, so views need not handle exceptions.
        return ProjectPackageStore::resolve(relativePath->str(), *package);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// --- Artwork ------------------------------------------------------------------------

void SlideDesignActions::presentSlideAssetPanel(BrandedSlideKind kind, SlideAssetRole role) {
    // Artwork is copied into the package, so without one there is nowhere to put it and the user
    // is not asked.
    if (!model_.session().projectURL()) return;
    OpenPanelRequest request;
    request.title = "Choose Slide Artwork";
    request.prompt = "Use Artwork";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedContentTypes = {imageContentType};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    addSlideAsset(kind, role, *chosen);
}

void SlideDesignActions::addSlideAsset(BrandedSlideKind kind, SlideAssetRole role, const fs::path& image) {
    ProjectSession& session = model_.session();
    const std::optional<fs::path>& package = session.projectURL();
    if (!package) return;
    std::string extension = plainExtension(image);
    if (extension.empty()) extension = "png";
    // The random UUID gives each addition a name of its own: choosing the same picture twice makes
    // two files, and the copy, which never replaces a file, does not collide with earlier artwork.
    // A picture without an extension ends in ".png".
    std::string relative =
        std::string(designFolder) + "/" + kindName(kind) + "-" + Uuid::random().toString() + "." + extension;
    try {
        // The checks run before anything is written, so a rejected picture leaves neither a folder
        // nor a file behind.
        requireChosenRegularFile(image, "picture");
        // The slide renderer's own rule for artwork.
        if (!PresetAssets::readImage(image)) {
            throw std::runtime_error(quotedFileName(image) +
                                     " is not a PNG or JPEG image of at most 8192 pixels a side and 40 megapixels.");
        }
        createPackageFolder(designFolder, *package);
        copyIntoPackageWithoutReplacing(image, ProjectPackageStore::resolve(relative, *package));
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    // Reached only once the copy is in place, so a failure above leaves the design as it was. The
    // relative path is stored, which keeps it valid when the package is moved; designFileURL turns
    // it back into a full one.
    BrandedSlideDesign design = slideDesign(kind);
    assetField(design, role) = Text(relative);
    setSlideDesign(design, kind);
    // The message appears only after a successful save, so it cannot cover a failure status.
    if (session.save(false)) {
        model_.showStatus("Added custom " + std::string(roleName(role)) + " artwork to the " + kindName(kind) +
                          " slide.");
    }
}

void SlideDesignActions::clearSlideAsset(BrandedSlideKind kind, SlideAssetRole role) {
    BrandedSlideDesign design = slideDesign(kind);
    // Forgets the reference; the copied file is not deleted.
    assetField(design, role) = std::nullopt;
    storeAndSave(design, kind);
}

// --- Fonts ----------------------------------------------------------------------------

void SlideDesignActions::presentSlideFontPanel(BrandedSlideKind kind, SlideFontRole role) {
    if (!model_.session().projectURL()) return;
    OpenPanelRequest request;
    request.title = "Choose an OpenType or TrueType Font";
    request.prompt = "Use Font";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    // The panel filters by extension only; addSlideFont reads the file itself to decide whether it
    // is a usable font.
    request.allowedContentTypes = {"ttf", "otf"};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    if (!chosen) return;
    addSlideFont(kind, role, *chosen);
}

void SlideDesignActions::addSlideFont(BrandedSlideKind kind, SlideFontRole role, const fs::path& font) {
    ProjectSession& session = model_.session();
    const std::optional<fs::path>& package = session.projectURL();
    if (!package) return;
    // A font without an extension keeps a bare dot at the end of its name.
    std::string relative = std::string(fontsFolder) + "/" + Uuid::random().toString() + "." + plainExtension(font);
    std::string name;
    try {
        requireChosenRegularFile(font, "font");
        // Tested on the chosen file first, so that one without a PostScript name is turned away
        // before it is copied.
        if (PresetFonts::postScriptNames(font).empty()) {
            throw std::runtime_error(quotedFileName(font) + " is not an OpenType or TrueType font with a name.");
        }
        createPackageFolder(fontsFolder, *package);
        fs::path copy = ProjectPackageStore::resolve(relative, *package);
        copyIntoPackageWithoutReplacing(font, copy);
        // Registered for this process whatever the outcome: a font that is
        // registered already stays usable.
        PresetFonts::registerFile(copy);
        // The names are read again from the copy, since that is the file the design will refer to.
        std::vector<std::string> names = PresetFonts::postScriptNames(copy);
        if (names.empty())
            throw std::runtime_error(quotedFileName(font) + " is not an OpenType or TrueType font with a name.");
        // A file may hold several names; the first is the one stored and shown.
        name = names.front();
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    BrandedSlideDesign design = slideDesign(kind);
    // The bindings are pointers into the local design, so the two writes below fill it before it
    // is stored. Path and name are set together to keep them describing the same font.
    auto [path, fontName] = fontFields(design, role);
    *path = Text(relative);
    *fontName = Text(name);
    setSlideDesign(design, kind);
    if (session.save(false)) {
        model_.showStatus("Added " + name + " to the " + kindName(kind) + " slide.");
    }
}

void SlideDesignActions::useInstalledSlideFont(BrandedSlideKind kind, SlideFontRole role, const std::string& name) {
    BrandedSlideDesign design = slideDesign(kind);
    // The name is taken as given, and the path is cleared so that a package font chosen earlier is
    // not left paired with the installed font's name.
    auto [path, fontName] = fontFields(design, role);
    *fontName = Text(name);
    *path = std::nullopt;
    setSlideDesign(design, kind);
}

void SlideDesignActions::clearSlideFont(BrandedSlideKind kind, SlideFontRole role) {
    BrandedSlideDesign design = slideDesign(kind);
    // Clears both halves and saves at once; the font file itself stays in the package.
    auto [path, fontName] = fontFields(design, role);
    *path = std::nullopt;
    *fontName = std::nullopt;
    storeAndSave(design, kind);
}

}  // namespace ovenquill

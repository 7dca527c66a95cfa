// The recipe's finished-dish photo and the method steps' photos: chosen,
// dropped, pasted or captured pictures copied into the package, the
// references to them, and their locations for the views.
//
// A picture is checked (PNG or JPEG, within the decoding limits) before
// anything is written; files are copied or written to a temporary name and
// renamed into place, so the package never holds half a picture and a
// replaced step photo survives a failed copy. The source file is only read.
// Removing a reference never deletes a file.

#include "OvenquillApp/Model/RecipeActions.h"

#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillApp/Model/PackageFileCopy.h"
#include "OvenquillApp/Platform/ImageClipboard.h"
#include "OvenquillApp/Platform/ImageCodec.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillImport/ImportText.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Each way of adding a photo puts the file into the package first and only then changes the
// project, so a failure on the way leaves the recipe pointing at what it had. Paths are stored
// relative to the package and resolved against the project's location when needed, which is why a
// project without a location is turned away. Finished-dish pictures get a random name each and do
// not overwrite one another, while a step's photo is named after the step. The lookups for the
// views return nothing instead of throwing.
constexpr std::string_view recipeImagesFolder = "media/recipe-images";
constexpr std::string_view methodImagesFolder = "media/method-images";

// The source's extension in lower case, without the dot; "jpg" when it has
// none.
std::string photoExtension(const fs::path& source) {
    // Taken from the file's name, not its content: "Plate.JPEG" gives "jpeg". A name that ends in
    // a dot has the extension "." and falls under the "jpg" case too.
    std::string extension = source.extension().string();
    if (extension.size() <= 1) return "jpg";
    return importtext::lowercased(std::string_view(extension).substr(1));
}

// Imported, pasted and captured photos all get their asset here, so a replacement starts from
// these values and does not inherit those of the earlier photo.
RecipeImageAsset centredAsset(const std::string& relativePath) {
    return RecipeImageAsset(Text(relativePath), 0.5, 0.5, 1.0);
}

// Asks for one PNG or JPEG file with the given panel title.
std::optional<fs::path> choosePhotoFile(PlatformPanels& panels, const char* title) {
    OpenPanelRequest request;
    request.title = title;
    request.prompt = "Use Photo";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    // This only limits what the panel offers. The chosen file is still decoded before it is
    // copied, because a name or type does not prove that the content can be read.
    request.allowedContentTypes = {imageContentType};
    return panels.runOpenPanel(request);
}

}  // namespace

// Passing null goes back to the system clipboard, since pasteFeaturedImage() falls back to it when
// no clipboard is set.
void RecipeActions::setImageClipboard(std::shared_ptr<ImageClipboard> clipboard) {
    imageClipboard_ = std::move(clipboard);
}

// --- Finished-dish photo ---------------------------------------------------------

void RecipeActions::presentFeaturedImagePanel() {
    // Checked before the panel opens, so the cook does not choose a file in vain.
    // importFeaturedImage() checks again because it can also be called directly.
    if (!projectURL()) {
        model_.showStatus("Save the recipe project before adding a finished-dish photo.");
        return;
    }
    std::optional<fs::path> chosen = choosePhotoFile(*model_.environment().panels, "Choose a Finished-Dish Photo");
    if (!chosen) return;
    importFeaturedImage(*chosen);
}

void RecipeActions::importFeaturedImage(const fs::path& source) {
    if (!projectURL()) {
        model_.showStatus("Save the recipe project before adding a finished-dish photo.");
        return;
    }
    std::string relativePath;
    try {
        // The decoded picture is not used: the call is here to throw on a file that cannot be
        // read, before a folder or file is created.
        ImageCodec::decodeFile(source);
        fs::create_directories(ProjectPackageStore::resolve(recipeImagesFolder, *projectURL()));
        // "Cake.PNG" becomes "media/recipe-images/finished-dish-<id>.png". The random id gives
        // each import a new file, so the one in use until now is not touched.
        relativePath = std::string(recipeImagesFolder) + "/finished-dish-" + Uuid::random().toString() + "." +
                       photoExtension(source);
        copyFileAtomically(source, ProjectPackageStore::resolve(relativePath, *projectURL()));
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    // Reached only once the file is in place, so the recipe never refers to a copy that failed.
    mutateProject([&](ProductionProject& project) { project.recipe.featuredImage = centredAsset(relativePath); });
    model_.showStatus("Added the finished-dish photo.");
    save();
}

// The clipboard is looked at before the project's location, so with neither a picture nor a saved
// project the cook is first told to copy an image.
void RecipeActions::pasteFeaturedImage() {
    QByteArray png;
    {
        std::shared_ptr<ImageClipboard> clipboard =
            imageClipboard_ ? imageClipboard_ : std::make_shared<SystemImageClipboard>();
        QImage image = clipboard->image();
        try {
            // No picture and a picture that cannot be encoded both leave `png` empty and lead to
            // the same message below.
            if (!image.isNull()) png = ImageCodec::encodePng(image);
        } catch (const ImageReadError&) {
            png.clear();
        }
    }
    if (png.isEmpty()) {
        model_.showStatus("Copy an image first, then choose Paste Photo.");
        return;
    }
    if (!projectURL()) {
        model_.showStatus("Save the recipe project before adding a finished-dish photo.");
        return;
    }
    // The name always ends in ".png" because the picture was encoded as PNG above, whatever form
    // it had on the clipboard.
    std::string relativePath = std::string(recipeImagesFolder) + "/finished-dish-" + Uuid::random().toString() + ".png";
    try {
        fs::path destination = ProjectPackageStore::resolve(relativePath, *projectURL());
        fs::create_directories(destination.parent_path());
        // The size is passed explicitly because PNG data contains zero bytes, and a view made from
        // the pointer alone would end at the first one.
        writeFileAtomically(destination, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    mutateProject([&](ProductionProject& project) { project.recipe.featuredImage = centredAsset(relativePath); });
    model_.showStatus("Pasted the finished-dish photo.");
    save();
}

void RecipeActions::removeFeaturedImage() {
    mutateProject([](ProductionProject& project) { project.recipe.featuredImage.reset(); });
    model_.showStatus("Removed the finished-dish photo from the recipe. The original photo was not changed.");
    save();
}

// Nothing is returned when the project has no location, no photo is set, the path cannot be
// resolved or the file is gone. The reference itself is kept, so the photo shows again if its file
// comes back.
std::optional<fs::path> RecipeActions::featuredImageURL() const {
    if (!projectURL() || !project().recipe.featuredImage) return std::nullopt;
    try {
        fs::path location =
            ProjectPackageStore::resolve(project().recipe.featuredImage->relativePath.str(), *projectURL());
        // With an error code, a location that cannot be examined counts as missing and does not
        // throw.
        std::error_code error;
        if (!fs::exists(location, error)) return std::nullopt;
        return location;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RecipeActions::storeCapturedHeroPhoto(const QByteArray& data,
                                           const std::optional<std::string>& cameraDescription) {
    if (!projectURL()) {
        model_.showStatus("Save the recipe project before capturing a finished dish photo.");
        return;
    }
    std::string relativePath = std::string(recipeImagesFolder) + "/hero-capture-" + Uuid::random().toString() + ".jpg";
    try {
        // Decoding checks the camera's data and encoding fixes the format, so the content matches
        // the ".jpg" name whatever the camera delivered. Both happen before anything is written.
        QByteArray jpeg = ImageCodec::encodeJpeg(ImageCodec::decode(data), 92);
        fs::path destination = ProjectPackageStore::resolve(relativePath, *projectURL());
        fs::create_directories(destination.parent_path());
        writeFileAtomically(destination, std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    mutateProject([&](ProductionProject& project) { project.recipe.featuredImage = centredAsset(relativePath); });
    if (cameraDescription) {
        model_.showStatus("Captured the finished dish photo with " + *cameraDescription + ".");
    } else {
        model_.showStatus("Captured the finished dish photo.");
    }
    save();
}

// --- Method-step photos ------------------------------------------------------------

void RecipeActions::presentMethodImagePanel(const Uuid& stepID) {
    if (!projectURL()) {
        model_.showStatus("Save the recipe project before adding a step photo.");
        return;
    }
    std::optional<fs::path> chosen = choosePhotoFile(*model_.environment().panels, "Choose a Step Photo");
    if (!chosen) return;
    addMethodImage(stepID, *chosen);
}

// The project must have a location, which presentMethodImagePanel() checks before calling; it is
// dereferenced here without a test.
void RecipeActions::addMethodImage(const Uuid& stepID, const fs::path& source) {
    // One name for each step and extension: a second "jpg" for the same step replaces the first
    // file, while a "png" becomes a file beside it and the step's reference moves there.
    std::string relativePath = std::string(methodImagesFolder) + "/" + stepID.toString() + "." + photoExtension(source);
    try {
        ImageCodec::decodeFile(source);
        fs::create_directories(ProjectPackageStore::resolve(methodImagesFolder, *projectURL()));
        // Written beside the earlier photo of the same name and renamed over
        // it, so a failed copy keeps the earlier picture.
        copyFileAtomically(source, ProjectPackageStore::resolve(relativePath, *projectURL()));
    } catch (const std::exception& error) {
        model_.fail(error);
        return;
    }
    // Set even when the path is the same as before, and only after the copy succeeded. The step is
    // looked up now, by id, because the panel was open in the meantime.
    updateInstruction(stepID, [&](InstructionStep& step) { step.imageRelativePath = Text(relativePath); });
    model_.showStatus("Added a photo to the method step.");
    save();
}

// Unlike removeFeaturedImage(), this shows no message and does not save at once; the change is
// left to the autosave.
void RecipeActions::removeMethodImage(const Uuid& stepID) {
    updateInstruction(stepID, [](InstructionStep& step) { step.imageRelativePath.reset(); });
}

// Unlike featuredImageURL(), this does not check that the file exists, so a caller must be ready
// for a location with no picture.
std::optional<fs::path> RecipeActions::methodImageURL(const InstructionStep& step) const {
    if (!projectURL() || !step.imageRelativePath) return std::nullopt;
    try {
        return ProjectPackageStore::resolve(step.imageRelativePath->str(), *projectURL());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ovenquill

// Bringing an imported recipe into the open project: routing pasted text and
// files to their importers, checking a recipe webpage, and applying a draft:
// the original source is kept in the package with its SHA-256, the recipe and
// the filming plan are replaced, and the package is written. A webpage import
// can also download the page's finished-dish photo.
//
// Network work runs on the thread pool; its result is used on the main thread
// only while the project it was started for is still open.

#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillApp/Model/BackgroundTask.h"
#include "OvenquillApp/Platform/ImageCodec.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/Text.h"
#include "OvenquillImport/HttpFetcher.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"
#include "OvenquillImport/RecipeFileImporter.h"
#include "OvenquillImport/RecipeJSONLDImporter.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The extension a downloaded photo is stored under: the address's own when it
// is a known picture extension, otherwise "jpg". The bytes are not converted.
std::string downloadedPhotoExtension(const Url& url) {
    std::string extension = fs::path(url.lastPathComponent()).extension().string();
    if (extension.size() > 1) {
        extension = importtext::lowercased(std::string_view(extension).substr(1));
        for (std::string_view known : {"jpg", "jpeg", "png", "heic", "webp"}) {
            if (extension == known) return extension;
        }
    }
    return "jpg";
}

struct WebpagePreviewResult {
    std::optional<RecipeImportDraft> draft;
    std::string error;
};

struct PhotoDownloadResult {
    std::optional<std::string> bytes;  // a decodable picture within the size limit
};

}  // namespace

// --- Pasted text and files ---------------------------------------------------------

void StudioModel::importPastedSource(std::string_view text) {
    std::string source = trimmed(text);
    RecipeImportDraft draft;
    std::string extension;
    if (!source.empty() && (source.front() == '{' || source.front() == '[')) {
        try {
            draft = RecipeJSONLDImporter::parse(source, std::nullopt);
        } catch (const std::exception& error) {
            fail(error);
            return;
        }
        extension = "jsonld";
    } else {
        draft = PlainTextRecipeImporter::parse(source);
        extension = "txt";
    }
    apply(draft, extension);
}

void StudioModel::presentRecipeFilePanel() {
    OpenPanelRequest request;
    request.title = "Import Recipe";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedContentTypes = {jsonContentType, htmlContentType, plainTextContentType, "jsonld", "md", "markdown",
                                   "htm"};
    std::optional<fs::path> chosen = environment_.panels->runOpenPanel(request);
    if (!chosen) return;
    RecipeImportDraft draft;
    try {
        draft = RecipeFileImporter::parse(*chosen);
    } catch (const std::exception& error) {
        fail(error);
        return;
    }
    std::string extension = chosen->extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    apply(draft, extension);
}

// --- Applying a draft -----------------------------------------------------------------

bool StudioModel::apply(const RecipeImportDraft& draft, std::string_view suggestedExtension) {
    if (importInProgress() || exportTask_) return false;
    // Every import lands in a package: applied to the unsaved starter it
    // would be lost when the user then creates a project.
    if (!projectURL_) {
        refuse(draft.recipe.provenance.kind == ImportSourceKind::webpage
                   ? "Create or open a project before importing the webpage."
                   : "Create or open a project before importing a recipe.");
        return false;
    }
    // Edits still waiting for the autosave are written before the recipe is
    // replaced; when they cannot be, nothing is imported (the error shows).
    if (!flushBeforeSwitch()) return false;

    setImportInProgress(true);
    autosaveTimer_.stop();

    fs::path packageURL = *projectURL_;
    Recipe recipe = draft.recipe;
    std::string extension = suggestedExtension.empty() ? std::string("txt") : std::string(suggestedExtension);
    std::string relativePath = "imports/source-" + Uuid::random().toString() + "." + extension;
    ProductionProject changed = project_;
    try {
        std::string digest = FileIntegrity::sha256Hex(draft.originalSource);
        fs::path destination = ProjectPackageStore::resolve(relativePath, packageURL);
        // A package made by hand or damaged may lack the folder.
        fs::create_directories(destination.parent_path());
        writeFileAtomically(destination, draft.originalSource);
        recipe.provenance.originalRelativePath = Text(relativePath);
        recipe.provenance.originalSHA256 = Text(digest);

        changed.recipe = recipe;
        changed.identity.title = recipe.title;
        changed.identity.modifiedAt = Date::now();
        changed.shotPlan = ShotPlan::seeded(recipe);
        changed.takes.clear();
        changed.editDecisions.clear();
        changed.testingSessions.clear();
        changed.recipeVersions.clear();
        changed.readyToFilmApproval.reset();
        // The old shots are gone: the timeline and the soundtrack stop naming them.
        std::set<Uuid> shots;
        for (const Shot& shot : changed.shotPlan.shots) shots.insert(shot.id);
        std::erase_if(changed.timelineSlotShotIDs, [&](const Uuid& id) { return !shots.contains(id); });
        for (ProjectAudioTrack& track : changed.audioTracks) {
            if (track.linkedShotID && !shots.contains(*track.linkedShotID)) track.linkedShotID.reset();
        }

        ProjectPackageStore::save(changed, packageURL);
    } catch (const std::exception& error) {
        fail(error);
        setImportInProgress(false);
        return false;
    }

    lastSavedProject_ = changed;
    setProject(changed);
    setSelectedFilmingShotID(changed.shotPlan.shots.empty() ? std::nullopt
                                                            : std::optional<Uuid>(changed.shotPlan.shots.front().id));
    setImportWarnings(draft.warnings);
    setSelection(Workspace::recipe);
    setStatusMessage("Imported " + recipe.title.str() + ". Review the normalized fields, then save.");
    rememberProject(packageURL);
    setImportInProgress(false);
    return true;
}

// --- Webpages ------------------------------------------------------------------------

void StudioModel::previewWebpage(std::string_view address,
                                 std::function<void(std::optional<RecipeImportDraft>)> completion) {
    setBusy(true);
    setErrorMessage(std::nullopt);
    auto failed = [this](const std::string& description) {
        setErrorMessage(description);
        setStatusMessage("The recipe webpage could not be imported.");
        setBusy(false);
    };

    std::optional<Url> url;
    try {
        url = WebpageRecipeImporter::url(address);
    } catch (const std::exception& error) {
        failed(describe(error));
        if (completion) completion(std::nullopt);
        return;
    }
    setStatusMessage("Checking the recipe webpage…");

    HttpSession session;
    runInBackground<WebpagePreviewResult>(
        this,
        [url = *url, session](std::stop_token stop) {
            WebpagePreviewResult result;
            try {
                result.draft = WebpageRecipeImporter::fetch(url, session, stop);
            } catch (const std::exception& error) {
                result.error = describe(error);
            } catch (...) {
                result.error = "The recipe webpage could not be read.";
            }
            return result;
        },
        [this, failed, completion](WebpagePreviewResult result) {
            if (!result.draft) {
                failed(result.error);
                if (completion) completion(std::nullopt);
                return;
            }
            setStatusMessage("Found " + result.draft->recipe.title.str() + ". Review it before importing.");
            setBusy(false);
            if (completion) completion(std::move(result.draft));
        });
}

void StudioModel::applyWebpageImport(const RecipeImportDraft& draft, bool importFeaturedImage,
                                     std::function<void()> completion) {
    bool applied = apply(draft, "html");
    std::optional<Url> imageURL;
    if (!draft.recipe.imageURLs.empty()) imageURL = draft.recipe.imageURLs.front();
    if (!applied || !importFeaturedImage || !imageURL ||
        (imageURL->scheme() != "http" && imageURL->scheme() != "https") || !projectURL_) {
        if (completion) completion();
        return;
    }

    setBusy(true);
    std::string title = draft.recipe.title.str();
    std::optional<OpenProjectToken> token = openProjectToken();
    HttpRequest request{*imageURL,
                        {{"Accept", "image/*"}, {"User-Agent", std::string(WebpageRecipeImporter::userAgent)}},
                        maximumImportedPhotoBytes};
    HttpSession session;

    runInBackground<PhotoDownloadResult>(
        this,
        [request, session](std::stop_token stop) {
            PhotoDownloadResult result;
            try {
                HttpResponse response = HttpFetcher::get(request, session, stop);
                // Checked in this order: the size, the status, the picture.
                if (response.exceededMaximumBodyBytes || response.body.size() > request.maximumBodyBytes) {
                    return result;
                }
                if (!response.isSuccess()) return result;
                if (!ImageCodec::canDecode(QByteArray::fromStdString(response.body))) return result;
                result.bytes = std::move(response.body);
            } catch (...) {
                // Any failure leaves the recipe without the photo.
            }
            return result;
        },
        [this, token, title, url = *imageURL, completion](PhotoDownloadResult result) {
            // Another project opened meanwhile: the photo is not its business.
            if (!token || !isStillOpen(*token)) {
                setBusy(false);
                if (completion) completion();
                return;
            }
            std::optional<std::string> relativePath;
            if (result.bytes) {
                std::string path = "media/recipe-images/imported-finished-dish-" + Uuid::random().toString() + "." +
                                   downloadedPhotoExtension(url);
                try {
                    fs::path destination = ProjectPackageStore::resolve(path, *projectURL_);
                    fs::create_directories(destination.parent_path());
                    writeFileAtomically(destination, *result.bytes);
                    relativePath = path;
                } catch (const std::exception&) {
                    relativePath.reset();
                }
            }
            if (relativePath) {
                mutateProject([&](ProductionProject& project) {
                    project.recipe.featuredImage = RecipeImageAsset(Text(*relativePath), 0.5, 0.5, 1.0);
                });
                setStatusMessage("Imported " + title + ", its finished-dish photo and filming plan.");
                save(false);
            } else {
                setStatusMessage("Imported " + title + ". Add its finished-dish photo when ready.");
            }
            setBusy(false);
            if (completion) completion();
        });
}

}  // namespace ovenquill

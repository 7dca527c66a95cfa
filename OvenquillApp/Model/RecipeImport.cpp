// Bringing an imported recipe into the open project: routing pasted text and
// files to their importers, checking a recipe webpage, and applying a draft:
// the original source is kept in the package with its SHA-256, the recipe and
// the filming plan are replaced, and the package is written. A webpage import
// can also download the page's finished-dish photo.
//
// Network work runs as jobs; a result is used only while the project it was
// started for is still open.

#include "OvenquillApp/Model/RecipeImport.h"

#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Model/StudioModel.h"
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
    // extension() keeps the dot, so a bare "." has size 1 and falls through to "jpg", and
    // substr(1) drops the dot otherwise. "dish.PNG" gives "png", while "dish.gif" and an address
    // without an extension give "jpg".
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

// The download job fills exactly one of the two. Ordinary failures travel as a problem text
// instead of an exception, because the recipe is already imported by then and the closing message
// has to report both.
struct PhotoDownloadResult {
    std::optional<std::string> bytes;  // a decodable picture within the size limit
    std::string problem;               // why there is none
};

}  // namespace

// --- Pasted text and files ---------------------------------------------------------

namespace {

// What a reading job hands to apply(): the draft and the extension, without its dot, under which
// the original source is stored.
struct ParsedSource {
    RecipeImportDraft draft;
    std::string extension;
};

}  // namespace

// True means the caller must stop; the refusal has already been shown. The kind only picks the
// wording. The import methods ask before starting a job, and apply() asks again because it can
// also be called directly with a draft.
bool RecipeImport::refuseWithoutPackage(ImportSourceKind kind) {
    if (model_.session().projectURL()) return false;
    // Every import lands in a package: applied to the unsaved starter it
    // would be lost when the user then creates a project.
    model_.refuse(kind == ImportSourceKind::webpage ? "Create or open a project before importing the webpage."
                                                    : "Create or open a project before importing a recipe.");
    return true;
}

StudioJob* RecipeImport::importPastedSource(std::string_view text) {
    if (refuseWithoutPackage(ImportSourceKind::plainText)) return nullptr;
    // Reading runs as a job: a huge paste never holds up the window.
    return model_.startJob<ParsedSource>(
        "Reading the pasted recipe…", JobScope::openProject,
        [source = trimmed(text)](std::stop_token, const JobProgress&) {
            ParsedSource parsed;
            // The text was trimmed when it was captured, so leading blanks or line breaks do not
            // hide the bracket. The empty check must come first, since front() on an empty string
            // is undefined; an empty paste goes to the plain text importer.
            if (!source.empty() && (source.front() == '{' || source.front() == '[')) {
                parsed.draft = RecipeJSONLDImporter::parse(source, std::nullopt);
                parsed.extension = "jsonld";
            } else {
                parsed.draft = PlainTextRecipeImporter::parse(source);
                parsed.extension = "txt";
            }
            return parsed;
        },
        [this](const ParsedSource& parsed) { apply(parsed.draft, parsed.extension); });
}

StudioJob* RecipeImport::presentRecipeFilePanel() {
    OpenPanelRequest request;
    request.title = "Import Recipe";
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.startFolder = model_.library().projectsFolderURL();
    request.allowedContentTypes = {
        jsonContentType, htmlContentType, plainTextContentType, "jsonld", "md", "markdown", "htm"};
    std::optional<fs::path> chosen = model_.environment().panels->runOpenPanel(request);
    // Closing the panel without a choice is no failure: nothing is started and no message is
    // shown.
    if (!chosen) return nullptr;
    return importRecipeFile(*chosen);
}

StudioJob* RecipeImport::importRecipeFile(const fs::path& file) {
    if (refuseWithoutPackage(ImportSourceKind::localFile)) return nullptr;
    return model_.startJob<ParsedSource>(
        "Reading the recipe file…", JobScope::openProject,
        [file](std::stop_token, const JobProgress&) {
            ParsedSource parsed;
            parsed.draft = RecipeFileImporter::parse(file);
            parsed.extension = file.extension().string();
            // extension() returns ".md" but apply() adds its own dot, so "md" is passed on. A file
            // without an extension passes an empty string, which apply() turns into "txt".
            if (!parsed.extension.empty()) parsed.extension.erase(0, 1);
            return parsed;
        },
        [this](const ParsedSource& parsed) { apply(parsed.draft, parsed.extension); });
}

// --- Applying a draft -----------------------------------------------------------------

bool RecipeImport::apply(const RecipeImportDraft& draft, std::string_view suggestedExtension) {
    // One apply at a time. A call made while another is still running returns false and changes
    // nothing.
    if (importInProgress()) return false;
    ProjectSession& session = model_.session();
    if (refuseWithoutPackage(draft.recipe.provenance.kind)) return false;
    // Edits still waiting for the autosave are written before the recipe is
    // replaced; when they cannot be, nothing is imported (the error shows).
    if (!session.flushBeforeSwitch()) return false;

    // From here on each way out has to clear the flag again, the catch block as well as the normal
    // end; otherwise the check at the top would turn away all later imports.
    setImportInProgress(true);
    session.stopAutosave();

    fs::path packageURL = *session.projectURL();
    Recipe recipe = draft.recipe;
    std::string extension = suggestedExtension.empty() ? std::string("txt") : std::string(suggestedExtension);
    // The random part keeps a second import from overwriting the source of an earlier one. The
    // path is relative to the package, so it still holds after the package is moved.
    std::string relativePath = "imports/source-" + Uuid::random().toString() + "." + extension;
    // All changes go into a copy. The session keeps its own project until the copy is on disk, so
    // an exception in any step below leaves the open project as it was.
    ProductionProject changed = session.project();
    try {
        std::string digest = FileIntegrity::sha256Hex(draft.originalSource);
        fs::path destination = ProjectPackageStore::resolve(relativePath, packageURL);
        // A package made by hand or damaged may lack the folder.
        fs::create_directories(destination.parent_path());
        // The source is written before the project file that names it, so a saved project does not
        // refer to a source that was never stored. The digest is taken from the same bytes.
        writeFileAtomically(destination, draft.originalSource);
        recipe.provenance.originalRelativePath = Text(relativePath);
        recipe.provenance.originalSHA256 = Text(digest);

        // The recipe is copied only now because it had to receive the path and digest of its
        // source first.
        changed.recipe = recipe;
        changed.identity.title = recipe.title;
        changed.identity.modifiedAt = Date::now();
        // The filming plan is built anew from the imported recipe. What is cleared after it, from
        // the takes to the filming approval, belonged to the replaced recipe and its shots.
        changed.shotPlan = ShotPlan::seeded(recipe);
        changed.takes.clear();
        changed.editDecisions.clear();
        changed.testingSessions.clear();
        changed.recipeVersions.clear();
        changed.readyToFilmApproval.reset();
        // The old shots are gone: the timeline and the soundtrack stop naming them.
        std::set<Uuid> shots;
        // Filled from the new plan, so this has to follow the seeding. An ID survives the two
        // clean-ups below only if the new plan contains it.
        for (const Shot& shot : changed.shotPlan.shots) shots.insert(shot.id);
        std::erase_if(changed.timelineSlotShotIDs, [&](const Uuid& id) { return !shots.contains(id); });
        for (ProjectAudioTrack& track : changed.audioTracks) {
            // Only the link is dropped; the audio track itself stays in the project.
            if (track.linkedShotID && !shots.contains(*track.linkedShotID)) track.linkedShotID.reset();
        }

        ProjectPackageStore::save(changed, packageURL);
    } catch (const std::exception& error) {
        model_.fail(error);
        setImportInProgress(false);
        return false;
    }

    // Adopted only after the save succeeded, so the session and the package hold the same project.
    session.adoptSavedProject(changed);
    // The former selection may name a shot that no longer exists, so it moves to the first shot of
    // the new plan, or to none when the plan is empty.
    model_.navigation().setSelectedFilmingShotID(
        changed.shotPlan.shots.empty() ? std::nullopt : std::optional<Uuid>(changed.shotPlan.shots.front().id));
    setImportWarnings(draft.warnings);
    model_.navigation().setSelection(ShellNavigation::Workspace::recipe);
    model_.showStatus("Imported " + recipe.title.str() + ". Review the normalized fields, then save.");
    // This must follow the save: rememberProject() takes a fingerprint of the files on disk and
    // caches this project under it. Taken earlier, the fingerprint would belong to the old project
    // file.
    model_.library().rememberProject(packageURL, changed);
    setImportInProgress(false);
    return true;
}

// --- Webpages ------------------------------------------------------------------------

StudioJob* RecipeImport::previewWebpage(std::string_view address,
                                        const std::function<void(std::optional<RecipeImportDraft>)>& completion) {
    // An error left from an earlier attempt is cleared, so that an error shown afterwards belongs
    // to this address.
    model_.showError(std::nullopt);
    // Shared by the two ways to fail: an address refused at once and a job that fails later.
    auto failed = [this](const std::string& description) {
        model_.showError(description);
        model_.showStatus("The recipe webpage could not be imported.");
    };

    std::optional<Url> url;
    try {
        url = WebpageRecipeImporter::url(address);
    } catch (const std::exception& error) {
        failed(StudioModel::describe(error));
        // Here the completion runs before this method returns, so a caller cannot count on having
        // the job pointer when it is called.
        if (completion) completion(std::nullopt);
        return nullptr;
    }
    model_.showStatus("Checking the recipe webpage…");

    HttpSession session;
    // The job has application scope, unlike the other imports here: it only hands back a draft and
    // writes nothing into a project.
    StudioJob* job = model_.startJob<RecipeImportDraft>(
        "Checking the recipe webpage…", JobScope::application,
        [url = *url, session](std::stop_token stop, const JobProgress&) {
            return WebpageRecipeImporter::fetch(url, session, stop);
        },
        [this, completion](RecipeImportDraft draft) {
            // The title is read before the draft is moved into the completion. The status is set
            // first, so a message set by the completion stays visible.
            model_.showStatus("Found " + draft.recipe.title.str() + ". Review it before importing.");
            if (completion) completion(std::move(draft));
        });
    job->setFailureHandler([failed, completion](const std::string& message) {
        failed(message);
        if (completion) completion(std::nullopt);
    });
    job->setCancellationHandler([this, completion] {
        model_.showStatus("Stopped checking the recipe webpage.");
        if (completion) completion(std::nullopt);
    });
    return job;
}

StudioJob* RecipeImport::applyWebpageImport(const RecipeImportDraft& draft, bool importFeaturedImage,
                                            std::function<void()> completion) {
    // The recipe is applied at once, before any download. The photo is an addition: if it fails,
    // the imported recipe stays.
    bool applied = apply(draft, "html");
    std::optional<Url> imageURL;
    if (!draft.recipe.imageURLs.empty()) imageURL = draft.recipe.imageURLs.front();
    // Only the first image address is considered, and only over http or https; an address such as
    // "data:…" is passed over. The completion also runs when apply() returned false, so it means
    // "finished", not "imported".
    if (!applied || !importFeaturedImage || !imageURL ||
        (imageURL->scheme() != "http" && imageURL->scheme() != "https") || !model_.session().projectURL()) {
        if (completion) completion();
        return nullptr;
    }

    // Copied because the draft is only a reference and the job outlives this call.
    std::string title = draft.recipe.title.str();
    HttpRequest request{*imageURL,
                        {{"Accept", "image/*"}, {"User-Agent", std::string(WebpageRecipeImporter::userAgent)}},
                        maximumImportedPhotoBytes};
    HttpSession session;

    StudioJob* job = model_.startJob<PhotoDownloadResult>(
        "Downloading the finished-dish photo…", JobScope::openProject,
        [request, session](std::stop_token stop, const JobProgress&) {
            PhotoDownloadResult result;
            std::optional<HttpResponse> fetched;
            try {
                fetched = HttpFetcher::get(request, session, stop);
            } catch (const std::exception& error) {
                // A stop request can itself make the fetch throw. Checking it first ends the job
                // as cancelled, so the cancellation handler speaks instead of a download problem.
                throwIfCancelled(stop);
                result.problem = "The finished-dish photo could not be downloaded. " + StudioModel::describe(error);
                return result;
            }
            HttpResponse& response = *fetched;
            // Checked in this order: the size, the status, the picture.
            if (response.exceededMaximumBodyBytes || response.body.size() > request.maximumBodyBytes) {
                result.problem = "The finished-dish photo is larger than 20 MB.";
            } else if (!response.isSuccess()) {
                result.problem = "The finished-dish photo could not be downloaded: the server answered with status " +
                                 std::to_string(response.statusCode) + ".";
            } else if (!ImageCodec::canDecode(QByteArray::fromStdString(response.body))) {
                result.problem = "The finished-dish photo is not a picture Brasswick Studio can read.";
            } else {
                result.bytes = std::move(response.body);
            }
            return result;
        },
        [this, title, url = *imageURL](PhotoDownloadResult result) {
            ProjectSession& session = model_.session();
            std::string problem = result.problem;
            std::optional<std::string> relativePath;
            if (result.bytes) {
                std::string path = "media/recipe-images/imported-finished-dish-" + Uuid::random().toString() + "." +
                                   downloadedPhotoExtension(url);
                try {
                    fs::path destination = ProjectPackageStore::resolve(path, *session.projectURL());
                    fs::create_directories(destination.parent_path());
                    writeFileAtomically(destination, *result.bytes);
                    // Set only after the write succeeded, so the recipe does not name a photo file
                    // that could not be stored.
                    relativePath = path;
                } catch (const std::exception& error) {
                    problem = "The finished-dish photo could not be saved. " + StudioModel::describe(error);
                }
            }
            if (relativePath) {
                // The change is made to the session's current project, not to the project apply()
                // built, so edits made while the photo was downloading are kept.
                session.mutateProject([&](ProductionProject& project) {
                    project.recipe.featuredImage = RecipeImageAsset(Text(*relativePath), 0.5, 0.5, 1.0);
                });
                model_.showStatus("Imported " + title + ", its finished-dish photo and filming plan.");
                session.save(false);
            } else {
                // The problem comes from the download or from the failed write; either way the
                // message still says the recipe was imported.
                model_.showStatus("Imported " + title + ". " + problem + " Add its finished-dish photo when ready.");
            }
        });
    // A download stopped by the cook says so; one dropped because another
    // project opened says nothing.
    job->setCancellationHandler([this, title, token = model_.session().openProjectToken()] {
        // The token was taken when this handler was set, after apply() adopted the imported
        // project. The message appears only while that same project is open.
        if (!token || !model_.session().isStillOpen(*token)) return;
        model_.showStatus("Imported " + title +
                          ". The finished-dish photo was not downloaded. Add its finished-dish photo when ready.");
    });
    // Whatever way the job ends, the caller hears of it once.
    if (completion) connect(job, &StudioJob::ended, this, [completion = std::move(completion)] { completion(); });
    return job;
}

}  // namespace ovenquill

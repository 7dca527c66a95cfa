#include "OvenquillExport/PublishingPackExporter.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/ShownName.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/ExportCompletionStatus.h"
#include "OvenquillExport/ExportStagingFolder.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/PublishingPackDocuments.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/RecipePublishing.h"
#include "OvenquillExport/RenderPlanner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <system_error>
#include <utility>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

class PackWriter {
public:
    PackWriter(const fs::path& staging, const PublishingPackServices& services)
        : staging_(staging), services_(services) {}

    void before(std::string_view step) const {
        if (services_.beforeStep) services_.beforeStep(step);
    }

    // Lists a file already in the staging folder, reading it once for its
    // size and SHA-256.
    void record(const std::string& relativePath, ExportArtifactKind kind, std::string mimeType,
                std::optional<VideoAspect> aspect) {
        const fs::path file = staging_ / relativePath;
        ExportedFile entry;
        entry.relativePath = Text(relativePath);
        entry.kind = kind;
        entry.mimeType = Text(std::move(mimeType));
        entry.byteCount = static_cast<int64_t>(fs::file_size(file));
        entry.sha256 = Text(FileIntegrity::sha256(file, FileIntegrity::standardChunkSize));
        entry.aspect = aspect;
        files_.push_back(std::move(entry));
    }

    // Text documents end their lines with a line feed alone, whatever the
    // texts they were made from held.
    void writeDocument(const std::string& name, std::string_view bytes, ExportArtifactKind kind, std::string mimeType) {
        before(name);
        writeFileAtomically(staging_ / name, withLineFeeds(bytes));
        record(name, kind, std::move(mimeType), std::nullopt);
    }

    std::vector<ExportedFile>& files() { return files_; }

private:
    fs::path staging_;
    const PublishingPackServices& services_;
    std::vector<ExportedFile> files_;
};

// What a renderer's error says, once: an export failure of its own is not
// prefixed again, and a file system error names the file alone, never the
// hidden staging folder it was written in.
std::string rendererCause(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const PublishingPackError*>(&error);
        failure && failure->kind() == PublishingPackError::Kind::exportFailed) {
        return failure->payload();
    }
    if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        std::string reason = fsError->code().message();
        std::string name = fsError->path1().filename().string();
        if (name.empty()) return reason + ".";
        return "“" + shownName(name) + "” could not be written: " + reason + ".";
    }
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        return systemError->code().message() + ".";
    }
    return error.what();
}

// `what` is the picture in the cook's words ("video", "thumbnail"): the
// failure reads "the 9:16 video: …".
[[noreturn]] void rethrowPictureError(const std::exception& error, const std::stop_token& stop, VideoAspect aspect,
                                      std::string_view what) {
    if (dynamic_cast<const CancellationError*>(&error) || stop.stop_requested()) throw CancellationError();
    throw PublishingPackError::exportFailed("the " + std::string(enumString(aspect)) + " " + std::string(what) + ": " +
                                            rendererCause(error));
}

std::string countText(std::size_t i, std::size_t n) { return std::to_string(i + 1) + " of " + std::to_string(n); }

std::string videoName(const RenderTarget& target) { return "video-" + std::string(fileSuffix(target.aspect)) + ".mp4"; }

using Report = std::function<void(PublishingPackStage stage, double fraction, std::string message)>;

// The steps of one export after its checks, each writing its files into the
// staging folder and listing them for the manifest.
class PackSteps {
public:
    PackSteps(const ProductionProject& project, const VisualPreset& preset, const RenderPlan& plan,
              const fs::path& package, const fs::path& staging, Report report, std::stop_token stop,
              const PublishingPackServices& services)
        : project_(project),
          preset_(preset),
          plan_(plan),
          package_(package),
          staging_(staging),
          report_(std::move(report)),
          stop_(std::move(stop)),
          services_(services),
          writer_(staging, services) {}

    PackWriter& writer() { return writer_; }

    // The videos, in plan order: one at a time with a stand-in renderer, all
    // formats together otherwise.
    void renderVideos() {
        if (services_.renderVideo) {
            renderVideosOneByOne();
        } else {
            renderVideosTogether();
        }
    }

    // The thumbnails, in plan order; the names of those made. The recipe's
    // documents name them as its pictures when it has no web image.
    std::vector<std::string> renderThumbnails() {
        const std::size_t n = plan_.targets.size();
        std::vector<std::string> thumbnails;
        for (std::size_t i = 0; i < n; ++i) {
            const RenderTarget& target = plan_.targets[i];
            throwIfCancelled(stop_);
            const std::string name = "thumbnail-" + std::string(fileSuffix(target.aspect)) + ".png";
            report_(PublishingPackStage::renderingThumbnail,
                    (static_cast<double>(i) * 0.14) / static_cast<double>(n) + 0.66,
                    "Creating " + std::string(enumString(target.aspect)) + " thumbnail " + countText(i, n) + "…");
            try {
                writer_.before("thumbnail");
                if (makeThumbnail(target, staging_ / name)) {
                    writer_.record(name, ExportArtifactKind::thumbnail, "image/png", target.aspect);
                    thumbnails.push_back(name);
                }
            } catch (const std::exception& error) {
                rethrowPictureError(error, stop_, target.aspect, "thumbnail");
            }
        }
        return thumbnails;
    }

    // The recipe as JSON-LD and a web page, the captions, the SEO and
    // production metadata and the social copy.
    void writeDocuments(const std::vector<std::string>& thumbnails) {
        report_(PublishingPackStage::writingDocuments, 0.82, "Writing captions, recipe and publishing metadata…");
        const Recipe& recipe = project_.recipe;
        writer_.writeDocument("recipe.jsonld", RecipeJSONLDEncoder::encode(recipe, std::nullopt, thumbnails),
                              ExportArtifactKind::recipeJSONLD, "application/ld+json");
        writer_.writeDocument("recipe.html", RecipeWebpageRenderer::render(recipe, std::nullopt, thumbnails),
                              ExportArtifactKind::recipeHTML, "text/html");
        const std::vector<CaptionCue> cues = CaptionRenderer::cues(plan_);
        writer_.writeDocument("captions.srt", CaptionRenderer::srt(cues), ExportArtifactKind::subtitlesSRT,
                              "application/x-subrip");
        writer_.writeDocument("captions.vtt", CaptionRenderer::webVTT(cues), ExportArtifactKind::captionsWebVTT,
                              "text/vtt");
        writer_.writeDocument("seo-metadata.json", json::encode(SEOMetadata(recipe, thumbnails)),
                              ExportArtifactKind::seoMetadata, "application/json");
        ProductionMetadata metadata;
        metadata.projectID = project_.identity.id;
        metadata.recipeSlug = recipe.slug;
        metadata.presetID = Text(preset_.id);
        metadata.presetVersion = Text(preset_.version);
        // Listed as SEO metadata: the manifest has no kind of its own for it.
        writer_.writeDocument("production-metadata.json", json::encode(metadata), ExportArtifactKind::seoMetadata,
                              "application/json");
        writer_.writeDocument("social-copy.txt", PublishingDocuments::socialCopy(recipe),
                              ExportArtifactKind::socialCopy, "text/plain");
    }

    // The licence records of the audible tracks with copies of their
    // receipts, and the music credits; nothing when no track is heard.
    void writeAudioLicenses() {
        const std::vector<ProjectAudioTrack> audible = PublishingDocuments::audibleTracks(project_.audioTracks);
        if (audible.empty()) return;
        std::vector<AudioLicenseExportRecord> records;
        records.reserve(audible.size());
        for (const ProjectAudioTrack& track : audible) records.emplace_back(track, copyReceipt(track));
        writer_.writeDocument("audio-licenses.json", json::encode(records), ExportArtifactKind::audioLicenses,
                              "application/json");
        const std::string credits = PublishingDocuments::musicCredits(records);
        if (!credits.empty())
            writer_.writeDocument("music-credits.txt", credits, ExportArtifactKind::musicCredits, "text/plain");
    }

    // "manifest.json", listing every file written before it.
    ExportManifest writeManifest() {
        throwIfCancelled(stop_);
        report_(PublishingPackStage::verifyingFiles, 0.94, "Building the checksummed manifest…");
        ExportManifest manifest;
        manifest.formatVersion = ExportManifest::currentFormatVersion;
        manifest.exportID = Uuid::random();
        manifest.createdAt = Date::now();
        manifest.projectID = project_.identity.id;
        manifest.projectModifiedAt = project_.identity.modifiedAt;
        manifest.recipeSlug = project_.recipe.slug;
        manifest.presetID = Text(preset_.id);
        manifest.presetVersion = Text(preset_.version);
        manifest.files = writer_.files();
        manifest.warnings = plan_.warnings;
        manifest.warnings.emplace_back(ExportManifest::captionsWarning);
        writer_.before("manifest.json");
        writeFileAtomically(staging_ / "manifest.json", json::encode(manifest));
        return manifest;
    }

private:
    std::string videoMessage(std::size_t i) const {
        const std::size_t n = plan_.targets.size();
        const RenderTarget& target = plan_.targets[i];
        return "Rendering " + std::string(enumString(target.aspect)) + " " + lowered(displayName(target.aspect)) +
               " video " + countText(i, n) + "…";
    }

    // Where the i-th video's share of the progress starts (the n-th: where
    // the videos' stage ends).
    double videoStart(std::size_t i) const {
        return (static_cast<double>(i) * 0.56) / static_cast<double>(plan_.targets.size()) + 0.08;
    }

    void reportVideo(std::size_t i) {
        report_(PublishingPackStage::renderingVideo, videoStart(i), videoMessage(i));
        lastVideoFraction_ = videoStart(i);
        lastVideoReport_ = std::chrono::steady_clock::now();
    }

    // A report inside the i-th video's share as its frames are encoded: at
    // every hundredth of the videos' stage, and a quarter of a second after
    // the last report for any smaller move, so the bar moves at least that
    // often without a report per frame. Never at or past the next video's
    // start, which has a report of its own.
    void reportWithinVideo(std::size_t i, double fraction) {
        const double next = videoStart(i + 1);  // past the last video: the end of the stage
        if (!(fraction > lastVideoFraction_) || !(fraction < next)) return;
        const auto now = std::chrono::steady_clock::now();
        if (fraction - lastVideoFraction_ < 0.0056 && now - lastVideoReport_ < std::chrono::milliseconds(250)) return;
        report_(PublishingPackStage::renderingVideo, fraction, videoMessage(i));
        lastVideoFraction_ = fraction;
        lastVideoReport_ = now;
    }

    void renderVideosOneByOne() {
        for (std::size_t i = 0; i < plan_.targets.size(); ++i) {
            const RenderTarget& target = plan_.targets[i];
            throwIfCancelled(stop_);
            reportVideo(i);
            writer_.before("video");
            const auto progress = [&](double share) {
                if (!std::isfinite(share)) return;
                reportWithinVideo(i, (static_cast<double>(i) + std::clamp(share, 0.0, 1.0)) * 0.56 /
                                             static_cast<double>(plan_.targets.size()) +
                                         0.08);
            };
            try {
                services_.renderVideo(plan_, target, preset_, package_, staging_ / videoName(target), stop_, progress);
            } catch (const std::exception& error) {
                rethrowPictureError(error, stop_, target.aspect, "video");
            }
            writer_.record(videoName(target), ExportArtifactKind::video, "video/mp4", target.aspect);
        }
    }

    // Each take is decoded once and every picture goes to each format's
    // compositors and encoder. The report of the i-th video comes once i
    // n-ths of all frames are done, so the reports keep their order and
    // fractions and tell the truth; between them the bar moves with the
    // share of all frames done.
    void renderVideosTogether() {
        const std::size_t n = plan_.targets.size();
        throwIfCancelled(stop_);
        reportVideo(0);
        std::size_t reported = 1;
        std::vector<fs::path> outputs;
        for (const RenderTarget& target : plan_.targets) {
            try {
                writer_.before("video");
            } catch (const std::exception& error) {
                rethrowPictureError(error, stop_, target.aspect, "video");
            }
            outputs.push_back(staging_ / videoName(target));
        }
        RenderOptions options;
        options.stop = stop_;
        options.scenes = PresetOverlay::sceneHooks();
        options.beforeEncodingFrame = services_.beforeEncodingFrame;
        options.progress = [&](double share) {
            if (!std::isfinite(share)) return;
            while (reported < n && share * static_cast<double>(n) >= static_cast<double>(reported))
                reportVideo(reported++);
            reportWithinVideo(reported - 1, std::clamp(share, 0.0, 1.0) * 0.56 + 0.08);
        };
        try {
            AspectVideoRenderer::renderAll(plan_, plan_.targets, preset_, package_, outputs, options);
        } catch (const TargetRenderError& error) {
            try {
                std::rethrow_exception(error.cause());
            } catch (const std::exception& cause) {
                rethrowPictureError(cause, stop_, plan_.targets[error.target()].aspect, "video");
            }
        } catch (const std::exception& error) {
            rethrowPictureError(error, stop_, plan_.targets.front().aspect, "video");
        }
        while (reported < n) reportVideo(reported++);
        for (const RenderTarget& target : plan_.targets)
            writer_.record(videoName(target), ExportArtifactKind::video, "video/mp4", target.aspect);
    }

    bool makeThumbnail(const RenderTarget& target, const fs::path& output) const {
        const double w = static_cast<double>(target.width);
        const double h = static_cast<double>(target.height);
        return services_.makeThumbnail ? services_.makeThumbnail(project_, plan_, package_, output, w, h)
                                       : PublishingPackExporter::makeThumbnail(project_, plan_, package_, output, w, h);
    }

    // Copies the track's licence receipt into "licenses/" and returns its
    // path in the pack; nothing when the track has none or its file is gone.
    std::optional<Text> copyReceipt(const ProjectAudioTrack& track) {
        if (!track.licenseRecord || !track.licenseRecord->receiptRelativePath) return std::nullopt;
        const std::string stored = track.licenseRecord->receiptRelativePath->str();
        fs::path source;
        try {
            source = ProjectPackageStore::resolve(stored, package_);
        } catch (const PackagePathError& error) {
            throw std::runtime_error("The licence receipt of “" + track.displayName.str() + "” is refused: \"" +
                                     stored + "\". " + error.what());
        }
        std::error_code ec;
        const fs::file_status status = fs::status(source, ec);
        if (!fs::exists(status)) return std::nullopt;
        if (!fs::is_regular_file(status))
            throw std::runtime_error("The licence receipt of “" + track.displayName.str() + "” is not a file: \"" +
                                     stored + "\".");
        const std::string copyName = track.id.toString() + "-" + source.filename().string();
        const std::string relative = "licenses/" + copyName;
        writer_.before("licenses");
        fs::create_directories(staging_ / "licenses");
        fs::copy_file(source, staging_ / relative);
        writer_.record(relative, ExportArtifactKind::audioLicenseReceipt, exportMimeType(relative), std::nullopt);
        return Text(relative);
    }

    const ProductionProject& project_;
    const VisualPreset& preset_;
    const RenderPlan& plan_;
    const fs::path& package_;
    const fs::path& staging_;
    Report report_;
    std::stop_token stop_;
    const PublishingPackServices& services_;
    PackWriter writer_;
    // The last video report's fraction and time, for the reports between.
    double lastVideoFraction_ = 0;
    std::chrono::steady_clock::time_point lastVideoReport_;
};

}  // namespace

std::vector<PublishingPackCheckFailure> PublishingPackExporter::failedChecks(const ProductionProject& project,
                                                                             const VisualPreset& preset,
                                                                             const RenderPlan& plan) {
    std::vector<PublishingPackCheckFailure> failed;
    auto fail = [&](std::string code, std::string title, const auto& error) {
        ReadinessIssue issue;
        issue.code = std::move(code);
        issue.severity = ReadinessSeverity::blocking;
        issue.title = Text(std::move(title));
        issue.guidance = Text(error.what());
        failed.push_back({std::move(issue), std::make_exception_ptr(error)});
    };
    if (plan.clips.empty())
        fail("export.clips.empty", "Select at least one take", PublishingPackError::noSelectedClips());
    if (preset.creativeLayout) {
        const bool served = std::all_of(plan.targets.begin(), plan.targets.end(), [&](const RenderTarget& target) {
            return CreativePresetRenderer::supports(*preset.creativeLayout, target.aspect);
        });
        if (!served)
            fail("export.formats.style", "Choose a format this style supports",
                 PublishingPackError::exportFailed(
                     "This creator preset needs its matching video format. Select that format before exporting."));
    }
    if (plan.targets.empty())
        fail("export.formats.empty", "Choose a video format", PublishingPackError::noSelectedFormats());
    // The recipe page's content rules, before minutes of rendering.
    for (RecipePublishingError::Kind rule : RecipeJSONLDEncoder::brokenRules(project.recipe)) {
        switch (rule) {
            case RecipePublishingError::Kind::missingTitle:
                fail("export.recipe.title", "Add a recipe title", RecipePublishingError(rule));
                break;
            case RecipePublishingError::Kind::missingIngredients:
                fail("export.recipe.ingredients", "Add an ingredient", RecipePublishingError(rule));
                break;
            case RecipePublishingError::Kind::missingInstructions:
                fail("export.recipe.instructions", "Add a method step", RecipePublishingError(rule));
                break;
            case RecipePublishingError::Kind::serializationFailed:
                fail("export.recipe.text", "Check the recipe's texts", RecipePublishingError(rule));
                break;
        }
    }
    return failed;
}

PublishingPackResult PublishingPackExporter::exportPack(const ProductionProject& project, const VisualPreset& preset,
                                                        const fs::path& package, const fs::path& destinationFolder,
                                                        const ProgressHandler& progress, std::stop_token stop,
                                                        const PublishingPackServices& services) {
    auto report = [&](PublishingPackStage stage, double fraction, std::string message) {
        if (progress) progress(PublishingPackProgress(stage, fraction, std::move(message)));
    };

    // Checks; nothing on disk changes until they pass.
    report(PublishingPackStage::preparing, 0.02, "Preparing the render plan…");
    throwIfCancelled(stop);
    const RenderPlan plan = RenderPlanner::makePlan(project, preset);
    if (const auto failed = failedChecks(project, preset, plan); !failed.empty())
        std::rethrow_exception(failed.front().error);

    const fs::path destination = ProjectPackageStore::standardized(destinationFolder);
    const fs::path parent = destination.parent_path();
    fs::create_directories(parent);
    // What exports killed part-way left in this folder goes first; folders
    // of exports still running are kept.
    ExportStagingFolder::removeAbandoned(parent);
    // Removed on every way out unless it was moved into place.
    const ExportStagingFolder staging(parent);

    PackSteps steps{project, preset, plan, package, staging.path(), report, stop, services};
    steps.renderVideos();
    const std::vector<std::string> thumbnails = steps.renderThumbnails();
    throwIfCancelled(stop);
    steps.writeDocuments(thumbnails);
    steps.writeAudioLicenses();
    ExportManifest manifest = steps.writeManifest();

    throwIfCancelled(stop);
    report(PublishingPackStage::finalizing, 0.98, "Finalizing the publishing pack…");
    throwIfCancelled(stop);
    steps.writer().before("move");
    ProjectPackageStore::moveItemWithoutReplacing(staging.path(), destination);
    report(PublishingPackStage::finalizing, 1.0, "Publishing pack complete.");

    try {
        ExportCompletionStatus::record(manifest, package);
    } catch (const std::exception&) {
        // The pack is complete; a marker that cannot be written does not undo it.
    }
    return PublishingPackResult{destination, std::move(manifest)};
}

}  // namespace ovenquill

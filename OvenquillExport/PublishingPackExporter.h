#pragma once

// Turns a project and its visual preset into a publishing pack: one MP4 video
// and one PNG thumbnail per selected format, the recipe as JSON-LD and as a
// web page, SRT and WebVTT captions, SEO and production metadata, social
// copy, the soundtrack's licence records with copies of their receipts, the
// music credits, and "manifest.json" listing every other file with its size
// and SHA-256.
//
// Everything is written into a hidden staging folder beside the destination
// and moved into place in one step that never replaces an existing item, so
// the pack comes into being complete or not at all: every failure and
// cancellation removes the staging folder. The staging folders that exports
// killed part-way left in the same folder are removed first
// (ExportStagingFolder). After the move the project
// package's completion marker is written (its failure is ignored).
//
// Stateless; runs synchronously on the caller's thread, which should not be
// the GUI thread.

#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillCore/Project.h"
#include "OvenquillExport/ExportManifest.h"
#include "OvenquillExport/ExportStagingFolder.h"
#include "OvenquillExport/PublishingPackProgress.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/Preset.h"

#include <QRect>
#include <QSize>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ovenquill {

struct PublishingPackResult {
    std::filesystem::path folderURL;  // the finished pack
    ExportManifest manifest;          // as written to manifest.json
};

// What the exporter calls to make pictures; tests substitute their own.
struct PublishingPackServices {
    // Renders one target of the plan into `output`, reporting the share of
    // that render done; the formats are then rendered one after another.
    // Empty: AspectVideoRenderer::renderAll renders all formats together,
    // with the preset drawn.
    std::function<void(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                       const std::filesystem::path& projectPackage, const std::filesystem::path& output,
                       std::stop_token stop, const std::function<void(double)>& progress)>
        renderVideo;
    // Writes the thumbnail of one target; false when no picture could be
    // made. Empty: PublishingPackExporter::makeThumbnail.
    std::function<bool(const ProductionProject& project, const RenderPlan& plan,
                       const std::filesystem::path& projectPackage, const std::filesystem::path& output, double width,
                       double height)>
        makeThumbnail;
    // Called on a format's encoding thread before each frame of its video is
    // encoded when the videos are rendered together (renderVideo empty); a
    // throw fails that format. For tests.
    std::function<void(VideoAspect aspect, int64_t frame)> beforeEncodingFrame;
    // Called with a step's name ("video", "thumbnail", "recipe.jsonld", …,
    // "manifest.json", "move") just before the step touches the disk; a throw
    // fails the export there. For tests.
    std::function<void(std::string_view step)> beforeStep;
};

// A check the export makes before it renders or writes anything, failed: the
// issue export readiness shows for it and the error the export stops with.
struct PublishingPackCheckFailure {
    ReadinessIssue issue;
    std::exception_ptr error;
};

class PublishingPackExporter {
public:
    PublishingPackExporter() = delete;

    using ProgressHandler = std::function<void(const PublishingPackProgress&)>;

    static constexpr std::string_view stagingPrefix = ExportStagingFolder::namePrefix;

    // Builds the pack at `destinationFolder` (which must not exist yet).
    // Throws PublishingPackError, RecipePublishingError (checked before
    // anything is written), PackagePathError, std::filesystem errors, and
    // CancellationError when `stop` is requested at a check or while a
    // picture is made. `progress` is called on this thread.
    static PublishingPackResult exportPack(const ProductionProject& project, const VisualPreset& preset,
                                           const std::filesystem::path& projectPackage,
                                           const std::filesystem::path& destinationFolder,
                                           const ProgressHandler& progress = {}, std::stop_token stop = {},
                                           const PublishingPackServices& services = {});

    // Every check `exportPack` makes before it renders that the project fails,
    // in the order it makes them (it stops with the first one's error): the
    // plan has clips, a creator layout serves every selected format, a
    // format is selected, and the recipe has a title, an ingredient and a
    // method step. Each issue is blocking; the codes of the checks export
    // readiness also makes are its own ("export.clips.empty",
    // "export.formats.empty", "export.recipe.title").
    static std::vector<PublishingPackCheckFailure> failedChecks(const ProductionProject& project,
                                                                const VisualPreset& preset, const RenderPlan& plan);

    // The pack's thumbnail of one format: the recipe's finished-dish photo
    // framed by its focal point and zoom when there is one that loads,
    // otherwise the first clip's frame at its trim-in, upright, cut to fill
    // `width` × `height` and stored as PNG (atomically, replacing a file
    // there). False when no picture could be made. Throws PackagePathError
    // for a refused path, MediaError when the clip cannot be read, and
    // filesystem errors when the PNG cannot be written.
    static bool makeThumbnail(const ProductionProject& project, const RenderPlan& plan,
                              const std::filesystem::path& projectPackage, const std::filesystem::path& output,
                              double width, double height);
    static bool makeFeaturedImageThumbnail(const std::filesystem::path& source, const RecipeImageAsset& asset,
                                           const std::filesystem::path& output, double width, double height);

    // The rectangle of a W × H picture that fills a w × h target: centred for
    // a video frame (no asset), else by the photo's zoom and focal point
    // (0 = left/top edge), widened to whole pixels.
    static QRect fillCrop(QSize picture, double width, double height, const std::optional<RecipeImageAsset>& asset);
};

}  // namespace ovenquill

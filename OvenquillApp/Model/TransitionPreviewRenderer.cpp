/*
 * Renders short preview movies into a private temporary folder and hands each result, or an error
 * text, to a callback. render() makes the folder and queues a job with the media service; the job
 * writes and probes a movie with a fresh name. ticket_ holds the current request, so a new render
 * or close() lets go of the previous one first. discard() deletes a single movie, close() the
 * whole folder.
 */
#include "OvenquillApp/Model/TransitionPreviewRenderer.h"

#include "OvenquillCore/Cancellation.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/VideoRenderer.h"

#include <QDir>
#include <QUuid>

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::string uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

void removeFolder(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);  // does not follow symbolic links inside
}

}  // namespace

// Only the name is chosen here, unique for each renderer; the folder is created by the first
// render().
TransitionPreviewRenderer::TransitionPreviewRenderer(MediaTaskService& media)
    : media_(media),
      directory_(fs::path(QDir::tempPath().toStdString()) / ("Brasswick-transition-preview-" + uuidText())) {}

void TransitionPreviewRenderer::renderMovie(const RenderPlan& plan, const RenderTarget& target,
                                            const VisualPreset& preset, const fs::path& package, const fs::path& output,
                                            std::stop_token stop) {
    RenderOptions options;
    options.stop = std::move(stop);
    options.scenes = PresetOverlay::sceneHooks();
    options.composeThreads = 2;
    AspectVideoRenderer::render(plan, target, preset, package, output, options);
}

void TransitionPreviewRenderer::render(const RenderPlan& plan, const VisualPreset& preset, const fs::path& package,
                                       std::function<void(const TransitionPreviewMovie&)> done) {
    ticket_.reset();
    // The folder is made here, not by the render: a render stopped by close()
    // can then never make it again after it was removed.
    std::error_code ec;
    // Mode 0700 keeps other users out of the folder. EEXIST is accepted in case the folder
    // appeared after the check.
    if (!fs::is_directory(directory_, ec) && ::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        if (done) done(TransitionPreviewMovie{{}, 0, "The preview folder could not be created."});
        return;
    }
    const fs::path file = directory_ / (uuidText() + ".mp4");
    MediaRequest request{"transition-preview|" + QString::fromStdString(file.string())};
    request.lane = MediaLane::preview;
    // The key holds a fresh UUID, so it does not come up again and a cached result could not be
    // reused.
    request.cache = false;
    request.openProject = true;
    ticket_ = media_.request<TransitionPreviewMovie>(
        request,
        [plan, preset, package, file](std::stop_token stop) {
            TransitionPreviewMovie movie;
            try {
                if (plan.targets.empty()) throw std::runtime_error("The preview has no format to render.");
                renderMovie(plan, plan.targets.front(), preset, package, file, stop);
                // A stop may arrive as the render finishes; throwing here sends that case through
                // the cleanup below too.
                if (stop.stop_requested()) throw CancellationError();
                movie.file = file;
                // The player's timeline runs over the whole movie.
                movie.duration = probeMedia(file, "preview.mp4").duration;
            } catch (const CancellationError&) {
                std::error_code ignored;
                fs::remove(file, ignored);
                // Cancellation is passed on to the service, while other errors become a movie
                // without a file that carries the message.
                throw;
            } catch (const std::exception& error) {
                std::error_code ignored;
                fs::remove(file, ignored);
                movie = TransitionPreviewMovie{{}, 0, QString::fromStdString(error.what())};
            }
            return movie;
        },
        std::move(done));
}

void TransitionPreviewRenderer::discard(const fs::path& movie) {
    // Deletes only what lies directly in this renderer's folder, so a path from elsewhere is
    // ignored.
    if (directory_.empty() || movie.empty() || movie.parent_path() != directory_) return;
    std::error_code ignored;
    fs::remove(movie, ignored);
}

void TransitionPreviewRenderer::close() {
    ticket_.reset();
    removeFolder(directory_);
}

}  // namespace ovenquill

#pragma once

// The movies of one Transition Studio sheet: each preview plan is rendered
// with the export's renderer and the preset's scenes, on the media-task
// service's preview lane, into a folder only this user can enter under the
// system's temporary folder. A newer render replaces the one in flight;
// closing stops it and removes the folder with every movie in it.

#include "OvenquillApp/Model/MediaTaskService.h"

#ifndef Q_MOC_RUN
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <QString>

#include <filesystem>
#include <functional>

namespace ovenquill {

// A rendered movie and its length, or why there is none.
struct TransitionPreviewMovie {
    std::filesystem::path file;
    double duration = 0;
    QString error;
};

class TransitionPreviewRenderer {
public:
    explicit TransitionPreviewRenderer(MediaTaskService& media);
    ~TransitionPreviewRenderer() { close(); }
    TransitionPreviewRenderer(const TransitionPreviewRenderer&) = delete;
    TransitionPreviewRenderer& operator=(const TransitionPreviewRenderer&) = delete;

    // "Brasswick-transition-preview-<UUID>" under the temporary folder; made
    // with the first render.
    const std::filesystem::path& directory() const { return directory_; }

    // Renders the plan's first target into a new movie; `done` gets the movie
    // or the failure on the GUI thread. A render still in flight is stopped
    // and nothing of it is delivered.
    void render(const RenderPlan& plan, const VisualPreset& preset, const std::filesystem::path& package,
                std::function<void(const TransitionPreviewMovie&)> done);
    // Stops the render in flight; nothing of it is delivered.
    void cancel() { ticket_.reset(); }
    bool isRendering() const { return ticket_.isPending(); }
    // Removes a movie this renderer made (a file directly in its folder);
    // any other path is left alone.
    void discard(const std::filesystem::path& movie);
    // Stops the render in flight and removes the folder.
    void close();

    // Renders a plan's target into `output` (blocks; throws as the renderer
    // does, CancellationError when `stop` is requested).
    static void renderMovie(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                            const std::filesystem::path& package, const std::filesystem::path& output,
                            std::stop_token stop);

private:
    MediaTaskService& media_;
    std::filesystem::path directory_;
    MediaTicket ticket_;
};

}  // namespace ovenquill

#pragma once

// Export tests: a volume with plenty of room, pack services that draw
// nothing, a filming test's project with takes chosen for export, and the
// main window over it with the included styles loaded.

#include "FilmingTestSupport.h"

#include "EventLoopWait.h"
#include "FindShown.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Cancellation.h"
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace ovenquill {

// A volume with plenty of room and write access wherever this user has it,
// except `readOnly` when it is set: a folder read-only for this user whoever
// runs the tests (root writes into any folder).
class RoomyFileSystem : public ReadinessFileSystem {
public:
    std::filesystem::path readOnly;
    bool isWritable(const std::filesystem::path& path) const override {
        return (readOnly.empty() || path != readOnly) && ReadinessFileSystem::standard().isWritable(path);
    }
    std::optional<int64_t> availableCapacity(const std::filesystem::path&) const override { return int64_t(1) << 40; }
};

// Pack services that draw nothing: each video is a few bytes written once
// `beforeRender` (which may wait on the stop token) returns, and no
// thumbnail is made.
inline PublishingPackServices standInPackServices(std::function<void(std::stop_token)> beforeRender = {}) {
    PublishingPackServices services;
    services.renderVideo = [beforeRender = std::move(beforeRender)](
                               const RenderPlan&, const RenderTarget& target, const VisualPreset&,
                               const std::filesystem::path&, const std::filesystem::path& output, std::stop_token stop,
                               const std::function<void(double)>&) {
        if (beforeRender) beforeRender(stop);
        throwIfCancelled(stop);
        writeFileAtomically(output, "video " + target.id());
    };
    services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const std::filesystem::path&,
                                const std::filesystem::path&, double, double) { return false; };
    return services;
}

class ExportTest : public FilmingTest {
protected:
    RoomyFileSystem roomy;
    std::filesystem::path chosen;  // the folder packs are exported to

    // Makes the exports folder `chosen`, on a volume with plenty of room.
    void useExportsFolder() {
        chosen = root.path() / "Exports";
        std::filesystem::create_directories(chosen);
        model->exportCheck().setFileSystem(&roomy);
    }

    // Gives the shots "Hook" and "Finished Dish" takes of `seconds`, chosen
    // on the timeline: real movies when `movies`, else a few bytes standing
    // in for one.
    void addChosenTakes(double seconds, bool movies) {
        for (const char* title : {"Hook", "Finished Dish"}) {
            const std::string path = std::string("media/originals/x/") + title + ".mov";
            if (movies) {
                recordTestMovie(package / path, static_cast<int>(seconds * 30));
            } else {
                writeBytes(package / path, "movie");
            }
            Take take = addTake(shotTitled(title).id, seconds, path);
            timeline().selectTake(take);
        }
    }
};

class PublishingWindowTest : public ExportTest {
protected:
    std::unique_ptr<MainWindow> window;

    PublishingWindowTest() {
        env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    }

    void TearDown() override {
        window.reset();
        settle();
        FilmingTest::TearDown();
    }

    // Shows the main window at the size of the review screenshots.
    void openWindow() {
        window = std::make_unique<MainWindow>(*model);
        window->resize(1280, 800);
        window->show();
    }

    static void settle() { testing::settle(); }

    template <class T = QWidget>
    T* find(const QString& name) {
        return testing::findShown<T>(*window, name);
    }
};

}  // namespace ovenquill

#pragma once

// Export tests: a volume with plenty of room, and the main window over a
// filming test's project with the included styles loaded.

#include "FilmingTestSupport.h"

#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>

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

class PublishingWindowTest : public FilmingTest {
protected:
    RoomyFileSystem roomy;
    std::unique_ptr<MainWindow> window;
    std::filesystem::path chosen;

    PublishingWindowTest() {
        env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    }

    void TearDown() override {
        window.reset();
        settle();
        FilmingTest::TearDown();
    }

    // Lets queued work (deferred deletions, single-shot timers at 0) run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    template <class T = QWidget>
    T* find(const QString& name) {
        return window->findChild<T*>(name);
    }
};

}  // namespace ovenquill

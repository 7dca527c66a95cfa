#pragma once

// What the benchmarks that run the whole studio share: a "Lemon Tart"
// package with takes for its shots, the model's environment in a run folder,
// a file manager that does nothing, and waiting on the event loop.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Platform/FileManagerService.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace ovenquill::bench {

// The starter project as the recipe "Lemon Tart" with one method section of
// `steps` and the filming plan seeded from it.
inline ProductionProject lemonTartProject(std::initializer_list<const char*> steps) {
    ProductionProject p = makeStarterProject();
    Recipe& r = p.recipe;
    r.title = "Lemon Tart";
    r.slug = "lemon-tart";
    p.identity.title = "Lemon Tart";
    InstructionSection section;
    section.id = Uuid::random();
    for (const char* text : steps) {
        InstructionStep step;
        step.id = Uuid::random();
        step.text = text;
        section.steps.push_back(step);
    }
    r.instructionSections = {section};
    p.shotPlan = ShotPlan::seeded(r);
    return p;
}

// Copies `media` into `package` at `relative` and adds to `p` a take of it,
// `seconds` long, for the shot titled `shotTitle` (throws when the plan has
// none). The take is not chosen; its digest is left as zeros.
inline void addTake(ProductionProject& p, const std::filesystem::path& package, const std::string& shotTitle,
                    const std::filesystem::path& media, const std::string& relative, double seconds) {
    namespace fs = std::filesystem;
    const Shot* shot = nullptr;
    for (const Shot& s : p.shotPlan.shots)
        if (s.title.str() == shotTitle) shot = &s;
    if (!shot) throw std::runtime_error("the plan has no shot " + shotTitle);
    fs::create_directories((package / relative).parent_path());
    fs::copy_file(media, package / relative, fs::copy_options::overwrite_existing);
    Take take;
    take.id = Uuid::random();
    take.shotID = shot->id;
    take.relativeMediaPath = relative;
    take.duration = MediaTime::fromSeconds(seconds);
    take.sha256 = std::string(64, '0');
    p.takes.push_back(take);
}

// The model's environment with its settings, installed presets and home in
// `runFolder` and the included presets from the program's resources; the
// panels and the file manager are the caller's to set.
inline StudioEnvironment runFolderEnvironment(const std::filesystem::path& runFolder) {
    StudioEnvironment env;
    env.applicationIdentifier = StudioEnvironment::standardApplicationIdentifier;
    env.settingsFile = QString::fromStdString((runFolder / "config/studio.conf").string());
    env.legacySettingsFile = QString::fromStdString((runFolder / "config/legacy.conf").string());
    env.installedPresetsFolder = runFolder / "data/Presets";
    env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    env.homeFolder = runFolder / "home";
    return env;
}

// Reveals nothing and moves nothing to the trash.
class QuietFileManager final : public FileManagerService {
public:
    void reveal(const std::filesystem::path&, RevealDone done) override { done(true); }
    void moveToTrash(const std::filesystem::path&) override {}
};

// Waits on the event loop, as the application does (sleeping until an event
// comes), until `done` or `milliseconds` have passed; returns `done()`.
inline bool waitForEvents(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // checks `done` now and then when no event comes
    wake.start(20);
    while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

}  // namespace ovenquill::bench

#pragma once

// The world the library and page benchmarks share: a temporary folder with a
// projects folder of packages, user defaults that point the model at it,
// waiting for the model's library rebuild, and a main() that runs the
// benchmarks and removes the folder afterwards.

#include "OvenquillApp/Model/StudioModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ovenquill::bench {

// A new temporary folder named after the benchmark.
inline std::filesystem::path makeBenchRoot(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("ovenquill-" + name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Where the n-th package of the projects folder goes.
inline std::filesystem::path benchPackage(const std::filesystem::path& root, int n) {
    return root / "Projects" / "Recipes" / ("recipe-" + std::to_string(n) + ".ovenquill");
}

// A model environment inside the root, with no included presets and the
// projects folder under the root.
inline StudioEnvironment benchEnvironment(const std::filesystem::path& root) {
    StudioEnvironment env;
    env.settingsFile = QString::fromStdString((root / "config" / "studio.conf").string());
    env.legacySettingsFile = QString::fromStdString((root / "config" / "legacy.conf").string());
    env.installedPresetsFolder = root / "Presets";
    env.loadIncludedPresets = [] { return std::vector<VisualPreset>{}; };
    env.homeFolder = root;
    env.panels = std::make_shared<QtPlatformPanels>(root);
    env.fileManager = std::make_shared<DesktopFileManagerService>();
    StudioSettings settings(env.settingsFile);
    settings.setString(StudioModel::projectsFolderKey, (root / "Projects").string());
    settings.sync();
    return env;
}

// Runs the event loop until the model's library rebuild has put its lists in
// place.
inline void waitForLibrary(StudioModel& model) {
    while (model.library().isRefreshingLibrary()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The end of a benchmark's main() once its world is made in `root`: runs the
// benchmarks the command line names, lets `release` drop what still uses the
// root (a model), and removes the root. Returns the exit code.
inline int runBenchmarksThenRemoveRoot(int argc, char** argv, const std::filesystem::path& root,
                                       const std::function<void()>& release = {}) {
    benchmark::Initialize(&argc, argv);
    const bool understood = !benchmark::ReportUnrecognizedArguments(argc, argv);
    if (understood) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (release) release();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return understood ? 0 : 1;
}

}  // namespace ovenquill::bench

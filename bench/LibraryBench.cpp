// The recipe library with 200 project packages in the projects folder.
//
//   Reference/LoadEveryPackage   loads every package's project.json and its
//                                published state directly: the work a full
//                                library rebuild cannot avoid when it
//                                trusts nothing it read before.
//   StudioModel/StartUp          builds the model (user defaults, presets,
//                                the library from scratch, as a job).
//   StudioModel/RefreshUnchanged rebuilds the library when nothing changed on
//                                disk.
//   StudioModel/SaveOpenProject  one save of the open project, which writes
//                                project.json and updates its library entry.
//
// Each reports the time per package ("per_package") and its ratio to the
// reference measured in the same run ("vs_reference").

#include "LibraryBenchWorld.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillExport/ExportCompletionStatus.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ovenquill;
using Clock = std::chrono::steady_clock;

// Serves both as the number of packages written and as the entry count the library checks expect,
// and it divides each time into a share per package.
constexpr int packageCount = 200;

fs::path benchRoot;
// Written by Reference_LoadEveryPackage and read by report(). It stays 0 when a filter leaves the
// reference out, and the ratio is then not reported.
double referenceSecondsPerPackage = 0;

// A recipe of typical size: a dozen ingredients, eight steps in two sections,
// the seeded shot plan.
ProductionProject typicalProject(int n) {
    // The starter project has to bring at least one instruction section, because the step loop
    // below writes into section 0.
    ProductionProject project = makeStarterProject();
    project.recipe.title = "Recipe " + std::to_string(n);
    project.identity.title = project.recipe.title;
    project.recipe.summary = Text("A weeknight dish with a crisp top and a soft middle, ready in under an hour.");
    for (int i = 0; i < 12; ++i) {
        Ingredient ingredient;
        ingredient.id = Uuid::random();
        ingredient.originalText = Text(std::to_string(i + 1) + " cups ingredient number " + std::to_string(i));
        ingredient.name = Text("ingredient number " + std::to_string(i));
        ingredient.confidence = ParseConfidence::likely;
        project.recipe.ingredients.push_back(ingredient);
    }
    InstructionSection second;
    second.id = Uuid::random();
    second.title = Text("To finish");
    for (int i = 0; i < 8; ++i) {
        InstructionStep step;
        step.id = Uuid::random();
        step.text = Text("Step " + std::to_string(i + 1) + ": stir, season and cook until golden at the edges.");
        (i < 4 ? project.recipe.instructionSections[0] : second).steps.push_back(step);
    }
    project.recipe.instructionSections.push_back(second);
    // Seeded last, since the plan is derived from the recipe as it stands at this call.
    project.shotPlan = ShotPlan::seeded(project.recipe);
    return project;
}

void makeWorld() {
    benchRoot = bench::makeBenchRoot("library-bench");
    for (int i = 0; i < packageCount; ++i) {
        fs::path package = bench::benchPackage(benchRoot, i);
        ProductionProject project = typicalProject(i);
        ProjectPackageStore::create(package, project);
        // Marks packages 0, 10, 20 and so on up to 190, so 20 of the 200 are published and the
        // state lookup meets both answers.
        if (i % 10 == 0) ExportCompletionStatus::setPublished(true, project.identity.id, package);
    }
}

StudioEnvironment benchEnvironment() { return bench::benchEnvironment(benchRoot); }

// Takes the summed seconds of all iterations. For example, 4 s over 10 iterations is 0.4 s a pass
// and 0.002 s per package; with a reference of 0.001 s, vs_reference is 2. A save is divided by
// the package count as well, so its per_package times 200 gives the time of one save.
void report(benchmark::State& state, double seconds, int64_t iterations) {
    double perPackage = seconds / static_cast<double>(iterations) / packageCount;
    state.counters["per_package"] = benchmark::Counter(perPackage);
    if (referenceSecondsPerPackage > 0) state.counters["vs_reference"] = perPackage / referenceSecondsPerPackage;
}

void Reference_LoadEveryPackage(benchmark::State& state) {
    fs::path recipes = benchRoot / "Projects" / "Recipes";
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int published = 0;
        for (const auto& item : fs::directory_iterator(recipes)) {
            ProductionProject project = ProjectPackageStore::load(item.path());
            published += ExportCompletionStatus::isPublished(project.identity.id, item.path());
        }
        benchmark::DoNotOptimize(published);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Stored before report() so that the reference compares with itself and shows a ratio of 1.
    // The library may call this function several times while it settles the iteration count; the
    // last call's value stays.
    referenceSecondsPerPackage = seconds / static_cast<double>(state.iterations()) / packageCount;
    report(state, seconds, state.iterations());
}

void StudioModel_StartUp(benchmark::State& state) {
    StudioEnvironment env = benchEnvironment();
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        StudioModel model(env);
        // The library is built as a job, so the clock must run until it has finished. The model is
        // destroyed after the time is taken, which keeps its teardown out of the counters.
        bench::waitForLibrary(model);
        if (model.library().libraryEntries().size() != packageCount) state.SkipWithError("library incomplete");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    report(state, seconds, state.iterations());
}

void StudioModel_RefreshUnchanged(benchmark::State& state) {
    StudioModel model(benchEnvironment());
    // The first full build ends before the loop, so the counters hold refreshes only.
    bench::waitForLibrary(model);
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        model.library().refreshLibrary();
        bench::waitForLibrary(model);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (model.library().libraryEntries().size() != packageCount) state.SkipWithError("library incomplete");
    report(state, seconds, state.iterations());
}

void StudioModel_SaveOpenProject(benchmark::State& state) {
    StudioModel model(benchEnvironment());
    bench::waitForLibrary(model);
    model.session().openProject(benchRoot / "Projects" / "Recipes" / "recipe-7.ovenquill");
    double seconds = 0;
    int n = 0;
    for (auto _ : state) {
        // Gives every save a new summary to write. The edit comes before the clock starts and is
        // not part of the counters.
        model.session().mutateProject(
            [&](ProductionProject& p) { p.recipe.summary = Text("Edit " + std::to_string(++n)); });
        auto start = Clock::now();
        model.session().save(false);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // An error the model holds after the loop turns the result into a failure instead of a
    // plausible time.
    if (model.errorMessage()) state.SkipWithError(model.errorMessage()->c_str());
    report(state, seconds, state.iterations());
}

}  // namespace

// Benchmarks run in the order of registration, so the reference stays first; the other three need
// its time for vs_reference.
BENCHMARK(Reference_LoadEveryPackage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StudioModel_StartUp)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StudioModel_RefreshUnchanged)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(StudioModel_SaveOpenProject)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    makeWorld();
    // Each model is local to its benchmark and gone by the time the folder is removed, so no
    // cleanup callback is passed.
    return bench::runBenchmarksThenRemoveRoot(argc, argv, benchRoot);
}

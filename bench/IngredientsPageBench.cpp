// The recipe editor's Ingredients page over a recipe of 2,000 ingredients
// (a tenth in component groups, a tenth "to taste"), drawn off screen at the
// size it has in a 1280 × 800 window.
//
//   IngredientsPage/Show       makes the page and draws it once.
//   IngredientsPage/Delete     deletes one ingredient from the middle and
//                              draws the page again.
//   IngredientsPage/Edit       saves a changed ingredient (its name and
//                              preparation) and draws the page again.
//   IngredientsPage/MoveGroup  moves an ingredient to another component group
//                              and draws the page again.
//   IngredientsPage/Duplicate  duplicates an ingredient (every row after it
//                              moves down one place) and draws the page again.
//
// Each reports the milliseconds of one run (wall time); the goals are below
// 300 ms for Show and below 50 ms for each change.

#include "LibraryBenchWorld.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ovenquill;
using Clock = std::chrono::steady_clock;

constexpr int ingredientCount = 2000;
const QSize pageSize(1056, 716);  // the workspace area of a 1280 × 800 window

fs::path benchRoot;
std::unique_ptr<StudioModel> model;

Ingredient benchIngredient(int n) {
    Ingredient i;
    i.id = Uuid::random();
    i.quantity = Rational(1 + n % 7, 1 + n % 3);
    i.unit = Text(n % 2 ? "cup" : "tbsp");
    i.name = Text("ingredient number " + std::to_string(n));
    i.originalText = Text(i.name.str());
    if (n % 4 == 0) i.preparation = Text("finely chopped");
    if (n % 10 == 0) i.group = Text("Group " + std::to_string(n % 30));
    if (n % 10 == 5) i.toTaste = true;
    return i;
}

void fillRecipe() {
    model->session().mutateProject([](ProductionProject& project) {
        project.recipe.ingredients.clear();
        for (int n = 0; n < ingredientCount; ++n) project.recipe.ingredients.push_back(benchIngredient(n));
    });
}

// Where a run's time went: the change itself (with the page's update of
// its rows), the layout the event loop does, the drawing.
struct Phases {
    double change = 0, layout = 0, drawing = 0;
    Clock::time_point mark = Clock::now();
    double lap() {
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
        return ms;
    }
};
Phases phases;

// Lets the page lay itself out and draws what is in view.
void draw(QWidget& page) {
    phases.change += phases.lap();
    QCoreApplication::processEvents();
    phases.layout += phases.lap();
    benchmark::DoNotOptimize(page.grab());
    phases.drawing += phases.lap();
}

// The same outside the timed part of a run.
void drawUntimed(QWidget& page) {
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(page.grab());
}

std::unique_ptr<RecipeIngredientsStage> showPage() {
    auto page = std::make_unique<RecipeIngredientsStage>(*model);
    page->resize(pageSize);
    page->show();
    draw(*page);
    return page;
}

const Ingredient& middle() { return model->session().project().recipe.ingredients[ingredientCount / 2]; }

void start() { phases = Phases{}; }

void finish(benchmark::State& state) {
    state.SetLabel(std::to_string(ingredientCount) + " ingredients");
    const double runs = static_cast<double>(state.iterations());
    state.counters["change_ms"] = phases.change / runs;
    state.counters["layout_ms"] = phases.layout / runs;
    state.counters["draw_ms"] = phases.drawing / runs;
}

void IngredientsPageShow(benchmark::State& state) {
    fillRecipe();
    start();
    for (auto _ : state) {
        phases.lap();
        std::unique_ptr<RecipeIngredientsStage> page = showPage();
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    finish(state);
}

// Times `change` (its round counted from 1) with the page's update and a
// drawing; `undo`, when given, puts the recipe back outside the timed part.
void timeChange(benchmark::State& state, const std::function<void(int round)>& change,
                const std::function<void()>& undo = {}) {
    fillRecipe();
    std::unique_ptr<RecipeIngredientsStage> page = showPage();
    int round = 0;
    start();
    for (auto _ : state) {
        phases.lap();
        change(++round);
        draw(*page);
        if (!undo) continue;
        state.PauseTiming();
        undo();
        drawUntimed(*page);
        state.ResumeTiming();
    }
    finish(state);
}

void IngredientsPageDelete(benchmark::State& state) {
    Ingredient gone;
    timeChange(
        state,
        [&](int) {
            gone = middle();
            model->recipeActions().removeIngredient(gone.id);
        },
        [&] {
            model->session().mutateProject([&](ProductionProject& project) {
                auto& list = project.recipe.ingredients;
                list.insert(list.begin() + ingredientCount / 2, gone);
            });
        });
}

void IngredientsPageEdit(benchmark::State& state) {
    timeChange(state, [](int round) {
        Ingredient changed = middle();
        changed.name = Text("edited ingredient " + std::to_string(round));
        changed.preparation = Text(round % 2 ? "diced" : "sliced thin");
        model->recipeActions().saveIngredient(changed);
    });
}

void IngredientsPageMoveGroup(benchmark::State& state) {
    timeChange(state, [](int round) {
        model->recipeActions().moveIngredient(middle().id, std::string(round % 2 ? "Group 10" : "Group 20"));
    });
}

void IngredientsPageDuplicate(benchmark::State& state) {
    auto list = []() -> const std::vector<Ingredient>& { return model->session().project().recipe.ingredients; };
    timeChange(
        state, [&](int) { model->recipeActions().duplicateIngredient(list()[10].id); },
        [&] { model->recipeActions().removeIngredient(list()[11].id); });
}

void registerPageBench(const char* name, void (*run)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchRoot = bench::makeBenchRoot("ingredients-bench");
    model = std::make_unique<StudioModel>(bench::benchEnvironment(benchRoot));
    registerPageBench("IngredientsPage/Show", IngredientsPageShow, 5);
    registerPageBench("IngredientsPage/Delete", IngredientsPageDelete, 10);
    registerPageBench("IngredientsPage/Edit", IngredientsPageEdit, 10);
    registerPageBench("IngredientsPage/MoveGroup", IngredientsPageMoveGroup, 10);
    registerPageBench("IngredientsPage/Duplicate", IngredientsPageDuplicate, 10);
    return bench::runBenchmarksThenRemoveRoot(argc, argv, benchRoot, [] { model.reset(); });
}

// The recipe editor's pages over a recipe whose texts are long: a step, the
// short description, the title and an ingredient's name each hold one text of
// the given script and length, as a project file may hold them. Drawn off
// screen at the size a page has in a 1280 × 800 window.
//
// Scripts: Latin words, Chinese (CJK), Arabic (right to left) and emoji
// (characters outside the Basic Multilingual Plane). Lengths, in UTF-16 code
// units: the editor's cap for a text (20,000) and a million (the texts a
// project file written elsewhere may hold).
//
//   LongText/<page>Show/<script>/<length>     makes the page and draws it.
//   LongText/<page>Type/<script>/<length>     types one character at the end
//                                             of the long text and draws (the
//                                             field refuses it while the text
//                                             is at or past its maximum).
//   LongText/<page>Delete/<script>/<length>   presses Backspace at the end of
//                                             the long text and draws.
//
// Between runs, outside the timed part, the other key puts the text back
// where the field takes it.
//
// <page> is Method (the step), Details (the short description),
// IngredientSheet (the ingredient editor sheet opened on the ingredient, its
// name) or, for Show only, Ingredients. Each reports the milliseconds of one run (wall time) and
// "cpu_ms", the GUI thread's own CPU time (what remains on a machine busy with
// other work). The goals: below 200 ms for every Show, below 50 ms for every
// keystroke.

#include "LibraryBenchWorld.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Shared/TextFields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ovenquill;

const QSize pageSize(1056, 716);  // the workspace area of a 1280 × 800 window

fs::path benchRoot;
std::unique_ptr<StudioModel> model;

qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Script {
    const char* name;
    const char* sample;  // repeated to the length asked for
};
const Script scripts[] = {
    {"Latin", "Stir the onions over a medium heat until they are soft and golden, then add the garlic. "},
    {"CJK", "把洋葱放入锅中，用中火慢慢炒至柔软金黄，然后加入蒜末和姜丝。"},
    {"Arabic", "قلّب البصل على نار متوسطة حتى يصبح طريًا وذهبيًا، ثم أضف الثوم. "},
    {"Emoji", "🍳🥚🧅🔥🍅🌶🥕🧄🍋🫒🥔🍄🧈🥛🍚🍞"},
};

// The sample repeated to `length` UTF-16 code units, never splitting a
// surrogate pair (one unit short then).
QString longText(const Script& script, int length) {
    const QString sample = QString::fromUtf8(script.sample);
    QString text;
    text.reserve(length);
    while (text.size() < length) text += sample;
    text.truncate(length);
    if (text.back().isHighSurrogate()) text.chop(1);
    return text;
}

void fillRecipe(const QString& text) {
    const Text stored(text.toStdString());
    model->session().mutateProject([&](ProductionProject& project) {
        Recipe& recipe = project.recipe;
        recipe.title = Text(text.left(200).toStdString());
        recipe.summary = stored;
        recipe.ingredients.clear();
        Ingredient ingredient;
        ingredient.id = Uuid::random();
        ingredient.name = stored;
        ingredient.originalText = stored;
        recipe.ingredients.push_back(ingredient);
        recipe.instructionSections.clear();
        InstructionSection section;
        section.id = Uuid::random();
        for (int n = 0; n < 3; ++n) {
            InstructionStep step;
            step.id = Uuid::random();
            step.text = n == 1 ? stored : Text("Serve warm.");
            section.steps.push_back(step);
        }
        recipe.instructionSections.push_back(section);
    });
}

struct Timing {
    double cpu = 0;
    qint64 mark = 0;
    void begin() { mark = threadCpuNanoseconds(); }
    void end() { cpu += static_cast<double>(threadCpuNanoseconds() - mark) / 1e6; }
};

// Lets the page lay itself out and draws what is in view.
void draw(QWidget& page) {
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(page.grab());
}

enum class Page { method, details, ingredients, ingredientSheet };

std::unique_ptr<QWidget> makePage(Page page) {
    switch (page) {
        case Page::method:
            return std::make_unique<RecipeMethodStage>(*model);
        case Page::details:
            return std::make_unique<RecipeDetailsStage>(*model);
        case Page::ingredients:
            return std::make_unique<RecipeIngredientsStage>(*model);
        case Page::ingredientSheet: {
            IngredientEditorRequest request{Uuid::random(), model->session().project().recipe.ingredients.at(0), false};
            auto sheet = std::make_unique<IngredientEditorSheet>(std::move(request), nullptr);
            sheet->setAttribute(Qt::WA_DeleteOnClose, false);
            return sheet;
        }
    }
    return nullptr;
}

std::unique_ptr<QWidget> showPage(Page kind) {
    std::unique_ptr<QWidget> page = makePage(kind);
    page->resize(pageSize);
    page->show();
    draw(*page);
    return page;
}

void discard(std::unique_ptr<QWidget>& page) {
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void finish(benchmark::State& state, const Timing& timing, const QString& text) {
    state.SetLabel(std::to_string(text.size()) + " units");
    state.counters["cpu_ms"] = timing.cpu / static_cast<double>(state.iterations());
}

void pageShow(benchmark::State& state, Page kind, const QString& text) {
    fillRecipe(text);
    Timing timing;
    for (auto _ : state) {
        timing.begin();
        std::unique_ptr<QWidget> page = showPage(kind);
        timing.end();
        state.PauseTiming();
        discard(page);
        state.ResumeTiming();
    }
    finish(state, timing, text);
}

// The field of the page that holds the long text, focused with the caret at
// its end.
QWidget* longField(QWidget& page, Page kind) {
    QApplication::setActiveWindow(&page);
    if (kind == Page::ingredientSheet) {
        auto* name = page.findChild<QLineEdit*>("ingredientEditor.name");
        if (!name) throw std::runtime_error("the sheet has no name field");
        name->setFocus(Qt::MouseFocusReason);
        name->end(false);
        draw(page);
        return name;
    }
    QPlainTextEdit* field = nullptr;
    if (kind == Page::details) {
        field = page.findChild<QPlainTextEdit*>("details.summary");
    } else {
        const auto cards = static_cast<RecipeMethodStage&>(page).cards();
        if (cards.size() > 1) field = cards[1]->textEdit();
    }
    if (!field) throw std::runtime_error("the page has no long text field");
    field->setFocus(Qt::MouseFocusReason);
    field->moveCursor(QTextCursor::End);
    draw(page);
    return field;
}

void press(QWidget* field, Qt::Key key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &down);
    QApplication::sendEvent(field, &up);
}

void typeKey(QWidget* field) { press(field, Qt::Key_X, "x"); }
void backspace(QWidget* field) { press(field, Qt::Key_Backspace, {}); }

// Times one keystroke into the long text and the drawing after it; `undo`
// puts the text back outside the timed part.
void keystroke(benchmark::State& state, Page kind, const QString& text, void (*key)(QWidget*), void (*undo)(QWidget*)) {
    fillRecipe(text);
    std::unique_ptr<QWidget> page = showPage(kind);
    QWidget* field = longField(*page, kind);
    Timing timing;
    for (auto _ : state) {
        timing.begin();
        key(field);
        draw(*page);
        timing.end();
        state.PauseTiming();
        undo(field);
        draw(*page);
        state.ResumeTiming();
    }
    finish(state, timing, text);
    discard(page);
}

void registerCase(const std::string& name, std::function<void(benchmark::State&)> run, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
}

void registerCases() {
    struct PageCase {
        const char* name;
        Page page;
        bool keystrokes;
    };
    const PageCase pages[] = {
        {"Method", Page::method, true},
        {"Details", Page::details, true},
        {"Ingredients", Page::ingredients, false},
        {"IngredientSheet", Page::ingredientSheet, true},
    };
    for (int length : {20'000, 1'000'000}) {
        for (const Script& script : scripts) {
            const QString text = longText(script, length);
            const std::string suffix = std::string("/") + script.name + "/" + std::to_string(length);
            for (const PageCase& p : pages) {
                const Page page = p.page;
                registerCase(
                    std::string("LongText/") + p.name + "Show" + suffix,
                    [page, text](benchmark::State& state) { pageShow(state, page, text); }, 3);
                if (!p.keystrokes) continue;
                registerCase(
                    std::string("LongText/") + p.name + "Type" + suffix,
                    [page, text](benchmark::State& state) { keystroke(state, page, text, typeKey, backspace); }, 5);
                registerCase(
                    std::string("LongText/") + p.name + "Delete" + suffix,
                    [page, text](benchmark::State& state) { keystroke(state, page, text, backspace, typeKey); }, 5);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchRoot = bench::makeBenchRoot("long-text-bench");
    model = std::make_unique<StudioModel>(bench::benchEnvironment(benchRoot));
    model->session().createProject("Long texts", benchRoot / "Projects");
    registerCases();
    return bench::runBenchmarksThenRemoveRoot(argc, argv, benchRoot, [] { model.reset(); });
}

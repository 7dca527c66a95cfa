// The Recipe Library page over 200 project packages, each with a 4000 × 3000
// finished-dish photo, drawn off screen at the size it has in a 1280 × 800
// window.
//
//   Reference/DecodeEveryPhotoFullSize  decodes every photo at full size, one
//                                       after another: what a page that draws
//                                       each card from its full picture pays.
//   Workspace/FirstPaintCold            builds the page (library rebuilt,
//                                       200 cards made) and paints it once,
//                                       with empty picture and package caches.
//   Workspace/FirstPaintWarm            the same with both caches warm.
//   Workspace/VisiblePhotosCold         first paint plus the decoding of the
//                                       photos of the cards in view, until
//                                       they are drawn.
//
// Each page benchmark reports "vs_reference" (its time over the reference's,
// measured in the same run; the goal for first paint is below 0.10) and the
// process's resident memory after it ("rss_mib").

#include "LibraryBenchWorld.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Library/CardArtworkCache.h"
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/RecipeLibraryWorkspace.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace ovenquill;
using Clock = std::chrono::steady_clock;

constexpr int packageCount = 200;
const QSize photoSize(4000, 3000);
const QSize windowArea(1056, 716);  // the workspace area of a 1280 × 800 window

fs::path benchRoot;
std::vector<fs::path> photoFiles;
double referenceSeconds = 0;

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One camera-like JPEG, its bytes written to every package under its own name.
QByteArray photoBytes() {
    QImage image(photoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, photoSize.width(), photoSize.height());
    gradient.setColorAt(0, QColor(210, 120, 40));
    gradient.setColorAt(1, QColor(60, 30, 20));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint((i * 997) % photoSize.width(), (i * 613) % photoSize.height()), 40 + i % 90,
                            30 + i % 70);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 88);
    return bytes;
}

void makeWorld() {
    benchRoot = bench::makeBenchRoot("library-workspace-bench");
    QByteArray photo = photoBytes();
    for (int i = 0; i < packageCount; ++i) {
        fs::path package = bench::benchPackage(benchRoot, i);
        ProductionProject project = makeStarterProject();
        project.recipe.title = "Recipe " + std::to_string(i);
        project.identity.title = project.recipe.title;
        std::string relative = "media/recipe-images/hero-" + std::to_string(i) + ".jpg";
        project.recipe.featuredImage = RecipeImageAsset(Text(relative), 0.5, 0.4, 1.2);
        ProjectPackageStore::create(package, project);
        fs::create_directories(package / "media" / "recipe-images");
        std::ofstream(package / relative, std::ios::binary).write(photo.constData(), photo.size());
        photoFiles.push_back(package / relative);
    }
}

StudioEnvironment benchEnvironment() { return bench::benchEnvironment(benchRoot); }

void report(benchmark::State& state, double seconds) {
    double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["seconds"] = perRun;
    if (referenceSeconds > 0) state.counters["vs_reference"] = perRun / referenceSeconds;
    state.counters["rss_mib"] = residentMiB();
}

void Reference_DecodeEveryPhotoFullSize(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const fs::path& file : photoFiles) {
            QImageReader reader(QString::fromStdString(file.string()));
            QImage image = reader.read();
            if (image.size() != photoSize) state.SkipWithError("a photo did not decode");
            benchmark::DoNotOptimize(image.constBits());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    referenceSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["seconds"] = referenceSeconds;
    state.counters["rss_mib"] = residentMiB();
}

// Builds the page at the window's size and paints it once.
std::unique_ptr<RecipeLibraryWorkspace> firstPaint(StudioModel& model) {
    // The library is rebuilt on a worker; the first paint that counts shows its cards.
    bench::waitForLibrary(model);
    auto page = std::make_unique<RecipeLibraryWorkspace>(model, QString());
    page->resize(windowArea);
    page->show();
    page->grab();
    return page;
}

// A new model (with its own, empty picture cache), made outside the timing.
std::unique_ptr<StudioModel> coldModel(benchmark::State& state, const StudioEnvironment& env) {
    state.PauseTiming();
    auto model = std::make_unique<StudioModel>(env);
    state.ResumeTiming();
    return model;
}

// Drops the page and lets its pending decodes end, outside the timing.
void dropPage(benchmark::State& state, StudioModel& model, std::unique_ptr<RecipeLibraryWorkspace>& page) {
    state.PauseTiming();
    page.reset();
    model.media().waitForIdle();
    state.ResumeTiming();
}

bool visiblePhotosShown(RecipeLibraryWorkspace& page) {
    QRect viewport(QPoint(0, 0), windowArea);
    for (RecipeLibraryCard* card : page.activeCards()) {
        QRect area(card->artwork()->mapTo(&page, QPoint(0, 0)), card->artwork()->size());
        if (area.intersects(viewport) && !card->artwork()->showsPhoto()) return false;
    }
    return true;
}

void Workspace_FirstPaintCold(benchmark::State& state) {
    StudioEnvironment env = benchEnvironment();
    double seconds = 0;
    for (auto _ : state) {
        auto model = coldModel(state, env);
        auto start = Clock::now();
        auto page = firstPaint(*model);  // the library is rebuilt here; its package cache is new
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (page->activeCards().size() != packageCount) {
            state.SkipWithError("library incomplete");
            break;
        }
        dropPage(state, *model, page);
    }
    report(state, seconds);
}

void Workspace_FirstPaintWarm(benchmark::State& state) {
    StudioModel model(benchEnvironment());
    {
        auto page = firstPaint(model);
        model.media().waitForIdle();
        QCoreApplication::processEvents();
    }
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto page = firstPaint(model);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!visiblePhotosShown(*page)) {
            state.SkipWithError("warm cache missed");
            break;
        }
    }
    report(state, seconds);
}

void Workspace_VisiblePhotosCold(benchmark::State& state) {
    StudioEnvironment env = benchEnvironment();
    double seconds = 0;
    std::size_t decoded = 0;
    for (auto _ : state) {
        auto model = coldModel(state, env);
        auto start = Clock::now();
        auto page = firstPaint(*model);
        while (!visiblePhotosShown(*page)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        page->grab();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        dropPage(state, *model, page);
        decoded += model->media().runCount();
    }
    report(state, seconds);
    state.counters["decoded"] = static_cast<double>(decoded);
}

}  // namespace

BENCHMARK(Reference_DecodeEveryPhotoFullSize)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Workspace_FirstPaintCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Workspace_FirstPaintWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Workspace_VisiblePhotosCold)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    makeWorld();
    return bench::runBenchmarksThenRemoveRoot(argc, argv, benchRoot);
}

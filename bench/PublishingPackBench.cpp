// The whole publishing pack of a 60 s project in all four formats (videos
// with the included preset "Editorial Light" drawn, thumbnails, documents,
// hashes and the manifest), against rendering the 9:16 video alone in the
// same run. Prints both times and their ratio (aim: at most 2.5), the CPU
// time of all threads of each (the pack renders its formats side by side, so
// its time depends on the cores other programs leave idle), and the peak
// resident memory of each (aim for the pack: at most 1 GiB), each case run
// in a child process of its own so that its peak is its own.
//
// The same pack once more with a preset whose six artwork slots all name one
// 8000 × 5000 PNG (within every limit of preset artwork): its peak beside the
// pack's without artwork, and their ratio (aim: at most 1.2).
//
// The same pack with the included creator layout "Warm Table" (aim: at most
// 1 GiB), and with that layout carrying image layers at the layout's limits:
// 78 layers, each showing a picture of its own of 8192 × 2441 pixels (just
// under 20 megapixels), in the two scenes the pack shows, all the pictures
// together within the 64 MB the layout may embed. Prints both peaks and
// times and their ratios (aim: at most 1.2 for the peak and 1.3 for the
// time).
//
// The media (three 20 s 1080p takes with sound) are made with the ffmpeg
// command line before any timer starts, in a temporary folder removed at the
// end, or once in the folder OVENQUILL_BENCH_MEDIA names and reused later.

#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/CreativeLayoutValidator.h"
#include "OvenquillPresets/IncludedPresets.h"

#include "BenchCommand.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <png.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;

fs::path folder;
bool keepMedia = false;
bench::CaseResult oneAspect;  // wall and CPU seconds (all threads), peak MiB
bench::CaseResult wholePack;
bench::CaseResult withArtwork;
bench::CaseResult creatorPack;
bench::CaseResult creatorWithImages;
int appArgc = 1;
char appName[] = "PublishingPackBench";
char* appArgv[] = {appName, nullptr};

// Runs one case in a child process with a GUI application of its own
// (preset text needs one; no display is needed).
bench::CaseResult measure(benchmark::State& state, const std::function<void(bench::CaseClock&)>& work) {
    const bench::CaseResult result = bench::runInChild([&](bench::CaseClock& clock) {
        QGuiApplication app(appArgc, appArgv);
        work(clock);
    });
    state.SetIterationTime(result.wall);
    state.counters["peak MiB"] = result.peakMiB;
    return result;
}

void makeMedia() {
    if (!folder.empty()) return;
    if (const char* kept = std::getenv("OVENQUILL_BENCH_MEDIA")) {
        folder = fs::path(kept) / "pack";
        keepMedia = true;
        if (fs::exists(folder / "media/takes/take-3.mov")) return;
    } else {
        folder = fs::temp_directory_path() / ("ovenquill-pack-bench-" + std::to_string(::getpid()));
    }
    fs::create_directories(folder / "media/takes");
    bench::makeThreeTakes(folder / "media/takes", 20);
}

ProductionProject project() {
    ProductionProject p;
    p.identity.id = Uuid::random();
    Recipe& r = p.recipe;
    r.title = "Lemon Tart";
    r.slug = "lemon-tart";
    r.summary = Text("Bright and tangy.");
    Ingredient flour;
    flour.id = Uuid::random();
    flour.originalText = "200 g flour";
    flour.name = "flour";
    r.ingredients = {flour};
    InstructionSection section;
    section.id = Uuid::random();
    p.shotPlan.shots.clear();
    for (int i = 0; i < 3; ++i) {
        InstructionStep step;
        step.id = Uuid::random();
        step.text = "Step " + std::to_string(i + 1) + " of the tart.";
        section.steps.push_back(step);
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = ShotPurpose::instruction;
        shot.title = "Step " + std::to_string(i + 1);
        shot.prompt = "Film it.";
        shot.instructionStepID = step.id;
        p.shotPlan.shots.push_back(shot);
        Take take;
        take.id = Uuid::random();
        take.shotID = shot.id;
        take.relativeMediaPath = "media/takes/take-" + std::to_string(i + 1) + ".mov";
        take.duration = MediaTime::fromSeconds(20);
        p.takes.push_back(take);
        EditDecision d;
        d.id = Uuid::random();
        d.shotID = shot.id;
        d.selectedTakeID = take.id;
        d.trimIn = MediaTime::fromSeconds(0);
        d.trimOut = MediaTime::fromSeconds(i == 0 ? 17 : 20);  // with 3 s of intro: 60 s in all
        p.editDecisions.push_back(d);
    }
    r.instructionSections = {section};
    p.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::portrait4x5, VideoAspect::square1x1,
                                     VideoAspect::landscape16x9};
    p.exportSettings.videoBitrate = 12'000'000;
    return p;
}

const VisualPreset& preset() {
    static const VisualPreset p = [] {
        VisualPreset editorial = IncludedPresets::load().front();
        editorial.introDuration = 3;
        editorial.outroDuration = 0;
        return editorial;
    }();
    return p;
}

// An 8000 × 5000 PNG of soft bands and tiles, written row by row, under
// `root`/art, once.
void makeLargeArtwork(const fs::path& root) {
    const fs::path file = root / "art/large.png";
    if (fs::exists(file)) return;
    fs::create_directories(file.parent_path());
    constexpr int width = 8000, height = 5000;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write the artwork");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool tile = ((x / 250) + (y / 250)) % 2 == 0;
            row[4 * x] = static_cast<png_byte>(tile ? 230 : 60 + y / 40);
            row[4 * x + 1] = static_cast<png_byte>(tile ? 200 : 90);
            row[4 * x + 2] = static_cast<png_byte>(tile ? 150 : 40 + x / 64);
            row[4 * x + 3] = static_cast<png_byte>(tile ? 255 : 200);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// The included creator layout, with the same intro and no outro.
const VisualPreset& creatorPreset() {
    static const VisualPreset p = [] {
        for (const VisualPreset& included : IncludedPresets::load()) {
            if (!included.creativeLayout) continue;
            VisualPreset creator = included;
            creator.introDuration = 3;
            creator.outroDuration = 0;
            return creator;
        }
        throw std::runtime_error("no included creator layout");
    }();
    return p;
}

constexpr int layoutArtworkCount = 78;
constexpr int layoutArtworkWidth = 8192, layoutArtworkHeight = 2441;  // 19,996,672 pixels

// Picture `index` of the layout's artwork: bands and tiles of its own
// colours, compressed to well under 64 MB ÷ 78. Written under `root`/layout
// row by row, once.
fs::path layoutArtwork(const fs::path& root, int index) {
    const fs::path file = root / ("layout/art-" + std::to_string(index) + ".png");
    if (fs::exists(file)) return file;
    fs::create_directories(file.parent_path());
    const fs::path partial = file.string() + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write the layout artwork");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, layoutArtworkWidth, layoutArtworkHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(layoutArtworkWidth) * 4);
    const int tile = 160 + 24 * (index % 9);
    for (int y = 0; y < layoutArtworkHeight; ++y) {
        for (int x = 0; x < layoutArtworkWidth; ++x) {
            const bool on = ((x / tile) + (y / tile)) % 2 == 0;
            row[4 * x] = static_cast<png_byte>(on ? 40 + 2 * index : 220 - y / 16);
            row[4 * x + 1] = static_cast<png_byte>(on ? 200 - index : 90 + index);
            row[4 * x + 2] = static_cast<png_byte>(on ? 120 : x / 40);
            row[4 * x + 3] = static_cast<png_byte>(on ? 255 : 180);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    fs::rename(partial, file);
    return file;
}

// The creator layout with the 78 pictures as image layers: half in the
// opening scene and half in the method scene (the two the pack shows), just
// above each scene's background, the first of each half over the whole
// canvas and the others as tiles, by turns covering, contained and
// nine-sliced. Refused unless the layout validates.
VisualPreset creatorPresetWithImages(const fs::path& root) {
    VisualPreset preset = creatorPreset();
    CreativePresetDocument& layout = *preset.creativeLayout;
    layout.embeddedAssets = EmbeddedAssetMap();
    const char* modes[] = {"cover", "contain", "nineSlice"};
    int placed[2] = {0, 0};
    for (int i = 0; i < layoutArtworkCount; ++i) {
        std::ifstream in(layoutArtwork(root, i), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        AssetProvenance asset(Text("Artwork " + std::to_string(i)), Text("Bench"),
                              *Url::parse("https://example.com/art/" + std::to_string(i)), Text("CC0-1.0"));
        asset.redistributionReview = RedistributionReview::approved;
        (*layout.embeddedAssets)[asset.id.toString()] = std::move(bytes);
        const int half = i % 2;
        const SceneRole role = half == 0 ? SceneRole::opening : SceneRole::method;
        DesignLayer layer(Text("Picture " + std::to_string(i)), LayerKind::image, Text(""));
        layer.assetID = asset.id;
        const int n = placed[half]++;
        if (n == 0) {
            layer.x = layer.y = 0.5;
            layer.width = layer.height = 1;
            layer.opacity = 0.6;
        } else {
            layer.x = 0.1 + 0.16 * ((n - 1) % 6);
            layer.y = 0.08 + 0.14 * ((n - 1) / 6 % 7);
            layer.width = 0.14;
            layer.height = 0.1;
        }
        layer.imageResizing = Text(modes[n % 3]);
        layer.formatLayouts = FormatLayoutMap();
        for (CanvasFormat f : enumCases<CanvasFormat>())
            (*layer.formatLayouts)[std::string(enumString(f))] = LayerFormatLayout::of(layer);
        for (DesignScene& scene : layout.scenes) {
            if (scene.role != role) continue;
            scene.layers.insert(scene.layers.begin() + 1 + n, layer);
        }
        layout.assets.push_back(std::move(asset));
    }
    if (const auto issues = CreativeLayoutValidator::validate(layout); !issues.empty())
        throw std::runtime_error("the bench layout does not validate: " + issues.front().message.str());
    return preset;
}

void BM_OneAspect(benchmark::State& state) {
    makeMedia();
    const fs::path output = folder / "one-aspect.mp4";
    for (auto _ : state) {
        oneAspect = measure(state, [&](bench::CaseClock& clock) {
            ProductionProject p = project();
            const RenderPlan plan = RenderPlanner::makePlan(p, preset());
            RenderOptions options;
            options.scenes = PresetOverlay::sceneHooks();
            clock.start();
            AspectVideoRenderer::render(plan, plan.targets.front(), preset(), folder, output, options);
        });
    }
    fs::remove(output);
}

void BM_WholePack(benchmark::State& state) {
    makeMedia();
    const fs::path destination = folder / "out" / "lemon-tart-publishing-pack";
    for (auto _ : state) {
        fs::remove_all(destination);
        wholePack = measure(state, [&](bench::CaseClock& clock) {
            const ProductionProject p = project();
            preset();
            clock.start();
            PublishingPackExporter::exportPack(p, preset(), folder, destination);
        });
    }
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "exports");
    fs::remove(folder / ".brasswick-publication.json");
    std::printf("load average (1 min) at the end: %.1f\n", bench::loadAverage());
    if (oneAspect.wall > 0) {
        std::printf("whole pack (4 formats) %.1f s, one 9:16 video %.1f s: ratio %.2f (aim: at most 2.5)\n",
                    wholePack.wall, oneAspect.wall, wholePack.wall / oneAspect.wall);
        std::printf("CPU time of all threads: whole pack %.1f s, one 9:16 video %.1f s\n", wholePack.cpu,
                    oneAspect.cpu);
    }
    std::printf("peak memory: whole pack %.0f MiB (aim: at most 1024), one 9:16 video %.0f MiB\n", wholePack.peakMiB,
                oneAspect.peakMiB);
}

void BM_WholePackWithArtwork(benchmark::State& state) {
    makeMedia();
    makeLargeArtwork(folder);
    std::printf("artwork: 8000 x 5000 PNG of %.0f KB\n",
                static_cast<double>(fs::file_size(folder / "art/large.png")) / 1024.0);
    const fs::path destination = folder / "out" / "lemon-tart-publishing-pack";
    for (auto _ : state) {
        fs::remove_all(destination);
        withArtwork = measure(state, [&](bench::CaseClock& clock) {
            setenv(presetAssetRootVariable, folder.c_str(), 1);
            const ProductionProject p = project();
            VisualPreset artful = preset();
            PresetBranding& b = *artful.branding;
            for (auto* slot : {&b.logoAsset, &b.splashBackgroundAsset, &b.frameOverlayAsset, &b.ornamentalDividerAsset,
                               &b.stepMedallionAsset, &b.lowerThirdPanelAsset})
                *slot = Text("art/large.png");
            clock.start();
            PublishingPackExporter::exportPack(p, artful, folder, destination);
        });
    }
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "exports");
    fs::remove(folder / ".brasswick-publication.json");
    if (wholePack.peakMiB > 0)
        std::printf(
            "peak memory: whole pack with one 8000 x 5000 picture in every artwork slot %.0f MiB, without "
            "artwork %.0f MiB: ratio %.2f (aim: at most 1.2); time %.1f s against %.1f s\n",
            withArtwork.peakMiB, wholePack.peakMiB, withArtwork.peakMiB / wholePack.peakMiB, withArtwork.wall,
            wholePack.wall);
}

void exportCreatorPack(benchmark::State& state, bench::CaseResult& result, bool images) {
    makeMedia();
    const fs::path destination = folder / "out" / "lemon-tart-publishing-pack";
    for (auto _ : state) {
        fs::remove_all(destination);
        result = measure(state, [&](bench::CaseClock& clock) {
            const ProductionProject p = project();
            const VisualPreset preset = images ? creatorPresetWithImages(folder) : creatorPreset();
            clock.start();
            PublishingPackExporter::exportPack(p, preset, folder, destination);
        });
    }
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "exports");
    fs::remove(folder / ".brasswick-publication.json");
}

void BM_CreatorPack(benchmark::State& state) {
    exportCreatorPack(state, creatorPack, false);
    std::printf(
        "peak memory: creator pack (4 formats) %.0f MiB (aim: at most 1024); time %.1f s, CPU time of all "
        "threads %.1f s\n",
        creatorPack.peakMiB, creatorPack.wall, creatorPack.cpu);
}

void BM_CreatorPackWithImages(benchmark::State& state) {
    // The pictures are written before any case is measured.
    makeMedia();
    for (int i = 0; i < layoutArtworkCount; ++i) layoutArtwork(folder, i);
    exportCreatorPack(state, creatorWithImages, true);
    std::printf(
        "peak memory: creator pack with %d image layers of 20 MP %.0f MiB (aim: at most 1024); CPU time of all "
        "threads %.1f s\n",
        layoutArtworkCount, creatorWithImages.peakMiB, creatorWithImages.cpu);
    if (creatorPack.peakMiB > 0 && creatorPack.wall > 0)
        std::printf(
            "creator pack with images against without: peak %.0f against %.0f MiB, ratio %.2f (aim: at most 1.2); "
            "time %.1f against %.1f s, ratio %.2f (aim: at most 1.3)\n",
            creatorWithImages.peakMiB, creatorPack.peakMiB, creatorWithImages.peakMiB / creatorPack.peakMiB,
            creatorWithImages.wall, creatorPack.wall, creatorWithImages.wall / creatorPack.wall);
}

BENCHMARK(BM_OneAspect)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_WholePack)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_WholePackWithArtwork)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_CreatorPack)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_CreatorPackWithImages)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    bench::runBenchmarksOffscreen(argc, argv);
    if (!keepMedia && !folder.empty()) fs::remove_all(folder);
    return 0;
}

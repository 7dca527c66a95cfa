// Renders a 60 s 9:16 video (1080 × 1920, 12 Mb/s) from three 1080p takes
// (trims, a reframe, a crossfade, one looped music track under the camera
// sound) with AspectVideoRenderer and, in the same run, has the ffmpeg command
// line do the same job with the same encoder settings (the command is printed).
// Also encodes the same number of already-composed frames alone. Prints each
// wall-clock and CPU time, the peak resident memory of each case, and the
// ratios ours / ffmpeg (aim: at most 0.7) and ours / encoding alone (aim: at
// most 1.05 wall); the render's peak aims at 400 MiB at most.
//
// The same render varies by a tenth from one run to the next on a shared
// machine, more than the aims allow for. So these three cases run in rounds
// (OVENQUILL_BENCH_ROUNDS, 3 unless set), one of each after the other; each
// ratio is the median of the rounds' ratios, with every round's printed, and
// each time the median of its runs; a peak is the highest of its runs.
//
// Every case of ours runs in a child process of its own, so that its peak
// memory is its own (the peak of the ffmpeg command is that of its process).
//
// The media (three 25 s takes and a music file) are made with ffmpeg before
// any timer starts. They go into a temporary folder that is removed at the
// end, unless the environment variable OVENQUILL_BENCH_MEDIA names a folder:
// then they are made there once and reused by later runs.
//
// Two more runs render the same edit with the included preset "Editorial
// Light" (footer band, step captions, a 3 s intro and outro slide): once
// footage only and once with the preset drawn into the video; the ratio of
// the two is printed (aim: at most 1.15).
//
// "RenderBenchmark --benchmark_filter=Ours|TenMinutes" also renders a
// 10-minute video and prints its peak memory against the 60 s render's (aim:
// within 10 %).

#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/VideoRenderer.h"

#include "BenchCommand.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;

constexpr int width = 1080;
constexpr int height = 1920;
constexpr int64_t bitrate = 12'000'000;

fs::path folder;
// Each case's figures, one per run.
std::map<std::string, std::vector<double>> seconds;     // wall clock
std::map<std::string, std::vector<double>> cpuSeconds;  // user + system, all threads
std::map<std::string, std::vector<double>> peakMiB;     // peak resident memory of the case's process

using bench::median;

double highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
int appArgc = 1;
char appName[] = "RenderBenchmark";
char* appArgv[] = {appName, nullptr};

// Runs one case of ours in a child process with a GUI application of its
// own (preset text needs one; no display is needed), and keeps its figures
// under `name`.
void measure(benchmark::State& state, const std::string& name, const std::function<void(bench::CaseClock&)>& work) {
    const bench::CaseResult result = bench::runInChild([&](bench::CaseClock& clock) {
        QGuiApplication app(appArgc, appArgv);
        clock.start();
        work(clock);
    });
    seconds[name].push_back(result.wall);
    cpuSeconds[name].push_back(result.cpu);
    peakMiB[name].push_back(result.peakMiB);
    state.SetIterationTime(result.wall);
    state.counters["peak MiB"] = result.peakMiB;
}

// The command as it would be typed into a shell.
std::string commandLine(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) {
        if (!out.empty()) out += ' ';
        if (a.find_first_of(" '\"[];:,=()*$") == std::string::npos) {
            out += a;
            continue;
        }
        out += '\'';
        for (char c : a) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        out += '\'';
    }
    return out;
}

using bench::runCommand;

// Three 25 s 1080p takes with sound, and a 30 s music file.
bool keepMedia = false;

void makeMedia() {
    if (!folder.empty()) return;
    // OVENQUILL_BENCH_MEDIA names a folder to make the media in once and keep.
    if (const char* kept = std::getenv("OVENQUILL_BENCH_MEDIA")) {
        folder = kept;
        keepMedia = true;
        if (fs::exists(folder / "media/audio/music.m4a")) return;
    } else {
        folder = fs::temp_directory_path() / ("ovenquill-render-bench-" + std::to_string(::getpid()));
    }
    fs::create_directories(folder / "media/originals");
    fs::create_directories(folder / "media/audio");
    const char* patterns[] = {"testsrc2=size=1920x1080:rate=30", "testsrc=size=1920x1080:rate=30,hue=H=t",
                              "life=size=1920x1080:rate=30:mold=10:ratio=0.1:death_color=#C83232:life_color=#20A040"};
    for (int i = 0; i < 3; ++i) {
        runCommand(
            {"ffmpeg",  "-v",        "error",
             "-y",      "-f",        "lavfi",
             "-i",      patterns[i], "-f",
             "lavfi",   "-i",        "sine=frequency=" + std::to_string(300 + 100 * i) + ":sample_rate=48000",
             "-t",      "25",        "-c:v",
             "libx264", "-preset",   "veryfast",
             "-b:v",    "16M",       "-pix_fmt",
             "yuv420p", "-c:a",      "aac",
             "-ac",     "2",         (folder / ("media/originals/take-" + std::to_string(i + 1) + ".mov")).string()});
    }
    runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000", "-t", "30",
                "-c:a", "aac", "-ac", "2", (folder / "media/audio/music.m4a").string()});
}

RenderClip clip(const std::string& take, double in, double out) {
    RenderClip c;
    c.id = Uuid::random();
    c.shotID = Uuid::random();
    c.takeID = Uuid::random();
    c.relativeMediaPath = "media/originals/" + take;
    c.trimIn = MediaTime::fromSeconds(in);
    c.trimOut = MediaTime::fromSeconds(out);
    c.title = "Shot";
    c.purpose = ShotPurpose::instruction;
    c.captionText = "Stir.";
    return c;
}

// Clips A 2–22 s, B 1–21 s reframed (zoom 1.2, offset 0.5), C 3–23 s with a
// 0.5 s crossfade into it; `repeat` times over; looped music at 0.3.
RenderPlan makeBenchPlan(int repeat) {
    RenderPlan plan;
    plan.projectID = Uuid::random();
    plan.recipeTitle = "Bench";
    plan.recipeSlug = "bench";
    plan.introTitle = "BENCH";
    plan.outroTitle = "Bench";
    plan.presetID = "com.example.bench";
    plan.presetVersion = "1";
    for (int r = 0; r < repeat; ++r) {
        plan.clips.push_back(clip("take-1.mov", 2, 22));
        RenderClip b = clip("take-2.mov", 1, 21);
        b.aspectReframes = std::vector<AspectReframe>{{VideoAspect::vertical9x16, 1.2, 0.5, 0, 0.0}};
        plan.clips.push_back(b);
        RenderClip c = clip("take-3.mov", 3, 23);
        c.transitionStyle = VideoTransitionStyle::softDissolve;
        c.transitionDuration = 0.5;
        plan.clips.push_back(c);
    }
    RenderAudioTrack music;
    music.id = Uuid::random();
    music.role = ProjectAudioRole::music;
    music.relativePath = "media/audio/music.m4a";
    music.startTime = MediaTime(0, 600);
    music.volume = 0.3;
    music.loopToFit = true;
    music.trimIn = MediaTime(0, 600);
    music.trimOut = MediaTime::fromSeconds(30);
    plan.audioTracks.push_back(music);
    return plan;
}

VisualPreset benchPreset() {
    std::vector<AspectLayout> layouts;
    for (VideoAspect aspect : enumCases<VideoAspect>()) layouts.push_back({aspect, 0.06, 0.05, 0.8, 0.1});
    VisualPreset preset(2, "com.example.bench", "1", "Bench", "", {"#000000", "#FFFFFF", "#FF0000", "#888888"},
                        {"DejaVu Sans", "DejaVu Sans", 700, 400}, std::nullopt, layouts, PresetTransition::cut, 0.4, 0,
                        0, "");
    preset.creativeLayout = CreativePresetDocument();
    return preset;
}

RenderOptions fullFrame() {
    RenderOptions options;
    options.scenes.sceneVideoRect = [](const CreativePresetDocument&, const RenderClip&, QSizeF size) {
        return std::optional<QRectF>(QRectF(QPointF(0, 0), size));
    };
    return options;
}

void renderOurs(int repeat, const std::string& name) {
    RenderPlan plan = makeBenchPlan(repeat);
    AspectVideoRenderer::render(plan, RenderTarget{VideoAspect::vertical9x16, width, height, bitrate}, benchPreset(),
                                folder, folder / name, fullFrame());
}

void BM_Ours(benchmark::State& state) {
    makeMedia();
    for (auto _ : state) measure(state, "ours", [](bench::CaseClock&) { renderOurs(1, "ours.mp4"); });
}

// The same edit as one ffmpeg filter graph, with the encoder settings of Mp4Encoder.
void BM_Ffmpeg(benchmark::State& state) {
    makeMedia();
    auto fill = [](int input, double in, double out, double zoom, double offset) {
        const int w = static_cast<int>(std::lround(1920.0 / 1080.0 * height * zoom / 2)) * 2;
        const int h = static_cast<int>(std::lround(height * zoom / 2)) * 2;
        const std::string x = "(iw-" + std::to_string(width) + ")/2*(1+" + std::to_string(offset) + ")";
        return "[" + std::to_string(input) + ":v]trim=start=" + std::to_string(in) + ":end=" + std::to_string(out) +
               ",setpts=PTS-STARTPTS,scale=" + std::to_string(w) + ":" + std::to_string(h) +
               ",crop=" + std::to_string(width) + ":" + std::to_string(height) + ":" + x + ":(ih-" +
               std::to_string(height) + ")/2,setsar=1[v" + std::to_string(input) + "];" + "[" + std::to_string(input) +
               ":a]atrim=start=" + std::to_string(in) + ":end=" + std::to_string(out) + ",asetpts=PTS-STARTPTS[a" +
               std::to_string(input) + "];";
    };
    std::string graph = fill(0, 2, 22, 1.0, 0.0) + fill(1, 1, 21, 1.2, 0.5) + fill(2, 3, 23, 1.0, 0.0) +
                        "[v1][v2]xfade=transition=fade:duration=0.5:offset=19.5[v12];"
                        "[v0][v12]concat=n=2:v=1:a=0[v];"
                        "[a0][a1][a2]concat=n=3:v=0:a=1[cam];"
                        "[3:a]volume=0.3[music];[cam][music]amix=inputs=2:duration=first[a]";
    const std::vector<std::string> command = {"ffmpeg",
                                              "-v",
                                              "error",
                                              "-y",
                                              "-i",
                                              (folder / "media/originals/take-1.mov").string(),
                                              "-i",
                                              (folder / "media/originals/take-2.mov").string(),
                                              "-i",
                                              (folder / "media/originals/take-3.mov").string(),
                                              "-stream_loop",
                                              "-1",
                                              "-i",
                                              (folder / "media/audio/music.m4a").string(),
                                              "-filter_complex",
                                              graph,
                                              "-map",
                                              "[v]",
                                              "-map",
                                              "[a]",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              Mp4Encoder::x264Preset,
                                              "-profile:v",
                                              "high",
                                              "-threads",
                                              std::to_string(Mp4Encoder::threadsFor(1)),
                                              "-rc-lookahead",
                                              std::to_string(Mp4Encoder::x264Lookahead),
                                              "-x264-params",
                                              Mp4Encoder::x264Params,
                                              "-b:v",
                                              std::to_string(bitrate),
                                              "-maxrate",
                                              std::to_string(bitrate * 2),
                                              "-bufsize",
                                              std::to_string(bitrate * 2),
                                              "-g",
                                              "60",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-color_primaries",
                                              "bt709",
                                              "-color_trc",
                                              "bt709",
                                              "-colorspace",
                                              "bt709",
                                              "-r",
                                              "30",
                                              "-c:a",
                                              "aac",
                                              "-b:a",
                                              "192k",
                                              "-ar",
                                              "48000",
                                              "-ac",
                                              "2",
                                              "-movflags",
                                              "+faststart",
                                              (folder / "ffmpeg.mp4").string()};
    static bool printed = false;
    if (!printed) std::printf("ffmpeg command of the same job:\n%s\n", commandLine(command).c_str());
    printed = true;
    for (auto _ : state) {
        const bench::CommandTimes times = runCommand(command);
        seconds["ffmpeg"].push_back(times.wall);
        cpuSeconds["ffmpeg"].push_back(times.cpu);
        peakMiB["ffmpeg"].push_back(times.peakMiB);
        state.SetIterationTime(times.wall);
    }
}

// 1800 frames already decoded and composed (180 distinct ones from the three
// clips, cycled) through the same encoder, with the same sound.
void encodeOnly(bench::CaseClock& clock);

void BM_EncodeOnly(benchmark::State& state) {
    makeMedia();
    for (auto _ : state) measure(state, "encode", encodeOnly);
}

void encodeOnly(bench::CaseClock& clock) {
    // 60 frames of each clip of the edit, placed as the render places them.
    std::vector<ffmpeg::FramePtr> frames;
    {
        RenderPlan plan = makeBenchPlan(1);
        RenderComposition composition = AspectVideoRenderer::makeComposition(
            plan, RenderTarget{VideoAspect::vertical9x16, width, height, bitrate}, benchPreset(), folder, fullFrame());
        FrameCompositor compositor;
        YuvConverter yuv;
        QImage canvas;
        for (const VideoPiece& piece : composition.video.pieces) {
            VideoFrameReader reader(piece.footage->file, piece.footage->displayName);
            for (int i = 0; i < 60; ++i) {
                const double t = piece.start + 5.0 + i / 30.0;
                auto source = reader.frameAt(piece.footage->sourceStart + (t - piece.start));
                compositor.compose(composition.video, &piece, t, source.get(), nullptr, canvas);
                ffmpeg::FramePtr frame = ffmpeg::makeFrame();
                frame->format = AV_PIX_FMT_YUV420P;
                frame->width = width;
                frame->height = height;
                av_frame_get_buffer(frame.get(), 0);
                yuv.convert(canvas, frame.get());
                frames.push_back(std::move(frame));
            }
        }
    }
    std::vector<float> tone(1600 * 2);
    clock.start();
    {
        Mp4Encoder encoder(folder / "encode-only.mp4", {.width = width, .height = height, .videoBitrate = bitrate});
        for (int k = 0; k < 1800; ++k) {
            ffmpeg::FramePtr frame = ffmpeg::makeFrame();
            av_frame_ref(frame.get(), frames[static_cast<std::size_t>(k) % frames.size()].get());
            encoder.writeVideo(frame.get());
            for (int i = 0; i < 1600; ++i)
                tone[2 * i] = tone[2 * i + 1] =
                    0.2f * static_cast<float>(std::sin(2 * M_PI * 220 * (k * 1600 + i) / 48000.0));
            encoder.writeAudio(tone.data(), 1600);
        }
        encoder.finish();
    }
}

// The bench edit with a caption of its own for every clip, and slides.
RenderPlan captionedPlan() {
    RenderPlan plan = makeBenchPlan(1);
    const char* captions[] = {"Warm the butter until it foams, then add the sliced onions.",
                              "Stir every few minutes until they turn deep golden.",
                              "Pour in the stock and simmer gently for twenty minutes."};
    for (std::size_t i = 0; i < plan.clips.size(); ++i) {
        plan.clips[i].title = "Step " + std::to_string(i + 1);
        plan.clips[i].stepNumber = static_cast<int64_t>(i + 1);
        plan.clips[i].captionText = captions[i % 3];
    }
    plan.introTitle = "French Onion Soup";
    plan.introSubtitle = Text("A slow Sunday classic");
    plan.introDurationSeconds = 3;
    plan.outroTitle = "Thanks for cooking along";
    plan.outroDurationSeconds = 3;
    return plan;
}

void renderWithPreset(bool overlay, const std::string& name) {
    static const VisualPreset preset = IncludedPresets::load().front();
    RenderOptions options;
    options.scenes = PresetOverlay::sceneHooks();
    if (!overlay) options.scenes.makeOverlay = nullptr;
    AspectVideoRenderer::render(captionedPlan(), RenderTarget{VideoAspect::vertical9x16, width, height, bitrate},
                                preset, folder, folder / name, options);
}

void BM_PresetFootageOnly(benchmark::State& state) {
    makeMedia();
    for (auto _ : state)
        measure(state, "preset footage", [](bench::CaseClock&) { renderWithPreset(false, "preset-footage.mp4"); });
}

void BM_PresetOverlay(benchmark::State& state) {
    makeMedia();
    for (auto _ : state)
        measure(state, "preset overlay", [](bench::CaseClock&) { renderWithPreset(true, "preset-overlay.mp4"); });
}

void BM_TenMinutes(benchmark::State& state) {
    makeMedia();
    for (auto _ : state) measure(state, "ten minutes", [](bench::CaseClock&) { renderOurs(10, "ten-minutes.mp4"); });
}

BENCHMARK(BM_PresetFootageOnly)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_PresetOverlay)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_TenMinutes)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Each case makes its own GUI application in its own process; no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a filter, everything but the long memory run.
    std::vector<char*> args(argv, argv + argc);
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_filter", 0) == 0) filtered = true;
    std::string defaultFilter = "--benchmark_filter=^BM_(Ours|Ffmpeg|EncodeOnly|PresetFootageOnly|PresetOverlay)/";
    if (!filtered) args.push_back(defaultFilter.data());
    int rounds = 3;
    if (const char* r = std::getenv("OVENQUILL_BENCH_ROUNDS")) rounds = std::clamp(std::atoi(r), 1, 20);
    for (int round = 1; round <= rounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        using Case = std::pair<const char*, void (*)(benchmark::State&)>;
        for (const Case& c :
             {Case{"BM_Ours", BM_Ours}, Case{"BM_Ffmpeg", BM_Ffmpeg}, Case{"BM_EncodeOnly", BM_EncodeOnly}})
            benchmark::RegisterBenchmark((c.first + suffix).c_str(), c.second)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseManualTime();
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("load average (1 min) at the end: %.1f\n", bench::loadAverage());
    for (const auto& [name, s] : seconds)
        std::printf("%-15s %6.2f s wall, %6.2f s CPU, peak %5.0f MiB (%zu run%s)\n", name.c_str(), median(s),
                    median(cpuSeconds[name]), highest(peakMiB[name]), s.size(), s.size() == 1 ? "" : "s");
    // Round by round where both cases ran as often; else the medians.
    auto ratio = [](const char* what, const char* a, const char* b, const char* aim) {
        if (!seconds.count(a) || !seconds.count(b)) return;
        const std::vector<double>&aw = seconds[a], &bw = seconds[b], &ac = cpuSeconds[a], &bc = cpuSeconds[b];
        if (aw.size() != bw.size() || aw.size() == 1) {
            std::printf("%-22s %.2f wall, %.2f CPU (aim: at most %s)\n", what, median(aw) / median(bw),
                        median(ac) / median(bc), aim);
            return;
        }
        std::vector<double> walls, cpus;
        std::string rounds;
        for (std::size_t i = 0; i < aw.size(); ++i) {
            walls.push_back(aw[i] / bw[i]);
            cpus.push_back(ac[i] / bc[i]);
            char one[16];
            std::snprintf(one, sizeof one, "%s%.2f", i == 0 ? "" : " ", walls.back());
            rounds += one;
        }
        std::printf("%-22s %.2f wall, %.2f CPU (aim: at most %s); wall by round: %s\n", what, median(walls),
                    median(cpus), aim, rounds.c_str());
    };
    ratio("ours / ffmpeg:", "ours", "ffmpeg", "0.7");
    ratio("ours / encoding alone:", "ours", "encode", "1.05 wall");
    if (peakMiB.count("ours"))
        std::printf("%-22s %.0f MiB (aim: at most 400)\n", "peak of the render:", highest(peakMiB["ours"]));
    if (peakMiB.count("ours") && peakMiB.count("ten minutes"))
        std::printf("%-22s %.0f MiB, %+.1f %% of the 60 s render's (aim: within 10 %%)\n",
                    "peak of 10 minutes:", highest(peakMiB["ten minutes"]),
                    (highest(peakMiB["ten minutes"]) / highest(peakMiB["ours"]) - 1) * 100);
    ratio("preset overlay / footage:", "preset overlay", "preset footage", "1.15");
    std::error_code ec;
    if (!folder.empty() && !keepMedia) fs::remove_all(folder, ec);
    return 0;
}

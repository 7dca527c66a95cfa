// Reading and writing a large project document against parsing and dumping
// the same text with nlohmann-json alone.
//
// The document is made here: a recipe with 24 ingredients and 16 method steps,
// 300 shots, 1,500 takes with capture settings and context, 300 edit
// decisions, 200 saved recipe versions, 40 test sessions and 24 soundtrack
// tracks. After the run the program prints the ratio of the document's read
// and write time to nlohmann-json's parse and dump time (aim: at most 2).

#include "OvenquillCore/Project.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

using namespace ovenquill;

namespace {

// A target for the whole plan, not a number to add: shots that seeding already made count towards
// it. With five takes each, 300 shots give the 1,500 takes.
constexpr int shotCount = 300;
constexpr int takesPerShot = 5;
// Each version carries a full copy of the recipe, so this number weighs heavily on the document's
// size.
constexpr int versionCount = 200;

// The ids are random, so two calls give recipes that differ. Callers build one recipe and copy it
// wherever the same one is needed.
Recipe makeRecipe() {
    Recipe r;
    r.id = Uuid::random();
    r.title = "Slow-roasted tomato and crème fraîche tart";
    r.slug = "slow-roasted-tomato-and-creme-fraiche-tart";
    r.summary = Text("A crisp, flaky base under jammy tomatoes and a tangy, herby cream.");
    r.author = Text("Test Kitchen");
    r.yield = Text("6 slices");
    r.times = RecipeTimes{30, 95, 20};
    r.categories = {"Main course", "Baking"};
    r.cuisines = {"French", "Mediterranean"};
    r.keywords = {"tomato", "tart", "vegetarian", "summer", "make ahead"};
    for (int i = 0; i < 24; ++i) {
        Ingredient g;
        g.id = Uuid::random();
        g.originalText = "1 1/2 cups cherry tomatoes, halved (about 250 g) #" + std::to_string(i);
        g.quantity = Rational(3, 2);
        // Only i = 0, 3, ... 21 get an upper bound, so 8 of the 24 ingredients have the optional
        // field set and 16 leave it empty.
        if (i % 3 == 0) g.quantityUpperBound = Rational(2, 1);
        g.unit = Text("cup");
        g.originalUnit = Text("cups");
        g.variety = Text("cherry");
        g.name = "tomatoes";
        g.preparation = Text("halved");
        g.note = Text("about 250 g");
        g.group = Text(i < 12 ? "Pastry" : "Filling");
        g.confidence = ParseConfidence::likely;
        r.ingredients.push_back(g);
    }
    // Four sections of four steps each make the 16 method steps.
    for (int s = 0; s < 4; ++s) {
        InstructionSection section{Uuid::random(), Text("Part " + std::to_string(s + 1)), {}};
        for (int i = 0; i < 4; ++i) {
            InstructionStep step{Uuid::random(),
                                 "Roll the chilled pastry to a 30 cm round, prick the base all over and bake "
                                 "until pale golden and crisp at the edges."};
            step.timerSeconds = 900;
            step.temperature = Text("200 °C / 400 °F");
            step.equipment = Text("rolling pin, baking sheet");
            // The path contains the step's own id, so the id has to be set first, as the
            // initialiser above does.
            step.imageRelativePath = Text("media/method-images/" + step.id.toString() + ".jpg");
            section.steps.push_back(step);
        }
        r.instructionSections.push_back(section);
    }
    // The dereference needs a parse that succeeded, so an address put here must be one that
    // Url::parse accepts. The provenance below takes the parse result as it is, without
    // dereferencing it.
    r.imageURLs = {*Url::parse("https://example.com/images/tart-1.jpg"),
                   *Url::parse("https://example.com/images/tart-2.jpg")};
    r.featuredImage = RecipeImageAsset("media/recipe-images/finished-dish.jpg", 0.45, 0.55, 1.2);
    r.provenance = RecipeProvenance{ImportSourceKind::webpage,  Url::parse("https://example.com/recipes/tomato-tart"),
                                    Date{734000000.25},         Text("imports/source-page.html"),
                                    Text(std::string(64, 'c')), ImportRightsBasis::ownedByUser};
    return r;
}

// Builds the parts in order of dependence: the recipe, then the shots seeded from it, then takes
// and decisions that refer to shot ids, and last the tracks, which attach to shots by index. The
// recipe goes in whole 202 times: once as itself, once in the approval and once in each of the 200
// versions.
ProductionProject makeLargeProject() {
    Recipe recipe = makeRecipe();
    ProjectIdentity identity{Uuid::random(), recipe.title, Date{733000000.5}, Date{735000000.125}};

    ShotPlan plan = ShotPlan::seeded(recipe);
    // Tops up whatever seeding produced. The title takes the size before the push, so a plan that
    // already holds 20 shots continues with "Detail 20". A seeded plan of 300 or more would be
    // left as it is.
    while (static_cast<int>(plan.shots.size()) < shotCount) {
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = ShotPurpose::custom;
        shot.title = "Detail " + std::to_string(plan.shots.size());
        shot.prompt = "Close detail of the glossy filling as the spoon drags through it.";
        shot.framing = Framing::macro;
        shot.orientation = CaptureOrientation::portrait;
        shot.camera.preferredDeviceID = Text("usb-camera-0001");
        shot.camera.digitalZoomFactor = 1.25;
        shot.audio.mode = AudioMode::voiceOverLater;
        shot.estimatedDurationSeconds = 3.5;
        shot.notes = Text("Keep the steam visible.");
        plan.shots.push_back(shot);
    }

    std::vector<Take> takes;
    std::vector<EditDecision> decisions;
    std::vector<Uuid> timeline;
    // Each shot adds five takes, one edit decision and one timeline entry, so the timeline follows
    // the plan's order.
    for (std::size_t s = 0; s < plan.shots.size(); ++s) {
        const Shot& shot = plan.shots[s];
        for (int t = 0; t < takesPerShot; ++t) {
            Take take;
            take.id = Uuid::random();
            take.shotID = shot.id;
            char path[96];
            // Numbers in the path start at 1 and are padded to three digits: s = 0, t = 0 gives
            // step-001-shot/take-001.mov. That is 42 characters with the folders before it, well
            // within the 96 bytes, and snprintf would cut off a longer path instead of writing
            // past the end.
            std::snprintf(path, sizeof path, "media/originals/step-%03zu-shot/take-%03d.mov", s + 1, t + 1);
            take.relativeMediaPath = path;
            // s * takesPerShot + t numbers the takes through the whole document, so no two share a
            // time. For s = 2, t = 3 the index is 13, which adds 224.25 to the base.
            take.createdAt = Date{734500000.0 + static_cast<double>(s * takesPerShot + t) * 17.25};
            take.duration = MediaTime(4800 + t * 37, 600);
            // 64 characters is the length of a SHA-256 digest written in hexadecimal.
            take.sha256 = std::string(64, 'f');
            take.captureSettings = ResolvedCaptureSettings{Text("usb-camera-0001"),
                                                           Text("Studio Camera"),
                                                           Text("usb-mic-0002"),
                                                           Text("Studio Microphone"),
                                                           Text("Overhead"),
                                                           Text("QuickTime movie"),
                                                           1920,
                                                           1080,
                                                           29.97};
            // Every take repeats the recipe title and its shot's title, prompt and notes, so these
            // strings are written 1,500 times and make up a good part of the text.
            CaptureContextSnapshot context;
            context.projectID = identity.id;
            context.recipeID = recipe.id;
            context.recipeTitle = recipe.title;
            context.methodStepID = shot.instructionStepID;
            context.shotPurpose = shot.purpose;
            context.shotTitle = shot.title;
            context.shotPrompt = shot.prompt;
            context.framing = shot.framing;
            context.orientation = shot.orientation;
            context.creatorNotes = shot.notes;
            take.captureContext = context;
            takes.push_back(take);
        }
        // The last of the shot's five takes is the chosen one. The reference points into the
        // vector and holds only until the next push_back, so it must not be kept beyond this pass
        // of the loop.
        const Take& chosen = takes.back();
        // The chosen take has t = 4, so its duration is MediaTime(4948, 600). All times here share
        // the 600, so their first numbers compare directly: the cut from 900 to 1300 lies between
        // 120 and 4948.
        EditDecision decision(Uuid::random(), shot.id, chosen.id, MediaTime(120, 600), chosen.duration,
                              {AspectReframe{VideoAspect::vertical9x16, 1.3, 0.1, -0.2, 2},
                               AspectReframe{VideoAspect::square1x1, 1.1, 0, 0.25, 0}},
                              ClipMotionStyle::gentlePushIn,
                              {ClipCut{Uuid::random(), MediaTime(900, 600), MediaTime(1300, 600)}});
        decision.transitionStyle = VideoTransitionStyle::softDissolve;
        decision.transitionDuration = 0.45;
        decisions.push_back(decision);
        timeline.push_back(shot.id);
    }

    std::vector<RecipeTestSession> sessions;
    sessions.reserve(40);
    for (int i = 0; i < 40; ++i) {
        sessions.push_back(RecipeTestSession{Uuid::random(), Date{734000000.0 + i * 86400.0},
                                             RecipeTestResult::needsWork, "Base a little soft in the middle.",
                                             "Blind-bake five minutes longer."});
    }
    std::vector<RecipeVersionSnapshot> versions;
    for (int i = 0; i < versionCount; ++i) {
        // Copies the whole recipe and changes a single note, so the versions are nearly alike and
        // keep the same ingredient and step ids. For i = 25 the index wraps to 25 % 24 = 1, and
        // the second ingredient gets "version 25".
        Recipe copy = recipe;
        copy.ingredients[static_cast<std::size_t>(i) % copy.ingredients.size()].note =
            Text("version " + std::to_string(i));
        versions.push_back(RecipeVersionSnapshot{Uuid::random(), Date{734000000.0 + i * 3600.0},
                                                 "Version " + std::to_string(versionCount - i),
                                                 Text("Adjusted seasoning"), copy});
    }

    std::vector<ProjectAudioTrack> tracks;
    for (int i = 0; i < 24; ++i) {
        // Built on every pass but used only for odd i, the music tracks. The 12 even ones are
        // voice-overs and carry no licence.
        AudioLicenseRecord licence{AudioLicenseBasis::creativeCommonsAttribution,
                                   "Free Music Shelf",
                                   Text("track-" + std::to_string(i)),
                                   Url::parse("https://music.example.org/tracks/" + std::to_string(i)),
                                   "CC BY 4.0",
                                   Url::parse("https://creativecommons.org/licenses/by/4.0/"),
                                   Text("Music by A. Composer"),
                                   Text("media/audio/licenses/receipt-" + std::to_string(i) + ".pdf"),
                                   Date{734600000.0}};
        // Wrapping the licence in std::optional gives both branches of the conditional a common
        // type with std::nullopt. The shot lookup at the end needs at least 24 shots, which the
        // top-up to shotCount guarantees.
        tracks.emplace_back(Uuid::random(), i % 2 ? ProjectAudioRole::music : ProjectAudioRole::voiceOver,
                            "Track " + std::to_string(i), "media/audio/track-" + std::to_string(i) + ".m4a",
                            MediaTime(54000, 600), MediaTime(600 * i, 600), 0.8, false, i % 2 == 1, 0.5, 1.5,
                            i % 2 ? std::optional(licence) : std::nullopt, MediaTime(0, 600), MediaTime(48000, 600),
                            std::vector<ClipCut>{ClipCut{Uuid::random(), MediaTime(6000, 600), MediaTime(7200, 600)}},
                            plan.shots[static_cast<std::size_t>(i)].id);
    }

    StyleSelection style{"com.ovenquill.included.editorial-light", "1.0.0", "Editorial Light"};
    style.introDesign = BrandedSlideDesign::neutral();
    style.transitionStyle = VideoTransitionStyle::dipToBlack;
    style.transitionDuration = 0.6;
    ExportSettings exportSettings;
    // Both sets take every case that enumCases returns, so a new aspect or artifact kind enlarges
    // the document without a change here.
    for (auto a : enumCases<VideoAspect>()) exportSettings.videoAspects.insert(a);
    for (auto k : enumCases<ExportArtifactKind>()) exportSettings.artifacts.insert(k);
    exportSettings.videoBitrate = 12'000'000;

    return ProductionProject(ProductionProject::currentSchemaVersion, identity, recipe, plan, takes, decisions,
                             timeline, sessions, versions, ReadyToFilmApproval{Date{734700000.0}, recipe}, tracks,
                             style, exportSettings);
}

// Built on the first call and kept until the program ends. With random ids a second build would be
// a different project, so everything that compares or measures has to share this one.
const ProductionProject& largeProject() {
    static const ProductionProject project = makeLargeProject();
    return project;
}

// Encoded once from the shared project, so the reading benchmarks and the byte counts all refer to
// the same text.
const std::string& largeDocument() {
    static const std::string text = json::encode(largeProject());
    return text;
}

// Call this after the timing loop. It counts one document's size per iteration, also where an
// iteration both reads and writes, so bytes per second compare directly only between benchmarks
// doing the same work.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(largeDocument().size()));
}

void BM_ProjectRead(benchmark::State& state) {
    const std::string& text = largeDocument();
    for (auto _ : state) {
        // The project is destroyed at the end of each pass, inside the timed loop.
        // BM_NlohmannParse pays for freeing its value in the same way, which keeps the two
        // comparable.
        ProductionProject project = json::decode<ProductionProject>(text);
        benchmark::DoNotOptimize(project);
    }
    setBytes(state);
}

void BM_ProjectWrite(benchmark::State& state) {
    const ProductionProject& project = largeProject();
    for (auto _ : state) {
        std::string text = json::encode(project);
        benchmark::DoNotOptimize(text);
    }
    setBytes(state);
}

void BM_ProjectReadWrite(benchmark::State& state) {
    const std::string& text = largeDocument();
    for (auto _ : state) {
        ProductionProject project = json::decode<ProductionProject>(text);
        std::string out = json::encode(project);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = largeDocument();
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    setBytes(state);
}

void BM_NlohmannDump(benchmark::State& state) {
    // Parsed once before the loop, so only the dump is timed.
    const nlohmann::json value = nlohmann::json::parse(largeDocument());
    for (auto _ : state) {
        std::string out = value.dump(2);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}

void BM_NlohmannParseDump(benchmark::State& state) {
    const std::string& text = largeDocument();
    for (auto _ : state) {
        std::string out = nlohmann::json::parse(text).dump(2);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}

// Our read and write and nlohmann-json's parse and dump, taken in turns in
// the same iterations so that both see the same machine load; the counter
// "ratio" is our time over nlohmann-json's.
void BM_ReadWriteVersusNlohmann(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& text = largeDocument();
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            // The inner block destroys the project and the text before the clock is read again, so
            // freeing them counts as our time. The block for nlohmann-json does the same for its
            // side.
            ProductionProject project = json::decode<ProductionProject>(text);
            std::string out = json::encode(project);
            benchmark::DoNotOptimize(out);
        }
        auto middle = Clock::now();
        {
            std::string out = nlohmann::json::parse(text).dump(2);
            benchmark::DoNotOptimize(out);
        }
        auto end = Clock::now();
        ours += middle - start;
        reference += end - middle;
    }
    // Divides the summed times, so the number of iterations cancels out: 90 ms against 60 ms gives
    // 1.5 however many passes there were.
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(reference);
}

// RatioReporter divides times given in each benchmark's own unit, so the two of a pair must keep
// the same unit or the printed ratio would be off by a factor of a thousand or more.
BENCHMARK(BM_ProjectRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseDump)->Unit(benchmark::kMillisecond);
// Runs for at least three seconds so that the ratio settles. RatioReporter does not look this one
// up; its result is the counter.
BENCHMARK(BM_ReadWriteVersusNlohmann)->Unit(benchmark::kMillisecond)->MinTime(3);

// Shows the runs as usual and remembers each one's time per iteration, so that
// the ratios can be printed from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips aggregates such as mean and median, as well as failed runs. With repetitions
            // each run overwrites the one before, so the last one counts. The key is the bare
            // function name, without suffixes for options such as the minimum time.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Called once after all benchmarks have run, when both times of each pair are known.
    void Finalize() override {
        ConsoleReporter::Finalize();
        printRatio("read", "BM_ProjectRead", "BM_NlohmannParse");
        printRatio("write", "BM_ProjectWrite", "BM_NlohmannDump");
        printRatio("read and write", "BM_ProjectReadWrite", "BM_NlohmannParseDump");
    }

private:
    void printRatio(const char* what, const std::string& ours, const std::string& reference) const {
        auto a = times_.find(ours);
        auto b = times_.find(reference);
        // A filter on the command line can leave out half of a pair; its line is then dropped. The
        // last test prevents a division by zero.
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        // With 42 ms for ours and 24 ms for the reference this prints 1.75x. The aim is only
        // printed and does not affect the exit code.
        std::printf("Project document %s / nlohmann-json: %.2fx (aim: at most 2)\n", what, a->second / b->second);
    }

    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows from argv, so whatever remains is a
    // mistake and ends the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const ProductionProject& project = largeProject();
    std::printf("Document: %zu bytes, %zu shots, %zu takes, %zu recipe versions\n", largeDocument().size(),
                project.shotPlan.shots.size(), project.takes.size(), project.recipeVersions.size());
    // Checks the round trip before anything is timed, since speed means nothing if reading loses
    // data. Building the project and its text above also keeps that work out of the benchmarks.
    if (json::decode<ProductionProject>(largeDocument()) != project) {
        std::fprintf(stderr, "The document did not read back equal.\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

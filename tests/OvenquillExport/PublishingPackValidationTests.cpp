// A whole pack from a project with real takes in all four formats, rendered
// with the real renderer and the preset drawn, judged by outside validators:
// ffprobe on the videos, webvtt-parser and srt-parser-2 on the captions, the
// Nu Html Checker on the page, structured-data-testing-tool on the page and
// the JSON-LD. The validators come from scripts/install-deps.sh (Debian
// packages, and npm packages in tools/validators).

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/PublishingPackDocuments.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RecipePublishing.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/IncludedPresets.h"

#include "support/OverlayFixtures.h"
#include "support/PackFixtures.h"
#include "support/TestMedia.h"
#include "support/TestPlans.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using namespace ovenquill;
using namespace ovenquill::testing;
namespace fs = std::filesystem;

namespace {

// Every command runs with this folder as its working directory, so the scripts are named bare, as
// in check-captions.mjs. Files of the pack have to be passed with their full paths.
const fs::path validators = fs::path(OVENQUILL_SOURCE_DIR) / "tools" / "validators";

// An exitCode of -1 covers a program that did not start, did not finish in time or crashed; err
// then holds a message or what the program wrote before crashing.
struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Blocks until the program ends, allowing 20 seconds for the start and by default three minutes
// for the run. Both output streams are collected in full before returning, and failure is reported
// only through the result, so callers must check exitCode before parsing anything.
CommandResult runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 180000) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(validators.string()));
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted(20000)) {
        result.err = "could not start " + program.toStdString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before its QProcess is destroyed. What it
        // had printed so far is dropped in favour of the message.
        process.kill();
        process.waitForFinished();
        result.err = program.toStdString() + " did not finish";
        return result;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to the
    // same -1 as a failed start.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

QString str(const fs::path& p) { return QString::fromStdString(p.string()); }

// Why the validators cannot run here, or nothing.
std::optional<std::string> missingValidators() {
    // The first missing tool decides the message. Both SetUpTestSuite and SetUp ask this function,
    // so a suite that built no pack also skips its tests.
    for (const char* tool : {"ffprobe", "node", "java"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return std::string(tool) + " is not installed: run scripts/install-deps.sh";
    for (const char* module : {"webvtt-parser", "srt-parser-2", "vnu-jar", "structured-data-testing-tool"})
        if (!fs::exists(validators / "node_modules" / module))
            return std::string("the npm package ") + module +
                   " is not installed in tools/validators: run scripts/install-deps.sh";
    return std::nullopt;
}

// Members are initialised in the order declared, and package and folder are built from root, so
// root must stay first. The pack goes into its own "out" folder, which lets a test check that
// nothing else was left there.
struct Pack {
    TemporaryFolder root;
    fs::path package = root / "Lemon Tart.ovenquill";
    fs::path folder = root / "out" / "lemon-tart-publishing-pack";
    ProductionProject project;
    VisualPreset preset = includedPresets().front();
    RenderPlan plan;
    PublishingPackResult result;
};

// Null until the whole pack has been exported. Afterwards the tests only read it, so they can run
// in any order.
Pack* pack = nullptr;

// Adds one shot with one take and one edit decision, tied together by ids: the take and the
// decision name the shot, and the decision also selects the take. The trim spans the whole take,
// so length must match the media file written for it.
void addShot(Pack& p, const std::string& title, const std::string& take, double length, const InstructionStep& step,
             const std::vector<std::pair<double, double>>& cuts = {}) {
    Shot shot;
    shot.id = Uuid::random();
    shot.purpose = ShotPurpose::instruction;
    shot.title = title;
    shot.prompt = "Film it.";
    shot.instructionStepID = step.id;
    p.project.shotPlan.shots.push_back(shot);
    Take t;
    t.id = Uuid::random();
    t.shotID = shot.id;
    t.relativeMediaPath = take;
    t.duration = seconds(length);
    p.project.takes.push_back(t);
    EditDecision d;
    d.id = Uuid::random();
    d.shotID = shot.id;
    d.selectedTakeID = t.id;
    d.trimIn = seconds(0);
    d.trimOut = seconds(length);
    // Without cuts the optional list stays unset rather than empty. For the Mix shot, the one cut
    // from 0.5 to 1.0 s makes two clips out of a 2.0 s take.
    if (!cuts.empty()) {
        d.cuts.emplace();
        for (auto [a, b] : cuts) d.cuts->push_back({Uuid::random(), seconds(a), seconds(b)});
    }
    p.project.editDecisions.push_back(d);
}

// Rendering four videos is slow, so the pack is made once for the suite and shared by its tests.
class PublishingPackValidation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves pack null on purpose: SetUp asks the same question again and skips each test
        // before it looks at the pointer.
        if (missingValidators()) return;
        ensureGui();
        auto p = std::make_unique<Pack>();
        fs::create_directories(p->package / "media" / "takes");
        fs::create_directories(p->package / "media" / "audio" / "licenses");
        TestMovie movie;
        movie.width = 320;
        movie.height = 180;
        // 60 frames for the 2.0 s take and 45 for the 1.5 s one both work out at 30 frames a
        // second. Change a count here and the length given to addShot must change too.
        movie.frames = 60;
        movie.audio = true;
        movie.paint = halves(QColor(200, 120, 40), QColor(40, 90, 200));
        writeMovie(p->package / "media/takes/mix.mov", movie);
        // The same settings are reused, so the second movie keeps the size, sound and colours of
        // the first and differs only in its frame count and its display matrix.
        movie.frames = 45;
        movie.displayMatrix = portraitDisplayMatrix(movie.height);
        writeMovie(p->package / "media/takes/bake.mov", movie);
        TestAudio music;
        music.seconds = 3;
        writeAudio(p->package / "media/audio/music.m4a", music);
        // The licence record below names this same path; the two must agree for the receipt to be
        // found in the package.
        writeFileAtomically(p->package / "media/audio/licenses/receipt.pdf", "%PDF-1.4 receipt");

        p->project.identity.id = Uuid::random();
        p->project.recipe = lemonTartRecipe();
        // Holds characters that mean something in HTML, JSON or captions (tags, an ampersand,
        // quotes, the cue arrow), plus a right-to-left mark and an emoji outside the basic plane,
        // so each document has to escape or encode them properly.
        p->project.recipe.summary = Text("Sharp <b>lemon</b> & \"buttery\" crust --> it's good \xE2\x80\x8F 🍋");
        // Unescaped, the closing script tag would end the JSON-LD block in the page, and the blank
        // line would end a caption cue early.
        p->project.recipe.instructionSections[0].steps.push_back(
            packSection(std::nullopt, {"Whisk </script><img src=x onerror=alert(1)>.\r\n\r\nThen --> chill & rest."})
                .steps[0]);
        // Taken after the push_back, which may move the steps to new storage and would leave an
        // earlier reference dangling. addShot does not touch the recipe, so it stays valid below.
        const auto& steps = p->project.recipe.instructionSections[0].steps;
        p->project.shotPlan.shots.clear();
        // The shots run against the order of the recipe: Mix belongs to the second step and Bake
        // to the first.
        addShot(*p, "Mix", "media/takes/mix.mov", 2.0, steps[1], {{0.5, 1.0}});
        addShot(*p, "Bake", "media/takes/bake.mov", 1.5, steps[0]);
        ProjectAudioTrack track;
        track.id = Uuid::random();
        track.role = ProjectAudioRole::music;
        track.displayName = "Morning";
        track.relativePath = "media/audio/music.m4a";
        track.volume = 0.5;
        track.loopToFit = true;
        AudioLicenseRecord record;
        record.basis = AudioLicenseBasis::commercial;
        record.providerName = "Shop";
        record.licenseName = "Standard";
        record.receiptRelativePath = Text("media/audio/licenses/receipt.pdf");
        track.licenseRecord = record;
        p->project.audioTracks.push_back(track);
        // Each aspect gives one render target, and the tests count on four videos and four
        // thumbnails.
        p->project.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::portrait4x5,
                                                  VideoAspect::square1x1, VideoAspect::landscape16x9};
        p->project.exportSettings.videoBitrate = 2'000'000;
        // Made from the same project and preset as the export, so the tests can compare the files
        // with the durations, sizes and captions planned here.
        p->plan = RenderPlanner::makePlan(p->project, p->preset);
        p->result = PublishingPackExporter::exportPack(p->project, p->preset, p->package, p->folder);
        // Ownership passes to the global only after the export has returned. If anything above
        // throws, the unique_ptr frees the half-made pack and pack stays null.
        pack = p.release();
    }
    static void TearDownTestSuite() {
        delete pack;
        pack = nullptr;
    }
    void SetUp() override {
        // The skip has to come before the assertion; otherwise a machine without the validators
        // would report failures.
        if (auto why = missingValidators()) GTEST_SKIP() << *why;
        ASSERT_TRUE(pack);
    }
};

// Adds intro, outro and trimmed clip lengths. Intro and outro are clamped at zero and rounded to
// 1/600 s: 1.234 s is 740.4 units, so it counts as 740 / 600, about 1.2333 s. Clip lengths are
// added as they are, and transitions take nothing off.
double planDuration(const RenderPlan& plan) {
    auto on600 = [](double s) { return std::round(std::max(s, 0.0) * 600.0) / 600.0; };
    double total = on600(plan.introDurationSeconds) + on600(plan.outroDurationSeconds);
    for (const RenderClip& clip : plan.clips) total += clip.trimOut.seconds() - clip.trimIn.seconds();
    return total;
}

}  // namespace

TEST_F(PublishingPackValidation, ManifestListsEveryFileWithItsSizeAndHash) {
    // Seeded with the manifest's own name, because it is on disk but not in its own list. The set
    // comparison below then fails both for a listed file that is absent and for an unlisted one
    // that is present.
    std::set<std::string> listed{"manifest.json"};
    for (const ExportedFile& file : pack->result.manifest.files) {
        const fs::path path = pack->folder / file.relativePath.str();
        ASSERT_TRUE(fs::is_regular_file(path)) << file.relativePath.str();
        EXPECT_EQ(file.byteCount, static_cast<int64_t>(fs::file_size(path))) << file.relativePath.str();
        EXPECT_EQ(file.sha256.str(), FileIntegrity::sha256(path)) << file.relativePath.str();
        listed.insert(file.relativePath.str());
    }
    std::set<std::string> present;
    // Generic paths use forward slashes on every platform, to match the form used in the manifest.
    for (const auto& entry : fs::recursive_directory_iterator(pack->folder))
        if (!entry.is_directory()) present.insert(fs::relative(entry.path(), pack->folder).generic_string());
    EXPECT_EQ(present, listed);
    EXPECT_EQ(pack->result.manifest.files.size(), 4u + 4u + 7u + 3u);  // videos, thumbnails, documents, licences
    EXPECT_EQ(json::decode<ExportManifest>(readWholeFile(pack->folder / "manifest.json")), pack->result.manifest);
    // Catches a temporary folder or partial output left next to the finished pack.
    for (const auto& entry : fs::directory_iterator(pack->folder.parent_path()))
        EXPECT_EQ(entry.path(), pack->folder) << "left beside the pack";
}

TEST_F(PublishingPackValidation, VideosPassFfprobe) {
    const double expected = planDuration(pack->plan);
    ASSERT_EQ(pack->plan.targets.size(), 4u);
    for (const RenderTarget& target : pack->plan.targets) {
        const fs::path file = pack->folder / ("video-" + std::string(fileSuffix(target.aspect)) + ".mp4");
        // With "-v error" ffprobe writes to standard error only when something is wrong, so an
        // empty stream there is part of the check.
        const CommandResult probe =
            runCommand("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", str(file)});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        ASSERT_TRUE(probe.err.empty()) << probe.err;
        const json::Value info = json::Value::parse(probe.out);
        // Optionals let a missing stream fail with the target's name instead of reading an absent
        // value.
        std::optional<json::Value> video, audio;
        for (const auto& stream : info["streams"]) {
            if (stream["codec_type"] == "video") video = stream;
            if (stream["codec_type"] == "audio") audio = stream;
        }
        ASSERT_TRUE(video) << target.id();
        ASSERT_TRUE(audio) << target.id();
        EXPECT_EQ((*video)["codec_name"], "h264") << target.id();
        EXPECT_EQ((*audio)["codec_name"], "aac") << target.id();
        EXPECT_EQ((*video)["width"].get<int64_t>(), target.width);
        EXPECT_EQ((*video)["height"].get<int64_t>(), target.height);
        EXPECT_EQ((*video)["r_frame_rate"], "30/1") << target.id();
        EXPECT_EQ((*video)["avg_frame_rate"], "30/1") << target.id();
        // ffprobe prints durations as strings, hence the conversion. The tolerance is one frame at
        // 30 frames a second, about 0.033 s.
        const double duration = std::stod((*video)["duration"].get<std::string>());
        EXPECT_NEAR(duration, expected, 1.0 / 30) << target.id();
    }
}

TEST_F(PublishingPackValidation, CaptionsParseAndFollowTheRenderedTimeline) {
    const CommandResult parsed = runCommand(
        "node", {"check-captions.mjs", str(pack->folder / "captions.vtt"), str(pack->folder / "captions.srt")});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    const json::Value result = json::Value::parse(parsed.out);
    EXPECT_TRUE(result["vtt"]["errors"].empty()) << result["vtt"]["errors"].dump();

    // Where each clip really lies in the rendered video.
    RenderOptions options;
    // Clip times are taken from the composition rather than from the plan's sums, and pieces
    // without footage are passed over, so they shift the cues but get none themselves.
    options.scenes = PresetOverlay::sceneHooks();
    const RenderComposition composition = AspectVideoRenderer::makeComposition(pack->plan, pack->plan.targets.front(),
                                                                               pack->preset, pack->package, options);
    std::vector<std::pair<double, double>> clips;
    for (const VideoPiece& piece : composition.video.pieces)
        if (piece.footage) clips.emplace_back(piece.start, piece.end());
    // The loop below uses one index for the clips, the cues and the plan's clips, so all three
    // counts must agree before it runs.
    ASSERT_EQ(clips.size(), pack->plan.clips.size());
    ASSERT_EQ(clips.size(), 3u);  // the cut splits the first shot

    for (const char* format : {"vtt", "srt"}) {
        const auto& cues = result[format]["cues"];
        ASSERT_EQ(cues.size(), clips.size()) << format;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            // Both caption formats store whole milliseconds, so rounding or truncating a time
            // costs at most 1 ms, which 0.0015 s allows.
            EXPECT_NEAR(cues[i]["start"].get<double>(), clips[i].first, 0.0015) << format << " cue " << i;
            EXPECT_NEAR(cues[i]["end"].get<double>(), clips[i].second, 0.0015) << format << " cue " << i;
            // The parsed text is compared with the escaped form for its own format, not with the
            // raw caption.
            const std::string caption = pack->plan.clips[i].captionText.str();
            const std::string expected =
                std::string(format) == "vtt" ? CaptionRenderer::webVTTText(caption) : CaptionRenderer::srtText(caption);
            EXPECT_EQ(cues[i]["text"], expected) << format << " cue " << i;
        }
    }
}

TEST_F(PublishingPackValidation, RecipePagesPassTheNuHtmlChecker) {
    // The pack's page and a page of hostile recipe texts, in one call.
    TemporaryFolder pages;
    writeFileAtomically(pages / "hostile.html", RecipeWebpageRenderer::render(hostileRecipe()));
    const fs::path jar = validators / "node_modules" / "vnu-jar" / "build" / "dist" / "vnu.jar";
    const CommandResult vnu = runCommand("java", {"-jar", str(jar), "--format", "json", "--errors-only",
                                                  str(pack->folder / "recipe.html"), str(pages / "hostile.html")});
    // When java could not run, err holds a plain sentence instead of JSON, so this must stop the
    // test before the parse.
    ASSERT_NE(vnu.exitCode, -1) << vnu.err;
    // The checker writes its JSON report to standard error.
    const json::Value report = json::Value::parse(vnu.err.empty() ? "{\"messages\":[]}" : vnu.err);
    // Comes before the exit code check so that a failure prints the checker's messages. Warnings
    // are already left out by "--errors-only".
    EXPECT_TRUE(report["messages"].empty()) << report.dump(2);
    EXPECT_EQ(vnu.exitCode, 0);
}

TEST_F(PublishingPackValidation, StructuredDataPassesTheRecipeChecks) {
    const CommandResult sdtt = runCommand(
        "node", {"check-structured-data.js", str(pack->folder / "recipe.html"), str(pack->folder / "recipe.jsonld")});
    ASSERT_EQ(sdtt.exitCode, 0) << sdtt.out << sdtt.err;
    const json::Value results = json::Value::parse(sdtt.out);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
        EXPECT_TRUE(r["failed"].empty()) << r.dump();
        EXPECT_TRUE(r["warnings"].empty()) << r.dump();
        // One result per file. The minimum number of passed checks keeps a page in which no recipe
        // was found from counting as a success.
        EXPECT_GT(r["passed"].get<int>(), 10);
    }
}

TEST_F(PublishingPackValidation, ThumbnailsDecodeAtTheirSizes) {
    for (const RenderTarget& target : pack->plan.targets) {
        const QImage image(str(pack->folder / ("thumbnail-" + std::string(fileSuffix(target.aspect)) + ".png")), "PNG");
        ASSERT_FALSE(image.isNull()) << target.id();
        EXPECT_EQ(image.width(), target.width);
        EXPECT_EQ(image.height(), target.height);
        // The first clip's frame: orange on the left, blue on the right.
        const QColor left = averageColour(image, image.width() / 8, image.height() / 2, 9);
        const QColor right = averageColour(image, image.width() * 7 / 8, image.height() / 2, 9);
        EXPECT_GT(left.red(), left.blue()) << target.id() << " " << describe(left);
        EXPECT_GT(right.blue(), right.red()) << target.id() << " " << describe(right);
    }
}

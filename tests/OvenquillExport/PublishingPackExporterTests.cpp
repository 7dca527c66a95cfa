// The pack pipeline with stand-in pictures: what it writes and lists, its
// progress, and that every failure and cancellation leaves nothing behind.

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/ExportCompletionStatus.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RecipePublishing.h"

#include "support/PackFixtures.h"
#include "support/TestMedia.h"
#include "support/TestPlans.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <set>

using namespace ovenquill;
using namespace ovenquill::testing;
namespace fs = std::filesystem;

namespace {

// Holds a small project on disk and the services the exporter calls. Each test adjusts the
// members, calls `run()` once, and inspects `destination`, `reports` and `rendered`. `root` is
// declared first because the paths after it are built from it. The `renderVideo` lambda captures
// `this`, so a fixture must stay where it was constructed and must not be copied or moved.
struct PackFixture {
    TemporaryFolder root;
    fs::path package = root / "Lemon Tart.ovenquill";
    // The `out` folder is deliberately not created here. The exporter has to make it, and
    // `ChecksBeforeTouchingTheDisk` relies on its absence to prove that nothing was written.
    fs::path destination = root / "out" / "lemon-tart-publishing-pack";
    ProductionProject project;
    VisualPreset preset = makePreset();
    PublishingPackServices services;
    std::vector<PublishingPackProgress> reports;
    std::vector<std::string> rendered;

    PackFixture() {
        // Creates the package and its licence folder in one call, so tests can drop receipts
        // straight in. The takes' media files are not written, because neither service below reads
        // them.
        fs::create_directories(package / "media" / "audio" / "licenses");
        project.identity.id = Uuid::random();
        // The quarter second shows that the manifest keeps fractions of a second. 0.25 is exact in
        // binary, so the test can compare the decoded value with plain equality.
        project.identity.modifiedAt = Date{1000.25};
        project.recipe = lemonTartRecipe();
        // Drops whatever shots a default project may bring, so the two added below are the only
        // ones and the caption timings are predictable.
        project.shotPlan.shots.clear();
        project.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::landscape16x9};
        project.exportSettings.videoBitrate = 8'000'000;
        // Clips of 3 and 2 seconds place the captions at 0 to 3 s and 3 to 5 s, which the SRT
        // check spells out.
        addShot("Mix", 3, "Rub the butter into the flour.");
        addShot("Bake", 2, "Bake until golden.");
        // Logs the aspect of each call in `rendered`, so a test can check the order of the formats
        // or that no rendering started. Tests that replace this lambda leave `rendered` empty.
        services.renderVideo = [this](const RenderPlan&, const RenderTarget& target, const VisualPreset&,
                                      const fs::path&, const fs::path& output, std::stop_token,
                                      const std::function<void(double)>&) {
            rendered.push_back(std::string(enumString(target.aspect)));
            writeFileAtomically(output, "video of " + target.id());
        };
        // Returning true reports that a picture was written to `output`. Returning false means
        // there is no thumbnail, which the exporter accepts without failing.
        services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const fs::path&,
                                    const fs::path& output, double, double) {
            writeFileAtomically(output, "png");
            return true;
        };
    }

    // Adds a shot, a take of it and an edit decision that selects that take, linked through their
    // ids. The trim spans the whole take, so `length` is also the clip's length in the film, and
    // `prompt` becomes its caption.
    void addShot(const std::string& title, double length, const std::string& prompt) {
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = ShotPurpose::instruction;
        shot.title = title;
        shot.prompt = prompt;
        project.shotPlan.shots.push_back(shot);
        Take take;
        take.id = Uuid::random();
        take.shotID = shot.id;
        take.relativeMediaPath = "media/takes/" + title + ".mov";
        take.duration = seconds(length);
        project.takes.push_back(take);
        EditDecision d;
        d.id = Uuid::random();
        d.shotID = shot.id;
        d.selectedTakeID = take.id;
        d.trimIn = seconds(0);
        d.trimOut = seconds(length);
        project.editDecisions.push_back(d);
    }

    // Without a `receipt` the track gets no licence record at all, not an empty one. The returned
    // reference points into `project.audioTracks`, so use it before the next `addTrack`, which can
    // move the elements.
    ProjectAudioTrack& addTrack(ProjectAudioRole role, const std::string& name, std::optional<std::string> receipt) {
        ProjectAudioTrack track;
        track.id = Uuid::random();
        track.role = role;
        track.displayName = name;
        track.relativePath = "media/audio/" + name + ".m4a";
        track.volume = 0.8;
        if (receipt) {
            AudioLicenseRecord record;
            record.basis = AudioLicenseBasis::commercial;
            record.providerName = "Shop";
            record.licenseName = "Standard";
            record.receiptRelativePath = Text(*receipt);
            track.licenseRecord = record;
        }
        project.audioTracks.push_back(track);
        return project.audioTracks.back();
    }

    // With no `stop` the exporter gets a default token, on which a stop can never be requested.
    // Reports are appended rather than reset, and an existing destination is refused, so a second
    // run needs a fresh fixture.
    PublishingPackResult run(std::stop_source* stop = nullptr) {
        return PublishingPackExporter::exportPack(
            project, preset, package, destination, [this](const PublishingPackProgress& p) { reports.push_back(p); },
            stop ? stop->get_token() : std::stop_token{}, services);
    }

    // Nothing of an export is left beside the destination.
    void expectNothingLeft(const std::string& context) const {
        EXPECT_FALSE(fs::exists(destination)) << context;
        // An export that fails early may not have created the parent folder, and iterating over a
        // missing folder would throw instead of recording a test failure.
        if (fs::exists(destination.parent_path())) {
            for (const auto& entry : fs::directory_iterator(destination.parent_path()))
                ADD_FAILURE() << context << ": left " << entry.path().filename();
        }
        // The exporter also writes a completion record inside the package. A failed export must
        // not leave one, or the project would count as exported.
        EXPECT_FALSE(fs::exists(package / "exports" / ".completed-video-export.json")) << context;
    }
};

// Lists regular files at every depth, relative to `folder` and with forward slashes, so the
// expected names are the same on each platform. Folders are not reported, so an empty one goes
// unnoticed. A missing `folder` throws.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).generic_string());
    return names;
}

std::string readText(const fs::path& file) { return readWholeFile(file); }

}  // namespace

TEST(PublishingPackExporter, WritesListsAndHashesEveryFile) {
    PackFixture f;
    // Uses all four formats in an order of their own, so the checks below can tell that files,
    // rendering and progress follow the order in the settings.
    f.project.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::portrait4x5,
                                             VideoAspect::square1x1, VideoAspect::landscape16x9};
    const PublishingPackResult result = f.run();
    EXPECT_EQ(result.folderURL, f.destination);

    std::vector<std::string> listed;
    for (const ExportedFile& file : result.manifest.files) {
        listed.push_back(file.relativePath.str());
        const fs::path path = f.destination / file.relativePath.str();
        // Stops the test here if the file is missing, because `file_size` and the hash below need
        // a file to read.
        ASSERT_TRUE(fs::is_regular_file(path)) << file.relativePath.str();
        // Size and hash are taken again from the finished folder, so the manifest has to match
        // what ended up there.
        EXPECT_EQ(file.byteCount, static_cast<int64_t>(fs::file_size(path)));
        EXPECT_EQ(file.sha256.str(), FileIntegrity::sha256(path));
    }
    // The order is part of what is checked: videos, then thumbnails, both in format order, then
    // the documents. The project has no audio tracks, so no licence or credit files appear.
    EXPECT_EQ(listed,
              (std::vector<std::string>{
                  "video-9x16.mp4", "video-4x5.mp4", "video-1x1.mp4", "video-16x9.mp4", "thumbnail-9x16.png",
                  "thumbnail-4x5.png", "thumbnail-1x1.png", "thumbnail-16x9.png", "recipe.jsonld", "recipe.html",
                  "captions.srt", "captions.vtt", "seo-metadata.json", "production-metadata.json", "social-copy.txt"}));
    // Nothing in the folder but the listed files and the manifest.
    std::set<std::string> expected(listed.begin(), listed.end());
    // The manifest does not list itself, since it would have to contain its own hash, so its name
    // is added by hand.
    expected.insert("manifest.json");
    EXPECT_EQ(filesIn(f.destination), expected);
    EXPECT_EQ(f.rendered, (std::vector<std::string>{"9:16", "4:5", "1:1", "16:9"}));

    // Decodes the file from disk and compares it with the returned manifest, so a field lost in
    // encoding or decoding shows up.
    const ExportManifest written = json::decode<ExportManifest>(readText(f.destination / "manifest.json"));
    EXPECT_EQ(written, result.manifest);
    EXPECT_EQ(written.projectID, f.project.identity.id);
    EXPECT_EQ(written.projectModifiedAt.secondsSinceReferenceDate, 1000.25);
    EXPECT_EQ(written.recipeSlug.str(), "lemon-tart");
    EXPECT_EQ(written.presetID, f.preset.id);
    // Must stop the test when the list is empty, because calling `back()` on an empty container is
    // undefined.
    ASSERT_FALSE(written.warnings.empty());
    EXPECT_EQ(written.warnings.back().str(), ExportManifest::captionsWarning);
    // The indexes follow the list above: 0 to 3 are videos, 4 to 7 thumbnails, and the documents
    // start at 8. Index 8 is `recipe.jsonld`, which belongs to no format and so has no aspect, and
    // 10 is `captions.srt`. Index 13 is `production-metadata.json`, which is expected to carry the
    // `seoMetadata` kind. Adding a format or a document shifts these numbers.
    EXPECT_EQ(written.files[0].aspect, VideoAspect::vertical9x16);
    EXPECT_EQ(written.files[13].kind, ExportArtifactKind::seoMetadata);
    EXPECT_EQ(written.files[13].mimeType.str(), "application/json");
    EXPECT_EQ(written.files[10].mimeType.str(), "application/x-subrip");
    EXPECT_FALSE(written.files[8].aspect);

    EXPECT_EQ(readText(f.destination / "recipe.jsonld"), RecipeJSONLDEncoder::encode(f.project.recipe));
    // The second cue starts exactly where the first ends, because cue times are the running sum of
    // the clip lengths: 0 + 3 = 3, then 3 + 2 = 5.
    EXPECT_EQ(readText(f.destination / "captions.srt"),
              "1\n00:00:00,000 --> 00:00:03,000\nRub the butter into the flour.\n\n"
              "2\n00:00:03,000 --> 00:00:05,000\nBake until golden.\n");

    // Progress: four formats, fractions in order, messages as the user sees them.
    std::vector<double> fractions;
    for (const auto& p : f.reports) fractions.push_back(p.fractionCompleted);
    // The videos share 0.56 of the bar from 0.08 and the thumbnails 0.14 from 0.66. With four
    // formats the videos start at 0.08, 0.22, 0.36 and 0.50, and the thumbnails at 0.66, 0.695,
    // 0.73 and 0.765. The vectors are compared exactly, so these expressions keep a fixed order of
    // operations; regrouping them can change the last bit and fail the test.
    EXPECT_EQ(fractions, (std::vector<double>{0.02, 0.08, (1 * 0.56) / 4 + 0.08, (2 * 0.56) / 4 + 0.08,
                                              (3 * 0.56) / 4 + 0.08, 0.66, (1 * 0.14) / 4 + 0.66, (2 * 0.14) / 4 + 0.66,
                                              (3 * 0.14) / 4 + 0.66, 0.82, 0.94, 0.98, 1.0}));
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // Report 0 is the preparing one, so video n is at index n, counted from 1. The four videos end
    // at index 4, which puts thumbnail 4 at index 8.
    EXPECT_EQ(f.reports[2].message, "Rendering 4:5 portrait video 2 of 4…");
    EXPECT_EQ(f.reports[8].message, "Creating 16:9 thumbnail 4 of 4…");
    EXPECT_EQ(f.reports.back().stage, PublishingPackStage::finalizing);
    EXPECT_EQ(f.reports.back().message, "Publishing pack complete.");

    // The staging folder is gone and the package records the export.
    EXPECT_EQ(filesIn(f.destination.parent_path()).count("manifest.json"), 0u);
    EXPECT_TRUE(ExportCompletionStatus::hasCompletedVideo(f.project.identity.id, f.package));
}

// A renderer that reports its share moves the bar within its video's share;
// a share that does not move it forward, or reaches the next video's start,
// is not reported.
TEST(PublishingPackExporter, EachVideoMovesTheBarWithinItsShareAsItRenders) {
    PackFixture f;  // two formats
    f.services.renderVideo = [](const RenderPlan&, const RenderTarget& target, const VisualPreset&, const fs::path&,
                                const fs::path& output, std::stop_token, const std::function<void(double)>& progress) {
        // Of these eight shares only 0.25, 0.5 and 0.75 lead to a report. 0.0 is where the video
        // already started, the second 0.5 and the 0.2 do not move forward, NaN compares false with
        // everything, and 1.0 is the next video's start.
        for (double share : {0.0, 0.25, 0.5, 0.5, 0.2, std::nan(""), 0.75, 1.0}) progress(share);
        writeFileAtomically(output, "video of " + target.id());
    };
    f.run();
    std::vector<double> fractions;
    std::vector<std::string> messages;
    for (const auto& p : f.reports) {
        // Keeps only the rendering stage, so the indexes below count video reports alone.
        if (p.stage != PublishingPackStage::renderingVideo) continue;
        fractions.push_back(p.fractionCompleted);
        messages.push_back(p.message);
    }
    // Each of the two videos owns 0.28 of the bar. `at(0, 0.25)` is 0.25 * 0.56 / 2 + 0.08 = 0.15,
    // and `at(1, 0.75)` is 1.75 * 0.56 / 2 + 0.08 = 0.57.
    const auto at = [](double video, double share) { return (video + share) * 0.56 / 2 + 0.08; };
    const std::vector<double> expected = {0.08,        at(0, 0.25), at(0, 0.5), at(0, 0.75), (1 * 0.56) / 2 + 0.08,
                                          at(1, 0.25), at(1, 0.5),  at(1, 0.75)};
    // Guards the indexing below, both in the loop and into `messages`.
    ASSERT_EQ(fractions.size(), expected.size());
    // Compares with a tolerance of a few units in the last place, since the helper may round
    // differently from the exporter.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(fractions[i], expected[i]) << i;
    // Index 3 is the first video at 0.75 and index 7 the second at 0.75, so reports made during
    // rendering repeat the message of their video.
    EXPECT_EQ(messages[3], "Rendering 9:16 vertical video 1 of 2…");
    EXPECT_EQ(messages[7], "Rendering 16:9 landscape video 2 of 2…");
    std::vector<double> all;
    for (const auto& p : f.reports) all.push_back(p.fractionCompleted);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

// Covers two separate things: a thumbnail service that declines, and a call with an empty progress
// handler.
TEST(PublishingPackExporter, OneFormatWithoutThumbnailOrProgressHandler) {
    PackFixture f;
    f.project.exportSettings.videoAspects = {VideoAspect::square1x1};
    f.services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const fs::path&, const fs::path&, double,
                                  double) { return false; };
    const PublishingPackResult result = f.run();
    std::vector<double> fractions;
    for (const auto& p : f.reports) fractions.push_back(p.fractionCompleted);
    // The 0.66 report still appears although no thumbnail results, because it announces the
    // attempt and not a finished file.
    EXPECT_EQ(fractions, (std::vector<double>{0.02, 0.08, 0.66, 0.82, 0.94, 0.98, 1.0}));
    // One video and the seven documents; the thumbnail that was not made is left out of the
    // manifest as well as the folder.
    EXPECT_EQ(result.manifest.files.size(), 8u);
    EXPECT_FALSE(fs::exists(f.destination / "thumbnail-1x1.png"));

    PackFixture g;
    g.project.exportSettings.videoAspects = {VideoAspect::square1x1};
    // The first `{}` is an empty `std::function`, which throws `std::bad_function_call` when
    // called, so the exporter has to test it before reporting. The second is a token that never
    // stops.
    EXPECT_NO_THROW(
        PublishingPackExporter::exportPack(g.project, g.preset, g.package, g.destination, {}, {}, g.services));
    EXPECT_TRUE(fs::exists(g.destination / "manifest.json"));
}

// A recipe's own web image takes precedence over the thumbnails. Without one, the documents name
// the thumbnails that were really made, and with neither they name no image.
TEST(PublishingPackExporter, WithoutAWebImageTheRecipeNamesThePacksThumbnails) {
    struct Case {
        const char* name;
        bool webImage;
        bool thumbnailsMade;
        std::vector<std::string> images;
    };
    const std::vector<Case> cases = {
        {"no web image", false, true, {"thumbnail-9x16.png", "thumbnail-16x9.png"}},
        {"web image", true, true, {"https://example.com/img/tart.jpg"}},
        {"no web image, no thumbnail", false, false, {}},
    };
    for (const Case& c : cases) {
        PackFixture f;
        // The sample recipe comes with a web image, so the cases without one have to remove it.
        if (!c.webImage) f.project.recipe.imageURLs.clear();
        if (!c.thumbnailsMade)
            f.services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const fs::path&, const fs::path&,
                                          double, double) { return false; };
        f.run();
        const json::Value jsonld = json::parse(readText(f.destination / "recipe.jsonld"));
        // The JSON-LD leaves the `image` key out when there is nothing to name, while the SEO file
        // below keeps `imageURLs` as an empty list.
        if (c.images.empty()) {
            EXPECT_FALSE(jsonld.contains("image")) << c.name;
        } else {
            ASSERT_TRUE(jsonld.contains("image")) << c.name;
            EXPECT_EQ(jsonld["image"].get<std::vector<std::string>>(), c.images) << c.name;
        }
        const json::Value seo = json::parse(readText(f.destination / "seo-metadata.json"));
        EXPECT_EQ(seo["imageURLs"].get<std::vector<std::string>>(), c.images) << c.name;
        // The page embeds the same document.
        EXPECT_EQ(readText(f.destination / "recipe.html"),
                  RecipeWebpageRenderer::render(f.project.recipe, std::nullopt, c.images))
            << c.name;
        // Names without a scheme are relative to the pack, so each must be a file inside it; web
        // addresses are skipped.
        for (const std::string& image : c.images) {
            if (image.find("://") == std::string::npos) {
                EXPECT_TRUE(fs::is_regular_file(f.destination / image)) << image;
            }
        }
    }
}

TEST(PublishingPackExporter, TextFilesEndTheirLinesWithLineFeedsOnly) {
    // Both endings must turn into a single line feed. For CR LF this means the pair counts as one
    // break, so a doubled ending gives two line feeds and not four.
    for (const std::string& end : {std::string("\r\n"), std::string("\r")}) {
        PackFixture f;
        Recipe& recipe = f.project.recipe;
        // Puts the ending into each kind of text that reaches a document: inside words, doubled
        // between paragraphs, and at the very end of the author's name.
        recipe.title = "Lemon" + end + "Tart";
        recipe.summary = Text("Bright." + end + end + "Tangy.");
        recipe.author = Text("Ada" + end);
        recipe.yield = Text("8" + end + "slices");
        recipe.keywords = {Text("quick" + end + "dinner")};
        recipe.categories = {Text("Des" + end + "sert")};
        recipe.ingredients[0].originalText = "200 g" + end + "flour";
        recipe.instructionSections[0].title = Text("Pas" + end + "try");
        recipe.instructionSections[0].steps[0].text = "Rub." + end + end + "Rest.";
        f.project.shotPlan.shots[0].prompt = "Rub." + end + "Rest.";
        ProjectAudioTrack& song = f.addTrack(ProjectAudioRole::music, "Song", std::nullopt);
        // `addTrack` without a receipt leaves the record unset, so it has to be created before
        // `attributionText` can be assigned.
        song.licenseRecord.emplace();
        song.licenseRecord->attributionText = Text("Music by" + end + "Someone");
        f.run();

        const std::string name = end == "\r" ? "lone CR" : "CR LF";
        for (const std::string& file : filesIn(f.destination)) {
            // The pictures are not text, so their bytes are outside this rule.
            if (file.starts_with("video-") || file.starts_with("thumbnail-")) continue;
            EXPECT_EQ(readText(f.destination / file).find('\r'), std::string::npos) << name << ": " << file;
        }
        const std::string page = readText(f.destination / "recipe.html");
        EXPECT_NE(page.find("<title>Lemon\nTart</title>"), std::string::npos) << name;
        EXPECT_NE(page.find("<p>Bright.\n\nTangy.</p>"), std::string::npos) << name;
        EXPECT_NE(page.find("<li>200 g\nflour</li>"), std::string::npos) << name;
        EXPECT_NE(page.find("<h3>Pas\ntry</h3><ol><li>Rub.\n\nRest.</li>"), std::string::npos) << name;
        // The documents' texts read the same as the page's.
        const json::Value jsonld = json::parse(readText(f.destination / "recipe.jsonld"));
        EXPECT_EQ(jsonld["description"], "Bright.\n\nTangy.") << name;
        EXPECT_EQ(jsonld["recipeYield"], "8\nslices") << name;
        EXPECT_EQ(jsonld["keywords"], "quick\ndinner") << name;
        EXPECT_EQ(jsonld["recipeInstructions"][0]["itemListElement"][0]["text"], "Rub.\n\nRest.") << name;
        const json::Value seo = json::parse(readText(f.destination / "seo-metadata.json"));
        EXPECT_EQ(seo["title"], "Lemon\nTart") << name;
        // A line break inside a keyword is dropped in the hashtag, giving `#quickdinner`, while
        // the keyword in the JSON-LD keeps it.
        EXPECT_EQ(readText(f.destination / "social-copy.txt"), "Lemon\nTart\n\nBright.\n\nTangy.\n\n#quickdinner\n")
            << name;
        // The attribution text is used as the credit when there is one.
        // `LicenceReceiptsAndRecords` shows the line that is put together from the names
        // otherwise.
        EXPECT_EQ(readText(f.destination / "music-credits.txt"), "Music by\nSomeone\n") << name;
    }
}

// Each case breaks one requirement and expects its message, with no renderer called and not even
// the parent folder created.
TEST(PublishingPackExporter, ChecksBeforeTouchingTheDisk) {
    struct Case {
        const char* name;
        std::function<void(PackFixture&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no clips",
         [](PackFixture& f) {
             // Clears the formats too, so two requirements fail at once and the message shows that
             // clips are checked before formats.
             f.project.editDecisions.clear();
             f.project.exportSettings.videoAspects.clear();
         },
         "Select at least one recorded take before exporting."},
        {"no formats", [](PackFixture& f) { f.project.exportSettings.videoAspects.clear(); },
         "Select at least one video format before exporting."},
        {"no ingredients", [](PackFixture& f) { f.project.recipe.ingredients.clear(); },
         "At least one ingredient is required."},
        {"blank title", [](PackFixture& f) { f.project.recipe.title = "  "; }, "A recipe title is required."},
        {"no steps", [](PackFixture& f) { f.project.recipe.instructionSections.clear(); },
         "At least one instruction is required."},
    };
    for (const Case& c : cases) {
        PackFixture f;
        c.edit(f);
        try {
            f.run();
            ADD_FAILURE() << c.name << " exported";
        } catch (const std::exception& e) {
            // Catches any standard exception and compares the text, because only the message
            // matters here, not which type carries it.
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        EXPECT_TRUE(f.rendered.empty()) << c.name;
        EXPECT_FALSE(fs::exists(f.destination.parent_path())) << c.name;
    }
}

TEST(PublishingPackExporter, AFailureAtAnyStepLeavesNoPack) {
    // These are the names the exporter passes to `beforeStep`, so renaming a step there means
    // renaming it here. `move` comes after the manifest, when the whole pack is already written
    // and still has to be cleaned up.
    const std::vector<std::string> steps = {
        "video",           "thumbnail",    "recipe.jsonld",       "recipe.html",
        "captions.srt",    "captions.vtt", "seo-metadata.json",   "production-metadata.json",
        "social-copy.txt", "licenses",     "audio-licenses.json", "music-credits.txt",
        "manifest.json",   "move"};
    for (const std::string& step : steps) {
        PackFixture f;
        // The `licenses`, `audio-licenses.json` and `music-credits.txt` steps need a music track
        // with a receipt that exists.
        writeFileAtomically(f.package / "media/audio/licenses/receipt.pdf", "%PDF receipt");
        f.addTrack(ProjectAudioRole::music, "Song", "media/audio/licenses/receipt.pdf");
        // Shows that the failure came from the injected error and not from something that went
        // wrong before the step.
        bool reached = false;
        f.services.beforeStep = [&](std::string_view name) {
            // Throws the first time the name comes up. For `video` and `thumbnail` that is the
            // first format, which is why the messages below say 9:16.
            if (name != step) return;
            reached = true;
            throw fs::filesystem_error("injected", f.destination, std::make_error_code(std::errc::no_space_on_device));
        };
        try {
            f.run();
            ADD_FAILURE() << step << " did not fail";
        } catch (const PublishingPackError& e) {
            // Failures while pictures are made name the format and the maker.
            EXPECT_TRUE(step == "video" || step == "thumbnail") << step;
            const std::string maker = step == "video" ? "the 9:16 video: " : "the 9:16 thumbnail: ";
            // `rfind` with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind("Video export failed: " + maker, 0), 0u) << e.what();
            // The reason once, with the file's name and not the folder it
            // was written in.
            EXPECT_EQ(std::string(e.what()), "Video export failed: " + maker + "\u201C" +
                                                 f.destination.filename().string() +
                                                 "\u201D could not be written: No space left on device.");
        } catch (const fs::filesystem_error& e) {
            // Outside the picture steps the original error comes through unwrapped, with its code
            // intact.
            EXPECT_EQ(e.code(), std::make_error_code(std::errc::no_space_on_device)) << step;
        }
        EXPECT_TRUE(reached) << step;
        f.expectNothingLeft(step);
    }
}

TEST(PublishingPackExporter, RendererErrorsNameTheFormat) {
    PackFixture f;
    f.services.renderVideo = [](const RenderPlan&, const RenderTarget& target, const VisualPreset&, const fs::path&,
                                const fs::path& output, std::stop_token, const std::function<void(double)>&) {
        // The vertical video succeeds first, so the cleanup has to remove a finished file as well
        // as the failed one.
        if (target.aspect == VideoAspect::landscape16x9)
            throw PublishingPackError::missingMedia("media/takes/Bake.mov");
        writeFileAtomically(output, "video");
    };
    try {
        f.run();
        ADD_FAILURE() << "exported";
    } catch (const PublishingPackError& e) {
        // The renderer throws a missing-media error, but the caller sees `exportFailed`, with the
        // format in front and the original text kept behind it.
        EXPECT_EQ(e.kind(), PublishingPackError::Kind::exportFailed);
        EXPECT_STREQ(e.what(),
                     "Video export failed: the 16:9 video: A selected recording is missing: media/takes/Bake.mov");
    }
    f.expectNothingLeft("renderer error");
}

TEST(PublishingPackExporter, CancelAtEveryStageLeavesNoPack) {
    const std::vector<PublishingPackStage> stages = {
        PublishingPackStage::preparing, PublishingPackStage::renderingVideo, PublishingPackStage::renderingThumbnail,
        PublishingPackStage::writingDocuments, PublishingPackStage::verifyingFiles};
    for (PublishingPackStage stage : stages) {
        PackFixture f;
        std::stop_source stop;
        // A lambda, so that the export starts only inside `EXPECT_THROW`.
        auto result = [&] {
            return PublishingPackExporter::exportPack(
                f.project, f.preset, f.package, f.destination,
                [&](const PublishingPackProgress& p) {
                    // The stop is requested from within the report, so the exporter must look at
                    // the token after reporting a stage. In stages with several reports the first
                    // one triggers it, and later requests have no effect.
                    if (p.stage == stage) stop.request_stop();
                },
                stop.get_token(), f.services);
        };
        EXPECT_THROW(result(), CancellationError) << enumString(stage);
        f.expectNothingLeft(std::string(enumString(stage)));
    }

    // The first finalizing report is followed by one more check.
    PackFixture f;
    std::stop_source stop;
    EXPECT_THROW(PublishingPackExporter::exportPack(
                     f.project, f.preset, f.package, f.destination,
                     [&](const PublishingPackProgress& p) {
                         // The finalizing stage reports twice, at 0.98 and at 1.0, so the fraction
                         // picks out the first. Exact comparison works because the exporter
                         // reports this very literal.
                         if (p.fractionCompleted == 0.98) stop.request_stop();
                     },
                     stop.get_token(), f.services),
                 CancellationError);
    f.expectNothingLeft("finalizing");

    // A renderer that fails because it was stopped counts as the cancellation.
    PackFixture g;
    std::stop_source stopRender;
    g.services.renderVideo = [&](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&,
                                 const fs::path&, std::stop_token, const std::function<void(double)>&) {
        // The stop comes before the throw, so by the time the exporter handles the error the token
        // is already set. It has to check that before wrapping the error with the format's name.
        stopRender.request_stop();
        throw PublishingPackError::exportFailed("interrupted");
    };
    EXPECT_THROW(g.run(&stopRender), CancellationError);
    g.expectNothingLeft("render stopped");
}

TEST(PublishingPackExporter, AnExistingDestinationIsNeverReplaced) {
    // The empty folder is a case of its own because a POSIX `rename` silently replaces an empty
    // directory, so the move alone would not refuse it.
    for (bool empty : {true, false}) {
        PackFixture f;
        fs::create_directories(f.destination);
        if (!empty) writeFileAtomically(f.destination / "mine.txt", "keep");
        EXPECT_THROW(f.run(), fs::filesystem_error);
        std::set<std::string> kept = empty ? std::set<std::string>{} : std::set<std::string>{"mine.txt"};
        EXPECT_EQ(filesIn(f.destination), kept);
        // Only the user's folder may remain in the parent, so the exporter's own working folder
        // has to be gone too.
        for (const auto& entry : fs::directory_iterator(f.destination.parent_path()))
            EXPECT_EQ(entry.path(), f.destination);
        EXPECT_FALSE(fs::exists(f.package / "exports" / ".completed-video-export.json"));
    }
}

TEST(PublishingPackExporter, LicenceReceiptsAndRecords) {
    PackFixture f;
    writeFileAtomically(f.package / "media/audio/licenses/receipt.pdf", "%PDF one");
    fs::create_directories(f.package / "media/audio/other");
    writeFileAtomically(f.package / "media/audio/other/receipt.pdf", "%PDF two");
    // Both receipts are called `receipt.pdf`, and the track id in front of the name keeps them
    // apart in the pack. The id is copied here, so it stays valid when later calls grow the track
    // list.
    const auto first = f.addTrack(ProjectAudioRole::music, "Song", "media/audio/licenses/receipt.pdf").id;
    // A stored path with backslashes must find the same file as one with forward slashes.
    const auto second = f.addTrack(ProjectAudioRole::music, "Other", "media\\audio\\other\\receipt.pdf").id;
    // This receipt was never written. A missing file inside the package does not stop the export:
    // the track keeps its record and its credit, only without a `receiptPath`.
    f.addTrack(ProjectAudioRole::music, "Gone", "media/audio/licenses/deleted.pdf");
    f.addTrack(ProjectAudioRole::voiceOver, "Voice", std::nullopt);
    // A muted track is left out of receipts, records and credits, even though its receipt exists.
    f.addTrack(ProjectAudioRole::music, "Muted", "media/audio/licenses/receipt.pdf").isMuted = true;
    const PublishingPackResult result = f.run();

    const std::string a = "licenses/" + first.toString() + "-receipt.pdf";
    const std::string b = "licenses/" + second.toString() + "-receipt.pdf";
    EXPECT_EQ(readText(f.destination / a), "%PDF one");
    EXPECT_EQ(readText(f.destination / b), "%PDF two");
    EXPECT_EQ(filesIn(f.destination / "licenses").size(), 2u);
    std::vector<std::string> tail;
    // The audio files come last in the manifest, so the final four entries are the two receipts,
    // the records and the credits.
    for (std::size_t i = result.manifest.files.size() - 4; i < result.manifest.files.size(); ++i)
        tail.push_back(result.manifest.files[i].relativePath.str());
    EXPECT_EQ(tail, (std::vector<std::string>{a, b, "audio-licenses.json", "music-credits.txt"}));
    EXPECT_EQ(result.manifest.files[result.manifest.files.size() - 4].mimeType.str(), "application/pdf");
    EXPECT_EQ(result.manifest.files[result.manifest.files.size() - 4].kind, ExportArtifactKind::audioLicenseReceipt);

    const json::Value records = json::parse(readText(f.destination / "audio-licenses.json"));
    // Song, Other, Gone and Voice, in track order. The voice-over has no licence record but is
    // still listed.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]["receiptPath"], a);
    EXPECT_EQ(records[1]["receiptPath"], b);
    EXPECT_FALSE(records[2].contains("receiptPath"));
    EXPECT_EQ(records[3]["role"], "voiceOver");
    // Only music is credited. Without an attribution text the line joins the track's name, the
    // provider and the licence's name.
    EXPECT_EQ(readText(f.destination / "music-credits.txt"),
              "Song — Shop — Standard\nOther — Shop — Standard\nGone — Shop — Standard\n");

    // Only voice-over audible: records, no credits; nothing audible: neither.
    PackFixture v;
    v.addTrack(ProjectAudioRole::voiceOver, "Voice", std::nullopt);
    v.run();
    EXPECT_TRUE(fs::exists(v.destination / "audio-licenses.json"));
    EXPECT_FALSE(fs::exists(v.destination / "music-credits.txt"));
    EXPECT_FALSE(fs::exists(v.destination / "licenses"));
    PackFixture m;
    // Volume 0 counts as inaudible just as muting does, so not even the records file is written.
    m.addTrack(ProjectAudioRole::music, "Quiet", std::nullopt).volume = 0;
    m.run();
    EXPECT_FALSE(fs::exists(m.destination / "audio-licenses.json"));
}

// Unlike a receipt that is merely missing, one that leads out of the package or is not a regular
// file stops the whole export.
TEST(PublishingPackExporter, ReceiptsOutsideThePackageOrNotFilesAreRefused) {
    TemporaryFolder outside;
    writeFileAtomically(outside / "secret.txt", "private");
    struct Case {
        const char* name;
        std::function<std::string(PackFixture&)> make;  // returns the stored receipt path
        const char* message;
    };
    // The symlink's own path lies inside the package, so checking the stored text is not enough
    // and the link has to be resolved. The path ending in a dot names the existing licence folder,
    // which is inside the package but not a file. The last path climbs out and is refused whether
    // or not anything exists there.
    const std::vector<Case> cases = {
        {"symlink to a file outside",
         [&](PackFixture& f) {
             fs::create_symlink(outside / "secret.txt", f.package / "media/audio/licenses/receipt.pdf");
             return std::string("media/audio/licenses/receipt.pdf");
         },
         "is refused"},
        {"a folder", [](PackFixture&) { return std::string("media/audio/licenses/."); }, "is not a file"},
        {"leaves the package", [](PackFixture&) { return std::string("../../secret.txt"); }, "is refused"},
    };
    for (const Case& c : cases) {
        PackFixture f;
        // `c.make(f)` is evaluated as an argument, so the symlink is in place before the track is
        // added and the export runs.
        f.addTrack(ProjectAudioRole::music, "Song", c.make(f));
        try {
            f.run();
            ADD_FAILURE() << c.name << " exported";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
            // The message has to name the track, so the user can tell which receipt to correct.
            EXPECT_NE(std::string(e.what()).find("The licence receipt of “Song”"), std::string::npos) << e.what();
        }
        f.expectNothingLeft(c.name);
    }
}

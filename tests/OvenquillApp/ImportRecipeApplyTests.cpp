/*
 * Runs recipe imports against a project in a real package folder and checks what is replaced, what
 * is kept and what reaches the disk. Pasted text and picked files go through a job, so those tests
 * call waitForJobs before they look at the model; a draft handed straight to apply gives its
 * result on return. The later tests cover the refusals: no open package, an import already
 * running, a save that fails, a pending edit that cannot be written, and a project switched before
 * the job's result is used.
 */
#include "RecipeActionsTestSupport.h"

#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// The raw string starts at its brace and ends at its brace, so a paste padded with blanks can be
// compared byte for byte with the stored copy once trimmed.
constexpr const char* jsonLD = R"({"@context": "https://schema.org", "@type": "Recipe", "name": "Lemon Tart",
  "recipeIngredient": ["2 lemons", "100 g sugar"],
  "recipeInstructions": ["Zest the lemons.", "Bake for 20 minutes."]})";

constexpr const char* plainText =
    "Weeknight Dal\n\nIngredients\n- 1 cup red lentils\n- 1 onion\n\nMethod\n"
    "1. Rinse the lentils.\n2. Simmer until soft.\n";

// Works on the open package that the base class provides, whose recipe is titled "Tomato Soup"
// before an import. Only the replacement test needs history, so furnishing is a separate call and
// the other tests start from the plain project.
class ImportRecipeApply : public RecipeActionsTest {
protected:
    // A project with history that an import must clear or keep.
    void furnishProject() {
        // Approval and testing history come from the same actions the app uses. Without them the
        // checks for an emptied history after the import would have nothing to prove.
        model->recipeActions().markRecipeReadyToFilm();
        model->recipeActions().saveTestSession(
            RecipeTestSession{Uuid::random(), Date{1}, RecipeTestResult::good, Text("ok"), Text("")});
        // The take, the edit decision, the timeline slots and the voice-over track below all point
        // at this one shot. An import gives the plan new shots, so each of these references would
        // be left pointing at nothing unless it is cleared.
        Shot first = model->session().project().shotPlan.shots.front();
        fs::path takeFile = package / "media" / "originals" / "take-001.mov";
        // A real file, because the test checks that the recording outlives the removal of its take
        // from the project.
        writeTestFile(takeFile, "movie bytes");
        Take take;
        take.id = Uuid::random();
        take.shotID = first.id;
        take.relativeMediaPath = "media/originals/take-001.mov";
        EditDecision decision;
        decision.id = Uuid::random();
        decision.shotID = first.id;
        decision.selectedTakeID = take.id;
        ProjectAudioTrack linked;
        linked.id = Uuid::random();
        linked.role = ProjectAudioRole::voiceOver;
        linked.relativePath = "media/audio/v.m4a";
        linked.linkedShotID = first.id;
        // Copied from the linked track and then cut loose from the shot, so the pair shows both
        // outcomes: the first track must lose its link, the second must come back equal in every
        // field.
        ProjectAudioTrack free = linked;
        free.id = Uuid::random();
        free.role = ProjectAudioRole::music;
        free.linkedShotID.reset();
        model->session().mutateProject([&](ProductionProject& p) {
            p.takes = {take};
            p.editDecisions = {decision};
            p.timelineSlotShotIDs = {first.id, first.id};
            p.audioTracks = {linked, free};
            // Style and export settings get values of their own, so an import that reset them
            // would show up in the comparison with the earlier project.
            p.style.displayName = Text("My Style");
            p.exportSettings.videoBitrate = 8'000'000;
        });
        model->session().save(false);
        ASSERT_FALSE(model->errorMessage());
    }

    // A set, so two listings compare equal whatever order the folder is read in.
    std::set<std::string> importFiles() const {
        std::set<std::string> out;
        for (const auto& name : filesIn(package / "imports")) out.insert(name);
        return out;
    }
};

TEST_F(ImportRecipeApply, PastedJsonLDReplacesTheRecipeAndKeepsTheSource) {
    furnishProject();
    // A copy taken after furnishing, since the import changes the session's project in place.
    ProductionProject before = model->session().project();

    // The blanks in front hide the opening brace: routing has to look past them to see JSON, and
    // they must not end up in the stored source.
    model->recipeImport().importPastedSource(std::string(" \n\t") + jsonLD + "\n");

    waitForJobs(*model);

    const ProductionProject& after = model->session().project();
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. Review the normalized fields, then save.");
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(after.recipe.title, Text("Lemon Tart"));
    EXPECT_EQ(after.recipe.ingredients.size(), 2u);

    // The source copy, named by a new UUID with the suggested extension, and its digest.
    const RecipeProvenance& provenance = after.recipe.provenance;
    EXPECT_EQ(provenance.kind, ImportSourceKind::recipeJSONLD);
    EXPECT_FALSE(provenance.rightsBasis);
    // Stops the test when there is no path, as the next line dereferences it.
    ASSERT_TRUE(provenance.originalRelativePath);
    std::string path = provenance.originalRelativePath->str();
    // The whole path has to match, with upper-case hex digits grouped 8-4-4-4-12, so an extra
    // folder or a trailing suffix fails too.
    EXPECT_TRUE(std::regex_match(
        path, std::regex("imports/source-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jsonld")))
        << path;
    EXPECT_EQ(readTestFile(package / path), jsonLD);  // the trimmed text
    // The digest is recomputed from the file in the package, so it must describe the trimmed bytes
    // that were stored and not the text as pasted.
    EXPECT_EQ(provenance.originalSHA256, std::optional<Text>(FileIntegrity::sha256(package / path)));

    // A fresh plan and an emptied history; identity, style and export kept.
    EXPECT_EQ(after.shotPlan.shots.size(), 6u);
    // No new shot may carry an old id; otherwise something recorded for the old plan could match a
    // shot of the new one.
    for (const Shot& shot : after.shotPlan.shots) {
        EXPECT_TRUE(std::none_of(before.shotPlan.shots.begin(), before.shotPlan.shots.end(),
                                 [&](const Shot& old) { return old.id == shot.id; }));
    }
    EXPECT_TRUE(after.takes.empty());
    EXPECT_TRUE(after.editDecisions.empty());
    EXPECT_TRUE(after.testingSessions.empty());
    EXPECT_TRUE(after.recipeVersions.empty());
    EXPECT_FALSE(after.readyToFilmApproval);
    EXPECT_EQ(after.identity.id, before.identity.id);
    EXPECT_EQ(after.identity.createdAt, before.identity.createdAt);
    EXPECT_EQ(after.identity.title, Text("Lemon Tart"));
    // Equality is allowed because both times may fall on the same clock reading.
    EXPECT_GE(after.identity.modifiedAt, before.identity.modifiedAt);
    EXPECT_EQ(after.style, before.style);
    EXPECT_EQ(after.exportSettings, before.exportSettings);
    // Slots and links to the old shots are dropped; an unlinked track stays as it was.
    EXPECT_TRUE(after.timelineSlotShotIDs.empty());
    ASSERT_EQ(after.audioTracks.size(), 2u);
    // Tracks keep their order, so index 0 is the voice-over that was linked. It stays in the
    // project and loses only its link.
    EXPECT_FALSE(after.audioTracks[0].linkedShotID);
    EXPECT_EQ(after.audioTracks[1], before.audioTracks[1]);
    // Recorded media stays on disk.
    EXPECT_TRUE(fs::exists(package / "media" / "originals" / "take-001.mov"));

    // Written, and the baseline of the autosave.
    EXPECT_EQ(onDisk(), after);
    // Scheduling with nothing changed since the import must leave nothing pending. That holds only
    // if the import recorded what it wrote as the last saved state.
    model->session().scheduleAutosave();
    EXPECT_FALSE(model->session().isAutosavePending());
    // The filming selection moves to the new plan's first shot, since the ids of the old shots are
    // gone.
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), std::optional<Uuid>(after.shotPlan.shots.front().id));
    EXPECT_EQ(model->navigation().selection(), std::optional<StudioModel::Workspace>(StudioModel::Workspace::recipe));
    ASSERT_FALSE(model->library().libraryEntries().empty());
    EXPECT_EQ(model->library().libraryEntries().front().project.recipe.title, Text("Lemon Tart"));
}

// After leading blanks, a bracket or brace sends the text to the JSON-LD importer and a letter
// sends it to the plain-text one. "[{...}]" is stored as .jsonld, while "  Weeknight Dal" is
// judged by its W and stored as .txt.
TEST_F(ImportRecipeApply, PastedTextIsRoutedByItsFirstCharacter) {
    struct Case {
        std::string text;
        const char* extension;
        ImportSourceKind kind;
        const char* title;
    };
    const Case cases[] = {
        {std::string("[") + jsonLD + "]", "jsonld", ImportSourceKind::recipeJSONLD, "Lemon Tart"},
        {plainText, "txt", ImportSourceKind::plainText, "Weeknight Dal"},
        {std::string("  ") + plainText, "txt", ImportSourceKind::plainText, "Weeknight Dal"},
    };
    // The cases run one after another on the same project, so each import also has to replace the
    // result of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        model->recipeImport().importPastedSource(c.text);
        waitForJobs(*model);
        EXPECT_EQ(recipe().title, Text(c.title));
        EXPECT_EQ(recipe().provenance.kind, c.kind);
        EXPECT_TRUE(recipe().provenance.originalRelativePath->str().ends_with(std::string(".") + c.extension));
    }
    // The plain-text importer's warnings wait for review.
    model->recipeImport().importPastedSource("Just a title");
    waitForJobs(*model);
    // The expected warnings come from the parser itself, so this checks that they are passed on
    // complete and in order, without fixing their wording here.
    std::vector<ImportWarning> expected = PlainTextRecipeImporter::parse("Just a title").warnings;
    // With an empty list the loop below would pass without comparing anything.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(model->recipeImport().importWarnings().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(model->recipeImport().importWarnings()[i].code, expected[i].code);
        EXPECT_EQ(model->recipeImport().importWarnings()[i].message, expected[i].message);
    }
}

TEST_F(ImportRecipeApply, PastedJsonThatIsNotARecipeAppliesNothing) {
    ProductionProject before = model->session().project();
    std::set<std::string> files = importFiles();
    // Three ways to fail: text that opens like JSON but does not parse, valid JSON holding no
    // object, and an object of another type. None of them falls back to the plain-text importer.
    for (const char* text : {"{not json", "[1, 2, 3]", R"({"@type": "Person"})"}) {
        SCOPED_TRACE(text);
        // Clears the error of the previous round, which would otherwise satisfy the check below.
        model->dismissError();
        model->recipeImport().importPastedSource(text);
        waitForJobs(*model);
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_TRUE(model->errorMessage());
        EXPECT_EQ(model->session().project(), before);
        // The text is rejected before a source copy is written, so the folder listing must not
        // change.
        EXPECT_EQ(importFiles(), files);
    }
}

TEST_F(ImportRecipeApply, RecipeFilesKeepTheirExtensionAsWritten) {
    // The upper-case extension must be recognised as JSON and still be kept in upper case on the
    // stored copy.
    fs::path file = root.path() / "in" / "Recipe.JSON";
    writeTestFile(file, jsonLD);
    panels->answers.push_back(file);
    model->recipeImport().presentRecipeFilePanel();
    waitForJobs(*model);
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].title, "Import Recipe");
    EXPECT_TRUE(panels->requests[0].canChooseFiles);
    EXPECT_FALSE(panels->requests[0].canChooseDirectories);
    // A picked file is recorded as localFile even though its content is JSON-LD; the same text
    // pasted would be recorded as recipeJSONLD.
    EXPECT_EQ(recipe().provenance.kind, ImportSourceKind::localFile);
    EXPECT_TRUE(recipe().provenance.originalRelativePath->str().ends_with(".JSON"));
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. Review the normalized fields, then save.");

    // A cancelled panel changes nothing and says nothing.
    ProductionProject before = model->session().project();
    model->recipeImport().presentRecipeFilePanel();
    waitForJobs(*model);
    EXPECT_EQ(model->session().project(), before);
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. Review the normalized fields, then save.");
}

TEST_F(ImportRecipeApply, UnusableFilesAreReported) {
    fs::path pdf = root.path() / "in" / "recipe.pdf";
    writeTestFile(pdf, "%PDF");
    fs::path empty = root.path() / "in" / "empty.json";
    writeTestFile(empty, "{}");
    struct Case {
        fs::path file;
        std::string error;
    };
    // The cases fail at successive points: the extension, the reading (vanished.txt is never
    // created) and the content, where "{}" parses but holds no recipe. Each expects a different
    // text, so an error left from the round before cannot pass for the new one.
    const Case cases[] = {
        {pdf, "The .pdf file type is not supported."},
        {root.path() / "in" / "vanished.txt", "The file could not be read: vanished.txt"},
        {empty, "This page does not contain structured recipe data that Brasswick Studio can import."},
    };
    ProductionProject before = model->session().project();
    for (const Case& c : cases) {
        panels->answers.push_back(c.file);
        model->recipeImport().presentRecipeFilePanel();
        waitForJobs(*model);
        EXPECT_EQ(model->errorMessage(), std::optional<std::string>(c.error));
        EXPECT_EQ(model->statusMessage(), "Action failed.");
        EXPECT_EQ(model->session().project(), before);
    }
}

TEST_F(ImportRecipeApply, EmptyExtensionBecomesTxt) {
    RecipeImportDraft draft = PlainTextRecipeImporter::parse(plainText);
    // The extension is passed without its dot. An empty one would give a source name with no
    // ending, so txt takes its place.
    EXPECT_TRUE(model->recipeImport().apply(draft, ""));
    EXPECT_TRUE(recipe().provenance.originalRelativePath->str().ends_with(".txt"));
}

TEST_F(ImportRecipeApply, EveryKindNeedsAnOpenPackage) {
    // This second model has no package open, so there is nowhere to put a source copy.
    auto starter = makeModel();
    ProductionProject before = starter->session().project();
    std::string status = starter->statusMessage();

    RecipeImportDraft text = PlainTextRecipeImporter::parse(plainText);
    EXPECT_FALSE(starter->recipeImport().apply(text, "txt"));
    EXPECT_EQ(starter->errorMessage(),
              std::optional<std::string>("Create or open a project before importing a recipe."));

    // The same recipe wrapped in a page gives a webpage draft, and the refusal is worded by the
    // draft's kind, not by the extension passed to apply.
    RecipeImportDraft page =
        WebpageRecipeImporter::parseHTML(std::string("<script type=\"application/ld+json\">") + jsonLD + "</script>",
                                         Url::parse("https://example.com/tart"));
    EXPECT_FALSE(starter->recipeImport().apply(page, "html"));
    EXPECT_EQ(starter->errorMessage(),
              std::optional<std::string>("Create or open a project before importing the webpage."));

    starter->recipeImport().importPastedSource(plainText);

    waitForJobs(*starter);
    EXPECT_EQ(starter->session().project(), before);
    // The refusals report through the error message alone; the status line is left as it was,
    // unlike a failed import, which sets "Action failed."
    EXPECT_EQ(starter->statusMessage(), status);
    EXPECT_TRUE(starter->recipeImport().importWarnings().empty());
}

TEST_F(ImportRecipeApply, ASecondApplyWhileOneRunsIsRefused) {
    RecipeImportDraft first = PlainTextRecipeImporter::parse(plainText);
    RecipeImportDraft second = PlainTextRecipeImporter::parse("Other Dish\n");
    // Three states: empty if the signal never came, otherwise the answer of the inner call.
    // Expecting false below therefore also proves that the signal fired while the first import was
    // running.
    std::optional<bool> nested;
    // projectChanged is emitted from inside apply, which makes it a way to call apply again before
    // the outer call has returned.
    QObject::connect(&model->session(), &ProjectSession::projectChanged, [&] {
        if (!nested) nested = model->recipeImport().apply(second, "txt");
    });
    EXPECT_TRUE(model->recipeImport().apply(first, "txt"));
    EXPECT_EQ(nested, std::optional<bool>(false));
    EXPECT_EQ(recipe().title, Text("Weeknight Dal"));
    // Once done, the next import runs.
    EXPECT_TRUE(model->recipeImport().apply(second, "txt"));
    EXPECT_EQ(recipe().title, Text("Other Dish"));
}

TEST_F(ImportRecipeApply, FailedSaveLeavesTheProjectAsItWas) {
    ProductionProject before = model->session().project();
    // The manifest's place is taken by a folder: the package store cannot replace it.
    fs::path manifest = package / "project.json";
    fs::path aside = package / "project.json.aside";
    fs::rename(manifest, aside);
    // The child makes the folder non-empty, so a file cannot simply be renamed over it.
    fs::create_directories(manifest / "blocker");

    EXPECT_FALSE(model->recipeImport().apply(PlainTextRecipeImporter::parse(plainText), "txt"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
    // The project in memory must go back to its earlier state when the save fails, or the session
    // would show a recipe that the package does not hold.
    EXPECT_EQ(model->session().project(), before);
    // The source copy written before the failed save stays.
    EXPECT_EQ(importFiles().size(), 1u);

    // The folder has to go before the manifest can be moved back to its name.
    fs::remove_all(manifest);
    fs::rename(aside, manifest);
    // Also shows that the failed attempt does not leave the import marked as running, which would
    // refuse this one.
    EXPECT_TRUE(model->recipeImport().apply(PlainTextRecipeImporter::parse(plainText), "txt"));
}

TEST_F(ImportRecipeApply, PendingEditsThatCannotBeWrittenStopTheImport) {
    // An edit waiting for the autosave that cannot be written (a number that
    // is not finite makes the document unwritable). The import would replace
    // the recipe and write fine, but the edit would be lost unseen.
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.featuredImage = RecipeImageAsset(Text("media/recipe-images/x.jpg"), 0.5, 0.5, 1);
        p.recipe.featuredImage->focalPointX = std::numeric_limits<double>::quiet_NaN();
    });
    model->session().scheduleAutosave();
    ASSERT_TRUE(model->session().isAutosavePending());
    std::set<std::string> files = importFiles();

    EXPECT_FALSE(model->recipeImport().apply(PlainTextRecipeImporter::parse(plainText), "txt"));
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(recipe().featuredImage);
    EXPECT_EQ(recipe().title, Text("Tomato Soup"));
    // The pending edit is written before the source copy is made, so this failure leaves no new
    // file behind, unlike a failure in the import's own save.
    EXPECT_EQ(importFiles(), files);

    // Once the edit is undone the import goes ahead.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.featuredImage.reset(); });
    EXPECT_TRUE(model->recipeImport().apply(PlainTextRecipeImporter::parse(plainText), "txt"));
}

TEST_F(ImportRecipeApply, AMissingImportsFolderIsMadeAgain) {
    // Removed while the project is open, so the import itself has to create the folder before it
    // writes the source copy.
    fs::remove_all(package / "imports");
    model->recipeImport().importPastedSource(plainText);
    waitForJobs(*model);
    EXPECT_EQ(model->statusMessage(), "Imported Weeknight Dal. Review the normalized fields, then save.");
    EXPECT_EQ(importFiles().size(), 1u);
}

}  // namespace
}  // namespace ovenquill

namespace ovenquill {
namespace {

TEST_F(ImportRecipeApply, AnImportReadForAProjectNoLongerOpenIsDropped) {
    fs::path first = package;
    // The job is started but not waited for, which leaves room to open another project before its
    // result is applied.
    StudioJob* job = model->recipeImport().importPastedSource(plainText);
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(model->isBusy());
    ASSERT_TRUE(model->session().createProject("Other Dish", projectsFolder));
    ProductionProject other = model->session().project();
    waitForJobs(*model);
    EXPECT_EQ(model->session().project(), other);
    // The first project is read back from disk, as the session now holds the other one. Neither
    // may receive the recipe: the text was meant for a project that is no longer open.
    EXPECT_NE(ProjectPackageStore::load(first).recipe.title, Text("Weeknight Dal"));
    EXPECT_TRUE(filesIn(first / "imports").empty());
}

}  // namespace
}  // namespace ovenquill

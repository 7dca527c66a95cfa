/*
 * Checks how a ProductionProject behaves in memory and as JSON: what is written, what may be
 * missing or null when read, which path a read failure reports, and what equality covers. The
 * helpers build one richly filled project, and most tests then write it to a JSON value, alter
 * that value and read it back, comparing the result with the original or with an expected error
 * path. Other tests alter the object itself before encoding or comparing it. The tests share no
 * state, but they rely on the shape of the fixture: list positions, the number of steps and which
 * optionals are filled.
 */
#include "OvenquillCore/Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace ovenquill;

namespace {

// Gives the step a new random id on each call, so two steps with the same text still differ.
InstructionStep step(const char* text) { return InstructionStep{Uuid::random(), text}; }

// Three steps spread over two sections are what make the seeded plan seven shots long, and the
// tests count on that number. Adding or removing a step here changes the plan, the takes and the
// expected counts.
Recipe sampleRecipe() {
    Recipe r;
    r.id = Uuid::random();
    r.title = "Crème brûlée";
    r.slug = "creme-brulee";
    r.summary = Text("Silky custard under a glassy top.");
    r.times = RecipeTimes{15, 40, std::nullopt};
    r.categories = {"Dessert"};
    r.cuisines = {"French"};
    r.keywords = {"custard"};
    // The two ingredients cover both shapes: the cream has a quantity, unit and confidence, while
    // the sugar leaves quantity and unit unset and sets toTaste instead.
    Ingredient cream;
    cream.id = Uuid::random();
    cream.originalText = "2 cups double cream";
    cream.quantity = Rational(2, 1);
    cream.unit = Text("cup");
    cream.name = "double cream";
    cream.confidence = ParseConfidence::likely;
    Ingredient sugar;
    sugar.id = Uuid::random();
    sugar.originalText = "sugar, to taste";
    sugar.name = "sugar";
    sugar.toTaste = true;
    r.ingredients = {cream, sugar};
    r.instructionSections = {
        InstructionSection{Uuid::random(), Text("Custard"), {step("Heat the cream."), step("Whisk in the yolks.")}},
        InstructionSection{Uuid::random(), std::nullopt, {step("Torch the sugar.")}},
    };
    // Url::parse returns an optional; the dereference relies on this constant being a valid URL.
    // The provenance below takes the optional as it is.
    r.imageURLs = {*Url::parse("https://example.com/images/brulee.jpg")};
    // Must be present, because the non-finite number test reaches through this optional to set
    // zoom in a stored recipe version.
    r.featuredImage = RecipeImageAsset("media/recipe-images/hero.jpg", 0.5, 0.5, 1);
    r.provenance = RecipeProvenance{ImportSourceKind::webpage,  Url::parse("https://example.com/brulee"),
                                    Date{734000000.25},         Text("imports/source.html"),
                                    Text(std::string(64, 'e')), ImportRightsBasis::ownedByUser};
    return r;
}

StyleSelection sampleStyle() {
    StyleSelection s{"com.ovenquill.included.editorial-light", "1.0.0", "Editorial Light"};
    // includeIntroSlide is left at its default here, and the equality test depends on that: it
    // sets the field to true and expects a difference.
    s.includeOutroSlide = false;
    s.introDurationOverride = 3;
    s.introDesign = BrandedSlideDesign::neutral();
    s.transitionStyle = VideoTransitionStyle::dipToBlack;
    s.transitionDuration = 0.5;
    return s;
}

// Fills both sets from the enums, so a new case joins the fixture by itself. SetsReadInAnyOrder
// spells out the four aspects by hand and compares with this set, so a new VideoAspect must be
// added to its lists too.
ExportSettings allAspects() {
    ExportSettings e;
    for (auto a : enumCases<VideoAspect>()) e.videoAspects.insert(a);
    for (auto k : enumCases<ExportArtifactKind>()) e.artifacts.insert(k);
    e.videoBitrate = 12'000'000;
    return e;
}

// A project with every list filled and every optional present somewhere.
ProductionProject fullProject() {
    Recipe recipe = sampleRecipe();
    ProjectIdentity identity{Uuid::random(), recipe.title, Date{733000000.5}, Date{733100000.75}};
    // The plan is seeded here and passed to the constructor explicitly, so the edits to shot 0
    // below survive; the constructor would seed a plan of its own only if given none.
    ShotPlan plan = ShotPlan::seeded(recipe);
    plan.shots[0].notes = Text("Spoon cracks the top.");
    plan.shots[0].camera.digitalZoomFactor = 1.5;

    std::vector<Take> takes;
    std::vector<EditDecision> decisions;
    std::vector<Uuid> timeline;
    // One take, one edit decision and one timeline slot per shot, in plan order, so index i means
    // the same shot in the four lists.
    for (const Shot& shot : plan.shots) {
        Take take;
        take.id = Uuid::random();
        take.shotID = shot.id;
        take.relativeMediaPath = "media/originals/step-001-hook/take-001.mov";
        take.createdAt = Date{733050000.125};
        // 3000 units at 600 per second is 5 seconds. The equality test later swaps in 5000 at
        // 1000, the same length in another timescale.
        take.duration = MediaTime(3000, 600);
        take.sha256 = std::string(64, 'a');
        take.captureSettings.codec = Text("QuickTime movie");
        take.captureSettings.width = 1920;
        take.captureSettings.height = 1080;
        // 29.97 has no exact binary form, so the round trip holds only if the written text carries
        // enough digits to give back the same double.
        take.captureSettings.framesPerSecond = 29.97;
        // The context copies values out of the recipe and the shot, so later edits to the
        // project's recipe or plan do not reach it.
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
        take.captureContext = context;
        takes.push_back(take);

        EditDecision decision(Uuid::random(), shot.id, take.id, MediaTime(0, 600), take.duration,
                              {AspectReframe{VideoAspect::square1x1, 1.4, 0.2, -0.3, 5}}, ClipMotionStyle::none,
                              {ClipCut{Uuid::random(), MediaTime(600, 600), MediaTime(900, 600)}});
        decision.transitionStyle = VideoTransitionStyle::pushLeft;
        decision.transitionDuration = 0.3;
        decisions.push_back(decision);
        timeline.push_back(shot.id);
    }

    // The second session has empty strings, and the second version below has no note, so the round
    // trip covers empty and absent text as well as filled text.
    std::vector<RecipeTestSession> sessions{
        {Uuid::random(), Date{733000100}, RecipeTestResult::needsWork, "Too sweet.", "Less sugar."},
        {Uuid::random(), Date{733000000}, RecipeTestResult::good, "", ""},
    };
    std::vector<RecipeVersionSnapshot> versions{
        {Uuid::random(), Date{733000200}, "Version 2", Text("Less sugar"), recipe},
        {Uuid::random(), Date{733000050}, "Version 1", std::nullopt, recipe},
    };
    AudioLicenseRecord licence{AudioLicenseBasis::commercial,
                               "Tune Shop",
                               Text("SKU-1"),
                               Url::parse("https://tunes.example.com/sku-1"),
                               "Standard licence",
                               std::nullopt,
                               std::nullopt,
                               Text("media/audio/licenses/receipt.pdf"),
                               Date{733000300}};
    // Track order matters to the tests that index it. Track 0 leaves its licence and cuts unset
    // but is tied to shot 2, the first method step; track 1 has a licence and a cuts list that is
    // present but empty, which must stay distinct from an absent one.
    std::vector<ProjectAudioTrack> tracks{
        ProjectAudioTrack(Uuid::random(), ProjectAudioRole::voiceOver, "Voice-over 1", "media/audio/vo.m4a",
                          MediaTime(6000, 600), MediaTime(1200, 600), 1, false, false, 0, 0, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, plan.shots[2].id),
        ProjectAudioTrack(Uuid::random(), ProjectAudioRole::music, "Theme", "media/audio/theme.mp3",
                          MediaTime(90000, 600), MediaTime(0, 600), 0.4, false, true, 1, 2.5, licence,
                          MediaTime(600, 600), MediaTime(60000, 600), std::vector<ClipCut>{}),
    };
    // The approval holds the same recipe as the project, so the fixture starts out ready to film.
    return ProductionProject(ProductionProject::currentSchemaVersion, identity, recipe, plan, takes, decisions,
                             timeline, sessions, versions, ReadyToFilmApproval{Date{733000250}, recipe}, tracks,
                             sampleStyle(), allAspects());
}

// Walks the document recursively and rewrites just those strings that parse as a UUID, leaving
// titles, paths and enum values as they were.
void lowerCaseUuids(json::Value& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (Uuid::fromString(s)) {
            // s refers to the string inside v, so the lower-case text is built in a separate copy
            // before v is overwritten.
            std::string lower = s;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            v = lower;
        }
    } else if (v.is_structured()) {
        // Iterating an object visits its values, not its keys, so key names keep their case.
        for (auto& element : v) lowerCaseUuids(element);
    }
}

// Returns the path carried by the decoding error. A successful read gives a marker text instead of
// an empty string, because an empty path is a real result: it means the fault is the root of the
// document. Exceptions of other types pass through and fail the test.
std::string decodingErrorPath(const json::Value& document) {
    try {
        json::read<ProductionProject>(document);
    } catch (const json::DecodingError& e) {
        return e.path();
    }
    return "(read without error)";
}

}  // namespace

// Equality alone would miss a field that is neither written nor compared, so the text is also
// encoded again and must match character for character.
TEST(ProductionProject, DocumentWrittenByTheCodeReadsBackEqual) {
    ProductionProject project = fullProject();
    std::string text = json::encode(project);
    ProductionProject read = json::decode<ProductionProject>(text);
    EXPECT_EQ(read, project);
    EXPECT_EQ(json::encode(read), text);
    EXPECT_EQ(text, json::dump(json::write(project)));

    json::Value written = json::parse(text);
    // Eight required keys plus five optional ones, with the approval present. A new top-level
    // field changes this count and those in the next test.
    EXPECT_EQ(written.size(), 13u);
    EXPECT_EQ(written["schemaVersion"], 1);
    EXPECT_EQ(written["identity"]["id"], project.identity.id.toString());
    // Pins the text layout: one space after the colon and slashes left unescaped.
    EXPECT_NE(text.find("\"relativeMediaPath\": \"media/originals/step-001-hook/take-001.mov\""), std::string::npos);
}

TEST(ProductionProject, DocumentWithOnlyTheRequiredKeys) {
    json::Value document = json::write(fullProject());
    for (const char* key :
         {"timelineSlotShotIDs", "testingSessions", "recipeVersions", "readyToFilmApproval", "audioTracks"}) {
        document.erase(key);
    }
    ASSERT_EQ(document.size(), 8u);
    ProductionProject project = json::read<ProductionProject>(document);
    EXPECT_TRUE(project.timelineSlotShotIDs.empty());
    EXPECT_TRUE(project.testingSessions.empty());
    EXPECT_TRUE(project.recipeVersions.empty());
    EXPECT_TRUE(project.audioTracks.empty());
    EXPECT_FALSE(project.readyToFilmApproval);
    EXPECT_FALSE(project.shotPlan.shots.empty());

    // Absent lists come back as empty arrays while an absent approval gets no key at all, hence 12
    // keys and not 13.
    json::Value rewritten = json::write(project);
    EXPECT_EQ(rewritten.size(), 12u);
    EXPECT_FALSE(rewritten.contains("readyToFilmApproval"));
    for (const char* key : {"timelineSlotShotIDs", "testingSessions", "recipeVersions", "audioTracks"}) {
        EXPECT_EQ(rewritten[key], json::Value::array()) << key;
    }
}

// For these five keys null means the same as missing. That leniency stops at the list itself: a
// null element inside timelineSlotShotIDs is an error, as a later test shows.
TEST(ProductionProject, NullListsReadAsEmptyAndNullApprovalAsAbsent) {
    json::Value document = json::write(fullProject());
    for (const char* key :
         {"timelineSlotShotIDs", "testingSessions", "recipeVersions", "readyToFilmApproval", "audioTracks"}) {
        document[key] = nullptr;
    }
    ProductionProject project = json::read<ProductionProject>(document);
    EXPECT_TRUE(project.timelineSlotShotIDs.empty());
    EXPECT_TRUE(project.testingSessions.empty());
    EXPECT_TRUE(project.recipeVersions.empty());
    EXPECT_TRUE(project.audioTracks.empty());
    EXPECT_FALSE(project.readyToFilmApproval);
}

// Takes and editDecisions are lists too, but unlike the optional lists they may be neither missing
// nor null. Both faults report the bare key as the path.
TEST(ProductionProject, RequiredKeysMissingOrNullMakeTheDocumentUnreadable) {
    const json::Value document = json::write(fullProject());
    for (const char* key :
         {"schemaVersion", "identity", "recipe", "shotPlan", "takes", "editDecisions", "style", "exportSettings"}) {
        json::Value missing = document;
        missing.erase(key);
        EXPECT_EQ(decodingErrorPath(missing), key);
        json::Value null = document;
        null[key] = nullptr;
        EXPECT_EQ(decodingErrorPath(null), key);
    }
}

TEST(ProductionProject, FaultsDeepInTheDocumentNameTheirPlace) {
    const json::Value document = json::write(fullProject());
    // Pairs one change to a valid document with the path its error must report. Object keys are
    // joined by dots and list positions are zero-based in brackets, as in
    // testingSessions[1].result.
    struct Case {
        std::function<void(json::Value&)> spoil;
        const char* path;
    };
    // A missing key is reported at the place where it should have been, and a wrong list element
    // at its own index. The version must be a whole number that fits: a string, 1.5 and
    // 18446744073709551615, the largest unsigned 64-bit value, are refused. Enum text that matches
    // no case, such as "Good", is refused as well. The last case replaces the whole document with
    // an array, so its path is empty.
    const Case cases[] = {
        {[](json::Value& d) { d["schemaVersion"] = "1"; }, "schemaVersion"},
        {[](json::Value& d) { d["schemaVersion"] = 1.5; }, "schemaVersion"},
        {[](json::Value& d) { d["schemaVersion"] = 18446744073709551615ull; }, "schemaVersion"},
        {[](json::Value& d) { d["identity"]["createdAt"] = nullptr; }, "identity.createdAt"},
        {[](json::Value& d) { d["testingSessions"][1]["result"] = "Good"; }, "testingSessions[1].result"},
        {[](json::Value& d) { d["audioTracks"][0]["role"] = "narration"; }, "audioTracks[0].role"},
        {[](json::Value& d) { d["audioTracks"][1]["licenseRecord"]["basis"] = "CC0"; },
         "audioTracks[1].licenseRecord.basis"},
        {[](json::Value& d) { d["recipeVersions"][0]["recipe"]["categories"] = nullptr; },
         "recipeVersions[0].recipe.categories"},
        {[](json::Value& d) { d["readyToFilmApproval"].erase("confirmedAt"); }, "readyToFilmApproval.confirmedAt"},
        {[](json::Value& d) { d["timelineSlotShotIDs"][0] = "shot-1"; }, "timelineSlotShotIDs[0]"},
        {[](json::Value& d) { d["timelineSlotShotIDs"][0] = nullptr; }, "timelineSlotShotIDs[0]"},
        {[](json::Value& d) { d["takes"][0]["duration"]["timescale"] = 0; }, "takes[0].duration.timescale"},
        {[](json::Value& d) { d["exportSettings"]["videoAspects"] = {"9x16"}; }, "exportSettings.videoAspects[0]"},
        {[](json::Value& d) { d["style"]["introDesign"].erase("titleScale"); }, "style.introDesign.titleScale"},
        {[](json::Value& d) { d["shotPlan"]["shots"] = json::Value::object(); }, "shotPlan.shots"},
        {[](json::Value& d) { d = json::Value::array(); }, ""},
    };
    for (const auto& c : cases) {
        // Each case spoils a fresh copy, so the reported path can come from that one fault alone.
        json::Value spoiled = document;
        c.spoil(spoiled);
        EXPECT_EQ(decodingErrorPath(spoiled), c.path);
    }
}

// Reading neither rejects nor converts a version other than the current one; 2 and even -7 arrive
// unchanged in the object.
TEST(ProductionProject, SchemaVersionIsReadAsStored) {
    json::Value document = json::write(fullProject());
    document["schemaVersion"] = 2;
    EXPECT_EQ(json::read<ProductionProject>(document).schemaVersion, 2);
    document["schemaVersion"] = -7;
    EXPECT_EQ(json::read<ProductionProject>(document).schemaVersion, -7);
    EXPECT_EQ(ProductionProject::currentSchemaVersion, 1);
}

// Unknown keys do not make a read fail, at the top level or in a nested object, but nothing keeps
// them: reading and saving a document loses them.
TEST(ProductionProject, UnknownKeysAreDroppedOnTheNextWrite) {
    ProductionProject project = fullProject();
    json::Value document = json::write(project);
    document["legacyNotes"] = "kept by an older build";
    document["identity"]["colour"] = "red";
    ProductionProject read = json::read<ProductionProject>(document);
    EXPECT_EQ(read, project);
    json::Value rewritten = json::write(read);
    EXPECT_FALSE(rewritten.contains("legacyNotes"));
    EXPECT_FALSE(rewritten["identity"].contains("colour"));
}

TEST(ProductionProject, SetsReadInAnyOrder) {
    ProductionProject project = fullProject();
    json::Value a = json::write(project);
    json::Value b = a;
    a["exportSettings"]["videoAspects"] = {"16:9", "1:1", "4:5", "9:16"};
    // Repeats collapse as well: six entries here give the same four aspects as the list above.
    b["exportSettings"]["videoAspects"] = {"9:16", "4:5", "9:16", "1:1", "16:9", "16:9"};
    std::reverse(b["exportSettings"]["artifacts"].begin(), b["exportSettings"]["artifacts"].end());
    EXPECT_EQ(json::read<ProductionProject>(a), json::read<ProductionProject>(b));
    EXPECT_EQ(json::read<ProductionProject>(b), project);
}

TEST(ProductionProject, NonFiniteNumbersCannotBeWritten) {
    const std::function<void(ProductionProject&)> spoilers[] = {
        [](ProductionProject& p) { p.audioTracks[1].volume = std::nan(""); },
        [](ProductionProject& p) { p.style.transitionDuration = INFINITY; },
        [](ProductionProject& p) { p.editDecisions[0].transitionDuration = -INFINITY; },
        [](ProductionProject& p) { p.shotPlan.shots[3].estimatedDurationSeconds = std::nan(""); },
        [](ProductionProject& p) { p.recipeVersions[1].recipe.featuredImage->zoom = INFINITY; },
        [](ProductionProject& p) { p.identity.modifiedAt = Date{std::nan("")}; },
    };
    for (const auto& spoil : spoilers) {
        ProductionProject project = fullProject();
        spoil(project);
        EXPECT_THROW(json::encode(project), json::EncodingError);
    }
    ProductionProject project = fullProject();
    project.audioTracks[0].volume = std::nan("");
    // NaN is unequal to itself, and equality compares the stored doubles directly, so a project
    // holding one differs even from itself.
    EXPECT_NE(project, project);
}

// Reading ignores the case of UUID text, and writing returns to the form given by toString, so the
// case found in a document is not preserved.
TEST(ProductionProject, LowerCaseUuidsReadEqual) {
    ProductionProject project = fullProject();
    json::Value document = json::write(project);
    lowerCaseUuids(document);
    // Confirms that the helper really changed the document; otherwise the comparison below would
    // prove nothing.
    ASSERT_EQ(document["identity"]["id"].get<std::string>().find_first_of("ABCDEF"), std::string::npos);
    ProductionProject read = json::read<ProductionProject>(document);
    EXPECT_EQ(read, project);
    EXPECT_EQ(json::write(read)["identity"]["id"], project.identity.id.toString());
}

TEST(ProductionProject, DatesAreSecondsSinceTheReferenceDate) {
    ProductionProject project = fullProject();
    // Zero is the reference date itself and a negative number lies before it; both are written as
    // plain JSON numbers.
    project.identity.createdAt = Date{0};
    project.identity.modifiedAt = Date{-1};
    json::Value written = json::parse(json::encode(project));
    EXPECT_EQ(written["identity"]["createdAt"], 0);
    EXPECT_EQ(written["identity"]["modifiedAt"], -1);
    ProductionProject read = json::decode<ProductionProject>(json::encode(project));
    EXPECT_EQ(read.identity.createdAt, Date{0});
    EXPECT_EQ(read.identity.modifiedAt, Date{-1});

    written["identity"]["modifiedAt"] = 733100000.000001;
    EXPECT_NE(json::read<ProductionProject>(written).identity, project.identity);
}

// The constructor tells no plan from an empty plan: std::nullopt makes it seed one from the
// recipe, while ShotPlan{} is kept with no shots.
TEST(ProductionProject, InitialiserSeedsAMissingShotPlan) {
    ProductionProject full = fullProject();
    ProductionProject seeded(1, full.identity, full.recipe, std::nullopt, {}, {}, {}, {}, {}, std::nullopt, {},
                             full.style, full.exportSettings);
    ShotPlan expected = ShotPlan::seeded(full.recipe);
    ASSERT_EQ(seeded.shotPlan.shots.size(), expected.shots.size());
    ASSERT_EQ(seeded.shotPlan.shots.size(), 7u);  // hook, ingredients, three steps, finished dish, outro
    for (std::size_t i = 0; i < expected.shots.size(); ++i) {
        // Seeding makes new shot ids; everything else matches.
        Shot shot = seeded.shotPlan.shots[i];
        shot.id = expected.shots[i].id;
        EXPECT_EQ(shot, expected.shots[i]) << i;
    }
    // Shot ids are new, but the link to the recipe is not: shot 2, after the hook and the
    // ingredients, carries the id of the recipe's first step.
    EXPECT_EQ(seeded.shotPlan.shots[2].instructionStepID, full.recipe.steps()[0].id);

    ProductionProject empty(1, full.identity, full.recipe, ShotPlan{}, {}, {}, {}, {}, {}, std::nullopt, {}, full.style,
                            full.exportSettings);
    EXPECT_TRUE(empty.shotPlan.shots.empty());
}

// Unlike the constructor given no plan, reading takes the stored plan literally. An empty plan
// stays empty, and a plan that no longer matches the recipe is not brought up to date.
TEST(ProductionProject, ReadingNeitherSeedsNorResyncsThePlan) {
    ProductionProject project = fullProject();
    project.shotPlan.shots.clear();
    EXPECT_TRUE(json::decode<ProductionProject>(json::encode(project)).shotPlan.shots.empty());

    project = fullProject();
    project.recipe.instructionSections[0].steps[0].text = "Scald the cream.";
    // Removes the section with the third step, so the shot seeded from that step now refers to an
    // id the recipe no longer has.
    project.recipe.instructionSections.pop_back();
    ProductionProject read = json::decode<ProductionProject>(json::encode(project));
    EXPECT_EQ(read.shotPlan, project.shotPlan);
    // The prompt still has the wording from when the plan was seeded, although the recipe now says
    // "Scald the cream."
    EXPECT_EQ(read.shotPlan.shots[2].prompt, Text("Heat the cream."));
    // Dangling references are kept as they are.
    EXPECT_EQ(read.takes.size(), 7u);
}

// Readiness is worked out by comparing the current recipe with the copy stored in the approval; it
// is not a flag that an edit clears.
TEST(ProductionProject, RecipeIsReadyToFilmOnlyWhileItEqualsTheApprovedCopy) {
    ProductionProject project = fullProject();
    project.readyToFilmApproval.reset();
    EXPECT_FALSE(project.isRecipeReadyToFilm());

    project.readyToFilmApproval = ReadyToFilmApproval{Date{733200000}, project.recipe};
    EXPECT_TRUE(project.isRecipeReadyToFilm());

    project.recipe.ingredients[0].note = Text("chilled");
    EXPECT_FALSE(project.isRecipeReadyToFilm());
    // The edit leaves the approval in place, which is why undoing it below restores readiness
    // without a new approval.
    EXPECT_TRUE(project.readyToFilmApproval);

    project.recipe.ingredients[0].note.reset();
    EXPECT_TRUE(project.isRecipeReadyToFilm());

    // Canonically equivalent text counts as the same recipe.
    project.readyToFilmApproval->recipe.title =
        "Cre\xCC\x80me bru\xCC\x82le\xCC\x81"
        "e";
    // The approved title now uses base letters followed by combining accents, for example e and
    // U+0300 for è. Its literal is split before the last e because a hex escape takes as many hex
    // digits as follow, and \x81e would be read as one escape.
    EXPECT_TRUE(project.isRecipeReadyToFilm());
    EXPECT_TRUE(json::decode<ProductionProject>(json::encode(project)).isRecipeReadyToFilm());
}

// Guards the equality operator against a forgotten member: each change touches a different one of
// the 13 top-level fields and must make the project unequal.
TEST(ProductionProject, EveryFieldTakesPartInEquality) {
    const ProductionProject base = fullProject();
    // Some changes are deliberately slight. MediaTime(5000, 1000) is 5 seconds, just like the
    // original 3000 over 600, so equality looks at the stored numbers and not the length. Swapping
    // two shots shows that order counts, and resetting the cuts of track 1 shows that an absent
    // list differs from an empty one.
    const std::function<void(ProductionProject&)> changes[] = {
        [](ProductionProject& p) { p.schemaVersion = 2; },
        [](ProductionProject& p) { p.identity.modifiedAt.secondsSinceReferenceDate += 0.001; },
        [](ProductionProject& p) { p.recipe.keywords.push_back("torch"); },
        [](ProductionProject& p) { std::swap(p.shotPlan.shots[0], p.shotPlan.shots[1]); },
        [](ProductionProject& p) { p.takes[0].duration = MediaTime(5000, 1000); },
        [](ProductionProject& p) { p.editDecisions[0].cuts.reset(); },
        [](ProductionProject& p) { std::swap(p.timelineSlotShotIDs[0], p.timelineSlotShotIDs[1]); },
        [](ProductionProject& p) { p.testingSessions.pop_back(); },
        [](ProductionProject& p) { p.recipeVersions[0].note.reset(); },
        [](ProductionProject& p) { p.readyToFilmApproval.reset(); },
        [](ProductionProject& p) { p.audioTracks[1].cuts.reset(); },
        [](ProductionProject& p) { p.style.includeIntroSlide = true; },
        [](ProductionProject& p) { p.exportSettings.videoAspects.erase(VideoAspect::square1x1); },
    };
    int index = 0;
    for (const auto& change : changes) {
        // Starting again from base keeps the changes from adding up, so a difference can come only
        // from the field under test.
        ProductionProject changed = base;
        change(changed);
        EXPECT_NE(changed, base) << "change " << index++;
    }
    ProductionProject copy = base;  // NOLINT(performance-unnecessary-copy-initialization): the copy is what is tested
    EXPECT_EQ(copy, base);
}

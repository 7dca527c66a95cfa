// The filming plan, a shot's camera and framing, and take file names.

#include "FilmingTestSupport.h"

#include "OvenquillCore/ProductionReadiness.h"

#include <cmath>
#include <limits>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

using FilmingPlanTest = FilmingTest;

// --- Sync and rebuild ------------------------------------------------------------

TEST_F(FilmingPlanTest, SyncReportsItsCountsOrThatNothingChangedAndSavesEitherWay) {
    // The time of the last save is read from the file, because a sync that changes nothing must
    // still write the package, and a later time on disk is the one sign of that.
    double before = modifiedAtOnDisk();
    filming().syncShotPlanWithRecipe();
    EXPECT_EQ(model->statusMessage(), "The filming plan already matches the recipe.");
    EXPECT_GT(modifiedAtOnDisk(), before);

    // One new step: one added shot, singular.
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.instructionSections[1].steps.push_back(makeStep("Garnish.")); });
    // This sync also gives "Garnish." a shot in the plan. The next part needs that, since a
    // removed step can be flagged only if a shot is still linked to it.
    filming().syncShotPlanWithRecipe();
    EXPECT_EQ(model->statusMessage(), "Synced with recipe: added 1 new shot.");

    // Two new steps and one removed: plural, then the flagged phrase in the singular.
    model->session().mutateProject([&](ProductionProject& p) {
        // The step popped here is "Garnish.", whose shot stays in the plan and is flagged. "Rest."
        // and "Eat." have no shots yet, which gives the 2 added and 1 flagged of the message
        // below.
        p.recipe.instructionSections[1].steps.pop_back();  // the last step: no later step is renumbered
        p.recipe.instructionSections[1].steps.push_back(makeStep("Rest."));
        p.recipe.instructionSections[1].steps.push_back(makeStep("Eat."));
    });
    filming().syncShotPlanWithRecipe();
    EXPECT_EQ(model->statusMessage(),
              "Synced with recipe: added 2 new shots, flagged 1 removed recipe step for review.");
}

TEST_F(FilmingPlanTest, RebuildKeepsMatchingShotIdsAndDropsSlotsAndClipsOfShotsThatAreGone) {
    Uuid hook = shotTitled("Hook").id;
    Uuid chop = stepShot(chopStep).id;
    filming().addShot();
    Uuid custom = shots().back().id;
    // Hook and the custom shot both get a take and a clip, so the rebuild has one set to keep and
    // one to clear away.
    Take hookTake = shotWithClip(hook, 3);
    Take customTake = shotWithClip(custom, 2);

    filming().rebuildShotPlan();
    EXPECT_EQ(model->statusMessage(), "Rebuilt the shot plan from the edited recipe.");
    // The plan starts with 7 shots and addShot made it 8. The rebuild follows the recipe, which
    // knows nothing of the custom shot, so 7 remain.
    EXPECT_EQ(shots().size(), 7u);
    EXPECT_EQ(shotTitled("Hook").id, hook);
    EXPECT_EQ(stepShot(chopStep).id, chop);
    // The custom shot is gone with its slot and clip; every take stays.
    EXPECT_EQ(project().timelineSlotShotIDs, std::vector<Uuid>{hook});
    // The fatal check stops the test here if the list is empty, before element 0 is read.
    ASSERT_EQ(project().editDecisions.size(), 1u);
    EXPECT_EQ(project().editDecisions[0].shotID, hook);
    EXPECT_EQ(project().takes.size(), 2u);
    // Unlike a sync, a rebuild leaves its result to the autosave.
    EXPECT_TRUE(model->session().isAutosavePending());
}

// --- Add, move, keep, remove ----------------------------------------------------------

TEST_F(FilmingPlanTest, AddedShotHasTheValuesOfAHandMadeShot) {
    filming().addShot();
    const Shot& shot = shots().back();
    EXPECT_EQ(shot.purpose, ShotPurpose::custom);
    EXPECT_EQ(shot.title.str(), "New shot");
    EXPECT_EQ(shot.prompt.str(), "Describe what to capture.");
    EXPECT_EQ(shot.framing, Framing::closeUp);
    EXPECT_EQ(shot.orientation, CaptureOrientation::adaptable);
    EXPECT_EQ(shot.camera, CameraIntent{});
    EXPECT_EQ(shot.audio.mode, AudioMode::naturalSound);
    EXPECT_EQ(shot.estimatedDurationSeconds, 4);
    // Without a step link the shot cannot become orphaned when the recipe changes.
    EXPECT_FALSE(shot.instructionStepID);
    // Adding to the plan does not touch the timeline: the new shot has no slot there.
    EXPECT_TRUE(project().timelineSlotShotIDs.empty());
    EXPECT_TRUE(model->session().isAutosavePending());
}

TEST_F(FilmingPlanTest, MoveExchangesShotsWithinThePlanOnly) {
    // The starting order is taken once. The cases name shots by their index in it, whatever place
    // those shots hold later.
    std::vector<Uuid> ids = shotIDs();
    struct Case {
        int index;
        int offset;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {0, -1, {0, 1, 2, 3, 4, 5, 6}},  // first shot up: nothing
        {6, 1, {0, 1, 2, 3, 4, 5, 6}},   // last shot down: nothing
        {1, 1, {0, 2, 1, 3, 4, 5, 6}},
        {0, 2, {2, 1, 0, 3, 4, 5, 6}},  // an exchange: the shot between stays
    };
    for (const Case& c : cases) {
        // Puts the plan back in its starting order before the move, so that no case builds on the
        // one before. Without this the swap of shots 1 and 2 in the third case would still be
        // there in the fourth.
        model->session().mutateProject([&](ProductionProject& p) {
            std::vector<Shot> original = p.shotPlan.shots;
            // Sorts by where a shot's id stands in the starting list. The ids differ from one
            // another, so the order is fully determined.
            std::sort(original.begin(), original.end(), [&](const Shot& a, const Shot& b) {
                return std::find(ids.begin(), ids.end(), a.id) < std::find(ids.begin(), ids.end(), b.id);
            });
            p.shotPlan.shots = original;
        });
        // The offset names the place to exchange with. Index 0 by 2 swaps shots 0 and 2 and gives
        // 2, 1, 0; sliding the shot along would have given 1, 2, 0.
        filming().moveShot(ids[static_cast<std::size_t>(c.index)], c.offset);
        std::vector<Uuid> expected;
        for (int i : c.order) expected.push_back(ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(shotIDs(), expected) << c.index << " by " << c.offset;
    }
    // An id the plan does not hold must neither add nor drop a shot.
    filming().moveShot(Uuid::random(), 1);
    EXPECT_EQ(shotIDs().size(), 7u);
}

TEST_F(FilmingPlanTest, KeepAsCustomUnlinksEvenALiveStepAndSavesAtOnce) {
    Uuid id = stepShot(fryStep).id;
    filming().keepShotAsCustom(id);
    // The shot is looked up by id because keeping it as custom changes its link and purpose but
    // not its id.
    const Shot& shot = *std::find_if(shots().begin(), shots().end(), [&](const Shot& s) { return s.id == id; });
    EXPECT_FALSE(shot.instructionStepID);
    EXPECT_EQ(shot.purpose, ShotPurpose::custom);
    EXPECT_EQ(shot.title.str(), "Step 2");
    EXPECT_EQ(model->statusMessage(), "Kept the unlinked shot as a custom filming shot.");
    EXPECT_FALSE(model->session().hasUnsavedChanges());

    // A marker text, so that a repeat of the same success message could not pass for silence.
    model->showStatus("before");
    filming().keepShotAsCustom(Uuid::random());
    EXPECT_EQ(model->statusMessage(), "before");
}

TEST_F(FilmingPlanTest, RemoveShotTakesItsSlotAndClipButKeepsItsTakesAndFiles) {
    Uuid id = shotTitled("Hook").id;
    fs::path movie = package / "media/originals/x/take-001.mov";
    writeBytes(movie, "movie");
    Take take = shotWithClip(id, 3);
    // Removing a shot leaves the selection alone: it still holds the removed id afterwards, so
    // readers of the selection must cope with an id that is not in the plan.
    model->navigation().setSelectedFilmingShotID(id);

    filming().removeShot(id);
    EXPECT_EQ(shots().size(), 6u);
    EXPECT_TRUE(project().timelineSlotShotIDs.empty());
    EXPECT_TRUE(project().editDecisions.empty());
    ASSERT_EQ(project().takes.size(), 1u);
    // Compared as a whole, so the removal may not alter the take it leaves behind.
    EXPECT_EQ(project().takes[0], take);
    EXPECT_TRUE(fs::exists(movie));
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), id);
}

TEST_F(FilmingPlanTest, OrphanedShotsAreLinkedShotsWhoseStepIsGone) {
    // Both shots are copies made before the recipe changes. The answer depends on the recipe as it
    // is at the time of the call, so the same copy of the fry shot gives first false, then true.
    Shot hook = shotTitled("Hook");
    Shot fry = stepShot(fryStep);
    EXPECT_FALSE(filming().isOrphanedRecipeShot(hook));
    EXPECT_FALSE(filming().isOrphanedRecipeShot(fry));
    // Takes away all steps without a sync, so the plan still holds shots linked to them.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.instructionSections.clear(); });
    EXPECT_TRUE(filming().isOrphanedRecipeShot(fry));
    // Hook is linked to no step, so an empty recipe does not orphan it.
    EXPECT_FALSE(filming().isOrphanedRecipeShot(hook));
}

TEST_F(FilmingPlanTest, ReferencePhotoIsTheStepPhotoThenTheFinishedDish) {
    Shot fry = stepShot(fryStep);
    Shot hook = shotTitled("Hook");
    writeBytes(package / "media/photos/step.jpg", "photo");
    writeBytes(package / "media/photos/dish.jpg", "photo");
    model->session().mutateProject([&](ProductionProject& p) {
        // This is the step the fry shot is linked to. The copy of the shot carries no photo
        // itself: the path is found through the recipe.
        p.recipe.instructionSections[0].steps[1].imageRelativePath = Text("media/photos/step.jpg");
        p.recipe.featuredImage = RecipeImageAsset(Text("media/photos/dish.jpg"), 0.5, 0.5, 1);
    });
    EXPECT_EQ(filming().shotReferenceImageURL(fry), package / "media/photos/step.jpg");
    EXPECT_EQ(filming().shotReferenceImageURL(hook), package / "media/photos/dish.jpg");
    // The recipe still names the step photo, but its file is gone. The lookup checks the disk and
    // falls through to the dish photo.
    fs::remove(package / "media/photos/step.jpg");
    EXPECT_EQ(filming().shotReferenceImageURL(fry), package / "media/photos/dish.jpg");
    fs::remove(package / "media/photos/dish.jpg");
    EXPECT_FALSE(filming().shotReferenceImageURL(fry));
    // A path the package store refuses counts as no photo.
    model->session().mutateProject(
        [&](ProductionProject& p) { p.recipe.featuredImage = RecipeImageAsset(Text("../outside.jpg"), 0.5, 0.5, 1); });
    // The file really exists, so the empty result comes from the path being refused and not from a
    // missing photo.
    writeBytes(package.parent_path() / "outside.jpg", "photo");
    EXPECT_FALSE(filming().shotReferenceImageURL(hook));
}

// --- Camera and framing -------------------------------------------------------------------

TEST_F(FilmingPlanTest, FramingClampsAngleAndZoomAndRaisesZoomToCoverTheAngle) {
    // A value that is given but unusable, as opposed to an empty optional, which means not given.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // Stored values are what the shot holds before the call, followed by what the call passes
        // and what the shot must hold afterwards. An empty expected value means the field is
        // cleared.
        std::optional<double> storedZoom, storedAngle;
        std::optional<double> zoom, angle;
        std::optional<double> expectZoom, expectAngle;
    };
    // Angles are held to 5 degrees either way and zoom to at most 2.5. An angle needs a least zoom
    // so that no empty corners show: 5 degrees needs 1.151138, so a zoom of 1 is raised to it,
    // while -3 degrees needs about 1.092 and leaves a zoom of 2 alone. A requested 1.0005 counts
    // as no zoom, yet the 1.000124 that comes from the tiny angle is kept. Infinity is ignored,
    // not cut to 2.5.
    const std::vector<Case> cases = {
        {"angle 7", {}, {}, {}, 7, 1.151138, 5},
        {"angle -3 under zoom 2", 2.0, {}, {}, -3, 2.0, -3},
        {"tiny angle clears, zoom still raised", {}, {}, {}, 0.004, 1.000124, {}},
        {"zoom 3", {}, {}, 3.0, {}, 2.5, {}},
        {"zoom 1.0005 cleared", {}, {}, 1.0005, {}, {}, {}},
        {"zoom 0.5 cleared", {}, {}, 0.5, {}, {}, {}},
        {"zoom 1 under a 5 degree angle", {}, 5.0, 1.0, {}, 1.151138, 5},
        {"both: zoom against the new angle", {}, {}, 1.0, -5, 1.151138, -5},
        {"NaN values change nothing", 1.5, 2.0, none, none, 1.5, 2.0},
        {"infinite zoom is not given", {}, {}, std::numeric_limits<double>::infinity(), {}, {}, {}},
    };
    Uuid id = shotTitled("Hook").id;
    for (const Case& c : cases) {
        // Both fields are written straight into the plan, empty ones too, so nothing is carried
        // over from the case before. Index 0 is the Hook shot whose id is used below.
        model->session().mutateProject([&](ProductionProject& p) {
            p.shotPlan.shots[0].camera.digitalZoomFactor = c.storedZoom;
            p.shotPlan.shots[0].camera.rotationDegrees = c.storedAngle;
        });
        filming().updateShotCameraFraming(id, c.zoom, c.angle, false);
        const CameraIntent& camera = shots()[0].camera;
        // Fatal, because the value is dereferenced next. A mismatch therefore ends the test and
        // the remaining cases do not run.
        ASSERT_EQ(camera.digitalZoomFactor.has_value(), c.expectZoom.has_value()) << c.name;
        if (c.expectZoom) {
            EXPECT_NEAR(*camera.digitalZoomFactor, *c.expectZoom, 1e-6) << c.name;
        }
        // Exact comparison works for angles: they are kept, cut to the limit or cleared, never
        // computed. The zoom above comes from sines and cosines and needs a tolerance.
        EXPECT_EQ(camera.rotationDegrees, c.expectAngle) << c.name;
    }
    // The value fits cos a + 16/9 sin a for the size of the angle without its sign: 0.99863 +
    // 1.77778 x 0.05234 = 1.09167 for 3 degrees.
    EXPECT_NEAR(FilmingActions::coverZoom(-3), 1.09167, 1e-5);
}

TEST_F(FilmingPlanTest, FramingSavesOnlyWhenAskedAndResetClearsBoth) {
    Uuid id = shotTitled("Hook").id;
    filming().updateShotCameraFraming(id, 2.0, 1.0, false);
    EXPECT_TRUE(model->session().hasUnsavedChanges());
    // The same values again: the framing does not change, but the call must still write out the
    // edit left unsaved above.
    filming().updateShotCameraFraming(id, 2.0, 1.0, true);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(onDisk().shotPlan.shots[0].camera.digitalZoomFactor, 2.0);
    // A reset has no save flag and writes at once, as the reads from disk below show.
    filming().resetShotCameraFraming(id);
    EXPECT_FALSE(onDisk().shotPlan.shots[0].camera.digitalZoomFactor);
    EXPECT_FALSE(onDisk().shotPlan.shots[0].camera.rotationDegrees);

    ProductionProject before = project();
    filming().updateShotCameraFraming(Uuid::random(), 2.0, 1.0, true);
    filming().resetShotCameraFraming(Uuid::random());
    EXPECT_EQ(project(), before);
}

TEST_F(FilmingPlanTest, AssigningACameraSavesAndReportsUnlessItIsAlreadyAssigned) {
    Uuid id = shotTitled("Hook").id;
    filming().assignCamera(std::string("cam-1"), id);
    EXPECT_EQ(model->statusMessage(), "Saved the preferred camera for this shot.");
    EXPECT_EQ(onDisk().shotPlan.shots[0].camera.preferredDeviceID, Text("cam-1"));

    model->showStatus("before");
    // Assigning the same camera again must not write at all, so the time on disk has to stay
    // exactly equal.
    double stamp = modifiedAtOnDisk();
    filming().assignCamera(std::string("cam-1"), id);
    EXPECT_EQ(model->statusMessage(), "before");
    EXPECT_EQ(modifiedAtOnDisk(), stamp);

    // No camera is a choice of its own: it clears the stored preference and has its own message.
    filming().assignCamera(std::nullopt, id);
    EXPECT_EQ(model->statusMessage(), "This shot will use whichever camera is active.");
    EXPECT_FALSE(onDisk().shotPlan.shots[0].camera.preferredDeviceID);
}

// --- Take file names ------------------------------------------------------------------------

TEST_F(FilmingPlanTest, TakeNamesUseThePlanPositionTheSlugAndTheNextFreeNumber) {
    Shot third = shots()[2];  // "Step 1"
    fs::path url = filming().nextRecordingURL(third);
    // The folder takes the place in the plan, counted from 1 (index 2 gives 003), and the slug of
    // the title "Step 1".
    EXPECT_EQ(url, package / "media/originals/step-003-step-1/take-001.mov");
    // Asking for a name already creates the folder, though not the file.
    EXPECT_TRUE(fs::is_directory(url.parent_path()));
    // Not reserved: the same name again while no file is written.
    EXPECT_EQ(filming().nextRecordingURL(third), url);

    // Two takes registered, take-003 and take-004 already on disk: take-005.
    addTake(third.id, 1);
    // Numbering starts after the registered takes, so two of them make 3 the first number tried.
    addTake(third.id, 1);
    writeBytes(url.parent_path() / "take-003.mov", "x");
    // A folder of that name blocks the number just as a file does, so 3 and 4 are both passed
    // over.
    fs::create_directory(url.parent_path() / "take-004.mov");
    EXPECT_EQ(filming().nextRecordingURL(third).filename(), "take-005.mov");
    // A dangling link still takes the name.
    fs::create_symlink(root.path() / "nowhere", url.parent_path() / "take-005.mov");
    EXPECT_EQ(filming().nextRecordingURL(third).filename(), "take-006.mov");

    struct Case {
        const char* extension;
        const char* expected;
    };
    // The extension loses its dot and its capitals, and one that is not accepted becomes mov. The
    // number is 3 despite take-003.mov on disk, because the imported name differs from it.
    for (const Case& c : std::vector<Case>{{"MP4", "take-003-imported.mp4"},
                                           {".m4v", "take-003-imported.m4v"},
                                           {"mkv", "take-003-imported.mov"},
                                           {"", "take-003-imported.mov"}}) {
        EXPECT_EQ(filming().nextImportedTakeURL(third, c.extension).filename(), c.expected) << c.extension;
    }

    // A title without letters or digits, at position 1 after a move.
    model->session().mutateProject([&](ProductionProject& p) { p.shotPlan.shots[2].title = "!!!"; });
    // Exchanges index 2 with index 0, so the position in the folder name becomes 001.
    filming().moveShot(third.id, -2);
    // Read again from the plan, since the earlier copy still has the old title.
    Shot moved = shots()[0];
    // The title leaves an empty slug, replaced by "shot". The new folder holds no files, but the
    // two registered takes still belong to the shot, so the number is 3 again.
    EXPECT_EQ(filming().nextRecordingURL(moved), package / "media/originals/step-001-shot/take-003.mov");
}

TEST_F(FilmingPlanTest, TakeNamesAreRefusedWithoutAShotAPackageOrSpace) {
    // This shot is made but never added to the plan, so it has no position to name a folder after.
    Shot gone = FilmingActions::newCustomShot();
    EXPECT_THROW(filming().nextRecordingURL(gone), std::exception);
    EXPECT_THROW(filming().nextImportedTakeURL(gone, "mov"), std::exception);
    // The refusal comes before any folder is made, so no step-000 folder is left behind.
    EXPECT_FALSE(fs::exists(package / "media/originals/step-000-new-shot"));

    std::unique_ptr<StudioModel> unsaved = makeModel();
    ASSERT_FALSE(unsaved->session().project().shotPlan.shots.empty());
    Shot hook = unsaved->session().project().shotPlan.shots[0];
    try {
        unsaved->filming().nextImportedTakeURL(hook, "mov");
        // Reached only if no exception was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE() << "an unsaved project named a take";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "The project package is not a directory: Unsaved project");
    }
    // Recording is refused with an error type of its own here, where the import above is checked
    // by its message.
    EXPECT_THROW(unsaved->filming().nextRecordingURL(hook), ReadinessError);
}

}  // namespace
}  // namespace ovenquill

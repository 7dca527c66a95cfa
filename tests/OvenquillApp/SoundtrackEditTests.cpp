// Editing soundtrack tracks: start, volume, mute, loop, cuts, trims, fades
// and removal, with values out of range and values that are not finite.

#include "SoundtrackTestSupport.h"

#include <limits>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

using SoundtrackEditTest = SoundtrackTest;

// Used only as input. NaN is not equal even to itself, so it could not serve as an expected value
// in EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Turns cuts into plain pairs of seconds for comparison and leaves out their ids. An absent list
// and an empty one both come out empty, so a test that cares about the difference has to look at
// the cuts field itself.
std::vector<std::pair<double, double>> spans(const std::optional<std::vector<ClipCut>>& cuts) {
    std::vector<std::pair<double, double>> out;
    for (const ClipCut& cut : cuts.value_or(std::vector<ClipCut>{}))
        out.emplace_back(cut.start.seconds(), cut.end.seconds());
    return out;
}

// Values below zero, minus infinity and NaN become a start of zero. Plus infinity, and numbers too
// large for a media time, are refused and leave the old start. Times are counted in 600ths of a
// second, so 2.5 seconds is 1500.
TEST_F(SoundtrackEditTest, StartTimeIsNeverNegativeAndAnInfiniteStartIsRefused) {
    struct Case {
        const char* name;
        double seconds;
        MediaTime expect;
    };
    const std::vector<Case> cases = {
        {"within", 2.5, MediaTime(1500, 600)},    {"negative", -3, MediaTime(0, 600)},
        {"not a number", nan, MediaTime(0, 600)}, {"minus infinity", -inf, MediaTime(0, 600)},
        {"infinity", inf, MediaTime(1200, 600)},  {"beyond any media time", 1e300, MediaTime(1200, 600)},
    };
    Uuid id = addTrack(10).id;
    for (const Case& c : cases) {
        // Sets a known start of two seconds, 1200 units, before each row. Without it a refused
        // value could not be told from one turned into zero.
        soundtrack().setAudioStartTime(id, 2);
        model->showStatus("before");
        soundtrack().setAudioStartTime(id, c.seconds);
        EXPECT_EQ(track().startTime, c.expect) << c.name;
        // A refusal is silent: the status line keeps its text and no error is raised.
        EXPECT_EQ(model->statusMessage(), "before") << c.name;
        EXPECT_FALSE(model->errorMessage()) << c.name;
    }
}

TEST_F(SoundtrackEditTest, VolumeIsClampedBetweenSilenceAndFull) {
    struct Case {
        double volume;
        double expect;
    };
    // Both infinities are clamped here, unlike the start time, where plus infinity is refused. NaN
    // needs its own handling, since std::clamp hands it back unchanged.
    const std::vector<Case> cases = {{0.6, 0.6}, {1.7, 1}, {-0.2, 0}, {nan, 0}, {inf, 1}, {-inf, 0}, {0, 0}, {1, 1}};
    Uuid id = addTrack(10).id;
    for (const Case& c : cases) {
        soundtrack().setAudioVolume(id, c.volume);
        EXPECT_EQ(track().volume, c.expect) << c.volume;
    }
}

// A missing argument keeps the stored fade. Negative values, minus infinity and NaN become zero.
// Plus infinity on either side refuses the whole call, so the good value passed with it is not
// stored either.
TEST_F(SoundtrackEditTest, FadesAreNeverNegativeAndAnInfiniteFadeIsRefused) {
    struct Case {
        const char* name;
        std::optional<double> in, out;
        double expectIn, expectOut;
    };
    // In "infinite in" the fade-out of 2 is dropped together with the infinite fade-in, leaving
    // 0.5 and 1.0. In "long" a fade of 3600 seconds on a ten second track is kept, so the track's
    // length sets no limit here.
    const std::vector<Case> cases = {
        {"both", 1.5, 2.5, 1.5, 2.5},
        {"only in", 3, std::nullopt, 3, 1.0},
        {"only out", std::nullopt, 4, 0.5, 4},
        {"neither", std::nullopt, std::nullopt, 0.5, 1.0},
        {"negative", -1, -2, 0, 0},
        {"not a number", nan, nan, 0, 0},
        {"long", 3600, 0, 3600, 0},
        {"infinite in", inf, 2, 0.5, 1.0},
        {"infinite out", 2, inf, 0.5, 1.0},
        {"minus infinity", -inf, 2, 0, 2},
    };
    for (const Case& c : cases) {
        Uuid id = addTrack(10).id;  // fades 0.5 in and 1.0 out
        soundtrack().setAudioFade(id, c.in, c.out);
        EXPECT_EQ(tracks().back().fadeInSeconds, c.expectIn) << c.name;
        EXPECT_EQ(tracks().back().fadeOutSeconds, c.expectOut) << c.name;
    }
}

// Slider setters can be called many times during one drag, so they change the project in memory
// and leave the writing to the autosave. A toggle is a single act and writes at once.
TEST_F(SoundtrackEditTest, SlidersOnlyScheduleTheAutosaveWhileTogglesSaveAtOnce) {
    Uuid id = addTrack(10).id;
    // Starts from a saved project, so the unsaved changes checked below can come only from the
    // four slider calls.
    ASSERT_TRUE(model->session().save(false));
    soundtrack().setAudioStartTime(id, 1);
    soundtrack().setAudioVolume(id, 0.5);
    soundtrack().setAudioTrim(id, 1, 5);
    soundtrack().setAudioFade(id, 1, 1);
    EXPECT_TRUE(model->session().hasUnsavedChanges());
    EXPECT_TRUE(model->session().isAutosavePending());
    // The file still has the volume the track was added with, although memory already holds 0.5.
    EXPECT_EQ(onDisk().audioTracks.front().volume, 0.25);

    // The toggle writes the whole project, so the waiting slider changes go to disk with it. That
    // is why no unsaved changes remain, and why the volume read from disk further down is 0.5.
    soundtrack().setAudioMuted(id, true);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_TRUE(onDisk().audioTracks.front().isMuted);
    soundtrack().setAudioLooping(id, false);
    EXPECT_FALSE(onDisk().audioTracks.front().loopToFit);
    EXPECT_EQ(onDisk().audioTracks.front().volume, 0.5);
}

TEST_F(SoundtrackEditTest, MuteAndLoopStoreTheFlagSaveAndSayNothing) {
    struct Case {
        const char* name;
        bool muted, looping;
    };
    // The rows run on one track, each starting from the state the row before left. "The same
    // again" therefore sets flags that already have their value, which must still leave the
    // project saved.
    const std::vector<Case> cases = {
        {"mute a looping track", true, true}, {"stop looping", true, false}, {"unmute", false, false},
        {"the same again", false, false},     {"loop again", false, true},
    };
    Uuid id = addTrack(10).id;
    for (const Case& c : cases) {
        model->showStatus("before");
        soundtrack().setAudioMuted(id, c.muted);
        soundtrack().setAudioLooping(id, c.looping);
        EXPECT_EQ(track().isMuted, c.muted) << c.name;
        EXPECT_EQ(track().loopToFit, c.looping) << c.name;
        EXPECT_EQ(onDisk().audioTracks.front().isMuted, c.muted) << c.name;
        EXPECT_EQ(onDisk().audioTracks.front().loopToFit, c.looping) << c.name;
        EXPECT_FALSE(model->session().hasUnsavedChanges()) << c.name;
        EXPECT_EQ(model->statusMessage(), "before") << c.name;
    }
}

// A cut is put in order, limited to the trimmed part and dropped when less than 0.05 seconds is
// left. Values that are not finite are refused, not limited, so 1 to infinity does not become a
// cut to the end.
TEST_F(SoundtrackEditTest, CutsAreLimitedToTheUsedPartAndKeptSorted) {
    struct Case {
        const char* name;
        std::optional<double> trimIn, trimOut;
        double start, end;
        std::vector<std::pair<double, double>> expect;
    };
    // In "too short at the end" 9.98 to 12 is limited to the ten second file, and the 0.02 seconds
    // left are too short. With a trim of 3 to 8, a cut of 1 to 5 becomes 3 to 5. A length of
    // exactly 0.05 is accepted.
    const std::vector<Case> cases = {
        {"either order", {}, {}, 4, 2, {{2, 4}}},      {"too short at the end", {}, {}, 9.98, 12, {}},
        {"clipped to the trim", 3, 8, 1, 5, {{3, 5}}}, {"clipped at the trim out", 3, 8, 7, 20, {{7, 8}}},
        {"outside the trim", 3, 8, 0, 2, {}},          {"exactly the shortest", {}, {}, 1, 1.05, {{1, 1.05}}},
        {"not a number", {}, {}, nan, 2, {}},          {"infinite", {}, {}, 1, inf, {}},
        {"minus infinity", {}, {}, -inf, 2, {}},
    };
    for (const Case& c : cases) {
        // Each row adds its own track, so cuts and trims do not pile up. Earlier tracks stay in
        // the list, which is why the newest one is read from the back.
        Uuid id = addTrack(10).id;
        if (c.trimIn || c.trimOut) soundtrack().setAudioTrim(id, c.trimIn, c.trimOut);
        soundtrack().addAudioCut(id, c.start, c.end);
        EXPECT_EQ(spans(tracks().back().cuts), c.expect) << c.name;
    }

    // Overlapping cuts are both kept, sorted by start; each is saved at once.
    Uuid id = addTrack(10).id;
    soundtrack().addAudioCut(id, 5, 7);
    soundtrack().addAudioCut(id, 4, 6);
    soundtrack().addAudioCut(id, 5, 5.5);
    // Two cuts start at 5. The one from 5 to 5.5 was added later and stays second, so equal starts
    // keep the order in which they were added and are not sorted by their ends.
    EXPECT_EQ(spans(tracks().back().cuts), (std::vector<std::pair<double, double>>{{4, 6}, {5, 7}, {5, 5.5}}));
    EXPECT_EQ(spans(onDisk().audioTracks.back().cuts), spans(tracks().back().cuts));
    EXPECT_EQ(tracks().back().cuts->front().start.timescale, 600);
}

TEST_F(SoundtrackEditTest, RemovingACutSavesEvenWhenNoCutHasTheId) {
    Uuid id = addTrack(10).id;
    soundtrack().addAudioCut(id, 1, 2);
    soundtrack().addAudioCut(id, 3, 4);
    // A copy of the id, which stays valid when the cut it came from leaves the list.
    Uuid first = track().cuts->front().id;
    soundtrack().removeAudioCut(id, first);
    EXPECT_EQ(spans(track().cuts), (std::vector<std::pair<double, double>>{{3, 4}}));
    EXPECT_EQ(spans(onDisk().audioTracks.front().cuts), spans(track().cuts));

    // The greater-than check below shows a second write, because the track itself looks the same
    // before and after.
    double before = modifiedAtOnDisk();
    ProjectAudioTrack unchanged = track();
    soundtrack().removeAudioCut(id, Uuid::random());
    EXPECT_EQ(track(), unchanged);
    EXPECT_GT(modifiedAtOnDisk(), before) << "the project is written again";

    // A track without a cut list keeps it absent.
    Uuid bare = addTrack(5).id;
    // Changes the project directly, since adding a track gives it a cut list and this case needs
    // one without.
    model->session().mutateProject([](ProductionProject& p) { p.audioTracks.back().cuts = std::nullopt; });
    soundtrack().removeAudioCut(bare, Uuid::random());
    EXPECT_FALSE(tracks().back().cuts);
}

// The in point is settled first, against the out point stored so far, and then the out point
// against the new in point. They stay at least 0.05 seconds apart inside the file. An infinite
// value refuses the whole call.
TEST_F(SoundtrackEditTest, TrimKeepsTheShortestSpanInsideTheFile) {
    struct Case {
        const char* name;
        std::optional<double> startIn, startOut;  // trim before the call
        std::optional<double> in, out;
        double expectIn, expectOut;
    };
    // For the six second file an in point of 10 becomes 6 - 0.05 = 5.95. With a stored trim of 1
    // to 3, asking for 5 to 5.5 limits the in point to 3 - 0.05 = 2.95 and then takes 5.5 as it
    // is. NaN counts as zero, so a NaN out point after an in point of 2 gives 2.05.
    const std::vector<Case> cases = {
        {"in past the end", {}, {}, 10, {}, 5.95, 6}, {"out at zero", {}, {}, {}, 0, 0, 0.05},
        {"both inside", {}, {}, 1, 4, 1, 4},          {"negative in", {}, {}, -2, {}, 0, 6},
        {"out past the file", {}, {}, {}, 9, 0, 6},   {"in limited by the earlier out", 1, 3, 5, 5.5, 2.95, 5.5},
        {"only out keeps the in", 2, 4, {}, 5, 2, 5}, {"in not a number", 2, 4, nan, {}, 0, 4},
        {"out not a number", 2, 4, {}, nan, 2, 2.05}, {"infinite in", 2, 4, inf, {}, 2, 4},
        {"infinite out", 2, 4, {}, inf, 2, 4},
    };
    for (const Case& c : cases) {
        Uuid id = addTrack(6).id;
        if (c.startIn || c.startOut) soundtrack().setAudioTrim(id, c.startIn, c.startOut);
        soundtrack().setAudioTrim(id, c.in, c.out);
        const ProjectAudioTrack& t = tracks().back();
        // Both ends are stored even when only one was passed. The check has to stop the test,
        // because the lines below read through both optionals.
        ASSERT_TRUE(t.trimIn && t.trimOut) << c.name;
        EXPECT_NEAR(t.trimIn->seconds(), c.expectIn, 1e-9) << c.name;
        EXPECT_NEAR(t.trimOut->seconds(), c.expectOut, 1e-9) << c.name;
        EXPECT_EQ(t.trimIn->timescale, 600) << c.name;
    }
}

TEST_F(SoundtrackEditTest, TrimDropsTheCutsOutsideTheNewRange) {
    Uuid id = addTrack(10).id;
    soundtrack().addAudioCut(id, 0.5, 1.5);
    soundtrack().addAudioCut(id, 4, 7);
    soundtrack().addAudioCut(id, 5, 6);
    ClipCut kept = track().cuts->at(1);
    soundtrack().setAudioTrim(id, 2, 5);
    EXPECT_EQ(spans(track().cuts), (std::vector<std::pair<double, double>>{{4, 7}}));
    EXPECT_EQ(track().cuts->front(), kept) << "a kept cut is unchanged";

    // The in point stays at 2, so the range is now 2 to 3 and the last cut falls outside it.
    soundtrack().setAudioTrim(id, {}, 3);
    ASSERT_TRUE(track().cuts);
    EXPECT_TRUE(track().cuts->empty()) << "the list stays present";
}

// A stored length can come from a project file and need not make sense. Trims and cuts are worked
// out from it, so an unusable length must end in an error naming the track and leave the track as
// it was.
TEST_F(SoundtrackEditTest, ATrackWithAnUnusableStoredLengthIsNotTrimmedOrCut) {
    Uuid id = addTrack(10).id;
    model->session().mutateProject([](ProductionProject& p) {
        // The largest 64-bit count of whole seconds. Bringing it to 600ths of a second would
        // overflow.
        p.audioTracks.front().duration = MediaTime(std::numeric_limits<int64_t>::max(), 1);
    });
    ProjectAudioTrack before = track();
    soundtrack().setAudioTrim(id, 1, 2);
    EXPECT_EQ(track(), before);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("“Theme”"), std::string::npos);
    // Clears the first error, so the next check can pass only if the cut raises one of its own.
    model->dismissError();
    soundtrack().addAudioCut(id, 1, 2);
    EXPECT_EQ(track(), before);
    EXPECT_TRUE(model->errorMessage());

    // A negative length is no better.
    model->session().mutateProject([](ProductionProject& p) { p.audioTracks.front().duration = MediaTime(-600, 600); });
    model->dismissError();
    soundtrack().setAudioTrim(id, 0, 1);
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(track().trimIn);
}

// Runs every editing call with an id no track has. The equal modification time shows that nothing
// is written, toggles and removals included. This differs from removing an unknown cut from a
// known track, which does write.
TEST_F(SoundtrackEditTest, AnUnknownTrackChangesNothingAndWritesNothing) {
    addTrack(10);
    ASSERT_TRUE(model->session().save(false));
    ProductionProject before = project();
    double written = modifiedAtOnDisk();
    model->showStatus("before");
    Uuid unknown = Uuid::random();
    soundtrack().setAudioStartTime(unknown, 1);
    soundtrack().setAudioVolume(unknown, 0.5);
    soundtrack().setAudioMuted(unknown, true);
    soundtrack().setAudioLooping(unknown, false);
    soundtrack().addAudioCut(unknown, 1, 2);
    soundtrack().removeAudioCut(unknown, Uuid::random());
    soundtrack().setAudioTrim(unknown, 1, 2);
    soundtrack().setAudioFade(unknown, 1, 1);
    soundtrack().removeAudioTrack(unknown);
    EXPECT_EQ(project(), before);
    EXPECT_EQ(modifiedAtOnDisk(), written);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(model->statusMessage(), "before");
}

TEST_F(SoundtrackEditTest, RemovingATrackKeepsItsFileAndNamesIt) {
    fs::path source = root.path() / "sources" / "Sunday Theme.wav";
    writeWavTone(source);
    ASSERT_TRUE(importAndWait(source, ProjectAudioRole::music).added);
    // A copy, because its id and path are needed after the track has left the list.
    ProjectAudioTrack removed = track();
    fs::path file = package / removed.relativePath.str();
    soundtrack().removeAudioTrack(removed.id);
    EXPECT_TRUE(tracks().empty());
    EXPECT_TRUE(onDisk().audioTracks.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(model->statusMessage(), "Removed Sunday Theme from the edit. Its local source file was preserved.");
}

// audioURL gives a location only for a path that stays inside the package. Leading out with ".."
// is refused, and so is passing through a symbolic link, even though the text of that path looks
// ordinary.
TEST_F(SoundtrackEditTest, TheFileLocationFollowsTheSafePathRule) {
    ProjectAudioTrack inside = addTrack(3);
    EXPECT_EQ(soundtrack().audioURL(inside), package / "media/audio/theme.m4a");
    ProjectAudioTrack outside = inside;
    outside.relativePath = "../../etc/passwd";
    EXPECT_FALSE(soundtrack().audioURL(outside));
    fs::create_directories(package / "media");
    fs::create_symlink(root.path(), package / "media/linked");
    ProjectAudioTrack throughLink = inside;
    throughLink.relativePath = "media/linked/a.m4a";
    EXPECT_FALSE(soundtrack().audioURL(throughLink));

    // A model with no project open has no package to resolve the path against, so even a good
    // track has no location.
    auto fresh = makeModel();
    EXPECT_FALSE(fresh->soundtrack().audioURL(inside));
}

TEST_F(SoundtrackEditTest, AbsurdValuesInTheProjectFileCanBeSetRightAgain) {
    // A project file written elsewhere with a start before zero and a
    // volume far above full.
    addTrack(10);
    ASSERT_TRUE(model->session().save(false));
    // Edits a copy read from disk and stores it directly. Going through the setters would limit
    // the values before they reached the file.
    ProductionProject edited = onDisk();
    edited.audioTracks.front().startTime = MediaTime(-6'000'000, 600);
    edited.audioTracks.front().volume = 1e12;
    ProjectPackageStore::save(edited, package);
    auto reopened = makeModel();
    reopened->session().openProject(package);
    waitForJobs(*reopened);
    // A reference into the open project, so the checks below see what the setters changed without
    // fetching the list again.
    const auto& loaded = reopened->session().project().audioTracks;
    ASSERT_EQ(loaded.size(), 1u);
    Uuid id = loaded.front().id;
    // Hands the stored value straight back, and 1e12 becomes 1. The start goes the same way below:
    // -6,000,000 / 600 is -10,000 seconds, which becomes zero.
    reopened->soundtrack().setAudioVolume(id, loaded.front().volume);
    EXPECT_EQ(loaded.front().volume, 1);
    reopened->soundtrack().setAudioStartTime(id, loaded.front().startTime.seconds());
    EXPECT_EQ(loaded.front().startTime, MediaTime(0, 600));
}

}  // namespace
}  // namespace ovenquill

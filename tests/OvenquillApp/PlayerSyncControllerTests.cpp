// The preview player's step lists driven against a recording fake player:
// loads, installations, framing requests, seeks, time reports and the end of
// joined ranges, with stale answers dropped by revision.

#include "OvenquillApp/Playback/PlayerSyncController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {
namespace {

// NaN is unequal even to itself, which matters wherever the controller compares new values with
// old ones.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The fake records what the controller asks for and never answers by itself. A test plays the
// other half by calling assetMade, compositionMade, seekCompleted or timeReport with a revision,
// so it can deliver answers late, out of order or not at all.
class FakePlayer : public PlayerBackend {
public:
    struct Asset {
        uint64_t revision;
        std::filesystem::path file;
        PreviewRanges ranges;
    };
    std::vector<Asset> assets;
    std::vector<uint64_t> installs;
    // Compositions and seeks keep the revision they were asked under, because a test must hand
    // that number back to complete them.
    std::vector<std::pair<uint64_t, PlayerFraming>> compositions;
    std::vector<uint64_t> applied;
    std::vector<std::pair<uint64_t, double>> seeks;
    std::vector<double> quietSeeks;
    int plays = 0, pauses = 0, reportStops = 0;
    bool player = false;
    bool playing = false;
    // Tests set the time and the duration directly to place the player anywhere without a seek.
    double time = 0;
    double duration = 0;

    // Only the request is noted. Nothing is installed until the test reports the asset as made.
    void makeAsset(uint64_t r, const std::filesystem::path& f, const PreviewRanges& ranges) override {
        assets.push_back({r, f, ranges});
    }
    // A new item starts at 0, so the controller has to seek afterwards to reach the time the page
    // asked for.
    void install(uint64_t r) override {
        installs.push_back(r);
        player = true;
        time = 0;
    }
    bool hasPlayer() const override { return player; }
    // Without a player there is no time to give, so the answer is NaN, and the duration below is
    // 0.
    double currentTime() const override { return player ? time : nan; }
    double itemDuration() const override { return player ? duration : 0; }
    void makeComposition(uint64_t r, const PlayerFraming& f) override { compositions.push_back({r, f}); }
    void applyComposition(uint64_t r) override { applied.push_back(r); }
    // The time jumps at once, but the controller still counts the seek as running until the test
    // calls seekCompleted with this revision.
    void seek(uint64_t r, double s) override {
        seeks.push_back({r, s});
        time = s;
    }
    // A quiet seek carries no revision, so there is no completion to deliver for it.
    void seekQuietly(double s) override {
        quietSeeks.push_back(s);
        time = s;
    }
    void play() override {
        ++plays;
        playing = true;
    }
    void pause() override {
        ++pauses;
        playing = false;
    }
    void stopTimeReports() override { ++reportStops; }
};

class PlayerSyncTest : public ::testing::Test {
protected:
    FakePlayer player;
    // Declared after the player because it is built from it. Members are destroyed in reverse
    // order, so the player also outlives the controller.
    PlayerSyncController controller{player};
    std::vector<double> times;
    int ends = 0;
    std::vector<std::string> failures;

    // The callbacks write into the fixture, so a test can check what the page would have been
    // told.
    void SetUp() override {
        controller.onTimeChange = [this](double s) { times.push_back(s); };
        controller.onPlaybackEnd = [this] { ++ends; };
        controller.onFailure = [this](const std::string& m) { failures.push_back(m); };
    }

    // Builds the page's whole state for one update. Without ranges the file plays whole, and an
    // argument left out goes back to its default instead of keeping the value of the previous
    // update.
    PlayerInputs inputs(PreviewRanges ranges = std::nullopt, bool playing = false, double playhead = 0) {
        PlayerInputs in;
        in.file = "/media/take.mov";
        in.ranges = std::move(ranges);
        in.playing = playing;
        in.playheadSeconds = playhead;
        return in;
    }

    // Loads and installs, answering the framing request and the first seek.
    void loadAndInstall(const PlayerInputs& in, double duration) {
        // The order matters: the update starts a load, the duration must be in place before the
        // asset is installed, and the installation then asks for a framing and a seek.
        controller.update(in);
        player.duration = duration;
        controller.assetMade(controller.loadRevision());
        if (!player.compositions.empty()) controller.compositionMade(player.compositions.back().first);
        // The seek revision is read only now because applying a composition can itself ask for
        // another seek, and only the newest completion counts.
        controller.seekCompleted(controller.seekRevision(), true);
        // The completed seek may have reported a time. Dropping it lets a test count only its own
        // reports.
        times.clear();
    }
};

TEST_F(PlayerSyncTest, LoadingTheSameFileAndRangesTwiceDoesNothing) {
    const std::vector<ClipPreviewRange> ranges{{1, 3}, {4, 6}};
    controller.update(inputs(ranges));
    ASSERT_EQ(player.assets.size(), 1u);
    EXPECT_EQ(player.assets[0].revision, 1u);
    // The same ranges in a newly built list: they are compared by value, so the page may build its
    // inputs afresh for each update.
    controller.update(inputs(std::vector<ClipPreviewRange>{{1, 3}, {4, 6}}));
    EXPECT_EQ(player.assets.size(), 1u);
    EXPECT_EQ(controller.loadRevision(), 1u);

    // Only the ranges changed (a trim): a new joined asset at the page's playhead.
    controller.update(inputs(std::vector<ClipPreviewRange>{{1.5, 3}, {4, 6}}, false, 2.25));
    ASSERT_EQ(player.assets.size(), 2u);
    EXPECT_EQ(controller.loadRevision(), 2u);
    EXPECT_DOUBLE_EQ(controller.requestedTime(), 2.25);

    // An empty list is ranges given, unlike none.
    controller.update(inputs(std::vector<ClipPreviewRange>{}));
    controller.update(inputs(std::nullopt));
    // Two more loads, one for the empty list at index 2 and one for no ranges at index 3.
    EXPECT_EQ(player.assets.size(), 4u);
    EXPECT_FALSE(player.assets.back().ranges.has_value());
    EXPECT_TRUE(player.assets[2].ranges.has_value());
}

TEST_F(PlayerSyncTest, AStaleAssetIsNeverInstalled) {
    // These two updates start loads 1 and 2 before either is answered, so load 1 is already stale
    // when its answer arrives.
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}}));
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 3}}));
    controller.assetMade(1);  // the first load finishing late
    EXPECT_TRUE(player.installs.empty());
    // A late failure is dropped like a late success, or the page would show an error for media it
    // no longer wants.
    controller.assetFailed(1, "late failure");
    EXPECT_TRUE(failures.empty());
    controller.assetMade(2);
    EXPECT_EQ(player.installs, std::vector<uint64_t>{2});
    // The installation frames, seeks to the requested time and does not play.
    ASSERT_EQ(player.compositions.size(), 1u);
    // The seek is made even though the requested time is 0, where a new item starts anyway.
    ASSERT_EQ(player.seeks.size(), 1u);
    EXPECT_EQ(player.plays, 0);

    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 4}}));
    // The third update made revision 3 the current load, so this failure is passed on with its
    // text unchanged.
    controller.assetFailed(3, "The media file take.mov could not be read: the file does not exist.");
    EXPECT_EQ(failures,
              std::vector<std::string>{"The media file take.mov could not be read: the file does not exist."});
}

TEST_F(PlayerSyncTest, FramingIsClampedAndOnlyTheNewestCompositionApplies) {
    loadAndInstall(inputs(), 10);
    struct Case {
        const char* name;
        PlayerFraming given;
        PlayerFraming expected;
    };
    // The arguments run in this order: zoom, format scale, offset x, offset y, rotation, render
    // width, render height.
    auto framing = [](double zoom, double scale, double x, double y, double rotation, double w, double h) {
        PlayerFraming f;
        f.digitalZoomFactor = zoom;
        f.formatScale = scale;
        f.offsetX = x;
        f.offsetY = y;
        f.rotationDegrees = rotation;
        f.renderWidth = w;
        f.renderHeight = h;
        return f;
    };
    // Together the cases show the limits: zoom from 1 to 2.5, format scale at most 3, offsets from
    // -1 to 1, rotation from -20 to 20 degrees, and a render size of at least 1. A value that is
    // not a number becomes 1 for zoom, scale and size, and 0 for offsets and rotation.
    const Case cases[] = {
        {"zoom above", framing(4, 1, 0, 0, 0, 1080, 1920), framing(2.5, 1, 0, 0, 0, 1080, 1920)},
        {"zoom below", framing(0.5, 1, 0, 0, 0, 1080, 1920), framing(1, 1, 0, 0, 0, 1080, 1920)},
        {"offsets", framing(1, 5, -3, 3, 0, 1080, 1920), framing(1, 3, -1, 1, 0, 1080, 1920)},
        {"rotation", framing(1, 1, 0, 0, 45, 1080, 1920), framing(1, 1, 0, 0, 20, 1080, 1920)},
        {"height 0", framing(1, 1, 0, 0, -45, 1080, 0), framing(1, 1, 0, 0, -20, 1080, 1)},
        {"not numbers", framing(nan, nan, nan, nan, nan, nan, nan), framing(1, 1, 0, 0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        PlayerInputs in = inputs();
        in.framing = c.given;
        controller.update(in);
        EXPECT_EQ(controller.framing(), c.expected) << c.name;
        // The player must receive the limited values as well, not only the controller's own copy.
        EXPECT_EQ(player.compositions.back().second, c.expected) << c.name;
    }
    // Unchanged framing asks for nothing.
    const std::size_t requests = player.compositions.size();
    // This framing is all NaN. Compared as given it would differ from itself each time and ask for
    // a composition on every update, so the comparison has to use the limited values.
    PlayerInputs same = inputs();
    same.framing = cases[5].given;
    controller.update(same);
    EXPECT_EQ(player.compositions.size(), requests);

    // Two quick changes: only the second is applied, then shown at once.
    const std::size_t seeks = player.seeks.size();
    PlayerInputs a = inputs(), b = inputs();
    a.framing.digitalZoomFactor = 1.5;
    b.framing.digitalZoomFactor = 2;
    controller.update(a);
    controller.update(b);
    // Both updates made a request, so the last but one belongs to the first change and the last to
    // the second.
    const uint64_t first = player.compositions[player.compositions.size() - 2].first;
    const uint64_t second = player.compositions.back().first;
    controller.compositionMade(first);
    // Answering the older request must not apply it, or the picture would briefly show a framing
    // that has already been replaced.
    EXPECT_TRUE(player.applied.empty() || player.applied.back() != first);
    controller.compositionMade(second);
    EXPECT_EQ(player.applied.back(), second);
    // While paused no new frame would come by itself, so applying the composition brings exactly
    // one seek that redraws the picture.
    EXPECT_EQ(player.seeks.size(), seeks + 1);
}

TEST_F(PlayerSyncTest, SeekThresholdDependsOnRangesAndPlaying) {
    struct Case {
        bool ranges;
        bool playing;
        double move;
        // Expected result: whether the update asks the player for a new seek.
        bool seeks;
    } const cases[] = {
        {false, false, 0.2, false}, {false, false, 0.4, true}, {true, false, 0.2, true},
        {true, false, 0.001, true}, {true, true, 0.2, false},  {true, true, 0.5, true},
    };
    for (const Case& c : cases) {
        // A new player and controller for each case, so no earlier position or pending seek
        // affects the result. From the fixture only the inputs helper is used.
        FakePlayer fake;
        PlayerSyncController sync(fake);
        PlayerInputs in = inputs(c.ranges ? PreviewRanges(std::vector<ClipPreviewRange>{{0, 10}}) : std::nullopt);
        sync.update(in);
        sync.assetMade(1);
        fake.duration = 10;
        // Set after the installation, which resets the time. The playhead then differs from the
        // player by exactly the case's move: 1 against 1.2 for a move of 0.2.
        fake.time = 1;
        const std::size_t before = fake.seeks.size();
        in.playing = c.playing;
        in.playheadSeconds = 1 + c.move;
        sync.update(in);
        // A paused joined asset follows even a move of 0.001. A whole file, or a joined asset that
        // is playing, ignores 0.2, so small differences between player and page do not cause a
        // stream of seeks.
        EXPECT_EQ(fake.seeks.size() > before, c.seeks) << c.ranges << c.playing << c.move;
    }
}

TEST_F(PlayerSyncTest, SeeksReportOnlyTheNewestCompletionAndIgnoreBadTimes) {
    loadAndInstall(inputs(std::vector<ClipPreviewRange>{{0, 5}}), 5);
    // A time before the start is limited to 0 and still sought.
    controller.seek(-2);
    EXPECT_DOUBLE_EQ(player.seeks.back().second, 0);
    // Kept so that the older seek can be completed after the newer one has been asked for.
    const uint64_t older = controller.seekRevision();
    controller.seek(2.5);
    const uint64_t newer = controller.seekRevision();
    EXPECT_TRUE(controller.isSeeking());

    // A time report while seeking does not move the page's playhead.
    controller.timeReport(controller.loadRevision(), 1.2);
    EXPECT_TRUE(times.empty());
    // The older completion neither ends the seeking state nor reports a time, since the seek to
    // 2.5 is still on its way.
    controller.seekCompleted(older, true);
    EXPECT_TRUE(controller.isSeeking());
    EXPECT_TRUE(times.empty());
    controller.seekCompleted(newer, true);
    EXPECT_FALSE(controller.isSeeking());
    // The newest completion reports the time reached, once.
    EXPECT_EQ(times, std::vector<double>{2.5});

    const std::size_t seeks = player.seeks.size();
    // Times that are not finite are ignored before they reach the player.
    controller.seek(nan);
    controller.seek(std::numeric_limits<double>::infinity());
    EXPECT_EQ(player.seeks.size(), seeks);
    // No seek is running now, so it is the NaN itself that gets this report dropped.
    controller.timeReport(controller.loadRevision(), nan);
    EXPECT_EQ(times.size(), 1u);

    // An unfinished seek clears the state but reports nothing.
    controller.seek(3);
    controller.seekCompleted(controller.seekRevision(), false);
    EXPECT_FALSE(controller.isSeeking());
    EXPECT_EQ(times.size(), 1u);
}

// A drag of the playhead and its release: the picture ends on the playhead's
// frame, and no seek completing on the way takes the playhead back.
TEST_F(PlayerSyncTest, LettingGoOfThePlayheadShowsItsFrameAndKeepsIt) {
    // A move is an update with a new playhead, complete answers the pending seeks, and release is
    // the page's call to settle.
    enum class Step { move, complete, release };
    struct Action {
        Step step;
        double seconds = 0;  // the page's playhead after a move
    };
    struct Case {
        const char* name;
        bool ranges;
        bool playing;
        std::vector<Action> actions;
        // Compared as a whole list, so an extra report fails as surely as a missing one.
        std::vector<double> reported;  // the times handed back to the page
        std::optional<double> shown;   // the time of the last seek; none: no seek after the first
    };
    // In the first case the moves to 2 and 6.865 seek, but 6.997 is only 0.132 further and does
    // not. When the earlier seeks complete, 6.865 is not reported, because the playhead has moved
    // on. The release then seeks to 6.997, and that completion is the only report. In the second
    // case 6.865 completes before the last move, so it is reported too.
    const std::vector<Case> cases = {
        {"a last move under the threshold, the earlier seek completing after it",
         false,
         false,
         {{Step::move, 2},
          {Step::move, 6.865},
          {Step::move, 6.997},
          {Step::complete},
          {Step::release},
          {Step::complete}},
         {6.997},
         6.997},
        {"the earlier seek completing before the last move",
         false,
         false,
         {{Step::move, 6.865}, {Step::complete}, {Step::move, 6.997}, {Step::release}, {Step::complete}},
         {6.865, 6.997},
         6.997},
        {"a click under the threshold",
         false,
         false,
         {{Step::move, 0.2}, {Step::release}, {Step::complete}},
         {0.2},
         0.2},
        {"a release before the earlier seek completes",
         false,
         false,
         {{Step::move, 6.865}, {Step::move, 6.997}, {Step::release}, {Step::complete}},
         {6.997},
         6.997},
        {"joined ranges, paused: every move seeks",
         true,
         false,
         {{Step::move, 1.1}, {Step::move, 1.2}, {Step::release}, {Step::complete}},
         {1.2},
         1.2},
        {"while playing the threshold rule stands",
         false,
         true,
         {{Step::move, 0.2}, {Step::release}},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer fake;
        PlayerSyncController sync(fake);
        std::vector<double> reported;
        sync.onTimeChange = [&](double t) { reported.push_back(t); };
        PlayerInputs in = inputs(c.ranges ? PreviewRanges(std::vector<ClipPreviewRange>{{0, 10}}) : std::nullopt);
        sync.update(in);
        fake.duration = 10;
        // From here to the clearing of the reports the first load is answered in full, so the
        // actions start from an idle player at 0.
        sync.assetMade(sync.loadRevision());
        if (!fake.compositions.empty()) sync.compositionMade(fake.compositions.back().first);
        sync.seekCompleted(sync.seekRevision(), true);
        reported.clear();
        // Seeks made up to here belong to the installation and are not counted in the result.
        const std::size_t seeksBefore = fake.seeks.size();
        // The fake's seeks in flight, oldest first.
        std::size_t completed = seeksBefore;
        in.playing = c.playing;
        for (const Action& a : c.actions) {
            switch (a.step) {
                // The same inputs object is reused, so only the playhead changes between updates
                // and no new load starts.
                case Step::move:
                    in.playheadSeconds = a.seconds;
                    sync.update(in);
                    break;
                case Step::complete:
                    // Every seek asked for so far completes, in order.
                    for (; completed < fake.seeks.size(); ++completed)
                        sync.seekCompleted(fake.seeks[completed].first, true);
                    break;
                // The release passes no time. The controller has to use the playhead of the last
                // update.
                case Step::release:
                    sync.settle();
                    break;
            }
        }
        EXPECT_EQ(reported, c.reported);
        if (c.shown) {
            // Proves that a seek followed the installation, as otherwise the last entry would be
            // the installation's own.
            ASSERT_GT(fake.seeks.size(), seeksBefore);
            EXPECT_DOUBLE_EQ(fake.seeks.back().second, *c.shown);
            // The player's picture and the page's playhead must agree once the drag is over.
            EXPECT_DOUBLE_EQ(fake.time, in.playheadSeconds);
        } else {
            // While playing, the release must not force a seek, which would interrupt playback for
            // a small difference.
            EXPECT_EQ(fake.seeks.size(), seeksBefore);
        }
    }
}

TEST_F(PlayerSyncTest, TheEndOfJoinedRangesIsReportedExactlyOnceAndPlayRestarts) {
    // The ranges last 2 and 1 seconds, so the joined asset lasts 3. Times here count from the
    // start of the joined asset, not of the file.
    loadAndInstall(inputs(std::vector<ClipPreviewRange>{{0, 2}, {3, 4}}), 3);
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}, {3, 4}}, true, 0));
    EXPECT_TRUE(player.playing);
    const uint64_t revision = controller.loadRevision();
    controller.timeReport(revision, 1.5);
    // Two reports arrive close to the end at 3, but the page gets a single time, 3.0, and a single
    // end. The value 2.985 itself is not passed on.
    controller.timeReport(revision, 2.985);
    controller.timeReport(revision, 3.0);
    EXPECT_EQ(times, (std::vector<double>{1.5, 3.0}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player.playing);
    // The controller drops the wish to play by itself, before the page has sent an update with its
    // flag off.
    EXPECT_FALSE(controller.wantsPlayback());

    // The page follows: playhead at the end, flag off; then plays again from 0.
    player.time = 3;
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}, {3, 4}}, false, 3));
    // Play is asked for with the playhead at the end, where nothing is left to show, so the player
    // goes back to 0 first. The quiet seek does this without a seek revision.
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}, {3, 4}}, true, 3));
    EXPECT_EQ(player.quietSeeks, std::vector<double>{0});
    EXPECT_TRUE(player.playing);
}

TEST_F(PlayerSyncTest, AWholeFileHasNoEndHandlingAndStaleReportsAreIgnored) {
    loadAndInstall(inputs(), 4);
    controller.update(inputs(std::nullopt, true, 0));
    // A report at the full duration is an ordinary time for a whole file: it is passed on and no
    // end is announced.
    controller.timeReport(controller.loadRevision(), 4.0);
    EXPECT_EQ(times, std::vector<double>{4.0});
    EXPECT_EQ(ends, 0);

    // A report of the player of an earlier load is dropped.
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 1}}, true, 0));
    // The new ranges raised the load revision, so one less names the load that was replaced.
    controller.timeReport(controller.loadRevision() - 1, 0.5);
    EXPECT_EQ(times.size(), 1u);
    // ...and so is one of the new load before its asset is installed.
    controller.timeReport(controller.loadRevision(), 0.5);
    // The revision is right this time, but assetMade has not been called, so the time can only
    // come from the old item.
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(PlayerSyncTest, PlayWantedBeforeInstallationStartsTheNewPlayer) {
    // The play flag arrives while the load is still running, so the controller has to remember it
    // until the installation.
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}}, true, 0.5));
    EXPECT_EQ(player.plays, 0);  // no player yet
    EXPECT_TRUE(controller.wantsPlayback());
    controller.assetMade(controller.loadRevision());
    EXPECT_EQ(player.plays, 1);
    ASSERT_FALSE(player.seeks.empty());
    // The installation put the player at 0, so starting at 0.5 takes a seek to the requested time.
    EXPECT_DOUBLE_EQ(player.seeks.back().second, 0.5);
}

TEST_F(PlayerSyncTest, AFailureWhilePlayingStopsThePageAndLeavingTheWindowStopsReports) {
    loadAndInstall(inputs(std::vector<ClipPreviewRange>{{0, 2}}), 2);
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}}, true, 0));
    // A revision that is not the current load's is ignored, whether it is lower or, as here,
    // higher.
    controller.playbackFailed(controller.loadRevision() + 5, "stale");
    EXPECT_TRUE(failures.empty());
    controller.playbackFailed(controller.loadRevision(),
                              "The media file take.mov could not be read: the file is damaged or incomplete.");
    // The page gets both signals: the end, which turns its play flag off, and the message to show.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_FALSE(player.playing);

    // Counted beforehand, because the failure above may already have paused the player or stopped
    // its reports.
    const int stops = player.reportStops, pauses = player.pauses;
    controller.leaveWindow();
    EXPECT_EQ(player.reportStops, stops + 1);
    EXPECT_EQ(player.pauses, pauses);  // leaving does not pause

    // No file: the controller forgets it and a later load of the same file loads again.
    PlayerInputs none;
    // Inputs without a file clear the current one.
    controller.update(none);
    EXPECT_FALSE(controller.currentFile().has_value());
    const std::size_t assets = player.assets.size();
    // The same file and ranges as before. Had the controller kept them, this update would count as
    // unchanged and load nothing.
    controller.update(inputs(std::vector<ClipPreviewRange>{{0, 2}}));
    EXPECT_EQ(player.assets.size(), assets + 1);
}

}  // namespace
}  // namespace ovenquill

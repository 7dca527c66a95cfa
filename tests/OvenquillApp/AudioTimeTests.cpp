// The audio views' time texts, mix length, ruler, kept ranges, shot start
// and level-bar geometry, as tables.

#include "OvenquillApp/Views/Audio/AudioTime.h"
#include "OvenquillApp/Views/Audio/VoiceOverTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ovenquill {
namespace {

// Checks the time and geometry calculations behind the audio views without opening a window. Small
// builders make tracks, takes and edit decisions from plain seconds, and the tables pass them to
// the functions and compare the results. The first group covers clock texts, the length of the
// mix, the ruler and the take names. The second follows a shot's trim and cuts to its kept ranges,
// then to its start on the timeline, and ends with the playhead and the level bars.
MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds); }

// A trim is set only when given, so a case can tell "no trim" from a trim at zero.
ProjectAudioTrack track(double start, double duration, std::optional<double> trimIn = {},
                        std::optional<double> trimOut = {}) {
    ProjectAudioTrack t;
    t.id = Uuid::random();
    t.startTime = s(start);
    t.duration = s(duration);
    if (trimIn) t.trimIn = s(*trimIn);
    if (trimOut) t.trimOut = s(*trimOut);
    return t;
}

// The default shot id is made anew on each call, so a take built without one belongs to no planned
// shot.
Take take(double seconds, Uuid shot = Uuid::random()) {
    Take t;
    t.id = Uuid::random();
    t.shotID = shot;
    t.duration = s(seconds);
    return t;
}

TEST(AudioTime, ClockTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds are cut down, not rounded (59.99 gives 0:59), and minutes run past 59 without
    // turning into hours (3725 gives 62:05). Negative and NaN values read as zero. The largest
    // text is the greatest 64-bit count, 9223372036854775807 seconds, divided by 60 with 7 left
    // over.
    struct Case {
        double seconds;
        const char* clock;
        const char* voiceOver;
    } cases[] = {
        {0, "0:00", "00:00"},
        {59.99, "0:59", "00:59"},
        {60, "1:00", "01:00"},
        {125.7, "2:05", "02:05"},
        {3599.5, "59:59", "59:59"},
        {3600, "60:00", "60:00"},
        {-0.5, "0:00", "00:00"},
        {-12, "0:00", "00:00"},
        {75.9, "1:15", "01:15"},
        {3725, "62:05", "62:05"},
        {std::nan(""), "0:00", "00:00"},
        {-inf, "0:00", "00:00"},
        // Beyond the 64-bit range the count saturates instead of overflowing.
        {inf, "153722867280912930:07", "153722867280912930:07"},
        {1e300, "153722867280912930:07", "153722867280912930:07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audioClock(c.seconds).toStdString(), c.clock) << c.seconds;
        EXPECT_EQ(voiceOverTimeText(c.seconds).toStdString(), c.voiceOver) << c.seconds;
    }
}

TEST(AudioTime, MixDuration) {
    ProductionProject empty;
    // The second argument is the least length to return: 0 for a tile or text, 10 for the ruler.
    EXPECT_EQ(projectAudioMixDuration(empty, 0), 0);
    EXPECT_EQ(projectAudioMixDuration(empty, 10), 10);
    EXPECT_EQ(audioClock(projectAudioMixDuration(empty, 0)), "0:00");

    ProductionProject takeOnly;
    takeOnly.takes = {take(42.3)};  // not on the timeline: still counts
    EXPECT_DOUBLE_EQ(projectAudioMixDuration(takeOnly, 10), 42.3);
    EXPECT_EQ(audioClock(projectAudioMixDuration(takeOnly, 0)), "0:42");

    // A track ends at its start plus its trimmed length, and an unset trim out means the full
    // duration. The first case gives 30 + (20 - 5) = 45. In the second, 3 - 5 would be negative
    // and counts as zero, so the track ends where it starts.
    struct Case {
        ProjectAudioTrack track;
        double end;
    } cases[] = {
        {track(30, 20, 5), 45},
        {track(30, 20, 5, 3), 30},  // trim out before trim in: no length
        {track(0, 95), 95},
        {track(10, 60, 0, 20), 30},
    };
    for (const Case& c : cases) {
        ProductionProject p;
        p.audioTracks = {c.track};
        EXPECT_DOUBLE_EQ(projectAudioMixDuration(p, 0), c.end);
    }

    // Loop and cuts do not change the length; the longest of all wins.
    ProductionProject p;
    ProjectAudioTrack looped = track(0, 40);
    looped.loopToFit = true;
    looped.cuts = std::vector<ClipCut>{{Uuid::random(), s(0), s(20)}};
    p.audioTracks = {looped, track(5, 10)};
    p.takes = {take(12)};
    // The looped track ends at 40 although half of it is cut. The other track ends at 5 + 10 = 15,
    // the take at 12, and the least length is 10.
    EXPECT_DOUBLE_EQ(projectAudioMixDuration(p, 10), 40);
}

TEST(AudioTime, RulerTicksAndLabels) {
    // Nine ticks split the width into eighths, here 37.5 points and 1.25 seconds apart. Every
    // second tick is tall and labelled, and its time is cut down to whole seconds: 2.5 reads 0:02.
    auto ticks = audioRulerTicks(300, 10);
    ASSERT_EQ(ticks.size(), 9u);
    const char* labels[] = {"0:00", "", "0:02", "", "0:05", "", "0:07", "", "0:10"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].x, 300.0 * i / 8);
        EXPECT_EQ(ticks[i].height, i % 2 == 0 ? 15 : 8);
        EXPECT_EQ(ticks[i].label.toStdString(), labels[i]);
    }
    EXPECT_DOUBLE_EQ(ticks[0].labelX, 4);
    // A label starts 4 points after its tick, so tick 6 at 225 gives 229. The last would start at
    // 304, outside the ruler, and is held at 300 - 42 = 258.
    EXPECT_DOUBLE_EQ(ticks[6].labelX, 229);
    EXPECT_DOUBLE_EQ(ticks[8].labelX, 258);  // 42 points from the trailing edge
    EXPECT_EQ(audioRulerTicks(800, 95)[8].label, "1:35");
}

TEST(AudioTime, RecordedTakeEntries) {
    ProductionProject p;
    Shot shot;
    shot.id = Uuid::random();
    shot.title = Text("Whisk the eggs");
    p.shotPlan.shots = {shot};
    // Seconds are rounded to one decimal here, unlike the clock texts: 12.34 gives 12.3 and 9.96
    // gives 10.0.
    EXPECT_EQ(recordedTakeEntryTitle(p, take(12.34, shot.id)), QString::fromUtf8("Whisk the eggs \u00b7 12.3 sec"));
    EXPECT_EQ(recordedTakeEntryTitle(p, take(9.96)), QString::fromUtf8("Recorded take \u00b7 10.0 sec"));
    EXPECT_EQ(recordedTakeShotTitle(p, take(1)), "Recorded take");
}

EditDecision decision(double in, double out, const std::vector<std::pair<double, double>>& cuts = {}) {
    EditDecision d;
    d.id = Uuid::random();
    d.shotID = Uuid::random();
    // The fine timescale keeps inputs such as 9.9995 and 2.001 exact. At 600 units a second they
    // would be rounded before the function under test saw them.
    d.trimIn = MediaTime::fromSeconds(in, 600000);
    d.trimOut = MediaTime::fromSeconds(out, 600000);
    if (!cuts.empty()) {
        std::vector<ClipCut> list;
        list.reserve(cuts.size());
        for (auto [a, b] : cuts)
            list.push_back({Uuid::random(), MediaTime::fromSeconds(a, 600000), MediaTime::fromSeconds(b, 600000)});
        d.cuts = list;
    }
    return d;
}

// Also checks that each start is given in units of 1/600 second, then turns the ranges into plain
// seconds for comparison.
std::vector<std::pair<double, double>> seconds(const std::vector<std::pair<MediaTime, MediaTime>>& ranges) {
    std::vector<std::pair<double, double>> out;
    for (auto& [a, b] : ranges) {
        EXPECT_EQ(a.timescale, 600);
        out.emplace_back(a.seconds(), b.seconds());
    }
    return out;
}

TEST(VoiceOverTimeline, KeptRanges) {
    using R = std::vector<std::pair<double, double>>;
    // Cuts are sorted, merged and held to the trim window. In the first case 3-4 and 3.5-5 join
    // into 3-5, and 9.9995-12 touches just the last 0.0005 seconds, which leaves the end at 10. A
    // window of a thousandth of a second is too short to keep, and a negative trim in counts as 0.
    struct Case {
        const char* name;
        EditDecision decision;
        R kept;
    } cases[] = {
        {"merge and drop", decision(1, 10, {{3, 4}, {3.5, 5}, {9.9995, 12}}), R{{1, 3}, {5, 10}}},
        {"unordered cuts", decision(1, 10, {{9.9995, 12}, {3.5, 5}, {3, 4}}), R{{1, 3}, {5, 10}}},
        {"touching cuts", decision(0, 6, {{1, 2}, {2, 3}}), R{{0, 1}, {3, 6}}},
        {"empty window", decision(2, 2.001), R{}},
        {"whole window cut", decision(2, 8, {{0, 9}}), R{}},
        {"negative trim in", decision(-3, 4), R{{0, 4}}},
        {"cut across the start", decision(2, 8, {{1, 3}}), R{{3, 8}}},
        {"take 2-8 omit 4-5", decision(2, 8, {{4, 5}}), R{{2, 4}, {5, 8}}},
        {"out before in", decision(5, 5), R{}},
    };
    for (const Case& c : cases) EXPECT_EQ(seconds(voiceOverKeptRanges(c.decision)), c.kept) << c.name;

    EditDecision nan = decision(0, 4);
    nan.trimIn = MediaTime(0, 600);
    nan.trimIn.value = 0;
    nan.trimIn.timescale = 0;  // a damaged value reads as NaN seconds
    // An unreadable trim in is taken as 0, so the clip keeps its range up to trim out.
    EXPECT_EQ(seconds(voiceOverKeptRanges(nan)), (R{{0, 4}}));
}

// A shot starts where the kept lengths of the planned shots before it add up to. The first keeps 5
// - 1 = 4 seconds and the second 6, so the starts are 0, 4 and 10.
TEST(VoiceOverTimeline, StartOfAPlannedShotWithoutAPreset) {
    ProductionProject p;
    std::vector<Shot> shots(4);
    for (auto& shot : shots) shot.id = Uuid::random();
    p.shotPlan.shots = shots;
    auto add = [&](int shot, double in, double out, const std::vector<std::pair<double, double>>& cuts = {}) {
        EditDecision d = decision(in, out, cuts);
        d.shotID = shots[shot].id;
        p.editDecisions.push_back(d);
    };
    add(0, 0, 5, {{1, 2}});
    add(1, 0, 6);
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, shots[0].id), 0);
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, shots[1].id), 4);
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, shots[2].id), 10);
    // Shot 3 has no decision: it adds nothing to shot 4.
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, shots[3].id), 10);
    // An unknown id sums every shot.
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, Uuid::random()), 10);

    // Cuts outside the trim and overlapping cuts count once, as the video
    // plays them: shot 1 keeps 0-1 and 3-5 whatever the stale cuts say.
    p.editDecisions[0].cuts =
        std::vector<ClipCut>{{Uuid::random(), s(1), s(3)}, {Uuid::random(), s(2), s(3)}, {Uuid::random(), s(7), s(9)}};
    // Subtracting each cut's length would leave 5 - 2 - 1 - 2 = 0. Merged and held to the trim,
    // the cuts remove just 1-3, so 3 seconds remain.
    EXPECT_DOUBLE_EQ(timelineStartTime(p, nullptr, shots[1].id), 3);
}

TEST(VoiceOverTimeline, SeekAndPlayheadClamps) {
    const double nan = std::nan("");
    EXPECT_EQ(clampedPlayhead(-2, 5), 0);
    EXPECT_EQ(clampedPlayhead(3, 5), 3);
    EXPECT_EQ(clampedPlayhead(8, 5), 5);
    // NaN has to be caught explicitly, since it fails each comparison and would pass through an
    // ordinary clamp.
    EXPECT_EQ(clampedPlayhead(nan, 5), 0);
    EXPECT_EQ(clampedPlayhead(3, nan), 0);
    EXPECT_EQ(clampedPlayhead(3, -1), 0);

    // The position is the playhead's share of the duration times the width of 600, held between 0
    // and 600. The duration has a floor of 0.1, so 0.05 in a clip of no length lands halfway, at
    // 300, and a NaN duration does not spread into the result.
    struct Case {
        double playhead, duration, x;
    } cases[] = {{5, 10, 300}, {20, 10, 600}, {nan, 10, 0}, {-1, 10, 0}, {0.05, 0, 300}, {1, nan, 600}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(voiceOverPlayheadX(c.playhead, c.duration, 600), c.x);
}

TEST(VoiceOverTimeline, LevelBars) {
    // With no samples the view still gets 80 flat bars. They stand 400 / 80 = 5 points apart with
    // a gap of 1, and are centred in the height of 58.
    auto placeholder = voiceOverLevelBars({}, 400, 58);
    ASSERT_EQ(placeholder.size(), 80u);
    for (const LevelBar& bar : placeholder) {
        EXPECT_DOUBLE_EQ(bar.rect.height(), 2);
        EXPECT_DOUBLE_EQ(bar.rect.center().y(), 29);
        EXPECT_FALSE(bar.loud);
    }
    EXPECT_DOUBLE_EQ(placeholder[1].rect.x(), 5);
    EXPECT_DOUBLE_EQ(placeholder[1].rect.width(), 4);

    // Four samples in 100 points give a step of 25 and bars 24 wide. A bar turns loud only above
    // 0.82, not at it.
    auto bars = voiceOverLevelBars({0.5, 0.82, 0.83, 1.0}, 100, 50);
    EXPECT_DOUBLE_EQ(bars[0].rect.height(), 20);
    EXPECT_FALSE(bars[1].loud);  // exactly 0.82 is green
    EXPECT_TRUE(bars[2].loud);
    EXPECT_DOUBLE_EQ(bars[3].rect.x(), 75);
    EXPECT_DOUBLE_EQ(bars[3].rect.width(), 24);

    // Many samples in a narrow area: step 1.5, bars 1 wide, running past the edge.
    auto dense = voiceOverLevelBars(std::vector<double>(300, 0.1), 300, 58);
    // Fitting 300 bars into 300 points would need a step of 1, but the step does not go below 1.5,
    // so the last bar starts at 299 * 1.5 = 448.5.
    EXPECT_DOUBLE_EQ(dense[299].rect.x(), 448.5);
    // Taking the usual gap of 1 from a step of 1.5 would leave half a point; the bar is held at 1
    // so it stays visible.
    EXPECT_DOUBLE_EQ(dense[0].rect.width(), 1);
}

}  // namespace
}  // namespace ovenquill

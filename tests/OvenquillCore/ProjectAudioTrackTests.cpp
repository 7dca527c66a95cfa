/*
 * Checks a project's audio track and the licence record it may carry: range limits, JSON form and
 * equality. The constructor brings volume and fades into range, while JSON reading and plain
 * assignment leave values as given, so non-finite numbers can still arise later and are refused on
 * encoding. Builders supply a bare track, a full record and a full track; the tests write these to
 * JSON, change single keys and read them back.
 */
#include "OvenquillCore/ProjectAudioTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Builds a track with none of the optional fields set. MediaTime takes a value and a timescale, so
// 90000 over 600 is a duration of 150 seconds.
ProjectAudioTrack trackWith(double volume, double fadeIn = 0, double fadeOut = 0) {
    return ProjectAudioTrack(Uuid::random(), ProjectAudioRole::music, "Theme", "media/audio/theme.m4a",
                             MediaTime(90000, 600), MediaTime(0, 600), volume, false, true, fadeIn, fadeOut);
}

// Fills each optional field, so that a round trip would reveal one that is dropped. The half
// second in the date also shows that fractions survive.
AudioLicenseRecord fullRecord() {
    return AudioLicenseRecord{AudioLicenseBasis::creativeCommonsAttribution,
                              "Free Music Shelf",
                              Text("track-4411"),
                              Url::parse("https://music.example.org/tracks/4411"),
                              "CC BY 4.0",
                              Url::parse("https://creativecommons.org/licenses/by/4.0/"),
                              Text("\"Morning\" by A. Composer, CC BY 4.0"),
                              Text("media/audio/licenses/4411.pdf"),
                              Date{731000000.5}};
}

ProjectAudioTrack fullTrack() {
    return ProjectAudioTrack(
        Uuid::random(), ProjectAudioRole::music, "Morning", "media/audio/morning.mp3", MediaTime(120000, 600),
        MediaTime(300, 600), 0.7, true, true, 1.5, 2.25, fullRecord(), MediaTime(600, 600), MediaTime(60000, 600),
        std::vector<ClipCut>{ClipCut{Uuid::random(), MediaTime(1200, 600), MediaTime(1800, 600)}}, Uuid::random());
}

}  // namespace

TEST(ProjectAudioTrack, InitialiserClampsVolumeAndFades) {
    struct Case {
        double given;
        double volume;
        double fade;
    };
    // Volume is limited to 0 through 1, whereas a fade only has a lower bound of 0: 12.5 gives
    // volume 1 but stays 12.5 as a fade. NaN becomes 0 for both. Positive infinity gives volume 1,
    // but a fade of 0, as there is no upper bound to fall back to.
    const Case cases[] = {
        {1.5, 1, 1.5},   {-0.2, 0, 0}, {0.35, 0.35, 0.35},   {0, 0, 0},   {1, 1, 1},
        {12.5, 1, 12.5}, {-3, 0, 0},   {std::nan(""), 0, 0}, {inf, 1, 0}, {-inf, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ProjectAudioTrack t = trackWith(c.given, c.given, c.given);
        EXPECT_EQ(t.volume, c.volume);
        EXPECT_EQ(t.fadeInSeconds, c.fade);
        EXPECT_EQ(t.fadeOutSeconds, c.fade);
        // Encoding throws on non-finite numbers, so this shows that the constructor let no NaN or
        // infinity through.
        EXPECT_NO_THROW(json::encode(t));
    }
}

TEST(ProjectAudioTrack, ReadingAndAssignmentDoNotClamp) {
    json::Value written = json::write(trackWith(0.5));
    // These values are edited in the JSON because the constructor would have clamped them before
    // they could be written.
    written["volume"] = 1.5;
    written["fadeInSeconds"] = -2;
    auto read = json::read<ProjectAudioTrack>(written);
    EXPECT_EQ(read.volume, 1.5);
    EXPECT_EQ(read.fadeInSeconds, -2);
    read.volume = 3;
    EXPECT_EQ(read.volume, 3);
}

TEST(ProjectAudioTrack, EveryFieldRoundTrips) {
    ProjectAudioTrack t = fullTrack();
    json::Value written = json::write(t);
    // Eleven keys are written for any track, and the five optional ones bring the full track to
    // 16.
    EXPECT_EQ(written.size(), 16u);
    EXPECT_EQ(written["role"], "music");
    EXPECT_EQ(written["duration"], json::parse(R"({"timescale": 600, "value": 120000})"));
    EXPECT_EQ(written["licenseRecord"]["basis"], "creativeCommonsAttribution");
    EXPECT_EQ(written["licenseRecord"]["licenseURL"], "https://creativecommons.org/licenses/by/4.0/");
    EXPECT_EQ(written["linkedShotID"], t.linkedShotID->toString());
    EXPECT_EQ(json::decode<ProjectAudioTrack>(json::encode(t)), t);
}

TEST(ProjectAudioTrack, TrackWithoutOptionalsOmitsThemAndRoundTrips) {
    ProjectAudioTrack t = trackWith(0.8);
    json::Value written = json::write(t);
    EXPECT_EQ(written.size(), 11u);
    for (const char* key : {"licenseRecord", "trimIn", "trimOut", "cuts", "linkedShotID"}) {
        EXPECT_FALSE(written.contains(key)) << key;
        json::Value withNull = written;
        // An explicit null and a missing key must both read as an absent optional, although
        // writing produces only the missing key.
        withNull[key] = nullptr;
        EXPECT_EQ(json::read<ProjectAudioTrack>(withNull), t) << key;
    }
    EXPECT_EQ(json::read<ProjectAudioTrack>(written), t);
}

TEST(ProjectAudioTrack, EmptyCutListDiffersFromAbsent) {
    ProjectAudioTrack absent = trackWith(1);
    ProjectAudioTrack empty = absent;
    // An empty list means the field is present without cuts. It is written as [] and must not turn
    // into an absent field on the way back.
    empty.cuts = std::vector<ClipCut>{};
    EXPECT_NE(absent, empty);
    json::Value written = json::write(empty);
    EXPECT_EQ(written["cuts"], json::Value::array());
    auto read = json::read<ProjectAudioTrack>(written);
    ASSERT_TRUE(read.cuts);
    EXPECT_TRUE(read.cuts->empty());
    EXPECT_EQ(read, empty);
}

TEST(ProjectAudioTrack, TimesCompareByValueAndTimescale) {
    ProjectAudioTrack a = trackWith(1);
    ProjectAudioTrack b = a;
    // Both start times are one second, 1000/1000 and 600/600, yet the tracks differ, since value
    // and timescale are compared separately and not as a ratio.
    b.startTime = MediaTime(1000, 1000);
    a.startTime = MediaTime(600, 600);
    EXPECT_NE(a, b);
}

TEST(ProjectAudioTrack, NonFiniteNumbersMakeTheTrackUnwritableAndUnequal) {
    ProjectAudioTrack t = trackWith(1);
    t.volume = std::nan("");
    EXPECT_THROW(json::encode(t), json::EncodingError);
    // NaN is unequal to itself, so a track holding one does not even equal itself. Code that
    // detects changes by comparing tracks would see a difference here.
    EXPECT_NE(t, t);
    ProjectAudioTrack u = trackWith(1);
    u.fadeOutSeconds = inf;
    EXPECT_THROW(json::encode(u), json::EncodingError);
}

TEST(ProjectAudioTrack, UnreadableTracks) {
    const json::Value good = json::write(fullTrack());
    struct Case {
        const char* key;
        json::Value value;  // null: remove the key
        const char* path;
    };
    // Each entry breaks one key of a readable track and names the path the error must report.
    // Nested faults extend the path with a dot or an index, as in "cuts[0].id". Values are not
    // converted between types: 0 is no boolean and "0.5" is no number. A timescale of 0 is
    // refused.
    const Case cases[] = {
        {"role", "Music", "role"},
        {"role", "soundEffect", "role"},
        {"role", nullptr, "role"},
        {"volume", "0.5", "volume"},
        {"isMuted", 0, "isMuted"},
        {"loopToFit", nullptr, "loopToFit"},
        {"duration", nullptr, "duration"},
        {"startTime", json::parse(R"({"value": 0, "timescale": 0})"), "startTime.timescale"},
        {"trimIn", json::parse(R"({"value": 0})"), "trimIn.timescale"},
        {"cuts", json::parse(R"([{"id": "x"}])"), "cuts[0].id"},
        {"linkedShotID", "not-a-uuid", "linkedShotID"},
        {"displayName", nullptr, "displayName"},
        {"relativePath", 5, "relativePath"},
        {"fadeInSeconds", nullptr, "fadeInSeconds"},
        {"fadeOutSeconds", true, "fadeOutSeconds"},
        {"id", nullptr, "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        json::Value v = good;
        if (c.value.is_null())
            v.erase(c.key);
        else
            v[c.key] = c.value;
        // A plain EXPECT_THROW could not inspect the path, so the exception is caught by hand, and
        // reaching the line after the read counts as a failure.
        try {
            json::read<ProjectAudioTrack>(v);
            ADD_FAILURE() << "read without error";
        } catch (const json::DecodingError& e) {
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(AudioLicenseRecord, RoundTripsWithAndWithoutOptionals) {
    AudioLicenseRecord full = fullRecord();
    EXPECT_EQ(json::decode<AudioLicenseRecord>(json::encode(full)), full);

    AudioLicenseRecord bare{AudioLicenseBasis::userSupplied,
                            "",
                            std::nullopt,
                            std::nullopt,
                            "",
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            Date{0}};
    // The five absent optionals leave no keys behind, while empty strings are still written.
    json::Value written = json::write(bare);
    EXPECT_EQ(written, json::parse(R"({"basis": "userSupplied", "licenseName": "", "providerName": "",
                                       "recordedAt": 0})"));
    EXPECT_EQ(json::read<AudioLicenseRecord>(written), bare);
}

TEST(AudioLicenseRecord, UnreadableRecords) {
    const json::Value good = json::write(fullRecord());
    struct Case {
        const char* key;
        json::Value value;  // null: remove the key
    };
    const Case cases[] = {
        {"basis", "Commercial"},     {"basis", "licensed"},          {"basis", nullptr},
        {"providerName", nullptr},   {"licenseName", nullptr},       {"recordedAt", nullptr},
        {"recordedAt", "yesterday"}, {"sourcePageURL", "not a url"}, {"licenseURL", 3},
    };
    for (const auto& c : cases) {
        json::Value v = good;
        if (c.value.is_null())
            v.erase(c.key);
        else
            v[c.key] = c.value;
        EXPECT_THROW(json::read<AudioLicenseRecord>(v), json::DecodingError) << c.key << " " << c.value.dump();
    }
    // The same fault inside a track must be reported with the field name in front, so that the
    // path starts from the outer document.
    json::Value inTrack = json::write(fullTrack());
    inTrack["licenseRecord"]["basis"] = "unknownBasis";
    try {
        json::read<ProjectAudioTrack>(inTrack);
        FAIL() << "read without error";
    } catch (const json::DecodingError& e) {
        EXPECT_EQ(e.path(), "licenseRecord.basis");
    }
}

TEST(AudioLicenseRecord, EveryFieldTakesPartInEquality) {
    AudioLicenseRecord a = fullRecord();
    AudioLicenseRecord b = a;
    b.recordedAt = Date{a.recordedAt.secondsSinceReferenceDate + 0.5};
    EXPECT_NE(a, b);
    b = a;
    // Only the trailing slash differs, so URLs are compared without treating the two forms as one.
    b.licenseURL = Url::parse("https://creativecommons.org/licenses/by/4.0");
    EXPECT_NE(a, b);
    b = a;
    b.attributionText.reset();
    EXPECT_NE(a, b);
}

TEST(AudioLicenseBasis, CasesInOrder) {
    // Pins the order of the cases as well as their set, so reordering the enum fails here.
    EXPECT_EQ(enumCases<AudioLicenseBasis>(),
              (std::vector{AudioLicenseBasis::userSupplied, AudioLicenseBasis::creativeCommonsZero,
                           AudioLicenseBasis::creativeCommonsAttribution, AudioLicenseBasis::commercial,
                           AudioLicenseBasis::publicDomain, AudioLicenseBasis::unknown}));
    EXPECT_EQ(enumCases<ProjectAudioRole>(), (std::vector{ProjectAudioRole::voiceOver, ProjectAudioRole::music}));
    EXPECT_EQ(enumFromString<ProjectAudioRole>("voiceOver"), ProjectAudioRole::voiceOver);
    EXPECT_FALSE(enumFromString<ProjectAudioRole>("VoiceOver"));
}

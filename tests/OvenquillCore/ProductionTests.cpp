/*
 * Tests the records that describe takes and edits: how they are built, compared, written as JSON
 * and read back. Sample builders fill in the optional parts, and the tests then erase or damage
 * single JSON members to find out which are required and how the error names them. A recurring
 * theme is that absent and empty are different states which must survive a round trip.
 * Constructing a decision checks its trim points, while reading a stored one accepts values that
 * the constructor would refuse.
 */
#include "OvenquillCore/Production.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace ovenquill;

namespace {

CaptureContextSnapshot sampleContext() {
    CaptureContextSnapshot c;
    c.projectID = Uuid::random();
    c.recipeID = Uuid::random();
    c.recipeVersionID = Uuid::random();
    // The accented letters are written as UTF-8 bytes to take non-ASCII text through JSON. The
    // literal is split before the last letter because a hex escape takes in each hex digit that
    // follows, and "e" is one.
    c.recipeTitle =
        "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e";
    c.methodStepID = Uuid::random();
    c.methodText = "Torch the sugar until amber.";
    c.shotPurpose = ShotPurpose::instruction;
    c.shotTitle = "Step 4";
    c.shotPrompt = "Torch the sugar until amber.";
    c.framing = Framing::macro;
    c.orientation = CaptureOrientation::portrait;
    c.creatorNotes = "Keep the flame moving";
    return c;
}

Take sampleTake() {
    Take t;
    t.id = Uuid::random();
    t.shotID = Uuid::random();
    t.relativeMediaPath = "media/originals/step-004-torch/take-001.mov";
    // The fraction .125 is a power of two and so is held exactly in a double, which lets the round
    // trip be compared for strict equality.
    t.createdAt = Date{734567890.125};
    t.duration = MediaTime::fromSeconds(12.34);
    // Sixty-four hex digits, the length of a SHA-256 digest written as text.
    t.sha256 = std::string(64, 'a');
    t.captureSettings = ResolvedCaptureSettings{
        "cam-0", "Desk Camera", "mic-0", "USB Microphone", "Overhead", "QuickTime movie", 1920, 1080, 29.97};
    t.captureContext = sampleContext();
    return t;
}

EditDecision sampleDecision() {
    // The two reframes differ on purpose: the 4:5 entry has a rotation and the 1:1 entry has none,
    // so both forms pass through the tests that use this sample.
    EditDecision d(Uuid::random(), Uuid::random(), Uuid::random(), MediaTime::fromSeconds(0.5),
                   MediaTime::fromSeconds(8.25),
                   {AspectReframe{VideoAspect::portrait4x5, 1.4, -0.25, 0.5, 3.5},
                    AspectReframe{VideoAspect::square1x1, 2, 1, -1, std::nullopt}},
                   ClipMotionStyle::gentlePushIn,
                   {ClipCut{Uuid::random(), MediaTime::fromSeconds(1), MediaTime::fromSeconds(1.5)}});
    // The constructor does not take the transition fields, so they are set afterwards and
    // otherwise stay absent.
    d.transitionStyle = VideoTransitionStyle::softDissolve;
    d.transitionDuration = 0.6;
    return d;
}

// Passes only if reading throws a decoding error whose text contains the given part. Other
// exception types are not caught here and fail the calling test. The failures are non-fatal, so a
// table of cases runs to its end.
template <class T>
void expectDecodingError(const json::Value& v, const std::string& mentions) {
    try {
        json::read<T>(v);
        ADD_FAILURE() << "read without error: " << json::dump(v);
    } catch (const json::DecodingError& e) {
        EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(Take, RoundTripsWithAndWithoutContext) {
    Take t = sampleTake();
    EXPECT_EQ(json::decode<Take>(json::encode(t)), t);

    // Erasing the key gives a take recorded without context. It must come back as absent, not as a
    // context with default values.
    json::Value v = json::write(t);
    v.erase("captureContext");
    Take withoutContext = json::read<Take>(v);
    EXPECT_FALSE(withoutContext.captureContext);
    EXPECT_NE(withoutContext, t);
    EXPECT_EQ(json::decode<Take>(json::encode(withoutContext)), withoutContext);

    Take imported = sampleTake();
    // Only the codec is set, and the JSON must then hold that one key: absent settings are left
    // out and not written as null.
    imported.captureSettings = ResolvedCaptureSettings{};
    imported.captureSettings.codec = "Imported video";
    EXPECT_EQ(json::write(imported.captureSettings), json::parse(R"({"codec": "Imported video"})"));
    EXPECT_EQ(json::decode<Take>(json::encode(imported)), imported);

    // With no setting present the result is an empty object, and that object reads back as equal
    // settings.
    ResolvedCaptureSettings empty;
    EXPECT_EQ(json::write(empty), json::Value::object());
    EXPECT_EQ(json::read<ResolvedCaptureSettings>(json::Value::object()), empty);
}

TEST(Take, EqualityIsFieldByField) {
    CaptureContextSnapshot a = sampleContext();
    CaptureContextSnapshot b = a;
    // An absent note differs from a note that is present, whatever its text, so the comparison
    // looks at presence as well as content.
    a.creatorNotes.reset();
    b.creatorNotes = "";
    EXPECT_NE(a, b);

    Take x = sampleTake();
    Take y = x;
    // Both durations are one second, 600 / 600 and 1000 / 1000, but the stored fields differ and
    // so the takes are unequal.
    x.duration = MediaTime(600, 600);
    y.duration = MediaTime(1000, 1000);
    EXPECT_NE(x, y) << "same instant, different fields";

    y = x;
    // Neighbouring doubles of this size lie about 0.00000012 apart, so adding one microsecond
    // really changes the value and no tolerance may hide it.
    y.createdAt.secondsSinceReferenceDate += 1e-6;
    EXPECT_NE(x, y);
}

TEST(Take, ReadingRules) {
    // Kept constant and copied for each case, so one removal or damaged value cannot influence the
    // next.
    const json::Value full = json::write(sampleTake());
    struct Case {
        const char* what;
        const char* key;  // member of the take, or of its context after "captureContext."
        bool readable;
        std::string mentions;
    };
    // The context as a whole may be absent, but once present it has required members of its own.
    // Errors about those give the full path, such as captureContext.framing, so the faulty place
    // can be found in a stored project.
    const Case removals[] = {
        {"no sha256", "sha256", false, "\"sha256\" is missing"},
        {"no captureSettings", "captureSettings", false, "\"captureSettings\" is missing"},
        {"no duration", "duration", false, "\"duration\" is missing"},
        {"no createdAt", "createdAt", false, "\"createdAt\" is missing"},
        {"no relativeMediaPath", "relativeMediaPath", false, "relativeMediaPath"},
        {"no shotID", "shotID", false, "shotID"},
        {"no captureContext", "captureContext", true, ""},
        {"context without notes", "captureContext.creatorNotes", true, ""},
        {"context without version", "captureContext.recipeVersionID", true, ""},
        {"context without step", "captureContext.methodStepID", true, ""},
        {"context without method text", "captureContext.methodText", true, ""},
        {"context without shot title", "captureContext.shotTitle", false, "captureContext.shotTitle"},
        {"context without project", "captureContext.projectID", false, "captureContext.projectID"},
        {"context without framing", "captureContext.framing", false, "captureContext.framing"},
    };
    for (const auto& c : removals) {
        SCOPED_TRACE(c.what);
        json::Value v = full;
        std::string key = c.key;
        const std::string prefix = "captureContext.";
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix. A match sends the rest of the key to the nested object.
        if (key.rfind(prefix, 0) == 0) {
            v["captureContext"].erase(key.substr(prefix.size()));
        } else {
            v.erase(key);
        }
        if (c.readable) {
            EXPECT_NO_THROW(json::read<Take>(v));
        } else {
            expectDecodingError<Take>(v, c.mentions);
        }
    }

    json::Value v = full;
    // A timescale of 0 would mean dividing by zero when the time is turned into seconds, so
    // reading refuses it even though the number itself is well formed.
    v["duration"]["timescale"] = 0;
    expectDecodingError<Take>(v, "\"duration.timescale\" must be greater than 0");
    v = full;
    // A width must be a whole number; 1920.5 is refused and not rounded.
    v["captureSettings"]["width"] = 1920.5;
    expectDecodingError<Take>(v, "captureSettings.width");
    v = full;
    v["captureSettings"]["framesPerSecond"] = 30;  // an integer number is a real number
    EXPECT_EQ(*json::read<Take>(v).captureSettings.framesPerSecond, 30.0);
    v = full;
    // Enum texts are matched with their letter case, so the capital letter makes this an unknown
    // value.
    v["captureContext"]["shotPurpose"] = "Instruction";
    expectDecodingError<Take>(v, "captureContext.shotPurpose");
    v = full;
    v["createdAt"] = "2024-01-01";
    expectDecodingError<Take>(v, "\"createdAt\" is not a number");
}

TEST(EditDecision, InitialiserStoresListsAsPresent) {
    // The constructor takes plain lists, so passing none still stores lists that are present and
    // have no entries.
    EditDecision d(Uuid::random(), Uuid::random(), Uuid::random(), MediaTime::fromSeconds(0), MediaTime::fromSeconds(3),
                   {}, ClipMotionStyle::none, {});
    ASSERT_TRUE(d.aspectReframes);
    ASSERT_TRUE(d.cuts);
    EXPECT_EQ(d.motionStyle, ClipMotionStyle::none);
    EXPECT_FALSE(d.transitionStyle);
    EXPECT_FALSE(d.transitionDuration);

    // Present but empty lists are written as empty arrays, while the unset transition fields get
    // no key at all.
    json::Value v = json::write(d);
    EXPECT_EQ(v["aspectReframes"], json::Value::array());
    EXPECT_EQ(v["cuts"], json::Value::array());
    EXPECT_EQ(v["motionStyle"], "none");
    EXPECT_FALSE(v.contains("transitionStyle"));
    EXPECT_FALSE(v.contains("transitionDuration"));
    EXPECT_EQ(json::read<EditDecision>(v), d);

    // Only the five required keys: the lists and the motion are absent.
    v.erase("aspectReframes");
    v.erase("cuts");
    v.erase("motionStyle");
    // Reading without those keys leaves the fields absent, so this decision is not equal to the
    // first, although neither of them has a cut or a reframe.
    EditDecision bare = json::read<EditDecision>(v);
    EXPECT_FALSE(bare.aspectReframes);
    EXPECT_FALSE(bare.cuts);
    EXPECT_FALSE(bare.motionStyle);
    EXPECT_NE(bare, d);
    EXPECT_EQ(json::decode<EditDecision>(json::encode(bare)), bare);

    EditDecision full = sampleDecision();
    EXPECT_EQ(json::decode<EditDecision>(json::encode(full)), full);
}

TEST(EditDecision, TrimInMustNotBeLaterThanTrimOut) {
    auto make = [](MediaTime in, MediaTime out) {
        return EditDecision(Uuid::random(), Uuid::random(), Uuid::random(), in, out, {}, ClipMotionStyle::none, {});
    };
    EXPECT_THROW(make(MediaTime::fromSeconds(2), MediaTime::fromSeconds(1)), std::invalid_argument);
    // The order is judged by the instant and not by the raw fields: 600 / 600 and 1000 / 1000 are
    // both one second, and equal points are allowed.
    EXPECT_NO_THROW(make(MediaTime(600, 600), MediaTime(1000, 1000)));
    EXPECT_NO_THROW(make(MediaTime::fromSeconds(1), MediaTime::fromSeconds(1)));
    MediaTime broken;
    broken.timescale = 0;  // fields are plain; a NaN instant is refused as well
    broken.value = 0;
    // 0 / 0 gives NaN, for which every ordering comparison is false. A test that merely asks
    // whether the in point is greater would let it through, so the condition must demand a proven
    // order.
    EXPECT_THROW(make(broken, MediaTime::fromSeconds(1)), std::invalid_argument);

    // Reading checks no invariant.
    json::Value v = json::write(make(MediaTime::fromSeconds(0), MediaTime::fromSeconds(1)));
    // The in point of 5 s now lies after the out point of 1 s, which the constructor would refuse.
    // Reading keeps it, so a stored project with such a clip can still be opened.
    v["trimIn"] = json::write(MediaTime::fromSeconds(5));
    v["aspectReframes"] = json::parse(R"([{"aspect": "1:1", "scale": 9, "offsetX": 4, "offsetY": -4},
                                          {"aspect": "1:1", "scale": 2, "offsetX": 0, "offsetY": 0}])");
    v["transitionStyle"] = "themeDefault";
    EditDecision stored = json::read<EditDecision>(v);
    EXPECT_EQ(stored.trimIn, MediaTime::fromSeconds(5));
    ASSERT_EQ(stored.aspectReframes->size(), 2u);
    // With two entries for 1:1 the first is used, and its scale of 9 comes back as stored, without
    // being limited.
    EXPECT_EQ(stored.reframe(VideoAspect::square1x1).scale, 9);
    EXPECT_EQ(stored.transitionStyle, VideoTransitionStyle::themeDefault);
    EXPECT_EQ(json::decode<EditDecision>(json::encode(stored)), stored);
}

TEST(EditDecision, ReframeForAnAspect) {
    EditDecision absent;
    // With no list at all, each aspect gets a neutral reframe: scale 1, no offset, and a rotation
    // that is present with the value 0.
    for (VideoAspect a : enumCases<VideoAspect>()) {
        AspectReframe r = absent.reframe(a);
        EXPECT_EQ(r, (AspectReframe{a, 1, 0, 0, 0.0}));
        EXPECT_TRUE(r.rotationDegrees.has_value()) << "the default rotation is present";
    }

    EditDecision d = sampleDecision();  // entries for 4:5 and 1:1, the 1:1 one without rotation
    EXPECT_EQ(d.reframe(VideoAspect::square1x1), (AspectReframe{VideoAspect::square1x1, 2, 1, -1, std::nullopt}));
    EXPECT_FALSE(d.reframe(VideoAspect::square1x1).rotationDegrees) << "returned exactly as stored";
    EXPECT_EQ(d.reframe(VideoAspect::portrait4x5).scale, 1.4);
    // The list exists but has no 9:16 entry, and the same neutral reframe is returned.
    EXPECT_EQ(d.reframe(VideoAspect::vertical9x16), (AspectReframe{VideoAspect::vertical9x16, 1, 0, 0, 0.0}));

    d.aspectReframes->push_back(AspectReframe{VideoAspect::portrait4x5, 3, 0, 0, 0.0});
    EXPECT_EQ(d.reframe(VideoAspect::portrait4x5).scale, 1.4) << "the first entry wins";

    json::Value stored = json::parse(R"({"aspect": "16:9", "scale": 1.5, "offsetX": 0.1, "offsetY": 0.2})");
    AspectReframe read = json::read<AspectReframe>(stored);
    EXPECT_FALSE(read.rotationDegrees);
    // An absent rotation must stay absent when written. Filling in 0 on reading would change the
    // stored project on the next save.
    EXPECT_EQ(json::write(read), stored);
    // The text in JSON is the ratio "16:9"; the name of the enumerator in the code is not
    // accepted.
    expectDecodingError<AspectReframe>(
        json::parse(R"({"aspect": "landscape16x9", "scale": 1, "offsetX": 0, "offsetY": 0})"), "aspect");
    expectDecodingError<AspectReframe>(json::parse(R"({"aspect": "16:9", "scale": 1, "offsetX": 0})"),
                                       "\"offsetY\" is missing");
}

TEST(EditDecision, NonFiniteNumbersCannotBeWritten) {
    EditDecision d = sampleDecision();
    (*d.aspectReframes)[0].offsetX = std::nan("");
    // JSON has no notation for NaN or infinity, so encoding throws instead of writing text that
    // could not be read back.
    EXPECT_THROW(json::encode(d), json::EncodingError);
    EXPECT_NE(d, d) << "a value holding NaN is not equal to itself";
    d = sampleDecision();
    // The same rule covers an optional number that stands directly on the decision and not inside
    // a list.
    d.transitionDuration = INFINITY;
    EXPECT_THROW(json::encode(d), json::EncodingError);
}

TEST(ClipCut, RoundTripsAndRequiresEveryKey) {
    // The start is negative, -30 / 600 = -0.05 s, and the two times use different timescales. Both
    // must survive unchanged, so reading neither limits nor converts them.
    ClipCut c{Uuid::random(), MediaTime(-30, 600), MediaTime(1, 1000)};
    EXPECT_EQ(json::decode<ClipCut>(json::encode(c)), c);
    json::Value v = json::write(c);
    for (const char* key : {"id", "start", "end"}) {
        json::Value missing = v;
        missing.erase(key);
        expectDecodingError<ClipCut>(missing, std::string("\"") + key + "\" is missing");
    }
}

TEST(ClipMotionStyle, CasesAndDisplayNames) {
    // The order of the rows matters, since they are compared by position with the listed enum
    // cases. The first text is the stored form, the second the one shown to users.
    const std::pair<const char*, const char*> rows[] = {
        {"none", "None"},        {"gentlePushIn", "Gentle push in"}, {"gentlePullOut", "Gentle pull out"},
        {"panLeft", "Pan left"}, {"panRight", "Pan right"},
    };
    auto cases = enumCases<ClipMotionStyle>();
    // Stops the test when the counts differ, because the loop below uses one index for both lists
    // and would run past the end of the rows.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(enumString(cases[i]), rows[i].first);
        EXPECT_EQ(displayName(cases[i]), rows[i].second);
        EXPECT_EQ(json::read<ClipMotionStyle>(json::write(cases[i])), cases[i]);
    }
    // The display name cannot be used to look up a case; only the stored text can.
    EXPECT_FALSE(enumFromString<ClipMotionStyle>("None"));
}

/*
 * Checks the data types of a shot plan: the string values of their enums, their JSON form and
 * their equality. One helper gives a shot with its optional fields filled, another the smallest
 * JSON object that can be read; tests clear, replace or remove single members from there. Optional
 * members are left out when absent, and required ones raise a decoding error that names the path
 * to the problem. Texts compare by canonical equivalence, numbers exactly.
 */
#include "OvenquillCore/ShotPlan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace ovenquill;

namespace {

// Filling the optional fields too makes a round trip fail if one of them is lost. The IDs are
// random, so two calls give unequal shots; a test that wants equal ones has to copy.
Shot sampleShot() {
    Shot s;
    s.id = Uuid::random();
    s.instructionStepID = Uuid::random();
    s.purpose = ShotPurpose::instruction;
    s.title = "Step 2";
    // The literal is split because a hex escape takes in as many hex digits as follow: the c of
    // "che" would otherwise become part of \xAE.
    s.prompt =
        "Fold in the cr\xC3\xA8me fra\xC3\xAE"
        "che.";
    s.framing = Framing::closeUp;
    s.orientation = CaptureOrientation::adaptable;
    // The values are assigned in the order in which the fields are declared, so a reordering there
    // changes what this line means.
    s.camera = CameraIntent{"cam-1", "50 mm", 1920, 1080, 30, 1.5, -2.25};
    s.audio = AudioIntent{AudioMode::spokenToCamera, "mic-1"};
    s.estimatedDurationSeconds = 4;
    s.notes = "Use the copper pan / not the steel one";
    return s;
}

// A shot object with every required member and nothing else.
json::Value minimalShotJson() {
    // Parses a new value on each call, so a test can change its copy freely. The ID is in lower
    // case on purpose of the check that it comes back in upper case.
    return json::parse(R"({
        "id": "3f2504e0-4f89-11d3-9a0c-0305e82c3301",
        "purpose": "hook", "title": "Hook", "prompt": "Show it.",
        "framing": "closeUp", "orientation": "adaptable",
        "camera": {}, "audio": {"mode": "naturalSound"},
        "estimatedDurationSeconds": 4
    })");
}

// Sends each case of an enum through JSON and back, then tries its string with a capital first
// letter, such as "CloseUp" for "closeUp". That second half needs strings that begin with a
// lower-case letter; otherwise the changed string would equal the valid one.
template <class E>
void expectEnumRoundTrips() {
    for (E e : enumCases<E>()) {
        std::string text = std::string(enumString(e));
        EXPECT_EQ(json::read<E>(json::write(e)), e) << text;
        // A string that differs only in letter case is not a string value.
        std::string capitalised = text;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can have.
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        EXPECT_FALSE(enumFromString<E>(capitalised)) << capitalised;
        EXPECT_THROW(json::read<E>(json::Value(capitalised)), json::DecodingError) << capitalised;
    }
}

}  // namespace

TEST(ShotPlanEnums, CasesInOrderAndStringValues) {
    expectEnumRoundTrips<ShotPurpose>();
    expectEnumRoundTrips<Framing>();
    expectEnumRoundTrips<CaptureOrientation>();
    expectEnumRoundTrips<AudioMode>();

    auto framings = enumCases<Framing>();
    // A wrong size ends the test before front() and back() are used. Together with the size they
    // pin the ends of the list, so a case added at either end shows up.
    ASSERT_EQ(framings.size(), 6u);
    EXPECT_EQ(framings.front(), Framing::extremeCloseUp);
    EXPECT_EQ(framings.back(), Framing::macro);
    auto modes = enumCases<AudioMode>();
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes.front(), AudioMode::naturalSound);
    EXPECT_EQ(enumCases<ShotPurpose>().size(), 6u);
    EXPECT_EQ(enumString(ShotPurpose::callToAction), "callToAction");
    EXPECT_EQ(enumCases<CaptureOrientation>().back(), CaptureOrientation::adaptable);
}

TEST(ShotPlanJson, CameraIntentWritesOnlyPresentMembers) {
    CameraIntent empty;
    // Without any member set, the result is an empty object and not null.
    EXPECT_EQ(json::write(empty), json::Value::object());
    EXPECT_EQ(json::read<CameraIntent>(json::parse("{}")), empty);

    CameraIntent zoom;
    zoom.digitalZoomFactor = 1.5;
    json::Value v = json::write(zoom);
    EXPECT_EQ(v, json::parse(R"({"digitalZoomFactor": 1.5})"));
    EXPECT_EQ(json::read<CameraIntent>(v), zoom);
}

TEST(ShotPlanJson, ShotAndPlanRoundTrip) {
    Shot full = sampleShot();
    EXPECT_EQ(json::decode<Shot>(json::encode(full)), full);

    // Clearing the optionals must remove their keys from the JSON, and reading must then bring
    // back the same absent values.
    Shot bare = sampleShot();
    bare.instructionStepID.reset();
    bare.notes.reset();
    bare.camera = {};
    bare.audio.preferredDeviceID.reset();
    json::Value v = json::write(bare);
    EXPECT_FALSE(v.contains("notes"));
    EXPECT_FALSE(v.contains("instructionStepID"));
    EXPECT_EQ(json::read<Shot>(v), bare);

    ShotPlan plan{{full, bare, sampleShot()}};
    std::string text = json::encode(plan);
    EXPECT_NE(text.find("not the steel one"), std::string::npos) << "slashes are written unescaped";
    EXPECT_EQ(json::decode<ShotPlan>(text), plan);

    // An empty list is still written, because reading a plan requires the "shots" key.
    ShotPlan empty;
    EXPECT_EQ(json::write(empty), json::parse(R"({"shots": []})"));
    EXPECT_EQ(json::decode<ShotPlan>(json::encode(empty)), empty);
}

TEST(ShotPlanJson, ReadingRules) {
    Shot minimal = json::read<Shot>(minimalShotJson());
    EXPECT_FALSE(minimal.instructionStepID);
    EXPECT_FALSE(minimal.notes);
    EXPECT_EQ(minimal.camera, CameraIntent{});
    // The input spells the ID in lower case; its text form is in upper case.
    EXPECT_EQ(minimal.id.toString(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");

    // Each row changes one member of the minimal shot and says whether the result can still be
    // read. An absent or null required member fails, a null optional one reads as absent, and an
    // integer is accepted for the duration.
    struct Case {
        const char* what;
        const char* key;
        json::Value replacement;
        bool readable;
        bool remove = false;  // drop the key instead of replacing it
    };
    const Case cases[] = {
        {"missing camera", "camera", nullptr, false, true},
        {"missing duration", "estimatedDurationSeconds", nullptr, false, true},
        {"missing audio", "audio", nullptr, false, true},
        {"null title", "title", json::Value(), false},
        {"integer duration accepted", "estimatedDurationSeconds", 5, true},
        {"duration as text", "estimatedDurationSeconds", "4", false},
        {"purpose in wrong case", "purpose", "Hook", false},
        {"unknown framing", "framing", "closeup", false},
        {"orientation not a string", "orientation", 1, false},
        {"audio mode missing", "audio", json::Value::object(), false},
        {"audio mode unknown", "audio", json::parse(R"({"mode": "loud"})"), false},
        {"camera field wrong kind", "camera", json::parse(R"({"resolutionWidth": 1.5})"), false},
        {"camera nulls read as absent", "camera", json::parse(R"({"lensDescription": null})"), true},
        {"notes null reads as absent", "notes", json::Value(), true},
        {"unknown key ignored", "extra", json::parse("[1, 2]"), true},
        {"bad step id", "instructionStepID", "step-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json::Value v = minimalShotJson();
        if (c.remove) {
            v.erase(c.key);
        } else {
            // Assigning also adds keys that the minimal shot lacks, such as "notes",
            // "instructionStepID" and "extra".
            v[c.key] = c.replacement;
        }
        if (c.readable) {
            EXPECT_NO_THROW(json::read<Shot>(v));
        } else {
            EXPECT_THROW(json::read<Shot>(v), json::DecodingError);
        }
    }

    EXPECT_THROW(json::decode<ShotPlan>("{}"), json::DecodingError);
    EXPECT_THROW(json::decode<ShotPlan>(R"({"shots": null})"), json::DecodingError);
    try {
        json::Value plan = json::Value::object();
        plan["shots"] = json::Value::array({minimalShotJson(), minimalShotJson()});
        // Only the second shot is broken, so the path in the message must carry the zero-based
        // index 1.
        plan["shots"][1].erase("prompt");
        json::read<ShotPlan>(plan);
        // Without this line a read that does not throw would pass unnoticed.
        ADD_FAILURE() << "read without error";
    } catch (const json::DecodingError& e) {
        EXPECT_NE(std::string(e.what()).find("shots[1].prompt"), std::string::npos) << e.what();
    }
}

TEST(ShotPlanEquality, FieldByField) {
    Shot a = sampleShot();
    Shot b = a;
    EXPECT_EQ(a, b);

    a.notes.reset();
    b.notes = "";
    EXPECT_NE(a, b) << "absent notes differ from empty notes";

    // Canonically equivalent texts are equal.
    Shot c = sampleShot();
    Shot d = c;
    // Here the accented letter is the single character U+00E9, below it is e plus U+0301. The
    // shots are copies, so the titles are their one difference in bytes.
    c.title = "Caf\xC3\xA9";
    d.title = "Cafe\xCC\x81";
    EXPECT_EQ(c, d);

    Shot e = sampleShot();
    Shot f = e;
    // Durations are compared without a tolerance: 4 and 4.0000001 differ.
    f.estimatedDurationSeconds = 4.0000001;
    EXPECT_NE(e, f);
    // Restores the duration so that the next comparison depends on the zoom factor alone.
    f = e;
    f.camera.digitalZoomFactor = std::nullopt;
    EXPECT_NE(e, f);

    Shot x = sampleShot();
    Shot y = sampleShot();
    EXPECT_NE((ShotPlan{{x, y}}), (ShotPlan{{y, x}})) << "order matters";
    EXPECT_EQ((ShotPlan{{x, y}}), (ShotPlan{{x, y}}));
    EXPECT_NE((ShotPlan{{x}}), (ShotPlan{{x, x}}));
}

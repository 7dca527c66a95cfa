/*
 * Checks the records that make up a project's history: its identity, saved recipe versions, the
 * ready-to-film approval and test sessions. Most tests write a value to JSON, read it back, then
 * remove or spoil one key to show that reading fails instead of filling in a default. Versions and
 * approvals hold whole copies of a recipe, so the tests also cover how those copies behave when
 * the source changes or cannot be read.
 */
#include "OvenquillCore/ProjectHistory.h"

#include <gtest/gtest.h>

#include <string>

using namespace ovenquill;

namespace {

// Builds a recipe with one ingredient and one step. Ids are random, so two calls give unequal
// recipes; a test that needs equal ones must reuse a single result.
Recipe sampleRecipe() {
    Recipe r;
    r.id = Uuid::random();
    r.title = "Lemon tart";
    r.slug = "lemon-tart";
    Ingredient lemons;
    lemons.id = Uuid::random();
    lemons.originalText = "3 lemons, zested";
    lemons.quantity = Rational(3, 1);
    lemons.name = "lemons";
    lemons.preparation = Text("zested");
    lemons.confidence = ParseConfidence::likely;
    r.ingredients = {lemons};
    r.instructionSections = {
        InstructionSection{Uuid::random(), std::nullopt, {InstructionStep{Uuid::random(), "Blind-bake the shell."}}}};
    r.provenance.kind = ImportSourceKind::manual;
    r.provenance.importedAt = Date{700000000.5};
    return r;
}

}  // namespace

TEST(ProjectIdentity, RoundTripsAndRequiresEveryKey) {
    ProjectIdentity identity{Uuid::random(), "Lemon tart", Date{-1}, Date{712345678.125}};
    json::Value written = json::write(identity);
    // Dates are written as plain numbers of seconds from a reference date. A time before that date
    // is negative, and fractions are kept.
    EXPECT_EQ(written["createdAt"], -1);
    EXPECT_EQ(written["modifiedAt"], 712345678.125);
    EXPECT_EQ(json::read<ProjectIdentity>(written), identity);
    for (const char* key : {"id", "title", "createdAt", "modifiedAt"}) {
        json::Value v = written;
        // None of these fields is optional, so null is refused just like a missing key.
        v[key] = nullptr;
        EXPECT_THROW(json::read<ProjectIdentity>(v), json::DecodingError) << key;
        v.erase(key);
        EXPECT_THROW(json::read<ProjectIdentity>(v), json::DecodingError) << key;
    }
    json::Value badDate = written;
    badDate["createdAt"] = "2024-01-01T00:00:00Z";
    EXPECT_THROW(json::read<ProjectIdentity>(badDate), json::DecodingError);
}

TEST(ProjectIdentity, EqualityIsExactOnTimesAndCanonicalOnTitles) {
    Uuid id = Uuid::random();
    ProjectIdentity a{id, "Crème brûlée", Date{10}, Date{20}};
    // This spells the accented letters as a base letter plus a combining mark, which is
    // canonically equal to the precomposed form above. The literal is split before the last "e"
    // because a hex escape takes in all following hex digits, and "e" is one.
    ProjectIdentity b{id,
                      "Cre\xCC\x80me bru\xCC\x82le\xCC\x81"
                      "e",
                      Date{10}, Date{20}};
    EXPECT_EQ(a, b);
    // A single millisecond is enough to make two identities differ, since times are compared
    // without tolerance.
    b.modifiedAt = Date{20.001};
    EXPECT_NE(a, b);
}

TEST(RecipeVersionSnapshot, NoteIsOptionalAndAbsentDiffersFromEmpty) {
    RecipeVersionSnapshot version{Uuid::random(), Date{42}, "Version 1", std::nullopt, sampleRecipe()};
    json::Value written = json::write(version);
    EXPECT_FALSE(written.contains("note"));
    EXPECT_EQ(json::read<RecipeVersionSnapshot>(written), version);

    json::Value withNull = written;
    // Null reads as no note, whereas the empty string further down is a note that is present and
    // stays so after a round trip.
    withNull["note"] = nullptr;
    EXPECT_EQ(json::read<RecipeVersionSnapshot>(withNull), version);

    json::Value withEmpty = written;
    withEmpty["note"] = "";
    auto empty = json::read<RecipeVersionSnapshot>(withEmpty);
    ASSERT_TRUE(empty.note);
    EXPECT_EQ(*empty.note, Text(""));
    EXPECT_NE(empty, version);
    EXPECT_EQ(json::decode<RecipeVersionSnapshot>(json::encode(empty)), empty);

    for (const char* key : {"id", "createdAt", "label", "recipe"}) {
        json::Value v = written;
        v.erase(key);
        EXPECT_THROW(json::read<RecipeVersionSnapshot>(v), json::DecodingError) << key;
    }
}

TEST(RecipeVersionSnapshot, AnUnreadableRecipeCopyMakesTheVersionUnreadable) {
    json::Value written = json::write(RecipeVersionSnapshot{Uuid::random(), Date{1}, "v", Text("n"), sampleRecipe()});
    // The fault lies in the nested recipe, so the reported path must name the field of the version
    // first, then the missing key.
    written["recipe"].erase("imageURLs");
    try {
        json::read<RecipeVersionSnapshot>(written);
        FAIL() << "read without error";
    } catch (const json::DecodingError& e) {
        EXPECT_EQ(e.path(), "recipe.imageURLs");
    }
}

TEST(ReadyToFilmApproval, RoundTripsAndKeepsItsOwnCopyOfTheRecipe) {
    Recipe recipe = sampleRecipe();
    Date now{733000000.75};
    ReadyToFilmApproval approval{now, recipe};
    RecipeVersionSnapshot version{Uuid::random(), now, "Ready to Film", Text("Recipe approved as Ready to Film"),
                                  recipe};
    EXPECT_EQ(approval.recipe, version.recipe);

    // Changing the source afterwards must leave the approval and the version alone. If either
    // shared the recipe instead of copying it, these comparisons would fail.
    recipe.ingredients[0].note = Text("unwaxed");
    EXPECT_NE(approval.recipe, recipe);
    EXPECT_EQ(approval.recipe, version.recipe);

    json::Value written = json::write(approval);
    EXPECT_EQ(json::read<ReadyToFilmApproval>(written), approval);
    for (const char* key : {"confirmedAt", "recipe"}) {
        json::Value v = written;
        v.erase(key);
        EXPECT_THROW(json::read<ReadyToFilmApproval>(v), json::DecodingError) << key;
    }
    ReadyToFilmApproval later = approval;
    later.confirmedAt = Date{733000000.5};
    EXPECT_NE(later, approval);
}

TEST(RecipeTestResult, StringsAreExactCaseNames) {
    EXPECT_EQ(enumCases<RecipeTestResult>(),
              (std::vector{RecipeTestResult::good, RecipeTestResult::needsWork, RecipeTestResult::unsuccessful}));
    EXPECT_EQ(enumFromString<RecipeTestResult>("needsWork"), RecipeTestResult::needsWork);
    EXPECT_EQ(enumString(RecipeTestResult::unsuccessful), "unsuccessful");
    // Matching is exact in case and spacing, and an empty string names no case.
    for (const char* text : {"needs Work", "needs work", "NeedsWork", "Good", "bad", ""}) {
        EXPECT_FALSE(enumFromString<RecipeTestResult>(text)) << text;
    }
}

TEST(RecipeTestSession, RoundTripsAndRefusesUnknownResults) {
    RecipeTestSession session{Uuid::random(), Date{0.5}, RecipeTestResult::needsWork, "Crust too pale.",
                              "Bake 5 minutes longer."};
    json::Value written = json::write(session);
    EXPECT_EQ(written["result"], "needsWork");
    EXPECT_EQ(json::read<RecipeTestSession>(written), session);

    for (const char* result : {"NeedsWork", "needs work", "great"}) {
        json::Value v = written;
        v["result"] = result;
        EXPECT_THROW(json::read<RecipeTestSession>(v), json::DecodingError) << result;
    }
    for (const char* key : {"id", "testedAt", "result", "notes", "changesToMake"}) {
        json::Value v = written;
        v.erase(key);
        EXPECT_THROW(json::read<RecipeTestSession>(v), json::DecodingError) << key;
    }
    json::Value emptyTexts = written;
    // Both texts must be present but may be empty, unlike a missing key, which was refused above.
    emptyTexts["notes"] = "";
    emptyTexts["changesToMake"] = "";
    EXPECT_NO_THROW(json::read<RecipeTestSession>(emptyTexts));
}

TEST(RecipeTestSession, SessionsDifferingOnlyInIdAreDifferent) {
    RecipeTestSession a{Uuid::random(), Date{5}, RecipeTestResult::good, "Fine", ""};
    RecipeTestSession b = a;
    EXPECT_EQ(a, b);
    // The id takes part in equality, so two tests with the same date, result and notes remain
    // separate sessions.
    b.id = Uuid::random();
    EXPECT_NE(a, b);
}

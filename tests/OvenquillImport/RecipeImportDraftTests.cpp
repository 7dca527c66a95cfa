#include "OvenquillImport/RecipeImportDraft.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace ovenquill;

TEST(ImportWarning, ComparesHashesAndRoundTripsByAllThreeFields) {
    ImportWarning a = ImportWarning::make(ImportWarningCode::ambiguousIngredient, "Review ingredient: salt");
    ImportWarning b = ImportWarning::make(ImportWarningCode::ambiguousIngredient, "Review ingredient: salt");
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    ImportWarning sameAsA = a;
    EXPECT_EQ(sameAsA, a);
    sameAsA.message = Text("Review ingredient: pepper");
    EXPECT_NE(sameAsA, a);
    std::unordered_set<ImportWarning> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);

    json::Value v = json::write(a);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.at("code"), "ambiguousIngredient");
    EXPECT_EQ(v.at("message"), "Review ingredient: salt");
    EXPECT_EQ(v.at("id"), a.id.toString());
    EXPECT_EQ(v.at("id").get<std::string>().find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(json::decode<ImportWarning>(json::encode(a)), a);
}

TEST(ImportWarning, DecodingNeedsEveryKeyAndAKnownCode) {
    const std::string id = Uuid::random().toString();
    EXPECT_NO_THROW(json::decode<ImportWarning>(R"({"id":")" + id + R"(","code":"missingTitle","message":"m"})"));
    for (const std::string& text : std::vector<std::string>{
             R"({"code":"missingTitle","message":"m"})",
             R"({"id":")" + id + R"(","message":"m"})",
             R"({"id":")" + id + R"(","code":"missingTitle"})",
             R"({"id":")" + id + R"(","code":"missingtitle","message":"m"})",
             R"({"id":")" + id + R"(","code":"somethingElse","message":"m"})",
         }) {
        EXPECT_THROW(json::decode<ImportWarning>(text), json::DecodingError) << text;
    }
}

TEST(ImportWarningCode, HasTheSixRawValues) {
    const std::vector<std::string> raw = {"missingTitle",        "missingIngredients", "missingInstructions",
                                          "ambiguousIngredient", "unsupportedField",   "malformedSource"};
    std::vector<std::string> actual;
    for (auto code : enumCases<ImportWarningCode>()) actual.emplace_back(enumString(code));
    EXPECT_EQ(actual, raw);
    for (const auto& text : raw) EXPECT_TRUE(enumFromString<ImportWarningCode>(text)) << text;
    EXPECT_FALSE(enumFromString<ImportWarningCode>("MissingTitle"));
    EXPECT_FALSE(enumFromString<ImportWarningCode>(""));
}

TEST(RecipeImportError, DescribesEachFailure) {
    using Kind = RecipeImportError::Kind;
    struct Case {
        RecipeImportError error;
        Kind kind;
        std::string description;
    };
    const Case cases[] = {
        {RecipeImportError::unreadableFile("/home/cook/My Recipes/lemon cake.json"), Kind::unreadableFile,
         "The file could not be read: lemon cake.json"},
        {RecipeImportError::unreadableFile("/home/cook/My Recipes/"), Kind::unreadableFile,
         "The file could not be read: My Recipes"},
        {RecipeImportError::unreadableFile("lemon cake.json"), Kind::unreadableFile,
         "The file could not be read: lemon cake.json"},
        {RecipeImportError::unsupportedFileType("pdf"), Kind::unsupportedFileType,
         "The .pdf file type is not supported."},
        {RecipeImportError::unsupportedFileType("PDF"), Kind::unsupportedFileType,
         "The .PDF file type is not supported."},
        {RecipeImportError::unsupportedFileType(""), Kind::unsupportedFileType, "The . file type is not supported."},
        // A name cannot turn itself round in the message.
        {RecipeImportError::unreadableFile("/home/cook/clip\u202Evom.txt"), Kind::unreadableFile,
         "The file could not be read: clip<U+202E>vom.txt"},
        {RecipeImportError::unsupportedFileType("\u202Egnp"), Kind::unsupportedFileType,
         "The .<U+202E>gnp file type is not supported."},
        {RecipeImportError::HTTPFailure(404), Kind::HTTPFailure, "The webpage returned HTTP status 404."},
        {RecipeImportError::noRecipeFound(), Kind::noRecipeFound,
         "This page does not contain structured recipe data that Brasswick Studio can import."},
        {RecipeImportError::invalidURL(), Kind::invalidURL,
         "Enter a valid recipe webpage address, such as example.com/recipes/recipe-name."},
        {RecipeImportError::responseTooLarge(), Kind::responseTooLarge,
         "The webpage exceeded the safe import size limit."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
    EXPECT_EQ(RecipeImportError::HTTPFailure(503).statusCode(), 503);
    EXPECT_EQ(RecipeImportError::unsupportedFileType("Md").fileExtension(), "Md");
    EXPECT_EQ(RecipeImportError::unreadableFile("/tmp/a.txt").file(), std::filesystem::path("/tmp/a.txt"));
}

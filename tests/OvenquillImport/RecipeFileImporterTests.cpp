/*
 * Checks how a file on disk becomes a recipe draft: the extension picks the reader, and
 * unreadable, unsupported or broken files end in a definite error. Each test writes small files
 * into its own temporary folder, passes their paths to RecipeFileImporter::parse and inspects the
 * draft or the exception. The same pea soup recipe is held as JSON, HTML and plain text, so the
 * expected title and ingredient count do not depend on the format.
 */
#include "OvenquillImport/RecipeFileImporter.h"

#include "OvenquillImport/ImportText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

class RecipeFileImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and is
        // copied to folder_ only after the call.
        char pattern[] = "/tmp/ovenquill-file-import-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = folder_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned. Binary mode keeps them unchanged.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Catches only RecipeImportError; a json::DecodingError passes through, so tests that expect
    // one use EXPECT_THROW. The value returned after ADD_FAILURE is a kind that no test here
    // expects.
    RecipeImportError::Kind errorKind(const fs::path& p) {
        try {
            RecipeFileImporter::parse(p);
        } catch (const RecipeImportError& e) {
            return e.kind();
        }
        ADD_FAILURE() << "no RecipeImportError for " << p;
        return RecipeImportError::Kind::invalidURL;
    }

    fs::path folder_;
};

const std::string jsonLd = R"({"@type":"Recipe","name":"Pea Soup","recipeIngredient":["500g peas"],)"
                           R"("recipeInstructions":["Simmer."],"image":"pea soup.jpg"})";
// Built from jsonLd, so it must stay below it: globals in one source file are initialised in
// order.
const std::string html = "<html><head><script type=\"application/ld+json\">" + jsonLd + "</script></head></html>";
const std::string text = "Pea Soup\nIngredients\n500g peas\nMethod\nSimmer.";

}  // namespace

TEST_F(RecipeFileImporterTest, ChoosesTheImporterByExtension) {
    struct Case {
        const char* name;
        const std::string* content;
        bool sourceURL;  // JSON and HTML files name themselves as source
    };
    const Case cases[] = {
        {"recipe.json", &jsonLd, true},    {"recipe.jsonld", &jsonLd, true}, {"recipe.JSON", &jsonLd, true},
        {"recipe.JsonLD", &jsonLd, true},  {"recipe.html", &html, true},     {"recipe.htm", &html, true},
        {"recipe.HTML", &html, true},      {"recipe.txt", &text, false},     {"recipe.md", &text, false},
        {"recipe.markdown", &text, false}, {"Recipe.TXT", &text, false},
    };
    for (const auto& c : cases) {
        fs::path p = write(c.name, *c.content);
        RecipeImportDraft d = RecipeFileImporter::parse(p);
        EXPECT_EQ(d.recipe.title, Text("Pea Soup")) << c.name;
        EXPECT_EQ(d.recipe.ingredients.size(), 1u) << c.name;
        // Holds for text files too, although parsing the same text as a string gives plainText.
        EXPECT_EQ(d.recipe.provenance.kind, ImportSourceKind::localFile) << c.name;
        EXPECT_EQ(d.originalSource, *c.content) << c.name;
        if (c.sourceURL) {
            // ASSERT stops the test here, because the lines below dereference the optional.
            ASSERT_TRUE(d.recipe.provenance.sourceURL) << c.name;
            EXPECT_EQ(d.recipe.provenance.sourceURL->lastPathComponent(), c.name);
            // A picture named beside the file resolves next to it.
            ASSERT_EQ(d.recipe.imageURLs.size(), 1u) << c.name;
            EXPECT_EQ(d.recipe.imageURLs[0], importtext::fileURL(folder_ / "pea soup.jpg")) << c.name;
            EXPECT_EQ(*d.recipe.provenance.sourceURL, importtext::fileURL(p)) << c.name;
        } else {
            EXPECT_FALSE(d.recipe.provenance.sourceURL) << c.name;
        }
    }
}

TEST_F(RecipeFileImporterTest, NamesTheFileItCannotRead) {
    fs::path missing = folder_ / "missing recipe.json";
    fs::path folder = folder_ / "a folder.json";
    fs::create_directory(folder);
    fs::path pipe = folder_ / "pipe.txt";
    // An ordinary open of a pipe for reading waits for a writer, and there is none, so the
    // importer must refuse it without blocking.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::path huge = folder_ / "huge.txt";
    { std::ofstream(huge) << "x"; }
    fs::resize_file(huge, RecipeFileImporter::maximumFileBytes + 1);  // sparse: no real bytes written
    // Missing and of an unsupported type at once: the unreadable file is what gets reported.
    fs::path missingPdf = folder_ / "gone.pdf";

    for (const fs::path& p : {missing, folder, pipe, huge, missingPdf}) {
        EXPECT_EQ(errorKind(p), RecipeImportError::Kind::unreadableFile) << p;
    }
    try {
        RecipeFileImporter::parse(missing);
    } catch (const RecipeImportError& e) {
        // The message names the file without its folder. The loop above already checks that this
        // path throws.
        EXPECT_EQ(e.errorDescription(), "The file could not be read: missing recipe.json");
    }
    // A file of exactly the limit is read.
    fs::resize_file(huge, RecipeFileImporter::maximumFileBytes);
    // The limit is inclusive: maximumFileBytes passes, one byte more is refused above.
    EXPECT_EQ(RecipeFileImporter::parse(huge).originalSource.size(), RecipeFileImporter::maximumFileBytes);
}

TEST_F(RecipeFileImporterTest, RefusesOtherExtensionsAsWritten) {
    struct Case {
        const char* name;
        const char* description;
    };
    // Only the last extension counts, and the message repeats it in the case it was written. A
    // name without a dot and one ending in a dot both give an empty extension.
    const Case cases[] = {
        {"recipe.pdf", "The .pdf file type is not supported."},
        {"recipe.PDF", "The .PDF file type is not supported."},
        {"recipe.json.bak", "The .bak file type is not supported."},
        {"recipe", "The . file type is not supported."},
        {"recipe.", "The . file type is not supported."},
    };
    for (const auto& c : cases) {
        // The content is a valid recipe each time, so only the name can cause the refusal.
        fs::path p = write(c.name, jsonLd);
        try {
            RecipeFileImporter::parse(p);
            ADD_FAILURE() << c.name;
        } catch (const RecipeImportError& e) {
            EXPECT_EQ(e.kind(), RecipeImportError::Kind::unsupportedFileType) << c.name;
            EXPECT_EQ(e.errorDescription(), c.description) << c.name;
        }
    }
}

TEST_F(RecipeFileImporterTest, BinaryAndBrokenFilesFailCleanly) {
    // A fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(200000, '\0');
    for (char& c : binary) c = static_cast<char>(random());

    EXPECT_THROW(RecipeFileImporter::parse(write("binary.json", binary)), json::DecodingError);
    EXPECT_EQ(errorKind(write("binary.html", binary)), RecipeImportError::Kind::noRecipeFound);
    RecipeImportDraft asText = RecipeFileImporter::parse(write("binary.txt", binary));
    EXPECT_EQ(asText.recipe.provenance.kind, ImportSourceKind::localFile);
    // The stored source is the decoded text, with invalid bytes already replaced, unlike a direct
    // call to the plain text importer.
    EXPECT_EQ(asText.originalSource, importtext::decodeUtf8Lossy(binary));

    EXPECT_THROW(RecipeFileImporter::parse(write("broken.json", R"({"@type":"Recipe",)")), json::DecodingError);
    // A million nested arrays could exhaust the stack of a recursive parser; a decoding error is
    // expected instead.
    EXPECT_THROW(RecipeFileImporter::parse(write("deep.jsonld", std::string(1'000'000, '['))), json::DecodingError);
    // Well-formed JSON without a recipe is a different error from JSON that cannot be decoded.
    EXPECT_EQ(errorKind(write("other.json", R"({"@type":"Person"})")), RecipeImportError::Kind::noRecipeFound);
    EXPECT_EQ(errorKind(write("empty.html", "")), RecipeImportError::Kind::noRecipeFound);
    // Empty text is no error: it gives a draft with the default title, whereas empty HTML is
    // refused.
    EXPECT_EQ(RecipeFileImporter::parse(write("empty.md", "")).recipe.title, Text("Untitled Recipe"));
}

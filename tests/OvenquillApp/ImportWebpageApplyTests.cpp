/*
 * Tests the import of a recipe webpage in its two halves: previewing an address, which fetches the
 * page and returns a draft, and applying a draft, which saves the recipe and then may download its
 * photo. A loopback server plays the website, so each test sets its routes first and can count the
 * requests afterwards. Most drafts are parsed locally, which leaves the photo as the only thing
 * requested. Results arrive through callbacks, so the helpers wait until the callback has run. The
 * last two tests hold back the server's answer while the project is switched or the model
 * destroyed.
 */
#include "RecipeActionsTestSupport.h"

#include "OvenquillImport/LoopbackHttpServer.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <regex>
#include <semaphore>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using Server = ovenquill::testing::LoopbackHttpServer;

// The recipe exists only in the script block; the visible body does not describe it. The address
// is inserted without escaping, so it must be valid inside a JSON string as it stands.
std::string recipePage(const std::string& imageURL) {
    return "<html><head><script type=\"application/ld+json\">"
           "{\"@context\": \"https://schema.org\", \"@type\": \"Recipe\", \"name\": \"Lemon Tart\","
           " \"image\": \"" +
           imageURL +
           "\", \"recipeIngredient\": [\"2 lemons\"], \"recipeInstructions\": [\"Zest.\", \"Bake.\"]}"
           "</script></head><body>Tart</body></html>";
}

// A PNG padded after its end to exactly `size` bytes; decoders ignore the tail.
std::string paddedPng(std::size_t size) {
    std::string png = encodedPicture("png");
    // resize would also cut, so the size asked for must be at least the length of the encoded
    // picture, or its end would be lost.
    png.resize(size, '\0');
    return png;
}

// Each test gets a fixture of its own, and with it a server with no routes and an empty request
// log, so request counts need no reset.
class ImportWebpageApply : public RecipeActionsTest {
protected:
    Server server;

    // Parses the page here instead of fetching it: /tart serves as the source address and needs no
    // route. The rights basis is set afterwards, standing for the choice made during review.
    RecipeImportDraft draftWithImage(const std::string& imageURL,
                                     std::optional<ImportRightsBasis> rights = ImportRightsBasis::ownedByUser) {
        std::string page = recipePage(imageURL);
        RecipeImportDraft draft = WebpageRecipeImporter::parseHTML(page, Url::parse(server.url("/tart")));
        draft.recipe.provenance.rightsBasis = rights;
        return draft;
    }

    // Runs the import and waits for it to finish.
    void applyAndWait(const RecipeImportDraft& draft, bool importFeaturedImage) {
        bool done = false;
        model->recipeImport().applyWebpageImport(draft, importFeaturedImage, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
        // The model must be idle again by the time the callback has run, so a caller can start the
        // next action from there.
        EXPECT_FALSE(model->isBusy());
    }

    // Returns an empty value when the preview fails, since the callback is then given no draft.
    std::optional<RecipeImportDraft> previewAndWait(const std::string& address) {
        bool done = false;
        std::optional<RecipeImportDraft> result;
        model->recipeImport().previewWebpage(address, [&](std::optional<RecipeImportDraft> draft) {
            result = std::move(draft);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 30000));
        EXPECT_FALSE(model->isBusy());
        return result;
    }

    std::size_t requestsFor(const std::string& path) {
        std::size_t n = 0;
        // The comparison adds 0 or 1 for each request, and the target must equal the path exactly.
        for (const auto& request : server.requests()) n += request.target == path;
        return n;
    }

    std::vector<std::string> recipeImages() const { return filesIn(package / "media" / "recipe-images"); }
};

TEST_F(ImportWebpageApply, PreviewFindsTheRecipeWithoutKeepingIt) {
    server.route("/tart", Server::Reply{200, {{"Content-Type", "text/html"}}, recipePage("https://x.test/a.jpg")});
    ProductionProject before = model->session().project();
    // Plants an old error, which must be gone as soon as a new preview starts.
    model->refuse("old error");

    bool done = false;
    std::optional<RecipeImportDraft> draft;
    // Called directly and not through previewAndWait, because the busy state and the status are
    // checked between the start and the answer.
    model->recipeImport().previewWebpage(server.url("/tart"), [&](std::optional<RecipeImportDraft> d) {
        draft = std::move(d);
        done = true;
    });
    EXPECT_TRUE(model->isBusy());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->statusMessage(), "Checking the recipe webpage…");
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));

    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->recipe.title, Text("Lemon Tart"));
    EXPECT_EQ(draft->recipe.provenance.kind, ImportSourceKind::webpage);
    EXPECT_EQ(model->statusMessage(), "Found Lemon Tart. Review it before importing.");
    EXPECT_FALSE(model->isBusy());
    // A preview only hands back a draft; the project stays untouched until that draft is applied.
    EXPECT_EQ(model->session().project(), before);
    auto seen = server.requests();
    // One request means that only the page was fetched. The image it names is left alone until an
    // import asks for it.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["user-agent"], "BrasswickStudio/1.0 recipe importer");
}

TEST_F(ImportWebpageApply, PreviewFailures) {
    server.route("/missing", Server::Reply{404, {}, "gone"});
    server.route("/plain", Server::Reply{200, {}, "<html>no recipe here</html>"});
    // One byte over the limit, the smallest body that has to be refused.
    server.route("/huge", Server::Reply{200, {}, std::string(WebpageRecipeImporter::maximumResponseBytes + 1, 'x')});
    struct Case {
        std::string address;
        std::string error;  // empty: any text
    };
    // The first two addresses fail without a usable web address, the others after an answer from
    // the server: by status, by content and by size.
    const Case cases[] = {
        {"   ", ""},
        {"ftp://example.com/recipe", ""},
        {server.url("/missing"), "The webpage returned HTTP status 404."},
        {server.url("/plain"), "This page does not contain structured recipe data that Brasswick Studio can import."},
        {server.url("/huge"), "The webpage exceeded the safe import size limit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_FALSE(previewAndWait(c.address));
        ASSERT_TRUE(model->errorMessage());
        if (!c.error.empty()) {
            EXPECT_EQ(*model->errorMessage(), c.error);
        }
        EXPECT_EQ(model->statusMessage(), "The recipe webpage could not be imported.");
    }
}

TEST_F(ImportWebpageApply, ImportKeepsThePageTheRightsAndThePhoto) {
    // The path ends in .gif but the bytes and the Content-Type say JPEG. The stored file is
    // expected to end in .jpg, so the ending of the address is not simply copied.
    std::string photo = encodedPicture("jpeg");
    server.route("/img/photo.gif", Server::Reply{200, {{"Content-Type", "image/jpeg"}}, photo});
    RecipeImportDraft draft = draftWithImage(server.url("/img/photo.gif"), ImportRightsBasis::permissionOrLicence);

    applyAndWait(draft, true);

    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart, its finished-dish photo and filming plan.");
    EXPECT_FALSE(model->errorMessage());
    const RecipeProvenance& provenance = recipe().provenance;
    EXPECT_EQ(provenance.rightsBasis, std::optional<ImportRightsBasis>(ImportRightsBasis::permissionOrLicence));
    EXPECT_EQ(provenance.sourceURL, Url::parse(server.url("/tart")));
    EXPECT_TRUE(provenance.originalRelativePath->str().ends_with(".html"));
    // The stored source is the page exactly as it was parsed, not a cleaned or re-encoded form.
    EXPECT_EQ(readTestFile(package / provenance.originalRelativePath->str()), draft.originalSource);

    ASSERT_TRUE(recipe().featuredImage);
    std::string path = recipe().featuredImage->relativePath.str();
    EXPECT_TRUE(std::regex_match(path, std::regex("media/recipe-images/imported-finished-dish-[0-9A-F-]{36}\\.jpg")))
        << path;
    EXPECT_EQ(readTestFile(package / path), photo);  // the bytes unchanged
    EXPECT_EQ(recipe().featuredImage->focalPointX, 0.5);
    EXPECT_EQ(recipe().featuredImage->zoom, 1.0);
    // The photo is added after the recipe has been imported, so this also proves that the project
    // was saved again with the photo in it.
    EXPECT_EQ(onDisk().recipe, recipe());

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["accept"], "image/*");
    EXPECT_EQ(seen[0].headers["user-agent"], "BrasswickStudio/1.0 recipe importer");
}

TEST_F(ImportWebpageApply, PhotoExtensions) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // All four answers are PNG bytes with no Content-Type, so the path decides: .PNG is lowered to
    // .png, .webp and .jpeg are kept, and a path with no extension gets .jpg.
    const Case cases[] = {
        {"/a/dish.PNG", ".png"}, {"/a/dish.webp", ".webp"}, {"/a/dish", ".jpg"}, {"/a/d.jpeg", ".jpeg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.route(c.path, Server::Reply{200, {}, encodedPicture("png")});
        applyAndWait(draftWithImage(server.url(c.path)), true);
        ASSERT_TRUE(recipe().featuredImage);
        EXPECT_TRUE(recipe().featuredImage->relativePath.str().ends_with(c.extension));
    }
}

TEST_F(ImportWebpageApply, SizeLimitIsExactlyTwentyMillionBytes) {
    // The limit is inclusive: a photo of exactly that many bytes is stored, and one more byte is
    // refused.
    server.route("/exact.png", Server::Reply{200, {}, paddedPng(RecipeImport::maximumImportedPhotoBytes)});
    applyAndWait(draftWithImage(server.url("/exact.png")), true);
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart, its finished-dish photo and filming plan.");

    server.route("/over.png", Server::Reply{200, {}, paddedPng(RecipeImport::maximumImportedPhotoBytes + 1)});
    applyAndWait(draftWithImage(server.url("/over.png")), true);
    EXPECT_EQ(model->statusMessage(),
              "Imported Lemon Tart. The finished-dish photo is larger than 20 MB. Add its finished-dish photo when "
              "ready.");
    // The import just before left a photo on the recipe. It must not survive into this recipe,
    // whose own photo was refused.
    EXPECT_FALSE(recipe().featuredImage);
}

TEST_F(ImportWebpageApply, AFailedDownloadLeavesTheImportSavedWithoutAPhoto) {
    server.route("/304.jpg", Server::Reply{304, {}, ""});
    // The 404 carries a real picture, so the status alone must be enough to reject it.
    server.route("/404.jpg", Server::Reply{404, {}, encodedPicture("jpeg")});
    // The reverse case: a successful status and a .jpg path, but content that does not decode as a
    // picture.
    server.route("/text.jpg", Server::Reply{200, {}, "<html>not a picture</html>"});
    struct Case {
        std::string address;
        std::string why;
    };
    const Case cases[] = {
        {server.url("/304.jpg"),
         "The finished-dish photo could not be downloaded: the server answered with status 304."},
        {server.url("/404.jpg"),
         "The finished-dish photo could not be downloaded: the server answered with status 404."},
        {server.url("/text.jpg"), "The finished-dish photo is not a picture Brasswick Studio can read."},
        {"http://127.0.0.1:1/photo.jpg",
         "The finished-dish photo could not be downloaded. Could not connect to the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared in each round, so an error found below can only come from this import.
        model->dismissError();
        applyAndWait(draftWithImage(c.address), true);
        // The status says why; the import itself succeeded, so no alert.
        EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. " + c.why + " Add its finished-dish photo when ready.");
        EXPECT_FALSE(model->errorMessage());
        EXPECT_FALSE(recipe().featuredImage);
        EXPECT_EQ(recipe().title, Text("Lemon Tart"));
        // The recipe is on disk even though the photo failed: the download never decides whether
        // the import is kept.
        EXPECT_EQ(onDisk(), model->session().project());
        // A rejected download must not leave a file behind that no recipe refers to.
        EXPECT_TRUE(recipeImages().empty());
    }
}

TEST_F(ImportWebpageApply, NoRequestUnlessAskedForAWebPhoto) {
    server.route("/p.jpg", Server::Reply{200, {}, encodedPicture("jpeg")});
    // Not asked for.
    applyAndWait(draftWithImage(server.url("/p.jpg")), false);
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. Review the normalized fields, then save.");
    // No image address, or one that is not on the web.
    RecipeImportDraft none = draftWithImage(server.url("/p.jpg"));
    // The photo is still asked for here, but the draft has no address left to fetch it from.
    none.recipe.imageURLs.clear();
    applyAndWait(none, true);
    RecipeImportDraft file = draftWithImage(server.url("/p.jpg"));
    // A file: address would name something on this computer, not on the web, so it is passed over
    // without an error.
    file.recipe.imageURLs = {*Url::parse("file:///etc/hostname")};
    applyAndWait(file, true);
    EXPECT_EQ(model->statusMessage(), "Imported Lemon Tart. Review the normalized fields, then save.");
    // The route would have answered, so a count of zero after three imports shows that nothing was
    // requested.
    EXPECT_EQ(requestsFor("/p.jpg"), 0u);
    EXPECT_FALSE(recipe().featuredImage);
}

TEST_F(ImportWebpageApply, AWebpageDraftNeedsAnOpenPackage) {
    auto starter = makeModel();
    server.route("/p.jpg", Server::Reply{200, {}, encodedPicture("jpeg")});
    ProductionProject before = starter->session().project();
    bool done = false;
    // Refused on the spot: the callback runs before the call returns, so no waiting is needed. It
    // must still run, or a caller waiting for it would hang.
    starter->recipeImport().applyWebpageImport(draftWithImage(server.url("/p.jpg")), true, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(starter->errorMessage(),
              std::optional<std::string>("Create or open a project before importing the webpage."));
    EXPECT_EQ(starter->statusMessage(), "Create a project to begin.");
    EXPECT_EQ(starter->session().project(), before);
    EXPECT_FALSE(starter->isBusy());
    EXPECT_EQ(requestsFor("/p.jpg"), 0u);
}

TEST_F(ImportWebpageApply, APhotoArrivingAfterAnotherProjectOpenedIsDropped) {
    std::binary_semaphore arrived(0), release(0);
    // The handler runs on the server's thread and blocks there until the test lets it go, which
    // keeps the photo on its way for as long as needed.
    server.route("/slow.jpg", [&](const Server::Request&) {
        arrived.release();
        release.acquire();
        return Server::Reply{200, {}, encodedPicture("jpeg")};
    });
    bool done = false;
    model->recipeImport().applyWebpageImport(draftWithImage(server.url("/slow.jpg")), true, [&] { done = true; });
    ASSERT_TRUE(model->isBusy());
    fs::path first = package;

    ASSERT_TRUE(model->session().createProject("Other Dish", projectsFolder));
    fs::path other = *model->session().projectURL();
    ProductionProject otherProject = model->session().project();
    // Dropping the late photo must be silent, so the status set by opening the other project is
    // compared afterwards.
    std::string status = model->statusMessage();
    // Let go only once the other project is open; earlier, the photo could arrive while its own
    // project was still the current one.
    release.release();
    // The callback is still called although the photo is dropped, and the busy state ends with it.
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));

    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(model->session().project(), otherProject);
    EXPECT_EQ(model->statusMessage(), status);
    // The photo may land in neither package: not in the one now open, nor in the one it was
    // requested for.
    EXPECT_TRUE(filesIn(other / "media" / "recipe-images").empty());
    EXPECT_TRUE(filesIn(first / "media" / "recipe-images").empty());
    EXPECT_FALSE(ProjectPackageStore::load(first).recipe.featuredImage);
}

TEST_F(ImportWebpageApply, DestroyingTheModelDuringADownloadIsSafe) {
    // The server's thread may still be inside the handler when this body
    // returns: what the handler uses is shared with it, not this body's.
    struct Gates {
        std::binary_semaphore arrived{0};
        std::binary_semaphore release{0};
    };
    auto gates = std::make_shared<Gates>();
    std::string picture = encodedPicture("jpeg");
    // Captured by value: the shared pointer keeps both semaphores alive for as long as the server
    // holds this handler, and the picture is a copy of its own.
    server.route("/slow.jpg", [gates, picture](const Server::Request&) {
        gates->arrived.release();
        gates->release.acquire();
        return Server::Reply{200, {}, picture};
    });
    bool done = false;
    model->recipeImport().applyWebpageImport(draftWithImage(server.url("/slow.jpg")), true, [&] { done = true; });
    // Waits until the request is inside the handler, so the model is destroyed in the middle of a
    // download and not before it began.
    ASSERT_TRUE(gates->arrived.try_acquire_for(std::chrono::seconds(30)));
    // Must come before the release below, so that the answer finds the model already gone.
    model.reset();
    gates->release.release();
    // The order matters: first let pooled work finish, then deliver whatever it posted to this
    // thread. The other way round, a late callback could be missed by the check below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The callback belongs to an import whose model no longer exists, so it must not be called at
    // all.
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace ovenquill

#include "OvenquillImport/WebpageRecipeImporter.h"

#include "OvenquillImport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace ovenquill;
using ovenquill::testing::LoopbackHttpServer;
using namespace std::chrono_literals;

namespace {

const std::string recipeScript =
    R"(<script type="application/ld+json">{"@type":"Recipe","name":"Tomato Soup",)"
    R"("recipeIngredient":["4 tomatoes"],"recipeInstructions":["Simmer."],"image":"/soup.jpg"}</script>)";

std::string page(const std::string& head) {
    return "<!doctype html><html><head>" + head + "</head><body></body></html>";
}

// A page of exactly `size` bytes holding the recipe script.
std::string pageOfSize(std::size_t size) {
    std::string p = page(recipeScript);
    p.insert(p.find("<body>") + 6, std::string(size - p.size(), 'x'));
    return p;
}

RecipeImportError::Kind importErrorKind(const std::function<void()>& f) {
    try {
        f();
    } catch (const RecipeImportError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no RecipeImportError";
    return RecipeImportError::Kind::invalidURL;
}

}  // namespace

TEST(WebpageRecipeImporter, ChecksTypedAddresses) {
    struct Case {
        const char* typed;
        const char* url;  // nullptr: invalidURL
    };
    const Case cases[] = {
        {"example.com/recipes/soup", "https://example.com/recipes/soup"},
        {"  example.com/recipes/soup?x=1#top \n", "https://example.com/recipes/soup?x=1#top"},
        {"http://example.com/soup", "http://example.com/soup"},
        {"HTTPS://Example.com/Soup", "HTTPS://Example.com/Soup"},
        {"https://example.com:8443/soup", "https://example.com:8443/soup"},
        {"", nullptr},
        {" \n\t", nullptr},
        {"ftp://example.com/soup", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://", nullptr},
        {"https:///soup", nullptr},
        {"https://cook@example.com/soup", nullptr},
        {"https://cook:secret@example.com/soup", nullptr},
        {"cook:secret@example.com/soup", nullptr},
        {"https://:secret@example.com/soup", nullptr},
    };
    for (const auto& c : cases) {
        if (c.url) {
            EXPECT_EQ(WebpageRecipeImporter::url(c.typed).text(), c.url) << c.typed;
        } else {
            EXPECT_EQ(importErrorKind([&] { WebpageRecipeImporter::url(c.typed); }),
                      RecipeImportError::Kind::invalidURL)
                << c.typed;
        }
    }
}

TEST(WebpageRecipeImporter, ParsesTheFirstScriptHoldingARecipe) {
    const std::string organization = R"(<script type="application/ld+json">{"@type":"Organization"}</script>)";
    const std::string broken = R"(<script type="application/ld+json">{"@type":"Recipe",</script>)";
    const std::string escaped =
        R"(<script type='application/ld+json'>{&quot;@type&quot;:&quot;Recipe&quot;,&quot;name&quot;:&quot;Fish &amp; Chips&quot;}</script>)";
    struct Case {
        std::string html;
        const char* title;  // nullptr: noRecipeFound
    };
    const Case cases[] = {
        {page(organization + recipeScript), "Tomato Soup"},
        {page(broken + recipeScript), "Tomato Soup"},
        {page(escaped), "Fish & Chips"},
        {page(R"(<SCRIPT data-x="1" TYPE="application/LD+JSON" async>{"@type":"Recipe","name":"Loud"}</SCRIPT>)"),
         "Loud"},
        {page(R"(<script type=application/ld+json>{"@type":"Recipe","name":"Unquoted"}</script>)"), nullptr},
        {page(R"(<script>{"@type":"Recipe","name":"Plain script"}</script>)"), nullptr},
        {page(organization + broken), nullptr},
        {page(R"(<div itemscope itemtype="https://schema.org/Recipe"><h1 itemprop="name">Micro</h1></div>)"), nullptr},
        {"", nullptr},
        {std::string("\x00\xFF\xFE<script", 9), nullptr},
    };
    auto source = Url::parse("https://example.com/recipes/soup");
    for (const auto& c : cases) {
        if (c.title) {
            RecipeImportDraft d = WebpageRecipeImporter::parseHTML(c.html, source);
            EXPECT_EQ(d.recipe.title, Text(c.title)) << c.html;
            EXPECT_EQ(d.recipe.provenance.kind, ImportSourceKind::webpage);
            EXPECT_EQ(d.recipe.provenance.sourceURL, source);
            EXPECT_EQ(d.originalSource, c.html);
        } else {
            EXPECT_EQ(importErrorKind([&] { WebpageRecipeImporter::parseHTML(c.html, source); }),
                      RecipeImportError::Kind::noRecipeFound)
                << c.html;
        }
    }
}

TEST(WebpageRecipeImporter, FetchesAPageWithTheImportHeaders) {
    LoopbackHttpServer server;
    const std::string html = page(recipeScript);
    server.route("/recipes/soup", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, html});
    server.route("/old", LoopbackHttpServer::Reply{301, {{"Location", "/recipes/soup"}}, ""});

    Url requested = WebpageRecipeImporter::url(server.url("/old"));
    RecipeImportDraft d = WebpageRecipeImporter::fetch(requested);
    EXPECT_EQ(d.recipe.title, Text("Tomato Soup"));
    EXPECT_EQ(d.recipe.provenance.kind, ImportSourceKind::webpage);
    // The requested address, not the one after the redirect.
    EXPECT_EQ(d.recipe.provenance.sourceURL, requested);
    EXPECT_EQ(d.originalSource, html);
    // Relative images resolve against the requested address.
    ASSERT_EQ(d.recipe.imageURLs.size(), 1u);
    EXPECT_EQ(d.recipe.imageURLs[0].text(), server.url("/soup.jpg"));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.headers["accept"], "text/html,application/xhtml+xml");
        EXPECT_EQ(r.headers["user-agent"], "BrasswickStudio/1.0 recipe importer");
        EXPECT_EQ(r.headers.count("accept-encoding"), 0u);
        EXPECT_EQ(r.headers.count("cookie"), 0u);
    }
}

TEST(WebpageRecipeImporter, FailsWithTheStatusBeforeLookingAtTheBody) {
    LoopbackHttpServer server;
    for (int status : {404, 410, 500, 503, 304}) {
        std::string path = "/status" + std::to_string(status);
        // A recipe in the body of an error page is not imported, and a large
        // one does not turn the status into a size failure.
        server.route(path, LoopbackHttpServer::Reply{status, {}, pageOfSize(6'000'000)});
        try {
            WebpageRecipeImporter::fetch(*Url::parse(server.url(path)));
            ADD_FAILURE() << status;
        } catch (const RecipeImportError& e) {
            EXPECT_EQ(e.kind(), RecipeImportError::Kind::HTTPFailure);
            EXPECT_EQ(e.statusCode(), status);
            EXPECT_EQ(e.errorDescription(), "The webpage returned HTTP status " + std::to_string(status) + ".");
        }
    }
}

TEST(WebpageRecipeImporter, AcceptsAPageOfExactlyTheLimit) {
    LoopbackHttpServer server;
    const std::size_t limit = WebpageRecipeImporter::maximumResponseBytes;
    ASSERT_EQ(limit, 5'000'000u);
    for (bool declared : {true, false}) {
        LoopbackHttpServer::Reply exact{200, {}, pageOfSize(limit)};
        exact.sendContentLength = declared;
        LoopbackHttpServer::Reply over{200, {}, pageOfSize(limit + 1)};
        over.sendContentLength = declared;
        server.route("/exact", exact);
        server.route("/over", over);
        RecipeImportDraft d = WebpageRecipeImporter::fetch(*Url::parse(server.url("/exact")));
        EXPECT_EQ(d.recipe.title, Text("Tomato Soup"));
        EXPECT_EQ(d.originalSource.size(), limit);
        EXPECT_EQ(importErrorKind([&] { WebpageRecipeImporter::fetch(*Url::parse(server.url("/over"))); }),
                  RecipeImportError::Kind::responseTooLarge)
            << declared;
    }
}

TEST(WebpageRecipeImporter, PassesOnTransportFailures) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply slow{200, {}, pageOfSize(20000)};
    slow.stallAfterBodyBytes = 100;
    server.route("/slow", slow);
    for (int i = 0; i < 7; ++i) {
        server.route("/loop" + std::to_string(i),
                     LoopbackHttpServer::Reply{302, {{"Location", "/loop" + std::to_string(i + 1)}}, ""});
    }

    // Only the stalled page waits on the short timeout: the redirect chain,
    // which a busy machine can take longer than that to follow, must end on
    // its count.
    HttpSession quick;
    quick.timeout = 300ms;
    struct Case {
        std::string path;
        HttpFetchError::Kind kind;
        HttpSession session;
    };
    for (const Case& c : {Case{"/slow", HttpFetchError::Kind::timedOut, quick},
                          Case{"/loop0", HttpFetchError::Kind::tooManyRedirects, HttpSession{}}}) {
        try {
            WebpageRecipeImporter::fetch(*Url::parse(server.url(c.path)), c.session);
            ADD_FAILURE() << c.path;
        } catch (const HttpFetchError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path;
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    // Addresses the importer may not fetch are invalid before any request.
    for (const char* text : {"ftp://127.0.0.1/soup", "http://cook:pw@127.0.0.1/soup"}) {
        EXPECT_EQ(importErrorKind([&] { WebpageRecipeImporter::fetch(*Url::parse(text)); }),
                  RecipeImportError::Kind::invalidURL);
    }
}

TEST(WebpageRecipeImporter, ReadsAnyBodyAsUtf8WithReplacement) {
    LoopbackHttpServer server;
    // Latin-1 bytes for "Crème Brûlée", whatever the declared character set.
    const std::string latin1 = page(
        "<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Cr\xE8me Br\xFBl\xE9\x65\"}</script>");
    server.route("/latin1",
                 LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html; charset=iso-8859-1"}}, latin1});
    RecipeImportDraft d = WebpageRecipeImporter::fetch(*Url::parse(server.url("/latin1")));
    EXPECT_EQ(d.recipe.title, Text("Cr\uFFFDme Br\uFFFDl\uFFFDe"));
    EXPECT_EQ(d.originalSource.find('\xE8'), std::string::npos);

    server.route("/empty", LoopbackHttpServer::Reply{200, {}, ""});
    EXPECT_EQ(importErrorKind([&] { WebpageRecipeImporter::fetch(*Url::parse(server.url("/empty"))); }),
              RecipeImportError::Kind::noRecipeFound);
}

// The faults real recipe pages show, one small page each.
TEST(WebpageRecipeImporter, ReadsPagesAsTheyAreWritten) {
    // An inch mark written as an entity inside valid JSON stays as written.
    std::string inchMark =
        page(R"(<script type="application/ld+json">{"@type":"Recipe","name":"Shortbread",)"
             R"("recipeIngredient":["Roll to ⅛&quot; thick"],"recipeInstructions":["Bake."]}</script>)");
    RecipeImportDraft shortbread = WebpageRecipeImporter::parseHTML(inchMark, std::nullopt);
    EXPECT_EQ(shortbread.recipe.title, Text("Shortbread"));
    ASSERT_EQ(shortbread.recipe.ingredients.size(), 1u);
    EXPECT_EQ(shortbread.recipe.ingredients[0].originalText, Text("Roll to ⅛\" thick"));

    // Character references in titles, descriptions and steps are decoded.
    std::string references =
        page(R"(<script type="application/ld+json">{"@type":"Recipe","name":"Kwame&#39;s Jollof &amp; Plantain",)"
             R"("description":"Caf&eacute; style &ndash; &#x1F336;","recipeIngredient":["2 cups rice"],)"
             R"("recipeInstructions":[{"@type":"HowToStep","text":"Stir &amp;amp; serve"}]}</script>)");
    RecipeImportDraft jollof = WebpageRecipeImporter::parseHTML(references, std::nullopt);
    EXPECT_EQ(jollof.recipe.title, Text("Kwame's Jollof & Plantain"));
    EXPECT_EQ(jollof.recipe.slug, Text("kwame-s-jollof-plantain"));
    EXPECT_EQ(jollof.recipe.summary, std::optional<Text>("Café style – \U0001F336"));
    ASSERT_EQ(jollof.recipe.instructionSections.size(), 1u);
    // Decoded once only: "&amp;amp;" is "&amp;".
    EXPECT_EQ(jollof.recipe.instructionSections[0].steps[0].text, Text("Stir &amp; serve"));

    // Raw line breaks and tabs inside strings.
    std::string controls = page(
        "<script type=\"application/ld+json\">{\"@type\":\"Recipe\",\"name\":\"Two\tLines\",\n"
        "\"recipeInstructions\":[\"Mix.\nRest.\"],\"recipeIngredient\":[\"0,5 l milk\",\"2–3 eggs\",\"1 ½ cups "
        "flour\"]}"
        "</script>");
    RecipeImportDraft two = WebpageRecipeImporter::parseHTML(controls, std::nullopt);
    EXPECT_EQ(two.recipe.title, Text("Two\tLines"));
    EXPECT_EQ(two.recipe.instructionSections[0].steps[0].text, Text("Mix.\nRest."));
    ASSERT_EQ(two.recipe.ingredients.size(), 3u);
    EXPECT_EQ(two.recipe.ingredients[0].quantity, Rational(1, 2));
    EXPECT_EQ(two.recipe.ingredients[1].quantity, Rational(2, 1));
    EXPECT_EQ(two.recipe.ingredients[1].quantityUpperBound, Rational(3, 1));
    EXPECT_EQ(two.recipe.ingredients[2].quantity, Rational(3, 2));
}

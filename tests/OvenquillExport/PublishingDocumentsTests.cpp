// The pack's documents from fixed recipes: golden texts, the content rules,
// and hostile recipe texts that must stay inert.

#include "OvenquillExport/PublishingPackDocuments.h"
#include "OvenquillExport/RecipePublishing.h"

#include "support/PackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

// Compares the texts of a publishing pack with fixed expected documents. One sample recipe goes
// through the JSON-LD encoder, the web page, the search metadata and the social copy; edited and
// hostile variants then test refusals, optional parts and escaping. The caption tests follow clips
// from a render plan to timed cues and on to SRT and WebVTT text. The last group covers licence
// records, credits and project metadata. The page's expected text contains this JSON-LD, so a
// change to the encoder's output affects both.
const char* const lemonTartJSONLD = R"({
  "@context": "https://schema.org",
  "@type": "Recipe",
  "author": {
    "@type": "Person",
    "name": "Ada Baker"
  },
  "cookTime": "PT30M",
  "description": "Bright & tangy.",
  "image": [
    "https://example.com/img/tart.jpg"
  ],
  "keywords": "Crème brûlée, quick dinner",
  "name": "Lemon Tart",
  "prepTime": "PT15M",
  "recipeCategory": [
    "Dessert"
  ],
  "recipeCuisine": [
    "French"
  ],
  "recipeIngredient": [
    "200 g flour",
    "3 lemons"
  ],
  "recipeInstructions": [
    {
      "@type": "HowToSection",
      "itemListElement": [
        {
          "@type": "HowToStep",
          "text": "Rub the butter into the flour."
        }
      ],
      "name": "Pastry"
    },
    {
      "@type": "HowToSection",
      "itemListElement": [
        {
          "@type": "HowToStep",
          "text": "Bake at 180 °C for 30 min."
        }
      ]
    }
  ],
  "recipeYield": "8 slices",
  "totalTime": "PT45M"
})";

std::string lemonTartPage() {
    // Puts the JSON-LD into the script element unchanged, which is right only because this recipe
    // has no "<" in its texts. The ampersand shows the two rules side by side: it stays plain
    // inside the script and becomes an entity in the HTML. A section without a title gets a list
    // but no heading.
    return std::string(R"(<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>Lemon Tart</title>
  <meta name="description" content="Bright &amp; tangy.">
  <script type="application/ld+json">)") +
           lemonTartJSONLD + R"(</script>
  <style>body{max-width:48rem;margin:4rem auto;padding:0 1.5rem;font:18px/1.6 system-ui;color:#202522}h1,h2,h3{line-height:1.15}li{margin:.55rem 0}</style>
</head>
<body>
  <article>
    <h1>Lemon Tart</h1>
    <p>Bright &amp; tangy.</p>
    <h2>Ingredients</h2><ul><li>200 g flour</li>
<li>3 lemons</li></ul>
    <h2>Method</h2><h3>Pastry</h3><ol><li>Rub the butter into the flour.</li></ol>
<ol><li>Bake at 180 °C for 30 min.</li></ol>
  </article>
</body>
</html>)";
}

// Does not check the order of the times, so a test can build a clip that ends before it starts.
// The random id also keeps clips with the same caption distinct.
RenderClip clip(double in, double out, std::string caption) {
    RenderClip c;
    c.id = Uuid::random();
    c.trimIn = MediaTime::fromSeconds(in);
    c.trimOut = MediaTime::fromSeconds(out);
    c.captionText = std::move(caption);
    return c;
}

ProjectAudioTrack track(ProjectAudioRole role, const std::string& name, std::optional<AudioLicenseRecord> record,
                        double volume = 1, bool muted = false) {
    ProjectAudioTrack t;
    // A fixed id lets the expected JSON contain it. Tracks made here all share it, so tests tell
    // them apart by name.
    t.id = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    t.role = role;
    t.displayName = name;
    t.relativePath = "media/audio/" + name + ".m4a";
    t.volume = volume;
    t.isMuted = muted;
    t.licenseRecord = std::move(record);
    return t;
}

}  // namespace

// --- Recipe JSON-LD, page and SEO ---------------------------------------------------

TEST(RecipePublishing, GoldenDocumentsOfAFullRecipe) {
    const Recipe recipe = lemonTartRecipe();
    EXPECT_EQ(RecipeJSONLDEncoder::encode(recipe), lemonTartJSONLD);
    EXPECT_EQ(RecipeWebpageRenderer::render(recipe), lemonTartPage());
    // Keywords are a list here, while the JSON-LD joins them into one string with commas.
    EXPECT_EQ(json::encode(SEOMetadata(recipe)), R"({
  "canonicalPath": "/recipes/lemon-tart/",
  "description": "Bright & tangy.",
  "imageURLs": [
    "https://example.com/img/tart.jpg"
  ],
  "keywords": [
    "Crème brûlée",
    "quick dinner"
  ],
  "openGraphType": "article",
  "title": "Lemon Tart"
})");
    // A hashtag is the keyword in lower case without accents or spaces, so "Crème brûlée" turns
    // into #cremebrulee.
    EXPECT_EQ(PublishingDocuments::socialCopy(recipe), "Lemon Tart\n\nBright & tangy.\n\n#cremebrulee #quickdinner\n");

    // A canonical address only adds "url" to the embedded document.
    const Url canonical = *Url::parse("https://example.com/recipes/lemon-tart/");
    const std::string withURL = RecipeJSONLDEncoder::encode(recipe, canonical);
    EXPECT_NE(withURL.find("\"url\": \"https://example.com/recipes/lemon-tart/\""), std::string::npos);
    std::string page = RecipeWebpageRenderer::render(recipe, canonical);
    // Compares only from the end of the script element onwards, because the added address changes
    // the JSON before it. The visible page must stay the same.
    EXPECT_EQ(page.substr(page.find("</script>")), lemonTartPage().substr(lemonTartPage().find("</script>")));
}

TEST(RecipePublishing, ContentRulesInOrder) {
    // A case without an error expects both the encoder and the page renderer to accept the edited
    // recipe.
    struct Case {
        const char* name;
        std::function<void(Recipe&)> edit;
        std::optional<RecipePublishingError::Kind> error;
    };
    // The first broken rule decides the error: a recipe lacking both ingredients and steps is
    // reported for its ingredients. A section without steps is accepted as long as another one has
    // some. The invalid text has a byte that opens a two-byte UTF-8 character, followed by one
    // that cannot continue it.
    const std::vector<Case> cases = {
        {"blank title", [](Recipe& r) { r.title = " \n\t "; }, RecipePublishingError::Kind::missingTitle},
        {"title with spaces", [](Recipe& r) { r.title = "  Tart  "; }, std::nullopt},
        {"no ingredients nor steps",
         [](Recipe& r) {
             r.ingredients.clear();
             r.instructionSections.clear();
         },
         RecipePublishingError::Kind::missingIngredients},
        {"sections without steps",
         [](Recipe& r) {
             r.instructionSections = {packSection("A", {}), packSection(std::nullopt, {})};
         },
         RecipePublishingError::Kind::missingInstructions},
        {"one empty section beside a full one",
         [](Recipe& r) { r.instructionSections.insert(r.instructionSections.begin(), packSection(std::nullopt, {})); },
         std::nullopt},
        {"invalid UTF-8", [](Recipe& r) { r.ingredients[0].originalText = std::string("bad \xC3\x28"); },
         RecipePublishingError::Kind::serializationFailed},
    };
    for (const Case& c : cases) {
        // A new recipe for each case, so edits do not add up.
        Recipe recipe = lemonTartRecipe();
        c.edit(recipe);
        if (!c.error) {
            EXPECT_NO_THROW(RecipeJSONLDEncoder::encode(recipe)) << c.name;
            EXPECT_NO_THROW(RecipeWebpageRenderer::render(recipe)) << c.name;
            continue;
        }
        // Runs the encoder first and the page renderer second, as both must refuse with the same
        // kind of error.
        for (int page = 0; page < 2; ++page) {
            try {
                if (page)
                    RecipeWebpageRenderer::render(recipe);
                else
                    RecipeJSONLDEncoder::encode(recipe);
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const RecipePublishingError& e) {
                EXPECT_EQ(e.kind(), *c.error) << c.name;
                EXPECT_EQ(e.what(), RecipePublishingError::describe(*c.error)) << c.name;
            }
        }
    }
    EXPECT_STREQ(RecipePublishingError(RecipePublishingError::Kind::missingIngredients).what(),
                 "At least one ingredient is required.");
}

TEST(RecipePublishing, DurationsAndOptionalMembers) {
    // Zero and negative minutes give no duration at all. Hours are split off but never turned into
    // days, so 1500 minutes are 25 hours.
    const std::vector<std::pair<std::optional<int64_t>, std::optional<std::string>>> durations = {
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {1, "PT1M"},
        {45, "PT45M"},
        {60, "PT1H"},
        {90, "PT1H30M"},
        {1500, "PT25H"}};
    for (const auto& [minutes, text] : durations) EXPECT_EQ(RecipeJSONLDEncoder::isoDuration(minutes), text);

    Recipe recipe = lemonTartRecipe();
    recipe.times = {};
    // The negative time is left out of the document but still counts in the total: 40 - 10 = 30
    // minutes.
    recipe.times.preparationMinutes = -10;
    recipe.times.cookingMinutes = 40;
    recipe.summary = Text("");
    recipe.author.reset();
    recipe.imageURLs.clear();
    recipe.instructionSections[1].title = Text("");
    const json::Value doc = json::parse(RecipeJSONLDEncoder::encode(recipe));
    EXPECT_FALSE(doc.contains("prepTime"));
    EXPECT_EQ(doc["cookTime"], "PT40M");
    EXPECT_EQ(doc["totalTime"], "PT30M");
    EXPECT_EQ(doc["description"], "");
    EXPECT_FALSE(doc.contains("author"));
    EXPECT_FALSE(doc.contains("image"));
    EXPECT_FALSE(doc.contains("url"));
    EXPECT_EQ(doc["recipeInstructions"][1]["name"], "");

    // With the summary unset the search metadata makes a sentence from the title, while the page
    // leaves its paragraph and description empty.
    recipe.summary.reset();
    recipe.slug = "";
    const SEOMetadata seo(recipe);
    EXPECT_EQ(seo.description.str(), "Learn how to make Lemon Tart.");
    EXPECT_EQ(seo.canonicalPath.str(), "/recipes//");
    const std::string page = RecipeWebpageRenderer::render(recipe);
    EXPECT_NE(page.find("\n    <p></p>\n"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"description\" content=\"\">"), std::string::npos);
    EXPECT_NE(page.find("<h3></h3><ol><li>Bake"), std::string::npos);
}

TEST(RecipePublishing, HostileTextsStayInertText) {
    const Recipe recipe = hostileRecipe();
    const std::string jsonld = RecipeJSONLDEncoder::encode(recipe);
    // The standalone document holds every text exactly, its line ends as
    // line feeds.
    const json::Value doc = json::parse(jsonld);
    EXPECT_EQ(doc["name"], recipe.title.str());
    EXPECT_EQ(doc["recipeInstructions"][0]["itemListElement"][0]["text"],
              "Whisk.\n\nThen --> fold.\n\n1\n00:00:01,000 --> 00:00:02,000");

    const std::string page = RecipeWebpageRenderer::render(recipe);
    const std::size_t open = page.find("<script type=\"application/ld+json\">");
    // Searches from the opening tag on, so this is the first place where a browser would end the
    // script.
    const std::size_t close = page.find("</script>", open);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // The opening tag is 35 characters long, so this cuts out exactly what lies between the two
    // tags. Both positions have to be asserted first, since a failed search would give a
    // meaningless range.
    const std::string embedded = page.substr(open + 35, close - open - 35);
    // Nothing inside the script element can end it, and it reads back as the
    // same document.
    EXPECT_EQ(embedded.find('<'), std::string::npos);
    // The "<" characters must be written as JSON escapes and not as HTML entities, because a
    // browser does not decode entities inside a script and the texts would come out changed.
    EXPECT_EQ(json::parse(embedded), doc);
    // Exactly one script element and one closing tag: every other "<" of
    // recipe text is an entity.
    EXPECT_EQ(page.find("<script", open + 1), std::string::npos);
    EXPECT_EQ(page.find("</script>", close + 1), std::string::npos);
    // These patterns would only occur if recipe text had been written into the page as markup.
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<h1>Boom"), std::string::npos);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_NE(
        page.find("<title>Tea &amp; &quot;Toast&quot; &lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"),
        std::string::npos);
    // Inside an attribute the quotation marks matter too, so the apostrophe becomes an entity as
    // well.
    EXPECT_NE(page.find("content=\"&lt;img src=x onerror=alert(1)&gt; it&#39;s --&gt; done\""), std::string::npos);
    EXPECT_NE(page.find("<li>A &amp; B &lt; C &gt; D</li>"), std::string::npos);
    // Text outside ASCII is written as it is, without entities.
    EXPECT_NE(page.find("<li>\xE2\x80\x8F"
                        "\xD9\x85\xD9\x84\xD8\xAD 🍋</li>"),
              std::string::npos);
    // Text that already looks like an entity is escaped once more, so a reader sees exactly what
    // was typed.
    EXPECT_EQ(RecipeWebpageRenderer::escapeHTML("&lt;"), "&amp;lt;");

    // The social copy is plain text, so title and summary go in without escaping.
    EXPECT_EQ(PublishingDocuments::socialCopy(recipe),
              recipe.title.str() + "\n\n" + recipe.summary->str() + "\n\n#recipe #quickdinner\n");
    EXPECT_EQ(SEOMetadata(recipe).canonicalPath.str(), "/recipes/../../x/");
}

// --- Captions -------------------------------------------------------------------------

TEST(Captions, CuesFollowTheRenderedTimeline) {
    RenderPlan plan;
    plan.introDurationSeconds = 2.5;
    // The clips last 3 s, 0.04 s and 1 s. After an intro of 2.5 s they start at 2.5, 5.5 and 5.54
    // s.
    plan.clips = {clip(1, 4, "First"), clip(0, 0.04, "Second"), clip(2, 3, "Second")};
    const std::vector<CaptionCue> cues = CaptionRenderer::cues(plan);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].start.seconds(), 2.5);
    EXPECT_EQ(cues[0].end.seconds(), 5.5);
    EXPECT_EQ(cues[1].start.seconds(), 5.5);
    EXPECT_EQ(cues[1].end.seconds(), 5.6);  // shown for at least 0.1 s
    // The next clip starts where the short one really ends on the timeline.
    EXPECT_NEAR(cues[2].start.seconds(), 5.54, 1.0 / 600);
    EXPECT_NEAR(cues[2].end.seconds(), 6.54, 1.0 / 600);
    EXPECT_EQ(cues[2].start.timescale, 600);
    // The captions are the same, so the ids cannot be derived from the text alone.
    EXPECT_NE(cues[1].id, cues[2].id);

    // SRT numbers its cues from 1 and puts a comma before the milliseconds. WebVTT, tested next,
    // starts with a header line, has no numbers here and uses a dot.
    EXPECT_EQ(CaptionRenderer::srt({cues[0], cues[1]}),
              "1\n00:00:02,500 --> 00:00:05,500\nFirst\n\n2\n00:00:05,500 --> 00:00:05,600\nSecond\n");
    EXPECT_EQ(CaptionRenderer::webVTT({cues[0], cues[1]}),
              "WEBVTT\n\n00:00:02.500 --> 00:00:05.500\nFirst\n\n00:00:05.500 --> 00:00:05.600\nSecond\n");

    // An intro that is negative or not a number counts as no intro, so the first cue starts at 0.
    plan.introDurationSeconds = -3;
    EXPECT_EQ(CaptionRenderer::cues(plan)[0].start.seconds(), 0.0);
    plan.introDurationSeconds = std::nan("");
    EXPECT_EQ(CaptionRenderer::cues(plan)[0].start.seconds(), 0.0);
    // The clip's length would be -1 s, yet its cue still gets the minimum of 0.1 s. The intro is
    // still NaN from above, so the cue starts at 0.
    plan.clips = {clip(4, 3, "Backwards")};
    EXPECT_NEAR(CaptionRenderer::cues(plan)[0].end.seconds(), 0.1, 1e-9);

    plan.clips.clear();
    EXPECT_TRUE(CaptionRenderer::cues(plan).empty());
    EXPECT_EQ(CaptionRenderer::srt({}), "");
    EXPECT_EQ(CaptionRenderer::webVTT({}), "WEBVTT\n\n\n");
}

TEST(Captions, Timestamps) {
    // Time is rounded to whole milliseconds before it is split into fields, so 59.9996 s carries
    // over into the next minute instead of showing 60 seconds. A half rounds up, as 1.5 ms becomes
    // 2. Hours may take more than two digits, and negative or NaN times read as zero.
    const std::vector<std::tuple<double, std::string>> cases = {
        {0, "00:00:00,000"},      {0.0015, "00:00:00,002"},  {-4, "00:00:00,000"},     {std::nan(""), "00:00:00,000"},
        {3725.5, "01:02:05,500"}, {360000, "100:00:00,000"}, {59.9996, "00:01:00,000"}};
    for (const auto& [t, text] : cases) EXPECT_EQ(CaptionRenderer::timestamp(t, ','), text) << t;
    EXPECT_EQ(CaptionRenderer::timestamp(3725.5, '.'), "01:02:05.500");
}

TEST(Captions, CueTextCannotBreakItsCue) {
    struct Case {
        std::string text, srt, vtt;
    };
    // A blank line would end a cue in either format, so blank lines and lines of spaces are
    // removed. An arrow could be read as a timing line: SRT has no escapes and gets it shortened
    // to "->", while WebVTT writes ">" as an entity. Markup is left alone in SRT and escaped in
    // WebVTT.
    const std::vector<Case> cases = {
        {"Plain text", "Plain text", "Plain text"},
        {"Two\nlines", "Two\nlines", "Two\nlines"},
        {"Whisk.\r\n\r\nThen fold.", "Whisk.\nThen fold.", "Whisk.\nThen fold."},
        {"\nA\n \nB\n", "A\nB", "A\nB"},
        {"a --> b", "a -> b", "a --&gt; b"},
        {"a ---> b", "a -> b", "a ---&gt; b"},
        {"<b>bold</b> & co", "<b>bold</b> & co", "&lt;b&gt;bold&lt;/b&gt; &amp; co"},
        {"\xE2\x80\x8F"
         "\xD9\x85\xD9\x84\xD8\xAD 🍋",
         "\xE2\x80\x8F"
         "\xD9\x85\xD9\x84\xD8\xAD 🍋",
         "\xE2\x80\x8F"
         "\xD9\x85\xD9\x84\xD8\xAD 🍋"},
        {"1\n00:00:01,000 --> 00:00:02,000", "1\n00:00:01,000 -> 00:00:02,000", "1\n00:00:01,000 --&gt; 00:00:02,000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionRenderer::srtText(c.text), c.srt) << c.text;
        EXPECT_EQ(CaptionRenderer::webVTTText(c.text), c.vtt) << c.text;
    }
}

// --- Production documents -------------------------------------------------------------

TEST(ProductionDocuments, LicenceRecordsCreditsAndMetadata) {
    AudioLicenseRecord record;
    // The credit line further down is put together from the track's name, the provider and the
    // licence name.
    record.basis = AudioLicenseBasis::creativeCommonsAttribution;
    record.providerName = "Free Music";
    record.sourcePageURL = Url::parse("https://music.example/track/7");
    record.licenseName = "CC BY 4.0";
    record.licenseURL = Url::parse("https://creativecommons.org/licenses/by/4.0/");
    // The date is written to the JSON as a plain number, and the fraction is kept.
    record.recordedAt = Date{100.5};

    const ProjectAudioTrack music = track(ProjectAudioRole::music, "Bright Morning", record);
    const AudioLicenseExportRecord exported(music, Text("licenses/6F9619FF-8B86-D011-B42D-00C04FC964FF-receipt.pdf"));
    // Role, title, audio path and id come from the track, the licence fields from its record, and
    // the receipt path from the second argument.
    EXPECT_EQ(json::encode(exported), R"({
  "basis": "creativeCommonsAttribution",
  "licenseName": "CC BY 4.0",
  "licenseURL": "https://creativecommons.org/licenses/by/4.0/",
  "providerName": "Free Music",
  "receiptPath": "licenses/6F9619FF-8B86-D011-B42D-00C04FC964FF-receipt.pdf",
  "recordedAt": 100.5,
  "role": "music",
  "sourceAudioPath": "media/audio/Bright Morning.m4a",
  "sourcePageURL": "https://music.example/track/7",
  "title": "Bright Morning",
  "trackID": "6F9619FF-8B86-D011-B42D-00C04FC964FF"
})");
    EXPECT_EQ(exported.creditLine(), "Bright Morning — Free Music — CC BY 4.0");

    // A track without a record still yields a complete entry, with fixed texts that say the
    // details are not recorded. Only the receipt path is missing, because none was given.
    const AudioLicenseExportRecord unrecorded(track(ProjectAudioRole::voiceOver, "Voice", std::nullopt), std::nullopt);
    const json::Value fallback = json::parse(json::encode(unrecorded));
    EXPECT_EQ(fallback["basis"], "unknown");
    EXPECT_EQ(fallback["providerName"], "Not recorded");
    EXPECT_EQ(fallback["licenseName"], "Licence details not recorded");
    EXPECT_EQ(fallback["recordedAt"].get<double>(), -63114076800.0);
    // Checks the text itself as well, since the parsed number would be equal if it had been
    // written with an exponent or a fraction.
    EXPECT_NE(json::encode(unrecorded).find("\"recordedAt\": -63114076800"), std::string::npos);
    EXPECT_FALSE(fallback.contains("receiptPath"));

    AudioLicenseRecord attributed = record;
    attributed.attributionText = Text("Music by Someone (CC BY)");
    AudioLicenseRecord emptyAttribution = record;
    emptyAttribution.attributionText = Text("");
    // The unrecorded track stands in the middle to show that it is left out and the others keep
    // their order. A's own attribution text replaces the composed credit; B's has no content, so
    // the composed line is used.
    const std::vector<AudioLicenseExportRecord> records = {
        AudioLicenseExportRecord(track(ProjectAudioRole::music, "A", attributed), std::nullopt), unrecorded,
        AudioLicenseExportRecord(track(ProjectAudioRole::music, "B", emptyAttribution), std::nullopt)};
    EXPECT_EQ(PublishingDocuments::musicCredits(records), "Music by Someone (CC BY)\nB — Free Music — CC BY 4.0\n");
    EXPECT_EQ(PublishingDocuments::musicCredits({unrecorded}), "");

    // Muted tracks and those with a volume of zero or NaN are dropped. The voice track stays
    // although it has no licence record, so the selection depends on what can be heard and not on
    // the paperwork.
    const std::vector<ProjectAudioTrack> tracks = {track(ProjectAudioRole::music, "loud", record),
                                                   track(ProjectAudioRole::music, "muted", record, 1, true),
                                                   track(ProjectAudioRole::music, "silent", record, 0),
                                                   track(ProjectAudioRole::music, "nan", record, std::nan("")),
                                                   track(ProjectAudioRole::voiceOver, "voice", std::nullopt, 0.2)};
    const auto audible = PublishingDocuments::audibleTracks(tracks);
    ASSERT_EQ(audible.size(), 2u);
    EXPECT_EQ(audible[0].displayName.str(), "loud");
    EXPECT_EQ(audible[1].displayName.str(), "voice");

    // The test sets only the ids, slug and version. The caption note and the localFirst flag in
    // the expected text are defaults of the type.
    ProductionMetadata metadata;
    metadata.projectID = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    metadata.recipeSlug = "lemon-tart";
    metadata.presetID = "com.ovenquill.included.editorial-light";
    metadata.presetVersion = "1.0.0";
    EXPECT_EQ(json::encode(metadata), R"({
  "captionSource": "Draft captions derived from linked method instructions and shot labels; review before publishing.",
  "localFirst": true,
  "presetID": "com.ovenquill.included.editorial-light",
  "presetVersion": "1.0.0",
  "projectID": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
  "recipeSlug": "lemon-tart"
})");
}

TEST(ProductionDocuments, SocialCopyVariants) {
    Recipe recipe = lemonTartRecipe();
    // Without keywords the hashtag line goes away together with the blank line before it.
    recipe.keywords.clear();
    EXPECT_EQ(PublishingDocuments::socialCopy(recipe), "Lemon Tart\n\nBright & tangy.\n");
    recipe.summary = Text("");
    EXPECT_EQ(PublishingDocuments::socialCopy(recipe), "Lemon Tart\n\n\n");
    // An unset summary is replaced by a standard sentence.
    recipe.summary.reset();
    // The keywords differ only in capitals and lead to the same hashtag, which is then written
    // twice, as duplicates are not merged.
    recipe.keywords = {Text("Quick Dinner"), Text("quick dinner")};
    EXPECT_EQ(PublishingDocuments::socialCopy(recipe),
              "Lemon Tart\n\nSave this recipe for later.\n\n#quickdinner #quickdinner\n");
}

/*
 * Turns a recipe into the JSON-LD text, the HTML page that embeds it and the search metadata. Data
 * flows one way: render calls encode for the JSON before it builds any markup, and encode calls
 * validate, which throws the first entry of brokenRules, so neither output exists for a recipe
 * that breaks a content rule. SEOMetadata stands apart and checks no rules, but it picks its
 * pictures through the same images function as encode, so both list the same ones when given the
 * same arguments. Nothing is kept between calls.
 */
#include "OvenquillExport/RecipePublishing.h"

namespace ovenquill {

std::string RecipePublishingError::describe(Kind kind) {
    switch (kind) {
        case Kind::missingTitle:
            return "A recipe title is required.";
        case Kind::missingIngredients:
            return "At least one ingredient is required.";
        case Kind::missingInstructions:
            return "At least one instruction is required.";
        case Kind::serializationFailed:
            return "The publishing data could not be serialized.";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a newly added Kind. A value outside the enumeration ends here with an empty text.
    return {};
}

// --- JSON-LD --------------------------------------------------------------------

std::vector<RecipePublishingError::Kind> RecipeJSONLDEncoder::brokenRules(const Recipe& recipe) {
    using Kind = RecipePublishingError::Kind;
    std::vector<Kind> broken;
    // The trimmed copy serves only this test; encode publishes the title without trimming it.
    if (trimmed(recipe.title.str()).empty()) broken.push_back(Kind::missingTitle);
    if (recipe.ingredients.empty()) broken.push_back(Kind::missingIngredients);
    // One step in any section is enough. Sections without steps are accepted beside it, and encode
    // still writes them, with an empty list.
    bool anyStep = false;
    for (const auto& section : recipe.instructionSections) anyStep = anyStep || !section.steps.empty();
    if (!anyStep) broken.push_back(Kind::missingInstructions);
    return broken;
}

void RecipeJSONLDEncoder::validate(const Recipe& recipe) {
    // The order in which brokenRules adds its entries decides which error is thrown when several
    // rules are broken.
    if (const auto broken = brokenRules(recipe); !broken.empty()) throw RecipePublishingError(broken.front());
}

std::optional<std::string> RecipeJSONLDEncoder::isoDuration(std::optional<int64_t> minutes) {
    // Zero and negative values stop here, so the division and remainder below work on positive
    // numbers and at least one part always follows "PT".
    if (!minutes || *minutes < 1) return std::nullopt;
    const int64_t m = *minutes;
    std::string text = "PT";
    // 90 gives "PT1H30M", 120 gives "PT2H" and 45 gives "PT45M". Hours are not carried into days:
    // 1500 gives "PT25H".
    if (m >= 60) text += std::to_string(m / 60) + "H";
    if (m % 60 != 0) text += std::to_string(m % 60) + "M";
    return text;
}

std::vector<std::string> RecipeJSONLDEncoder::images(const Recipe& recipe, const std::vector<std::string>& packImages) {
    // The two sources are never mixed: a single web image is enough to leave out all pack images.
    if (recipe.imageURLs.empty()) return packImages;
    std::vector<std::string> out;
    for (const Url& url : recipe.imageURLs) out.push_back(url.text());
    return out;
}

std::string RecipeJSONLDEncoder::encode(const Recipe& recipe, const std::optional<Url>& canonicalURL,
                                        const std::vector<std::string>& packImages) {
    validate(recipe);
    auto lf = [](const Text& text) { return withLineFeeds(text.str()); };

    json::Value document = json::Value::object();
    document["@context"] = "https://schema.org";
    document["@type"] = "Recipe";
    document["name"] = lf(recipe.title);
    json::Value ingredients = json::Value::array();
    for (const auto& ingredient : recipe.ingredients) ingredients.push_back(lf(ingredient.originalText));
    document["recipeIngredient"] = std::move(ingredients);
    json::Value sections = json::Value::array();
    for (const auto& section : recipe.instructionSections) {
        json::Value object = json::Value::object();
        object["@type"] = "HowToSection";
        json::Value steps = json::Value::array();
        for (const auto& step : section.steps) {
            json::Value item = json::Value::object();
            item["@type"] = "HowToStep";
            item["text"] = lf(step.text);
            steps.push_back(std::move(item));
        }
        object["itemListElement"] = std::move(steps);
        // An untitled section gets no "name" key at all, rather than an empty one.
        if (section.title) object["name"] = lf(*section.title);
        sections.push_back(std::move(object));
    }
    document["recipeInstructions"] = std::move(sections);

    // From here on a key is written only when there is something to put in it. For the optional
    // texts presence decides, not content: a summary that is present but empty still gives an
    // empty "description".
    if (canonicalURL) document["url"] = canonicalURL->text();
    if (recipe.summary) document["description"] = lf(*recipe.summary);
    if (recipe.author) document["author"] = json::Value{{"@type", "Person"}, {"name", lf(*recipe.author)}};
    if (recipe.yield) document["recipeYield"] = lf(*recipe.yield);
    auto textList = [](const auto& items, auto&& text) {
        json::Value list = json::Value::array();
        for (const auto& item : items) list.push_back(text(item));
        return list;
    };
    if (const std::vector<std::string> pictures = images(recipe, packImages); !pictures.empty())
        document["image"] = textList(pictures, [](const std::string& u) { return u; });
    if (!recipe.categories.empty()) document["recipeCategory"] = textList(recipe.categories, lf);
    if (!recipe.cuisines.empty()) document["recipeCuisine"] = textList(recipe.cuisines, lf);
    // Unlike categories and cuisines, which become arrays, the keywords become one string: "quick"
    // and "vegan" give "quick, vegan".
    if (!recipe.keywords.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < recipe.keywords.size(); ++i) {
            if (i) joined += ", ";
            joined += lf(recipe.keywords[i]);
        }
        document["keywords"] = joined;
    }
    // isoDuration gives nothing for an absent time or one below a minute, so such a time leaves
    // its key out instead of publishing a zero duration.
    if (auto d = isoDuration(recipe.times.preparationMinutes)) document["prepTime"] = *d;
    if (auto d = isoDuration(recipe.times.cookingMinutes)) document["cookTime"] = *d;
    if (auto d = isoDuration(recipe.times.totalMinutes())) document["totalTime"] = *d;

    try {
        return json::dump(document);
    } catch (const json::EncodingError&) {
        // A text that is not valid UTF-8 cannot be written as JSON.
        throw RecipePublishingError(RecipePublishingError::Kind::serializationFailed);
    }
}

// --- Web page -------------------------------------------------------------------

std::string RecipeWebpageRenderer::escapeHTML(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    // The input is read once and entities go only to the output, so their own "&" is not escaped
    // again: "<&" becomes "&lt;&amp;". Working byte by byte is fine for UTF-8, because the bytes
    // of multi-byte characters never equal any of these ASCII characters.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += quotes ? "&quot;" : "\"";
                break;
            case '\'':
                out += quotes ? "&#39;" : "'";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RecipeWebpageRenderer::render(const Recipe& recipe, const std::optional<Url>& canonicalURL,
                                          const std::vector<std::string>& packImages) {
    const std::string jsonText = RecipeJSONLDEncoder::encode(recipe, canonicalURL, packImages);
    auto escaped = [](const Text& text) { return escapeHTML(withLineFeeds(text.str())); };
    std::string scriptSafe;
    scriptSafe.reserve(jsonText.size());
    for (char c : jsonText) {
        if (c == '<')
            scriptSafe += "\\u003C";
        else
            scriptSafe += c;
    }

    const std::string title = escaped(recipe.title);
    // The summary goes into a quoted attribute as well as a paragraph, so its quotes must be
    // escaped too. Without a summary both places stay on the page, empty.
    const std::string summary = recipe.summary ? escaped(*recipe.summary) : std::string();

    std::string ingredients;
    for (std::size_t i = 0; i < recipe.ingredients.size(); ++i) {
        if (i) ingredients += '\n';
        ingredients += "<li>" + escaped(recipe.ingredients[i].originalText) + "</li>";
    }

    std::string method;
    for (std::size_t s = 0; s < recipe.instructionSections.size(); ++s) {
        const auto& section = recipe.instructionSections[s];
        if (s) method += '\n';
        if (section.title) method += "<h3>" + escaped(*section.title) + "</h3>";
        // Each section opens a list of its own, so step numbers start again at 1 in every section,
        // titled or not.
        method += "<ol>";
        for (std::size_t i = 0; i < section.steps.size(); ++i) {
            if (i) method += '\n';
            method += "<li>" + escaped(section.steps[i].text) + "</li>";
        }
        method += "</ol>";
    }

    std::string page;
    page += "<!doctype html>\n";
    page += "<html lang=\"en\">\n";
    page += "<head>\n";
    page += "  <meta charset=\"utf-8\">\n";
    page += "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "  <title>" + title + "</title>\n";
    page += "  <meta name=\"description\" content=\"" + summary + "\">\n";
    page += "  <script type=\"application/ld+json\">" + scriptSafe + "</script>\n";
    page +=
        "  <style>body{max-width:48rem;margin:4rem auto;padding:0 1.5rem;font:18px/1.6 "
        "system-ui;color:#202522}h1,h2,h3{line-height:1.15}li{margin:.55rem 0}</style>\n";
    page += "</head>\n";
    page += "<body>\n";
    page += "  <article>\n";
    page += "    <h1>" + title + "</h1>\n";
    page += "    <p>" + summary + "</p>\n";
    page += "    <h2>Ingredients</h2><ul>" + ingredients + "</ul>\n";
    page += "    <h2>Method</h2>" + method + "\n";
    page += "  </article>\n";
    page += "</body>\n";
    page += "</html>";
    return page;
}

// --- SEO ------------------------------------------------------------------------

SEOMetadata::SEOMetadata(const Recipe& recipe, const std::vector<std::string>& packImages)
    : title(withLineFeeds(recipe.title.str())),
      description(
          withLineFeeds(recipe.summary ? recipe.summary->str() : "Learn how to make " + recipe.title.str() + ".")),
      canonicalPath(Text("/recipes/" + recipe.slug.str() + "/")),
      openGraphType(Text("article")) {
    // These texts have normalised line feeds but are not HTML-escaped, so code that puts them into
    // markup must escape them itself.
    for (const std::string& image : RecipeJSONLDEncoder::images(recipe, packImages)) imageURLs.emplace_back(image);
    for (const Text& keyword : recipe.keywords) keywords.emplace_back(withLineFeeds(keyword.str()));
}

}  // namespace ovenquill

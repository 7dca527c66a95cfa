#pragma once

// The recipe as published: the schema.org Recipe JSON-LD document, the
// self-contained recipe web page that embeds it, and the page's SEO details.
// Every recipe text is published with line feeds only (CR LF and lone CR
// become LF). Pictures: the recipe's web images, or when it has none the
// pack's own pictures named relative to the page ("thumbnail-16x9.png").
// Stateless and pure; safe from any thread.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Url.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

// A recipe that cannot be published: the content rules (title, ingredients,
// steps) and a document that cannot be written as JSON.
class RecipePublishingError : public std::runtime_error {
public:
    enum class Kind { missingTitle, missingIngredients, missingInstructions, serializationFailed };

    explicit RecipePublishingError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }
    static std::string describe(Kind kind);

private:
    Kind kind_;
};

class RecipeJSONLDEncoder {
public:
    RecipeJSONLDEncoder() = delete;

    // The recipe as one schema.org Recipe object: pretty-printed, keys
    // sorted, "/" not escaped. Throws RecipePublishingError: the content
    // rules in the order title, ingredients, steps, and serializationFailed
    // for a text that is not valid UTF-8.
    static std::string encode(const Recipe& recipe, const std::optional<Url>& canonicalURL = std::nullopt,
                              const std::vector<std::string>& packImages = {});

    // The recipe's web image addresses; when it has none, the pack's own
    // pictures as given.
    static std::vector<std::string> images(const Recipe& recipe, const std::vector<std::string>& packImages);

    // The content rules alone, as encode applies them: throws the first
    // broken one.
    static void validate(const Recipe& recipe);
    // Every broken content rule, in the order title, ingredients, steps.
    static std::vector<RecipePublishingError::Kind> brokenRules(const Recipe& recipe);

    // "PT" + hours + "H" + minutes + "M" (each part only when not 0); nothing
    // for an absent value or one below 1 minute.
    static std::optional<std::string> isoDuration(std::optional<int64_t> minutes);
};

class RecipeWebpageRenderer {
public:
    RecipeWebpageRenderer() = delete;

    // A fixed HTML5 page of the title, summary, ingredients and method with
    // the JSON-LD in its head. Every recipe text is HTML-escaped; in the
    // embedded JSON every "<" is written \u003C so no text can end the script
    // element. The last line "</html>" has no line feed. Throws as
    // RecipeJSONLDEncoder::encode does.
    static std::string render(const Recipe& recipe, const std::optional<Url>& canonicalURL = std::nullopt,
                              const std::vector<std::string>& packImages = {});

    // "&", "<", ">", '"' and "'" replaced by their entities, "&" first; with
    // `quotes` false only "&", "<" and ">" (text outside any attribute, as a
    // WebVTT cue holds it).
    static std::string escapeHTML(std::string_view text, bool quotes = true);
};

// The search and sharing details of the recipe page.
struct SEOMetadata {
    Text title;
    Text description;
    Text canonicalPath;
    Text openGraphType;
    std::vector<Text> imageURLs;
    std::vector<Text> keywords;

    SEOMetadata() = default;
    // From the recipe: its title as stored; the summary when present (even
    // empty), else "Learn how to make <title>."; "/recipes/<slug>/";
    // "article"; the images (RecipeJSONLDEncoder::images) and keywords in
    // order.
    explicit SEOMetadata(const Recipe& recipe, const std::vector<std::string>& packImages = {});

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("title", self.title);
        visit("description", self.description);
        visit("canonicalPath", self.canonicalPath);
        visit("openGraphType", self.openGraphType);
        visit("imageURLs", self.imageURLs);
        visit("keywords", self.keywords);
    }
    friend bool operator==(const SEOMetadata&, const SEOMetadata&) = default;
};

}  // namespace ovenquill

#include "OvenquillImport/WebpageRecipeImporter.h"

#include "OvenquillCore/Json.h"
#include "OvenquillImport/HtmlScriptFinder.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/RecipeJSONLDImporter.h"

#include <string>

namespace ovenquill {

Url WebpageRecipeImporter::url(std::string_view typed) {
    std::string text = trimmed(typed);
    if (text.empty()) throw RecipeImportError::invalidURL();
    if (text.find("://") == std::string::npos) text = "https://" + text;
    auto url = Url::parse(text);
    if (!url || !HttpFetcher::isFetchableURL(*url)) throw RecipeImportError::invalidURL();
    return *url;
}

RecipeImportDraft WebpageRecipeImporter::fetch(const Url& url, const HttpSession& session, std::stop_token stop) {
    if (!HttpFetcher::isFetchableURL(url)) throw RecipeImportError::invalidURL();
    HttpRequest request{
        url, {{"Accept", std::string(acceptHeader)}, {"User-Agent", std::string(userAgent)}}, maximumResponseBytes};
    HttpResponse response = HttpFetcher::get(request, session, stop);
    if (!response.isSuccess()) throw RecipeImportError::HTTPFailure(response.statusCode);
    if (response.exceededMaximumBodyBytes) throw RecipeImportError::responseTooLarge();
    std::string page = importtext::decodeUtf8Lossy(response.body);
    response.body.clear();
    response.body.shrink_to_fit();
    return parseHTML(page, url);
}

RecipeImportDraft WebpageRecipeImporter::parseHTML(std::string_view page, const std::optional<Url>& sourceURL) {
    // A script is read as found first: decoding entities in valid JSON would
    // break strings that hold one ("⅛&quot;" for an inch mark). Only a script
    // that is not JSON as found is read again with "&quot;" and "&amp;"
    // decoded, as some pages escape their whole script.
    auto parseScript = [&](std::string_view content) -> std::optional<RecipeImportDraft> {
        try {
            return RecipeJSONLDImporter::parse(content, sourceURL);
        } catch (const json::DecodingError&) {
            std::string decoded = HtmlScriptFinder::decodeEntities(content);
            if (decoded == content) return std::nullopt;
            try {
                return RecipeJSONLDImporter::parse(decoded, sourceURL);
            } catch (const json::DecodingError&) {
                return std::nullopt;  // not JSON either way: try the next script
            }
        }
    };
    HtmlScriptFinder finder(page);
    while (auto content = finder.next()) {
        try {
            if (auto draft = parseScript(*content)) {
                draft->recipe.provenance.kind = ImportSourceKind::webpage;
                draft->originalSource = std::string(page);
                return std::move(*draft);
            }
        } catch (const RecipeImportError& e) {
            if (e.kind() != RecipeImportError::Kind::noRecipeFound) throw;
        }
    }
    throw RecipeImportError::noRecipeFound();
}

}  // namespace ovenquill

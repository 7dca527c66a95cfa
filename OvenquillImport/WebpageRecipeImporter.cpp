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
    HttpRequest request{url,
                        {{"Accept", std::string(acceptHeader)}, {"User-Agent", std::string(userAgent)}},
                        maximumResponseBytes};
    HttpResponse response = HttpFetcher::get(request, session, stop);
    if (!response.isSuccess()) throw RecipeImportError::HTTPFailure(response.statusCode);
    if (response.exceededMaximumBodyBytes) throw RecipeImportError::responseTooLarge();
    std::string page = importtext::decodeUtf8Lossy(response.body);
    response.body.clear();
    response.body.shrink_to_fit();
    return parseHTML(page, url);
}

RecipeImportDraft WebpageRecipeImporter::parseHTML(std::string_view page, const std::optional<Url>& sourceURL) {
    HtmlScriptFinder finder(page);
    while (auto content = finder.next()) {
        try {
            RecipeImportDraft draft =
                RecipeJSONLDImporter::parse(HtmlScriptFinder::decodeEntities(*content), sourceURL);
            draft.recipe.provenance.kind = ImportSourceKind::webpage;
            draft.originalSource = std::string(page);
            return draft;
        } catch (const json::DecodingError&) {
            // Not JSON: try the next script.
        } catch (const RecipeImportError& e) {
            if (e.kind() != RecipeImportError::Kind::noRecipeFound) throw;
        }
    }
    throw RecipeImportError::noRecipeFound();
}

}  // namespace ovenquill

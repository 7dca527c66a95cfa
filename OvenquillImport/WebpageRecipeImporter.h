#pragma once

// Turns an address typed by the user into a checked web address, downloads
// the page and pulls the recipe out of its JSON-LD scripts. Microdata, RDFa
// and the page's visible text are not read; nothing the page names is
// fetched or run.

#include "OvenquillCore/Url.h"
#include "OvenquillImport/HttpFetcher.h"
#include "OvenquillImport/RecipeImportDraft.h"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string_view>

namespace ovenquill {

class WebpageRecipeImporter {
public:
    // A larger page body is refused.
    static constexpr std::size_t maximumResponseBytes = 5'000'000;
    static constexpr std::string_view acceptHeader = "text/html,application/xhtml+xml";
    static constexpr std::string_view userAgent = "BrasswickStudio/1.0 recipe importer";

    // The typed text, trimmed, with "https://" put in front when it holds no
    // "://". Throws RecipeImportError::invalidURL unless the result is an
    // http or https address with a host and without a user name or password.
    static Url url(std::string_view typed);

    // Downloads the page (blocking: call it from a worker thread) and parses
    // it with parseHTML, the requested address as source. Throws
    // RecipeImportError (invalidURL, HTTPFailure, responseTooLarge,
    // noRecipeFound) or HttpFetchError (no connection, time-out, a refused
    // redirect, cancellation through `stop`).
    static RecipeImportDraft fetch(const Url& url, const HttpSession& session = {}, std::stop_token stop = {});

    // The recipe of the first JSON-LD script of the page that holds one, with
    // provenance kind `webpage` and the whole page as original source. A
    // script is read as found, and only when that is not JSON, again with
    // "&quot;" and "&amp;" decoded. Throws RecipeImportError::noRecipeFound.
    static RecipeImportDraft parseHTML(std::string_view page, const std::optional<Url>& sourceURL);
};

}  // namespace ovenquill

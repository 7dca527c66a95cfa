#pragma once

// A small HTTP(S) client for the few downloads the program makes on the user's
// request (a recipe webpage, its photo). One GET per call, synchronous: run it
// on a worker thread. Safe to call from several threads at once.
//
// Limits that always hold:
// - only http and https, for the first address and every redirect;
// - no user name or password in any address;
// - at most `HttpSession::maximumRedirects` redirects (301, 302, 303, 307, 308);
// - one deadline for the whole exchange, redirects included;
// - the body is counted while it streams in and the transfer stops as soon as
//   it passes the caller's cap, so an oversized body never sits in memory;
// - nothing is cached, no cookies are kept or sent, nothing is retried.

#include "OvenquillCore/Url.h"

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace ovenquill {

// Settings shared by the requests of one caller.
struct HttpSession {
    // The whole exchange, from connecting to the last body byte.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    int maximumRedirects = 5;
};

struct HttpRequest {
    Url url;
    // Header lines sent besides the ones HTTP itself needs (Host).
    std::vector<std::pair<std::string, std::string>> headers;
    // A body larger than this is not read; the response says so.
    std::size_t maximumBodyBytes = 0;
};

struct HttpResponse {
    // The status of the final response (after redirects).
    long statusCode = 0;
    // The address that answered last.
    Url finalURL;
    // The body of a 2xx response; empty for any other status, whose body is
    // not read.
    std::string body;
    // True when a 2xx body was larger than the request's cap (declared by the
    // server or counted while streaming); `body` is then empty.
    bool exceededMaximumBodyBytes = false;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// A request that did not produce a response: the connection, the address or
// the deadline failed. what() is a sentence for the user.
class HttpFetchError : public std::runtime_error {
public:
    enum class Kind {
        unsupportedURL,   // not http(s), no host, or carries a user name or password
        redirectRefused,  // a redirect to an address of that kind
        tooManyRedirects,
        cannotFindHost,
        cannotConnect,
        timedOut,
        secureConnectionFailed,
        connectionLost,
        badServerResponse,  // the server answered with something that is not HTTP
        cancelled,
    };

    HttpFetchError(Kind kind, std::string detail = {});
    Kind kind() const { return kind_; }
    // The transport's own wording, for diagnostics; not for the user.
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string detail_;
};

class HttpFetcher {
public:
    // Sends the request and waits for the answer. Throws HttpFetchError; a
    // stop requested through `stop` ends the transfer with `cancelled`.
    static HttpResponse get(const HttpRequest& request, const HttpSession& session = {}, std::stop_token stop = {});

    // True for an absolute http or https address with a host and without a
    // user name or password: the only addresses `get` will contact.
    static bool isFetchableURL(const Url& url);
};

}  // namespace ovenquill

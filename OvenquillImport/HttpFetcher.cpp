/*
 * Downloads one address with libcurl and follows redirects itself, so that a new address passes
 * isFetchableURL before it is contacted. get builds the header list once and then loops: a hop
 * gets a new curl handle and a Transfer, which the header and body callbacks fill while
 * performUntilStopped drives the exchange. A callback that breaks off a transfer sets a flag in
 * Transfer first, and get reads those flags to tell a wanted stop from a failure. Other curl
 * errors become an HttpFetchError through errorFor. One deadline and one redirect count span all
 * hops.
 */
#include "OvenquillImport/HttpFetcher.h"

#include "OvenquillImport/ImportText.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>

namespace ovenquill {

namespace {

// The sentence that what() returns. The switch has no default, so a compiler can warn when a new
// Kind is left out; the return after it serves a value outside the enum.
std::string messageFor(HttpFetchError::Kind kind) {
    using Kind = HttpFetchError::Kind;
    switch (kind) {
        case Kind::unsupportedURL:
            return "Only http and https addresses without a user name or password can be opened.";
        case Kind::redirectRefused:
            return "The webpage redirected to an address that cannot be opened.";
        case Kind::tooManyRedirects:
            return "The webpage redirected too many times.";
        case Kind::cannotFindHost:
            return "A server with the specified hostname could not be found.";
        case Kind::cannotConnect:
            return "Could not connect to the server.";
        case Kind::timedOut:
            return "The request timed out.";
        case Kind::secureConnectionFailed:
            return "A secure connection to the server could not be made.";
        case Kind::connectionLost:
            return "The network connection was lost.";
        case Kind::badServerResponse:
            return "The server's answer could not be read.";
        case Kind::cancelled:
            return "The request was cancelled.";
    }
    return "The network connection was lost.";
}

// get may run on several threads at once, and call_once makes the later callers wait until the
// global set-up is complete.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds A to Z and leaves other bytes alone, so the result does not depend on the process locale.
// Header names may arrive in any letter case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool isSuccessStatus(long code) { return code >= 200 && code <= 299; }

// Other 3xx codes, such as 300 and 304, are not followed; get hands them to the caller as an
// ordinary response.
bool isRedirectStatus(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// The address as curl wants it: spaces, which Url accepts, percent-encoded.
std::optional<std::string> requestText(const Url& url) {
    // The handle is released on the single path at the end, whether or not the address parsed. An
    // empty result makes get throw unsupportedURL.
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<std::string> out;
    if (curl_url_set(handle, CURLUPART_URL, url.text().c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            // The text belongs to curl, so it is copied before curl_free releases it.
            out = text;
            curl_free(text);
        }
    }
    curl_url_cleanup(handle);
    return out;
}

// State of one exchange (one hop of a redirect chain).
struct Transfer {
    // Borrowed from the unique_ptr in get; it must be set before the transfer starts, because the
    // callbacks ask it for the status.
    CURL* curl = nullptr;
    std::size_t maximumBodyBytes = 0;
    // Never longer than maximumBodyBytes: onBody checks a chunk before appending it.
    std::string body;
    bool exceeded = false;     // a 2xx body passed the cap
    bool stoppedByUs = false;  // the body of a non-2xx answer was not wanted
    std::string location;      // the Location header of the current answer
    std::stop_token stop;

    // Asks curl for the status instead of storing it, so the callbacks can use it while the answer
    // is still arriving.
    long currentStatus() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
};

// curl calls this once per header line. Returning anything other than the given length makes curl
// end the transfer with CURLE_WRITE_ERROR, which is how an oversized body is refused here.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // One exchange can bring several answers, for example an interim 1xx before the final one,
        // and a Location from an earlier answer must not be taken for the final one's.
        t->location.clear();  // a new answer begins
        return length;
    }
    auto colon = line.find(':');
    // The blank line that ends the headers has no colon and is accepted here.
    if (colon == std::string_view::npos) return length;
    std::string_view name = line.substr(0, colon);
    if (equalsIgnoringAsciiCase(name, "location")) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
            value.remove_suffix(1);
        }
        t->location = value;
        return length;
    }
    if (!equalsIgnoringAsciiCase(name, "content-length")) return length;
    // The cap concerns 2xx bodies. A redirect or error page may declare any length, since onBody
    // drops its body anyway.
    if (!isSuccessStatus(t->currentStatus())) return length;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // from_chars does not skip leading blanks, hence the trimming above. A value that is no number
    // is ignored here, and onBody still counts the bytes as they come.
    unsigned long long declared = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
    // A number too large for unsigned long long is certainly over the cap. With a cap of 1000, a
    // declared 1000 goes on and 1001 is refused.
    if (error == std::errc::result_out_of_range ||
        (error == std::errc() && end != value.data() && declared > t->maximumBodyBytes)) {
        // Refuse before any byte of the body arrives.
        t->exceeded = true;
        return 0;
    }
    return length;
}

// Collects the body of a 2xx answer. Returning 0 for a chunk that holds data ends the transfer
// with CURLE_WRITE_ERROR; the flag set beforehand tells get that this was intended.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    if (!isSuccessStatus(t->currentStatus())) {
        t->stoppedByUs = true;
        return 0;
    }
    // Subtracting cannot wrap, because the body never exceeds the cap, whereas adding the two
    // sizes could. With a cap of 1000 and 900 bytes held, a chunk of 100 fits and one of 101 stops
    // the transfer.
    if (length > t->maximumBodyBytes - t->body.size()) {
        t->exceeded = true;
        t->body.clear();
        // clear alone would keep the memory allocated, so the capacity is given back too.
        t->body.shrink_to_fit();
        return 0;
    }
    t->body.append(data, length);
    return length;
}

// A non-zero result makes curl abort with CURLE_ABORTED_BY_CALLBACK. This catches a stop while
// curl is busy inside a perform call; the wake-up in performUntilStopped catches one during the
// wait.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->stop.stop_requested() ? 1 : 0;
}

// Sorts curl's codes into the kinds a user can be told about. Codes not listed count as
// connectionLost, among them the CURLE_OUT_OF_MEMORY and CURLE_GOT_NOTHING that
// performUntilStopped makes up itself.
HttpFetchError errorFor(CURLcode code, const char* detail) {
    using Kind = HttpFetchError::Kind;
    // curl leaves the error buffer empty for some failures; its general text for the code then
    // stands in.
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFetchError(Kind::cannotFindHost, text);
        case CURLE_COULDNT_CONNECT:
            return HttpFetchError(Kind::cannotConnect, text);
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFetchError(Kind::timedOut, text);
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpFetchError(Kind::cancelled, text);
        case CURLE_URL_MALFORMAT:
            return HttpFetchError(Kind::unsupportedURL, text);
        // Every address is checked before it is contacted, so a protocol the
        // transfer does not support is one the server's answer claims
        // ("HTTP/1.1 2OO" or "HTTP/7.0 200").
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            return HttpFetchError(Kind::badServerResponse, text);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return HttpFetchError(Kind::secureConnectionFailed, text);
        default:
            return HttpFetchError(Kind::connectionLost, text);
    }
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs one transfer on a multi handle of its own, so that a stop wakes the
// wait at once: with curl_easy_perform it is seen only at curl's next
// progress call, which comes once a second while no byte arrives.
CURLcode performUntilStopped(CURL* easy, const std::stop_token& stop) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLM* m = multi.get();
    if (curl_multi_add_handle(m, easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    std::optional<CURLcode> result;
    {
        // The callback holds the bare multi pointer, so this block must end before the multi
        // handle is cleaned up: the destructor of stop_callback unregisters it and waits for a
        // call running on another thread. If the stop was requested earlier, the callback runs
        // right here, and the wake-up makes the next poll return at once.
        std::stop_callback wake(stop, [m] { curl_multi_wakeup(m); });
        for (;;) {
            int running = 0;
            if (curl_multi_perform(m, &running) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
            int queued = 0;
            // The messages are read before `running` is looked at. Otherwise a transfer that
            // finished in this round would be reported as CURLE_GOT_NOTHING instead of with its
            // own result.
            while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
            }
            if (result) break;
            if (running == 0) {
                result = CURLE_GOT_NOTHING;
                break;
            }
            // Checked after the result, so a transfer that completed in the same round keeps its
            // result even if a stop arrived meanwhile.
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // Waits for socket activity, a wake-up or one second at most; curl shortens the wait
            // when one of its own timers is due earlier.
            if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
        }
    }
    // The easy handle has to leave the multi handle before either is cleaned up. It stays usable,
    // and get still reads the status from it.
    curl_multi_remove_handle(m, easy);
    // Each way out of the loop has set a result, so it is never empty here.
    return *result;
}

}  // namespace

HttpFetchError::HttpFetchError(Kind kind, std::string detail)
    : std::runtime_error(messageFor(kind)), kind_(kind), detail_(std::move(detail)) {}

bool HttpFetcher::isFetchableURL(const Url& url) {
    std::string scheme = url.scheme();
    if (scheme != "http" && scheme != "https") return false;
    if (url.host().empty()) return false;
    // An empty authority ("https:///path") names no host, however leniently
    // it could be read.
    const std::string& text = url.text();
    std::size_t authority = text.find("://");
    // Nothing after "://" also means no host, and this check keeps the index below within the
    // text.
    if (authority == std::string::npos || authority + 3 >= text.size()) return false;
    char first = text[authority + 3];
    if (first == '/' || first == '\\' || first == '?' || first == '#') return false;
    return !url.hasUser() && !url.hasPassword();
}

HttpResponse HttpFetcher::get(const HttpRequest& request, const HttpSession& session, std::stop_token stop) {
    using Clock = std::chrono::steady_clock;
    using Kind = HttpFetchError::Kind;
    if (!isFetchableURL(request.url)) throw HttpFetchError(Kind::unsupportedURL);
    initialiseCurlOnce();

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name;
        line.append(": ").append(value);
        // On failure curl_slist_append returns null and leaves the old list intact, so `headers`
        // still owns and frees it when bad_alloc is thrown.
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) throw std::bad_alloc();
        (void)headers.release();
        // From the second header on, `next` is the same list head that `headers` held. Without the
        // release above, reset would free the list it is about to own.
        headers.reset(next);
    }

    const auto deadline = Clock::now() + session.timeout;
    Url current = request.url;
    int redirects = 0;
    for (;;) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Besides enforcing the deadline, this keeps 0 from reaching CURLOPT_TIMEOUT_MS, where it
        // would mean no limit. With a 20 second timeout and 3 seconds spent on the first hop, the
        // second gets about 17000 ms.
        if (remaining.count() <= 0) throw HttpFetchError(Kind::timedOut);
        if (stop.stop_requested()) throw HttpFetchError(Kind::cancelled);
        auto address = requestText(current);
        if (!address) throw HttpFetchError(Kind::unsupportedURL);

        Transfer transfer;
        transfer.maximumBodyBytes = request.maximumBodyBytes;
        transfer.stop = stop;
        char errorText[CURL_ERROR_SIZE] = {};

        // A fresh handle for every hop, released before what it points at: a
        // handle reset after a failed proxy exchange can keep state of the
        // connection it lost.
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) throw HttpFetchError(Kind::connectionLost, "curl_easy_init failed");
        transfer.curl = curl.get();

        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, address->c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, each hop checked
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        // Keeps curl from using signals for its timeouts, which would not suit a process with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        // curl calls the progress function only when this option is switched off.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

        CURLcode result = performUntilStopped(c, stop);
        if (result != CURLE_OK) {
            // A stop that came first wins over whatever the broken-off
            // transfer reported (a cut connection, a short body, a timeout).
            if (stop.stop_requested()) throw HttpFetchError(Kind::cancelled, errorText);
            // A write error with one of the flags set is our own break-off, and the status and
            // headers received so far are valid. The code below goes on with them.
            bool ourStop = result == CURLE_WRITE_ERROR && (transfer.exceeded || transfer.stoppedByUs);
            if (!ourStop) throw errorFor(result, errorText);
        }
        long status = transfer.currentStatus();

        // Location was read before the body was refused, so a redirect whose page was cut short
        // can still be followed. Without a Location the answer is returned as it is.
        if (isRedirectStatus(status)) {
            if (!transfer.location.empty()) {
                // With a maximum of 5, the fifth redirect is followed and the sixth throws; with 0
                // the first one throws.
                if (++redirects > session.maximumRedirects) throw HttpFetchError(Kind::tooManyRedirects);
                // A relative Location is resolved against the address that sent it, not against
                // the first one requested.
                auto next = importtext::resolveURL(transfer.location, current);
                if (!next || !isFetchableURL(*next)) throw HttpFetchError(Kind::redirectRefused);
                current = *next;
                continue;
            }
        }

        // The address is the one checked by isFetchableURL, not the percent-encoded form given to
        // curl.
        HttpResponse response{.statusCode = status, .finalURL = current};
        if (isSuccessStatus(status)) {
            response.exceededMaximumBodyBytes = transfer.exceeded;
            if (!transfer.exceeded) response.body = std::move(transfer.body);
        }
        return response;
    }
}

}  // namespace ovenquill

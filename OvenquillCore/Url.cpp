/*
 * Checks and takes apart addresses with libcurl's URL parser. Url::parse admits a text only if
 * libcurl accepts it and finds a scheme, then stores it unchanged. No parsed parts are kept: the
 * accessors parse the stored text again through a short-lived UrlHandle, so a call costs a full
 * parse. A part that is missing or can't be read comes back as an empty string.
 */
#include "OvenquillCore/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace ovenquill {

namespace {

struct UrlHandle {
    CURLU* handle;
    explicit UrlHandle(const std::string& text) : handle(curl_url()) {
        // The flags admit schemes libcurl can't transfer, leave dot segments in the path as
        // written and accept spaces. On failure the handle is freed and nulled, which parse and
        // get test for.
        if (handle && curl_url_set(handle, CURLUPART_URL, text.c_str(),
                                   CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE) != CURLUE_OK) {
            curl_url_cleanup(handle);
            handle = nullptr;
        }
    }
    ~UrlHandle() {
        if (handle) curl_url_cleanup(handle);
    }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    std::string get(CURLUPart part, unsigned flags = 0) const {
        if (!handle) return {};
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || !value) return {};
        std::string out(value);
        // The string belongs to libcurl's allocator, so it is copied first and then released with
        // curl_free.
        curl_free(value);
        return out;
    }
};

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    // An embedded NUL would end the C string given to libcurl early, so only the front of the
    // stored text would be checked.
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string owned(text);
    UrlHandle handle(owned);
    if (!handle.handle) return std::nullopt;
    if (handle.get(CURLUPART_SCHEME).empty()) return std::nullopt;
    return Url(std::move(owned));
}

std::string Url::part(int which) const {
    UrlHandle handle(text_);
    return handle.get(static_cast<CURLUPart>(which));
}

std::string Url::scheme() const {
    std::string s = part(CURLUPART_SCHEME);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Url::host() const { return part(CURLUPART_HOST); }
bool Url::hasUser() const { return !part(CURLUPART_USER).empty(); }
bool Url::hasPassword() const { return !part(CURLUPART_PASSWORD).empty(); }
std::string Url::path() const { return part(CURLUPART_PATH); }

std::string Url::lastPathComponent() const {
    UrlHandle handle(text_);
    std::string p = handle.get(CURLUPART_PATH, CURLU_URLDECODE);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "/a/b/" has become "/a/b" here and gives "b"; a bare "/" keeps its slash and gives "".
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace ovenquill

#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ovenquill {

// An absolute web or file address. The text is kept exactly as given; the
// parts are read with libcurl's URL parser. Compares by text.
class Url {
public:
    // Nothing when the text is not an absolute URL with a scheme.
    static std::optional<Url> parse(std::string_view text);

    const std::string& text() const { return text_; }
    std::string scheme() const;  // lower-cased
    std::string host() const;    // empty when there is none
    bool hasUser() const;
    bool hasPassword() const;
    std::string path() const;
    // The last component of the path, percent-decoded ("" for none).
    std::string lastPathComponent() const;

    friend bool operator==(const Url&, const Url&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Url& u) { return out << u.text_; }

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string part(int which) const;
    std::string text_;
};

}  // namespace ovenquill

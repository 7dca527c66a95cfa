#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace ovenquill {

// True when the two UTF-8 texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// UTF-8 text that compares under Unicode canonical equivalence: "é" written
// precomposed equals "e" followed by a combining acute accent. Byte-equal texts
// take a fast path; only differing non-ASCII texts are normalised.
class Text {
public:
    Text() = default;
    Text(std::string value) : value_(std::move(value)) {}
    Text(std::string_view value) : value_(value) {}
    Text(const char* value) : value_(value ? value : "") {}

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }
    const char* c_str() const { return value_.c_str(); }
    bool empty() const { return value_.empty(); }
    std::size_t size() const { return value_.size(); }

    // The NFC form, used for hashing.
    std::string canonical() const;

    friend bool operator==(const Text& a, const Text& b) { return canonicallyEqual(a.value_, b.value_); }
    friend std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.value_; }

private:
    std::string value_;
};

// The NFC form of a UTF-8 text (invalid sequences are replaced by U+FFFD).
std::string toNfc(std::string_view text);

// Trims white space and line breaks (Unicode White_Space) from both ends.
std::string trimmed(std::string_view text);

// The text with every CR LF pair and every lone CR made a single LF.
std::string withLineFeeds(std::string_view text);

// Trims the code points for which isSpace is true from both ends of a UTF-8
// text; an invalid sequence stops the trimming.
std::string_view trimmedView(std::string_view text, bool (*isSpace)(char32_t));

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::Text> {
    std::size_t operator()(const ovenquill::Text& t) const noexcept { return std::hash<std::string>{}(t.canonical()); }
};

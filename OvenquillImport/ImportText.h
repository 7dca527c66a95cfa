#pragma once

// Text helpers shared by the recipe importers: UTF-8 decoding of outside
// bytes, Unicode-aware splitting, case mapping, ISO 8601 durations and
// address resolution.

#include "OvenquillCore/Url.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill::importtext {

// The bytes as UTF-8, each ill-formed sequence (its maximal subpart) replaced
// by U+FFFD. Valid text comes back unchanged.
std::string decodeUtf8Lossy(std::string_view bytes);

// The pieces between runs of Unicode white space (line breaks and no-break
// spaces included); empty pieces are dropped.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view text);

// The lines of a text, split at every line-break character on its own (LF, VT,
// FF, CR, NEL, LS, PS): a CR LF pair leaves an empty line between.
std::vector<std::string_view> splitLines(std::string_view text);

// Full Unicode lower-casing, independent of the user's language.
std::string lowercased(std::string_view text);
// Full Unicode upper-casing, independent of the user's language.
std::string uppercased(std::string_view text);

// True when the texts are equal under Unicode case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The text under full Unicode case folding: two texts are equal ignoring case
// exactly when their folded forms are equal.
std::string caseFolded(std::string_view text);

// Every occurrence of `from` replaced by `to`, left to right.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

// Removes every character of `characters` (ASCII only) from both ends.
std::string_view strippingAscii(std::string_view text, std::string_view characters);

// HTML character references decoded in one pass: decimal and hexadecimal
// ones ("&#39;", "&#x27;") and the named ones pages commonly use ("&amp;",
// "&quot;", "&nbsp;", "&eacute;", "&frac12;", ...). A reference must end with
// ";"; unknown names and anything else stay as written, and a numeric
// reference to no character (0, a surrogate, beyond U+10FFFF) becomes U+FFFD.
std::string decodeHtmlCharacterReferences(std::string_view text);

// JSON text with the raw control characters (below U+0020) that stand inside
// its strings written as escapes ("\n", "\t", "\u0001"), as real pages often
// break long strings across lines. Outside strings nothing changes.
std::string escapingControlCharactersInStrings(std::string_view json);

// Whole minutes of an ISO 8601 duration such as "PT1H30M", "PT1.5H" or
// "P1DT2H". Days, hours and minutes count, with decimal fractions (point or
// comma); years, months, weeks and seconds do not. Nothing for a text that
// does not start with "P" (in any case), for a total below one minute, or for
// one beyond the 64-bit range.
std::optional<int64_t> isoDurationMinutes(std::string_view text);

// `candidate` as an absolute address: kept as written when it is one already,
// otherwise resolved against `base`. Nothing when it forms no address.
std::optional<Url> resolveURL(std::string_view candidate, const std::optional<Url>& base);

// The file address of an absolute path ("file:///..."), percent-encoded.
Url fileURL(const std::filesystem::path& path);

}  // namespace ovenquill::importtext

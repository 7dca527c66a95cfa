#pragma once

#include <string>
#include <string_view>

namespace ovenquill {

// Turns human text (a recipe, shot or project name) into a URL- and
// file-name-safe slug: lower-case letters and digits joined by single hyphens.
// Safe to call from any thread.
class Slugifier {
public:
    // Most user-perceived characters a slug keeps.
    static constexpr std::size_t maximumLength = 96;

    // The slug of `text`: transliterated to Latin script, folded for case,
    // accents and width, split at every character that is not a letter, mark
    // or number, the pieces lower-cased and joined with "-", then cut to the
    // first 96 characters. When the text yields no letter or digit the
    // fallback is returned exactly as given. Never fails.
    static std::string slug(std::string_view text, std::string_view fallback);
};

}  // namespace ovenquill

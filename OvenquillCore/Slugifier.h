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
    // How much of a text that is not plain ASCII is examined at most (bytes
    // of UTF-8): transliteration is costly, and a slug keeps 96 characters.
    static constexpr std::size_t maximumExaminedBytes = 16384;

    // The slug of `text`: transliterated to Latin script, folded for case,
    // accents and width, split at every character that is not a letter, mark
    // or number, the pieces lower-cased and joined with "-", then cut to the
    // first 96 characters. Text beyond the first maximumExaminedBytes is
    // ignored unless the text is plain ASCII. When the text yields no letter or digit the
    // fallback is returned exactly as given. Never fails.
    static std::string slug(std::string_view text, std::string_view fallback);
};

}  // namespace ovenquill

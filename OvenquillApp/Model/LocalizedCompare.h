#pragma once

// Orderings of names as the desktop shows them, under the user's locale.

#include <string_view>

namespace ovenquill {

// Letter case ignored, accents and digits compared as characters.
// Negative, 0 or positive like strcmp.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

// The ordering a file manager uses for file names: letter case ignored, runs
// of digits compared by their value ("Theme 2" before "Theme 10").
int localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace ovenquill

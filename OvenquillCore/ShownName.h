#pragma once

// A file name (or any name from outside) as it goes into a message: the
// bidirectional formatting characters it holds are written out as their code
// ("<U+202E>"), so that "clip<RLO>vom.txt" cannot show as "clipTXT.mov" and a
// name never reorders the sentence around it.

#include <string>
#include <string_view>

namespace ovenquill {

// The name with every bidirectional control (U+061C, U+200E, U+200F,
// U+202A…U+202E, U+2066…U+2069) replaced by "<U+XXXX>"; invalid UTF-8 is
// kept as it is.
std::string shownName(std::string_view name);

}  // namespace ovenquill

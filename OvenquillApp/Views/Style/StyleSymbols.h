#pragma once

namespace ovenquill {

// Adds the drawings of the symbols the style, slide and export views use to
// the symbol set; safe to call often.
void registerStyleSymbols();

}  // namespace ovenquill

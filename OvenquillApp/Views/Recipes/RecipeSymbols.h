#pragma once

namespace ovenquill {

// Adds the symbols the recipe views draw (pencil, trash, timer, photo, …) to
// the symbol set. Safe to call more than once.
void registerRecipeSymbols();

}  // namespace ovenquill

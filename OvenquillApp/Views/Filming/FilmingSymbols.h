#pragma once

namespace ovenquill {

// Registers the symbols the filming views draw (camera, guides, transport,
// devices), and those they share with the recipe and library views. Safe to
// call more than once.
void registerFilmingSymbols();

}  // namespace ovenquill

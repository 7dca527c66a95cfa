#pragma once

namespace ovenquill {

// Registers the symbols the library, sheet and overview views draw (once;
// later calls do nothing).
void registerLibrarySymbols();

}  // namespace ovenquill

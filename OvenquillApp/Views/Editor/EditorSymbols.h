#pragma once

namespace ovenquill {

// Registers the symbols the video editor draws (once; later calls do nothing).
void registerEditorSymbols();

}  // namespace ovenquill

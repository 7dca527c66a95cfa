#pragma once

namespace ovenquill {

// Adds the drawings of the symbols the audio views use to the symbol set;
// safe to call often.
void registerAudioSymbols();

}  // namespace ovenquill

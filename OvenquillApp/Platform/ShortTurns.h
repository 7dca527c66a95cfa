#pragma once

// Asks the scheduler to give the calling thread short turns on the processor,
// for a thread that wakes at a set time to do a small piece of work (a frame
// of a preview). Its share of the processor is unchanged; on a busy machine it
// runs sooner after waking, instead of after every other runnable thread's
// full turn. Threads it starts afterwards inherit the request.
//
// Linux 6.12 and later honour it; elsewhere it does nothing.

namespace ovenquill {

void askForShortTurns();

}  // namespace ovenquill

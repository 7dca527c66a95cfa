#include "OvenquillApp/Platform/ShortTurns.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ovenquill {

namespace {

// The kernel's sched_attr; glibc 2.36 has no wrapper for it.
struct SchedulingAttributes {
    uint32_t size = sizeof(SchedulingAttributes);
    uint32_t policy = 0;  // SCHED_OTHER
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtime = 0;  // for SCHED_OTHER: the length of a turn, in ns
    uint64_t deadline = 0;
    uint64_t period = 0;
    uint32_t utilisationMin = 0;
    uint32_t utilisationMax = 0;
};

// A tenth of the usual turn (3 ms on 8 processors); a preview frame's
// composition takes a few of them.
constexpr uint64_t turnNanoseconds = 300'000;

}  // namespace

void askForShortTurns() {
#if defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
    SchedulingAttributes attributes;
    // A thread under another policy is left as it is; the niceness read here
    // is written back unchanged.
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0 || attributes.policy != 0) return;
    attributes.size = sizeof attributes;
    attributes.flags = 0;
    attributes.runtime = turnNanoseconds;
    // Older kernels ignore the turn's length or refuse it; either way nothing
    // changes.
    (void)::syscall(SYS_sched_setattr, 0, &attributes, 0);
#endif
}

}  // namespace ovenquill

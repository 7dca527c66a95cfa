// The pending-recording marker reader, as the recovery scan reads a marker.
#include "FuzzSupport.h"

#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/RecordingRecovery.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::tolerateRefusal([&] {
        auto marker = limits::decodeDocument<PendingRecording>(fuzzing::bytes(data, size));
        // The path rule the scan applies to the stored movie path.
        ProjectPackageStore::resolve(marker.mediaRelativePath.str(), "/nonexistent/Soup.ovenquill");
    });
    return 0;
}

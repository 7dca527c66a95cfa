// The project document reader: "project.json" as a package holds it.
#include "FuzzSupport.h"

#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::tolerateRefusal([&] {
        auto project = limits::decodeDocument<ProductionProject>(fuzzing::bytes(data, size));
        // What was read can be written back.
        json::encode(project);
    });
    return 0;
}

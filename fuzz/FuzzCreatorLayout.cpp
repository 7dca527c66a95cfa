// The creator layout reader and its validation.
#include "FuzzSupport.h"

#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillPresets/CreativeLayoutValidator.h"
#include "OvenquillPresets/CreativePresetLayout.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::tolerateRefusal([&] {
        auto document = limits::decodeDocument<CreativePresetDocument>(fuzzing::bytes(data, size));
        // Reached only when decoding succeeded; a refusal there leaves the lambda first. A
        // std::exception from either step is swallowed by tolerateRefusal and counts as normal.
        CreativeLayoutValidator::validate(document);
    });
    return 0;
}

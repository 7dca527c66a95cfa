// The visual preset reader and its validation, as an installed file is read.
#include "FuzzSupport.h"

#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillPresets/LocalPresetStore.h"
#include "OvenquillPresets/PresetValidation.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::tolerateRefusal([&] {
        auto preset = limits::decodeDocument<VisualPreset>(fuzzing::bytes(data, size));
        PresetValidator::validate(preset);
        LocalPresetStore::safeFilename(preset.id.str());
    });
    return 0;
}

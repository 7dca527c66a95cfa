// The plain-text recipe importer, with the ingredient normaliser and slugs.
#include "FuzzSupport.h"

#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/PlainTextRecipeImporter.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text = importtext::decodeUtf8Lossy(fuzzing::bytes(data, size));
    fuzzing::tolerateRefusal([&] { PlainTextRecipeImporter::parse(text); });
    return 0;
}

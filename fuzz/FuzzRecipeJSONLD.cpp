// The JSON-LD recipe importer on a script's content.
#include "FuzzSupport.h"

#include "OvenquillImport/RecipeJSONLDImporter.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::optional<Url> source = Url::parse("https://example.com/recipes/soup");
    fuzzing::tolerateRefusal([&] { RecipeJSONLDImporter::parse(fuzzing::bytes(data, size), source); });
    return 0;
}

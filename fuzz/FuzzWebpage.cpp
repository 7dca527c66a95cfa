// A whole page: the script finder, entity decoding and the JSON-LD importer.
#include "FuzzSupport.h"

#include "OvenquillImport/HtmlScriptFinder.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

using namespace ovenquill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string page = importtext::decodeUtf8Lossy(fuzzing::bytes(data, size));
    // Every script the finder returns lies inside the page, in order.
    HtmlScriptFinder finder(page);
    const char* last = page.data();
    while (auto script = finder.next()) {
        if (script->data() < last || script->data() + script->size() > page.data() + page.size()) __builtin_trap();
        last = script->data() + script->size();
    }
    fuzzing::tolerateRefusal([&] { WebpageRecipeImporter::parseHTML(page, Url::parse("https://example.com/")); });
    return 0;
}

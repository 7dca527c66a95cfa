/*
 * Counts structural characters and turns the callback's refusal of the first one past the cap into
 * a DecodingError.
 */
#include "OvenquillCore/DocumentLimits.h"

#include "OvenquillCore/Json.h"

#include <string>

namespace ovenquill::limits {

void checkJsonValueCount(std::string_view text, std::size_t maxValues) {
    std::size_t count = 0;
    const bool withinLimit = json::scanStructure(text, [&count, maxValues](char c) {
        // With a cap of 2, "[1,2]" still passes.
        if (c == '[' || c == '{' || c == ',' || c == ':') return ++count <= maxValues;
        return true;
    });
    if (!withinLimit) throw json::DecodingError("", "it holds more than " + std::to_string(maxValues) + " values");
}

}  // namespace ovenquill::limits

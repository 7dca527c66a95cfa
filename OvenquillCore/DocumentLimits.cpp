#include "OvenquillCore/DocumentLimits.h"

#include "OvenquillCore/Json.h"

#include <string>

namespace ovenquill::limits {

void checkJsonValueCount(std::string_view text, std::size_t maxValues) {
    std::size_t count = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{' || c == ',' || c == ':') {
            if (++count > maxValues) {
                throw json::DecodingError("", "it holds more than " + std::to_string(maxValues) + " values");
            }
        }
    }
}

}  // namespace ovenquill::limits

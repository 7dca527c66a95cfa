#pragma once

// Size caps for the documents the program reads from disk or from a page.
// Each reader refuses a larger document before parsing it. Besides its size in
// bytes, a document's number of values is capped: parsed JSON costs far more
// memory than its text ("[{},{},…]" about 30 bytes a byte), so the count keeps
// the memory a reader needs bounded whatever the document holds.

#include "OvenquillCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ovenquill::limits {

// "project.json" of a package: recipe, plan, takes and edits as text.
inline constexpr std::uintmax_t projectDocumentBytes = 64'000'000;
// A pending-recording marker: a few hundred bytes in practice.
inline constexpr std::uintmax_t recordingMarkerBytes = 1'000'000;
// Arrays, objects, members and elements of any one document.
inline constexpr std::size_t documentValues = 2'000'000;

// Throws json::DecodingError when the JSON text holds more than `maxValues`
// values, counted by a linear scan that builds nothing (every "[", "{", ","
// and ":" outside strings counts, an upper bound of the values).
void checkJsonValueCount(std::string_view text, std::size_t maxValues = documentValues);

// A document read from outside: its values counted first, then decoded.
// Throws json::DecodingError.
template <class T>
T decodeDocument(std::string_view text) {
    checkJsonValueCount(text);
    return json::decode<T>(text);
}

}  // namespace ovenquill::limits

/*
 * Decodes JSON text into values and writes values back as text. On the way in, parse() checks the
 * nesting, builds a Value, and the codecs convert it, naming the failing spot through a Path in a
 * DecodingError. On the way out, dump() drives a TextOut, which appends to one buffer and throws
 * EncodingError for what JSON cannot hold. The byte range of each object member is noted while it
 * is written, and endObject() rearranges those ranges by key. Members must therefore nest
 * strictly: beginObject, beginMember, the value, endMember, endObject.
 */
#include "OvenquillCore/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace ovenquill::json {

// Walks from the leaf up to the root, then builds the text in reverse. The keys "takes" and "name"
// with index 2 between them give "takes[2].name". A step with an empty key adds nothing, so a bare
// root gives an empty path.
std::string Path::str() const {
    std::vector<const Path*> chain;
    for (const Path* p = this; p; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path* p = *it;
        if (p->isIndex) {
            out += '[';
            out += std::to_string(p->index);
            out += ']';
        } else if (!p->key.empty()) {
            if (!out.empty()) out += ".";
            out += p->key;
        }
    }
    return out;
}

namespace {

std::string describe(const std::string& path, const std::string& problem) {
    if (path.empty()) return "The data could not be read: " + problem + ".";
    return "The data could not be read: \"" + path + "\" " + problem + ".";
}

}  // namespace

// The base class is initialised first, so describe() reads both strings before they are moved into
// the members.
DecodingError::DecodingError(std::string path, std::string problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(std::move(problem)) {}

void failWrongKind(const Path& path, std::string_view expected) {
    throw DecodingError(path.str(), "is not " + std::string(expected));
}

void failMissing(const Path& path) { throw DecodingError(path.str(), "is missing"); }

void failInvalid(const Path& path, std::string_view problem) { throw DecodingError(path.str(), std::string(problem)); }

// Keeps a pointer to the value, not a copy, so the value must outlive the reader.
ObjectReader::ObjectReader(const Value& value, const Path& path) : object_(&value), path_(path) {
    if (!value.is_object()) failWrongKind(path, "an object");
}

// A member set to null counts as absent, so callers cannot tell the two apart.
const Value* ObjectReader::find(std::string_view key) const {
    auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) return nullptr;
    return &*it;
}

bool ObjectReader::has(std::string_view key) const { return find(key) != nullptr; }

bool Codec<bool>::read(const Value& v, const Path& p) {
    if (!v.is_boolean()) failWrongKind(p, "a boolean");
    return v.get<bool>();
}

int64_t Codec<int64_t>::read(const Value& v, const Path& p) {
    // Unsigned must be tested first: the library's is_number_integer() is also true for unsigned
    // values, and get<int64_t>() would wrap one above the signed maximum.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            failInvalid(p, "does not fit a 64-bit integer");
        }
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    // Reached by any literal the parser holds as a real, so 1.0 and 1e3 are refused although their
    // values are whole. Integers too large for 64 bits also arrive here, because the library
    // parses them as reals.
    if (v.is_number_float()) failInvalid(p, "is not a whole number or does not fit a 64-bit integer");
    failWrongKind(p, "an integer");
}

int32_t Codec<int32_t>::read(const Value& v, const Path& p) {
    // Reads at 64 bits first, so that the range is checked before narrowing could lose bits.
    int64_t i = Codec<int64_t>::read(v, p);
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        failInvalid(p, "does not fit a 32-bit integer");
    }
    return static_cast<int32_t>(i);
}

double Codec<double>::read(const Value& v, const Path& p) {
    // Whole numbers are accepted too; those beyond 2^53 may be rounded to the nearest double.
    if (!v.is_number()) failWrongKind(p, "a number");
    return v.get<double>();
}

namespace {

[[noreturn]] void failNotFinite() {
    throw EncodingError("The data could not be written because a number is not finite.");
}

[[noreturn]] void failInvalidText() {
    throw EncodingError("The data could not be written because a text is not valid UTF-8.");
}

}  // namespace

std::string Codec<std::string>::read(const Value& v, const Path& p) {
    if (!v.is_string()) failWrongKind(p, "a string");
    return v.get<std::string>();
}

Uuid Codec<Uuid>::read(const Value& v, const Path& p) {
    if (!v.is_string()) failWrongKind(p, "a string");
    auto u = Uuid::fromString(v.get_ref<const std::string&>());
    if (!u) failInvalid(p, "is not a valid UUID");
    return *u;
}

Url Codec<Url>::read(const Value& v, const Path& p) {
    if (!v.is_string()) failWrongKind(p, "a string");
    auto u = Url::parse(v.get_ref<const std::string&>());
    if (!u) failInvalid(p, "is not a valid URL");
    return *u;
}

namespace {

// Finds the deepest nesting of arrays and objects without building anything,
// so that a hostile document is refused before the parser sees it.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    return !scanStructure(text, [&depth](char c) {
        // Exactly maxDepth open levels pass and the next opening refuses the text. Brackets are
        // not matched by kind here; the parser does that.
        if (c == '[' || c == '{') return ++depth <= maxDepth;
        if (c == ']' || c == '}') --depth;
        return true;
    });
}

}  // namespace

Value parse(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw DecodingError("", "it nests deeper than " + std::to_string(maxDepth) + " levels");
    }
    // Library exceptions are converted so that callers have only DecodingError to handle. The
    // empty path makes the message speak of the data as a whole.
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError("", std::string("it is not valid JSON (") + e.what() + ")");
    }
}

std::string dump(const Value& value, TextStyle style) {
    detail::TextOut out(style);
    out.writeValue(value);
    return out.take();
}

// --- Text writer -------------------------------------------------------------

namespace detail {

// Sorting space for object members. The entries work as a stack shared by all open objects: a
// nested object's slots lie above those of the object around it.
struct TextOut::Workspace {
    struct Entry {
        std::string key;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Entry> entries;  // slots are reused, never shrunk
    std::vector<std::size_t> order;
    std::string scratch;
    bool inUse = false;
};

// One workspace per thread is reused, which saves allocations across documents. A TextOut created
// while another on the same thread still holds it gets a workspace of its own, since sharing would
// mix their entries.
TextOut::TextOut(TextStyle style) : style_(style) {
    static thread_local Workspace threadWorkspace;
    if (threadWorkspace.inUse) {
        ownWorkspace_ = std::make_unique<Workspace>();
        workspace_ = ownWorkspace_.get();
    } else {
        workspace_ = &threadWorkspace;
    }
    workspace_->inUse = true;
    buffer_.reserve(4096);
}

TextOut::~TextOut() {
    // Frees the workspace for the next TextOut on this thread. The entries need no clearing,
    // because beginMember() overwrites a slot before it is read.
    workspace_->inUse = false;
    // Keep the sorting space of ordinary documents, not of huge ones.
    if (workspace_->scratch.capacity() > (std::size_t{64} << 20)) std::string().swap(workspace_->scratch);
}

void TextOut::writeInteger(int64_t i) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, i);
    buffer_.append(digits, result.ptr);
}

void TextOut::writeUnsigned(uint64_t i) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, i);
    buffer_.append(digits, result.ptr);
}

void TextOut::writeReal(double d) {
    if (!std::isfinite(d)) failNotFinite();
    // The shortest digits that read back to the same number, laid out as
    // the JSON library lays out reals: plain for decimal exponents from -4
    // to 15, always with a fraction ("2.0"), else "d.ddde+NN".
    char scientific[32];
    // 1500 becomes "1.5e+03", which the loops below split into the digits "15" and the exponent 3.
    auto result = std::to_chars(scientific, scientific + sizeof scientific, d, std::chars_format::scientific);
    const char* p = scientific;
    const char* const end = result.ptr;
    char out[40];
    std::size_t n = 0;
    if (*p == '-') {
        out[n++] = '-';
        ++p;
    }
    // The shortest form that reads back exactly never needs more than 17 digits for a double.
    char digits[20];
    int count = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') digits[count++] = *p;
        ++p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;
        // from_chars() accepts a minus sign but not a plus, so the plus is skipped by hand.
        if (*p == '+') ++p;
        std::from_chars(p, end, exponent);
    }
    // Zero has no leading digit to place a point by. The sign is already in the output, so
    // negative zero stays "-0.0".
    if (count == 1 && digits[0] == '0') {
        std::memcpy(out + n, "0.0", 3);
        n += 3;
    } else {
        const int point = exponent + 1;  // digits before the decimal point
        // Whole numbers: the digits "15" with point 4 are padded to "1500" and end as "1500.0".
        if (count <= point && point <= 15) {
            std::memcpy(out + n, digits, static_cast<std::size_t>(count));
            n += static_cast<std::size_t>(count);
            for (int i = count; i < point; ++i) out[n++] = '0';
            out[n++] = '.';
            out[n++] = '0';
        } else if (0 < point && point <= 15) {
            // The point falls inside the digits: "125" with point 2 gives "12.5".
            std::memcpy(out + n, digits, static_cast<std::size_t>(point));
            n += static_cast<std::size_t>(point);
            out[n++] = '.';
            std::memcpy(out + n, digits + point, static_cast<std::size_t>(count - point));
            n += static_cast<std::size_t>(count - point);
        } else if (-4 < point && point <= 0) {
            // Below 1: 0.00012 has the digits "12" and point -3, so three zeros follow the "0."
            // before the digits.
            out[n++] = '0';
            out[n++] = '.';
            for (int i = point; i < 0; ++i) out[n++] = '0';
            std::memcpy(out + n, digits, static_cast<std::size_t>(count));
            n += static_cast<std::size_t>(count);
        } else {
            // The rest takes an exponent: 1e15 has point 16 and gives "1e+15", while 0.0000125 has
            // point -4 and gives "1.25e-05".
            out[n++] = digits[0];
            if (count > 1) {
                out[n++] = '.';
                std::memcpy(out + n, digits + 1, static_cast<std::size_t>(count - 1));
                n += static_cast<std::size_t>(count - 1);
            }
            out[n++] = 'e';
            int x = point - 1;
            out[n++] = x < 0 ? '-' : '+';
            if (x < 0) x = -x;
            // The exponent has at least two digits, so 5 is written as "05".
            if (x < 10) out[n++] = '0';
            auto written = std::to_chars(out + n, out + sizeof out, x);
            n = static_cast<std::size_t>(written.ptr - out);
        }
    }
    buffer_.append(out, n);
}

void TextOut::writeString(std::string_view s) {
    buffer_.push_back('"');
    writeEscaped(s);
    buffer_.push_back('"');
}

void TextOut::writeUuid(const Uuid& u) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // 32 digits, 4 dashes and 2 quotes. None of these characters needs escaping, so the text skips
    // writeEscaped().
    char text[38];
    std::size_t n = 0;
    text[n++] = '"';
    const auto& bytes = u.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
        text[n++] = hex[bytes[i] >> 4];
        text[n++] = hex[bytes[i] & 0x0F];
    }
    text[n++] = '"';
    buffer_.append(text, n);
}

// Recurses into arrays and objects, so the stack used grows with the nesting. Text from parse() is
// bounded by maxDepth; a Value built in code is not checked here.
void TextOut::writeValue(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null:
            append("null");
            return;
        case Value::value_t::boolean:
            writeBool(v.get<bool>());
            return;
        case Value::value_t::number_integer:
            writeInteger(v.get<int64_t>());
            return;
        case Value::value_t::number_unsigned:
            writeUnsigned(v.get<uint64_t>());
            return;
        case Value::value_t::number_float:
            writeReal(v.get<double>());
            return;
        case Value::value_t::string:
            writeString(v.get_ref<const std::string&>());
            return;
        case Value::value_t::array: {
            beginArray();
            bool first = true;
            for (const auto& element : v) {
                beginElement(first);
                first = false;
                writeValue(element);
            }
            // Still true only if no element was written, which is what endArray() takes as empty.
            endArray(first);
            return;
        }
        case Value::value_t::object: {
            const std::size_t firstSlot = beginObject();
            for (auto it = v.begin(); it != v.end(); ++it) {
                // The slot is kept across the recursive call, because nested objects record
                // members of their own before this one ends.
                const std::size_t slot = beginMember(firstSlot, it.key());
                writeValue(*it);
                endMember(slot);
            }
            endObject(firstSlot);
            return;
        }
        case Value::value_t::binary:
        case Value::value_t::discarded:
            break;
    }
    throw EncodingError("The data could not be written because it holds a value JSON has no form for.");
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i] (a byte of 0x80 or
// more), or 0 when it is not valid: overlong forms, surrogates and code points
// above U+10FFFF are refused.
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
    // Gives 0 past the end, so a sequence cut off by the end of the text is refused without
    // reading beyond it.
    auto byte = [&](std::size_t k) -> unsigned { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        unsigned b = byte(k);
        return k < s.size() && b >= low && b <= high;
    };
    unsigned lead = byte(i);
    // 0xC0 and 0xC1 are left out, since they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1) ? 2 : 0;
    // A second byte below 0xA0 would encode a code point under U+0800, which fits in two bytes.
    if (lead == 0xE0) return continuation(i + 1, 0xA0) && continuation(i + 2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        return continuation(i + 1) && continuation(i + 2) ? 3 : 0;
    }
    // A second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
    if (lead == 0xED) return continuation(i + 1, 0x80, 0x9F) && continuation(i + 2) ? 3 : 0;
    // A second byte below 0x90 would encode a code point under U+10000, which fits in three bytes.
    if (lead == 0xF0) return continuation(i + 1, 0x90) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) {
        return continuation(i + 1) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    // A second byte above 0x8F would pass U+10FFFF.
    if (lead == 0xF4) return continuation(i + 1, 0x80, 0x8F) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    return 0;
}

}  // namespace

// Scans ahead and copies unchanged bytes in whole runs, breaking a run only where a character
// needs an escape. For a"b it appends a, then the escaped quote, then b.
void TextOut::writeEscaped(std::string_view s) {
    const bool escapeSlashes = style_.escapeSlashes;
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t length = validSequenceLength(s, i);
            if (length == 0) failInvalidText();
            i += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\' && !(escapeSlashes && c == '/')) {
            ++i;
            continue;
        }
        buffer_.append(s.data() + run, i - run);
        switch (c) {
            case '"':
                buffer_.append("\\\"");
                break;
            case '\\':
                buffer_.append("\\\\");
                break;
            case '/':
                buffer_.append("\\/");
                break;
            case '\b':
                buffer_.append("\\b");
                break;
            case '\f':
                buffer_.append("\\f");
                break;
            case '\n':
                buffer_.append("\\n");
                break;
            case '\r':
                buffer_.append("\\r");
                break;
            case '\t':
                buffer_.append("\\t");
                break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
                buffer_.append(escape, sizeof escape);
                break;
            }
        }
        // The next run starts after the escaped character, which has already been written in its
        // new form.
        run = ++i;
    }
    buffer_.append(s.data() + run, s.size() - run);
}

void TextOut::endArray(bool empty) {
    // Lowered before the line break, so that the bracket is laid out at the depth of the enclosing
    // level.
    --depth_;
    if (!empty) newLineAndIndent();
    buffer_.push_back(']');
}

// Opens a member and returns its slot for endMember(). An index is returned rather than a
// reference because members nested in the value may grow the vector and move its entries.
std::size_t TextOut::beginMember(std::size_t firstSlot, std::string_view key) {
    auto& entries = workspace_->entries;
    if (entryCount_ != firstSlot) buffer_.push_back(',');
    if (style_.pretty) buffer_.push_back('\n');
    if (entryCount_ == entries.size()) entries.emplace_back();
    std::size_t slot = entryCount_++;
    auto& entry = entries[slot];
    entry.key.assign(key);
    // Taken after the comma and line break but before the indentation: a member carries its
    // indentation along when moved, while separators are written afresh by endObject().
    entry.begin = buffer_.size();
    if (style_.pretty) buffer_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    writeString(key);
    buffer_.append(style_.pretty ? std::string_view(": ") : std::string_view(":"));
    return slot;
}

void TextOut::endMember(std::size_t slot) { workspace_->entries[slot].end = buffer_.size(); }

void TextOut::endObject(std::size_t firstSlot) {
    const std::size_t count = entryCount_ - firstSlot;
    --depth_;
    // Gives the slots back, so that the enclosing object's next member reuses them. Their contents
    // stay readable below, as no member begins before this returns.
    entryCount_ = firstSlot;
    if (count == 0) {
        buffer_.push_back('}');
        return;
    }
    const auto* members = workspace_->entries.data() + firstSlot;
    bool sorted = true;
    // Strictly ascending keys need no work. Equal neighbours also count as unsorted, so repeated
    // keys always reach the step that drops them. Keys compare byte by byte, which puts "Z" before
    // "a".
    for (std::size_t i = 1; i < count && sorted; ++i) sorted = members[i - 1].key < members[i].key;
    if (!sorted) {
        // Members in key order; of repeated keys the one set last wins. The
        // object is the tail of the buffer.
        auto& order = workspace_->order;
        auto& scratch = workspace_->scratch;
        order.resize(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Sorts indexes instead of entries, and must be stable: equal keys have to keep their
        // writing order for the last one to be recognised.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
        const std::string_view separator = style_.pretty ? std::string_view(",\n") : std::string_view(",");
        // The first slot was written first, so its start is the lowest of all; the opening brace
        // before it stays in place.
        const std::size_t regionBegin = members[0].begin;
        scratch.clear();
        bool first = true;
        for (std::size_t k = 0; k < count; ++k) {
            const auto& e = members[order[k]];
            // Skips a member when the next in order has the same key. Written as b, a, b, the
            // order is 1, 0, 2: a is kept, the first b is skipped and the second b is kept.
            if (k + 1 < count && members[order[k + 1]].key == e.key) continue;
            if (!first) scratch.append(separator);
            first = false;
            scratch.append(buffer_, e.begin, e.end - e.begin);
        }
        // The buffer is cut only after every kept range has been copied out, because the ranges
        // point into it.
        buffer_.resize(regionBegin);
        buffer_.append(scratch);
    }
    newLineAndIndent();
    buffer_.push_back('}');
}

}  // namespace detail

}  // namespace ovenquill::json

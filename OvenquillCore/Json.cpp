#include "OvenquillCore/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace ovenquill::json {

std::string Path::str() const {
    std::vector<const Path*> chain;
    for (const Path* p = this; p; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Path* p = *it;
        if (p->isIndex) {
            out += "[" + std::to_string(p->index) + "]";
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

DecodingError::DecodingError(std::string path, std::string problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(std::move(problem)) {}

void failWrongKind(const Path& path, std::string_view expected) {
    throw DecodingError(path.str(), "is not " + std::string(expected));
}

void failMissing(const Path& path) { throw DecodingError(path.str(), "is missing"); }

void failInvalid(const Path& path, std::string_view problem) {
    throw DecodingError(path.str(), std::string(problem));
}

ObjectReader::ObjectReader(const Value& value, const Path& path) : object_(&value), path_(path) {
    if (!value.is_object()) failWrongKind(path, "an object");
}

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
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            failInvalid(p, "does not fit a 64-bit integer");
        }
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) failInvalid(p, "is not a whole number or does not fit a 64-bit integer");
    failWrongKind(p, "an integer");
}

int32_t Codec<int32_t>::read(const Value& v, const Path& p) {
    int64_t i = Codec<int64_t>::read(v, p);
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        failInvalid(p, "does not fit a 32-bit integer");
    }
    return static_cast<int32_t>(i);
}

double Codec<double>::read(const Value& v, const Path& p) {
    if (!v.is_number()) failWrongKind(p, "a number");
    return v.get<double>();
}

namespace {

[[noreturn]] void failNotFinite() {
    throw EncodingError("The data could not be written because a number is not finite.");
}

}  // namespace

Value Codec<double>::write(double d) {
    if (!std::isfinite(d)) failNotFinite();
    return Value(d);
}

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
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return true;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return false;
}

}  // namespace

Value parse(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw DecodingError("", "it nests deeper than " + std::to_string(maxDepth) + " levels");
    }
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError("", std::string("it is not valid JSON (") + e.what() + ")");
    }
}

namespace {

[[noreturn]] void failEncoding(const nlohmann::json::exception& e) {
    throw EncodingError(std::string("The data could not be written: ") + e.what());
}

}  // namespace

std::string dump(const Value& value) {
    try {
        return value.dump(2);
    } catch (const nlohmann::json::exception& e) {
        failEncoding(e);
    }
}

// --- Text writer -------------------------------------------------------------

namespace detail {

// nlohmann's own serializer, appending to the writer's buffer: used for Values
// handed over whole and for text that is not valid UTF-8 (so that the error
// is exactly the one dump() reports).
struct TextOut::Fallback {
    explicit Fallback(std::string& buffer)
        : serializer(nlohmann::detail::output_adapter<char>(buffer), ' ', Value::error_handler_t::strict) {}
    nlohmann::detail::serializer<Value> serializer;
    Value text = Value::string_t();
};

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

TextOut::TextOut() {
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
    workspace_->inUse = false;
    // Keep the sorting space of ordinary documents, not of huge ones.
    if (workspace_->scratch.capacity() > (std::size_t{64} << 20)) std::string().swap(workspace_->scratch);
}

void TextOut::writeInteger(int64_t i) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, i);
    buffer_.append(digits, result.ptr);
}

void TextOut::writeReal(double d) {
    if (!std::isfinite(d)) failNotFinite();
    // The shortest text that reads back to the same number, as dump() writes it.
    std::array<char, 64> digits;
    char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), d);
    buffer_.append(digits.data(), end);
}

void TextOut::writeString(std::string_view s) {
    buffer_.push_back('"');
    writeEscaped(s);
    buffer_.push_back('"');
}

void TextOut::writeUuid(const Uuid& u) {
    static constexpr char hex[] = "0123456789ABCDEF";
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

void TextOut::writeValue(const Value& v) {
    if (!fallback_) fallback_ = std::make_unique<Fallback>(buffer_);
    try {
        fallback_->serializer.dump(v, true, false, 2, static_cast<unsigned>(depth_) * 2);
    } catch (const nlohmann::json::exception& e) {
        failEncoding(e);
    }
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i] (a byte of 0x80 or
// more), or 0 when it is not valid: overlong forms, surrogates and code points
// above U+10FFFF are refused, as nlohmann's decoder refuses them.
std::size_t validSequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) -> unsigned { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        unsigned b = byte(k);
        return k < s.size() && b >= low && b <= high;
    };
    unsigned lead = byte(i);
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(i + 1) ? 2 : 0;
    if (lead == 0xE0) return continuation(i + 1, 0xA0) && continuation(i + 2) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        return continuation(i + 1) && continuation(i + 2) ? 3 : 0;
    }
    if (lead == 0xED) return continuation(i + 1, 0x80, 0x9F) && continuation(i + 2) ? 3 : 0;
    if (lead == 0xF0) return continuation(i + 1, 0x90) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) {
        return continuation(i + 1) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    if (lead == 0xF4) return continuation(i + 1, 0x80, 0x8F) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    return 0;
}

}  // namespace

void TextOut::writeEscaped(std::string_view s) {
    const std::size_t start = buffer_.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t length = validSequenceLength(s, i);
            if (length == 0) {
                // Let nlohmann's serializer report the fault as dump() does.
                buffer_.resize(start - 1);
                if (!fallback_) fallback_ = std::make_unique<Fallback>(buffer_);
                fallback_->text.get_ref<Value::string_t&>().assign(s);
                try {
                    fallback_->serializer.dump(fallback_->text, true, false, 2, 0);
                } catch (const nlohmann::json::exception& e) {
                    failEncoding(e);
                }
                buffer_.pop_back();  // writeString adds the closing quote
                return;
            }
            i += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        buffer_.append(s.data() + run, i - run);
        switch (c) {
            case '"': buffer_.append("\\\""); break;
            case '\\': buffer_.append("\\\\"); break;
            case '\b': buffer_.append("\\b"); break;
            case '\f': buffer_.append("\\f"); break;
            case '\n': buffer_.append("\\n"); break;
            case '\r': buffer_.append("\\r"); break;
            case '\t': buffer_.append("\\t"); break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0F]};
                buffer_.append(escape, sizeof escape);
                break;
            }
        }
        run = ++i;
    }
    buffer_.append(s.data() + run, s.size() - run);
}

void TextOut::endArray(bool empty) {
    --depth_;
    if (!empty) newLineAndIndent();
    buffer_.push_back(']');
}

std::size_t TextOut::beginMember(std::size_t firstSlot, std::string_view key) {
    auto& entries = workspace_->entries;
    if (entryCount_ != firstSlot) buffer_.push_back(',');
    buffer_.push_back('\n');
    if (entryCount_ == entries.size()) entries.emplace_back();
    std::size_t slot = entryCount_++;
    auto& entry = entries[slot];
    entry.key.assign(key);
    entry.begin = buffer_.size();
    buffer_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    writeString(key);
    buffer_.append(": ");
    return slot;
}

void TextOut::endMember(std::size_t slot) { workspace_->entries[slot].end = buffer_.size(); }

void TextOut::endObject(std::size_t firstSlot) {
    const std::size_t count = entryCount_ - firstSlot;
    --depth_;
    entryCount_ = firstSlot;
    if (count == 0) {
        buffer_.push_back('}');
        return;
    }
    const auto* members = workspace_->entries.data() + firstSlot;
    bool sorted = true;
    for (std::size_t i = 1; i < count && sorted; ++i) sorted = members[i - 1].key < members[i].key;
    if (!sorted) {
        // Members in key order; of repeated keys the one set last wins, as
        // in a Value. The object is the tail of the buffer.
        auto& order = workspace_->order;
        auto& scratch = workspace_->scratch;
        order.resize(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
        const std::size_t regionBegin = members[0].begin;
        scratch.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const auto& e = members[order[k]];
            if (k + 1 < count && members[order[k + 1]].key == e.key) continue;
            if (!scratch.empty()) scratch.append(",\n");
            scratch.append(buffer_, e.begin, e.end - e.begin);
        }
        buffer_.resize(regionBegin);
        buffer_.append(scratch);
    }
    newLineAndIndent();
    buffer_.push_back('}');
}

}  // namespace detail

}  // namespace ovenquill::json

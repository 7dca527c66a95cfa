#include "OvenquillCore/Json.h"

#include <cmath>
#include <limits>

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

Value Codec<double>::write(double d) {
    if (!std::isfinite(d)) {
        throw EncodingError("The data could not be written because a number is not finite.");
    }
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

std::string dump(const Value& value) {
    try {
        return value.dump(2);
    } catch (const nlohmann::json::exception& e) {
        throw EncodingError(std::string("The data could not be written: ") + e.what());
    }
}

}  // namespace ovenquill::json

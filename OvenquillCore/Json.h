#pragma once

// The project's JSON layer: strict typed reading and checked writing on top of
// nlohmann-json.
//
// Reading: a required key that is missing, null or of the wrong kind makes the
// document unreadable with an error that names the key's path; an optional key
// that is missing or null reads as absent; integers must fit their width;
// unknown keys are ignored.
// Writing: absent optionals are omitted, a real number that is not finite fails
// the whole write, UUIDs are upper case, dates are seconds since 1 January 2001,
// enumerations are their strings. Output is pretty-printed with sorted keys and
// unescaped slashes.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

// ---------------------------------------------------------------------------
// Enumerations with string values.
//
// Specialise EnumStrings for an enumeration:
//   template <> struct EnumStrings<ParseConfidence> {
//       static constexpr std::array table{
//           std::pair{ParseConfidence::exact, std::string_view("exact")}, ...};
//   };
// The table order is the order of enumCases<E>().
template <class E>
struct EnumStrings;

template <class E>
concept StringEnum = std::is_enum_v<E> && requires { EnumStrings<E>::table; };

template <StringEnum E>
constexpr std::string_view enumString(E value) {
    for (const auto& [v, s] : EnumStrings<E>::table) {
        if (v == value) return s;
    }
    return {};
}

template <StringEnum E>
constexpr std::optional<E> enumFromString(std::string_view text) {
    for (const auto& [v, s] : EnumStrings<E>::table) {
        if (s == text) return v;
    }
    return std::nullopt;
}

template <StringEnum E>
std::vector<E> enumCases() {
    std::vector<E> out;
    for (const auto& entry : EnumStrings<E>::table) out.push_back(entry.first);
    return out;
}

namespace json {

using Value = nlohmann::json;

// Deepest nesting of arrays and objects a document may have.
inline constexpr int maxDepth = 256;

// A location inside a document, kept as a chain on the stack so that reading
// builds no strings unless it fails.
struct Path {
    const Path* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    Path child(std::string_view k) const { return Path{this, k, 0, false}; }
    Path element(std::size_t i) const { return Path{this, {}, i, true}; }
    std::string str() const;
};

// The document cannot be read. what() names the problem and where it is.
class DecodingError : public std::runtime_error {
public:
    DecodingError(std::string path, std::string problem);
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

// A value cannot be written (a real number that is not finite, invalid UTF-8).
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void failWrongKind(const Path& path, std::string_view expected);
[[noreturn]] void failMissing(const Path& path);
[[noreturn]] void failInvalid(const Path& path, std::string_view problem);

class ObjectReader;
class ObjectWriter;

template <class T>
struct Codec;

template <class T>
concept JsonRecord = requires(const T& t, const ObjectReader& r, ObjectWriter& w) {
    { T::fromJson(r) } -> std::same_as<T>;
    t.toJson(w);
};

template <class T>
concept Readable = requires(const Value& v, const Path& p) {
    { Codec<T>::read(v, p) } -> std::same_as<T>;
};

// Reads the members of one JSON object.
class ObjectReader {
public:
    ObjectReader(const Value& value, const Path& path);

    const Path& path() const { return path_; }
    const Value& value() const { return *object_; }
    bool has(std::string_view key) const;  // present and not null

    template <class T>
    T required(std::string_view key) const {
        const Value* v = find(key);
        Path p = path_.child(key);
        if (!v) failMissing(p);
        return Codec<T>::read(*v, p);
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const Value* v = find(key);
        if (!v) return std::nullopt;
        Path p = path_.child(key);
        return Codec<T>::read(*v, p);
    }

    template <class T>
    T optionalOr(std::string_view key, T fallback) const {
        const Value* v = find(key);
        if (!v) return fallback;
        Path p = path_.child(key);
        return Codec<T>::read(*v, p);
    }

    // The raw member, or nullptr when missing or null.
    const Value* find(std::string_view key) const;

private:
    const Value* object_;
    const Path& path_;
};

// Builds one JSON object.
class ObjectWriter {
public:
    ObjectWriter() : object_(Value::object()) {}

    template <class T>
    void set(std::string_view key, const T& value) {
        object_[std::string(key)] = Codec<T>::write(value);
    }

    // An absent optional is omitted.
    template <class T>
    void set(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
    }

    void setRaw(std::string_view key, Value value) { object_[std::string(key)] = std::move(value); }

    Value take() { return std::move(object_); }

private:
    Value object_;
};

// --- Codecs ----------------------------------------------------------------

template <>
struct Codec<bool> {
    static bool read(const Value& v, const Path& p);
    static Value write(bool b) { return Value(b); }
};

template <>
struct Codec<int64_t> {
    static int64_t read(const Value& v, const Path& p);
    static Value write(int64_t i) { return Value(i); }
};

template <>
struct Codec<int32_t> {
    static int32_t read(const Value& v, const Path& p);
    static Value write(int32_t i) { return Value(static_cast<int64_t>(i)); }
};

template <>
struct Codec<double> {
    static double read(const Value& v, const Path& p);
    static Value write(double d);
};

template <>
struct Codec<std::string> {
    static std::string read(const Value& v, const Path& p);
    static Value write(const std::string& s) { return Value(s); }
};

template <>
struct Codec<Text> {
    static Text read(const Value& v, const Path& p) { return Text(Codec<std::string>::read(v, p)); }
    static Value write(const Text& t) { return Value(t.str()); }
};

template <>
struct Codec<Uuid> {
    static Uuid read(const Value& v, const Path& p);
    static Value write(const Uuid& u) { return Value(u.toString()); }
};

template <>
struct Codec<Date> {
    static Date read(const Value& v, const Path& p) { return Date{Codec<double>::read(v, p)}; }
    static Value write(const Date& d) { return Codec<double>::write(d.secondsSinceReferenceDate); }
};

template <>
struct Codec<Url> {
    static Url read(const Value& v, const Path& p);
    static Value write(const Url& u) { return Value(u.text()); }
};

template <StringEnum E>
struct Codec<E> {
    static E read(const Value& v, const Path& p) {
        if (!v.is_string()) failWrongKind(p, "a string");
        const auto& s = v.get_ref<const std::string&>();
        auto e = enumFromString<E>(s);
        if (!e) failInvalid(p, "\"" + s + "\" is not one of the accepted values");
        return *e;
    }
    static Value write(E e) { return Value(std::string(enumString(e))); }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> read(const Value& v, const Path& p) {
        if (!v.is_array()) failWrongKind(p, "an array");
        std::vector<T> out;
        out.reserve(v.size());
        std::size_t i = 0;
        for (const auto& element : v) {
            Path ep = p.element(i++);
            if (element.is_null()) failMissing(ep);
            out.push_back(Codec<T>::read(element, ep));
        }
        return out;
    }
    static Value write(const std::vector<T>& list) {
        Value out = Value::array();
        for (const auto& element : list) out.push_back(Codec<T>::write(element));
        return out;
    }
};

// Sets are arrays in no defined order; a repeated member counts once.
template <class T>
struct Codec<std::set<T>> {
    static std::set<T> read(const Value& v, const Path& p) {
        auto list = Codec<std::vector<T>>::read(v, p);
        return std::set<T>(list.begin(), list.end());
    }
    static Value write(const std::set<T>& set) {
        Value out = Value::array();
        for (const auto& element : set) out.push_back(Codec<T>::write(element));
        return out;
    }
};

template <JsonRecord T>
struct Codec<T> {
    static T read(const Value& v, const Path& p) {
        ObjectReader reader(v, p);
        return T::fromJson(reader);
    }
    static Value write(const T& t) {
        ObjectWriter writer;
        t.toJson(writer);
        return writer.take();
    }
};

// --- Documents -------------------------------------------------------------

// Parses JSON text. Throws DecodingError for text that is not JSON, or that
// nests deeper than maxDepth.
Value parse(std::string_view text);

// Pretty-printed (two spaces), keys sorted, slashes unescaped, ending without
// a newline. Throws EncodingError for text that is not valid UTF-8.
std::string dump(const Value& value);

template <class T>
T read(const Value& value) {
    Path root;
    return Codec<T>::read(value, root);
}

template <class T>
Value write(const T& value) {
    return Codec<T>::write(value);
}

template <class T>
T decode(std::string_view text) {
    return read<T>(parse(text));
}

template <class T>
std::string encode(const T& value) {
    return dump(write(value));
}

}  // namespace json
}  // namespace ovenquill

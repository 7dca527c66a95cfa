#pragma once

// The project's JSON layer: strict typed reading and checked writing on top of
// nlohmann-json.
//
// Reading: a required key that is missing, null or of the wrong kind makes the
// document unreadable with an error that names the key's path; an optional key
// that is missing or null reads as absent; integers must fit their width;
// unknown keys are ignored.
// Writing: one text writer of our own (detail::TextOut) serves every document,
// records and Values alike; it uses only the JSON library's public interface.
// Absent optionals are omitted, a real number that is not finite or a text
// that is not valid UTF-8 fails the whole write, UUIDs are upper case, dates
// are seconds since 1 January 2001, enumerations are their strings. Output is
// pretty-printed (two spaces) with sorted keys and unescaped slashes, real
// numbers as their shortest text that reads back exactly.
//
// Records list their fields once, in a static `fields` function that reading,
// writing and hashing (ValueHasher.h) all walk:
//   template <class Self, class Visit>
//   static void fields(Self& self, Visit& visit) {
//       visit("id", self.id);                      // required (optional when a std::optional)
//       visit("toTaste", self.toTaste, json::orDefault(false));   // may be missing
//       visit("quantity", self.quantity, &Rational::readOptional); // read by its own rule
//   }
// Records with rules of their own may instead have fromJson and toJson.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Url.h"
#include "OvenquillCore/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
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
concept StringEnum = std::is_enum_v<E> && requires {
    EnumStrings<E>::table;
};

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
    out.reserve(std::size(EnumStrings<E>::table));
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

// How a document is laid out as text.
struct TextStyle {
    bool pretty = true;          // two-space indent and a space after ":"; else compact
    bool escapeSlashes = false;  // "/" written as "\/"
};

namespace detail {

// Writes a document as text (keys sorted). Each object's members are written
// in the order they are set and then moved into key order when the object
// closes; of a repeated key the one set last wins.
class TextOut {
public:
    explicit TextOut(TextStyle style = {});
    ~TextOut();
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    std::string take() { return std::move(buffer_); }

    void append(char c) { buffer_.push_back(c); }
    void append(std::string_view s) { buffer_.append(s); }
    void newLineAndIndent() {
        if (!style_.pretty) return;
        buffer_.push_back('\n');
        buffer_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }

    void writeBool(bool b) { append(b ? std::string_view("true") : std::string_view("false")); }
    void writeInteger(int64_t i);
    void writeUnsigned(uint64_t i);
    // Throws EncodingError for a number that is not finite.
    void writeReal(double d);
    // Throws EncodingError for text that is not valid UTF-8.
    void writeString(std::string_view s);
    void writeUuid(const Uuid& u);
    // Any value, at the current indentation, walked through the library's
    // public interface.
    void writeValue(const Value& v);

    void beginArray() {
        append('[');
        ++depth_;
    }
    void beginElement(bool first) {
        if (!first) append(',');
        newLineAndIndent();
    }
    void endArray(bool empty);

    // Returns the first member slot of the new object.
    std::size_t beginObject() {
        append('{');
        ++depth_;
        return entryCount_;
    }
    // Returns the member's slot; the value follows.
    std::size_t beginMember(std::size_t firstSlot, std::string_view key);
    void endMember(std::size_t slot);
    void endObject(std::size_t firstSlot);

private:
    struct Workspace;

    void writeEscaped(std::string_view s);

    std::string buffer_;
    TextStyle style_;
    int depth_ = 0;
    std::size_t entryCount_ = 0;
    // Member slots and sorting space, kept per thread between documents.
    Workspace* workspace_;
    std::unique_ptr<Workspace> ownWorkspace_;  // when the thread's one is in use
};

template <class T>
void writeText(TextOut& out, const T& value);

// Accepts any field visit; used to detect records that list their fields.
struct FieldProbe {
    template <class... A>
    void operator()(std::string_view, A&&...) {}
};

}  // namespace detail

// A field whose key may be missing (or null): it then reads as `value`.
template <class T>
struct Default {
    T value;
};
template <class T>
Default<T> orDefault(T value) {
    return Default<T>{std::move(value)};
}

// A record that lists its fields once (see the top of this file).
template <class T>
concept FieldRecord = requires(T& t, const T& c, detail::FieldProbe& probe) {
    T::fields(t, probe);
    T::fields(c, probe);
};

template <class T>
struct Codec;

template <class T>
concept JsonRecord = !FieldRecord<T> && requires(const T& t, const ObjectReader& r, ObjectWriter& w) {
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

// Writes the members of one JSON object.
class ObjectWriter {
public:
    explicit ObjectWriter(detail::TextOut& out) : text_(&out), firstSlot_(out.beginObject()) {}

    template <class T>
    void set(std::string_view key, const T& value) {
        std::size_t slot = text_->beginMember(firstSlot_, key);
        detail::writeText(*text_, value);
        text_->endMember(slot);
    }

    // An absent optional is omitted.
    template <class T>
    void set(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
    }

    void setRaw(std::string_view key, const Value& value) {
        std::size_t slot = text_->beginMember(firstSlot_, key);
        text_->writeValue(value);
        text_->endMember(slot);
    }

    // Closes the object.
    void finish() { text_->endObject(firstSlot_); }

private:
    detail::TextOut* text_;
    std::size_t firstSlot_ = 0;
};

namespace detail {

// Reads every field a record lists.
class FieldReader {
public:
    explicit FieldReader(const ObjectReader& reader) : reader_(reader) {}

    template <class T>
    void operator()(std::string_view key, T& field) {
        field = reader_.required<T>(key);
    }
    template <class T>
    void operator()(std::string_view key, std::optional<T>& field) {
        field = reader_.optional<T>(key);
    }
    template <class T, class D>
    void operator()(std::string_view key, T& field, const Default<D>& fallback) {
        field = reader_.optionalOr<T>(key, T(fallback.value));
    }
    template <class T, class F>
    requires std::invocable<F, const ObjectReader&, std::string_view>
    void operator()(std::string_view key, T& field, F&& read) { field = std::invoke(read, reader_, key); }

private:
    const ObjectReader& reader_;
};

// Writes every field a record lists.
class FieldWriter {
public:
    explicit FieldWriter(ObjectWriter& writer) : writer_(writer) {}

    template <class T, class... Rule>
    void operator()(std::string_view key, const T& field, Rule&&...) {
        writer_.set(key, field);
    }

private:
    ObjectWriter& writer_;
};

}  // namespace detail

// --- Codecs ----------------------------------------------------------------

template <>
struct Codec<bool> {
    static bool read(const Value& v, const Path& p);
};

template <>
struct Codec<int64_t> {
    static int64_t read(const Value& v, const Path& p);
};

template <>
struct Codec<int32_t> {
    static int32_t read(const Value& v, const Path& p);
};

template <>
struct Codec<double> {
    static double read(const Value& v, const Path& p);
};

template <>
struct Codec<std::string> {
    static std::string read(const Value& v, const Path& p);
};

template <>
struct Codec<Text> {
    static Text read(const Value& v, const Path& p) { return Text(Codec<std::string>::read(v, p)); }
};

template <>
struct Codec<Uuid> {
    static Uuid read(const Value& v, const Path& p);
};

template <>
struct Codec<Date> {
    static Date read(const Value& v, const Path& p) { return Date{Codec<double>::read(v, p)}; }
};

template <>
struct Codec<Url> {
    static Url read(const Value& v, const Path& p);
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
};

// Sets are arrays in no defined order; a repeated member counts once.
template <class T>
struct Codec<std::set<T>> {
    static std::set<T> read(const Value& v, const Path& p) {
        auto list = Codec<std::vector<T>>::read(v, p);
        return std::set<T>(list.begin(), list.end());
    }
};

// Maps from text keys are objects; a member may not be null.
template <class T>
struct Codec<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Value& v, const Path& p) {
        if (!v.is_object()) failWrongKind(p, "an object");
        std::map<std::string, T> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            Path ep = p.child(it.key());
            if (it->is_null()) failMissing(ep);
            out.emplace(it.key(), Codec<T>::read(*it, ep));
        }
        return out;
    }
};

template <JsonRecord T>
struct Codec<T> {
    static T read(const Value& v, const Path& p) {
        ObjectReader reader(v, p);
        return T::fromJson(reader);
    }
};

template <FieldRecord T>
struct Codec<T> {
    static T read(const Value& v, const Path& p) {
        ObjectReader reader(v, p);
        T t{};
        detail::FieldReader visit(reader);
        T::fields(t, visit);
        return t;
    }
};

// --- Documents -------------------------------------------------------------

// Parses JSON text. Throws DecodingError for text that is not JSON, or that
// nests deeper than maxDepth.
Value parse(std::string_view text);

// Calls `visit(c)` for each character of `text` outside its strings (the
// brackets, commas, colons and bare values), building nothing, so that a
// hostile document can be judged before it is parsed. Stops as soon as
// `visit` returns false; true when it went through the whole text.
template <class Visit>
bool scanStructure(std::string_view text, Visit&& visit) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (!visit(c)) {
            return false;
        }
    }
    return true;
}

// Pretty-printed (two spaces), keys sorted, slashes unescaped, ending without
// a newline. Throws EncodingError for a real number that is not finite or a
// text that is not valid UTF-8.
std::string dump(const Value& value, TextStyle style = {});

template <class T>
T read(const Value& value) {
    Path root;
    return Codec<T>::read(value, root);
}

template <class T>
std::string encode(const T& value, TextStyle style = {});

// The value as a document tree: its text, parsed.
template <class T>
Value write(const T& value) {
    return parse(encode(value));
}

template <class T>
T decode(std::string_view text) {
    return read<T>(parse(text));
}

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
template <class T>
struct IsList<std::set<T>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

// The text form of every codec above.
template <class T>
void writeText(TextOut& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out.writeBool(value);
    } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t>) {
        out.writeInteger(value);
    } else if constexpr (std::is_same_v<T, double>) {
        out.writeReal(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out.writeString(value);
    } else if constexpr (std::is_same_v<T, Text>) {
        out.writeString(value.str());
    } else if constexpr (std::is_same_v<T, Uuid>) {
        out.writeUuid(value);
    } else if constexpr (std::is_same_v<T, Date>) {
        out.writeReal(value.secondsSinceReferenceDate);
    } else if constexpr (std::is_same_v<T, Url>) {
        out.writeString(value.text());
    } else if constexpr (std::is_same_v<T, Value>) {
        out.writeValue(value);
    } else if constexpr (StringEnum<T>) {
        out.writeString(enumString(value));
    } else if constexpr (IsList<T>::value) {
        out.beginArray();
        bool first = true;
        for (const auto& element : value) {
            out.beginElement(first);
            first = false;
            writeText(out, element);
        }
        out.endArray(first);
    } else if constexpr (IsTextMap<T>::value) {
        ObjectWriter writer(out);
        for (const auto& [key, element] : value) writer.set(key, element);
        writer.finish();
    } else if constexpr (FieldRecord<T>) {
        ObjectWriter writer(out);
        FieldWriter visit(writer);
        T::fields(value, visit);
        writer.finish();
    } else {
        static_assert(JsonRecord<T>, "no JSON form for this type");
        ObjectWriter writer(out);
        value.toJson(writer);
        writer.finish();
    }
}

}  // namespace detail

// The value as text.
template <class T>
std::string encode(const T& value, TextStyle style) {
    detail::TextOut out(style);
    detail::writeText(out, value);
    return out.take();
}

}  // namespace json
}  // namespace ovenquill

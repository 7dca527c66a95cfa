#pragma once

#include "OvenquillCore/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ovenquill {

// Combines the fields of a value into one hash that agrees with the value's
// equality: texts by their canonical form, reals with 0 and -0 alike,
// optionals and lists by their contents. A hasher for a family of records
// derives from it (CRTP) and adds overloads for its own records, which the
// list and optional overloads then reach:
//   struct Hasher : BasicValueHasher<Hasher> { using BasicValueHasher::add; void add(const Step&); };
template <class Derived>
struct BasicValueHasher {
    std::size_t h = 0xcbf29ce484222325ull;

    void mix(std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }

    void add(double d) { mix(std::hash<double>{}(d == 0 ? 0.0 : d)); }
    void add(bool b) { mix(b ? 1 : 2); }
    void add(std::int64_t i) { mix(std::hash<std::int64_t>{}(i)); }
    void add(const Text& t) { mix(std::hash<Text>{}(t)); }
    void add(const std::string& s) { mix(std::hash<std::string>{}(s)); }
    void add(const Uuid& u) { mix(std::hash<Uuid>{}(u)); }
    void add(const Url& u) { mix(std::hash<std::string>{}(u.text())); }
    void add(const Date& d) { add(d.secondsSinceReferenceDate); }
    template <StringEnum E>
    void add(E e) {
        mix(std::hash<std::string_view>{}(enumString(e)));
    }
    template <class T>
    requires requires(const T& t) {
        std::hash<T>{}(t);
    } &&(!std::is_arithmetic_v<T>)&&(!StringEnum<T>)&&(!json::FieldRecord<T>)void add(const T& v) {
        mix(std::hash<T>{}(v));
    }
    // A record that lists its fields (Json.h): every field, in list order.
    template <json::FieldRecord T>
    void add(const T& record) {
        auto visit = [this](std::string_view, const auto& field, auto&&...) { self().add(field); };
        T::fields(record, visit);
    }
    template <class T>
    void add(const std::optional<T>& v) {
        if (v) {
            mix(1);
            self().add(*v);
        } else {
            mix(0);
        }
    }
    template <class T>
    void add(const std::vector<T>& list) {
        mix(list.size());
        for (const auto& e : list) self().add(e);
    }
    template <class T>
    void add(const std::set<T>& set) {
        mix(set.size());
        for (const auto& e : set) self().add(e);
    }
    template <class V>
    void add(const std::map<std::string, V>& map) {
        mix(map.size());
        for (const auto& [k, v] : map) {
            add(k);
            self().add(v);
        }
    }
    void add(const std::vector<std::uint8_t>& bytes) {
        mix(std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// A hasher for records whose fields all have std::hash or an overload above.
struct ValueHasher : BasicValueHasher<ValueHasher> {
    using BasicValueHasher::add;
};

}  // namespace ovenquill

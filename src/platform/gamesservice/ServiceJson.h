// Reading the service's JSON without trusting it: each accessor gives the field when it
// is there with the right type and the fallback otherwise, and never throws.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quenlit::platform::json_read {

using Json = nlohmann::json;

inline const Json* Field(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

inline std::string Str(const Json& j, const char* key, const char* fallback = "") {
    const Json* f = Field(j, key);
    return f && f->is_string() ? f->get<std::string>() : fallback;
}

inline std::int64_t Int(const Json& j, const char* key) {
    const Json* f = Field(j, key);
    return f && f->is_number_integer() ? f->get<std::int64_t>() : 0;
}

inline double Num(const Json& j, const char* key) {
    const Json* f = Field(j, key);
    return f && f->is_number() ? f->get<double>() : 0.0;
}

inline bool Bool(const Json& j, const char* key) {
    const Json* f = Field(j, key);
    return f && f->is_boolean() && f->get<bool>();
}

inline const Json& Obj(const Json& j, const char* key) {
    static const Json empty = Json::object();
    const Json* f = Field(j, key);
    return f && f->is_object() ? *f : empty;
}

inline const Json& Arr(const Json& j, const char* key) {
    static const Json empty = Json::array();
    const Json* f = Field(j, key);
    return f && f->is_array() ? *f : empty;
}

}  // namespace quenlit::platform::json_read

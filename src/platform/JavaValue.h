// A value crossing the Java bridge: nothing (null), an int, a bool, a string, a string
// array or a reference to a Java object's stand-in. Reading it as another type gives
// that type's empty value, as a Java call with a mismatched signature would fail.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quenlit::platform {

class JavaObject;

class JavaValue {
public:
    using StringArray = std::vector<std::string>;
    using ObjectRef = std::shared_ptr<JavaObject>;

    JavaValue() = default;
    JavaValue(int v) : mValue(v) {}
    JavaValue(bool v) : mValue(v) {}
    JavaValue(std::string v) : mValue(std::move(v)) {}
    JavaValue(const char* v) : mValue(std::string(v ? v : "")) {}
    JavaValue(StringArray v) : mValue(std::move(v)) {}
    JavaValue(ObjectRef v) : mValue(std::move(v)) {}

    bool isNull() const;
    bool isString() const { return std::holds_alternative<std::string>(mValue); }
    bool isBool() const { return std::holds_alternative<bool>(mValue); }
    bool isObject() const { return std::holds_alternative<ObjectRef>(mValue) && std::get<ObjectRef>(mValue); }

    int AsInt() const;
    bool AsBool() const;
    std::string AsString() const;
    StringArray AsStringArray() const;
    ObjectRef AsObject() const;

private:
    std::variant<std::monostate, int, bool, std::string, StringArray, ObjectRef> mValue;
};

}  // namespace quenlit::platform

/*
 * Each getter tests the held type before std::get, so a mismatch gives an empty value instead of
 * std::bad_variant_access.
 */
#include "platform/JavaValue.h"

namespace quenlit::platform {

// Null has two forms: no value at all, and an object reference that points to nothing.
bool JavaValue::isNull() const {
    if (std::holds_alternative<std::monostate>(mValue)) return true;
    return std::holds_alternative<ObjectRef>(mValue) && !std::get<ObjectRef>(mValue);
}

// Nothing is converted between types: a bool true reads as 0 here, and an int 1 reads as false
// through AsBool.
int JavaValue::AsInt() const { return std::holds_alternative<int>(mValue) ? std::get<int>(mValue) : 0; }
bool JavaValue::AsBool() const { return std::holds_alternative<bool>(mValue) && std::get<bool>(mValue); }
std::string JavaValue::AsString() const { return isString() ? std::get<std::string>(mValue) : std::string(); }
JavaValue::StringArray JavaValue::AsStringArray() const {
    return std::holds_alternative<StringArray>(mValue) ? std::get<StringArray>(mValue) : StringArray{};
}
JavaValue::ObjectRef JavaValue::AsObject() const { return std::holds_alternative<ObjectRef>(mValue) ? std::get<ObjectRef>(mValue) : nullptr; }

}  // namespace quenlit::platform

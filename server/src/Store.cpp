#include "Store.h"

#include <nlohmann/json.hpp>

namespace quenlit::server {

std::string FieldsText(const FormFields& fields) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [k, v] : fields) list.push_back({k, v});
    return list.dump();
}

FormFields FieldsFromText(const std::string& text) {
    FormFields out;
    nlohmann::json fields = nlohmann::json::parse(text, nullptr, false);
    if (fields.is_array())
        for (const auto& f : fields)
            if (f.is_array() && f.size() == 2 && f[0].is_string() && f[1].is_string())
                out.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
    return out;
}

}  // namespace quenlit::server

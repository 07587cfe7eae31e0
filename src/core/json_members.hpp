#pragma once
// Members of outside JSON read with their type checked: a value that is not an object has none.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace core {

inline const nlohmann::json* json_member(const nlohmann::json* value, const char* key)
{
    if (!value || !value->is_object())
        return nullptr;
    const auto found = value->find(key);
    return found == value->end() ? nullptr : &*found;
}

// The member when it is a text.
inline std::optional<std::string> json_text(const nlohmann::json* value, const char* key)
{
    const nlohmann::json* found = json_member(value, key);
    if (!found || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

}  // namespace core

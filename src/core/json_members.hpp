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

inline const nlohmann::json* json_member(const nlohmann::json& value, const char* key) { return json_member(&value, key); }

// The member's text in place, or null when it is missing or not a text.
inline const std::string* json_text_ref(const nlohmann::json& value, const char* key)
{
    const nlohmann::json* found = json_member(&value, key);
    return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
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

#pragma once
// Reading members of loosely typed JSON records: a member of another type counts as absent.

#include <nlohmann/json.hpp>

#include <string>

namespace prism {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline const std::string* text_member(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace prism

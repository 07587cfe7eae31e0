/*
 * Reads a record of string fields from a JSON array or object. It fills one slot per field name,
 * then unwraps all the slots in field order. Each failure sets reason, using Args::type_reason or
 * a length or missing-field text, and returns nothing.
 */
#include "bridge/text_record.hpp"

#include "bridge/bridge.hpp"

namespace bridge {

std::optional<std::vector<std::string>> read_text_record(const json& item, std::string_view record,
                                                         std::initializer_list<std::string_view> fields, std::string& reason)
{
    const std::vector<std::string_view> names(fields);
    std::vector<std::optional<std::string>> values(names.size());
    // Elements are checked in field order, so a short array fails at the first missing index. For
    // example, three fields and ["x"] give: invalid length 1, expected struct X with 3 elements.
    if (item.is_array()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i >= item.size()) {
                reason = "invalid length " + std::to_string(i) + ", expected " + std::string(record) + " with " +
                         std::to_string(names.size()) + " elements";
                return std::nullopt;
            }
            if (!item[i].is_string()) {
                reason = Args::type_reason(item[i], "a string");
                return std::nullopt;
            }
            values[i] = item[i].get<std::string>();
        }
        // Extra elements are checked only after every field was read. Four strings for three
        // fields give: invalid length 4, expected fewer elements in array.
        if (item.size() > names.size()) {
            reason = "invalid length " + std::to_string(item.size()) + ", expected fewer elements in array";
            return std::nullopt;
        }
    } else if (item.is_object()) {
        // Each member is compared with every field name. A member that matches no name is skipped
        // whatever its type, but a matching member must be a string.
        for (const auto& [key, value] : item.items()) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (key != names[i])
                    continue;
                if (!value.is_string()) {
                    reason = Args::type_reason(value, "a string");
                    return std::nullopt;
                }
                values[i] = value.get<std::string>();
            }
        }
        // The missing field reported is the first absent name in field order.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!values[i]) {
                reason = "missing field `" + std::string(names[i]) + "`";
                return std::nullopt;
            }
        }
    } else {
        // Any other type is described against the record name, for example: invalid type: integer
        // `5`, expected struct DownloadFile.
        reason = Args::type_reason(item, record);
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(values.size());
    // Every slot holds a value here, because each branch returned at its first gap.
    for (auto& value : values)
        texts.push_back(std::move(*value));
    return texts;
}

}  // namespace bridge

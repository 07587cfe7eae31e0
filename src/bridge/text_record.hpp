#pragma once
// Reads a command-argument record of text fields, given as an object (unknown members ignored)
// or as an array of exactly the field values in field order.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// `record` names the type in the reader's texts ("struct DownloadFile"). Gives the values in
// field order, or nothing with `reason` set.
std::optional<std::vector<std::string>> read_text_record(const nlohmann::json& item, std::string_view record,
                                                         std::initializer_list<std::string_view> fields, std::string& reason);

}  // namespace bridge

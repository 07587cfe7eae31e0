#pragma once
// A strict JSON reader with fixed messages: one value, then only blanks, tabs, CR and LF;
// arrays and objects nest at most 127 deep; a fault reads "<what> at line L column C",
// the column counting bytes of its line up to the offending one.

#include <nlohmann/json.hpp>

#include "platform/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct JsonError {
    std::string message;   // "expected value", "trailing characters", ...
    std::size_t line = 0;  // 0: no position
    std::size_t column = 0;
};

// The reader's message with its position where it has one.
std::string json_error_text(const JsonError& error);

struct JsonCheck {
    std::optional<JsonError> error;
    // The value is an object whose member "schemaVersion" (the last, when repeated) is the
    // integer 1 written without fraction or exponent.
    bool schema_version_one = false;
};

// Checks the syntax without building a value.
JsonCheck check_json(std::string_view text);

// The fault `message` placed at byte `index` of `text`, as the reader places its own.
JsonError json_error_at(std::string_view text, std::size_t index, std::string message);

// Reads one value that begins at `index` (white space first is skipped) and moves `index`
// past it; what follows is not looked at. Positions count from the start of `text`.
std::optional<JsonError> parse_json_at(std::string_view text, std::size_t& index, nlohmann::json& value);

// Reads one value; repeated keys keep the last value.
Result<nlohmann::json> parse_json(std::string_view text);

}  // namespace core

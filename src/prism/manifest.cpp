#include "prism/manifest.hpp"

#include "core/ascii.hpp"
#include "core/sha512.hpp"
#include "core/strict_json.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace prism {

using nlohmann::json;

namespace {

constexpr const char* kStruct = "struct Manifest";
constexpr const char* kStructLength = "struct Manifest with 2 elements";

// A fault of the reader: its text and, once known, where it was found.
struct Fault {
    std::string message;
    std::optional<core::JsonError> placed;
};

// Walks the document the way a derived record reader does: faults of the record (types,
// missing and repeated fields) are placed where the reader stood when it noticed them.
class ManifestReader {
public:
    explicit ManifestReader(std::string_view text) : m_text(text) {}

    Result<Manifest> run()
    {
        Manifest manifest;
        auto fault = read_record(manifest);
        if (!fault && skip_whitespace())
            fault = peek_fault("trailing characters");
        if (fault)
            return fail(core::json_error_text(*fault->placed));
        return manifest;
    }

private:
    bool skip_whitespace()
    {
        while (m_index < m_text.size()) {
            const char c = m_text[m_index];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return true;
            ++m_index;
        }
        return false;
    }
    char peek() const { return m_text[m_index]; }

    std::optional<Fault> fault_at(std::string message, std::size_t index)
    {
        auto placed = core::json_error_at(m_text, std::min(index, m_text.size()), message);
        return Fault{std::move(message), std::move(placed)};
    }
    std::optional<Fault> here_fault(std::string message) { return fault_at(std::move(message), m_index); }
    std::optional<Fault> peek_fault(std::string message) { return fault_at(std::move(message), m_index + 1); }
    // A fault of the record gets the place where the reader is now.
    std::optional<Fault> placed(std::optional<Fault> fault)
    {
        if (fault && !fault->placed)
            fault->placed = core::json_error_at(m_text, m_index, fault->message);
        return fault;
    }
    static std::optional<Fault> unplaced(std::string message) { return Fault{std::move(message), std::nullopt}; }

    std::optional<Fault> parse_value(json& value)
    {
        if (auto error = core::parse_json_at(m_text, m_index, value))
            return Fault{error->message, *error};
        return std::nullopt;
    }

    static std::string describe_number(const json& value)
    {
        if (value.is_number_unsigned())
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        if (value.is_number_integer())
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>()).ptr;
        std::string text(buffer, end);
        if (const auto plus = text.find("e+"); plus != std::string::npos)
            text.erase(plus + 1, 1);
        if (text.find_first_of(".e") == std::string::npos && text.find_first_of("0123456789") != std::string::npos)
            text += ".0";
        return "floating point `" + text + "`";
    }

    // The value ahead is of another kind than `expected`: read it (scalars only) and name it.
    std::optional<Fault> invalid_type(const char* expected)
    {
        std::string found;
        const char c = peek();
        if (c == '[' || c == '{') {
            found = c == '[' ? "sequence" : "map";
        } else if (c == 'n' || c == 't' || c == 'f' || c == '"' || c == '-' || (c >= '0' && c <= '9')) {
            json value;
            if (auto fault = parse_value(value))
                return fault;
            if (value.is_null())
                found = "null";
            else if (value.is_boolean())
                found = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
            else if (value.is_string())
                found = "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
            else
                found = describe_number(value);
        } else {
            return peek_fault("expected value");
        }
        return placed(unplaced("invalid type: " + found + ", expected " + expected));
    }

    std::optional<Fault> read_string(std::string& out)
    {
        if (!skip_whitespace())
            return peek_fault("EOF while parsing a value");
        if (peek() != '"')
            return invalid_type("a string");
        json value;
        if (auto fault = parse_value(value))
            return fault;
        out = value.get<std::string>();
        return std::nullopt;
    }

    // Past the comma before the next member or element; false in `present` at `close` (left unread).
    std::optional<Fault> next_item(bool& first, char close, const char* eof, bool& present)
    {
        present = false;
        if (!skip_whitespace())
            return peek_fault(eof);
        char c = peek();
        if (c == close)
            return std::nullopt;
        if (!first) {
            if (c != ',')
                return peek_fault(std::string("expected `,` or `") + close + "`");
            ++m_index;
            if (!skip_whitespace())
                return peek_fault("EOF while parsing a value");
            c = peek();
        }
        first = false;
        if (c == close)
            return peek_fault("trailing comma");
        present = true;
        return std::nullopt;
    }

    // After an opening brace: the next key, or none at the closing brace (left unread).
    std::optional<Fault> next_key(bool& first, std::optional<std::string>& key)
    {
        key.reset();
        bool present = false;
        if (auto fault = next_item(first, '}', "EOF while parsing an object", present); fault || !present)
            return fault;
        if (peek() != '"')
            return peek_fault("key must be a string");
        key.emplace();
        return read_string(*key);
    }

    std::optional<Fault> colon()
    {
        if (!skip_whitespace())
            return peek_fault("EOF while parsing an object");
        if (peek() != ':')
            return peek_fault("expected `:`");
        ++m_index;
        return std::nullopt;
    }

    // The end of an object or array is read even after a fault; a fault of its own only
    // counts when the contents had none.
    std::optional<Fault> close(char closing, std::optional<Fault> contents)
    {
        std::optional<Fault> own;
        if (!skip_whitespace()) {
            own = peek_fault(closing == '}' ? "EOF while parsing an object" : "EOF while parsing a list");
        } else if (peek() == closing) {
            ++m_index;
        } else if (closing == ']' && peek() == ',') {
            ++m_index;
            own = skip_whitespace() && peek() == ']' ? peek_fault("trailing comma") : peek_fault("trailing characters");
        } else {
            own = peek_fault(peek() == ',' ? "trailing comma" : "trailing characters");
        }
        return contents ? contents : own;
    }

    std::optional<Fault> read_files(std::map<std::string, std::string>& out)
    {
        if (!skip_whitespace())
            return peek_fault("EOF while parsing a value");
        if (peek() != '{')
            return placed(invalid_type("a map"));
        ++m_index;
        auto contents = [&]() -> std::optional<Fault> {
            bool first = true;
            for (;;) {
                std::optional<std::string> key;
                if (auto fault = next_key(first, key))
                    return fault;
                if (!key)
                    return std::nullopt;
                if (auto fault = colon())
                    return fault;
                std::string value;
                if (auto fault = read_string(value))
                    return fault;
                out[*key] = std::move(value);
            }
        }();
        return placed(close('}', std::move(contents)));
    }

    std::optional<Fault> read_object_members(Manifest& manifest)
    {
        bool first = true;
        bool has_owner = false;
        bool has_files = false;
        for (;;) {
            std::optional<std::string> key;
            if (auto fault = next_key(first, key))
                return fault;
            if (!key)
                break;
            if (*key == "owner" || *key == "files") {
                bool& seen = *key == "owner" ? has_owner : has_files;
                if (seen)
                    return unplaced("duplicate field `" + *key + "`");
                if (auto fault = colon())
                    return fault;
                auto fault = *key == "owner" ? read_string(manifest.owner) : read_files(manifest.files);
                if (fault)
                    return fault;
                seen = true;
            } else {
                if (auto fault = colon())
                    return fault;
                json ignored;
                if (auto fault = parse_value(ignored))
                    return fault;
            }
        }
        if (!has_owner)
            return unplaced("missing field `owner`");
        if (!has_files)
            return unplaced("missing field `files`");
        return std::nullopt;
    }

    // One element of the array form; false in `present` at the closing bracket.
    std::optional<Fault> next_element(bool& first, bool& present)
    {
        return next_item(first, ']', "EOF while parsing a list", present);
    }

    std::optional<Fault> read_array_elements(Manifest& manifest)
    {
        bool first = true;
        bool present = false;
        if (auto fault = next_element(first, present))
            return fault;
        if (!present)
            return unplaced(std::string("invalid length 0, expected ") + kStructLength);
        if (auto fault = read_string(manifest.owner))
            return fault;
        if (auto fault = next_element(first, present))
            return fault;
        if (!present)
            return unplaced(std::string("invalid length 1, expected ") + kStructLength);
        return read_files(manifest.files);
    }

    std::optional<Fault> read_record(Manifest& manifest)
    {
        if (!skip_whitespace())
            return peek_fault("EOF while parsing a value");
        const char c = peek();
        if (c != '{' && c != '[')
            return placed(invalid_type(kStruct));
        ++m_index;
        auto contents = c == '{' ? read_object_members(manifest) : read_array_elements(manifest);
        return placed(close(c == '{' ? '}' : ']', std::move(contents)));
    }

    std::string_view m_text;
    std::size_t m_index = 0;
};

std::string json_string(const std::string& text) { return json(text).dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

Result<Manifest> parse_manifest(std::string_view bytes) { return ManifestReader(bytes).run(); }

std::string write_manifest_json(const Manifest& manifest)
{
    std::string out = "{\n  \"owner\": " + json_string(manifest.owner) + ",\n  \"files\": ";
    if (manifest.files.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        bool first = true;
        for (const auto& [path, digest] : manifest.files) {
            if (!first)
                out += ",\n";
            first = false;
            out += "    " + json_string(path) + ": " + json_string(digest);
        }
        out += "\n  }";
    }
    out += "\n}";
    return out;
}

std::map<std::string, std::string> manifest_file_hashes(const std::map<std::string, std::string>& file_set)
{
    std::map<std::string, std::string> hashes;
    for (const auto& [path, bytes] : file_set)
        hashes.emplace_hint(hashes.end(), path, sha512_hex(bytes));
    return hashes;
}

std::string sha512_hex(std::string_view bytes)
{
    core::Sha512Stream stream;
    stream.update(bytes);
    return stream.finish_hex();
}

bool sha512_differs(std::string_view bytes, std::string_view expected)
{
    return expected.size() != 128 || digest_differs(sha512_hex(bytes), expected);
}

bool digest_differs(std::string_view digest, std::string_view expected)
{
    return expected.size() != 128 || digest != core::ascii_lower(expected);
}

}  // namespace prism

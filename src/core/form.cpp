#include "core/form.hpp"

#include "core/hex.hpp"
#include "core/url.hpp"
#include "core/utf8.hpp"

namespace core {

namespace {

bool kept(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' ||
           c == '_';
}

void append_encoded(std::string& out, std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept(c))
            out.push_back(ch);
        else if (c == ' ')
            out.push_back('+');
        else
            append_percent_encoded(out, c);
    }
}

std::string decode_piece(std::string_view text)
{
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+')
            c = ' ';
    return lossy_utf8(percent_decode(spaced));
}

}  // namespace

std::string form_urlencode(const FormPairs& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty())
            out.push_back('&');
        append_encoded(out, name);
        out.push_back('=');
        append_encoded(out, value);
    }
    return out;
}

FormPairs form_urldecode(std::string_view text)
{
    FormPairs pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (piece.empty())
            continue;
        const auto eq = piece.find('=');
        const std::string_view name = piece.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        pairs.emplace_back(decode_piece(name), decode_piece(value));
    }
    return pairs;
}

}  // namespace core

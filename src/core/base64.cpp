#include "core/base64.hpp"

#include <array>
#include <cstdint>

namespace core {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<std::uint8_t, 256> make_table()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kTable = make_table();

std::uint8_t byte_at(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

CommandError invalid_symbol(std::size_t offset, std::uint8_t byte)
{
    return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

Result<std::string> decode_base64_canonical(std::string_view text)
{
    const std::size_t remainder = text.size() % 4;
    // a single trailing byte that cannot belong to the text (a line break, say) is named first
    if (remainder == 1) {
        const auto last = byte_at(text, text.size() - 1);
        if (last != kPad && kTable[last] == kInvalid)
            return invalid_symbol(text.size() - 1, last);
    }
    // every complete group but the last, which may carry padding
    std::size_t body = text.size() - remainder;
    if (remainder == 0 && body >= 4)
        body -= 4;

    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto byte = byte_at(text, i + k);
            if (kTable[byte] == kInvalid)
                return invalid_symbol(i + k, byte);
            group = (group << 6) | kTable[byte];
        }
        out.push_back(static_cast<char>(group >> 16));
        out.push_back(static_cast<char>(group >> 8));
        out.push_back(static_cast<char>(group));
    }

    // the last group
    std::array<std::uint8_t, 4> morsels{};
    std::size_t symbols = 0;
    std::size_t pads = 0;
    std::size_t first_pad = 0;
    std::uint8_t last_symbol = 0;
    for (std::size_t k = 0; body + k < text.size(); ++k) {
        const auto byte = byte_at(text, body + k);
        if (byte == kPad) {
            if (k < 2)
                return invalid_symbol(body + k, byte);
            if (pads == 0)
                first_pad = k;
            ++pads;
            continue;
        }
        if (pads > 0)
            return invalid_symbol(body + first_pad, kPad);
        if (kTable[byte] == kInvalid)
            return invalid_symbol(body + k, byte);
        last_symbol = byte;
        morsels[symbols++] = kTable[byte];
    }
    if (!text.empty() && symbols < 2)
        return fail("Invalid input length: " + std::to_string(body + symbols));
    if ((pads + symbols) % 4 != 0)
        return fail("Invalid padding");

    const std::size_t tail_bytes = symbols * 6 / 8;
    const std::uint32_t tail = (std::uint32_t{morsels[0]} << 26) | (std::uint32_t{morsels[1]} << 20) |
                               (std::uint32_t{morsels[2]} << 14) | (std::uint32_t{morsels[3]} << 8);
    const std::uint32_t unused_bits = tail_bytes == 0 ? ~std::uint32_t{0} : ~std::uint32_t{0} >> (tail_bytes * 8);
    if ((tail & unused_bits) != 0)
        return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " + std::to_string(body + symbols - 1) +
                    ".");
    for (std::size_t k = 0; k < tail_bytes; ++k)
        out.push_back(static_cast<char>(tail >> (24 - 8 * k)));
    return out;
}

namespace {

std::string encode_with(std::string_view bytes, std::string_view alphabet, bool pad)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = byte_at(bytes, i) << 16 | byte_at(bytes, i + 1) << 8 | byte_at(bytes, i + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(alphabet[(group >> shift) & 0x3F]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return out;
    std::uint32_t group = byte_at(bytes, i) << 16;
    if (rest == 2)
        group |= byte_at(bytes, i + 1) << 8;
    out.push_back(alphabet[(group >> 18) & 0x3F]);
    out.push_back(alphabet[(group >> 12) & 0x3F]);
    if (rest == 2)
        out.push_back(alphabet[(group >> 6) & 0x3F]);
    if (pad)
        out.append(rest == 2 ? 1 : 2, kPad);
    return out;
}

}  // namespace

std::string encode_base64(std::string_view bytes) { return encode_with(bytes, kAlphabet, true); }

std::string encode_base64url_unpadded(std::string_view bytes) { return encode_with(bytes, kUrlAlphabet, false); }

}  // namespace core

#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace shell {

namespace {

const AssetRow* find_row(const AssetTable& table, std::string_view path)
{
    for (const auto& row : table.assets)
        if (row.path == path)
            return &row;
    return nullptr;
}

std::optional<std::string> decompress(std::span<const unsigned char> packed)
{
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;
    std::string out;
    std::array<uint8_t, 64 * 1024> buffer{};
    const uint8_t* next_in = packed.data();
    size_t available_in = packed.size();
    for (;;) {
        uint8_t* next_out = buffer.data();
        size_t available_out = buffer.size();
        const auto status = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out,
                                                          nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (status == BROTLI_DECODER_RESULT_SUCCESS)
            return out;
        if (status == BROTLI_DECODER_RESULT_ERROR || (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in == 0))
            return std::nullopt;
    }
}

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::string> asset_bytes(const AssetTable& table, std::string_view path)
{
    const AssetRow* row = find_row(table, path);
    if (!row)
        return std::nullopt;
    return decompress(row->brotli);
}

std::vector<std::string> page_script_sources(const AssetTable& table, std::string_view page_path)
{
    std::vector<std::string> sources(table.script_hashes.begin(), table.script_hashes.end());
    for (const auto& page : table.page_hashes)
        if (page.path == page_path)
            sources.insert(sources.end(), page.inline_script_hashes.begin(), page.inline_script_hashes.end());
    return sources;
}

std::string content_type_for(std::string_view path)
{
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html"},    {".js", "text/javascript"}, {".mjs", "text/javascript"},   {".css", "text/css"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},   {".ico", "image/x-icon"},   {".json", "application/json"}, {".woff2", "font/woff2"},
        {".woff", "font/woff"},    {".txt", "text/plain"},     {".wasm", "application/wasm"},
    };
    for (const auto& [ending, type] : kTypes)
        if (ends_with(path, ending))
            return std::string(type);
    return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, std::string_view policy)
{
    std::string path(request_path);
    if (const auto query = path.find_first_of("?#"); query != std::string::npos)
        path.erase(query);
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path == "/")
        path = "/index.html";

    const std::string candidates[] = {path, path + ".html", path + "/index.html", "/index.html"};
    const AssetRow* row = nullptr;
    for (const auto& candidate : candidates)
        if ((row = find_row(table, candidate)) != nullptr)
            break;
    if (!row)
        return std::nullopt;

    auto body = decompress(row->brotli);
    if (!body)
        return std::nullopt;
    ServedAsset served{std::string(row->path), content_type_for(row->path), std::move(*body), {}};
    if (ends_with(row->path, ".html")) {
        // The digests join the script-src directive.
        std::string extra;
        for (const auto& source : page_script_sources(table, row->path))
            extra += " " + source;
        std::string csp(policy);
        const std::string_view directive = "script-src 'self'";
        if (const auto at = csp.find(directive); at != std::string::npos)
            csp.insert(at + directive.size(), extra);
        served.content_security_policy = std::move(csp);
        served.content_type += "; charset=utf-8";
    }
    return served;
}

}  // namespace shell

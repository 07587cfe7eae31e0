#pragma once
// The embedded front end: one brotli stream per file, served from memory.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct AssetRow {
    std::string_view path;
    std::span<const unsigned char> brotli;
};

struct PageHashes {
    std::string_view path;
    std::span<const std::string_view> inline_script_hashes;
};

struct AssetTable {
    std::span<const AssetRow> assets;
    std::span<const std::string_view> script_hashes;
    std::span<const PageHashes> page_hashes;
};

// The table generated from the front-end build.
const AssetTable& embedded_assets();

// Plain bytes of the row with exactly this path; decompressed anew each time.
std::optional<std::string> asset_bytes(const AssetTable& table, std::string_view path);

// script_hashes followed by the page's own inline-script hashes.
std::vector<std::string> page_script_sources(const AssetTable& table, std::string_view page_path);

struct ServedAsset {
    std::string path;  // the row that answered
    std::string content_type;
    std::string body;
    std::string content_security_policy;  // only for HTML
};

// Finds the row for a request path with the page fallbacks, and the policy for HTML replies.
// `policy` is the configured content security policy without script digests.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, std::string_view policy);

std::string content_type_for(std::string_view path);

}  // namespace shell

#pragma once
// Content downloads from the Modrinth CDN: one job of files, each streamed into a staging
// folder inside the instance, checked against its SHA-512 and committed together.

#include "bridge/bridge.hpp"
#include "content/block_pipeline.hpp"
#include "core/http_client.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace content {

namespace http = core::http;
using bridge::json;

struct DownloadFile {
    std::string path;
    std::string url;
    std::string sha512;
};

std::optional<DownloadFile> read_download_file(const json& item, std::string& reason);

struct DownloadLimits {
    std::size_t files = 5000;
    std::uint64_t file_bytes = 134'217'728;   // 128 MiB
    std::uint64_t job_bytes = 2'147'483'648;  // 2 GiB
};

// The download address rule: HTTPS, the CDN host, port 443, no user information.
bool is_cdn_address(const http::Url& url);
// 128 hexadecimal digits, either case.
bool is_sha512_text(std::string_view text);

// One file's body: counts it against the limits, reports progress, hashes and writes it.
// Chunks are gathered into blocks that the job's pipeline writes and hashes in the background.
class DownloadSink final : public http::BodyReceiver {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Progress = std::function<void(const json& payload)>;

    DownloadSink(platform::Files& files, BlockPipeline& pipeline, std::filesystem::path staged, const http::Url& url,
                 std::string job_id, std::size_t index, const DownloadLimits& limits, std::uint64_t& job_bytes, Progress progress,
                 Clock clock = std::chrono::steady_clock::now);

    ~DownloadSink() override;
    DownloadSink(const DownloadSink&) = delete;
    DownloadSink& operator=(const DownloadSink&) = delete;

    Result<void> on_head(const http::ResponseHead& head) override;
    Result<void> on_chunk(std::string_view chunk) override;
    // Writes what is left of the body and gives its SHA-512 (lower case). The staged file stays
    // open, not yet synced: take_file() hands it on.
    Result<std::string> finish();
    std::unique_ptr<platform::OutputFile> take_file() { return std::move(m_file); }

private:
    platform::Files& m_files;
    BlockPipeline& m_pipeline;
    std::filesystem::path m_staged;
    const http::Url& m_url;
    std::string m_job_id;
    std::size_t m_index;
    const DownloadLimits& m_limits;
    std::uint64_t& m_job_bytes;
    Progress m_progress;
    Clock m_clock;

    std::unique_ptr<platform::OutputFile> m_file;
    bool m_streaming = false;  // the pipeline holds blocks of this file
    std::uint64_t m_bytes = 0;
    std::optional<std::uint64_t> m_announced;
    std::chrono::steady_clock::time_point m_deadline;
};

// Steps 4 on of a job, for an instance folder that exists: staging, downloads, commit.
asio::awaitable<Result<void>> download_job(bridge::App& app, std::filesystem::path instance_folder, std::string job_id,
                                           std::vector<DownloadFile> files, DownloadLimits limits);

// The command body: reads instanceId, jobId, files.
asio::awaitable<bridge::CommandResult> install_files(bridge::AsyncCall call);

}  // namespace content

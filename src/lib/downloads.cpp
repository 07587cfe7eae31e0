#include "lib/downloads.hpp"

#include "lib/app_context.hpp"
#include "lib/build_settings.hpp"
#include "lib/content_messages.hpp"
#include "lib/content_paths.hpp"
#include "lib/data_dir.hpp"
#include "lib/file_set.hpp"
#include "lib/runtime.hpp"
#include "lib/temp_dir.hpp"
#include "lib/text_record.hpp"

#include <set>

namespace lib {

namespace {

namespace fs = std::filesystem;

constexpr long kRequestTimeoutSeconds = 180;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

const std::string& cdn_host()
{
    static const std::string host = [] {
        auto origin = http::Url::parse(build::kModrinthCdnOrigin);
        return origin ? ascii_lower(origin->host()) : std::string();
    }();
    return host;
}

}  // namespace

std::optional<DownloadFile> read_download_file(const json& item, std::string& reason)
{
    auto values = read_text_record(item, "struct DownloadFile", {"path", "url", "sha512"}, reason);
    if (!values)
        return std::nullopt;
    return DownloadFile{std::move((*values)[0]), std::move((*values)[1]), std::move((*values)[2])};
}

bool is_cdn_address(const http::Url& url)
{
    return url.scheme() == "https" && !cdn_host().empty() && ascii_lower(url.host()) == cdn_host() && url.port() == 443 &&
           !url.has_user_info();
}

bool is_sha512_text(std::string_view text)
{
    if (text.size() != 128)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

DownloadSink::DownloadSink(platform::Files& files, fs::path staged, const http::Url& url, std::string job_id, std::size_t index,
                           const DownloadLimits& limits, std::uint64_t& job_bytes, Progress progress, Clock clock)
    : m_files(files), m_staged(std::move(staged)), m_url(url), m_job_id(std::move(job_id)), m_index(index), m_limits(limits),
      m_job_bytes(job_bytes), m_progress(std::move(progress)), m_clock(std::move(clock))
{
}

Result<void> DownloadSink::on_head(const http::ResponseHead& head)
{
    if (head.status >= 400 && head.status <= 599)
        return fail(http::status_error_text(head.status, m_url));
    auto file = m_files.create_file(m_staged);
    if (!file)
        return file.error();
    m_file = std::move(*file);
    m_bytes = 0;
    m_announced = head.content_length;
    m_deadline = m_clock();
    return ok();
}

Result<void> DownloadSink::on_chunk(std::string_view chunk)
{
    m_bytes += chunk.size();
    m_job_bytes += chunk.size();
    if (m_bytes > m_limits.file_bytes || m_job_bytes > m_limits.job_bytes)
        return fail(msg::kDownloadLimit);
    if (const auto now = m_clock(); now >= m_deadline) {
        m_progress(json{{"bytes", m_bytes},
                        {"index", m_index},
                        {"jobId", m_job_id},
                        {"totalBytes", m_announced ? json(*m_announced) : json(nullptr)}});
        m_deadline = now + kProgressInterval;
    }
    m_sha.update(chunk);
    return m_file->write(chunk);
}

Result<std::string> DownloadSink::finish()
{
    if (auto synced = m_file->sync(); !synced)
        return synced.error();
    std::string digest = m_sha.finish_hex();
    if (auto closed = m_file->close(); !closed)
        return closed.error();
    return digest;
}

asio::awaitable<Result<void>> download_job(App& app, fs::path instance_folder, std::string job_id, std::vector<DownloadFile> files,
                                           DownloadLimits limits)
{
    platform::Files& disk = app.files();
    auto staging = TempDir::create_in(disk, instance_folder);
    if (!staging)
        co_return staging.error();
    auto client = http::Client::build(http::Settings{kUserAgent, kRequestTimeoutSeconds, false, 0, true}, app.transport());
    if (!client)
        co_return client.error();

    std::vector<std::string> commit_list;
    commit_list.reserve(files.size());
    std::set<std::string> seen;
    std::uint64_t job_bytes = 0;
    auto emit = [&app](const json& payload) { app.emit("download-progress", payload); };

    for (std::size_t index = 0; index < files.size(); ++index) {
        const DownloadFile& file = files[index];
        auto path = validate_modpack_path(file.path);
        if (!path)
            co_return path.error();
        if (!seen.insert(ascii_lower(*path)).second)
            co_return fail(msg::kDuplicateFilePath);
        auto url = http::Url::parse(file.url);
        if (!url)
            co_return url.error();
        if (!is_cdn_address(*url))
            co_return fail(msg::kOnlyCdn);
        if (!is_sha512_text(file.sha512))
            co_return fail(msg::kBadChecksum);

        DownloadSink sink(disk, staging->path() / std::to_string(index), *url, job_id, index, limits, job_bytes, emit);
        auto digest = co_await run_blocking([&]() -> Result<std::string> {
            auto outcome = client->get(*url, sink);
            if (!outcome.ok())
                return fail(outcome.failure().text);
            return sink.finish();
        });
        if (!digest)
            co_return digest.error();
        if (*digest != ascii_lower(file.sha512))
            co_return fail(msg::kChecksumMismatch + file.path);
        commit_list.push_back(std::move(*path));
    }

    co_return co_await run_blocking(
        [&]() -> Result<void> { return write_file_set(disk, instance_folder, staging->path(), commit_list); });
}

asio::awaitable<CommandResult> install_files(AsyncCall call)
{
    auto instance_id = call.args.text("instanceId");
    if (!instance_id)
        co_return instance_id.error();
    auto job_id = call.args.text("jobId");
    if (!job_id)
        co_return job_id.error();
    auto files = call.args.list<DownloadFile>("files", read_download_file);
    if (!files)
        co_return files.error();

    auto guard = call.shared.locks.operation_lock.try_lock();
    if (!guard)
        co_return fail(msg::kDownloadBusy);
    const DownloadLimits limits;
    if (files->size() > limits.files)
        co_return fail(msg::kTooManyFiles);
    auto folder = instance_dir(call.app.files(), *instance_id);
    if (!folder)
        co_return folder.error();
    auto done = co_await download_job(call.app, std::move(*folder), std::move(*job_id), std::move(*files), limits);
    if (!done)
        co_return std::move(done).error();
    co_return null_reply();
}

}  // namespace lib

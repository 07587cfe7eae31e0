#include "content/downloads.hpp"

#include "bridge/text_record.hpp"
#include "content/background_sync.hpp"
#include "content/file_set.hpp"
#include "content/instance_folder.hpp"
#include "content/messages.hpp"
#include "content/paths.hpp"
#include "core/ascii.hpp"
#include "core/build_settings.hpp"
#include "core/data_dir.hpp"
#include "core/hex.hpp"
#include "core/runtime.hpp"
#include "core/temp_dir.hpp"

#include <algorithm>
#include <set>

namespace content {

namespace build = core::build;
namespace http = core::http;
using bridge::App;
using bridge::json;
using core::TempDir;
using core::ascii_lower;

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
    auto values = bridge::read_text_record(item, "struct DownloadFile", {"path", "url", "sha512"}, reason);
    if (!values)
        return std::nullopt;
    return DownloadFile{std::move((*values)[0]), std::move((*values)[1]), std::move((*values)[2])};
}

bool is_cdn_address(const http::Url& url)
{
    return url.scheme() == "https" && !cdn_host().empty() && url.host() == cdn_host() && url.port() == 443 &&
           !url.has_user_info();
}

bool is_sha512_text(std::string_view text)
{
    return text.size() == 128 && std::all_of(text.begin(), text.end(),
                                             [](char c) { return core::hex_digit_value(static_cast<unsigned char>(c)) >= 0; });
}

DownloadSink::DownloadSink(platform::Files& files, BlockPipeline& pipeline, fs::path staged, const http::Url& url,
                           std::string job_id, std::size_t index, const DownloadLimits& limits, std::uint64_t& job_bytes,
                           Progress progress, Clock clock)
    : m_files(files), m_pipeline(pipeline), m_staged(std::move(staged)), m_url(url), m_job_id(std::move(job_id)), m_index(index),
      m_limits(limits), m_job_bytes(job_bytes), m_progress(std::move(progress)), m_clock(std::move(clock))
{
}

DownloadSink::~DownloadSink()
{
    // the pipeline's threads may still be writing to the file
    if (m_streaming)
        m_pipeline.abandon();
}

Result<void> DownloadSink::on_head(const http::ResponseHead& head)
{
    if (head.status >= 400 && head.status <= 599)
        return fail(http::status_error_text(head.status, m_url));
    auto file = m_files.create_file(m_staged);
    if (!file)
        return file.error();
    m_file = std::move(*file);
    m_pipeline.begin(*m_file);
    m_streaming = true;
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
    while (!chunk.empty()) {
        std::string& block = m_pipeline.buffer();
        const std::size_t taken = std::min(chunk.size(), BlockPipeline::kBlockBytes - block.size());
        block.append(chunk.substr(0, taken));
        chunk.remove_prefix(taken);
        if (block.size() < BlockPipeline::kBlockBytes)
            continue;
        if (auto handed = m_pipeline.submit(); !handed)
            return handed;
    }
    return ok();
}

Result<std::string> DownloadSink::finish()
{
    m_streaming = false;
    return m_pipeline.finish();
}

namespace {

// What one job holds while it runs, and its steps that do not wait.
class Job {
public:
    Job(App& app, fs::path instance_folder, std::string job_id, DownloadLimits limits)
        : m_app(app), m_folder(std::move(instance_folder)), m_job_id(std::move(job_id)), m_limits(limits)
    {
    }

    // Blocking: the staging folder and the client (the first one opens libcurl).
    Result<void> open()
    {
        auto staging = TempDir::create_in(m_app.files(), m_folder);
        if (!staging)
            return staging.error();
        m_staging.emplace(std::move(*staging));
        auto client = http::Client::build(
            http::Settings{.user_agent = core::build::kUserAgent, .timeout_seconds = kRequestTimeoutSeconds, .https_only = true},
            m_app.transport());
        if (!client)
            return client.error();
        m_client.emplace(std::move(*client));
        return ok();
    }

    // The checks of one entry before it is fetched, in order; gives its address.
    Result<core::http::Url> admit(const DownloadFile& file)
    {
        auto path = validate_modpack_path(file.path);
        if (!path)
            return path.error();
        if (!m_seen.insert(ascii_lower(*path)).second)
            return fail(msg::kDuplicateFilePath);
        auto url = http::Url::parse(file.url);
        if (!url)
            return url.error();
        if (!is_cdn_address(*url))
            return fail(msg::kOnlyCdn);
        if (!is_sha512_text(file.sha512))
            return fail(msg::kBadChecksum);
        return url;
    }

    // Blocking: fetches, stages and verifies one entry, and hands its file over to be synced
    // while the next one downloads.
    Result<void> fetch(std::size_t index, const DownloadFile& file, const http::Url& url)
    {
        // an earlier file that could not be made durable ends the job before more is fetched
        if (auto earlier = m_sync.failure())
            return *earlier;
        DownloadSink sink(m_app.files(), m_pipeline, m_staging->path() / std::to_string(index), url, m_job_id, index, m_limits,
                          m_job_bytes, [this](const json& payload) { m_app.emit("download-progress", payload); });
        auto outcome = m_client->get(url, sink);
        if (!outcome.ok())
            return fail(outcome.failure().text);
        auto digest = sink.finish();
        if (!digest)
            return digest.error();
        if (*digest != ascii_lower(file.sha512))
            return fail(msg::kChecksumMismatch + file.path);
        m_sync.hand_over(sink.take_file());
        m_commit_list.push_back(file.path);
        return ok();
    }

    // Blocking: a failure of an entry's step, unless an earlier file's sync failed first.
    Result<void> first_failure(Result<void> failure) { return m_sync.first_of(std::move(failure)); }

    // Blocking: once every staged file is durable, moves them into place.
    Result<void> commit()
    {
        if (auto synced = m_sync.wait(); !synced)
            return synced;
        return write_file_set(m_app.files(), m_folder, m_staging->path(), m_commit_list);
    }

private:
    App& m_app;
    fs::path m_folder;
    std::string m_job_id;
    DownloadLimits m_limits;
    std::optional<core::TempDir> m_staging;
    std::optional<core::http::Client> m_client;
    BlockPipeline m_pipeline;
    std::set<std::string> m_seen;
    std::vector<std::string> m_commit_list;
    std::uint64_t m_job_bytes = 0;
    // last, so that it is done with the staged files before the staging folder goes
    BackgroundSync m_sync;
};

}  // namespace

asio::awaitable<Result<void>> download_job(bridge::App& app, fs::path instance_folder, std::string job_id,
                                           std::vector<DownloadFile> files, DownloadLimits limits)
{
    Job job(app, std::move(instance_folder), std::move(job_id), limits);
    if (auto opened = co_await core::run_blocking([&job] { return job.open(); }); !opened)
        co_return opened;
    // strictly one entry after the other: the next is looked at once this one is verified
    for (std::size_t index = 0; index < files.size(); ++index) {
        Result<void> failed = ok();
        if (auto url = job.admit(files[index]); !url)
            failed = std::move(url).error();
        else if (auto fetched = co_await core::run_blocking([&] { return job.fetch(index, files[index], *url); }); !fetched)
            failed = std::move(fetched);
        if (!failed)
            co_return co_await core::run_blocking([&] { return job.first_failure(std::move(failed)); });
    }
    co_return co_await core::run_blocking([&] { return job.commit(); });
}

asio::awaitable<bridge::CommandResult> install_files(bridge::AsyncCall call)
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

    const DownloadLimits limits;
    if (files->size() > limits.files)
        co_return fail(msg::kTooManyFiles);
    auto work = co_await begin_instance_work(call, *instance_id, msg::kDownloadBusy);
    if (!work)
        co_return std::move(work).error();
    auto done = co_await download_job(call.app, work->folder, std::move(*job_id), std::move(*files), limits);
    if (!done)
        co_return std::move(done).error();
    co_return bridge::null_reply();
}

}  // namespace content

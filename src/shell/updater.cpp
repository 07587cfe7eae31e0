/*
 * Finds and installs a newer release. check builds an HTTPS-only client, fetches the manifest from
 * each endpoint in turn through ManifestBody, and hands the text to read_manifest, which picks
 * this build's platform entry and decodes its signature. install first runs the checks that need
 * no download: the key, the signed trusted comment and the version. It then probes whether the
 * target's folder can take a rename and streams the package into a temporary file beside the
 * target while PackageBody hashes it. Only after the signature verifies on that hash is the file
 * synced, made executable and renamed over the target, and TempFileGuard removes temporaries on
 * every early return.
 */
#include "shell/updater.hpp"

#include "core/base64.hpp"
#include "core/temp_dir.hpp"
#include "platform/process.hpp"
#include "shell/minisign.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <memory>

namespace shell {

namespace http = core::http;
namespace msg = update_msg;
using nlohmann::json;

namespace {

// Redirect cap for every client built by client_for, for the manifest and the package alike.
constexpr long kMaxRedirects = 5;
// Timeout for the package download, used in place of the caller's timeout that check uses for
// manifests.
constexpr long kDownloadTimeoutSeconds = 900;
// Progress is reported in batches of at least 256 KiB (262144 bytes), so a 1 MiB body arriving in
// 64 KiB chunks gives four progress calls.
constexpr std::uint64_t kProgressStep = 256 * 1024;
// Upper bound on the base64 signature text in the manifest, checked before it is decoded.
constexpr size_t kSignatureLimit = 4096;

// True only for a non-empty run of ASCII digits; an empty identifier therefore counts as a word.
bool all_digits(std::string_view text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos; }

// Dot-separated pre-release identifiers: numbers by value and below words, words in ASCII order.
int compare_pre(std::string_view a, std::string_view b)
{
    // A version without a pre-release ranks above one with it: for a empty and b "rc.1" this
    // returns 1, so 1.0.0 > 1.0.0-rc.1.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    // Compares one dot-separated identifier per pass until one differs or a list runs out.
    while (true) {
        const auto a_end = a.find('.');
        const auto b_end = b.find('.');
        const std::string_view x = a.substr(0, a_end);
        const std::string_view y = b.substr(0, b_end);
        const bool x_num = all_digits(x);
        const bool y_num = all_digits(y);
        int order = 0;
        // Numbers compare by length first, then byte by byte, so no conversion can overflow: "9" <
        // "10" by length, "12" < "19" by bytes.
        if (x_num && y_num)
            order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        else if (x_num != y_num)
            order = x_num ? -1 : 1;
        else
            order = x.compare(y);
        if (order != 0)
            return order < 0 ? -1 : 1;
        // All identifiers so far were equal, so the shorter list ranks lower: "alpha" against
        // "alpha.1" returns -1.
        if (a_end == std::string_view::npos || b_end == std::string_view::npos)
            return a_end == b_end ? 0 : (a_end == std::string_view::npos ? -1 : 1);
        // Steps past the dot to the next identifier on both sides.
        a.remove_prefix(a_end + 1);
        b.remove_prefix(b_end + 1);
    }
}

// Present only when the member exists and is a string; a number or null under the key counts as
// missing.
std::optional<std::string> text_member(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Requires a parsable https URL with a host and no user-info part; read_manifest and install both
// apply it.
bool is_https_url(const std::string& text)
{
    auto url = http::Url::parse(text);
    return url && url->scheme() == "https" && !url->host().empty() && !url->has_user_info();
}

// Manifest and package clients share every setting except the timeout.
Result<http::Client> client_for(const http::HttpTransport& transport, const std::string& user_agent, long timeout_seconds)
{
    return http::Client::build(http::Settings{.user_agent = user_agent,
                                              .timeout_seconds = timeout_seconds,
                                              .follow_redirects = true,
                                              .max_redirects = kMaxRedirects,
                                              .https_only = true},
                               transport);
}

// Collects the manifest in memory, refusing a non-200 status and anything over kManifestLimit,
// judged both by the announced length and by the bytes actually received, since the length may be
// absent.
class ManifestBody final : public http::BodyReceiver {
public:
    Result<void> on_head(const http::ResponseHead& head) override
    {
        if (head.status != 200)
            return fail(msg::kUnreachable);
        if (head.content_length && *head.content_length > kManifestLimit)
            return fail(msg::kManifestTooLarge);
        return ok();
    }
    // Checked before appending: with 65000 bytes held, a 600-byte chunk would give 65600 > 65536
    // and is refused.
    Result<void> on_chunk(std::string_view chunk) override
    {
        if (m_body.size() + chunk.size() > kManifestLimit)
            return fail(msg::kManifestTooLarge);
        m_body.append(chunk);
        return ok();
    }
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

// The endpoint must itself be https; the client's redirects are https-only as well.
Result<std::string> fetch_manifest(http::Client& client, const std::string& endpoint)
{
    auto url = http::Url::parse(endpoint);
    if (!url || url->scheme() != "https")
        return fail(msg::kUnreachable);
    ManifestBody body;
    const auto outcome = client.get(*url, body);
    if (!outcome.ok())
        return fail(outcome.failure().stage == http::FailureStage::receiver ? outcome.failure().text : msg::kUnreachable);
    return body.body();
}

// Writes the package into a temporary file and hashes it on the way.
class PackageBody final : public http::BodyReceiver {
public:
    // Holds references only, so the file and events must outlive the body, as install's locals do.
    PackageBody(platform::TempFile& file, const DownloadEvents& events) : m_file(file), m_events(events) {}

    Result<void> on_head(const http::ResponseHead& head) override
    {
        if (head.status != 200)
            return fail(msg::kDownloadFailed);
        if (head.content_length && *head.content_length > kPackageLimit)
            return fail(msg::kPackageTooLarge);
        // started runs only after the status and size checks pass, with the announced length or
        // none when the server sends none.
        if (m_events.started)
            m_events.started(head.content_length);
        return ok();
    }
    Result<void> on_chunk(std::string_view chunk) override
    {
        // Counted before writing, so a body over kPackageLimit is refused even without an
        // announced length, and the chunk that crosses the limit is neither hashed nor written.
        m_received += chunk.size();
        if (m_received > kPackageLimit)
            return fail(msg::kPackageTooLarge);
        // Hash and file see the same bytes in the same order; this hash is what the file signature
        // is checked against.
        m_hash.update(chunk);
        if (auto written = m_file.write(chunk); !written)
            return written;
        m_unreported += chunk.size();
        if (m_unreported >= kProgressStep)
            report();
        return ok();
    }
    // Sends whatever is still unreported; install calls it once after the download so the last
    // partial batch is reported too.
    void report()
    {
        if (m_unreported && m_events.progress)
            m_events.progress(m_unreported);
        m_unreported = 0;
    }
    // Finishes the hash; called once, after the whole body has arrived.
    std::array<std::uint8_t, 64> hash() { return m_hash.finish(); }

private:
    platform::TempFile& m_file;
    const DownloadEvents& m_events;
    minisign::FileHash m_hash;
    // Total bytes received, for the size limit; m_unreported counts only those since the last
    // progress call.
    std::uint64_t m_received = 0;
    std::uint64_t m_unreported = 0;
};

// The checks that need no download: the key, the signed trusted comment and its version.
Result<minisign::Signature> accepted_signature(const minisign::PublicKey& key, const Release& release,
                                               const SemanticVersion& running)
{
    // release.signature already holds the decoded signature text from read_manifest.
    auto signature = minisign::parse_signature(release.signature);
    if (!signature)
        return signature.error();
    // A signature made with another key id is refused before any cryptographic check.
    if (signature->key_id != key.key_id)
        return fail(msg::kOtherKey);
    // The trusted comment is verified before its version is read, so that version comes from
    // signed text.
    if (!minisign::trusted_comment_verifies(key, *signature))
        return fail(minisign::kBadSignature);
    const auto signed_version = minisign::signed_version(signature->trusted_comment);
    if (!signed_version)
        return fail(msg::kNoSignedVersion);
    // The manifest's version must equal the signed one byte for byte, so a signed package cannot
    // be offered under another version.
    if (*signed_version != release.version)
        return fail(msg::kOtherVersion);
    const auto offered = parse_semantic_version(release.version);
    // The offered version must be strictly newer than the running one; an equal version is refused
    // too.
    if (!offered || compare_versions(*offered, running) <= 0)
        return fail(msg::kNotNewer);
    return signature;
}

// Whether a file made in the target's folder can take the target's place, tried without touching
// the target: an empty file there is renamed over a second name of the target. Where the file
// system has no second names, the final rename alone tells.
Result<void> replaceable(platform::Files& files, const std::filesystem::path& target)
{
    const auto folder = target.parent_path();
    // The probe is made in the target's own folder, so its write and rename happen where the final
    // rename will.
    auto probe = files.write_temp_file(folder, "");
    if (!probe)
        return probe.error();
    core::TempFileGuard probe_guard(files, *probe);
    auto second = files.link_temp_file(target, folder);
    if (!second)
        return second.error();
    // No second name could be made there: the probe's creation alone has shown the folder takes
    // new files, and the final rename will tell the rest.
    if (!*second)
        return ok();
    core::TempFileGuard second_guard(files, **second);
    // Renaming the empty probe over the second name replaces only that name; the target's own name
    // and bytes stay untouched.
    if (auto moved = files.rename(*probe, **second); !moved)
        return moved;
    // The probe's path no longer exists after the rename; second_guard removes the file now under
    // the second name.
    probe_guard.release();
    return ok();
}

}  // namespace

int compare_versions(const SemanticVersion& a, const SemanticVersion& b)
{
    const unsigned left[] = {a.major, a.minor, a.patch};
    const unsigned right[] = {b.major, b.minor, b.patch};
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return compare_pre(a.pre, b.pre);
}

// Chosen at compile time from the target architecture; any other build looks for "linux-unknown".
const char* platform_key()
{
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

Result<std::optional<Release>> read_manifest(std::string_view body, const SemanticVersion& running)
{
    // Parsed without exceptions: malformed text yields a discarded value instead of throwing.
    const json manifest = json::parse(body, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return fail(msg::kManifestInvalid);
    const auto version = text_member(manifest, "version");
    const auto parsed = version ? parse_semantic_version(*version) : std::nullopt;
    if (!parsed)
        return fail(msg::kManifestInvalid);
    // An equal or older manifest version is a normal answer with no release, and the platforms are
    // not examined.
    if (compare_versions(*parsed, running) <= 0)
        return std::optional<Release>();
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        return fail(msg::kManifestInvalid);
    const auto entry = platforms->find(platform_key());
    // A newer release lacking this platform's entry gets its own message, apart from a malformed
    // manifest.
    if (entry == platforms->end())
        return fail(msg::kNoPackage);
    if (!entry->is_object())
        return fail(msg::kManifestInvalid);
    const auto url = text_member(*entry, "url");
    const auto signature = text_member(*entry, "signature");
    if (!url || !is_https_url(*url) || !signature || signature->size() > kSignatureLimit)
        return fail(msg::kManifestInvalid);
    // The signature must decode canonically from base64; Release keeps the decoded text.
    auto signature_text = core::decode_base64_canonical(*signature);
    if (!signature_text)
        return fail(msg::kManifestInvalid);
    Release release;
    release.version = *version;
    // Notes default to empty, while a missing pub_date leaves the date absent.
    release.notes = text_member(manifest, "notes").value_or("");
    release.date = text_member(manifest, "pub_date");
    release.url = *url;
    release.signature = std::move(*signature_text);
    return std::optional<Release>(std::move(release));
}

Updater::Updater(UpdaterSettings settings, SemanticVersion running, std::string user_agent, std::filesystem::path target)
    : m_settings(std::move(settings)), m_running(std::move(running)), m_user_agent(std::move(user_agent)),
      m_target(std::move(target))
{
}

// Tries endpoints in order; a failed fetch or unreadable manifest moves on and keeps its error. A
// readable manifest ends the search even when it offers nothing newer; with no endpoints the
// result is kUnreachable.
Result<std::optional<Release>> Updater::check(const http::HttpTransport& transport, long timeout_seconds) const
{
    auto client = client_for(transport, m_user_agent, timeout_seconds);
    if (!client)
        return client.error();
    CommandError last{msg::kUnreachable};
    for (const auto& endpoint : m_settings.endpoints) {
        auto body = fetch_manifest(*client, endpoint);
        if (!body) {
            last = std::move(body).error();
            continue;
        }
        auto release = read_manifest(*body, m_running);
        if (release)
            return release;
        last = std::move(release).error();
    }
    return last;
}

Result<void> Updater::install(const Release& release, const http::HttpTransport& transport, platform::Files& files,
                              const DownloadEvents& events) const
{
    // The configured key must decode canonically from base64 before it is parsed.
    auto key_text = core::decode_base64_canonical(m_settings.public_key);
    if (!key_text)
        return fail(minisign::kBadKey);
    auto key = minisign::parse_public_key(*key_text);
    if (!key)
        return key.error();
    // Every check that needs no network runs before the folder probe and the download.
    auto signature = accepted_signature(*key, release, m_running);
    if (!signature)
        return signature.error();
    // The URL is checked again here, so install holds to the https rule whatever Release it is
    // given.
    if (!is_https_url(release.url))
        return fail(msg::kManifestInvalid);
    auto url = http::Url::parse(release.url);
    if (!url)
        return url.error();
    auto client = client_for(transport, m_user_agent, kDownloadTimeoutSeconds);
    if (!client)
        return client.error();

    const auto folder = m_target.parent_path();
    // Probed before the package file exists, so no download starts when the folder cannot take the
    // rename; the probe's own error is replaced by the folder message.
    if (!replaceable(files, m_target))
        return fail(msg::kFolderNotWritable + folder.string());
    std::filesystem::path attempted;
    auto file = files.create_temp_file(folder, attempted);
    if (!file)
        return file.error();
    // Removes the partial or refused package on every return until released.
    core::TempFileGuard guard(files, (*file)->path());
    PackageBody body(**file, events);
    const auto outcome = client->get(*url, body);
    if (!outcome.ok())
        return fail(outcome.failure().stage == http::FailureStage::receiver ? outcome.failure().text : msg::kDownloadFailed);
    // Flushes the last partial batch so progress sums to the bytes received before finished runs.
    body.report();
    if (events.finished)
        events.finished();
    // Checked only after the whole body: until now the file holds unverified bytes, which the
    // guard deletes on refusal.
    if (!minisign::file_signature_verifies(*key, *signature, body.hash()))
        return fail(minisign::kBadSignature);
    // Synced before the rename so the new name never points at unwritten data after a crash.
    if (auto synced = (*file)->sync(); !synced)
        return synced;
    const auto path = (*file)->path();
    // The path is copied first because reset closes and destroys the file object that holds it,
    // before the mode change and rename.
    file->reset();
    if (auto mode = platform::make_executable(path); !mode)
        return mode;
    if (auto moved = files.rename(path, m_target); !moved)
        return moved;
    // Released only once the temporary path has been renamed away; the directory sync's result is
    // ignored because the new executable is already in place.
    guard.release();
    (void)files.sync_directory(folder);
    return ok();
}

}  // namespace shell

#pragma once
// The shell's self-updater: the release manifest from the configured endpoints in order, the
// package checked against the configured minisign key before anything replaces the running
// executable, and the replacement by one rename.

#include "core/http_client.hpp"
#include "platform/files.hpp"
#include "shell/app_context.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::uint64_t kManifestLimit = 64 * 1024;
inline constexpr std::uint64_t kPackageLimit = 512ull * 1024 * 1024;

namespace update_msg {
inline constexpr const char* kUnreachable = "Der Update-Dienst ist nicht erreichbar.";
inline constexpr const char* kManifestInvalid = "Die Update-Beschreibung ist ungültig.";
inline constexpr const char* kManifestTooLarge = "Die Update-Beschreibung ist zu groß.";
inline constexpr const char* kNoPackage = "Das Update enthält kein Paket für dieses System.";
inline constexpr const char* kOtherKey = "Das Update ist mit einem anderen Schlüssel signiert.";
inline constexpr const char* kNoSignedVersion = "Die Signatur des Updates nennt keine Version.";
inline constexpr const char* kOtherVersion = "Die Signatur des Updates gilt für eine andere Version.";
inline constexpr const char* kNotNewer = "Das Update ist nicht neuer als die laufende Version.";
inline constexpr const char* kDownloadFailed = "Das Update konnte nicht heruntergeladen werden.";
inline constexpr const char* kPackageTooLarge = "Das Update-Paket ist zu groß.";
inline constexpr const char* kBusy = "Ein Update wird bereits installiert.";
inline constexpr const char* kUnknownUpdate = "Dieses Update ist nicht mehr bekannt.";
// followed by the folder
inline constexpr const char* kFolderNotWritable =
    "Kest Client kann seine Programmdatei nicht ersetzen, weil ihr Ordner nicht beschreibbar ist. Bitte "
    "die neue Version so installieren, wie Kest Client installiert wurde (zum Beispiel mit "
    "Administratorrechten). Ordner: ";
}  // namespace update_msg

// <0, 0, >0 by semantic-version precedence (the build part is ignored).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

struct Release {
    std::string version;
    std::string notes;
    std::optional<std::string> date;
    std::string url;        // HTTPS
    std::string signature;  // text of the minisign signature file
};

// The manifest's release for this system when it is newer than `running`, none when it is not.
Result<std::optional<Release>> read_manifest(std::string_view body, const SemanticVersion& running);

// The key of the manifest's "platforms" member for this build ("linux-x86_64", ...).
const char* platform_key();

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> total)> started;
    std::function<void(std::uint64_t chunk)> progress;
    std::function<void()> finished;
};

class Updater {
public:
    Updater(UpdaterSettings settings, SemanticVersion running, std::string user_agent, std::filesystem::path target);

    // The first endpoint that answers with a readable manifest decides.
    Result<std::optional<Release>> check(const core::http::HttpTransport& transport, long timeout_seconds) const;

    // Downloads next to the target, checks the signature and replaces the target in one rename.
    // Nothing of a refused package stays on disk; nothing is downloaded when the target's folder
    // cannot take its replacement.
    Result<void> install(const Release& release, const core::http::HttpTransport& transport, platform::Files& files,
                         const DownloadEvents& events) const;

    const std::filesystem::path& target() const { return m_target; }

private:
    UpdaterSettings m_settings;
    SemanticVersion m_running;
    std::string m_user_agent;
    std::filesystem::path m_target;
};

}  // namespace shell

#include "platform/prism_places.hpp"

#include "platform/environment.hpp"

namespace platform {

namespace {

const char* const kWindowsVariables[] = {"LOCALAPPDATA", "ProgramFiles", "ProgramFiles(x86)"};
const char* const kWindowsSuffixes[] = {"PrismLauncher/prismlauncher.exe", "Programs/PrismLauncher/prismlauncher.exe"};

}  // namespace

std::vector<std::string> windows_prism_candidates(const EnvLookup& env)
{
    std::vector<std::string> candidates;
    for (const char* variable : kWindowsVariables) {
        const auto value = env(variable);
        if (!value)
            continue;
        const bool separated = !value->empty() && (value->back() == '\\' || value->back() == '/');
        for (const char* suffix : kWindowsSuffixes)
            candidates.push_back(*value + (separated ? "" : "\\") + suffix);
    }
    return candidates;
}

std::vector<std::string> linux_prism_candidates(const EnvLookup& env)
{
    std::vector<std::string> candidates = {"/usr/bin/prismlauncher", "/usr/local/bin/prismlauncher"};
    if (const auto home = env("HOME")) {
        if (home->empty())
            candidates.emplace_back(".local/bin/prismlauncher");
        else
            candidates.push_back(*home + (home->back() == '/' ? "" : "/") + ".local/bin/prismlauncher");
    }
    return candidates;
}

std::vector<std::filesystem::path> prism_candidates()
{
    std::vector<std::filesystem::path> paths;
    for (auto& candidate : linux_prism_candidates([](const char* name) { return env(name); }))
        paths.emplace_back(std::move(candidate));
    return paths;
}

const char* prism_executable_name() { return "prismlauncher"; }

std::vector<std::string> prism_dialog_patterns() { return {"prismlauncher", "PrismLauncher"}; }

bool is_absolute_path(const std::filesystem::path& path) { return path.is_absolute(); }

}  // namespace platform

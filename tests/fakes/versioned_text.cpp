#include "fakes/versioned_text.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fakes {

std::string version_text(int file, long version)
{
    std::string text = std::to_string(file) + " " + std::to_string(version) + "\n";
    return text + std::string(static_cast<std::size_t>(2000 + (version % 7) * 1000), static_cast<char>('a' + version % 26));
}

std::optional<long> version_of(const std::filesystem::path& path, int file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    int number = -1;
    long version = -1;
    if (std::sscanf(bytes.str().c_str(), "%d %ld", &number, &version) != 2 || number != file || bytes.str() != version_text(file, version))
        return std::nullopt;
    return version;
}

int torn_versions(const std::filesystem::path& root, int files, const std::function<std::filesystem::path(int)>& path_of,
                  long& current)
{
    int torn = 0;
    long lowest = -1, highest = -1;
    for (int file = 0; file < files; ++file) {
        auto version = version_of(root / path_of(file), file);
        if (!version || *version < current) {
            ++torn;
            continue;
        }
        lowest = lowest < 0 ? *version : std::min(lowest, *version);
        highest = std::max(highest, *version);
    }
    // one commit was in flight: its old and its new versions only
    if (highest - lowest > 1)
        ++torn;
    current = std::max(current, lowest);
    // what the killed commit left: its staging and backup folders
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().rfind(".tmp", 0) == 0)
            std::filesystem::remove_all(entry.path());
    return torn;
}

}  // namespace fakes

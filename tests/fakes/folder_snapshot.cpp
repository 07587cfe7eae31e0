#include "fakes/folder_snapshot.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fakes {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kest-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_path = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

Snapshot snapshot(const fs::path& folder)
{
    Snapshot entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_directory())
            entries[name] = "<dir>";
        else
            entries[name] = read_text(it->path());
    }
    return entries;
}

void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int count_tmp_entries(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".tmp", 0) == 0)
            ++count;
    return count;
}

}  // namespace fakes

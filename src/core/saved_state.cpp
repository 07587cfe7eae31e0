#include "core/saved_state.hpp"

#include "core/data_dir.hpp"
#include "core/file_errors.hpp"
#include "core/strict_json.hpp"

namespace core {

Result<nlohmann::json> read_saved_state(platform::Files& files)
{
    auto dir = data_dir(files);
    if (!dir)
        return std::move(dir).error();
    auto bytes = read_file_limited(files, *dir / "state.json", kStateLimit);
    if (!bytes)
        return std::move(bytes).error();
    return parse_json(*bytes);
}

}  // namespace core

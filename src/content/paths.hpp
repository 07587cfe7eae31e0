#pragma once
// Rules for relative paths that come from the interface, the state file or a modpack.
// Pure functions of the text: they touch no file.

#include "platform/result.hpp"

#include <string>
#include <string_view>

namespace content {

// The checks in order; the first failing one decides the text. Gives the text unchanged.
Result<std::string> validate_modpack_path(std::string_view path);
// validate_modpack_path, then the path must lie below mods/, resourcepacks/ or shaderpacks/.
Result<std::string> validate_content_path(std::string_view path);

}  // namespace content

#pragma once
// The program's icon group (icons/icon.ico: 16, 24, 32, 48, 64 and 256 pixels, 32 bits a pixel),
// carried in the executable.

#include <cstddef>
#include <string_view>

namespace shell {

std::string_view icon_group_resource();

}  // namespace shell

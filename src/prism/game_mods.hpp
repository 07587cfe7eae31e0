#pragma once
// The two game-mod archives carried inside the program (built from the "game-mods" folder).

#include <cstddef>
#include <string_view>

namespace prism {

inline constexpr const char* kCoreVersion = "0.3.0-test.12";
inline constexpr const char* kCoreModPath = "mods/kest-core-mc26.3-0.3.0-test.12.jar";
inline constexpr const char* kFabricApiPath = "mods/fabric-api-0.164.0+26.3.jar";

std::string_view core_mod_archive();
std::string_view fabric_api_archive();

}  // namespace prism

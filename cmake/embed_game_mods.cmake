# Writes the two game-mod archives CORE and FABRIC as byte arrays into the C++ file OUT.
include(${CMAKE_CURRENT_LIST_DIR}/byte_array.cmake)
byte_array(${CORE} kCoreMod core_text)
byte_array(${FABRIC} kFabricApi fabric_text)
file(WRITE ${OUT} "#include \"prism/game_mods.hpp\"\n\nnamespace prism {\n\nnamespace {\n${core_text}${fabric_text}}\n
std::string_view core_mod_archive() { return {reinterpret_cast<const char*>(kCoreMod), kCoreMod_size}; }
std::string_view fabric_api_archive() { return {reinterpret_cast<const char*>(kFabricApi), kFabricApi_size}; }\n
}  // namespace prism\n")

# Writes the two game-mod archives CORE and FABRIC as byte arrays into the C++ file OUT.
function(byte_array file name out)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out} "const unsigned char ${name}[${size} + 1] = {${bytes}0};\nconst std::size_t ${name}_size = ${size};\n" PARENT_SCOPE)
endfunction()
byte_array(${CORE} kCoreMod core_text)
byte_array(${FABRIC} kFabricApi fabric_text)
file(WRITE ${OUT} "#include \"prism/game_mods.hpp\"\n\nnamespace prism {\n\nnamespace {\n${core_text}${fabric_text}}\n
std::string_view core_mod_archive() { return {reinterpret_cast<const char*>(kCoreMod), kCoreMod_size}; }
std::string_view fabric_api_archive() { return {reinterpret_cast<const char*>(kFabricApi), kFabricApi_size}; }\n
}  // namespace prism\n")

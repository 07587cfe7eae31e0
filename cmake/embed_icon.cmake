# Writes the program's icon file IN (the icon group) as a byte array into the C++ file OUT.
include(${CMAKE_CURRENT_LIST_DIR}/byte_array.cmake)
byte_array(${IN} kIconGroup icon_text)
file(WRITE ${OUT} "#include \"shell/icon_resource.hpp\"\n\nnamespace shell {\n\nnamespace {\n${icon_text}}\n
std::string_view icon_group_resource() { return {reinterpret_cast<const char*>(kIconGroup), kIconGroup_size}; }\n
}  // namespace shell\n")

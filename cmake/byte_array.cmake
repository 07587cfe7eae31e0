# byte_array(FILE NAME OUT): C++ text that defines the bytes of FILE as the array NAME (with a
# closing zero) and its length NAME_size.
function(byte_array file name out)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out} "const unsigned char ${name}[${size} + 1] = {${bytes}0};\nconst std::size_t ${name}_size = ${size};\n" PARENT_SCOPE)
endfunction()

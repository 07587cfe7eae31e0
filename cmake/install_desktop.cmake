# Install step: the desktop entry, which names the installed executable, and the icon group's
# images in the hicolor theme.
if(IS_ABSOLUTE "${KEST_BINDIR}")
  set(executable "${KEST_BINDIR}/kest-client")
else()
  set(executable "${CMAKE_INSTALL_PREFIX}/${KEST_BINDIR}/kest-client")
endif()
cmake_path(NORMAL_PATH executable)
# the Exec key's quoting: a path with a reserved character in double quotes, with ", `, $ and \
# escaped inside; then \ is escaped once more for the string value, and % is doubled
string(REPLACE "%" "%%" exec "${executable}")
if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")

set(entry "${KEST_BINARY_DIR}/${KEST_APPLICATION_ID}.desktop")
file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=${KEST_PRODUCT_NAME}
Exec=${exec}
Icon=${KEST_APPLICATION_ID}
StartupWMClass=${KEST_APPLICATION_ID}
")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KEST_DATADIR}/applications" TYPE FILE FILES "${entry}")
foreach(size IN LISTS KEST_ICON_SIZES)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KEST_DATADIR}/icons/hicolor/${size}x${size}/apps" TYPE FILE
       RENAME "${KEST_APPLICATION_ID}.png" FILES "${KEST_BINARY_DIR}/icons/${size}x${size}.png")
endforeach()

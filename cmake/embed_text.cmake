# Writes the text of IN as a C++ string constant into OUT.
file(READ ${IN} TEXT)
file(WRITE ${OUT} "namespace platform {\nextern const char* const kShellBridgeScript;\nconst char* const kShellBridgeScript = R\"KESTJS(${TEXT})KESTJS\";\n}\n")

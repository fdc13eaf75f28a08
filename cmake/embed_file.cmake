# Turns a binary file into a C++ source that defines a byte vector, so resources travel inside
# the executable. Run with -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -DNAMESPACE=<ns>.
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstdint>\n#include <vector>\n"
  "namespace ${NAMESPACE} {\n"
  "extern const std::vector<std::uint8_t> ${SYMBOL};\n"
  "const std::vector<std::uint8_t> ${SYMBOL} = {${bytes}};\n"
  "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# Turns a network file into a C++ source that builds it into the program.
# cmake -DINPUT=<file or empty> -DOUTPUT=<source> -P embed_network.cmake
if(INPUT AND EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
  file(SIZE "${INPUT}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the long line now and then so compilers and editors stay happy.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  set(body "alignas(4) static const uint8_t network_bytes[] = {\n${bytes}\n};\n\nEmbeddedNetwork nn_embedded_network() { return {network_bytes, ${size}}; }\n")
else()
  set(body "EmbeddedNetwork nn_embedded_network() { return {nullptr, 0}; }\n")
endif()
set(text "// Generated from net/nn.bin by cmake/embed_network.cmake; do not edit.\n#include \"eval/nn_embedded.h\"\n\n${body}")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

// The network built into the program from net/nn.bin, if there was one.
#pragma once
#include <cstddef>
#include <cstdint>

struct EmbeddedNetwork {
  const uint8_t* data;  // null when the program was built without a network
  size_t size;
};

EmbeddedNetwork nn_embedded_network();

// Reading network files into memory, with every size checked before use.
#include "eval/nn_network.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "board/types.h"

NetworkSet nn_networks;

namespace {

constexpr size_t WEIGHT_ALIGNMENT = 32;

void* aligned_weights(size_t bytes) {
  return std::aligned_alloc(WEIGHT_ALIGNMENT, round_up(bytes, WEIGHT_ALIGNMENT));
}

uint32_t last_network_id = 0;

// Writes W2 block by block as the second layer reads it.
const float* regroup_w2(const Network* net, float* out) {
  const int h1 = net->hidden1, h2 = net->hidden2;
  float* at = out;
  for (int k0 = 0; k0 < h2; k0 += NN_UNIT_BLOCK) {
    const int width = h2 - k0 < NN_UNIT_BLOCK ? h2 - k0 : NN_UNIT_BLOCK;
    for (int i = 0; i < h1; i++)
      for (int k = 0; k < width; k++) *at++ = net->w2[int64_t(k0 + k) * h1 + i];
  }
  return out;
}

// Bytes from a file or from memory, read the same way.
struct ByteSource {
  FILE* file;
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t read_bytes(ByteSource* src, uint8_t* out, size_t n) {
  if (src->file) return std::fread(out, 1, n, src->file);
  size_t left = src->size - src->pos;
  if (n > left) n = left;
  if (n == 0) return 0;  // an empty source may have no bytes at all
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
  return n;
}

void release(Network* net) {
  std::free(net->weights);
  *net = Network{};
}

// Reads N little-endian floats; false when the source ends first or a
// weight is not a finite number.
bool read_weights(ByteSource* src, float* out, int64_t count, const char** problem) {
  constexpr size_t CHUNK = 4096;
  uint8_t buffer[CHUNK * 4];
  for (int64_t done = 0; done < count;) {
    size_t n = size_t(count - done) < CHUNK ? size_t(count - done) : CHUNK;
    if (read_bytes(src, buffer, n * 4) != n * 4) {
      *problem = "the file ends inside the weights";
      return false;
    }
    for (size_t i = 0; i < n; i++) {
      const uint8_t* p = buffer + 4 * i;
      uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      float w;
      std::memcpy(&w, &bits, 4);
      if (!std::isfinite(w)) {
        *problem = "a weight is not a finite number";
        return false;
      }
      out[done + int64_t(i)] = w;
    }
    done += int64_t(n);
  }
  return true;
}

void set_message(char* message, size_t size, int index, const char* problem) {
  if (message && size) std::snprintf(message, size, "network %d: %s", index + 1, problem);
}

NnLoadStatus load_from(ByteSource* src, const char* source, char* message, size_t message_size) {
  Network fresh[NN_MAX_NETWORKS] = {};
  int count = 1;
  NnLoadStatus status = NN_LOAD_OK;
  int i = 0;
  for (; i < count; i++) {
    uint8_t raw[NN_HEADER_BYTES];
    size_t got = read_bytes(src, raw, sizeof raw);
    if (got != sizeof raw) {
      set_message(message, message_size, i,
                  got == 0 && i == 0 ? "the file is empty" : "the file ends inside a header");
      status = NN_LOAD_REJECTED;
      break;
    }
    Network* net = &fresh[i];
    nn_decode_header(raw, &net->header);
    if (net->header.net_count == 0) net->header.net_count = 1;
    if (const char* problem = nn_header_problem(&net->header, i > 0 ? &fresh[0].header : nullptr)) {
      set_message(message, message_size, i, problem);
      status = NN_LOAD_REJECTED;
      break;
    }
    count = net->header.net_count;
    const NetLayout layout = nn_layout(&net->header);
    const int64_t blocked_start = int64_t(round_up(uint64_t(layout.count), WEIGHT_ALIGNMENT / sizeof(float)));
    const int64_t blocked_count = int64_t(net->header.hidden1) * net->header.hidden2;
    net->weights = static_cast<float*>(nn_alloc(size_t(blocked_start + blocked_count) * sizeof(float)));
    if (!net->weights) {
      set_message(message, message_size, i, "out of memory for the weights");
      status = NN_LOAD_NO_MEMORY;
      break;
    }
    const char* problem = nullptr;
    if (!read_weights(src, net->weights, layout.count, &problem)) {
      set_message(message, message_size, i, problem);
      status = NN_LOAD_REJECTED;
      break;
    }
    net->inputs = int(layout.inputs);
    net->piece_inputs = net->header.piece_inputs;
    net->hidden1 = net->header.hidden1;
    net->hidden2 = net->header.hidden2;
    net->outputs = net->header.outputs;
    net->count = layout.count;
    net->w1 = net->weights + layout.w1;
    net->w2 = net->weights + layout.w2;
    net->w3 = net->weights + layout.w3;
    net->w2_blocked = regroup_w2(net, net->weights + blocked_start);
    net->bias1 = net->weights[layout.finals + NN_FINAL_BIAS1];
    net->bias2 = net->weights[layout.finals + NN_FINAL_BIAS2];
  }
  if (status != NN_LOAD_OK) {
    for (Network& net : fresh) release(&net);
    return status;
  }
  unload_networks();
  for (int k = 0; k < i; k++) {
    fresh[k].id = ++last_network_id;
    nn_networks.nets[k] = fresh[k];
  }
  nn_networks.count = i;
  std::snprintf(nn_networks.source, sizeof nn_networks.source, "%s", source);
  if (message && message_size) message[0] = 0;
  return NN_LOAD_OK;
}

}  // namespace

NnAllocFn nn_alloc = aligned_weights;

NnLoadStatus load_network(const char* path, char* message, size_t message_size) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (message && message_size) std::snprintf(message, message_size, "cannot open %s", path);
    return NN_LOAD_NO_FILE;
  }
  ByteSource src{f, nullptr, 0, 0};
  NnLoadStatus status = load_from(&src, path, message, message_size);
  std::fclose(f);
  return status;
}

NnLoadStatus load_network_bytes(const uint8_t* data, size_t size, const char* source, char* message,
                                size_t message_size) {
  ByteSource src{nullptr, data, size, 0};
  return load_from(&src, source, message, message_size);
}

void unload_networks() {
  for (Network& net : nn_networks.nets) release(&net);
  nn_networks.count = 0;
  nn_networks.source[0] = 0;
}

void describe_networks(char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  size_t used = 0;
  for (int i = 0; i < nn_networks.count && used < size; i++) {
    const Network& n = nn_networks.nets[i];
    int w = std::snprintf(out + used, size - used, "%s%d+%d inputs, %dx%dx%d", i ? "; " : "", n.piece_inputs,
                          n.inputs - n.piece_inputs, n.hidden1, n.hidden2, n.outputs);
    if (w < 0) break;
    used += size_t(w);
  }
}

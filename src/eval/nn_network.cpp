// Reading network files into memory, with every size checked before use.
#include "eval/nn_network.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "board/types.h"
#include "eval/nn_inputs.h"

namespace {

constexpr size_t WEIGHT_ALIGNMENT = 32;

void* aligned_weights(size_t bytes) {
  return std::aligned_alloc(WEIGHT_ALIGNMENT, round_up(bytes, WEIGHT_ALIGNMENT));
}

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
  size_t size;  // of a file too, when its length could be found
  size_t pos;
  bool size_known;
};

// Bytes not yet read, when that is known.
bool bytes_left(const ByteSource* src, uint64_t* left) {
  if (!src->size_known) return false;
  *left = src->pos <= src->size ? src->size - src->pos : 0;
  return true;
}

size_t read_bytes(ByteSource* src, uint8_t* out, size_t n) {
  if (src->file) {
    size_t got = std::fread(out, 1, n, src->file);
    src->pos += got;
    return got;
  }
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

// Largest magnitude any sum of the forward pass may reach: far beyond any
// trained network, far below the float range, so no evaluation overflows.
constexpr double NN_SUM_BOUND = 1e30;

// Bounds every sum the forward pass can form from the weights alone: a
// first-layer sum adds at most NN_MAX_INPUTS rows, and a difference update
// subtracts up to a whole list before adding the next, so a unit's partial
// sums stay within 2 * NN_MAX_INPUTS times its largest W1 entry; the
// activations are no larger than the sums, and each later layer's sums are
// bounded by its weights' magnitudes times the bounds before. False when a
// bound passes NN_SUM_BOUND: some position could then score inf or NaN.
bool sums_stay_finite(const Network* net) {
  const int h1 = net->hidden1, h2 = net->hidden2;
  std::vector<double> unit1(size_t(h1), 0.0), unit2(size_t(h2), 0.0);
  for (int64_t f = 0; f < net->inputs; f++)
    for (int j = 0; j < h1; j++)
      unit1[size_t(j)] = std::max(unit1[size_t(j)], double(std::fabs(net->w1[f * h1 + j])));
  for (double& b : unit1) {
    b = 2.0 * NN_MAX_INPUTS * b + std::fabs(double(net->bias1));
    if (!(b <= NN_SUM_BOUND)) return false;
  }
  for (int k = 0; k < h2; k++) {
    double b = std::fabs(double(net->bias2));
    for (int j = 0; j < h1; j++) b += std::fabs(double(net->w2[int64_t(k) * h1 + j])) * unit1[size_t(j)];
    if (!(b <= NN_SUM_BOUND)) return false;
    unit2[size_t(k)] = b;
  }
  for (int o = 0; o < net->outputs; o++) {
    double b = 0;
    for (int k = 0; k < h2; k++) b += std::fabs(double(net->w3[int64_t(o) * h2 + k])) * unit2[size_t(k)];
    if (!(b <= NN_SUM_BOUND)) return false;
  }
  return true;
}

void set_message(char* message, size_t size, int index, const char* problem) {
  if (message && size) std::snprintf(message, size, "network %d: %s", index + 1, problem);
}

NnLoadStatus load_from(NetworkSet* set, ByteSource* src, const char* source, char* message, size_t message_size) {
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
    // A header that asks for more than the file holds is refused before
    // anything is allocated for it.
    uint64_t left = 0;
    if (bytes_left(src, &left) && left < uint64_t(layout.count) * sizeof(float)) {
      set_message(message, message_size, i, "the file ends inside the weights");
      status = NN_LOAD_REJECTED;
      break;
    }
    const int64_t blocked_start = int64_t(round_up(uint64_t(layout.count), WEIGHT_ALIGNMENT / sizeof(float)));
    const int64_t blocked_count = int64_t(net->header.hidden1) * net->header.hidden2;
    net->weights = static_cast<float*>(
        (set->alloc ? set->alloc : aligned_weights)(size_t(blocked_start + blocked_count) * sizeof(float)));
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
    if (!sums_stay_finite(net)) {
      set_message(message, message_size, i, "weights so large that evaluations could overflow");
      status = NN_LOAD_REJECTED;
      break;
    }
  }
  // What the headers describe must be the whole file: bytes past it mean a
  // header that is wrong or a file that is not what it seems.
  uint8_t extra;
  if (status == NN_LOAD_OK && read_bytes(src, &extra, 1) != 0) {
    if (message && message_size) std::snprintf(message, message_size, "the file is longer than its headers describe");
    status = NN_LOAD_REJECTED;
  }
  if (status != NN_LOAD_OK) {
    for (Network& net : fresh) release(&net);
    return status;
  }
  unload_networks(set);
  for (int k = 0; k < i; k++) {
    fresh[k].id = ++set->last_id;
    set->nets[k] = fresh[k];
  }
  set->count = i;
  std::snprintf(set->source, sizeof set->source, "%s", source);
  if (message && message_size) message[0] = 0;
  return NN_LOAD_OK;
}

}  // namespace

NnLoadStatus load_network(NetworkSet* set, const char* path, char* message, size_t message_size) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (message && message_size) std::snprintf(message, message_size, "cannot open %s", path);
    return NN_LOAD_NO_FILE;
  }
  ByteSource src{f, nullptr, 0, 0, false};
  // The length, so a header's claim can be checked before its weights are allocated.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    if (end >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      src.size = size_t(end);
      src.size_known = true;
    }
  }
  if (!src.size_known) std::rewind(f);
  NnLoadStatus status = load_from(set, &src, path, message, message_size);
  std::fclose(f);
  return status;
}

NnLoadStatus load_network_bytes(NetworkSet* set, const uint8_t* data, size_t size, const char* source, char* message,
                                size_t message_size) {
  ByteSource src{nullptr, data, size, 0, true};
  return load_from(set, &src, source, message, message_size);
}

void unload_networks(NetworkSet* set) {
  for (Network& net : set->nets) release(&net);
  set->count = 0;
  set->source[0] = 0;
}

void describe_networks(const NetworkSet* set, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  size_t used = 0;
  for (int i = 0; i < set->count && used < size; i++) {
    const Network& n = set->nets[i];
    int w = std::snprintf(out + used, size - used, "%s%d+%d inputs, %dx%dx%d", i ? "; " : "", n.piece_inputs,
                          n.inputs - n.piece_inputs, n.hidden1, n.hidden2, n.outputs);
    if (w < 0) break;
    used += size_t(w);
  }
}

// The network file: header, limits, weight layout, reader and writer in one
// place so the trainer's files and the engine's loader cannot drift apart.
//
// A file holds one or two networks, each an 18-byte little-endian header
// followed by its float32 weights: W1 ((C + E) rows of H1), W2 (H2 rows of
// H1), W3 (O rows of H2), O unused values, then 8 final values of which
// value 1 is the first-layer bias and value 2 the second-layer bias.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int NN_HEADER_BYTES = 18;
constexpr int NN_MAX_NETWORKS = 2;
// The evaluator sizes its buffers from the network loaded; the bound keeps a
// hostile header from asking for gigabytes (W1 of 2000 inputs is 8 MB).
constexpr int NN_MAX_HIDDEN1 = 1024;
// The per-thread second-layer buffer is a fixed array, so a network loaded
// later can never outgrow it.
constexpr int NN_MAX_HIDDEN2 = 256;
constexpr int NN_MAX_TOTAL_INPUTS = 2000;
constexpr int NN_LANES = 4;
constexpr int NN_MAX_OUTPUTS = 2;
constexpr int NN_FINAL_VALUES = 8;
constexpr int NN_FINAL_BIAS1 = 1;
constexpr int NN_FINAL_BIAS2 = 2;

struct NetHeader {
  uint16_t reserved;
  uint16_t net_count;     // networks in the file; 0 counts as 1; the last one read decides
  uint16_t piece_inputs;  // C
  uint16_t extra_inputs;  // E
  uint16_t hidden1;       // H1
  uint16_t hidden2;       // H2
  uint16_t outputs;       // O
  uint32_t ignored;       // the weight count is computed, never taken from here
};

// Where each block starts in a network's weights, and their total N.
struct NetLayout {
  int64_t inputs;  // C + E
  int64_t w1;
  int64_t w2;
  int64_t w3;
  int64_t unused_outputs;
  int64_t finals;
  int64_t count;
};

// A header of one network of the given sizes (the trainer's and the tests' networks).
NetHeader net_header(int piece_inputs, int extra_inputs, int hidden1, int hidden2, int outputs);

NetLayout nn_layout(const NetHeader* h);

// Null when `h` fits what the evaluator relies on, else a short reason.
// `first` is the file's first header when `h` is a later one (a later
// network may be no larger than the first), else null.
const char* nn_header_problem(const NetHeader* h, const NetHeader* first);

// Encoding of the header, independent of the host's byte order.
void nn_encode_header(const NetHeader* h, uint8_t* out);
void nn_decode_header(const uint8_t* in, NetHeader* h);

// Writes one network (header and nn_layout(h).count weights). The header is
// written as given, so set net_count to the file's number of networks.
bool nn_write_network(FILE* f, const NetHeader* h, const float* weights);
// Writes a whole file of `count` networks (1 or 2), setting each header's
// net_count to `count`; refuses headers that the loader would refuse.
// Returns false on any failure; the file may then be incomplete.
bool nn_write_file(const char* path, const NetHeader* headers, const float* const* weights, int count);

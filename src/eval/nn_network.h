// The networks in memory and their loader. Loading happens only while no
// search runs; during a search the networks are read-only and shared.
#pragma once
#include <cstddef>
#include <cstdint>
#include "eval/nn_format.h"

struct Network {
  NetHeader header;
  int inputs;  // C + E
  int piece_inputs;
  int hidden1;
  int hidden2;
  int outputs;
  int64_t count;   // N
  float* weights;  // 32-byte aligned: N floats, then W2 regrouped
  const float* w1;
  const float* w2;
  const float* w3;
  // W2 regrouped by blocks of NN_UNIT_BLOCK second-layer units (the last
  // block may hold NN_LANES): per block, one short row of its units' weights
  // for each first-layer unit, so a block's sums stay in registers while the
  // first-layer activations stream past. 32-byte aligned.
  const float* w2_blocked;
  float bias1;
  float bias2;
  // Tells loads apart: a slot's cached sums are reused only with the very
  // network that made them, even if a later load lands at the same address.
  uint32_t id;
};

// Second-layer units computed together; H2 is a multiple of NN_LANES, so a
// last block of NN_LANES units may follow the full ones.
constexpr int NN_UNIT_BLOCK = 8;

constexpr int NN_SOURCE_LIMIT = 160;

// Allocation of the weights, replaceable so tests can make it fail.
using NnAllocFn = void* (*)(size_t bytes);

struct NetworkSet {
  Network nets[NN_MAX_NETWORKS];
  int count;                     // 0 while none is loaded
  char source[NN_SOURCE_LIMIT];  // where the networks came from, for the user
  uint32_t last_id;              // the id the latest load handed out
  NnAllocFn alloc;               // null: aligned heap memory
};

enum NnLoadStatus : int {
  NN_LOAD_OK = 0,
  NN_LOAD_NO_FILE,    // the file could not be opened; nothing changed
  NN_LOAD_REJECTED,   // bad header or short file; the earlier networks stay
  NN_LOAD_NO_MEMORY,  // the weights could not be allocated; the earlier networks stay
};

constexpr int NN_MESSAGE_LIMIT = 200;

// Reads a network file; on success the new networks replace the old ones
// (whose memory is released). `message` receives the reason of a refusal.
NnLoadStatus load_network(NetworkSet* set, const char* path, char* message, size_t message_size);
// The same from bytes in memory (the network built into the program).
NnLoadStatus load_network_bytes(NetworkSet* set, const uint8_t* data, size_t size, const char* source, char* message,
                                size_t message_size);
void unload_networks(NetworkSet* set);
inline bool network_ready(const NetworkSet* set) { return set->count > 0; }
// "896+42 inputs, 32x32x2" and the like, for the start-up and "uci" lines.
void describe_networks(const NetworkSet* set, char* out, size_t size);

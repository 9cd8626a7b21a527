// The trainer's network: the same layers as the engine's evaluator, in the
// file's weight layout, with a forward pass that keeps what the backward
// pass needs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>
#include "eval/nn_format.h"

struct TrainNet {
  NetHeader header{};
  NetLayout layout{};
  std::vector<float> w;  // nn_layout(header).count values, in file order

  int inputs() const { return int(layout.inputs); }
  int hidden1() const { return header.hidden1; }
  int hidden2() const { return header.hidden2; }
  int outputs() const { return header.outputs; }
  float bias1() const { return w[size_t(layout.finals + NN_FINAL_BIAS1)]; }
  float bias2() const { return w[size_t(layout.finals + NN_FINAL_BIAS2)]; }
};

constexpr float NN_LEAK = 0.0625f;

// A network of the given sizes with small random weights from `seed`;
// false (and a reason) when the sizes break the file's limits.
bool init_net(TrainNet* net, int piece_inputs, int extra_inputs, int hidden1, int hidden2, int outputs, uint32_t seed,
              const char** problem);

// Activations of one forward pass; sized for the largest network the file
// format allows, so the trainer takes every shape the engine loads.
struct Activations {
  float x1[NN_MAX_HIDDEN1], a1[NN_MAX_HIDDEN1];
  float x2[NN_MAX_HIDDEN2], a2[NN_MAX_HIDDEN2];
  float y[NN_MAX_OUTPUTS];
};

// z, the network's output before the logistic curve, for active inputs
// `in[0..count)` and blend weight `blend`.
float forward(const TrainNet& net, const int16_t* in, int count, float blend, Activations* act);

// Adds the gradient of the loss to `grad` (same layout as the weights) for
// one position whose forward pass filled `act`, given dLoss/dz.
void backward(const TrainNet& net, const int16_t* in, int count, float blend, const Activations& act, float dz,
              float* grad);

// Which of `count` networks the engine evaluates a position with, given its
// piece count (nn_piece_count), and the blend weight `u` it uses there:
// the second network takes positions with at most one piece a side when it
// has two outputs (blending by that count), none when it has one.
int network_for_position(const TrainNet* nets, int count, int pieces, float blend, float* u);

// `from` (C 896) with separate blocks for kings on opposite wings (C 1792),
// both blocks starting from `from`'s rows: the same scores, more room to
// learn. False when `from` is not a C 896 network.
bool widen_net(const TrainNet& from, TrainNet* to);

// `from` with `hidden1` first-layer units: its own units keep their weights,
// the new ones get small random input weights from `seed` and no weight into
// the second layer, so the network scores the same and the new units learn
// from there. False (and a reason) when `hidden1` is not above `from`'s or
// breaks the file's limits.
bool grow_hidden1(const TrainNet& from, int hidden1, uint32_t seed, TrainNet* to, const char** problem);

// A second network, for the low-material positions, started from `first`:
// with as many outputs, a copy whose both outputs are the first's second
// one (which scores those positions almost alone); otherwise of the same
// sizes with `outputs` outputs and random weights from `seed`. False (and a
// reason) when the sizes break the file's limits.
bool add_low_material_net(const TrainNet& first, int outputs, uint32_t seed, TrainNet* to, const char** problem);

// Writes `count` networks (1 or 2) to one file as the engine reads it.
bool save_nets(const TrainNet* nets, int count, const char* path);
// Reads back a file of one or two networks; false on a short or refused file.
bool load_nets(TrainNet* nets, int* count, const char* path);

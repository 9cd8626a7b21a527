// Mini-batch training of one network on a set of positions: a loss on a
// blend of search score and game result, Adam, several threads per batch.
#pragma once
#include <cstdint>
#include <random>
#include <vector>
#include "net.h"
#include "samples.h"

struct TrainConfig {
  int threads = 4;
  int epochs = 20;
  int batch = 16384;
  float learning_rate = 0.001f;
  float lr_decay = 0.85f;  // learning rate factor after each epoch
  float lambda = 0.7f;     // weight of the search score in the target, the rest the game result
  uint32_t seed = 1;
  bool quiet = false;
};

// Target win probability of a sample: lambda * curve(score) + (1 - lambda) * result,
// or curve(score) alone for a sample without a game result.
float sample_target(const SampleSet& set, size_t i, float lambda);

// Mean squared error between the network's win probability and the target
// over `indices`, and (when `grad` is not null) the summed gradient of the
// squared error with respect to every weight.
double evaluate_loss(const TrainNet& net, const SampleSet& set, const std::vector<uint32_t>& indices, size_t begin,
                     size_t end, float lambda, int threads, std::vector<float>* grad);

// What carries over from one call of train_net to the next, so training
// can go on over a new draw of the extra positions: the optimiser's moments
// and step, the learning rate, the shuffling generator and the best weights
// so far.
struct TrainState {
  std::vector<float> m, v;
  std::mt19937 rng;
  int64_t step = 0;
  float lr = 0;
  int epoch = 0;
  double best = 0;
  std::vector<float> best_w;
};

// Trains `net` on `train`, printing the validation loss on `valid` after
// each epoch, and keeps the weights of the epoch with the lowest one.
// `save` (when set) is called with the net after each better epoch.
// With `state`, goes on from it and leaves it for the next call, and the
// net keeps the weights of its last epoch (the best are in the state).
void train_net(TrainNet* net, const SampleSet& set, const std::vector<uint32_t>& train,
               const std::vector<uint32_t>& valid, const TrainConfig& cfg, void (*save)(const TrainNet&, void*),
               void* save_context, TrainState* state = nullptr);

// Mini-batch training of one network on a set of positions: a loss on a
// blend of search score and game result, Adam, several threads per batch.
#pragma once
#include <cstdint>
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

// Trains `net` on `train`, printing the validation loss on `valid` after
// each epoch, and keeps the weights of the epoch with the lowest one.
// `save` (when set) is called with the net after each better epoch.
void train_net(TrainNet* net, const SampleSet& set, const std::vector<uint32_t>& train,
               const std::vector<uint32_t>& valid, const TrainConfig& cfg, void (*save)(const TrainNet&, void*),
               void* save_context);

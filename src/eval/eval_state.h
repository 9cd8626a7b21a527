// The evaluation's state that outlives a search: what the engine object owns
// for this layer. Thread blocks point at it; nothing here is a global.
#pragma once
#include <atomic>
#include <cstdint>
#include "eval/nn_network.h"
#include "eval/params.h"

struct EvalState {
  ParamTable params;
  NetworkSet networks;
  // Seed of the small variation of the network's scores, drawn once by the
  // first search thread that needs it.
  std::atomic<uint32_t> seed;
  std::atomic<bool> seed_drawn;
};

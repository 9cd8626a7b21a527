// The evaluation's state that outlives a search: what the engine object owns
// for this layer. Thread blocks point at it; nothing here is a global.
#pragma once
#include "eval/nn_network.h"
#include "eval/params.h"

struct EvalState {
  ParamTable params;
  NetworkSet networks;
};

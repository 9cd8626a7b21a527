// The network evaluation.
#pragma once
#include <cstdint>
#include "board/types.h"
#include "eval/eval_block.h"
#include "eval/nn_network.h"

// Score of td's Position in centipawns from its side to move's view. `skip`
// non-zero returns -10001 at once. Uses the eval cache at plies above 1 and
// the thread's first-layer slots, with the networks of td's evaluation state.
int evaluate_nn(EvalBlock* td, int skip);

// The network and blend weight a position is evaluated with.
const Network* nn_choose_network(const NetworkSet* set, const Position* pos, float* u);

// First-layer sums of a whole input list, added in list order.
void nn_first_layer_full(const Network* net, const int16_t* list, int count, float* sums);

// Network output z from first-layer sums (bias, both layers, the blend).
float nn_output_from_sums(const Network* net, const float* sums, float u, float* a1, float* a2);

// The score of a position computed from scratch, without caches, slots,
// variation or contempt: what the trainer's forward pass must reproduce.
int nn_static_score(const NetworkSet* set, const Position* pos);

// Score of an output z for a position: the curve, then the drawish divide.
int nn_score_of_output(const Position* pos, float z);

// Seed of the small evaluation variation, drawn once per evaluation state.
uint32_t nn_seed(const EvalState* state);

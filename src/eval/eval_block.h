// The evaluation's part of a thread block: its caches, its counters and the
// options of the search it serves, copied in when the search starts.
#pragma once
#include <cstdint>
#include "board/block.h"
#include "eval/eval_storage.h"

// Which evaluator scores positions.
enum EvalMode : uint8_t { EVAL_HCE = 0, EVAL_NN = 1 };

struct EvalOptions {
  EvalMode mode;
  // Already 0 when contempt does not apply (analysis without a time limit).
  int16_t contempt;
  // The side the search plays for, whose draws contempt makes worse.
  uint8_t root_side;
  // A small variation of the network's scores once a game is under way, so
  // that repeated games do not repeat themselves.
  uint8_t vary;
};

struct EvalState;

struct EvalBlock : BoardBlock {
  EvalStorage eval;
  // The engine's parameters and networks this block evaluates with.
  EvalState* eval_state;
  EvalOptions eval_options;
  uint64_t eval_count;
  uint64_t eval_cache_hits;
  uint64_t pawn_probes;
  uint64_t pawn_hits;
};

// Forgets every cached score of the block (after the parameters changed).
void clear_eval_caches(EvalBlock* block);

// The one call site of the static evaluation: every score of a position, in
// the search and outside it, passes through here, whichever evaluator is in use.
#pragma once
#include "eval/eval_block.h"

// Score of the block's Position from `side`'s view, scaled down as the
// fifty-move counter grows. `skip` marks a node in check, which is not scored.
int static_eval(EvalBlock* td, EvalMode mode, int side, int ply, int skip);

// The engine object: the owner of the state the search and the evaluation
// work on. The layers below never name it; they get what they need through
// the pointers their callers hand them (a thread block's table, ...).
#pragma once
#include "eval/eval_state.h"
#include "search/tt.h"

struct Engine {
  EvalState eval;
  TranspositionTable tt;
};

// The process's one engine.
extern Engine engine;

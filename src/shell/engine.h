// The engine object: the owner of the state the search and the evaluation
// work on. The layers below never name it; they get what they need through
// the pointers their callers hand them (a thread block's table and context, ...).
#pragma once
#include "eval/eval_state.h"
#include "search/search_context.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

struct Engine {
  EvalState eval;
  TranspositionTable tt;
  TablebaseState tablebases;
  // Last: destroyed first, so its threads have stopped before the table and
  // the networks they read go.
  SearchContext search;

  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// The process's one engine.
extern Engine engine;

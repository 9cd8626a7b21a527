// The engine object: the owner of the state the search and the evaluation
// work on, and of the shell's own. The layers below never name it; they get
// what they need through the pointers their callers hand them (a thread
// block's table, ...).
#pragma once
#include "eval/eval_state.h"
#include "search/tt.h"
#include "shell/requests.h"
#include "shell/settings.h"
#include "shell/shell_state.h"

struct Engine {
  EvalState eval;
  TranspositionTable tt;

  // The option values in force, and the ones "uci" reports as defaults.
  Settings settings;
  Settings default_settings;
  ShellState shell_state;

  // The search the shell asked for, and what its "go" did not name.
  SearchRequest search_request;
  GoBase go_base;
  // Why the GUI's game could not be set up ("" when it was).
  char refusal[REFUSAL_SIZE];
};

// The process's one engine.
extern Engine engine;

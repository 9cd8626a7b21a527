// The engine object: the owner of the state the search and the evaluation
// work on, and of the shell's own. The layers below never name it; they get
// what they need through the pointers their callers hand them (a thread
// block's table and context, ...).
#pragma once
#include "eval/eval_state.h"
#include "search/search_context.h"
#include "search/tt.h"
#include "shell/input.h"
#include "shell/random.h"
#include "shell/requests.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tool_mode.h"
#include "shell/trace.h"
#include "tablebase/tablebase.h"

// A new engine's shell fields hold their start values (set_defaults() then
// fills the settings and flags), so start-up can run on a fresh one.
struct Engine {
  EvalState eval;
  TranspositionTable tt;
  TablebaseState tablebases;

  // The option values in force, and the ones "uci" reports as defaults.
  Settings settings{};
  Settings default_settings{};
  ShellState shell_state{};

  // The search the shell asked for, and what its "go" did not name.
  SearchRequest search_request{};
  GoBase go_base{};
  // Why the GUI's game could not be set up ("" when it was).
  char refusal[REFUSAL_SIZE] = "";

  // Command input. In engine mode the end of input means "quit" once the
  // queued commands have run; a tool keeps running when its input is empty.
  InputReader input_reader{};
  bool input_eof_quits = false;
  // Each received UCI command is written to the log ("CMD: ...").
  bool echo_commands = true;
  TraceState trace;
  // The engine, or the offline tool the command line chose (a ToolMode).
  int tool_mode = TOOL_ENGINE;
  // Seeded from the clock at start-up.
  RandomState random{};

  // Last: destroyed first, so its threads have stopped before the table and
  // the networks they read go.
  SearchContext search;

  // Made fresh: start-up (or a test) then fills the settings, the table and
  // the game. Destroyed: the threads stop, then what the engine holds is freed.
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// The game's block, reading the engine's table and evaluation; false when
// it cannot be allocated.
bool engine_open_game(Engine& e);

// The process's one engine.
extern Engine engine;

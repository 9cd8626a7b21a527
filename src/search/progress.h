// What the search reports while it runs. It formats no text: it fills these
// records and calls the functions the shell installed (none: nothing is shown).
#pragma once
#include <cstdint>
#include "board/types.h"

// What a reported score is: the value of the line, or only a bound on it
// (an aspiration window failed, or a mate against us that the moves not yet
// searched may still avoid).
enum ScoreBound : int8_t { SCORE_EXACT = 0, SCORE_LOWER = 1, SCORE_UPPER = 2 };

// One principal variation of the main thread.
struct SearchProgress {
  int thread;
  int line;  // MultiPV line number; 0 for a line published during an iteration
  int depth;
  int seldepth;
  int score;  // as shown: tablebase results already folded in
  int bound;  // ScoreBound
  float elapsed;
  uint64_t nodes;
  uint64_t tbhits;
  float hashfull;  // fraction of the table in use
  bool stopped;
  const Move* pv;  // pv[1] first, up to a 0
};

// The main thread starts searching a root move in a long search.
struct RootMoveProgress {
  int depth;
  float elapsed;
  uint64_t nodes;
  int hashfull;    // permille
  bool new_depth;  // first move of the iteration: the depth line comes first
  bool show_move;  // the move line itself (single-line searches only)
  Move move;
  int move_number;
};

struct SearchReportHooks {
  void (*progress)(const SearchProgress& p);
  void (*root_move)(const RootMoveProgress& p);
  // A search thread has published a finished search (the Finished bit is set).
  void (*finished)();
};

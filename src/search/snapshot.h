// What a search needs from the options and the shell, copied when the search
// is set up: a GUI that changes an option meanwhile cannot change a running
// search. Only the shell writes it, and only while no search runs.
#pragma once
#include <cstdint>
#include "eval/eval_block.h"

// Progress output that never starts, however long the search runs.
constexpr float NOISE_NEVER = 9999.0f;

struct SearchSnapshot {
  EvalMode eval_mode;
  int16_t contempt;
  // The network varies its scores a little (the engine plays a game of more than one move).
  uint8_t vary_eval;
  int16_t multipv;
  int16_t move_overhead;  // milliseconds
  int16_t ponder;
  // Strength limit; search_setup may switch it off or fill in the Elo, and
  // the shell keeps what it decided.
  int16_t limit_strength;
  int16_t uci_elo;
  // Progress lines start after this much search time (NOISE_NEVER: never).
  float noise;
  // Lines for a GUI rather than for a person.
  bool uci;
  // Pruning and reduction settings.
  int16_t selectivity;
  int16_t sep_depth;
  int16_t sep_margin_unit;
  int16_t nmp_depth;
  int16_t fp_depth;
  int16_t fp_margin_unit;
  int16_t lmp_depth;
  int16_t lmp_count_unit;
  int16_t lmr_depth;
  // Least remaining depths at which the search probes the endgame tables.
  int16_t syzygy_probe_depth;
  int16_t syzygy_probe_depth6;
  // Helpers jitter their root move order from it, each in its own way.
  uint32_t seed;
};

// The board's part of a thread block: a Position with the history of the
// moves made on it and the move lists of every ply. The search's ThreadData
// and the evaluation's block build on it, so the board routines work the
// same on the game and on a search thread's copy.
#pragma once
#include <cstdint>
#include "board/types.h"

struct PlyRecord {
  int16_t node_type;
  int16_t depth;
  int16_t static_eval;
  int16_t alpha;
  int16_t beta;
  int16_t in_check;
  uint8_t reduction;
  uint8_t iid_active;
  uint8_t research;
  uint16_t move_class;
  int16_t threat[2];
  int16_t moves_searched;
  int32_t tb_wdl;
  Move hash_move;
  Move killer1;
  Move killer2;
  Move evasion_killer;
  // The hash move left out of a singular test, and the move found singular.
  Move excluded;
  Move singular;
  uint8_t checker_sq;
  uint16_t pick_mode;
  MoveEntry* list_begin;
  MoveEntry* cursor;
};

struct BoardBlock {
  StateEntry states[HIST_SIZE];
  PlyRecord plies[MAX_PLY];
  MoveEntry move_stack[MOVE_STACK_SIZE];
  Position pos;
  int16_t hist_len;
  int16_t ply;
  Move last_move;
  // Plies of the game played before states[0]: a long game keeps only its
  // recent history, so the game's length is hist_dropped + hist_len.
  int32_t hist_dropped;
};

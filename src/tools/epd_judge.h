// Judging an engine move against a record's bm, am and c0 operations; the
// moves are read in the game position.
#pragma once
#include "board/types.h"
#include "tools/epd_record.h"

// bm decides when present (one of its moves), else am (none of its moves).
bool epd_move_correct(const EpdRecord& r, Move m);

struct EpdPoints {
  int scored;    // points of the item naming the move
  int possible;  // the record's largest points
};
// c0 items "move=points"; both 0 without such items.
EpdPoints epd_points(const EpdRecord& r, Move m);

// Pseudo-legal move generation and legality tests.
#pragma once
#include "board/types.h"

// Generators write entries from `list` on and return the new end (no terminator).
MoveEntry* gen_captures(const Position* pos, int side, MoveEntry* list, int target);
MoveEntry* gen_quiets(const Position* pos, int side, MoveEntry* list, int target);
// Promotions of pawns on the seventh rank; all four pieces or queens only.
MoveEntry* gen_promotions(const Position* pos, int side, MoveEntry* list, bool all_pieces);
// Pushes of pawns from the sixth to the seventh rank.
MoveEntry* gen_seventh_pushes(const Position* pos, int side, MoveEntry* list);
// Fills the list of the current ply with every pseudo-legal move.
void gen_all_moves(Position* pos);

bool is_legal(const Position* pos, int side, Move move);
bool is_pseudo_legal(const Position* pos, Move move);

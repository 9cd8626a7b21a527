// Static exchange evaluation.
#pragma once
#include "board/types.h"

// Exchange values by piece type; set by the evaluation parameter set-up.
extern int16_t see_piece_value[8];
// Stores the exchange values (0, 100, 350, 350, 550, 1075, 9000, 0).
void set_see_piece_values();

int find_attacker_masked(const Position* pos, int square, int colour, Bitboard occ);
int see(const Position* pos, int side, int from, int to);

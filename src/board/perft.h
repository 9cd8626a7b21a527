// Leaf counting of the legal move tree through the search's move picker.
#pragma once
#include "board/types.h"

void perft(ThreadData* td, int side, int ply, int depth);
// Console "perft N" on the game position; prints the report line.
void perft_command(int n);

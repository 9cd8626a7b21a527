// Leaf counting of the legal move tree through the search's move picker.
#pragma once
#include <cstdint>
#include "board/types.h"

struct ThreadData;

void perft(ThreadData* td, int side, int ply, int depth);
// Counts the leaves `depth` plies below the block's position (0 for depth < 1)
// into the block's node counter and returns the count.
uint64_t perft_leaves(ThreadData* td, int depth);

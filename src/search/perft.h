// Leaf counting of the legal move tree through the search's move picker.
#pragma once
#include <cstdint>
#include "board/types.h"

struct ThreadData;

void perft(ThreadData* td, int side, int ply, int depth);

// Asked now and then during a long count; true ends it early.
using PerftStopCheck = bool (*)();

// Counts the leaves `depth` plies below the block's position (0 for depth < 1)
// into the block's node counter and returns the count. With a check given, a
// count it ends early sets *stopped and returns what was counted so far.
uint64_t perft_leaves(ThreadData* td, int depth, PerftStopCheck stop_check = nullptr, bool* stopped = nullptr);

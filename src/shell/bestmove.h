// The "bestmove" reply that ends every reported UCI search.
#pragma once
#include "board/types.h"

// "bestmove <best>" plus " ponder <move>" when there is a ponder move; a
// missing best move is written "0000".
void print_bestmove(Move best, Move ponder);

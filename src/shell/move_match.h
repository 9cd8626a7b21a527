// Reading a move in coordinate notation ("e2e4", "e7e8q") as one of the legal
// moves of a position.
#pragma once
#include "board/types.h"

// The legal move the text names, or 0 when it names none.
Move match_coordinate_move(Position* pos, const char* text);

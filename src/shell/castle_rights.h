// Castling rights must match the board: a right whose king or rook is not at
// home would let the generator castle with a rook that is not there.
#pragma once
#include "board/types.h"

// Drops every right whose king and rook are not on their starting squares.
void drop_unfit_castling(Position* pos);

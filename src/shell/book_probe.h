// The engine's use of its opening books: probing with listings, the book
// move at "go" and the console's "book" command.
#pragma once
#include "board/types.h"

// Move chosen from the book at `path` for `pos`, 0 when there is none or it
// is not legal. Prints the candidates when the position is in the book.
Move book_probe(Position* pos, const char* path);

// Book move for the game position under the OwnBook settings, 0 when the
// books have none or the move would allow a draw claim. Prints the
// "book move is" line when one is taken.
Move game_book_move();

/*
 * Strips castling rights the board cannot back, then recomputes the keys only if one went.
 */
#include "shell/castle_rights.h"
#include "board/position.h"

void drop_unfit_castling(Position* pos) {
  const uint8_t* b = pos->board;
  auto at = [b](int sq, int colour, int type) { return b[sq] == make_piece(colour, type); };
  uint8_t c = pos->castle;
  // Bits 1 and 2 are White's, with the rook on h1 or a1; 4 and 8 are Black's, with h8 or a8.
  if (!(at(4, WHITE, KING) && at(7, WHITE, ROOK))) c &= uint8_t(~1);
  if (!(at(4, WHITE, KING) && at(0, WHITE, ROOK))) c &= uint8_t(~2);
  if (!(at(60, BLACK, KING) && at(63, BLACK, ROOK))) c &= uint8_t(~4);
  if (!(at(60, BLACK, KING) && at(56, BLACK, ROOK))) c &= uint8_t(~8);
  if (c != pos->castle) {
    pos->castle = c;
    compute_keys(pos);
  }
}

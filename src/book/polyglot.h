// Polyglot position keys and the translation between book moves and ours.
#pragma once
#include <cstdint>
#include "board/types.h"

// Promotion codes of a book move (bits 12-14).
enum PolyglotPromotion : int {
  PG_PROMO_NONE = 0,
  PG_PROMO_KNIGHT = 1,
  PG_PROMO_BISHOP = 2,
  PG_PROMO_ROOK = 3,
  PG_PROMO_QUEEN = 4
};

// Key of the position as every Polyglot book indexes it; unrelated to pos->key.
uint64_t polyglot_key(const Position* pos);

// Book move to our encoding. Castling arrives as king-takes-rook (e1h1 and so
// on) and is turned into the king's two-square step, whatever piece moves.
Move polyglot_to_move(uint16_t book_move);
// The same, but the castling forms are only read as castling when a king
// stands on the from-square, so a rook that really goes e1-h1 stays that move.
Move polyglot_to_move_at(const Position* pos, uint16_t book_move);

// Our move to the book encoding. Castling (a king stepping two squares from
// e1 or e8) is written king-takes-rook as the format requires.
uint16_t move_to_polyglot(const Position* pos, Move move);

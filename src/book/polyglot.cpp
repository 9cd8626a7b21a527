/*
 * Computes the book key of a position and converts moves in both directions. The key is an XOR of
 * table numbers for the pieces on their squares, the castling rights, a usable en-passant file and
 * White's turn. A book move packs to-square, from-square and promotion code into one word.
 * Castling is the special case both ways, because the book writes it as the king taking its own
 * rook.
 */
#include "book/polyglot.h"
#include "board/attacks.h"
#include "book/polyglot_random.h"

namespace {

constexpr int SQ_A1 = 0, SQ_C1 = 2, SQ_E1 = 4, SQ_G1 = 6, SQ_H1 = 7;
constexpr int SQ_A8 = 56, SQ_C8 = 58, SQ_E8 = 60, SQ_G8 = 62, SQ_H8 = 63;

// Polyglot numbers the pieces black pawn 0, white pawn 1, black knight 2, ...
constexpr int polyglot_kind(int colour, int type) { return 2 * (type - 1) + (colour == WHITE ? 1 : 0); }

constexpr int book_to(uint16_t m) { return m & 63; }
constexpr int book_from(uint16_t m) { return (m >> 6) & 63; }
constexpr int book_promotion(uint16_t m) { return (m >> 12) & 7; }

constexpr Move PROMO_BITS[5] = {0, PROMO_KNIGHT, PROMO_BISHOP, PROMO_ROOK, PROMO_QUEEN};

Move decode(uint16_t book_move, bool castling_allowed) {
  int from = book_from(book_move), to = book_to(book_move);
  if (castling_allowed) {
    if (from == SQ_E1 && to == SQ_H1) to = SQ_G1;
    else if (from == SQ_E1 && to == SQ_A1) to = SQ_C1;
    else if (from == SQ_E8 && to == SQ_H8) to = SQ_G8;
    else if (from == SQ_E8 && to == SQ_A8) to = SQ_C8;
  }
  Move m = make_move_word(from, to);
  int promo = book_promotion(book_move);
  // Codes above the queen's add no promotion bits.
  if (promo >= PG_PROMO_KNIGHT && promo <= PG_PROMO_QUEEN) m |= PROMO_BITS[promo];
  return m;
}

}  // namespace

uint64_t polyglot_key(const Position* pos) {
  uint64_t key = 0;
  for (int colour = WHITE; colour <= BLACK; ++colour)
    for (int type = PAWN; type <= KING; ++type) {
      // Piece numbers run from 0 to 11, so the index ends at 64 * 11 + 63 = 767, just below the
      // castling numbers.
      Bitboard b = pos->bb[colour][type];
      while (b) key ^= polyglot_random[64 * polyglot_kind(colour, type) + pop_lsb(b)];
    }
  // Bit `right` of `castle` selects the table entry directly, so those bits must stay in the
  // table's order.
  for (int right = 0; right < 4; ++right)
    if (pos->castle & (1 << right)) key ^= polyglot_random[POLYGLOT_CASTLE_OFFSET + right];
  // The en-passant file only counts when a pawn of the side to move could take.
  int ep = pos->ep_square;
  if (ep < NO_SQUARE) {
    int us = pos->side;
    // The squares an enemy pawn on `ep` would attack are those from which our pawns attack `ep`. A
    // pinned pawn counts too.
    if (pawn_attacks[us ^ 1][ep] & pos->bb[us][PAWN]) key ^= polyglot_random[POLYGLOT_EP_OFFSET + square_file(ep)];
  }
  if (pos->side == WHITE) key ^= polyglot_random[POLYGLOT_TURN_OFFSET];
  return key;
}

Move polyglot_to_move(uint16_t book_move) { return decode(book_move, true); }

Move polyglot_to_move_at(const Position* pos, uint16_t book_move) {
  int from = book_from(book_move);
  // No ordinary king move goes from e1 to h1, so with a king on the from-square the form is
  // unambiguous.
  return decode(book_move, piece_type(pos->board[from]) == KING);
}

uint16_t move_to_polyglot(const Position* pos, Move move) {
  int from = move_from(move), to = move_to(move);
  if (piece_type(pos->board[from]) == KING) {
    if (from == SQ_E1 && to == SQ_G1) to = SQ_H1;
    else if (from == SQ_E1 && to == SQ_C1) to = SQ_A1;
    else if (from == SQ_E8 && to == SQ_G8) to = SQ_H8;
    else if (from == SQ_E8 && to == SQ_C8) to = SQ_A8;
  }
  // White castling king side has `to` changed to 7 by now, which gives 7 + 4 * 64 = 263.
  uint16_t m = uint16_t(to | (from << 6));
  if (is_promotion(move)) {
    int type = promotion_type(move);
    int code = type == KNIGHT   ? PG_PROMO_KNIGHT
               : type == BISHOP ? PG_PROMO_BISHOP
               : type == ROOK   ? PG_PROMO_ROOK
                                : PG_PROMO_QUEEN;
    m = uint16_t(m | (code << 12));
  }
  return m;
}

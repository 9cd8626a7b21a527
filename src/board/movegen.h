// Pseudo-legal move generation and legality tests.
#pragma once
#include "board/attacks.h"
#include "board/types.h"

// Generators write entries from `list` on and return the new end (no terminator).
MoveEntry* gen_captures(const Position* pos, int side, MoveEntry* list, int target);
MoveEntry* gen_quiets(const Position* pos, int side, MoveEntry* list, int target);
// Promotions of pawns on the seventh rank; all four pieces or queens only.
MoveEntry* gen_promotions(const Position* pos, int side, MoveEntry* list, bool all_pieces);
// Pushes of pawns from the sixth to the seventh rank.
MoveEntry* gen_seventh_pushes(const Position* pos, int side, MoveEntry* list);
// Fills the list of the current ply with every pseudo-legal move.
void gen_all_moves(Position* pos);
// First legal move of the side to move in generation order, 0 when there is none
// (uses the current ply's list).
Move first_legal_move(Position* pos);

bool is_pseudo_legal(const Position* pos, Move move);

// Inline: it runs for every move searched or counted.
inline bool is_legal(const Position* pos, int side, Move move) {
  int from = move_from(move), to = move_to(move);
  int king = pos->king_sq[side];
  int them = side ^ 1;
  int mover = piece_type(pos->board[from]);
  if (mover == KING && (to == from + 2 || to == from - 2)) {
    return !is_attacked(pos, from, them) && !is_attacked(pos, (from + to) / 2, them) && !is_attacked(pos, to, them);
  }
  int k = mover == KING ? to : king;
  if (k == NO_SQUARE) return true;  // no king to expose
  Bitboard occ = (occupancy(pos) & ~bit(from)) | bit(to);
  // Enemy pieces still on the board after the move.
  Bitboard removed = bit(to);
  if (mover == PAWN && to == pos->ep_square) {
    int victim = side == WHITE ? to - 8 : to + 8;
    removed |= bit(victim);
    occ &= ~bit(victim);
  }
  const Bitboard* e = pos->bb[them];
  Bitboard keep = ~removed;
  // One test for the leapers and one walk over the aligned sliders: a square
  // lies on a diagonal or on a line of k, never both.
  Bitboard leapers = (pawn_attacks[side][k] & e[PAWN]) | (knight_attacks[k] & e[KNIGHT]) |
                     (king_attacks[k] & e[KING]);
  if (leapers & keep) return false;
  Bitboard queens = e[QUEEN];
  Bitboard sliders = (((e[BISHOP] | queens) & bishop_empty[k]) | ((e[ROOK] | queens) & rook_empty[k])) & keep;
  while (sliders)
    if (!(between[pop_lsb(sliders)][k] & occ)) return false;
  return true;
}

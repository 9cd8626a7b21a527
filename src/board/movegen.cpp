/*
 * Turns the bitboards of a position into move entries and tests a lone move against the board.
 * Each generator appends at the pointer it is given and returns the new end, so gen_all_moves
 * chains them into the current ply's stretch of the shared move stack. Pawn moves are split by
 * target rank so that none comes out twice: those onto the last rank belong to gen_promotions,
 * sixth-to-seventh pushes to gen_seventh_pushes, the rest to captures and quiets. The generators
 * ignore whether their own king is left attacked; first_legal_move and is_pseudo_legal ask
 * is_legal about that.
 */
#include "board/movegen.h"
#include <cassert>
#include "board/attacks.h"
#include "board/block.h"

namespace {
constexpr Bitboard RANKS_2_TO_7 = 0x00FFFFFFFFFFFF00ull;
constexpr Bitboard RANKS_3_TO_6 = 0x0000FFFFFFFF0000ull;

// The piece code is known from the bitboard walked; quiet targets are empty
// squares, so only captures read the victim from the board.
template <bool CAPTURES>
inline MoveEntry* add(MoveEntry* list, const Position* pos, int piece, int from, int to) {
  list->move = make_move_word(from, to);
  list->piece = uint8_t(piece);
  // An en-passant capture lands on an empty square, so it stores 0 here although CAPTURES is true.
  list->captured = CAPTURES ? pos->board[to] : 0;
  return list + 1;
}

// Emits one move per target bit, the origin being target - delta.
template <bool CAPTURES>
inline MoveEntry* add_shifted(MoveEntry* list, const Position* pos, int piece, Bitboard targets, int delta) {
  // With delta 7 a target on d5 (35) gives the origin e4 (28). Black's deltas are negative, so the
  // subtraction leads back up the board.
  while (targets) {
    int to = pop_lsb(targets);
    list = add<CAPTURES>(list, pos, piece, to - delta, to);
  }
  return list;
}

template <int TYPE>
inline Bitboard piece_attacks(int s, Bitboard occ) {
  if constexpr (TYPE == KNIGHT) return knight_attacks[s];
  else if constexpr (TYPE == BISHOP) return bishop_attacks(s, occ);
  else if constexpr (TYPE == ROOK) return rook_attacks(s, occ);
  else return bishop_attacks(s, occ) | rook_attacks(s, occ);
}

template <bool CAPTURES, int TYPE>
inline MoveEntry* add_type_moves(MoveEntry* list, const Position* pos, int side, Bitboard occ, Bitboard targets) {
  int piece = make_piece(side, TYPE);
  for (Bitboard pieces = pos->bb[side][TYPE]; pieces;) {
    int from = pop_lsb(pieces);
    for (Bitboard t = piece_attacks<TYPE>(from, occ) & targets; t;)
      list = add<CAPTURES>(list, pos, piece, from, pop_lsb(t));
  }
  return list;
}

// Knights, bishops, rooks, queens, in that order.
template <bool CAPTURES>
inline MoveEntry* add_piece_moves(MoveEntry* list, const Position* pos, int side, Bitboard occ, Bitboard targets) {
  list = add_type_moves<CAPTURES, KNIGHT>(list, pos, side, occ, targets);
  list = add_type_moves<CAPTURES, BISHOP>(list, pos, side, occ, targets);
  list = add_type_moves<CAPTURES, ROOK>(list, pos, side, occ, targets);
  return add_type_moves<CAPTURES, QUEEN>(list, pos, side, occ, targets);
}

inline Bitboard shift_up(Bitboard b, int side, int n) { return side == WHITE ? b << n : b >> n; }

// The queen stands first because add_promotions takes just the first entry when all_pieces is
// false.
constexpr Move PROMO_ORDER[4] = {PROMO_QUEEN, PROMO_KNIGHT, PROMO_BISHOP, PROMO_ROOK};

inline MoveEntry* add_promotions(MoveEntry* list, const Position* pos, int from, int to, bool all_pieces) {
  int n = all_pieces ? 4 : 1;
  for (int i = 0; i < n; i++) {
    list->move = Move(make_move_word(from, to) | PROMO_ORDER[i]);
    list->piece = pos->board[from];
    list->captured = pos->board[to];
    list++;
  }
  return list;
}
}  // namespace

MoveEntry* gen_captures(const Position* pos, int side, MoveEntry* list, int target) {
  int them = side ^ 1;
  Bitboard enemies = pos->bb[them][0];
  Bitboard occ = occupancy(pos);
  Bitboard targets = target == NO_SQUARE ? enemies : bit(target);
  Bitboard ep = pos->ep_square == NO_SQUARE ? 0 : bit(pos->ep_square);
  // The en-passant square stays in even when one target is asked for, since that capture removes a
  // pawn standing elsewhere, which may be the target itself. The mask drops last-rank captures,
  // which gen_promotions emits.
  Bitboard pawn_targets = (targets | ep) & RANKS_2_TO_7;
  Bitboard pawns = pos->bb[side][PAWN];
  int pawn = make_piece(side, PAWN);
  if (side == WHITE) {
    // Leaving out the a-file keeps the shift from wrapping: a pawn on a4 (24) shifted by 7 would
    // land on h4 (31).
    list = add_shifted<true>(list, pos, pawn, ((pawns & ~FILE_A) << 7) & pawn_targets, 7);
    list = add_shifted<true>(list, pos, pawn, ((pawns & ~FILE_H) << 9) & pawn_targets, 9);
  } else {
    list = add_shifted<true>(list, pos, pawn, ((pawns & ~FILE_A) >> 9) & pawn_targets, -9);
    list = add_shifted<true>(list, pos, pawn, ((pawns & ~FILE_H) >> 7) & pawn_targets, -7);
  }
  list = add_piece_moves<true>(list, pos, side, occ, targets);
  int k = pos->king_sq[side];
  if (k != NO_SQUARE) {
    int king = pos->board[k];
    // The king may take any enemy neighbour, not just the target, as that can also get it out of
    // check. Defended pieces are left for is_legal to refuse.
    for (Bitboard t = king_attacks[k] & enemies; t;) list = add<true>(list, pos, king, k, pop_lsb(t));
  }
  return list;
}

MoveEntry* gen_promotions(const Position* pos, int side, MoveEntry* list, bool all_pieces) {
  int them = side ^ 1;
  int up = side == WHITE ? 8 : -8;
  Bitboard seventh = side == WHITE ? RANK_7 : RANK_2;
  for (Bitboard pawns = pos->bb[side][PAWN] & seventh; pawns;) {
    int from = pop_lsb(pawns);
    int ahead = from + up;
    if (!pos->board[ahead]) list = add_promotions(list, pos, from, ahead, all_pieces);
    // Without the file test a white pawn on a7 (48) would look at 55, which is h7 on its own rank.
    if (square_file(from) > 0 && (pos->bb[them][0] & bit(ahead - 1)))
      list = add_promotions(list, pos, from, ahead - 1, all_pieces);
    if (square_file(from) < 7 && (pos->bb[them][0] & bit(ahead + 1)))
      list = add_promotions(list, pos, from, ahead + 1, all_pieces);
  }
  return list;
}

MoveEntry* gen_seventh_pushes(const Position* pos, int side, MoveEntry* list) {
  // The sixth rank as the side sees it: squares 40 to 47 for White, 16 to 23 for Black. gen_quiets
  // masks these pushes out, so a full set of quiets needs both generators.
  Bitboard sixth = side == WHITE ? RANK_1 << 40 : RANK_1 << 16;
  Bitboard empty = ~occupancy(pos);
  int up = side == WHITE ? 8 : -8;
  Bitboard to = shift_up(pos->bb[side][PAWN] & sixth, side, 8) & empty;
  return add_shifted<false>(list, pos, make_piece(side, PAWN), to, up);
}

MoveEntry* gen_quiets(const Position* pos, int side, MoveEntry* list, int target) {
  Bitboard occ = occupancy(pos);
  Bitboard empty = ~occ;
  int k = pos->king_sq[side];
  // With a target, the square of a checking piece, only the squares between it and the king count,
  // so pieces and pawns can do nothing but block. The & 63 keeps the index on the board when there
  // is no king.
  Bitboard targets = target == NO_SQUARE ? empty : empty & between[target][k & 63];
  int up = side == WHITE ? 8 : -8;
  Bitboard pawns = pos->bb[side][PAWN];
  int pawn = make_piece(side, PAWN);
  // Not cut down to targets yet: a double step may block on e4 (28) while e3 (20), which it
  // crosses, is no target.
  Bitboard one = shift_up(pawns, side, 8) & empty;
  list = add_shifted<false>(list, pos, pawn, one & targets & RANKS_3_TO_6, up);
  Bitboard third = side == WHITE ? RANK_1 << 16 : RANK_1 << 40;
  // A pawn that reaches the third rank in one step began on the second, so this mask replaces a
  // test of the start rank.
  Bitboard two = shift_up(one & third, side, 8) & empty & targets;
  list = add_shifted<false>(list, pos, pawn, two, 2 * up);
  list = add_piece_moves<false>(list, pos, side, occ, targets);
  if (k == NO_SQUARE) return list;
  int king = pos->board[k];
  // King steps use every empty neighbour, because a king leaving check need not land on a blocking
  // square.
  for (Bitboard t = king_attacks[k] & empty; t;) list = add<false>(list, pos, king, k, pop_lsb(t));
  int home = side == WHITE ? 4 : 60;
  if (k == home) {
    // The rook is asked for too: rights read from a text that does not fit
    // the board must not move a rook that is not there.
    int ks = side == WHITE ? 1 : 4, qs = side == WHITE ? 2 : 8;
    int rook = make_piece(side, ROOK);
    // Castling is stored as the king's two-square step alone. Attacks on its start, middle and end
    // squares are not looked at here; is_legal tests all three.
    if ((pos->castle & ks) && !pos->board[k + 1] && !pos->board[k + 2] && pos->board[k + 3] == rook)
      list = add<false>(list, pos, king, k, k + 2);
    if ((pos->castle & qs) && !pos->board[k - 1] && !pos->board[k - 2] && !pos->board[k - 3] &&
        pos->board[k - 4] == rook)
      list = add<false>(list, pos, king, k, k - 2);
  }
  return list;
}

// Needs list_begin of the current ply to be set. With 20 moves starting at index 2, entries fill 2
// to 21, the terminator takes 22, and the next two plies begin at 23 and 24.
void gen_all_moves(Position* pos) {
  BoardBlock* td = pos->thread;
  PlyRecord* pr = &td->plies[td->ply];
  MoveEntry* list = pr->list_begin;
  pr->cursor = list;
  int side = pos->side;
  list = gen_captures(pos, side, list, NO_SQUARE);
  list = gen_promotions(pos, side, list, true);
  list = gen_seventh_pushes(pos, side, list);
  list = gen_quiets(pos, side, list, NO_SQUARE);
  // The terminator and the next two plies' empty lists stay inside the stack.
  assert(list + 2 < td->move_stack + MOVE_STACK_SIZE);
  list->move = MOVE_END;
  if (td->ply + 1 < MAX_PLY) td->plies[td->ply + 1].list_begin = list + 1;
  if (td->ply + 2 < MAX_PLY) td->plies[td->ply + 2].list_begin = list + 2;
}

// Rewrites the current ply's list, so it must not be called while that list is being walked. A
// result of 0 covers both checkmate and stalemate.
Move first_legal_move(Position* pos) {
  gen_all_moves(pos);
  BoardBlock* td = pos->thread;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; e++)
    if (e->move && is_legal(pos, pos->side, e->move)) return e->move;
  return 0;
}

// Stricter than its name: the last step also asks is_legal, so true means fully legal for the side
// to move. It reads the position without generating a list.
bool is_pseudo_legal(const Position* pos, Move move) {
  int side = pos->side, them = side ^ 1;
  int from = move_from(move), to = move_to(move);
  if (from == to) return false;
  int piece = pos->board[from];
  if (!piece || piece_colour(piece) != side) return false;
  int type = piece_type(piece);
  if (!(pos->bb[side][type] & bit(from))) return false;
  if (pos->bb[side][0] & bit(to)) return false;
  if (pos->bb[them][KING] & bit(to)) return false;
  Bitboard last_rank = side == WHITE ? RANK_1 << 56 : RANK_1;
  Bitboard occ = occupancy(pos);
  // Promotion bits and a pawn reaching the last rank must go together; either one without the
  // other is refused.
  if (is_promotion(move)) {
    if (type != PAWN || !(bit(to) & last_rank)) return false;
  } else if (type == PAWN && (bit(to) & last_rank)) {
    return false;
  }
  // Only one promotion bit may be set.
  Move promo = move & PROMO_MASK;
  if (promo & (promo - 1)) return false;
  switch (type) {
    case PAWN: {
      int up = side == WHITE ? 8 : -8;
      if (!(pawn_attacks[side][from] & bit(to))) {
        if (to == from + up) {
          if (pos->board[to]) return false;
        } else if (to == from + 2 * up) {
          int second = side == WHITE ? 1 : 6;
          if (square_rank(from) != second || pos->board[from + up] || pos->board[to]) return false;
        } else {
          return false;
        }
      } else {
        // The victim stands one step behind the target: for White taking on d6 (43) it is d5 (35).
        bool ep = to == pos->ep_square && !pos->board[to] && pos->board[to - up] == make_piece(them, PAWN);
        if (!ep && !pos->board[to]) return false;
      }
      break;
    }
    case KNIGHT:
      if (!(knight_attacks[from] & bit(to))) return false;
      break;
    case BISHOP:
    case ROOK:
    case QUEEN: {
      Bitboard reach = type == BISHOP ? bishop_empty[from]
                       : type == ROOK ? rook_empty[from]
                                      : (bishop_empty[from] | rook_empty[from]);
      // The empty-board reach settles the direction and the between squares settle the blockers.
      // The target is not among those, so a capture passes.
      if (!(reach & bit(to)) || (between[from][to] & occ)) return false;
      break;
    }
    case KING: {
      if (king_attacks[from] & bit(to)) break;
      // Castling only from the home square and with the right still held, so a
      // stale stored move can never move a rook that is not part of a castling.
      int home = side == WHITE ? 4 : 60;
      if (from != home || (to != from + 2 && to != from - 2)) return false;
      int right = to == from + 2 ? (side == WHITE ? 1 : 4) : (side == WHITE ? 2 : 8);
      if (!(pos->castle & right)) return false;
      // This covers the square the king crosses, such as f1 on the way to g1. The king's target
      // and, on the queen side, the square beside the rook are tested below.
      if (between[from][to] & occ) return false;
      if (pos->board[to]) return false;
      int rook_sq = to == from + 2 ? from + 3 : from - 4;
      if (pos->board[rook_sq] != make_piece(side, ROOK)) return false;
      if (to == from - 2 && pos->board[from - 3]) return false;
      break;
    }
    default: return false;
  }
  return is_legal(pos, side, move);
}

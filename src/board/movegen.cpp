#include "board/movegen.h"
#include "board/attacks.h"
#include "search/records.h"

namespace {
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xFFull;
constexpr Bitboard RANK_2 = RANK_1 << 8;
constexpr Bitboard RANK_7 = RANK_1 << 48;
constexpr Bitboard RANKS_2_TO_7 = 0x00FFFFFFFFFFFF00ull;
constexpr Bitboard RANKS_3_TO_6 = 0x0000FFFFFFFF0000ull;

inline MoveEntry* add(MoveEntry* list, const Position* pos, int from, int to) {
  list->move = make_move_word(from, to);
  list->piece = pos->board[from];
  list->captured = pos->board[to];
  return list + 1;
}

// Emits one move per target bit, the origin being target - delta.
inline MoveEntry* add_shifted(MoveEntry* list, const Position* pos, Bitboard targets, int delta) {
  while (targets) {
    int to = pop_lsb(targets);
    list = add(list, pos, to - delta, to);
  }
  return list;
}

inline Bitboard piece_attacks(int type, int s, Bitboard occ) {
  switch (type) {
    case KNIGHT: return knight_attacks[s];
    case BISHOP: return bishop_attacks(s, occ);
    case ROOK: return rook_attacks(s, occ);
    default: return bishop_attacks(s, occ) | rook_attacks(s, occ);
  }
}

inline MoveEntry* add_piece_moves(MoveEntry* list, const Position* pos, int side, Bitboard occ, Bitboard targets) {
  for (int type = KNIGHT; type <= QUEEN; type++) {
    for (Bitboard pieces = pos->bb[side][type]; pieces;) {
      int from = pop_lsb(pieces);
      for (Bitboard t = piece_attacks(type, from, occ) & targets; t;) list = add(list, pos, from, pop_lsb(t));
    }
  }
  return list;
}

inline Bitboard shift_up(Bitboard b, int side, int n) { return side == WHITE ? b << n : b >> n; }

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
  Bitboard pawn_targets = (targets | ep) & RANKS_2_TO_7;
  Bitboard pawns = pos->bb[side][PAWN];
  if (side == WHITE) {
    list = add_shifted(list, pos, ((pawns & ~FILE_A) << 7) & pawn_targets, 7);
    list = add_shifted(list, pos, ((pawns & ~FILE_H) << 9) & pawn_targets, 9);
  } else {
    list = add_shifted(list, pos, ((pawns & ~FILE_A) >> 9) & pawn_targets, -9);
    list = add_shifted(list, pos, ((pawns & ~FILE_H) >> 7) & pawn_targets, -7);
  }
  list = add_piece_moves(list, pos, side, occ, targets);
  int k = pos->king_sq[side];
  if (k != NO_SQUARE)
    for (Bitboard t = king_attacks[k] & enemies; t;) list = add(list, pos, k, pop_lsb(t));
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
    if (square_file(from) > 0 && (pos->bb[them][0] & bit(ahead - 1)))
      list = add_promotions(list, pos, from, ahead - 1, all_pieces);
    if (square_file(from) < 7 && (pos->bb[them][0] & bit(ahead + 1)))
      list = add_promotions(list, pos, from, ahead + 1, all_pieces);
  }
  return list;
}

MoveEntry* gen_seventh_pushes(const Position* pos, int side, MoveEntry* list) {
  Bitboard sixth = side == WHITE ? RANK_1 << 40 : RANK_1 << 16;
  Bitboard empty = ~occupancy(pos);
  int up = side == WHITE ? 8 : -8;
  Bitboard to = shift_up(pos->bb[side][PAWN] & sixth, side, 8) & empty;
  return add_shifted(list, pos, to, up);
}

MoveEntry* gen_quiets(const Position* pos, int side, MoveEntry* list, int target) {
  Bitboard occ = occupancy(pos);
  Bitboard empty = ~occ;
  int k = pos->king_sq[side];
  Bitboard targets = target == NO_SQUARE ? empty : empty & between[target][k & 63];
  int up = side == WHITE ? 8 : -8;
  Bitboard pawns = pos->bb[side][PAWN];
  Bitboard one = shift_up(pawns, side, 8) & empty;
  list = add_shifted(list, pos, one & targets & RANKS_3_TO_6, up);
  Bitboard third = side == WHITE ? RANK_1 << 16 : RANK_1 << 40;
  Bitboard two = shift_up(one & third, side, 8) & empty & targets;
  list = add_shifted(list, pos, two, 2 * up);
  list = add_piece_moves(list, pos, side, occ, targets);
  if (k == NO_SQUARE) return list;
  for (Bitboard t = king_attacks[k] & empty; t;) list = add(list, pos, k, pop_lsb(t));
  int home = side == WHITE ? 4 : 60;
  if (k == home) {
    // The rook is asked for too: rights read from a text that does not fit
    // the board must not move a rook that is not there.
    int ks = side == WHITE ? 1 : 4, qs = side == WHITE ? 2 : 8;
    int rook = make_piece(side, ROOK);
    if ((pos->castle & ks) && !pos->board[k + 1] && !pos->board[k + 2] && pos->board[k + 3] == rook)
      list = add(list, pos, k, k + 2);
    if ((pos->castle & qs) && !pos->board[k - 1] && !pos->board[k - 2] && !pos->board[k - 3] &&
        pos->board[k - 4] == rook)
      list = add(list, pos, k, k - 2);
  }
  return list;
}

void gen_all_moves(Position* pos) {
  ThreadData* td = pos->thread;
  PlyRecord* pr = &td->plies[td->ply];
  MoveEntry* list = pr->list_begin;
  pr->cursor = list;
  int side = pos->side;
  list = gen_captures(pos, side, list, NO_SQUARE);
  list = gen_promotions(pos, side, list, true);
  list = gen_seventh_pushes(pos, side, list);
  list = gen_quiets(pos, side, list, NO_SQUARE);
  list->move = MOVE_END;
  if (td->ply + 1 < MAX_PLY) td->plies[td->ply + 1].list_begin = list + 1;
  if (td->ply + 2 < MAX_PLY) td->plies[td->ply + 2].list_begin = list + 2;
}

bool is_legal(const Position* pos, int side, Move move) {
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
  if (pawn_attacks[side][k] & e[PAWN] & keep) return false;
  if (knight_attacks[k] & e[KNIGHT] & keep) return false;
  if (king_attacks[k] & e[KING] & keep) return false;
  for (Bitboard b = (e[BISHOP] | e[QUEEN]) & keep & bishop_empty[k]; b;)
    if (!(between[pop_lsb(b)][k] & occ)) return false;
  for (Bitboard b = (e[ROOK] | e[QUEEN]) & keep & rook_empty[k]; b;)
    if (!(between[pop_lsb(b)][k] & occ)) return false;
  return true;
}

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
      Bitboard reach = type == BISHOP ? bishop_empty[from] : type == ROOK ? rook_empty[from] : (bishop_empty[from] | rook_empty[from]);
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
      if (between[from][to] & occ) return false;
      if (pos->board[to]) return false;
      int rook_sq = to == from + 2 ? from + 3 : from - 4;
      if (pos->board[rook_sq] != make_piece(side, ROOK)) return false;
      if (to == from - 2 && pos->board[from - 3]) return false;
      break;
    }
    default:
      return false;
  }
  return is_legal(pos, side, move);
}

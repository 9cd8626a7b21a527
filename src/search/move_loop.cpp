// The move loop of a full node: legality, classification, late-move and
// exchange pruning, reductions, principal variation re-search, statistics.
#include <algorithm>
#include <cmath>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_params.h"
#include "search/tt.h"

// Attack test on a board where `from` is empty and `type` of `side` stands on `to`.
bool move_gives_check(const Position* pos, int side, const MoveEntry* entry) {
  Move m = entry->move;
  int from = move_from(m), to = move_to(m);
  int type = piece_type(entry->piece);
  if (type == PAWN && is_promotion(m)) type = promotion_type(m);
  int king = pos->king_sq[side ^ 1];
  if (king >= 64) return false;
  Bitboard occ = (occupancy(pos) & ~bit(from)) | bit(to);
  if (type == PAWN && to == pos->ep_square) occ &= ~bit(side == WHITE ? to - 8 : to + 8);
  Bitboard own_pawns = pos->bb[side][PAWN] & ~bit(from);
  Bitboard own_knights = pos->bb[side][KNIGHT] & ~bit(from);
  Bitboard own_diag = (pos->bb[side][BISHOP] | pos->bb[side][QUEEN]) & ~bit(from);
  Bitboard own_line = (pos->bb[side][ROOK] | pos->bb[side][QUEEN]) & ~bit(from);
  switch (type) {
    case PAWN: own_pawns |= bit(to); break;
    case KNIGHT: own_knights |= bit(to); break;
    case BISHOP: own_diag |= bit(to); break;
    case ROOK: own_line |= bit(to); break;
    case QUEEN:
      own_diag |= bit(to);
      own_line |= bit(to);
      break;
    default: break;
  }
  if (pawn_attacks[side ^ 1][king] & own_pawns) return true;
  if (knight_attacks[king] & own_knights) return true;
  if (bishop_attacks(king, occ) & own_diag) return true;
  if (rook_attacks(king, occ) & own_line) return true;
  // A castling rook that lands next to the enemy king's line.
  if (type == KING && (to == from + 2 || to == from - 2)) {
    int rook_to = to == from + 2 ? from + 1 : from - 1;
    int rook_from = to == from + 2 ? from + 3 : from - 4;
    Bitboard occ2 = (occ & ~bit(rook_from)) | bit(rook_to);
    if (rook_attacks(king, occ2) & bit(rook_to)) return true;
  }
  return false;
}

uint16_t classify_move(const Position* pos, int side, const MoveEntry* entry) {
  Move m = entry->move;
  int to = move_to(m);
  uint16_t mc = move_gives_check(pos, side, entry) ? MC_CHECK : 0;
  if (piece_type(entry->piece) != PAWN) return mc | (entry->captured ? MC_CAPTURE : 0);
  if (entry->captured || to == pos->ep_square) mc |= MC_CAPTURE;
  int rank = side == WHITE ? square_rank(to) : 7 - square_rank(to);
  if (is_promotion(m) && promotion_type(m) == QUEEN) mc |= MC_PROMO | MC_ADVANCE;
  else if (rank == 6) mc |= MC_PAWN7 | MC_ADVANCE;
  else if (rank == 7) mc |= MC_ADVANCE;
  else if (rank == 5) {
    int ahead = side == WHITE ? to + 8 : to - 8;
    if (pos->board[ahead] == 0 && !(pawn_front_span[side][to] & pos->bb[side ^ 1][PAWN])) mc |= MC_ADVANCE;
  }
  return mc;
}

// Squares between a and b on a shared empty-board line hold nothing but `allowed`.
static bool path_clear(const Position* pos, int a, int b, Bitboard allowed) {
  return (between[a][b] & occupancy(pos) & ~allowed) == 0;
}

bool king_zone_threat(const Position* pos, int type, int from, int to, Bitboard zone) {
  int side = piece_colour(pos->board[from]);
  Bitboard candidates = 0, line_cand = 0, diag_cand = 0;
  if (type == ROOK || type == QUEEN) line_cand = zone & rook_empty[to] & ~rook_empty[from] & ~bit(from);
  if (type == BISHOP || type == QUEEN) diag_cand = zone & bishop_empty[to] & ~bishop_empty[from] & ~bit(from);
  candidates = line_cand | diag_cand;
  if (!candidates) return false;
  Position* p = const_cast<Position*>(pos);
  Bitboard line_ok = pos->bb[side][ROOK] | pos->bb[side][QUEEN];
  Bitboard diag_ok = pos->bb[side][BISHOP] | pos->bb[side][QUEEN];
  while (candidates) {
    int s = pop_lsb(candidates);
    bool on_line = (line_cand & bit(s)) != 0;
    if (!path_clear(pos, to, s, on_line ? line_ok : diag_ok)) continue;
    // Is the square still attacked by the side without the moving piece?
    p->bb[side][0] ^= bit(from);
    p->bb[side][type] ^= bit(from);
    bool attacked = is_attacked(p, s, side);
    p->bb[side][0] ^= bit(from);
    p->bb[side][type] ^= bit(from);
    if (attacked) return true;
  }
  return false;
}

bool makes_threat(const Position* pos, int side, const MoveEntry* entry) {
  int opp = side ^ 1;
  int from = move_from(entry->move), to = move_to(entry->move);
  int king = pos->king_sq[opp];
  if (king >= 64) return false;
  Bitboard zone = king_attacks[king];
  Bitboard rq = pos->bb[opp][ROOK] | pos->bb[opp][QUEEN];
  switch (piece_type(entry->piece)) {
    case PAWN: return (pawn_attacks[side][to] & (pos->bb[opp][KNIGHT] | pos->bb[opp][BISHOP] | rq | zone)) != 0;
    case KNIGHT: return (knight_attacks[to] & (rq | zone)) != 0;
    case BISHOP: {
      Bitboard targets = rq & bishop_empty[to] & ~bishop_empty[from];
      while (targets) {
        int s = pop_lsb(targets);
        if ((between[to][s] & occupancy(pos) & ~bit(from)) == 0) return true;
      }
      return king_zone_threat(pos, BISHOP, from, to, zone);
    }
    case ROOK: {
      Bitboard targets = pos->bb[opp][QUEEN] & rook_empty[to] & ~rook_empty[from];
      while (targets) {
        int s = pop_lsb(targets);
        if ((between[to][s] & occupancy(pos) & ~bit(from)) == 0) return true;
      }
      return king_zone_threat(pos, ROOK, from, to, zone);
    }
    case QUEEN: return king_zone_threat(pos, QUEEN, from, to, zone);
    default: return false;
  }
}

int search_moves(Position* pos, int side, int ply, int depth, int alpha, int beta, int in_check, int node_type,
                 Move* pv) {
  ThreadData* td = thread_of(pos);
  PlyRecord* rec = &td->plies[ply];
  SearchContext& ctx = *td->ctx;
  const SearchParams& sp = ctx.search_params;
  const int alpha0 = alpha;

  // Move loop set-up: hash move first, then every stage of the picker.
  rec->moves_searched = 0;
  rec->pick_mode = PICK_HASH + PICK_FULL;
  int best = -SCORE_INF;
  Move best_move = 0;
  bool lmp_allowed = depth <= sp.lmp_depth && depth >= 1 && !in_check && node_type != NODE_PV && !rec->iid_active;
  int lmp_base = depth >= 0 && depth < MARGIN_DEPTHS ? sp.lmp_count[depth] : 0;
  bool hash_seen = false;
  Move child_pv[MAX_PLY];

  // Each move in the picker's order.
  while (MoveEntry* entry = pick_next(pos)) {
    Move m = entry->move;
    if (m == 0 || m == rec->excluded) continue;
    if (m == rec->hash_move) {
      if (hash_seen) continue;
      hash_seen = true;
    }
    if (!is_legal(pos, side, m)) continue;

    uint16_t mc = classify_move(pos, side, entry);
    rec->move_class = mc;
    rec->reduction = 0;
    bool tactical = (mc & MC_TACTICAL) != 0;
    int from = move_from(m), to = move_to(m);
    int R = 0;

    if (best >= -MATE_LIKE) {
      bool exchange_cond = piece_order_value[piece_type(entry->captured)] <
                               piece_order_value[piece_type(entry->piece)] &&
                           !(piece_type(entry->piece) == PAWN && to == pos->ep_square);
      int see_value = 0;
      bool see_done = false;
      // Late-move pruning and losing exchanges near the leaves.
      if (lmp_allowed && !(depth > 1 && tactical)) {
        if (!tactical && rec->moves_searched >= entry->score / 4 + lmp_base && !makes_threat(pos, side, entry))
          continue;
        if (exchange_cond) {
          see_value = see(pos, side, from, to);
          see_done = true;
          if (see_value < -70) continue;
        }
      }
      // Late-move reduction.
      if (depth >= sp.lmr_depth) {
        // A console LMR_depth of 0 or below reaches nodes of negative depth
        // (evasions below the horizon): keep the table index in range.
        int D = std::clamp(depth, 0, 31), M = std::min<int>(rec->moves_searched, 31);
        bool losing = false;
        if (exchange_cond) {
          if (!see_done) see_value = see(pos, side, from, to);
          losing = see_value < -70;
        }
        float r = sp.lmr_table[D][M];
        if (node_type != NODE_PV) r += 1.2f;
        if (entry->score > 31) r -= 1.0f;
        if (td->ply + D < td->iter_depth - 5) r *= 0.7f;
        long n = std::lround(r);
        if (n < 0) n = 0;
        else n = std::min<long>(n, tactical ? 1 : 4);
        R = int(n) + (losing ? 1 : 0);
        if (D - R < 1) R = D - 1;
        if (R < 0) R = 0;
        rec->reduction = uint8_t(R);
      }
    }

    // Search: the first move with the full window, the others with a null
    // window and a re-search at full depth when they beat alpha.
    int new_depth = depth - 1 + (m == rec->singular ? 1 : 0);
    make_move(pos, m);
    int v;
    if (rec->moves_searched == 0 || depth < 2) {
      v = -search_node(pos, side ^ 1, ply + 1, new_depth, -beta, -alpha, -node_type, child_pv);
    } else {
      v = -search_node(pos, side ^ 1, ply + 1, new_depth - R, -alpha - 1, -alpha, NODE_CUT, child_pv);
      if (v > alpha && !ctx.search_control.stop.load(std::memory_order_relaxed)) {
        rec->reduction = 0;
        rec->research = 1;
        v = -search_node(pos, side ^ 1, ply + 1, new_depth, -beta, -alpha, node_type == NODE_PV ? NODE_PV : NODE_ALL,
                         child_pv);
        rec->research = 0;
      }
    }
    unmake_move(pos);

    // Stopped: the result is incomplete and must not be stored.
    if (ctx.search_control.stop.load(std::memory_order_relaxed)) return 0;
    rec->moves_searched++;

    // Ordering statistics, best move and line.
    if (entry->captured == 0 && depth > 0) update_quiet_stats(td, ply, entry, depth, v, alpha);
    if (v > best) {
      best = v;
      best_move = m;
      pv[ply] = m;
      pv[ply + 1] = 0;
    }
    if (v > alpha) {
      if (v >= beta) break;
      alpha = v;
      if (ply + 1 < MAX_PLY) copy_child_pv(pv, ply + 1, child_pv);
    }
  }

  // A singular test that found no other legal move: nothing else holds, and
  // its result says nothing about the node, so it is not stored either.
  if (rec->excluded != 0) return best_move == 0 ? alpha0 : best;

  // No legal move: mate or stalemate, stored as exact.
  int store_alpha = alpha0, store_beta = beta;
  if (best_move == 0) {
    best = in_check ? ply - MATE_SCORE : 0;
    store_alpha = -SCORE_INF;
    store_beta = SCORE_INF;
  }
  if (depth >= 0) tt_store(pos, ply, depth, best_move, best, store_alpha, store_beta);
  return best;
}

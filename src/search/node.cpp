// The node routine: work common to every node below the root, the early
// returns (table cut-off, razoring, static pruning, null move), then the hand
// over to the quiescence search or the move loop.
#include <algorithm>
#include <cassert>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/see.h"
#include "eval/static_eval.h"
#include "search/records.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/search_params.h"
#include "search/shared_access.h"
#include "search/tb_search.h"
#include "search/time_control.h"
#include "search/tt.h"

void copy_child_pv(Move* pv, int from, const Move* child) {
  for (int i = from; i < MAX_PLY; i++) {
    pv[i] = child[i];
    if (child[i] == 0) break;
  }
}

bool sep_prune(Position* pos, int side, int depth, int e, int beta, int t) {
  if (thread_of(pos)->eval_options.mode != EVAL_HCE) {
    // The network leaves no threat estimate: derive one from hanging pieces.
    int opp = side ^ 1;
    Bitboard pawns = pos->bb[opp][PAWN];
    Bitboard occ = occupancy(pos);
    Bitboard advanced = opp == WHITE ? pawns & 0x00FFFF0000000000ULL : pawns & 0x0000000000FFFF00ULL;
    Bitboard ahead = opp == WHITE ? advanced << 8 : advanced >> 8;
    if (ahead & ~occ) t = std::max(t, 350);
    Bitboard pieces = pos->bb[side][QUEEN];
    if (e < beta + see_piece_value[PAWN]) pieces |= pos->bb[side][PAWN];
    if (e < beta + see_piece_value[KNIGHT]) pieces |= pos->bb[side][KNIGHT] | pos->bb[side][BISHOP];
    if (e < beta + see_piece_value[ROOK]) pieces |= pos->bb[side][ROOK];
    // What the opponent gains by starting captures on each piece (0 when unattacked).
    while (pieces) t = std::max(t, see(pos, opp, NO_SQUARE, pop_lsb(pieces)));
  }
  if (depth > MARGIN_DEPTHS - 1) depth = MARGIN_DEPTHS - 1;
  return e - t >= beta + thread_of(pos)->ctx->search_params.sep_margin[depth];
}

int search_node(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, Move* pv) {
  ThreadData* td = thread_of(pos);
  SearchContext& ctx = *td->ctx;
  SearchControl& sc = ctx.search_control;
  assert(ply >= 1 && ply + 1 < MAX_PLY);  // the node's record and its child's line slot

  // The line is cleared before any early return, so a caller never copies a
  // stale line from an earlier sibling.
  pv[ply] = pv[ply + 1] = 0;

  // Counting, rate limit, node budget, stop.
  relaxed_add(td->nodes, uint64_t(1));
  throttle_nodes(td);
  if (td->nodes > td->node_limit && td->completed_depth > 1) sc.stop.store(1, std::memory_order_relaxed);
  if (sc.stop.load(std::memory_order_relaxed)) return 0;

  // Selective depth.
  if (ply > td->seldepth) td->seldepth = uint8_t(ply);

  // Mate-distance bounds: no line can beat a mate already found nearer the root.
  alpha = std::max(alpha, ply - MATE_SCORE);
  beta = std::min(beta, MATE_SCORE - 1 - ply);
  if (alpha >= beta) return alpha;
  // The draw test, check detection and extension overlap the table's memory access.
  if (depth >= 0 && sc.use_hash) tt_prefetch(td->tt, pos->key);
  eval_cache_prefetch(&td->eval, pos->key);

  // The ply record.
  PlyRecord* rec = &td->plies[ply];
  PlyRecord* parent = &td->plies[ply - 1];
  rec->node_type = int16_t(node_type);
  rec->alpha = int16_t(alpha);
  rec->beta = int16_t(beta);
  rec->static_eval = 0;
  rec->moves_searched = 0;
  rec->threat[0] = rec->threat[1] = 0;
  rec->iid_active = 0;
  rec->research = 0;
  rec->hash_move = 0;
  rec->excluded = 0;
  rec->singular = 0;
  rec->tb_wdl = WDL_NONE;
  rec->reduction = 0;
  // Quiescence and null-move children read it too: never a stale class.
  rec->move_class = 0;
  int checker = find_attacker(pos, pos->king_sq[side], side ^ 1, occupancy(pos));
  rec->checker_sq = uint8_t(checker);
  int in_check = checker != NO_SQUARE;
  rec->in_check = int16_t(in_check);

  // Draw by rule.
  if (is_draw(pos, ply)) return 0;

  // The deepest plies are leaves.
  if (ply > LAST_SEARCH_PLY) return in_check ? 0 : static_eval(td, td->eval_options.mode, side, ply, 0);

  // Extensions: check, a pawn ending reached by a capture, a far pawn push near the horizon.
  const MoveEntry* prev = parent->cursor;
  int ext = 0;
  if (in_check) ext = 1;
  else if (pos->nonpawn_mat[side] == 0 && prev->move != MOVE_END && piece_type(prev->captured) > PAWN) ext = 1;
  else if (depth < 3 && (parent->move_class & MC_ADVANCE)) ext = 1;
  depth += ext;
  rec->depth = int16_t(depth);

  // Transposition table cut-off.
  int tt_depth = 0, tt_score = 0, tt_bound = BOUND_UPPER;
  bool tt_low = false, tt_high = false;
  if (depth >= 0) {
    relaxed_add(td->tt_probes, uint64_t(1));
    TTEntry entry;
    if (sc.use_hash && tt_probe(pos, &entry)) {
      relaxed_add(td->tt_hits, uint64_t(1));
      rec->hash_move = entry.move;
      int s = tt_score_from_stored(entry.score, ply);
      tt_depth = entry.depth;
      tt_score = s;
      tt_bound = entry.bound;
      tt_low = s <= alpha && entry.bound != BOUND_LOWER;
      tt_high = s >= beta && entry.bound != BOUND_UPPER;
      if (tt_depth >= depth && node_type != NODE_PV && pos->fifty + tt_depth < FIFTY_MOVE_PLIES) {
        if (tt_low) return alpha;
        if (tt_high) return beta;
        tt_low = tt_high = false;
      }
    }
  }

  // Tables: only a capture, pawn move or castling changes the material,
  // so other positions are probed only below a table position.
  if (pos->fifty == 0 || parent->tb_wdl != WDL_NONE) {
    int w = search_tb_probe(pos, depth);
    if (w != WDL_NONE) {
      rec->tb_wdl = w;
      relaxed_add(td->tbhits, uint64_t(1));
      if (parent->tb_wdl == WDL_NONE) {
        // The first table position on the line: its result is the score.
        int s = w == WDL_LOSS ? ply - TB_LOSS_BASE : w == WDL_WIN ? TB_WIN_BASE - ply : 0;
        if (s > alpha) {
          alpha = s;
          if (s >= beta) return s;
        }
        return alpha;
      }
      // Below a table position: the move into this node spoiled the parent's result.
      if (w >= WDL_WIN + WDL_DRAW - parent->tb_wdl) return beta;
    }
  }

  // Static evaluation.
  int e = static_eval(td, td->eval_options.mode, side, ply, in_check);
  rec->static_eval = int16_t(e);

  // In check: every evasion at full width, no pruning.
  if (in_check) return search_moves(pos, side, ply, depth, alpha, beta, 1, node_type, pv);

  // Horizon: the quiescence search.
  if (depth < 1) return qsearch(pos, side, ply, depth, alpha, beta, node_type, pv);

  const SearchParams& sp = ctx.search_params;
  int iid_depth;
  bool razored_pv = false;

  // Razoring: far below alpha only captures and checks can help.
  if (depth <= sp.fp_depth && e <= alpha - sp.fp_margin[depth] && !tt_high && alpha < MATE_LIKE) {
    if (node_type != NODE_PV) return qsearch(pos, side, ply, depth, alpha, beta, node_type, pv);
    razored_pv = true;
  }

  if (!razored_pv) {
    // Static evaluation pruning and null move: far above beta, and with
    // pieces left (zugzwang is rare then).
    if (e >= beta + sp.bp_margin && node_type != NODE_PV && !parent->research && !tt_low &&
        pos->nonpawn_mat[side] > 0 && (pos->mat_sig[side] & 15) > 0 && beta > -TB_WIN_SCORE) {
      if (depth <= sp.sep_depth && sep_prune(pos, side, depth, e, beta, rec->threat[side])) return beta;
      const PlyRecord* grand = ply >= 2 ? &td->plies[ply - 2] : parent;
      // Null move: never two in a row, nor right after one.
      if (depth >= sp.nmp_depth && prev->move != 0 && grand->cursor->move != 0) {
        int r = 3;
        if (depth > 9 && pos->nonpawn_mat[side] > 3) r = 4;
        if (depth - r < 1) r--;
        rec->reduction = uint8_t(r);
        rec->moves_searched = 0;
        set_null_list(td);
        make_null(pos);
        Move child_pv[MAX_PLY];
        int v = -search_node(pos, side ^ 1, ply + 1, depth - r - 1, -beta, -alpha, -node_type, child_pv);
        unmake_null(pos);
        rec->reduction = 0;
        if (sc.stop.load(std::memory_order_relaxed)) return 0;
        if (v >= beta) {
          if (depth < 6) return beta;
          depth -= 5;
          rec->depth = int16_t(depth);
        }
      }
    }
    // Depth of the internal iterative deepening.
    iid_depth = node_type == NODE_PV ? depth - 3 : depth - 5 + (depth < 9 ? 1 : 0);
  } else {
    iid_depth = depth - 3;
  }

  // Internal iterative deepening: a shallow search finds a move to try first.
  if (std::max(tt_depth, 0) < iid_depth && e >= alpha - 199) {
    rec->iid_active = 1;
    search_moves(pos, side, ply, iid_depth, alpha, beta, 0, node_type, pv);
    rec->iid_active = 0;
    if (sc.stop.load(std::memory_order_relaxed)) return 0;
    rec->hash_move = pv[ply];
  }

  // Singular extension (network only): when every move but the hash move
  // fails well below the hash move's stored lower bound, the hash move is
  // searched a ply deeper; when even without it the node clears beta, it
  // cuts at once.
  if (td->eval_options.mode != EVAL_HCE && depth >= SINGULAR_DEPTH && rec->hash_move != 0 &&
      tt_depth >= depth - SINGULAR_TT_SLACK && tt_bound != BOUND_UPPER && std::abs(tt_score) < MATE_LIKE &&
      ply < 2 * td->iter_depth) {
    int sbeta = tt_score - SINGULAR_MARGIN * depth;
    rec->excluded = rec->hash_move;
    int v = search_moves(pos, side, ply, (depth - 1) / 2, sbeta - 1, sbeta, 0, NODE_CUT, pv);
    rec->excluded = 0;
    if (sc.stop.load(std::memory_order_relaxed)) return 0;
    pv[ply] = pv[ply + 1] = 0;
    if (v < sbeta) rec->singular = rec->hash_move;
    else if (sbeta >= beta && node_type != NODE_PV) return beta;
  }

  // The move loop.
  return search_moves(pos, side, ply, depth, alpha, beta, 0, node_type, pv);
}

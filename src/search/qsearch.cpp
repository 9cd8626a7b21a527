// Quiescence search: captures (and quiet checks at depth 0) below the nominal
// depth, fail-hard at the stand-pat test.
#include <algorithm>
#include <cassert>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/tt.h"

// The opponent's non-pawn material after a capture leaves it without pawns
// and at most a minor piece: such a capture decides the ending.
static bool leaves_bare_ending(const Position* pos, int side, const MoveEntry* entry) {
  int victim = piece_type(entry->captured);
  if (victim == 0) return false;
  int opp = side ^ 1;
  int pawns = popcount(pos->bb[opp][PAWN]) - (victim == PAWN ? 1 : 0);
  int nonpawn = pos->nonpawn_mat[opp] - NONPAWN_VALUE[victim];
  return pawns == 0 && nonpawn <= 3;
}

static bool pawn_to_last_ranks(int side, const MoveEntry* entry) {
  if (piece_type(entry->piece) != PAWN) return false;
  int rank = square_rank(move_to(entry->move));
  return side == WHITE ? rank >= 6 : rank <= 1;
}

int qsearch(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, Move* pv) {
  ThreadData* td = thread_of(pos);
  assert(ply >= 1 && ply + 1 < MAX_PLY);
  PlyRecord* rec = &td->plies[ply];

  // Stand pat.
  int e = rec->static_eval;
  if (e >= beta) return beta;
  int best = std::max(e, alpha);
  int floor = best;
  rec->moves_searched = 0;

  // Margin and picker mode: quiet checks only just below the horizon.
  int margin = depth < 1 ? 150 : 450;
  rec->pick_mode = depth == 0 || depth >= 1 ? PICK_CHECKS : 0;
  rec->hash_move = 0;
  int recapture_sq = move_to(td->last_move);
  Move best_move = 0;
  Move child_pv[MAX_PLY];

  // Captures (and checks) that can still raise the score.
  while (MoveEntry* entry = pick_next(pos)) {
    Move m = entry->move;
    if (m == 0) continue;
    int from = move_from(m), to = move_to(m);
    if (depth <= -4 && to != recapture_sq) continue;

    int g = see_piece_value[piece_type(entry->captured)];
    if (move_gives_check(pos, side, entry)) g = 20000;
    else if (leaves_bare_ending(pos, side, entry)) g = 5000;
    else if (pawn_to_last_ranks(side, entry)) g = 1500;
    if (!(best - margin < g + e)) continue;

    bool en_passant = piece_type(entry->piece) == PAWN && to == pos->ep_square;
    if (piece_order_value[piece_type(entry->captured)] < piece_order_value[piece_type(entry->piece)] && !en_passant &&
        see(pos, side, from, to) < -70)
      continue;
    if (!is_legal(pos, side, m)) continue;

    make_move(pos, m);
    int v = -search_node(pos, side ^ 1, ply + 1, depth - 1, -beta, -best, -node_type, child_pv);
    unmake_move(pos);
    if (td->ctx->search_control.stop.load(std::memory_order_relaxed)) return 0;
    rec->moves_searched++;

    if (v > best) {
      best_move = m;
      pv[ply] = m;
      pv[ply + 1] = 0;
      best = v;
      if (v >= beta) break;
      if (ply + 1 < MAX_PLY) copy_child_pv(pv, ply + 1, child_pv);
    }
  }

  // Only cut-offs are stored.
  if (depth >= 0 && best >= beta) tt_store(pos, ply, depth, best_move, best, floor, beta);
  return best;
}

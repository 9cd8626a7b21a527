// Iterative deepening: root set-up, aspiration windows, MultiPV, publishing
// the main thread's result and the progress lines.
#include "search/root.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/see.h"
#include "eval/static_eval.h"
#include "search/pause.h"
#include "search/picker.h"
#include "search/progress.h"
#include "search/records.h"
#include "search/search.h"
#include "search/search_context.h"
#include "search/snapshot.h"
#include "search/shared_access.h"
#include "search/tb_search.h"
#include "search/time_control.h"
#include "search/tt.h"

Move search_fallback_move(const SearchContext& ctx) { return ctx.fallback_move; }

static bool stopped(const SearchContext& ctx) { return ctx.search_control.stop.load(std::memory_order_relaxed); }

void update_totals(SearchContext& ctx) {
  SearchControl& sc = ctx.search_control;
  if (sc.state.load(std::memory_order_acquire) & STATE_FINISHED) return;
  for (auto& t : sc.totals) t = 0;
  ThreadData* main_td = acquire_load(ctx.thread_blocks[0]);
  if (main_td) sc.seldepth = main_td->seldepth;
  ThreadData* self = main_td;
  for (int i = 0; i < MAX_THREADS; i++) {
    ThreadData* td = acquire_load(ctx.thread_blocks[i]);
    if (!td) continue;
    sc.totals[TOTAL_NODES] += relaxed_load(td->nodes);
    sc.totals[TOTAL_TT_PROBES] += relaxed_load(td->tt_probes);
    sc.totals[TOTAL_TT_HITS] += relaxed_load(td->tt_hits);
    sc.totals[TOTAL_TB_HITS] += relaxed_load(td->tbhits);
    // The evaluation counters are plain fields of their owner: read them
    // only from the calling thread's block or once the helpers are done.
    if (td == self || !ctx.helpers_running.load(std::memory_order_relaxed)) {
      sc.totals[TOTAL_EVALS] += td->eval_count;
      sc.totals[TOTAL_EVAL_CACHE_HITS] += td->eval_cache_hits;
      sc.totals[TOTAL_PAWN_PROBES] += td->pawn_probes;
      sc.totals[TOTAL_PAWN_HITS] += td->pawn_hits;
    }
  }
}

// A root the tablebases decided shows their result unless the search found a mate.
static int shown_score(const SearchContext& ctx, int score) {
  constexpr int MATE_SHOWN = 9900;  // from here on a score is printed as a mate
  int wdl = ctx.search_control.root_wdl.load(std::memory_order_relaxed);
  if (wdl == WDL_WIN && score < MATE_SHOWN - 1) return TB_WIN_SCORE;
  if (wdl == WDL_LOSS && score > -MATE_SHOWN) return -TB_WIN_SCORE;
  if (wdl == WDL_DRAW) return 0;
  return score;
}

namespace {
// A window edge beyond this opens to the full range.
constexpr int ASPIRATION_OPEN = 5001;
// Root ordering marks: the move being searched sorts below every searched
// move, the moves an attempt did not reach below that.
constexpr int ROOT_MARK_SEARCHING = -11000;
constexpr int ROOT_MARK_UNREACHED = -11500;
// A late root move is reduced by one while the best score holds this far
// above the previous iteration's.
constexpr int ROOT_LMR_MARGIN = 50;
// The last iteration: the ply arrays hold 70 entries.
constexpr int ITERATION_CAP = 68;
// History entries a search may fill: the stack less room for the deepest line.
constexpr int HISTORY_END = HIST_SIZE - 17;
}  // namespace

// What the root's score so far is. A window that failed gives a bound; a
// mate against us is only proved once every root move has been searched.
static int published_bound(int v, int wa, int wb, bool moves_left) {
  if (v >= wb) return SCORE_LOWER;
  if (v <= wa) return SCORE_UPPER;
  if (v < -MATE_LIKE && moves_left) return SCORE_LOWER;
  return SCORE_EXACT;
}

void report_search_info(SearchContext& ctx, int thread, int n, int depth, int score, const Move* pv, int bound) {
  std::lock_guard<std::mutex> guard(ctx.info_lock);
  SearchControl& sc = ctx.search_control;
  update_totals(ctx);
  sc.hashfull = float(tt_hashfull(ctx, ctx.game_td->tt, depth)) * 0.001f;
  if (!ctx.search_report_hooks.progress) return;
  SearchProgress p;
  p.thread = thread;
  p.line = n;
  p.depth = depth;
  p.seldepth = sc.seldepth - 1;
  p.score = shown_score(ctx, score);
  p.bound = p.score == score ? bound : SCORE_EXACT;  // a tablebase result is no bound
  p.elapsed = sc.elapsed.load(std::memory_order_relaxed);
  p.nodes = sc.totals[TOTAL_NODES];
  p.tbhits = sc.totals[TOTAL_TB_HITS];
  p.hashfull = sc.hashfull;
  p.stopped = stopped(ctx);
  p.pv = pv;
  ctx.search_report_hooks.progress(p);
}

static void publish(ThreadData* td, int bound) {
  SearchContext& ctx = *td->ctx;
  SearchControl& sc = ctx.search_control;
  sc.score_bound = int8_t(bound);
  if (td->pv[1] != sc.pv[1]) sc.best_change_depth.store(td->completed_depth, std::memory_order_relaxed);
  sc.result_depth.store(td->completed_depth, std::memory_order_relaxed);
  sc.score.store(td->score, std::memory_order_relaxed);
  std::memcpy(sc.pv, td->pv, sizeof sc.pv);
  sc.score_by_depth[sc.result_depth].store(td->score, std::memory_order_relaxed);
  sc.move_by_depth[sc.result_depth] = td->pv[1];
  float elapsed = sc.elapsed.load(std::memory_order_relaxed);
  float noise = ctx.search_snapshot.noise;
  if (sc.result_depth > 1 && sc.multipv == 1 && (stopped(ctx) || elapsed >= noise) && noise != NOISE_NEVER &&
      sc.pv[1] != 0)
    report_search_info(ctx, 0, 0, sc.result_depth, sc.score, sc.pv, bound);
}

// Root ordering key before the first iteration.
static int root_order_score(const Position* pos, int side, const MoveEntry* e, const PlyRecord* root) {
  Move m = e->move;
  int mover = piece_type(e->piece);
  bool ep = mover == PAWN && move_to(m) == pos->ep_square;
  int victim = ep ? PAWN : piece_type(e->captured);
  bool queen_promo = is_promotion(m) && promotion_type(m) == QUEEN;
  if (e->captured || ep || queen_promo) {
    if (see(pos, side, move_from(m), move_to(m)) < -50) return victim + 4;
    return victim_order_value[victim] - mover;
  }
  const ThreadData* td = thread_of(pos);
  int h = td->history[0][e->piece & 15][move_to(m)];
  int score = (h / 256 + h / 256) / 2;
  if (m == root->killer1) score += 60;
  else if (m == root->killer2) score += 50;
  return score;
}

// Stable insertion sort by descending score: root lists are short, and the
// search allocates nothing.
static void sort_by_score(MoveEntry* begin, MoveEntry* end) {
  for (MoveEntry* i = begin + 1; i < end; i++) {
    MoveEntry e = *i;
    MoveEntry* j = i;
    for (; j > begin && (j - 1)->score < e.score; j--) *j = *(j - 1);
    *j = e;
  }
}

static bool root_move_allowed(const SearchContext& ctx, Move m) {
  const SearchControl& sc = ctx.search_control;
  if (sc.searchmoves_count <= 0) return true;
  return std::find(sc.searchmoves, sc.searchmoves + sc.searchmoves_count, m) != sc.searchmoves + sc.searchmoves_count;
}

static bool has_pawns_and_pieces(const Position* pos, int side) {
  return pos->nonpawn_mat[side] > 0 && (pos->mat_sig[side] & 15) > 0;
}

static void keep_line(SearchContext& ctx, int k, int score, const Move* pv) {
  KeptLine* kept_lines = ctx.kept_lines;
  kept_lines[k].score = score;
  std::memcpy(kept_lines[k].pv, pv, sizeof kept_lines[k].pv);
}

// Every line of the iteration is searched: print them best first. A line
// below the first can come out better (each is searched in its own window);
// then it is the result, and its move leads the root list from now on.
static void finish_multipv_depth(ThreadData* td, MoveEntry* moves, int n, int d) {
  SearchContext& ctx = *td->ctx;
  KeptLine* kept_lines = ctx.kept_lines;
  std::stable_sort(kept_lines, kept_lines + n,
                   [](const KeptLine& a, const KeptLine& b) { return a.score > b.score; });
  for (int j = 0; j < n; j++)
    for (int i = j; i < n; i++)
      if (moves[i].move == kept_lines[j].pv[1]) {
        std::swap(moves[i], moves[j]);
        break;
      }
  const SearchControl& sc = ctx.search_control;
  std::memcpy(td->pv, kept_lines[0].pv, sizeof td->pv);
  relaxed_store(td->score, kept_lines[0].score);
  if (kept_lines[0].pv[1] != sc.pv[1] || kept_lines[0].score != sc.score.load(std::memory_order_relaxed)) {
    relaxed_store(td->completed_depth, d);
    publish(td, SCORE_EXACT);
  }
  float elapsed = sc.elapsed.load(std::memory_order_relaxed);
  if (elapsed < ctx.search_snapshot.noise || ctx.search_snapshot.noise == NOISE_NEVER) return;
  for (int j = 0; j < n; j++)
    if (kept_lines[j].pv[1]) report_search_info(ctx, 0, j + 1, d, kept_lines[j].score, kept_lines[j].pv);
}

constexpr int HELPER_PATTERN_PERIOD = 20;

bool helper_skips_depth(int helper, int depth) {
  // Helpers come in groups: group s has 2s members, and member p of it skips
  // runs of s depths, shifted by p; the pattern repeats after 20 helpers.
  int j = (helper - 1) % HELPER_PATTERN_PERIOD;
  int size = 1, first = 0;
  while (j - first >= 2 * size) {
    first += 2 * size;
    size++;
  }
  int phase = j - first;
  return ((depth + phase) / size) % 2 != 0;
}

void iterative_deepening(SearchContext& ctx, int t) {
  ThreadData* td = ctx.thread_blocks[t];
  SearchControl& sc = ctx.search_control;
  Position* pos = &td->pos;
  int side = pos->side;
  bool main = t == 0;

  // Root record and statistics. Helpers keep what their ordering tables
  // learned on the game's earlier moves: they then order moves unlike the
  // main thread instead of repeating its tree. The main thread starts fresh,
  // so one thread searches as it always has.
  uint32_t epoch = sc.game_epoch + 1;
  if (main || td->ordering_epoch != epoch) {
    reset_ordering(td);
    td->ordering_epoch = epoch;
  } else {
    forget_killers(td);
  }
  PlyRecord* root = &td->plies[1];
  MoveEntry* list_begin = root->list_begin;
  // Both ways above cleared the killers: only the move list's place is kept.
  std::memset(static_cast<void*>(root), 0, sizeof *root);
  root->list_begin = root->cursor = list_begin;
  root->alpha = -SCORE_INF;
  root->beta = SCORE_INF;
  root->checker_sq = NO_SQUARE;
  root->tb_wdl = WDL_NONE;
  td->rng = ctx.search_snapshot.seed ^ (uint32_t(td->thread_index) * 0x9E3779B9u);

  // Root evaluation.
  int in_check = is_attacked(pos, pos->king_sq[side], side ^ 1);
  int e = static_eval(td, td->eval_options.mode, side, 1, in_check);
  td->root_eval = int16_t(e);
  relaxed_store(td->score, e);
  root->static_eval = int16_t(e);
  td->plies[0].static_eval = int16_t(-e);

  // Main thread: the quiescence line as a first answer.
  if (main) {
    sc.score.store(e, std::memory_order_relaxed);
    if (!in_check) qsearch(pos, side, 1, 0, -SCORE_INF, SCORE_INF, NODE_PV, td->pv);
  }

  // Root moves: the legal moves of the ply-1 list.
  gen_all_moves(pos);
  MoveEntry* moves = root->list_begin;
  int count = 0;
  for (MoveEntry* p = moves; p->move != MOVE_END; p++)
    if (p->move != 0 && is_legal(pos, side, p->move) && root_move_allowed(ctx, p->move)) moves[count++] = *p;
  if (count == 0 && sc.searchmoves_count > 0) {
    // None of the moves the GUI named is legal here: search them all.
    for (MoveEntry* p = moves; p->move != MOVE_END; p++)
      if (p->move != 0 && is_legal(pos, side, p->move)) moves[count++] = *p;
  }
  moves[count].move = MOVE_END;
  root->cursor = moves;
  td->plies[2].list_begin = &moves[count + 1];
  td->plies[3].list_begin = &moves[count + 2];
  if (main) ctx.fallback_move = count ? moves[0].move : 0;

  // A root the search ends before probing has no table result.
  if (main && (count == 0 || sc.depth_limit <= 0)) sc.root_wdl.store(int(WDL_NONE), std::memory_order_relaxed);

  if (count == 0) {
    int s = in_check ? 1 - MATE_SCORE : 0;  // mated at the root, or stalemate
    relaxed_store(td->score, s);
    relaxed_store(td->iter_depth, 1);
    relaxed_store(td->completed_depth, 1);
    td->seldepth = 1;
    if (main) {
      sc.score.store(s, std::memory_order_relaxed);
      if (td->pv[1] != sc.pv[1]) sc.best_change_depth.store(1, std::memory_order_relaxed);
      sc.result_depth.store(1, std::memory_order_relaxed);
      std::memcpy(sc.pv, td->pv, sizeof sc.pv);
      sc.score_by_depth[1].store(s, std::memory_order_relaxed);
      sc.move_by_depth[1] = td->pv[1];
    }
    sc.stop.store(1, std::memory_order_relaxed);
    return;
  }

  // Depth 0: the quiescence line with the static evaluation. Helpers
  // have nothing to search either.
  if (sc.depth_limit <= 0) {
    if (!main) return;
    if (sc.depth_limit == 0 && !in_check) std::memcpy(sc.pv, td->pv, sizeof sc.pv);
    sc.stop.store(1, std::memory_order_relaxed);
    return;
  }

  // Ordering.
  for (int i = 0; i < count; i++) moves[i].score = int16_t(root_order_score(pos, side, &moves[i], root));
  sort_by_score(moves, moves + count);
  if (main) {
    ctx.fallback_move = moves[0].move;
    if (count == 1) sc.single_reply.store(1, std::memory_order_relaxed);
  }

  // Root in the tables: the main thread may play the table move at once;
  // helpers wait for its probe and leave table roots to it.
  if (main) {
    bool was_stopped = stopped(ctx);
    if (tb_root_decision(td)) {
      float elapsed = sc.elapsed.load(std::memory_order_relaxed);
      float noise = ctx.search_snapshot.noise;
      if (sc.multipv == 1 && (was_stopped || elapsed >= noise) && noise != NOISE_NEVER)
        report_search_info(ctx, 0, 0, sc.result_depth, sc.score, sc.pv);
      // Pondering, the move waits for "ponderhit" or "stop" like any finished search.
      while (sc.state.load(std::memory_order_relaxed) == STATE_PONDERING && !stopped(ctx)) pause_ms(1);
      sc.stop.store(1, std::memory_order_relaxed);
      return;
    }
  } else {
    while (sc.root_wdl.load(std::memory_order_relaxed) == TB_ROOT_UNDECIDED && !stopped(ctx))
      std::this_thread::yield();
    if (sc.root_wdl.load(std::memory_order_relaxed) != WDL_NONE) return;
  }

  // The iterations.
  root->tb_wdl = sc.root_wdl.load(std::memory_order_relaxed);
  relaxed_store(td->completed_depth, 0);

  Move child_pv[MAX_PLY];
  for (int d = 1;; d++) {
    // Depth choice: helpers skip depths enough threads already search.
    if (main) {
      sc.main_depth.store(d, std::memory_order_relaxed);
    } else {
      int limit = sc.depth_limit;
      d = std::max(d, int(sc.main_depth.load(std::memory_order_relaxed)));
      if (sc.multipv == 1)
        while (d < limit && helper_skips_depth(td->thread_index, d)) d++;
      d = std::min(d, limit);
      for (int i = 1; i < count; i++) {
        td->rng = td->rng * 1357u + 1234567u;
        moves[i].score = int16_t(moves[i].score - int(td->rng & 15));
      }
    }
    relaxed_store(td->iter_depth, d);

    // One line per principal variation, each in an aspiration window.
    int lines = std::max(1, int(sc.multipv));
    for (int k = 0; k < lines && k < count; k++) {
      relaxed_store(td->asp_state, ASP_INSIDE);
      int score = relaxed_load(td->score);
      int delta = std::abs(score) / 16 + 25;
      if (d < 6) delta += (6 - d) * 10;
      int wa = d == 1 ? -SCORE_INF : score - delta;
      int wb = d == 1 ? SCORE_INF : score + delta;

      while (!stopped(ctx)) {
        if (wa <= -ASPIRATION_OPEN) wa = -SCORE_INF;
        if (wb >= ASPIRATION_OPEN) wb = SCORE_INF;
        int best = -SCORE_INF;
        int running = wa;
        int checker = find_attacker(pos, pos->king_sq[side], side ^ 1, occupancy(pos));
        root->checker_sq = uint8_t(checker);
        root->in_check = checker != NO_SQUARE;
        root->moves_searched = 0;
        root->depth = int16_t(d);
        int searched = 0;

        for (int i = k; i < count; i++) {
          int sel = i;
          for (int j = i + 1; j < count; j++)
            if (moves[j].score > moves[sel].score) sel = j;
          std::swap(moves[i], moves[sel]);
          MoveEntry* entry = &moves[i];
          Move m = entry->move;
          root->cursor = entry;
          uint16_t mc = classify_move(pos, side, entry);
          root->move_class = mc;
          entry->score = int16_t(ROOT_MARK_SEARCHING - root->moves_searched);

          float elapsed = sc.elapsed.load(std::memory_order_relaxed);
          if (main && k == 0 && ctx.search_snapshot.uci && elapsed > 3.5f && elapsed > ctx.search_snapshot.noise &&
              ctx.search_report_hooks.root_move) {
            std::lock_guard<std::mutex> guard(ctx.info_lock);
            RootMoveProgress p{};
            p.depth = sc.main_depth;
            p.elapsed = elapsed;
            p.new_depth = root->moves_searched == 0;
            if (p.new_depth) {
              update_totals(ctx);
              p.nodes = sc.totals[TOTAL_NODES];
              p.hashfull = tt_hashfull(ctx, td->tt, 100);
            }
            p.show_move = ctx.search_snapshot.multipv == 1;
            p.move = m;
            p.move_number = root->moves_searched + 1;
            ctx.search_report_hooks.root_move(p);
          }

          int R = 0;
          if (main && d > 5 && root->moves_searched > 4 && !root->in_check && !(mc & MC_TACTICAL) &&
              has_pawns_and_pieces(pos, side)) {
            int s = sc.score_by_depth[d - 1].load(std::memory_order_relaxed);
            if (best > (s > ROOT_LMR_MARGIN - TB_WIN_SCORE ? s - ROOT_LMR_MARGIN : -TB_WIN_SCORE)) R = 1;
          }

          make_move(pos, m);
          int v;
          if (root->moves_searched == 0 || (d < 2 && sc.target_nps > 1000)) {
            v = -search_node(pos, side ^ 1, 2, d - 1, -wb, -wa, NODE_PV, child_pv);
            entry->score = int16_t(v);
          } else {
            v = -search_node(pos, side ^ 1, 2, d - 1 - R, -running - 1, -running, NODE_CUT, child_pv);
            if (v > running && !stopped(ctx)) {
              root->research = 1;
              v = -search_node(pos, side ^ 1, 2, d - 1, -wb, -wa, NODE_PV, child_pv);
              root->research = 0;
              if (v > wa) entry->score = int16_t(v);
            }
          }
          unmake_move(pos);
          if (stopped(ctx)) break;

          root->moves_searched++;
          searched++;
          if (v > best) {
            best = v;
            running = std::max(running, v);
            relaxed_store(td->score, v);
            td->pv[1] = m;
            copy_child_pv(td->pv, 2, child_pv);
            td->pv[MAX_PLY - 1] = 0;
            relaxed_store(td->completed_depth, d);
            if (main && k == 0) publish(td, published_bound(v, wa, wb, i + 1 < count));
          }
          if (best > wa) {
            if (best >= wb) {
              relaxed_store(td->asp_state, ASP_FAIL_HIGH);
              break;
            }
            relaxed_store(td->asp_state, ASP_INSIDE);
          } else {
            relaxed_store(td->asp_state, ASP_FAIL_LOW);
          }
        }

        // End of the attempt: searched moves by score, the rest behind them in order.
        sort_by_score(moves + k, moves + k + searched);
        for (int i = k + searched, n = 0; i < count; i++, n++) moves[i].score = int16_t(ROOT_MARK_UNREACHED - n);
        if (stopped(ctx)) break;
        if (best > wa && best < wb) {
          // Every move of the line searched inside the window: its score is exact.
          if (main && k == 0) sc.score_bound = SCORE_EXACT;
          break;
        }
        if (best <= wa) wa -= delta;
        if (best >= wb) wb += delta;
        delta *= 2;
      }

      if (stopped(ctx)) break;
      if (!main && k == 0) {
        td->finished_depth = uint8_t(d);
        td->finished_score = relaxed_load(td->score);
        std::memcpy(td->finished_pv, td->pv, sizeof td->pv);
      }
      // The root's own entry lets the console walk the line from the game position.
      if (main && k == 0) tt_store(pos, 1, d, td->pv[1], relaxed_load(td->score), wa, wb);
      if (main && lines > 1) keep_line(ctx, k, relaxed_load(td->score), td->pv);
    }
    if (main && lines > 1 && !stopped(ctx)) finish_multipv_depth(td, moves, std::min(lines, count), d);

    // Node totals per depth.
    {
      std::lock_guard<std::mutex> guard(ctx.node_total_lock);
      sc.nodes_by_depth[d] += relaxed_load(td->nodes);
    }
    if (main && !stopped(ctx)) {
      sc.last_depth.store(d, std::memory_order_relaxed);
      sc.last_depth_time = sc.elapsed.load(std::memory_order_relaxed);
    }

    // End of this thread's search: stopped, a mate within reach, the depth
    // limit, or no room left in the history and ply arrays.
    int s = relaxed_load(td->score);
    bool done = stopped(ctx) || s >= MATE_SCORE - 1 - d || s < d + 1 - MATE_SCORE || d >= sc.depth_limit ||
                td->hist_len + d > HISTORY_END || d + 1 > ITERATION_CAP;
    if (!done) continue;
    if (main) {
      // A ponder search that ends by itself waits for "ponderhit" or "stop":
      // a bestmove while pondering would break the protocol.
      while (sc.state.load(std::memory_order_relaxed) == STATE_PONDERING && !stopped(ctx)) pause_ms(1);
      sc.stop.store(1, std::memory_order_relaxed);
    }
    return;
  }
}

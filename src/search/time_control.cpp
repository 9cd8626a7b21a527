// The search clock, the preparation before every search, the time check that
// ends a running search and the node-rate cap of the strength limit.
#include "search/time_control.h"
#include <algorithm>
#include <cmath>
#include "board/makemove.h"
#include "board/position.h"
#include "search/records.h"
#include "search/search.h"
#include "search/pause.h"
#include "search/search_context.h"
#include "search/shared_access.h"
#include "search/snapshot.h"

static double now_seconds() { return clock_seconds(); }

void clock_reset(SearchContext& ctx) {
  ctx.clock_start.store(now_seconds(), std::memory_order_relaxed);
  ctx.search_control.elapsed.store(0.0f, std::memory_order_relaxed);
}

void clock_update(SearchContext& ctx) {
  double e = now_seconds() - ctx.clock_start.load(std::memory_order_relaxed) + 0.0001;
  ctx.search_control.elapsed.store(float(e), std::memory_order_relaxed);
}

void search_take_limits(SearchContext& ctx, const GoLimits& limits) {
  static_cast<GoLimits&>(ctx.search_control) = limits;
}

GoLimits search_limits_in_force(const SearchContext& ctx) { return static_cast<const GoLimits&>(ctx.search_control); }

static double elo_of_rate(double x) { return 150.0 * std::log(x) + 1050.0; }

float nps_for_elo(float elo) {
  double lo = 10, hi = 10000000, x = (lo + hi) * 0.5;
  // The formula is monotonic, so 200 halvings pin any reachable target;
  // an unreachable one ends at a bound instead of looping.
  for (int i = 0; i < 200; i++) {
    x = (lo + hi) * 0.5;
    double f = elo_of_rate(x);
    if (std::fabs(f - elo) < 0.5) break;
    if (f < elo) lo = x;
    else hi = x;
  }
  return float(x);
}

void search_setup(SearchContext& ctx) {
  SearchControl& sc = ctx.search_control;
  SearchSnapshot& snap = ctx.search_snapshot;
  ThreadData* game_td = ctx.game_td;
  Position* gp = &game_td->pos;
  int side = gp->side;

  // The clock starts now.
  clock_reset(ctx);
  game_td->ply = 1;
  game_td->pv[1] = 0;
  sc.side_at_start = uint8_t(side);

  // Strength limit: a node rate for the Elo asked for.
  if (snap.limit_strength && snap.uci_elo >= 1) {
    float x = nps_for_elo(snap.uci_elo);
    sc.target_nps = x;
    if (x > sc.calib_nps - 30) snap.limit_strength = 0;
  }
  if (!snap.limit_strength) {
    sc.target_nps = sc.calib_nps;
    snap.uci_elo = int16_t(sc.calib_elo);
  }

  // Result fields.
  sc.stop.store(0, std::memory_order_relaxed);
  sc.score = fifty_move_draw(gp) ? 0 : -MATE_SCORE;
  sc.score_bound = 0;
  sc.result_depth = 0;
  sc.main_depth = 0;
  sc.last_depth = 0;
  sc.best_change_depth = 0;
  sc.single_reply = 0;
  sc.root_wdl = WDL_NONE;  // helpers read it before the main thread's root set-up
  sc.pv[1] = 0;
  sc.pv[2] = 0;
  ctx.fallback_move = 0;
  sc.multipv = uint8_t(std::clamp<int>(snap.multipv, 1, 255));
  sc.move_overhead = snap.move_overhead * 0.001f;
  sc.ponder_enabled = snap.ponder;

  // Table generation.
  sc.tt_age++;
  if (sc.tt_age >= 16) sc.tt_age = 1;
  if (sc.hash_mb < 1) sc.use_hash = 0;

  // Per-depth records.
  for (int d = 0; d < MAX_PLY; d++) {
    sc.score_by_depth[d] = -SCORE_INF;
    sc.move_by_depth[d] = 0;
    sc.nodes_by_depth[d] = 0;
  }

  // Time budget.
  int n = game_plies(game_td);
  float k = sc.clock[side];
  if (sc.level_moves == LEVEL_PER_MOVE) {
    sc.target_time = sc.level_time;
    sc.clock[side] = sc.level_time;
    k = sc.level_time;
  } else {
    if (sc.level_moves == LEVEL_WHOLE_GAME) sc.moves_to_go = int16_t(n < 20 ? 32 - n / 2 : 23);
    else if (!snap.uci) sc.moves_to_go = int16_t(sc.level_moves - ((n / 2) % sc.level_moves));
    float t = k / float(sc.moves_to_go + 1);
    if (!(t >= 0)) t = k;  // a non-positive moves-to-go from the GUI
    if (sc.ponder_enabled && sc.moves_to_go > 2) t *= 1.3f;
    if (snap.uci_elo < 2400) t *= 0.85f;
    if (sc.increment > 0) t += sc.increment * k / (2 * sc.increment + k);
    // The increment comes back after the move, so a low clock with one still
    // affords a real search; but never more than the clock less the lag.
    float cap = std::min(k * 0.65f - 5 * sc.move_overhead + sc.increment, k - 2 * sc.move_overhead);
    t = std::min(t, cap);
    t = std::max(t, 0.002f);
    sc.target_time = t;
  }
}

bool clock_nearly_empty(const SearchContext& ctx, float elapsed) {
  const SearchControl& sc = ctx.search_control;
  float r = std::max(0.0f, sc.clock[sc.side_at_start] - elapsed);
  return sc.level_moves != LEVEL_PER_MOVE && (sc.target_time < 0.015f || r < 5 * std::min(sc.move_overhead, 0.025f));
}

void time_check(SearchContext& ctx) {
  SearchControl& sc = ctx.search_control;
  clock_update(ctx);
  ThreadData* main_td = acquire_load(ctx.thread_blocks[0]);
  float elapsed = sc.elapsed.load(std::memory_order_relaxed);
  int d = sc.main_depth.load(std::memory_order_relaxed);
  if (!main_td || sc.stop.load(std::memory_order_relaxed) ||
      sc.state.load(std::memory_order_relaxed) != STATE_SEARCHING)
    return;

  int side = sc.side_at_start;
  float r = std::max(0.0f, sc.clock[side] - elapsed);
  // Normally the first iteration always completes and 15 ms always pass. On
  // a nearly empty clock (or a budget below 15 ms) waiting the 15 ms outruns a
  // small increment move after move, so then the first iteration is enough:
  // it takes a millisecond and gives a searched move with a proved score. It
  // may take up to half of what the clock holds beyond the lag; past that a
  // move searched at all will do. Even an empty clock waits for the first
  // iteration: it takes microseconds, and an unsearched move can hang mate.
  bool hurry = clock_nearly_empty(ctx, elapsed);
  if (hurry) {
    if (sc.last_depth.load(std::memory_order_relaxed) < 1) return;
    float panic = std::min(sc.move_overhead, 0.025f);
    float first_iteration = std::max(sc.target_time, (sc.clock[side] - 2 * sc.move_overhead) * 0.5f);
    if (d < 2 && r > panic && elapsed < first_iteration) return;
  } else if (d <= 1 || elapsed < 0.015f) {
    return;
  }
  float m, limit;
  if (sc.level_moves == LEVEL_PER_MOVE) {
    m = 0;
    limit = sc.target_time;
  } else {
    m = std::min(sc.move_overhead, 0.025f);
    int score = sc.score.load(std::memory_order_relaxed);
    int v = std::abs(score) < 336 ? 20 : std::abs(score) / 16;
    float x = 0;
    int asp = relaxed_load(main_td->asp_state);
    int change = sc.best_change_depth.load(std::memory_order_relaxed);
    if (asp == ASP_FAIL_LOW) x = 0.25f * r;
    else if (asp == ASP_FAIL_HIGH) x = 0.1f * r;
    else if (d > 3) {
      if (score <= sc.score_by_depth[d - 1].load(std::memory_order_relaxed) - v) x = 0.03f * r;
      if (score <= sc.score_by_depth[d - 2].load(std::memory_order_relaxed) - v) x += 0.03f * r;
      if (d - change < 3) x += 0.02f * r;
      if (d - change > 5) x -= 0.25f * sc.target_time;
    }
    if (x < 0.08f * r && sc.threads > 1) {
      std::lock_guard<std::mutex> guard(ctx.blocks_lock);
      int result_depth = sc.result_depth.load(std::memory_order_relaxed);
      for (int i = 1; i < sc.threads && i < MAX_THREADS; i++) {
        ThreadData* td = acquire_load(ctx.thread_blocks[i]);
        if (!td) break;
        if (relaxed_load(td->score) > score + v + 5 && relaxed_load(td->completed_depth) >= result_depth) {
          x = 0.08f * r;
          break;
        }
      }
    }
    limit = sc.target_time + x;
  }
  if ((d > 5 && sc.single_reply.load(std::memory_order_relaxed)) || r < 5 * m || elapsed >= limit - m)
    sc.stop.store(1, std::memory_order_relaxed);
}

// The supervisor loop is one thread among the search threads: on a loaded
// machine it can wait in the run queue for many milliseconds while they run
// on, and the stop comes too late. So the search threads run the time check
// themselves every so many nodes (SELF_CHECK_NODES) as well; a clock read is
// cheap at that rate.
void throttle_nodes(ThreadData* td) {
  SearchContext& ctx = *td->ctx;
  SearchControl& sc = ctx.search_control;
  if (--td->countdown == 0) {
    td->countdown = SELF_CHECK_NODES;
    time_check(ctx);
  }
  auto over = [&] {
    return sc.nps_limited && sc.main_depth.load(std::memory_order_relaxed) > 1 &&
           !sc.stop.load(std::memory_order_relaxed) &&
           double(td->nodes) / (sc.elapsed.load(std::memory_order_relaxed) + 0.0001) > sc.target_nps;
  };
  while (over()) {
    pause_ms(1);
    time_check(ctx);
  }
}

float branching_factor(const SearchContext& ctx) {
  const SearchControl& sc = ctx.search_control;
  int d = sc.last_depth;
  if (d > 5 && sc.nodes_by_depth[d] && sc.nodes_by_depth[d - 4])
    return float(std::pow(double(sc.nodes_by_depth[d]) / double(sc.nodes_by_depth[d - 4]), 0.25));
  return 2.0f;
}

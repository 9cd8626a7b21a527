/*
 * Weighs each helper's last finished iteration against the main thread's result and copies the
 * winner's depth, score and line into the shared search control, marked exact.
 */
#include "search/best_thread.h"
#include <cstring>
#include "search/progress.h"
#include "search/records.h"
#include "search/search_context.h"
#include "search/shared_access.h"

void adopt_deeper_helper_result(SearchContext& ctx, int threads) {
  SearchControl& sc = ctx.search_control;
  if (threads < 2 || sc.multipv != 1 || sc.result_depth < 1 || sc.pv[1] == MOVE_NONE) return;
  // A mate against us found by the main thread is kept.
  if (sc.score <= -MATE_LIKE) return;
  const ThreadData* best = nullptr;
  int depth = sc.result_depth;
  int score = sc.score;
  for (int i = 1; i < threads && i < MAX_THREADS; i++) {
    const ThreadData* td = acquire_load(ctx.thread_blocks[i]);
    // Both tests are strict against the best so far: from depth 12 and score 30, a helper at 13
    // and 20 is passed over, one at 13 and 45 sets the new mark.
    if (!td || td->finished_depth <= depth || td->finished_score <= score || td->finished_pv[1] == MOVE_NONE)
      continue;
    best = td;
    depth = td->finished_depth;
    score = td->finished_score;
  }
  if (!best) return;
  sc.score_bound = SCORE_EXACT;
  sc.result_depth.store(int8_t(depth), std::memory_order_relaxed);
  sc.score.store(int16_t(score), std::memory_order_relaxed);
  std::memcpy(sc.pv, best->finished_pv, sizeof sc.pv);
}

/*
 * Creates and frees the zero-filled per-thread blocks, derives evaluation options from the control
 * record and a snapshot, and drops the cached scores of the game's and the threads' blocks when
 * rebuilt parameters differ.
 */
#include "search/records.h"
#include <cstdlib>
#include <cstring>
#include "eval/nn_state.h"
#include "eval/eval_state.h"
#include "eval/params.h"
#include "search/search_context.h"

ThreadData* alloc_thread_data(uint8_t thread_index, SearchContext* ctx) {
  // Zeroed `ordering_epoch` matters: the search compares it with `game_epoch` + 1, so a new helper
  // block resets its ordering tables even at game epoch 0.
  auto* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
  if (!td) return nullptr;
  td->thread_index = thread_index;
  td->ctx = ctx;
  td->countdown = SELF_CHECK_NODES;
  td->ply = 1;
  td->pos.thread = td;
  td->pos.ep_square = NO_SQUARE;
  td->pos.king_sq[0] = td->pos.king_sq[1] = NO_SQUARE;
  td->move_stack[0].move = MOVE_END;
  td->move_stack[1].move = MOVE_END;
  // Every ply starts at slot 2, behind two end marks; root set-up later moves plies 2 and 3 past
  // its own moves.
  for (auto& p : td->plies) p.list_begin = p.cursor = &td->move_stack[2];
  return td;
}

void free_thread_data(ThreadData* td) {
  if (!td) return;
  // Must precede the free: the network state is reached through the block.
  nn_release_thread_state(&td->eval.nn);
  std::free(td);
}

EvalOptions eval_options_for(const SearchContext& ctx, const SearchSnapshot& snapshot) {
  const SearchControl& sc = ctx.search_control;
  EvalOptions o{};
  o.mode = snapshot.eval_mode;
  // Infinite analysis plays for neither side.
  constexpr float ANALYSIS_TIME = 90000.0f;
  o.contempt = sc.target_time > ANALYSIS_TIME ? 0 : snapshot.contempt;
  o.root_side = sc.side_at_start;
  o.vary = snapshot.vary_eval;
  return o;
}

EvalOptions search_eval_options(const SearchContext& ctx) { return eval_options_for(ctx, ctx.search_snapshot); }

void forget_cached_scores(SearchContext& ctx) {
  ThreadData* game_td = ctx.game_td;
  if (game_td) clear_eval_caches(game_td);
  // The game's block may also be listed here; it is cleared only once.
  for (ThreadData* td : ctx.thread_blocks)
    if (td && td != game_td) clear_eval_caches(td);
}

void rebuild_eval_params(SearchContext& ctx) {
  if (ctx.game_td && init_eval_params(&ctx.game_td->eval_state->params)) forget_cached_scores(ctx);
}

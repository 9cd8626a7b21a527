// The search threads (a master and its helpers, waiting between searches)
// and the blocks they search with.
#include "search/threads.h"
#include <pthread.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "search/best_thread.h"
#include "search/pause.h"
#include "search/records.h"
#include "search/search.h"
#include "search/root.h"
#include "search/search_context.h"
#include "search/search_params.h"
#include "search/shared_access.h"
#include "search/snapshot.h"
#include "search/tb_search.h"
#include "search/time_control.h"

static constexpr size_t SEARCH_STACK_BYTES = 8u << 20;

// The fields one search leaves in a block that the next must not see.
static void reset_search_fields(ThreadData* td) {
  std::memset(td->pv, 0, sizeof td->pv);
  td->ply = 1;
  relaxed_store(td->score, 0);
  relaxed_store(td->nodes, uint64_t(0));
  relaxed_store(td->tbhits, uint64_t(0));
  relaxed_store(td->tt_probes, uint64_t(0));
  relaxed_store(td->tt_hits, uint64_t(0));
  td->eval_count = td->eval_cache_hits = td->pawn_probes = td->pawn_hits = 0;
  relaxed_store(td->iter_depth, 0);
  relaxed_store(td->asp_state, ASP_INSIDE);
  relaxed_store(td->completed_depth, 0);
  td->seldepth = 0;
  // Whatever path a helper takes through the search, no line of the last one
  // may become this one's result.
  td->finished_depth = 0;
}

int init_thread_data(SearchContext& ctx, int t) {
  ThreadData* td = acquire_load(ctx.thread_blocks[t]);
  if (!td) {
    td = alloc_thread_data(uint8_t(t), &ctx);
    if (!td) return -1;
    std::lock_guard<std::mutex> guard(ctx.blocks_lock);
    release_store(ctx.thread_blocks[t], td);
  }
  const ThreadData* game_td = ctx.game_td;
  td->thread_index = uint8_t(t);
  td->ctx = &ctx;

  td->pos = game_td->pos;
  td->pos.thread = td;
  td->tt = game_td->tt;
  td->eval_state = game_td->eval_state;
  int n = game_td->hist_len;
  std::memcpy(td->states, game_td->states, sizeof(StateEntry) * size_t(n));
  td->states[n].move = 0;
  td->hist_len = int16_t(n);
  td->hist_dropped = game_td->hist_dropped;
  td->last_move = game_td->last_move;

  td->move_stack[0].move = MOVE_END;
  td->move_stack[1].move = MOVE_END;
  td->plies[0].list_begin = td->plies[0].cursor = &td->move_stack[0];
  td->plies[0].node_type = NODE_PV;
  td->plies[1].list_begin = td->plies[1].cursor = &td->move_stack[1];
  td->plies[1].node_type = NODE_PV;

  td->eval_options = search_eval_options(ctx);

  uint64_t limit = ctx.search_control.node_limit;
  td->node_limit = limit ? limit : (uint64_t(1) << 62);

  reset_search_fields(td);
  return 0;
}

namespace {

void run_helper(SearchContext& ctx, int i) {
  if (init_thread_data(ctx, i) != 0) return;
  SearchControl& sc = ctx.search_control;
  // Until the master has set the state (Searching, Pondering or a tool search).
  while (sc.state.load(std::memory_order_relaxed) < STATE_PONDER_REQUESTED &&
         !sc.stop.load(std::memory_order_relaxed))
    pause_ms(1);
  if (i < sc.threads) iterative_deepening(ctx, i);
}

void run_master(SearchContext& ctx);

void* worker_main(void* arg) {
  Worker& self = *static_cast<Worker*>(arg);
  SearchContext& ctx = *self.ctx;
  SearchPool& p = ctx.pool;
  int i = self.index;
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(p.lock);
      p.wake.wait(guard, [&] { return self.posted != seen || p.closing; });
      // A search handed out before the pool closed still runs (stopped, it ends at once).
      if (self.posted == seen) return nullptr;
      seen = self.posted;
    }
    if (i == 0) {
      run_master(ctx);
      // The result is out: whoever waits for it is woken, not left to poll.
      if (ctx.search_report_hooks.finished) ctx.search_report_hooks.finished();
    } else {
      run_helper(ctx, i);
    }
    {
      std::lock_guard<std::mutex> guard(p.lock);
      self.finished = seen;
    }
    p.done.notify_all();
  }
}

// Starts thread i on its first use; 0 or the thread-creation error.
int ensure_worker(SearchContext& ctx, int i) {
  SearchPool& p = ctx.pool;
  Worker& w = p.workers[i];
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (w.created) return 0;
    w.ctx = &ctx;
    w.index = i;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, SEARCH_STACK_BYTES);
  pthread_t handle;
  int rc = pthread_create(&handle, &attr, worker_main, &w);
  pthread_attr_destroy(&attr);
  if (rc == 0) {
    std::lock_guard<std::mutex> guard(p.lock);
    w.handle = handle;
    w.created = true;
  }
  return rc;
}

// Hands a search to thread i; what the caller wrote before is visible to it.
void post(SearchContext& ctx, int i) {
  SearchPool& p = ctx.pool;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.workers[i].posted++;
  }
  p.wake.notify_all();
}

// Waits until helpers 1 .. threads - 1 have completed their part.
void wait_for_helpers(SearchContext& ctx, int threads) {
  SearchPool& p = ctx.pool;
  std::unique_lock<std::mutex> guard(p.lock);
  p.done.wait(guard, [&] {
    for (int i = 1; i < threads; i++)
      if (p.workers[i].finished != p.workers[i].posted) return false;
    return true;
  });
}

// Blocks outlive their search: a helper starts the next search with its
// evaluation caches warm and nothing to allocate. Only the blocks of threads
// beyond the current count (at least 1) are freed, here, while none of them runs.
void prepare_blocks(SearchContext& ctx, int threads) {
  std::lock_guard<std::mutex> guard(ctx.blocks_lock);
  for (int i = threads; i < MAX_THREADS; i++) {
    ThreadData* td = ctx.thread_blocks[i];
    if (!td) continue;
    release_store(ctx.thread_blocks[i], static_cast<ThreadData*>(nullptr));
    free_thread_data(td);
  }
  // The time check reads the helpers' scores and depths as soon as the master
  // runs, and the totals their counters: last search's values must not count.
  for (int i = 1; i < threads; i++)
    if (ctx.thread_blocks[i]) reset_search_fields(ctx.thread_blocks[i]);
}

void run_master(SearchContext& ctx) {
  SearchControl& sc = ctx.search_control;
  prepare_blocks(ctx, std::max(1, int(sc.threads)));
  if (init_thread_data(ctx, 0) != 0) std::exit(-1);
  // Derived before any helper starts, so no thread reads them while they change.
  set_search_params(ctx);

  int threads = std::max(1, int(sc.threads));
  // With the clock nearly empty the search lasts a millisecond: helpers only
  // add start-up time and take processor time from the master.
  if (clock_nearly_empty(ctx, sc.elapsed.load(std::memory_order_relaxed))) threads = 1;
  ctx.helpers_running.store(threads > 1, std::memory_order_relaxed);
  for (int i = 1; i < threads; i++) {
    if (ensure_worker(ctx, i) != 0) std::exit(-1);
    post(ctx, i);
  }

  iterative_deepening(ctx, 0);

  wait_for_helpers(ctx, threads);
  adopt_deeper_helper_result(ctx, threads);
  ctx.helpers_running.store(false, std::memory_order_relaxed);
  update_totals(ctx);
  sc.state.fetch_or(STATE_FINISHED, std::memory_order_release);
}

}  // namespace

int start_search(SearchContext& ctx, uint8_t state) {
  SearchControl& sc = ctx.search_control;
  sc.stop.store(0, std::memory_order_relaxed);
  sc.root_wdl.store(TB_ROOT_UNDECIDED, std::memory_order_relaxed);
  sc.state.store(state, std::memory_order_relaxed);
  int rc = ensure_worker(ctx, 0);
  if (rc != 0) return rc;
  post(ctx, 0);
  return 0;
}

void search_in_calling_thread(SearchContext& ctx) {
  prepare_blocks(ctx, 1);  // no helper's counters from an earlier search in the totals
  if (init_thread_data(ctx, 0) != 0) std::exit(-1);
  set_search_params(ctx);
  ctx.helpers_running.store(false, std::memory_order_relaxed);
  iterative_deepening(ctx, 0);
  update_totals(ctx);
}

void close_search_threads(SearchContext& ctx) {
  // A running search ends at its next node; then every thread sees the pool
  // closing and returns. The master goes first: it may still be starting helpers.
  SearchPool& pool = ctx.pool;
  ctx.search_control.stop.store(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.closing = true;
  }
  pool.wake.notify_all();
  pthread_t self = pthread_self();
  for (Worker& w : pool.workers) {
    bool created;
    {
      std::lock_guard<std::mutex> guard(pool.lock);
      created = w.created;
      w.created = false;
    }
    // A search thread that ends the process runs this itself: it cannot wait for itself.
    if (created && !pthread_equal(w.handle, self)) pthread_join(w.handle, nullptr);
  }
}

SearchContext::~SearchContext() {
  close_search_threads(*this);
  for (ThreadData*& td : thread_blocks) {
    free_thread_data(td);
    td = nullptr;
  }
  free_thread_data(game_td);
  game_td = nullptr;
}

void forget_game(SearchContext& ctx) { ctx.search_control.game_epoch++; }

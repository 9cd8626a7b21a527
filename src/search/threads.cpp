// The search threads (a master and its helpers, waiting between searches)
// and the blocks they search with.
#include "search/threads.h"
#include <pthread.h>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include "search/pause.h"
#include "search/progress.h"
#include "search/records.h"
#include "search/search.h"
#include "search/root.h"
#include "search/search_params.h"
#include "search/shared_access.h"
#include "search/snapshot.h"
#include "search/tb_hooks.h"
#include "search/time_control.h"

std::mutex info_lock;
std::mutex node_total_lock;
std::mutex blocks_lock;

static std::atomic<bool> helpers_running{false};
bool search_helpers_running() { return helpers_running.load(std::memory_order_relaxed); }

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
}

int init_thread_data(int t) {
  ThreadData* td = acquire_load(thread_blocks[t]);
  if (!td) {
    td = alloc_thread_data(uint8_t(t));
    if (!td) return -1;
    std::lock_guard<std::mutex> guard(blocks_lock);
    release_store(thread_blocks[t], td);
  }
  td->thread_index = uint8_t(t);
  td->rng = uint32_t(t * 123);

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

  td->eval_options = search_eval_options();

  uint64_t limit = search_control.node_limit;
  td->node_limit = limit ? limit : (uint64_t(1) << 62);

  reset_search_fields(td);
  return 0;
}

namespace {

// The search threads live for the whole run and wait between searches: waking
// a waiting thread is much quicker than creating one, and "go" answers sooner.
// Thread 0 is the master of every search, threads 1.. its helpers.
struct Worker {
  bool created;
  uint64_t posted;    // searches handed to the thread
  uint64_t finished;  // searches it has completed
};

struct Pool {
  std::mutex lock;
  std::condition_variable wake;  // a search was handed out
  std::condition_variable done;  // a thread completed its part
  Worker workers[MAX_THREADS];
};

// Never destroyed: the threads wait on it until the process ends.
Pool& pool() {
  static Pool* p = new Pool();
  return *p;
}

void run_helper(int i) {
  if (init_thread_data(i) != 0) return;
  SearchControl& sc = search_control;
  // Until the master has set the state (Searching, Pondering or a tool search).
  while (sc.state.load(std::memory_order_relaxed) < STATE_PONDER_REQUESTED &&
         !sc.stop.load(std::memory_order_relaxed))
    pause_ms(1);
  if (i < sc.threads) iterative_deepening(i);
}

void run_master();

void* worker_main(void* arg) {
  int i = int(reinterpret_cast<intptr_t>(arg));
  Pool& p = pool();
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(p.lock);
      p.wake.wait(guard, [&] { return p.workers[i].posted != seen; });
      seen = p.workers[i].posted;
    }
    if (i == 0) {
      run_master();
      // The result is out: whoever waits for it is woken, not left to poll.
      if (search_report_hooks.finished) search_report_hooks.finished();
    } else {
      run_helper(i);
    }
    {
      std::lock_guard<std::mutex> guard(p.lock);
      p.workers[i].finished = seen;
    }
    p.done.notify_all();
  }
  return nullptr;
}

// Starts thread i on its first use; 0 or the thread-creation error.
int ensure_worker(int i) {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.workers[i].created) return 0;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, SEARCH_STACK_BYTES);
  pthread_t handle;
  int rc = pthread_create(&handle, &attr, worker_main, reinterpret_cast<void*>(intptr_t(i)));
  pthread_attr_destroy(&attr);
  if (rc == 0) {
    std::lock_guard<std::mutex> guard(p.lock);
    p.workers[i].created = true;
  }
  return rc;
}

// Hands a search to thread i; what the caller wrote before is visible to it.
void post(int i) {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.workers[i].posted++;
  }
  p.wake.notify_all();
}

// Waits until helpers 1 .. threads - 1 have completed their part.
void wait_for_helpers(int threads) {
  Pool& p = pool();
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
void prepare_blocks(int threads) {
  std::lock_guard<std::mutex> guard(blocks_lock);
  for (int i = threads; i < MAX_THREADS; i++) {
    ThreadData* td = thread_blocks[i];
    if (!td) continue;
    release_store(thread_blocks[i], static_cast<ThreadData*>(nullptr));
    free_thread_data(td);
  }
  // A helper that starts early reads the others' depths: last search's
  // values would make it skip depths nobody searches.
  for (int i = 1; i < threads; i++)
    if (thread_blocks[i]) reset_search_fields(thread_blocks[i]);
}

void run_master() {
  SearchControl& sc = search_control;
  prepare_blocks(std::max(1, int(sc.threads)));
  if (init_thread_data(0) != 0) std::exit(-1);
  // Derived before any helper starts, so no thread reads them while they change.
  set_search_params();

  int threads = std::max(1, int(sc.threads));
  // With the clock nearly empty the search lasts a millisecond: helpers only
  // add start-up time and take processor time from the master.
  if (clock_nearly_empty(sc.elapsed.load(std::memory_order_relaxed))) threads = 1;
  helpers_running.store(threads > 1, std::memory_order_relaxed);
  for (int i = 1; i < threads; i++) {
    if (ensure_worker(i) != 0) std::exit(-1);
    post(i);
  }

  iterative_deepening(0);

  wait_for_helpers(threads);
  helpers_running.store(false, std::memory_order_relaxed);
  update_totals();
  sc.state.fetch_or(STATE_FINISHED, std::memory_order_release);
}

}  // namespace

int start_search(uint8_t state) {
  SearchControl& sc = search_control;
  sc.stop.store(0, std::memory_order_relaxed);
  sc.root_wdl.store(TB_ROOT_UNDECIDED, std::memory_order_relaxed);
  sc.state.store(state, std::memory_order_relaxed);
  int rc = ensure_worker(0);
  if (rc != 0) return rc;
  post(0);
  return 0;
}

void search_in_calling_thread() {
  prepare_blocks(1);  // no helper's counters from an earlier search in the totals
  if (init_thread_data(0) != 0) std::exit(-1);
  set_search_params();
  helpers_running.store(false, std::memory_order_relaxed);
  iterative_deepening(0);
  update_totals();
}

// What one engine's search owns: the record it shares with the shell, the
// thread blocks, the snapshot and parameters of the search being run, the
// root's scratch, the clock, the thread pool and its locks. The search reaches
// it through its blocks (ThreadData::ctx) or as a parameter; none of it is
// process-wide, so two contexts never see each other's searches.
#pragma once
#include <pthread.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "search/progress.h"
#include "search/records.h"
#include "search/search_params.h"
#include "search/snapshot.h"

struct TablebaseState;

// A MultiPV line of the main thread.
struct KeptLine {
  int score;
  Move pv[MAX_PLY];
};

// A search thread of the pool: created on first use, it waits between searches.
struct SearchContext;
struct Worker {
  SearchContext* ctx;
  int index;
  bool created;
  pthread_t handle;
  uint64_t posted;    // searches handed to the thread
  uint64_t finished;  // searches it has completed
};

// The search threads live as long as their context and wait between
// searches: waking a waiting thread is much quicker than creating one, and
// "go" answers sooner. Thread 0 is the master of every search, threads 1..
// its helpers.
struct SearchPool {
  std::mutex lock;
  std::condition_variable wake;  // a search was handed out, or the pool closes
  std::condition_variable done;  // a thread completed its part
  bool closing = false;
  Worker workers[MAX_THREADS] = {};
};

struct SearchContext {
  // The one record through which the shell and the search threads meet.
  SearchControl search_control{};
  // The blocks of the search threads and the game's own block, freed with the context.
  ThreadData* thread_blocks[MAX_THREADS] = {};
  ThreadData* game_td = nullptr;
  SearchSnapshot search_snapshot{};
  SearchReportHooks search_report_hooks{};
  SearchParams search_params{};
  // The engine's endgame tables; none: the search probes nothing.
  const TablebaseState* tablebases = nullptr;
  // The main thread's MultiPV lines of the iteration being searched.
  KeptLine kept_lines[UINT8_MAX] = {};
  // A legal root move for a search stopped before any result; written by
  // the main thread, read after the search.
  Move fallback_move = 0;
  // When the search's clock started (seconds on the steady clock).
  std::atomic<double> clock_start{0.0};
  // True while helper threads of the current search may still be running.
  std::atomic<bool> helpers_running{false};
  // Progress output and the summing of counters; taken before the output lock.
  std::mutex info_lock;
  // The per-depth node totals; never held together with another lock.
  std::mutex node_total_lock;
  // Guards helper blocks against being freed while the time check reads them.
  std::mutex blocks_lock;
  SearchPool pool;

  SearchContext() = default;
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;
  // Stops a running search, joins the pool's threads and frees the blocks.
  ~SearchContext();
};

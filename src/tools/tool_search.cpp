#include "tools/tool_search.h"
#include <cstdlib>
#include "search/records.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "shell/command_loop.h"
#include "platform/platform.h"
#include "shell/snapshot.h"
#include "shell/engine.h"

void run_tool_search(const GoLimits& limits, int wait_flags) {
  SearchControl& sc = engine.search.search_control;
  search_take_limits(engine.search, limits);
  prepare_search();
  report_root_eval();
  if (start_search(engine.search, STATE_TOOL_SEARCH) != 0) std::exit(-1);
  for (;;) {
    uint8_t st = sc.state.load(std::memory_order_acquire);
    // Any state but a running tool search means a command consumed it.
    if ((st & STATE_FINISHED) || st != STATE_TOOL_SEARCH) break;
    if (wait_flags & TOOL_WAIT_SLEEP) sleep_ms(1);
    else yield_thread();
    time_check(engine.search);
    // The engine's time check leaves tool searches alone: their limit is the
    // fixed time per position, once the first iteration has a move.
    if (sc.elapsed.load(std::memory_order_relaxed) >= sc.target_time &&
        sc.result_depth.load(std::memory_order_relaxed) >= 1)
      sc.stop.store(1, std::memory_order_relaxed);
    if (wait_flags & TOOL_WAIT_COMMANDS) process_one_command();
  }
  // A "go" or "ponder" request read meanwhile is not for the tool: drop it.
  sc.stop.store(0, std::memory_order_relaxed);
  sc.state.store(STATE_IDLE, std::memory_order_relaxed);
  clock_update(engine.search);
}

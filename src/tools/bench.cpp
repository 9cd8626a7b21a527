/*
 * Runs the searcher over a fixed list of positions, prints the time of each, then the total time,
 * nodes and node rate. The limits are settled once before the loop. Each round sets up a position
 * in the shared game_td, clears what the last search left behind, and searches either in the
 * calling thread or through run_tool_search. Both ways leave their counts in the shared
 * search_control, where the loop reads them after updating the clock.
 */
#include "tools/bench.h"
#include <cstdint>
#include <cstdlib>
#include "board/position.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "services/output.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
#include "shell/snapshot.h"
#include "shell/uci.h"
#include "tools/tool_search.h"
#include "shell/engine.h"

const char* const bench_fens[BENCH_POSITIONS] = {
    "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -",
    "1n5k/3q3p/pp1p2pB/5r2/1PP1Qp2/P6P/6P1/2R3K1 w - -",
    "1r1qbr1k/4bp1p/p3p2Q/3pP3/2pP4/P1N1PN2/1PR2RP1/6K1 b - -",
    "2r1q2k/7p/p1np1P1P/8/1pP2R2/8/PP1Q4/R1KN2r1 b - -",
    "r2r2k1/5pp1/2bPp3/p1N4p/1qQ5/2P2P2/BP4PP/1K1R4 b - -",
    "5r1k/5rp1/p1n1p1qp/2P1p3/P7/4QN1P/5PP1/2R1R2K w - -",
    "2r3k1/1pq1b1p1/p1b1pr1p/8/PP2pP2/2P1B3/4B1PP/RQR4K w - -",
    "1r3b2/3R2pk/6q1/3Q1p2/p6P/4B2P/1P3P1K/8 w - -",
    "r2r2k1/6bp/1P2q1p1/4pp2/p1N5/2Q5/PPR3PP/4R2K b - -",
    "2r1q2k/7p/p1np1P1P/8/1pP2R2/8/PP1Q4/R1KN2r1 b - -",
    "r1bq1r1k/p1pnbpp1/1p2p3/6p1/3PB3/5N2/PPPQ1PPP/2KR3R w - -",
    "r1b2rk1/1p1nbppp/pq1p4/3B4/P2NP3/2N1p3/1PP3PP/R2Q1R1K w - -",
    "r3r1kb/1npb1p1p/2q2np1/4p1B1/ppP1P2Q/1P2RNNP/P1B2PP1/3R2K1 w - -",
    "2rr3k/2qnbppp/p1n1p3/1p1pP3/3P1N2/1Q1BBP2/PP3P1P/1KR3R1 w - -",
    "3q1r1k/1b3ppp/p1n5/1p1pPB2/2rP4/P6N/1P2Q1PP/R4RK1 w - -",
    "r1b1k2r/1p1pppb1/p5pp/3P4/q2p1B2/3P1Q2/PPP2PPP/R3R1K1 w kq -",
    "R4bk1/2Bbp2p/2p2pp1/1rPp4/3P4/4P2P/4BPPK/1q1Q4 w - -",
    "r2q1rk1/5ppp/3b4/1nnP2P1/1Q3BbP/Pp4N1/1P4B1/1KN2R1R b - -",
    "r7/5pk1/5p2/2p5/pp6/1P1B1KPN/P6P/8 b - -",
    "r2q3r/1p1bbQ2/4p1Bk/3pP3/1n1P1P1p/pP6/Pn4PP/R1B1R1K1 w - -",
};

// The bench searches to this depth unless a depth up to BENCH_DEPTH_KEPT was
// set on the command line; each search ends after BENCH_MOVE_SECONDS at most.
constexpr int BENCH_DEPTH = 17;
constexpr int BENCH_DEPTH_KEPT = 40;
constexpr float BENCH_MOVE_SECONDS = 99;

void run_bench(int count, bool main_thread_search) {
  SearchControl& sc = engine.search.search_control;
  engine.shell_state.noise = NOISE_NEVER;
  GoLimits limits = search_limits_in_force(engine.search);
  limits.level_time = BENCH_MOVE_SECONDS;
  // A depth limit of 12 or 40 stays as it is, while 41 or more is taken as not set and becomes 17.
  if (limits.depth_limit > BENCH_DEPTH_KEPT) limits.depth_limit = BENCH_DEPTH;
  // The calling-thread search gets no limits argument, so the changed copy has to be put in force
  // here; run_tool_search is handed the same copy.
  search_take_limits(engine.search, limits);
  print_linef("%s running benchmark using %d threads", ENGINE_NAME, int(sc.threads));
  // Counted exactly: a float total would round the sum of twenty searches.
  uint64_t total_nodes = 0;
  // Starting above zero keeps the rate below from dividing by zero when count is 0 and nothing is
  // searched.
  float total_time = 0.01f;
  for (int i = 0; i < count && i < BENCH_POSITIONS; i++) {
    set_from_fen(&engine.search.game_td->pos, bench_fens[i]);
    // The position is replaced directly, so the history length and last move of the previous game
    // must be reset with it.
    engine.search.game_td->hist_len = 0;
    engine.search.game_td->last_move = 0;
    if (sc.use_hash && sc.hash_mb > 0) tt_clear(engine.search, &engine.tt);
    forget_game(engine.search);
    if (main_thread_search) {
      prepare_search();
      report_root_eval();
      // This path sets the searching state itself, before the search starts; with threads at 0 no
      // search follows.
      sc.state.store(STATE_TOOL_SEARCH, std::memory_order_relaxed);
      if (sc.threads >= 1) search_in_calling_thread(engine.search);
    } else {
      run_tool_search(limits, TOOL_WAIT_SLEEP | TOOL_WAIT_COMMANDS);
    }
    sc.state.store(STATE_IDLE, std::memory_order_relaxed);
    clock_update(engine.search);
    float elapsed = sc.elapsed.load(std::memory_order_relaxed);
    total_nodes += sc.totals[TOTAL_NODES];
    total_time += elapsed;
    print_linef("pos %2d: %6.2f seconds", i, elapsed);
    // Tested after the sums, so a search stopped by quit still counts in the totals.
    if (engine.shell_state.quit) break;
  }
  print_linef("total time= %0.2f seconds, nodes= %llu, nps= %.0f", total_time,
              static_cast<unsigned long long>(total_nodes), double(total_nodes) / total_time);
  engine.shell_state.quit = 1;
}

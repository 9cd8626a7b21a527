// Searches on real threads: the detached master, its helpers, "stop" and the
// blocks left behind. Run under ThreadSanitizer for the races.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "shell/engine.h"
#include "shell/snapshot.h"
#include "board/movegen.h"
#include "search/picker.h"
#include "search/best_thread.h"
#include "search/root.h"
#include "search_fixture.h"
#include "platform/platform.h"

namespace {

bool legal_in_game(Move m) {
  Position* pos = &engine.search.game_td->pos;
  return m && is_pseudo_legal(pos, m);
}

// Starts a search of `fen` as the supervisor loop would and waits for its end.
void run_threaded(const char* fen, int threads, int depth, int stop_after_ms, uint64_t node_limit = 0,
                  bool clear_table = true) {
  prepare_search_globals();
  SearchControl& sc = engine.search.search_control;
  sc.node_limit = node_limit;
  sc.threads = uint8_t(threads);
  set_from_fen(&engine.search.game_td->pos, fen);
  sc.depth_limit = int8_t(depth);
  if (clear_table) {
    tt_clear(engine.search, &engine.tt);
    forget_game(engine.search);
  }
  prepare_search();
  ASSERT_EQ(start_search(engine.search, STATE_SEARCHING), 0);
  double start = monotonic_seconds();
  bool overdue = false;
  while (!(sc.state.load() & STATE_FINISHED)) {
    double t = monotonic_seconds() - start;
    if (stop_after_ms >= 0 && t > stop_after_ms / 1000.0) sc.stop.store(1);
    if (t > 30) {
      overdue = true;
      sc.stop.store(1);
    }
    time_check(engine.search);
    sleep_ms(1);
  }
  sc.state.store(STATE_IDLE);
  sc.node_limit = 0;
  EXPECT_FALSE(overdue) << "search did not end by itself";
}

TEST(SearchThreads, EachThreadCountFinishesWithALegalMove) {
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  for (int threads : {1, 2, 4, 8}) {
    run_threaded(fen, threads, 7, -1);
    EXPECT_TRUE(legal_in_game(engine.search.search_control.pv[1])) << threads;
    EXPECT_EQ(engine.search.search_control.result_depth, 7) << threads;
    EXPECT_GT(engine.search.search_control.totals[TOTAL_NODES], 0u);
    // Every thread's block stays for the next search; none beyond the count.
    for (int i = 0; i < MAX_THREADS; i++)
      EXPECT_EQ(engine.search.thread_blocks[i] != nullptr, i < threads) << threads << " " << i;
  }
  engine.search.search_control.threads = 1;
}

// The threads wait between searches: many short ones in a row, with the
// thread count going up and down, each end with a result; the blocks kept are
// those of the threads of the last search, and their node counts are this
// search's only.
TEST(SearchThreads, ThreadsServeSearchAfterSearch) {
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  for (int round = 0; round < 40; round++) {
    int threads = 1 + round % 4 * 2;  // 1, 3, 5, 7
    run_threaded(fen, threads, 3, -1);
    ASSERT_TRUE(legal_in_game(engine.search.search_control.pv[1])) << round;
    ASSERT_EQ(engine.search.search_control.result_depth, 3) << round;
    uint64_t nodes = 0;
    for (int i = 0; i < MAX_THREADS; i++) {
      ASSERT_EQ(engine.search.thread_blocks[i] != nullptr, i < threads) << round << " " << i;
      if (engine.search.thread_blocks[i]) nodes += engine.search.thread_blocks[i]->nodes;
    }
    ASSERT_EQ(engine.search.search_control.totals[TOTAL_NODES], nodes) << round;
  }
  engine.search.search_control.threads = 1;
}

// A search on a nearly empty clock runs the master alone; the helpers' kept
// blocks must not bring their last search's nodes or depths into it.
TEST(SearchThreads, KeptHelperBlocksStayOutOfAMasterOnlySearch) {
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  // Deep enough that the last helper searches too, even on a loaded machine.
  run_threaded(fen, 4, 11, -1);
  ASSERT_GT(engine.search.thread_blocks[3]->nodes, 0u);
  prepare_search_globals();
  SearchControl& sc = engine.search.search_control;
  sc.threads = 4;
  sc.level_moves = 0;
  sc.moves_to_go = 0;
  sc.increment = 0;
  sc.clock[0] = sc.clock[1] = 0.01f;
  set_from_fen(&engine.search.game_td->pos, fen);
  prepare_search();
  ASSERT_TRUE(clock_nearly_empty(engine.search, 0));
  ASSERT_EQ(start_search(engine.search, STATE_SEARCHING), 0);
  double start = monotonic_seconds();
  while (!(sc.state.load() & STATE_FINISHED)) {
    if (monotonic_seconds() - start > 10) sc.stop.store(1);
    time_check(engine.search);
    sleep_ms(1);
  }
  sc.state.store(STATE_IDLE);
  EXPECT_TRUE(legal_in_game(sc.pv[1]));
  for (int i = 1; i < 4; i++) {
    ASSERT_NE(engine.search.thread_blocks[i], nullptr) << i;
    EXPECT_EQ(engine.search.thread_blocks[i]->nodes, 0u) << i;
    EXPECT_EQ(engine.search.thread_blocks[i]->completed_depth, 0) << i;
  }
  EXPECT_EQ(sc.totals[TOTAL_NODES], engine.search.thread_blocks[0]->nodes);
  sc.threads = 1;
}

TEST(SearchThreads, StopEndsAnUnlimitedSearchAndKeepsThePublishedResult) {
  for (int threads : {1, 4}) {
    double start = monotonic_seconds();
    run_threaded("2r1q2k/7p/p1np1P1P/8/1pP2R2/8/PP1Q4/R1KN2r1 b - -", threads, 66, 200);
    EXPECT_LT(monotonic_seconds() - start, 5.0);
    EXPECT_TRUE(legal_in_game(engine.search.search_control.pv[1])) << threads;
    EXPECT_GE(engine.search.search_control.result_depth, 1);
  }
  engine.search.search_control.threads = 1;
}

TEST(SearchThreads, NodeBudgetStopsAfterTheSecondIteration) {
  run_threaded(START_FEN, 1, 66, -1, 5000);
  EXPECT_LE(engine.search.search_control.totals[TOTAL_NODES], 5001u);
  EXPECT_GE(engine.search.search_control.result_depth, 2);
}

// The supervisor thread can be starved on a loaded machine; a timed search
// must still end on its own clock. Nothing here runs the time check.
TEST(SearchThreads, TimedSearchStopsWithoutTheSupervisor) {
  for (int threads : {1, 4}) {
    prepare_search_globals();
    SearchControl& sc = engine.search.search_control;
    sc.threads = uint8_t(threads);
    sc.level_moves = 1;
    sc.level_time = 0.2f;
    set_from_fen(&engine.search.game_td->pos, START_FEN);
    tt_clear(engine.search, &engine.tt);
    prepare_search();
    ASSERT_EQ(start_search(engine.search, STATE_SEARCHING), 0);
    double start = monotonic_seconds();
    bool overdue = false;
    while (!(sc.state.load() & STATE_FINISHED)) {
      if (monotonic_seconds() - start > 10) {
        overdue = true;
        sc.stop.store(1);
      }
      sleep_ms(1);
    }
    sc.state.store(STATE_IDLE);
    EXPECT_FALSE(overdue) << threads << " threads: the search ran past its time";
    EXPECT_GE(sc.elapsed.load(), 0.2f) << threads;
    EXPECT_TRUE(legal_in_game(sc.pv[1])) << threads;
  }
  engine.search.search_control.threads = 1;
}

// Helpers carry their history into the next search of the same game; the
// main thread, and every thread after the table is cleared (a new game),
// start from the initial tables. A depth-0 search resets and then searches
// nothing, so what the tables hold after it is what the reset left.
TEST(SearchThreads, HelpersKeepTheirHistoryUntilTheGameIsForgotten) {
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  auto history_in = [](const ThreadData* td) {
    std::vector<int16_t> h(sizeof td->history / sizeof(int16_t));
    std::memcpy(h.data(), td->history, sizeof td->history);
    return h;
  };
  auto history_of = [&](int i) { return history_in(engine.search.thread_blocks[i]); };
  run_threaded(fen, 4, 8, -1);
  ThreadData* fresh = alloc_thread_data(0, &engine.search);
  ASSERT_NE(fresh, nullptr);
  reset_ordering(fresh);
  std::vector<int16_t> initial = history_in(fresh);
  free_thread_data(fresh);
  std::vector<int16_t> learned = history_of(2);
  ASSERT_NE(learned, initial) << "the helper's search left its history as it started";

  run_threaded(fen, 4, 0, -1, 0, false);
  EXPECT_EQ(history_of(2), learned) << "a helper lost its history between two searches of one game";
  EXPECT_EQ(history_of(0), initial) << "the main thread kept its history";

  forget_game(engine.search);
  run_threaded(fen, 4, 0, -1, 0, false);
  EXPECT_EQ(history_of(2), initial) << "a new game left a helper's history in place";
  engine.search.search_control.threads = 1;
}

// The skip pattern: the first two helpers split the depths between them, the
// next four skip runs of two at four shifts, and the pattern repeats after 20.
TEST(SearchThreads, HelpersSpreadOverDepths) {
  struct Case {
    int helper;
    const char* skipped;  // depths 1..8, 'x' where the helper skips
  };
  const Case cases[] = {{1, "x.x.x.x."}, {2, ".x.x.x.x"}, {3, ".xx..xx."}, {4, "xx..xx.."},
                        {5, "x..xx..x"}, {6, "..xx..xx"}, {7, "..xxx..."}, {21, "x.x.x.x."}};
  for (const Case& c : cases)
    for (int d = 1; d <= 8; d++)
      EXPECT_EQ(helper_skips_depth(c.helper, d), c.skipped[d - 1] == 'x') << "helper " << c.helper << " depth " << d;
  // However many helpers, every depth is searched by some helper.
  for (int d = 1; d < 64; d++) EXPECT_TRUE(!helper_skips_depth(1, d) || !helper_skips_depth(2, d)) << d;
}

// A helper's finished iteration replaces the main thread's result only when
// it is deeper and scores higher; a fake second move stands for any other
// root move.
struct DeeperCase {
  const char* name;
  int threads;
  int multipv;
  // The main thread's result, then per helper its finished depth, score and
  // move (1 or 2).
  int main_depth, main_score;
  int depth[3], score[3], move[3];
  int expected_move;  // 1 or 2
  int expected_depth;
};

TEST(SearchThreads, ADeeperHigherHelperGivesTheResult) {
  const DeeperCase cases[] = {
      {"deeper and higher", 4, 1, 12, 20, {13, 0, 0}, {40, 0, 0}, {2, 1, 1}, 2, 13},
      {"deeper but lower", 4, 1, 12, 20, {14, 14, 0}, {10, 20, 0}, {2, 2, 1}, 1, 12},
      {"higher but not deeper", 4, 1, 12, 20, {12, 11, 0}, {90, 90, 0}, {2, 2, 1}, 1, 12},
      {"the next must beat the one before", 4, 1, 12, 20, {14, 13, 15}, {50, 60, 40}, {2, 1, 1}, 2, 14},
      {"a chain of better ones", 4, 1, 12, 20, {13, 14, 0}, {30, 50, 0}, {1, 2, 1}, 2, 14},
      {"a mate against us stays", 4, 1, 12, -MATE_SCORE + 8, {14, 0, 0}, {50, 0, 0}, {2, 1, 1}, 1, 12},
      {"one thread keeps its own", 1, 1, 12, 20, {14, 0, 0}, {50, 0, 0}, {2, 1, 1}, 1, 12},
      {"several lines keep the main thread's", 4, 2, 12, 20, {14, 0, 0}, {50, 0, 0}, {2, 1, 1}, 1, 12},
  };
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  run_threaded(fen, 4, 3, -1);
  SearchControl& sc = engine.search.search_control;
  const Move moves[3] = {MOVE_NONE, sc.pv[1], Move(sc.pv[1] ^ 1)};
  for (const DeeperCase& c : cases) {
    for (int i = 1; i < 4; i++) {
      ThreadData* td = engine.search.thread_blocks[i];
      ASSERT_NE(td, nullptr);
      td->finished_depth = uint8_t(c.depth[i - 1]);
      td->finished_score = int16_t(c.score[i - 1]);
      std::memset(td->finished_pv, 0, sizeof td->finished_pv);
      td->finished_pv[1] = moves[c.move[i - 1]];
    }
    sc.multipv = uint8_t(c.multipv);
    sc.result_depth = int8_t(c.main_depth);
    sc.score = int16_t(c.main_score);
    std::memset(sc.pv, 0, sizeof sc.pv);
    sc.pv[1] = moves[1];
    adopt_deeper_helper_result(engine.search, c.threads);
    EXPECT_EQ(sc.pv[1], moves[c.expected_move]) << c.name;
    EXPECT_EQ(sc.result_depth, c.expected_depth) << c.name;
  }
}

// A helper's finished line belongs to this search: legal, no deeper than the
// limit, nothing left from the search before. A helper that starts late may
// finish no iteration at all before the main thread ends the search.
TEST(SearchThreads, HelpersKeepTheirLastFinishedIteration) {
  const char* fen = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";
  run_threaded(fen, 4, 12, -1);
  int finished = 0;
  for (int i = 1; i < 4; i++) {
    ThreadData* td = engine.search.thread_blocks[i];
    ASSERT_NE(td, nullptr);
    EXPECT_LE(td->finished_depth, 12) << "helper " << i;
    if (td->finished_depth > 0) {
      finished++;
      EXPECT_TRUE(legal_in_game(td->finished_pv[1])) << "helper " << i;
    }
    // What the next search must not see.
    td->finished_depth = 40;
  }
  EXPECT_GE(finished, 1);
  // At depth 0 helpers leave the search before their first iteration.
  run_threaded(fen, 4, 0, -1);
  for (int i = 1; i < 4; i++) EXPECT_EQ(engine.search.thread_blocks[i]->finished_depth, 0) << "helper " << i;
}

}  // namespace

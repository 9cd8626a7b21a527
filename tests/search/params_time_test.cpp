// Pruning parameters from the settings, the time budget and the time check.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "shell/snapshot.h"
#include "search/search_params.h"
#include "shell/pruning_tables.h"
#include "search/shared_access.h"
#include "search_fixture.h"
#include "platform/platform.h"
#include "shell/engine.h"

namespace {

TEST(SearchParams, DefaultsSelectivityOffAndBoundedDepths) {
  prepare_search_globals();
  apply_settings();
  const SearchParams& p = engine.search.search_params;
  EXPECT_EQ(p.bp_margin, 15);
  EXPECT_EQ(p.fp_margin[2], 250);
  EXPECT_EQ(p.sep_margin[3], 225);
  EXPECT_EQ(p.lmp_count[3], 9);
  EXPECT_FLOAT_EQ(p.lmr_table[2][5], 0.0f);
  EXPECT_NEAR(p.lmr_table[10][10], std::log(10.0) * std::log(10.0) * 0.44 - 0.5, 1e-5);
  EXPECT_FLOAT_EQ(p.lmr_table[31][31], 3.0f);  // capped

  engine.settings.selectivity = 50;
  apply_settings();
  EXPECT_EQ(p.bp_margin, 40);
  EXPECT_NEAR(p.lmr_table[10][10], (std::log(10.0) * std::log(10.0) * 0.44 - 0.5) * 0.5, 1e-5);

  engine.settings.selectivity = 0;
  apply_settings();
  EXPECT_EQ(p.nmp_depth, 100);
  EXPECT_EQ(p.lmr_depth, 100);
  EXPECT_EQ(p.lmp_depth, 0);
  EXPECT_EQ(p.sep_depth, 0);
  EXPECT_EQ(p.fp_depth, 0);
  EXPECT_EQ(p.bp_margin, 5000);

  // Depth settings beyond the margin tables are held at their last entry.
  engine.settings.selectivity = 100;
  engine.settings.fp_depth = 40;
  engine.settings.sep_depth = 12;
  engine.settings.lmp_depth = 99;
  apply_settings();
  EXPECT_EQ(p.fp_depth, 11);
  EXPECT_EQ(p.sep_depth, 11);
  EXPECT_EQ(p.lmp_depth, 11);
}

TEST(SearchParams, PrintedTables) {
  prepare_search_globals();
  testing::internal::CaptureStdout();
  print_search_params();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("BP_margin= 15\nFP_depth= 3, margins= 125 250 375\nSEP_depth= 3, margins= 75 150 225\n"
                      "NMP_depth= 3\nLMP_depth= 6, count= 3 6 9 12 15 18\nLMR_depth= 3\nLMR table:\n",
                      0),
            0u)
      << out;
  // Row 10 of the first table, rounded half away from zero; the second table adds 1.2.
  EXPECT_NE(out.find("\n10  0 0 0 1 1 1 1 1 2 2 "), std::string::npos) << out;
  EXPECT_NE(out.find("\n10  0 1 1 2 2 2 "), std::string::npos) << out;
  int lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 7 + 31 + 31);  // under UCI without the blank lines between the tables

  // Printing derives its own copy: a running search keeps the tables it started with.
  apply_settings();
  engine.settings.selectivity = 0;
  testing::internal::CaptureStdout();
  print_search_params();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("BP_margin= 5000\nFP_depth= 0, margins=\n", 0), 0u) << out;
  EXPECT_EQ(engine.search.search_params.bp_margin, 15);
  EXPECT_EQ(engine.search.search_params.lmr_depth, 3);
  EXPECT_FLOAT_EQ(engine.search.search_params.lmr_table[31][31], 3.0f);
  engine.settings.selectivity = 100;
}

struct Budget {
  float clock, increment;
  int moves_made, level_moves, moves_to_go, ponder, uci_elo;
  float expected;
};

TEST(TimeBudget, Cases) {
  const Budget cases[] = {
      {60, 0, 20, 0, 0, 0, 3000, 2.5f},                       // 23 moves to go
      {60, 1, 0, 0, 0, 0, 3000, 60.0f / 33 + 60.0f / 62},     // 32 to go at the start
      {1, 0, 0, 40, 1, 0, 3000, 0.4f},                        // capped at 0.65 k - 5 overhead
      {1, 2, 40, 0, 0, 0, 3000, 1.0f / 24 + 2.0f / 5},        // the increment lifts the cap
      {0.2f, 5, 40, 0, 0, 0, 3000, 0.1f},                     // but never past the clock less the lag
      {0.3f, 1, 40, 0, 0, 0, 3000, 0.3f / 24 + 0.3f / 2.3f},  // a low clock still budgets the increment
      {0.1f, 0, 40, 0, 0, 0, 3000, 0.002f},                   // floor
      {60, 0, 20, 0, 0, 1, 3000, 2.5f * 1.3f},                // pondering
      {60, 0, 20, 0, 0, 0, 2000, 2.5f * 0.85f},               // below 2400
      {50, 0, 10, 40, 9, 0, 3000, 5.0f},                      // UCI movestogo 9
  };
  for (const Budget& c : cases) {
    prepare_search_globals();
    SearchControl& sc = engine.search.search_control;
    set_from_fen(&engine.search.game_td->pos, START_FEN);
    engine.search.game_td->hist_len = int16_t(c.moves_made);
    sc.level_moves = uint8_t(c.level_moves);
    sc.moves_to_go = int16_t(c.moves_to_go);
    sc.clock[0] = sc.clock[1] = c.clock;
    sc.increment = c.increment;
    engine.settings.ponder = int16_t(c.ponder);
    sc.calib_elo = float(c.uci_elo);
    prepare_search();
    EXPECT_NEAR(sc.target_time, c.expected, 1e-3) << c.clock << " " << c.moves_made;
    engine.search.game_td->hist_len = 0;
  }
  prepare_search_globals();
  engine.search.search_control.level_time = 2;
  prepare_search();
  EXPECT_FLOAT_EQ(engine.search.search_control.target_time, 2.0f);
}

TEST(StrengthLimit, BisectionFindsTheNodeRate) {
  EXPECT_NEAR(nps_for_elo(2000), 560, 5);
  float x = nps_for_elo(3000);
  EXPECT_NEAR(150 * std::log(x) + 1050, 3000, 0.5);
  // Out of reach: the bounded search ends at the bound instead of looping.
  EXPECT_GT(nps_for_elo(9000), 9.9e6f);
  EXPECT_LT(nps_for_elo(100), 10.1f);
}

// The time check on a search that is pretend-running: no threads, just the fields.
struct FakeSearch {
  FakeSearch(int depth, float elapsed_target) {
    prepare_search_globals();
    SearchControl& sc = engine.search.search_control;
    set_from_fen(&engine.search.game_td->pos, START_FEN);
    if (!engine.search.thread_blocks[0]) init_thread_data(engine.search, 0);
    sc.level_moves = 0;
    sc.clock[0] = sc.clock[1] = 30;
    sc.increment = 0;
    prepare_search();
    sc.target_time = elapsed_target;
    sc.main_depth = int8_t(depth);
    sc.result_depth = int8_t(depth - 1);
    sc.last_depth = int8_t(depth - 1);  // the iterations before this one are complete
    sc.score = 0;
    for (auto& s : sc.score_by_depth) s = 0;
    sc.best_change_depth = int8_t(depth - 4);  // settled: no extra for instability
    engine.search.thread_blocks[0]->asp_state = 0;
    sc.state.store(STATE_SEARCHING);
    sleep_ms(25);  // past the first 15 ms and the spent budgets below
  }
  ~FakeSearch() {
    engine.search.search_control.state.store(STATE_IDLE);
    engine.search.search_control.stop.store(0);
    engine.search.search_control.single_reply = 0;
  }
};

TEST(TimeCheck, StopsOnBudgetSingleReplyAndEmptyClock) {
  {
    FakeSearch f(8, 100);  // budget far away
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 0);
    engine.search.search_control.single_reply = 1;  // one legal move: done after depth 5
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 1);
  }
  {
    FakeSearch f(8, 0.02f);  // budget spent
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 1);
  }
  {
    FakeSearch f(8, 100);
    engine.search.search_control.clock[0] = 0.1f;  // under five times the overhead margin
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 1);
  }
  {
    FakeSearch f(1, 0.02f);  // the first iteration always completes
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 0);
  }
  {
    FakeSearch f(1, 100);
    engine.search.search_control.clock[0] = 0.001f;  // even on an empty clock
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 0);
    engine.search.search_control.last_depth = 1;
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 1);
  }
  {
    FakeSearch f(8, 0.02f);  // a ponder search is never stopped by time
    engine.search.search_control.state.store(STATE_PONDERING);
    time_check(engine.search);
    EXPECT_EQ(engine.search.search_control.stop.load(), 0);
  }
}

TEST(TimeCheck, FailingLowBuysAQuarterOfTheRest) {
  FakeSearch f(8, 0.02f);
  // Budget spent, but the main line is failing low: 0.25 of ~30 s more.
  engine.search.thread_blocks[0]->asp_state = 1;
  engine.search.search_control.target_time = 0.02f;
  time_check(engine.search);
  EXPECT_EQ(engine.search.search_control.stop.load(), 0);
  engine.search.thread_blocks[0]->asp_state = 0;
  time_check(engine.search);
  EXPECT_EQ(engine.search.search_control.stop.load(), 1);
}

}  // namespace

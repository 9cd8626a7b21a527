// A search runs with the settings taken when it was set up: options a GUI
// changes afterwards reach the next search, never the running one.
#include <gtest/gtest.h>
#include <string>
#include "shell/engine.h"
#include "search/records.h"
#include "search/search_fixture.h"
#include "search/search_params.h"
#include "search/threads.h"
#include "shell/snapshot.h"

namespace {

TEST(SearchSnapshot, OptionsChangedAfterTheSetUpDoNotReachTheSearch) {
  prepare_search_globals();
  engine.settings.multipv = 1;
  engine.settings.contempt = 10;
  engine.settings.selectivity = 100;
  engine.shell_state.noise = NOISE_NEVER;
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  engine.search.search_control.depth_limit = 4;
  tt_clear(engine.search, &engine.tt);
  prepare_search();

  // The GUI changes its options while the search would be running.
  engine.settings.multipv = 4;
  engine.settings.contempt = -50;
  engine.settings.selectivity = 0;
  engine.shell_state.noise = 0;
  engine.shell_state.nn_mode = 1;

  testing::internal::CaptureStdout();
  engine.search.search_control.state.store(STATE_TOOL_SEARCH);
  search_in_calling_thread(engine.search);
  engine.search.search_control.state.store(STATE_IDLE);
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(engine.search.search_control.multipv, 1);
  EXPECT_EQ(engine.search.search_params.bp_margin, 15) << "the tables of Selectivity 100";
  ASSERT_NE(engine.search.thread_blocks[0], nullptr);
  EXPECT_EQ(engine.search.thread_blocks[0]->eval_options.contempt, 10);
  EXPECT_EQ(engine.search.thread_blocks[0]->eval_options.mode, EVAL_HCE);
  EXPECT_EQ(out.find("info"), std::string::npos) << "the search was set up silent: " << out;
  EXPECT_NE(engine.search.search_control.pv[1], 0);

  // The next set-up takes the new values.
  prepare_search();
  EXPECT_EQ(engine.search.search_control.multipv, 4);
  EXPECT_EQ(engine.search.search_snapshot.contempt, -50);
  EXPECT_EQ(engine.search.search_snapshot.eval_mode, EVAL_NN);
  engine.shell_state.nn_mode = 0;
  engine.shell_state.noise = NOISE_NEVER;
  engine.settings = engine.default_settings;
}

// Helpers jitter their root order from a seed drawn per search from the
// engine's own generator: fresh each search, and repeatable from its seed.
TEST(SearchSnapshot, EachSearchDrawsItsHelperSeedFromTheEngine) {
  prepare_search_globals();
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  seed_random(engine.random, 12345);
  uint32_t first[3];
  for (uint32_t& s : first) {
    prepare_search();
    s = engine.search.search_snapshot.seed;
  }
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  seed_random(engine.random, 12345);
  for (uint32_t s : first) {
    prepare_search();
    EXPECT_EQ(engine.search.search_snapshot.seed, s);
  }
}

}  // namespace

// Search contexts own what a search changes: one context's search leaves
// another's record and blocks alone, and a context that goes away takes its
// running threads with it. Run under ThreadSanitizer for the races.
#include <gtest/gtest.h>
#include <memory>
#include "board/movegen.h"
#include "search/search_context.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "search_fixture.h"
#include "platform/platform.h"

namespace {

const char* const MIDDLE_GAME = "r1bqkb1r/pp1ppppp/2n2n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq -";

// A second engine's search: its own context and table, the shell's settings
// and the engine's networks, set up as the shell sets up a search.
struct OtherSearch {
  TranspositionTable tt;
  std::unique_ptr<SearchContext> ctx = std::make_unique<SearchContext>();

  OtherSearch(const char* fen, int threads, int depth) {
    prepare_search_globals();
    SearchContext& c = *ctx;
    static_cast<SearchLimits&>(c.search_control) = engine.search.search_control;
    c.search_control.threads = uint8_t(threads);
    c.search_control.depth_limit = int8_t(depth);
    c.search_control.hash_mb = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tt_alloc(c, &tt), 1);
    testing::internal::GetCapturedStdout();
    c.game_td = alloc_thread_data(GAME_THREAD_INDEX, &c);
    c.game_td->tt = &tt;
    c.game_td->eval_state = &engine.eval;
    set_from_fen(&c.game_td->pos, fen);
    c.search_snapshot = current_snapshot();
    search_setup(c);
  }
  ~OtherSearch() {
    ctx.reset();  // its threads stop before the table goes
    tt_free(&tt);
  }
};

TEST(SearchContext, ASearchInOneContextLeavesAnotherUntouched) {
  const SearchControl& mine = engine.search.search_control;
  ASSERT_EQ(mine.totals[TOTAL_NODES], 0u);
  {
    OtherSearch other(MIDDLE_GAME, 2, 6);
    SearchControl& sc = other.ctx->search_control;
    ASSERT_EQ(start_search(*other.ctx, STATE_SEARCHING), 0);
    double start = monotonic_seconds();
    while (!(sc.state.load() & STATE_FINISHED) && monotonic_seconds() - start < 30) sleep_ms(1);
    ASSERT_TRUE(sc.state.load() & STATE_FINISHED);
    EXPECT_EQ(sc.result_depth, 6);
    EXPECT_GT(sc.totals[TOTAL_NODES], 0u);
    EXPECT_TRUE(is_pseudo_legal(&other.ctx->game_td->pos, sc.pv[1]));
    EXPECT_NE(other.ctx->thread_blocks[1], nullptr);
  }
  EXPECT_EQ(mine.totals[TOTAL_NODES], 0u);
  EXPECT_EQ(mine.result_depth, 0);
  EXPECT_EQ(mine.pv[1], 0);
  for (ThreadData* td : engine.search.thread_blocks) EXPECT_EQ(td, nullptr);
  EXPECT_EQ(engine.search.game_td->tt, &engine.tt);
  EXPECT_EQ(engine.tt.entries, uint32_t(TEST_HASH_MB) * 65536);
}

// A context destroyed in the middle of a long search stops it and joins its
// threads; a helper left running would read the freed blocks.
TEST(SearchContext, DestroyingAContextEndsItsRunningSearch) {
  for (int threads : {1, 4}) {
    double start = monotonic_seconds();
    {
      OtherSearch other(MIDDLE_GAME, threads, MAX_SEARCH_DEPTH);
      SearchControl& sc = other.ctx->search_control;
      sc.level_time = 1000;
      ASSERT_EQ(start_search(*other.ctx, STATE_SEARCHING), 0);
      while (sc.main_depth.load() < 3 && monotonic_seconds() - start < 30) sleep_ms(1);
      EXPECT_FALSE(sc.state.load() & STATE_FINISHED) << threads;
    }
    EXPECT_LT(monotonic_seconds() - start, 30.0) << threads;
  }
}

}  // namespace

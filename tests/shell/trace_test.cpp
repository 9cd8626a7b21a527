// The search trace file: only plies up to the trace level, one branch per line.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "board/makemove.h"
#include "board/position.h"
#include "engine_process.h"
#include "temp_dir.h"
#include "search/records.h"
#include "shell/trace.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

TEST(Trace, WritesOnlyPliesUpToTheLevelAsAnIndentedOutline) {
  prepare_shell_globals();
  ScopedTempDir dir;

  ThreadData* td = alloc_thread_data(0);  // a search thread's block
  ASSERT_NE(td, nullptr);
  set_from_fen(&td->pos, START_FEN);
  td->iter_depth = 1;
  set_trace_level(2);
  EXPECT_EQ(trace_hook, &trace_move);
  auto play = [&](int ply, int depth, Move m) {
    td->ply = int16_t(ply);
    td->plies[ply].depth = int16_t(depth);
    trace_move(&td->pos, m);
  };
  play(1, 3, make_move_word(12, 28));  // e2e4
  play(2, 2, make_move_word(52, 36));  // e7e5
  play(3, 1, make_move_word(6, 21));   // deeper than the level: left out
  play(2, 2, make_move_word(51, 35));  // a sibling starts a new, indented line
  td->iter_depth = 2;
  play(1, 4, MOVE_NONE);
  set_trace_level(0);
  EXPECT_EQ(trace_hook, nullptr);
  game_make_move(&engine.search.game_td->pos, make_move_word(12, 28));  // game moves are never traced
  free_thread_data(td);
  close_trace();

  std::ifstream in("trace.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "\n\nSEARCH DEPTH= 1\n( 3)e2e4 ( 2)e7e5 \n         ( 2)d7d5 "
            "\n\nSEARCH DEPTH= 2\n\n( 4)null ");
}

}  // namespace

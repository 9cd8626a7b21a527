// "go" read into a limits value that the search takes whole at its set-up,
// and results that reach the command loop while it waits on input.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/notation.h"
#include "engine_process.h"
#include "hce_session.h"
#include "search/records.h"
#include "search/time_control.h"
#include "shell/requests.h"
#include "shell/uci.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

TEST(GoRequest, EveryLimitIsReadIntoTheValue) {
  prepare_shell_globals();
  GoLimits in_force = search_limits_in_force(engine.search);
  in_force.level_time = 5;
  struct Case {
    const char* fen;
    float increment;          // the side to move's
    const char* searchmoves;  // the legal ones of the list
  };
  const Case cases[] = {{START_FEN, 0.01f, "a2a3 e2e4"},
                        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", 0.02f, "a7a6"}};
  for (const Case& c : cases) {
    set_from_fen(&engine.search.game_td->pos, c.fen);
    SCOPED_TRACE(c.fen);
    GoCommand go = parse_go(
        "wtime 1000 btime 2000 winc 10 binc 20 movestogo 5 depth 7 nodes 1000 searchmoves a7a6 "
        "a2a3 e2e4 nonsense ponder",
        in_force, &engine.search.game_td->pos);
    const GoLimits& l = go.limits;
    EXPECT_FLOAT_EQ(l.clock[0], 1.0f);
    EXPECT_FLOAT_EQ(l.clock[1], 2.0f);
    EXPECT_FLOAT_EQ(l.increment, c.increment);
    EXPECT_EQ(l.moves_to_go, 5);
    // Depth and nodes come after movestogo and make the search one of fixed size.
    EXPECT_EQ(l.level_moves, LEVEL_PER_MOVE);
    EXPECT_EQ(l.depth_limit, 7);
    EXPECT_GE(l.node_limit, 961u);
    EXPECT_LE(l.node_limit, 1040u);
    // Only the legal moves of the side to move; the list ends at "ponder".
    std::string moves;
    for (int i = 0; i < l.searchmoves_count; ++i) {
      char text[MOVE_TEXT_SIZE];
      move_to_text(l.searchmoves[i], text, MOVE_TEXT_UCI);
      if (i) moves += ' ';
      moves += text;
    }
    EXPECT_EQ(moves, c.searchmoves);
    EXPECT_TRUE(go.ponder);
    EXPECT_FALSE(go.infinite);
  }
}

TEST(GoRequest, TheSearchTakesTheLimitsOnlyAtItsSetUp) {
  prepare_shell_globals();
  engine.search.search_control.depth_limit = MAX_SEARCH_DEPTH;
  engine.search.search_control.searchmoves_count = 0;
  uci_go("depth 3 searchmoves e2e4");
  EXPECT_EQ(engine.search.search_control.state.load(), STATE_GO_REQUESTED);
  // Requested, not yet set up: the running state is untouched.
  EXPECT_EQ(engine.search.search_control.depth_limit, MAX_SEARCH_DEPTH);
  EXPECT_EQ(engine.search.search_control.searchmoves_count, 0);
  EXPECT_EQ(engine.search_request.limits.depth_limit, 3);
  EXPECT_EQ(engine.search_request.limits.searchmoves_count, 1);
  engine.search.search_control.state = STATE_IDLE;
}

TEST(GoRequest, ResultsArriveWhileTheLoopWaitsOnInput) {
  HceSession s;
  std::string line;
  // Each search ends by itself with the input open and quiet: only its end can wake the loop.
  for (int i = 0; i < 20; ++i) {
    s.engine.send(i % 2 ? "position startpos moves e2e4" : "position startpos");
    s.engine.send("go depth 2");
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &line)) << i;
    EXPECT_NE(line, "bestmove 0000");
  }
  // A finished "go infinite" is held with nothing to time; "stop" still answers at once.
  s.engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -");
  s.engine.send("go infinite");
  EXPECT_FALSE(s.engine.wait_for("bestmove", 500, &line)) << line;
  s.sync();
  s.engine.send("stop");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 2000, &line));
  EXPECT_EQ(line.substr(0, 13), "bestmove d1d8");
}

}  // namespace

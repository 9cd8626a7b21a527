// "position" and "go" driven in-process, checked on the game and the limits.
#include <gtest/gtest.h>
#include <string>
#include "board/makemove.h"
#include "board/position.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/requests.h"
#include "shell/uci.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

// Gives the game position as four FEN fields, without move counters. After e2e4 from the start the
// last field is a dash, not e3, so expected strings must not name that square.
std::string game_fen() {
  char fen[128];
  write_fen(&engine.search.game_td->pos, fen, 0);
  return fen;
}

// uci_position takes a writable buffer, so the text is passed by value and the handler works on
// this copy, never on a literal.
void position(std::string args) { uci_position(args.data()); }

TEST(UciPosition, PlaysLegalMovesAndStopsAtTheFirstIllegalOne) {
  prepare_shell_globals();
  position("startpos moves e2e4 e7e5");
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
  EXPECT_EQ(game_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");

  // Each command starts again from its own base position, so the count is 1 and not 3. The d7d5
  // after the bad move is not played, although it would be legal by itself.
  position("startpos moves e2e4 e7e8q d7d5");  // impossible promotion ends the list
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
  EXPECT_EQ(game_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
}

TEST(UciPosition, CastlingEnPassantAndPromotionAreRecognised) {
  prepare_shell_globals();
  // Both castlings are given as king moves of two squares; the rooks must arrive on f1 and d8, and
  // all castling rights must be gone.
  position("fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - moves e1g1 e8c8");
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
  EXPECT_EQ(game_fen(), "2kr3r/8/8/8/8/8/8/R4RK1 w - -");
  // The captured pawn stands on d5, not on the target square d6, so the fifth rank must come out
  // empty.
  position("fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 moves e5d6");
  EXPECT_EQ(game_fen(), "4k3/8/3P4/8/8/8/8/4K3 b - -");
  position("fen 4k3/1P6/8/8/8/8/8/4K3 w - - moves b7b8n");
  EXPECT_EQ(game_fen(), "1N2k3/8/8/8/8/8/8/4K3 b - -");
  position("fen 4k3/1P6/8/8/8/8/8/4K3 w - - moves b7b8");  // promotion needs its piece
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
}

TEST(UciPosition, RefusedFenKeepsThePreviousGame) {
  prepare_shell_globals();
  position("startpos moves d2d4");
  // The board is empty, so the FEN is refused. Its move list must be dropped as well: e2e4 played
  // on the kept game would change the position checked below.
  position("fen 8/8/8/8/8/8/8/8 w - - moves e2e4");
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
  EXPECT_EQ(game_fen(), "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -");
}

// Helpers keep their ordering tables for one game: a new game must end it
// even when there is no table to clear (Hash 0).
TEST(UciPosition, NewGameEndsTheGameEpochWithoutATable) {
  prepare_shell_globals();
  tt_free(&engine.tt);
  // Only a change of the epoch matters, not its value, so the old number is kept for comparison.
  uint32_t before = engine.search.search_control.game_epoch;
  uci_ucinewgame();
  EXPECT_NE(engine.search.search_control.game_epoch, before);
  tt_alloc(engine.search, &engine.tt);
}

TEST(UciPosition, CastlingRightsThatDoNotFitTheBoardAreDropped) {
  prepare_shell_globals();
  // There are no rooks to castle with. Once the rights are dropped, e1g1 is no legal king move,
  // and the list ends before its first move.
  position("fen 4k3/8/8/8/8/8/8/4K3 w KQkq - moves e1g1");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  EXPECT_EQ(game_fen(), "4k3/8/8/8/8/8/8/4K3 w - -");
}

TEST(UciPosition, LongMoveListsArePlayedInFull) {
  prepare_shell_globals();
  std::string args = "startpos moves";
  const char* cycle[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
  // 982 is 245 full knight cycles plus two plies, so the game ends with knights on f3 and f6 and
  // White to move. The same positions recur hundreds of times, and that must not end the list.
  for (int i = 0; i < 982; ++i) args += cycle[i % 4];
  position(args);
  EXPECT_EQ(game_plies(engine.search.game_td), 982);
  // The stored history is bounded while game_plies still counts the whole game, so the two numbers
  // may differ in a long game.
  EXPECT_LE(engine.search.game_td->hist_len, GAME_HIST_LIMIT);
  EXPECT_EQ(game_fen(), "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -");
}

TEST(UciPosition, ASearchStillRunningIsEndedFirst) {
  prepare_shell_globals();
  // A finished but unreported search: the wait returns at once.
  engine.search.search_control.state = STATE_SEARCHING | STATE_FINISHED;
  // The handler must bring the state back to idle and then still play the move; the two checks
  // below cover one half each.
  position("startpos moves e2e4");
  EXPECT_EQ(engine.search.search_control.state.load(), STATE_IDLE);
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
}

// The clocks are White's and Black's, in seconds. A negative number in a time field or in
// depth_limit means that the row does not check it; level_moves and state are checked in every
// row.
struct GoCase {
  const char* args;
  float clock0, clock1, increment, level_time;
  int level_moves, depth_limit;
  uint8_t state;
};

// Milliseconds become seconds, so movetime 2500 gives 2.5. A negative clock becomes 0, movestogo
// 20 gives level_moves 40, and depth 99 is held at 66.
TEST(UciGo, ConvertsLimitsToSeconds) {
  const GoCase cases[] = {
      {"wtime -500 btime 1000 winc 100 binc 200", 0.0f, 1.0f, 0.1f, -1, 0, -1, STATE_GO_REQUESTED},
      {"wtime 60000 btime 30000 movestogo 20", 60.0f, 30.0f, -1, -1, 40, 66, STATE_GO_REQUESTED},
      {"movetime 2500", -1, -1, 0.0f, 2.5f, 1, -1, STATE_GO_REQUESTED},
      {"depth 99", -1, -1, -1, 1e7f, 1, 66, STATE_GO_REQUESTED},
      {"depth 12", -1, -1, -1, 1e7f, 1, 12, STATE_GO_REQUESTED},
      {"infinite", -1, -1, 0.0f, 1e7f, 1, 66, STATE_GO_REQUESTED},
      {"ponder wtime 1000 btime 1000", 1.0f, 1.0f, -1, -1, 0, -1, STATE_PONDER_REQUESTED},
  };
  for (const GoCase& c : cases) {
    prepare_shell_globals();
    // No row expects -7, so an old value carried into a checked limit makes the test fail.
    engine.search.search_control.increment = -7;
    engine.search.search_control.level_time = -7;
    engine.search.search_control.depth_limit = -7;
    uci_go(c.args);
    SCOPED_TRACE(c.args);
    if (c.clock0 >= 0) {
      EXPECT_FLOAT_EQ(engine.search_request.limits.clock[0], c.clock0);
    }
    if (c.clock1 >= 0) {
      EXPECT_FLOAT_EQ(engine.search_request.limits.clock[1], c.clock1);
    }
    if (c.increment >= 0) {
      EXPECT_FLOAT_EQ(engine.search_request.limits.increment, c.increment);
    }
    if (c.level_time >= 0) {
      EXPECT_FLOAT_EQ(engine.search_request.limits.level_time, c.level_time);
    }
    EXPECT_EQ(engine.search_request.limits.level_moves, c.level_moves);
    if (c.depth_limit >= 0) {
      EXPECT_EQ(engine.search_request.limits.depth_limit, c.depth_limit);
    }
    EXPECT_EQ(engine.search.search_control.state.load(), c.state);
  }
  // No search picks up the request in these tests, so the state has to be put back to idle by
  // hand.
  engine.search.search_control.state = STATE_IDLE;
}

TEST(UciGo, IncrementIsTakenForTheSideToMoveOnly) {
  prepare_shell_globals();
  // After e2e4 Black is to move, so binc 300 must give 0.3 and winc must be ignored.
  std::string black = "startpos moves e2e4";
  uci_position(black.data());
  engine.search.search_control.increment = 0;
  uci_go("winc 100 binc 300");
  EXPECT_FLOAT_EQ(engine.search_request.limits.increment, 0.3f);
  engine.search.search_control.state = STATE_IDLE;
}

TEST(UciGo, LimitsOfAnEarlierGoDoNotCarryOver) {
  // A capped analysis followed by a timed game move: the cap must not stay.
  const char* const first[] = {"nodes 1000", "depth 3", "depth 0", "wtime 1000 btime 1000 winc 500"};
  for (const char* f : first) {
    prepare_shell_globals();
    engine.search.search_control.depth_limit = 66;  // the start-up defaults
    engine.search.search_control.node_limit = 0;
    // This stores the limits set just above as the base for later go commands, so it has to come
    // after both assignments.
    remember_go_base_limits();
    uci_go(f);
    engine.search.search_control.state = STATE_IDLE;
    // This go names no depth, nodes or increment, so each must return to its base or to zero.
    // After the row with winc 500, for example, 0.5 must not remain.
    uci_go("wtime 60000 btime 60000");
    SCOPED_TRACE(f);
    EXPECT_EQ(engine.search_request.limits.node_limit, 0u);
    EXPECT_EQ(engine.search_request.limits.depth_limit, 66);
    EXPECT_FLOAT_EQ(engine.search_request.limits.increment, 0.0f);
  }
  engine.search.search_control.state = STATE_IDLE;
}

TEST(UciGo, CommandLineLimitsStayForEveryGo) {
  prepare_shell_globals();
  engine.search.search_control.depth_limit = 8;
  engine.search.search_control.node_limit = 50000;
  remember_go_base_limits();
  uci_go("depth 3");
  engine.search.search_control.state = STATE_IDLE;
  // The depth 3 above replaced the base for one go only; this one names no depth and gets 8 again.
  // The node limit must be exactly 50000, unlike a number given with go nodes, which is varied.
  uci_go("wtime 60000 btime 60000");
  EXPECT_EQ(engine.search_request.limits.depth_limit, 8);
  EXPECT_EQ(engine.search_request.limits.node_limit, 50000u);
  engine.search.search_control.depth_limit = 66;
  engine.search.search_control.node_limit = 0;
  // The base is stored again with the start-up values, so that the 8 and 50000 do not stay behind
  // as limits.
  remember_go_base_limits();
  engine.search.search_control.state = STATE_IDLE;
}

// The budget differs from call to call, hence 50 tries for each size. For 1000 nodes the allowed
// range is 961 to 1040. For 4000000000 the product with 40 no longer fits in 32 bits, so the
// arithmetic has to be done in 64.
TEST(UciGo, NodeBudgetVariesByFourPercentWithoutOverflow) {
  for (uint64_t n : {1000ull, 100000000ull, 4000000000ull}) {
    for (int i = 0; i < 50; ++i) {
      prepare_shell_globals();
      uci_go(("nodes " + std::to_string(n)).c_str());
      EXPECT_GE(engine.search_request.limits.node_limit, n - n * 39 / 1000) << n;
      EXPECT_LE(engine.search_request.limits.node_limit, n + n * 40 / 1000) << n;
    }
  }
  engine.search.search_control.state = STATE_IDLE;
}

}  // namespace

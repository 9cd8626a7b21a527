// Console commands driven in-process on the game record.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "shell/engine.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/params.h"
#include "board/notation.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/requests.h"
#include "engine_process.h"
#include "temp_dir.h"
#include "shell_fixture.h"

namespace {

// Takes the line by value because console_command wants a writable buffer; callers can then pass
// literals.
void console(std::string line) { console_command(line.data()); }

// Google Test allows one stdout capture at a time, so this must not be called while another is
// open.
std::string console_output(const std::string& line) {
  testing::internal::CaptureStdout();
  console(line);
  return testing::internal::GetCapturedStdout();
}

// With 0 as the last argument the text stops after the en passant field, so expected strings carry
// no move counters.
std::string game_fen() {
  char fen[128];
  write_fen(&engine.search.game_td->pos, fen, 0);
  return fen;
}

// Tests share the global engine, so they start here, directly or through a fixture. Resetting the
// reader drops typed lines that an earlier test left unread.
void start_console() {
  prepare_shell_globals();
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  reader_reset(&engine.input_reader);
}

TEST(Console, MovesUndoAndRedo) {
  start_console();
  console("undo");  // nothing to take back
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  console("e2e4");
  console("move e7e5");
  console("nonsense");  // not a command and not a move: ignored
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
  console("undo");
  // Steps back just as "undo" does, so both moves are now off the board and can be redone.
  console("[");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  console("]");
  EXPECT_EQ(game_fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  console("d7d5");  // a new move: the old continuation is gone
  console("]");
  // Stays at 2: had e7e5 or a later move been kept, "]" could have added a third.
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
  EXPECT_EQ(game_fen(), "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
}

TEST(Console, ASelfPlayMoveEndsTheLineLeftToRedo) {
  start_console();
  console("e2e4");
  console("e7e5");
  console("undo");
  console("undo");
  // The engine answers with d2d4 in self-play; e7e5 would still fit after it.
  char text[] = "d2d4";
  // Parsed while the starting position is on the board, since a move is read against the position
  // it is played in.
  Move m;
  ASSERT_TRUE(parse_move(&engine.search.game_td->pos, text, &m));
  engine.shell_state.self_play = 1;
  // No search runs. The test puts the move where report_finished_search looks for the answer and
  // sets the state flags of a finished search; with self-play on, the report then plays it.
  engine.search.search_control.pv[1] = m;
  engine.search.search_control.state = STATE_SEARCHING | STATE_FINISHED;
  testing::internal::CaptureStdout();
  report_finished_search();
  testing::internal::GetCapturedStdout();
  // Self-play and the state live in the shared engine, so they are put back before the next
  // commands and tests.
  engine.shell_state.self_play = 0;
  engine.search.search_control.state = STATE_IDLE;
  ASSERT_EQ(engine.search.game_td->hist_len, 1);
  // After d2d4 the old reply e7e5 is still legal, so a leftover redo line would be played here and
  // raise the length to 2.
  console("]");
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
  EXPECT_EQ(game_fen(), "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -");
}

TEST(Console, RedoNamesTheMoveWithItsPromotion) {
  start_console();
  console("fen 8/4P3/8/8/8/8/k7/4K3 w - -");
  // Short pawn notation with a knight as the promotion piece. A redo that lost the piece, or
  // assumed a queen, would fail both checks below.
  console("e8n");
  console("undo");
  EXPECT_EQ(console_output("]").rfind("1. move e7e8=N\n", 0), 0u);
  EXPECT_EQ(game_fen(), "4N3/8/8/8/8/8/k7/4K3 b - -");
}

TEST(Console, WalkingThePrincipalVariationKeepsTheMovesToRedo) {
  start_console();
  engine.search.search_control.hash_mb = 1;
  engine.search.search_control.use_hash = 1;
  // "pv" reads its moves from the hash table, so the test needs a real one, and an empty one: a
  // leftover entry could lengthen the printed line.
  ASSERT_EQ(tt_alloc(engine.search, &engine.tt), 1);
  tt_clear(engine.search, &engine.tt);
  console("e2e4");
  console("d7d5");
  console("undo");
  char text[] = "e7e5";
  Move m;
  ASSERT_TRUE(parse_move(&engine.search.game_td->pos, text, &m));
  // Stored for the position after e2e4, where d7d5 is waiting to be redone. The table's move
  // differs from that one on purpose, so the final position shows which of them "]" played.
  tt_store(&engine.search.game_td->pos, 1, 5, m, 0, -100, 100);
  EXPECT_EQ(console_output("pv").rfind("PV: e5 \n\n", 0), 0u);
  // Following the line must leave the game where it was, one half-move in.
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
  console("]");
  EXPECT_EQ(game_fen(), "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
  tt_clear(engine.search, &engine.tt);
}

TEST(Console, JumpGoesToTheMoveBeforeWhitesNthMove) {
  start_console();
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) console(m);
  console("jump 1");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  console("jump 3");
  // Move n of White comes after 2 * (n - 1) half-moves, so 3 gives 4 and 1 gives 0. This jump goes
  // forward from the start, which shows that jumping back kept the later moves.
  EXPECT_EQ(engine.search.game_td->hist_len, 4);
  EXPECT_EQ(game_fen(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
}

TEST(Console, EditPlacesAndRemovesPieces) {
  start_console();
  console("e2e4");
  // "#" empties the board, "w" and "b" choose the colour of the pieces that follow, "xd2" clears a
  // square and "." ends the edit. "Zq9" stops its line, so pb7 after it is not placed.
  const char typed[] = "\n#\nw Ke1 Ra1 Pd2\nb ke8 rh8 pa7 Zq9 pb7\nw Ke1 xd2\n.\nafter\n";
  // Fed before the command runs, because "edit" takes its lines from this reader. The size less
  // one leaves out the literal's closing NUL.
  reader_feed(&engine.input_reader, typed, int(sizeof typed - 1));
  console("edit");
  // Ranks past the board end the line; castling survives only with king and rook at home.
  EXPECT_EQ(game_fen(), "4k2r/p7/8/8/8/8/8/R3K3 w Qk -");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  // What follows the end of the edit is left for the command loop.
  char next[LINE_LIMIT + 1];
  // The buffer has room for a line of LINE_LIMIT characters and its terminating NUL.
  ASSERT_TRUE(reader_take(&engine.input_reader, next));
  EXPECT_STREQ(next, "after");
}

TEST(Console, UnplayablePositionsAreRefused) {
  start_console();
  // A person is told why, without the prefix meant for a GUI.
  EXPECT_EQ(console_output("fen 8/8/8/8/8/8/8/8 w - -"), "position refused: each side needs exactly one king\n");
  EXPECT_EQ(game_fen(), std::string(START_FEN));
  const char typed[] = "#\n.\n";
  reader_feed(&engine.input_reader, typed, int(sizeof typed - 1));
  console("edit");  // an empty board is allowed while editing
  console("e2e4");  // but not played on
  // Must return without harm on a board that has no kings.
  console("perft 3");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  // Shows that the refusals came from the position and did not lock the console: after a reset the
  // same move is taken.
  console("new");
  console("e2e4");
  EXPECT_EQ(engine.search.game_td->hist_len, 1);
}

TEST(Console, OnlyQuitIsObeyedDuringASearch) {
  start_console();
  // The flag alone stands for a running search; no search thread is started.
  engine.search.search_control.state = STATE_SEARCHING;
  console("e2e4");
  console("new");
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  engine.search.search_control.state = STATE_SEARCHING | STATE_FINISHED;  // already done: quit need not wait
  engine.shell_state.quit = 0;
  console("quit");
  EXPECT_EQ(engine.shell_state.quit, 1);
  // "quit" also has to clear the finished search, not just set the flag.
  EXPECT_EQ(engine.search.search_control.state.load(), STATE_IDLE);
  engine.shell_state.quit = 0;
}

// Adds a temporary folder for tests that read and write files by bare name, such as tmp.pgn, which
// "save" appends to.
class ConsoleFiles : public ::testing::Test {
 protected:
  void SetUp() override { start_console(); }
  ScopedTempDir dir_;
};

TEST_F(ConsoleFiles, OnlyTheBoardStepsAddTheEvaluation) {
  init_eval_params(&engine.eval.params);  // in the empty test folder: the built-in values
  engine.shell_state.show_eval = 1;
  // The cases share one game and their order matters: "undo" needs the move before it, and "]"
  // needs that undo.
  struct Case {
    const char* line;
    bool shows_eval;
  };
  const Case cases[] = {
      {"e2e4", true},
      {"undo", true},
      {"]", true},
      {"bd", true},
      {"jump 1", false},
      {"new", false},
      {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", false},
  };
  for (const Case& c : cases) {
    std::string out = console_output(c.line);
    EXPECT_EQ(out.find("eval=") != std::string::npos, c.shows_eval) << c.line << "\n" << out;
    // Black's back rank stays at home in each case, so this row proves that the board was printed
    // even where no evaluation is expected.
    EXPECT_NE(out.find("\n  r n b q k b n r\n"), std::string::npos) << c.line;
  }
  engine.shell_state.show_eval = 0;
}

TEST_F(ConsoleFiles, PerftCountsAfterTheSearchSetUp) {
  std::string out = console_output("perft 3");
  EXPECT_NE(out.find("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0\nPly= 0, cnt50= 0"),
            std::string::npos)
      << out;
  // 8902 is the known number of move sequences three half-moves deep from the starting position
  // (20, then 400, then 8902).
  EXPECT_NE(out.find("\nvisited 8902 nodes in "), std::string::npos) << out;
}

TEST_F(ConsoleFiles, LoadPicksTheGameAndSkipsTagsAndComments) {
  // The move numbers are glued to the moves, a comment runs over a line end, and the second game
  // has no blank line between tags and moves.
  std::ofstream("games.pgn")
      << "[Event \"one\"]\n[White \"A\"]\n\n1.e2e4 e7e5 2.g1f3 {a comment\nover lines} b8c6 1-0\n\n"
         "[Event \"two\"]\n[Site \"Here\"]\n1.d2d4 d7d5 *\n";
  console("load games.pgn");
  EXPECT_EQ(engine.search.game_td->hist_len, 4);
  console("load games.pgn 2");
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
  // An argument that is no number is looked up in the tags: "Here" occurs in the second game's
  // Site, so that game is loaded.
  console("load games.pgn Here");
  EXPECT_EQ(game_fen(), "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -");
  // g1f3 after the unreadable move would be legal, so a loader that skipped zz9 and went on would
  // reach 3 half-moves.
  std::ofstream("bad.pgn") << "[Event \"x\"]\n1.e2e4 e7e5 2.zz9 g1f3\n";
  console("load bad.pgn");
  EXPECT_EQ(engine.search.game_td->hist_len, 2);  // the moves before the unreadable one stay
  console("load missing.pgn");
  EXPECT_EQ(engine.search.game_td->hist_len, 2);
}

TEST_F(ConsoleFiles, LoadReadsStandardAlgebraicMoves) {
  std::ofstream("san.pgn") << "[Event \"x\"]\n1.e4 e5 2.Nf3 {good} Nc6 1-0\n";
  console("load san.pgn");
  EXPECT_EQ(engine.search.game_td->hist_len, 4);
  EXPECT_EQ(game_fen(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
  console("save");
  std::ifstream in("tmp.pgn");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_EQ(text.find("[Event \"Unknown\"]\n[Site \"?\"]\n[Date \""), 0u) << text;
  // The moves come back in standard notation. The result is "*" although the loaded file ended
  // with "1-0".
  EXPECT_NE(text.find(
                "\"]\n[Round \"-\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n"),
            std::string::npos)
      << text;
  // A game from the normal starting position needs no FEN tag.
  EXPECT_EQ(text.find("[FEN "), std::string::npos);
}

TEST_F(ConsoleFiles, LoadSurvivesHostileFiles) {
  std::string huge(100000, 'a');
  // A tag line far longer than a normal one and without its closing bracket, then a comment that
  // is not closed, which swallows e2e4.
  std::ofstream("hostile.pgn") << "[Event " << huge << "\n{" << huge << "\n" << std::string(5000, '[') << "\ne2e4\n";
  console("load hostile.pgn");
  console("load hostile.pgn " + std::string(120, 'a'));
  console("load /dev/zero");  // a device never ends its line: not read at all
  // The comment never closes, so nothing is played; the game stays whole.
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  EXPECT_EQ(game_fen(), std::string(START_FEN));
}

TEST_F(ConsoleFiles, SaveAppendsTheGameAndKeepsIt) {
  for (const char* m : {"e2e4", "e7e5", "g1f3"}) console(m);
  console("save");
  console("save");
  EXPECT_EQ(engine.search.game_td->hist_len, 3);
  std::ifstream in("tmp.pgn");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_EQ(text.find("[Event \"Unknown\"]\n"), 0u);
  // Searching from index 1 passes over the heading at 0, so a hit means that the second save was
  // appended and did not replace the first.
  EXPECT_NE(text.find("[Event \"Unknown\"]\n", 1), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ConsoleFiles, GetFindsThePositionById) {
  // The first line mentions WAC.002 inside a comment and holds no position, so a plain text match
  // would stop at the wrong line.
  std::ofstream("test.epd") << "; comment id \"WAC.002\"\n"
                               "r1b1k2r/pppp1ppp/8/8/8/8/PPPP1PPP/R1B1K2R b KQkq - bm O-O; id \"WAC.001\";\n"
                               "8/8/8/8/8/8/8/k6K w - - id \"WAC.002\";\n";
  console("get WAC.002");
  EXPECT_EQ(game_fen(), "8/8/8/8/8/8/8/k6K w - -");
  // This record stands before the one just found, so a lookup has to start again from the top of
  // the file.
  console("get WAC.001");
  EXPECT_EQ(game_fen(), "r1b1k2r/pppp1ppp/8/8/8/8/PPPP1PPP/R1B1K2R b KQkq -");
  console("get WAC.999");  // no match: the position stays
  EXPECT_EQ(game_fen(), "r1b1k2r/pppp1ppp/8/8/8/8/PPPP1PPP/R1B1K2R b KQkq -");
}

}  // namespace

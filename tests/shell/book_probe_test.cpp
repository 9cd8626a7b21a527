// The engine's use of its books: listings, legality, the two books by game
// length and the draw check, with small books and Debian's real one.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/book_choice.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "book/book_fixture.h"
#include "book/real_book.h"
#include "shell/book_probe.h"
#include "shell/console.h"
#include "platform/numbers.h"
#include "shell/settings.h"
#include "engine_process.h"
#include "temp_dir.h"
#include "shell_fixture.h"
#include "test_support.h"
#include "shell/engine.h"

namespace {

// Gives each test the shared engine with an empty history, a fresh directory for small books and a
// listing that is not silenced. A test files entries under the key of a position, puts that
// position on the engine's board, then asks book_probe, game_book_move or the console, and
// compares the move as well as the printed text. The engine outlives the test, so a setting that
// matters has to come from prepare_shell_globals or from the test itself.
class BookProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_shell_globals();
    engine.search.game_td->hist_len = 0;
    // Saved after prepare_shell_globals, so TearDown returns to the value it left; some tests
    // raise the noise to 9999 to silence the listing.
    saved_noise_ = engine.shell_state.noise;
    engine.shell_state.noise = 0;
    dir_ = make_temp_dir();
  }
  void TearDown() override { engine.shell_state.noise = saved_noise_; }

  // Entries for more than one position are expected in ascending key order, the order of a
  // Polyglot file.
  std::string book(const char* name, const std::vector<BookEntry>& entries) {
    std::string path = dir_ + "/" + name;
    write_book(path, entries);
    return path;
  }
  // Plays coordinate moves on the game from the start position.
  void play(const std::vector<std::string>& moves) {
    set_from_fen(&engine.search.game_td->pos, START_FEN);
    // The history must go back to zero with the board: the book depths count the moves played, and
    // the draw check looks at earlier positions.
    engine.search.game_td->hist_len = 0;
    for (const std::string& m : moves) {
      Move move;
      // Each text is parsed against the position the earlier moves left. A failed ASSERT here ends
      // only play(), not the test that called it.
      ASSERT_TRUE(parse_move(&engine.search.game_td->pos, m.c_str(), &move)) << m;
      game_make_move(&engine.search.game_td->pos, move);
    }
  }
  uint64_t key() { return polyglot_key(&engine.search.game_td->pos); }
  // GoogleTest allows one open capture of stdout at a time, so the capture encloses just the
  // probe. The move comes back through out, the printed text as the result.
  std::string probe_output(const std::string& path, Move* out) {
    testing::internal::CaptureStdout();
    *out = book_probe(&engine.search.game_td->pos, path.c_str());
    return testing::internal::GetCapturedStdout();
  }

  std::string dir_;
  float saved_noise_ = 0;
};

std::string text_of(Move m) {
  char t[MOVE_TEXT_SIZE];
  move_to_text_raw(m, t, MOVE_TEXT_UCI);
  return t;
}

// The key the tests file start position entries under. A probe finds them only if polyglot_key
// computes this same number for the board.
const uint64_t START = 0x463b96181691fc9cull;

TEST_F(BookProbe, UciListsTheWeightedMovesOnOneLine) {
  std::string path = book("b.bin", {{START, book_move_code("e2", "e4"), 3, 0},
                                    {START, book_move_code("g1", "f3"), 0, 0},
                                    {START, book_move_code("d2", "d4"), 1, 0}});
  Move m;
  std::string out = probe_output(path, &m);
  // The move of weight 0 is left out. A listed move brings a space after it and the closing
  // bracket one before it, hence the two spaces.
  EXPECT_EQ(out, "info string ( book moves are: e2e4 d2d4  )\n");
  // The pick is random by weight, so either listed move is right.
  EXPECT_TRUE(text_of(m) == "e2e4" || text_of(m) == "d2d4") << text_of(m);
}

TEST_F(BookProbe, ConsoleListsCountsAndShares) {
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  std::string path =
      book("b.bin", {{START, book_move_code("e2", "e4"), 3, 0}, {START, book_move_code("d2", "d4"), 1, 0}});
  Move m;
  std::string out = probe_output(path, &m);
  std::string chosen = text_of(m);
  // The weights 3 and 1 add up to 4, which gives shares of 3/4 = 75% and 1/4 = 25%. The last line
  // is built from the move that came back, as the pick is random.
  EXPECT_EQ(out,
            "  e2e4  cnt=     3, weight= 75.00% -> 75.00%\n"
            "  d2d4  cnt=     1, weight= 25.00% -> 25.00%\n"
            "selecting " +
                chosen + "\n");
  // High noise takes away the text but not the choice: a move must still come back.
  engine.shell_state.noise = 9999;
  EXPECT_EQ(probe_output(path, &m), "");
  EXPECT_NE(m, MOVE_NONE);
}

// Each book holds one entry under the position's own key, so the lookup succeeds and an empty
// result can only come from the legality check. Castling is written as the king moving onto its
// own rook: e1a1 must become e1c1, while the same notation with a rook on e1 stays an ordinary
// move.
TEST_F(BookProbe, MovesThePositionDoesNotHaveAreRefused) {
  struct Case {
    const char* fen;
    uint16_t book_move;
    const char* expected;  // empty: no move
  } cases[] = {
      {START_FEN, book_move_code("e2", "e5"), ""},                              // no such pawn step
      {START_FEN, book_move_code("e4", "e5"), ""},                              // empty square
      {START_FEN, book_move_code("e7", "e5"), ""},                              // the other side's pawn
      {START_FEN, book_move_code("e1", "h1"), ""},                              // castling through pieces
      {START_FEN, book_move_code("a2", "a4", 4), ""},                           // a promotion code on a pawn step
      {"4k3/8/8/8/8/8/6K1/4R3 w - - 0 1", book_move_code("e1", "h1"), "e1h1"},  // a rook, not castling
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", book_move_code("e1", "a1"), "e1c1"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", book_move_code("b7", "b8", 2), "b7b8b"},
  };
  for (const Case& c : cases) {
    set_from_fen(&engine.search.game_td->pos, c.fen);
    // key() reads the board, so the FEN has to be set before the book is written.
    std::string path = book("b.bin", {{key(), c.book_move, 1, 0}});
    Move m;
    probe_output(path, &m);
    EXPECT_EQ(m ? text_of(m) : "", c.expected) << c.fen << " " << std::hex << c.book_move;
  }
}

// A book is used while the number of moves played is below its depth. After e2e4 one move is
// played: depth 1 is used up, depth 2 still answers, and depth 0 turns a book off from the start.
TEST_F(BookProbe, FirstAndSecondBookByGameLength) {
  play({});
  std::vector<BookEntry> first = {{START, book_move_code("e2", "e4"), 1, 0}};
  std::vector<BookEntry> second = {{START, book_move_code("d2", "d4"), 1, 0}};
  play({"e2e4"});
  uint64_t after_e4 = key();
  second.push_back({after_e4, book_move_code("e7", "e5"), 1, 0});
  // The second book holds two positions, and lookup by key needs them in ascending order whichever
  // key is larger.
  std::sort(second.begin(), second.end(), [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
  std::string a = book("a.bin", first), b = book("b.bin", second);
  struct Case {
    std::string file1;
    int depth1;
    int depth2;
    std::vector<std::string> moves;
    const char* expected;
  } cases[] = {
      {a, 1, 2, {}, "e2e4"},       {a, 0, 2, {}, "d2d4"},  // first book's depth reached at once
      {a, 1, 2, {"e2e4"}, "e7e5"},                         // second book still in use
      {a, 1, 1, {"e2e4"}, ""},                             // both depths reached
      {"", 24, 2, {}, "d2d4"},                             // no first book
      {a, 24, 0, {"e2e4"}, ""},                            // first book has nothing, second is off
  };
  // Silences the probe's own listing, so the captured text holds nothing but the "book move is"
  // line.
  engine.shell_state.noise = 9999;
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  for (const Case& c : cases) {
    play(c.moves);
    // Both files and both depths are written for each case, so nothing carries over from the case
    // before.
    copy_field(engine.settings.own_book_file, sizeof engine.settings.own_book_file, c.file1.c_str());
    copy_field(engine.settings.own_book2_file, sizeof engine.settings.own_book2_file, b.c_str());
    engine.settings.own_book_depth = int16_t(c.depth1);
    engine.settings.own_book2_depth = int16_t(c.depth2);
    testing::internal::CaptureStdout();
    Move m = game_book_move();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m ? text_of(m) : "", c.expected) << c.depth1 << "/" << c.depth2;
    EXPECT_EQ(out, m ? " book move is " + text_of(m) + "\n" : "");
  }
}

TEST_F(BookProbe, AMoveThatRepeatsThePositionIsNotTaken) {
  // The start position has occurred twice here, before the first move and after the fourth. The
  // book's f6g8 would bring it about a third time.
  play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"});
  char before[128];
  write_fen(&engine.search.game_td->pos, before, 1);
  std::string path = book("b.bin", {{key(), book_move_code("f6", "g8"), 1, 0}});
  copy_field(engine.settings.own_book_file, sizeof engine.settings.own_book_file, path.c_str());
  const Move redo = mv("a7", "a6");
  // With seven moves played, slot 7 is the first one past the history, where trying out the book
  // move could leave its mark. Any move other than f6g8 shows an overwrite.
  engine.search.game_td->states[7].move = redo;
  testing::internal::CaptureStdout();
  Move m = game_book_move();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(m, MOVE_NONE);
  EXPECT_EQ(out.find("book move is"), std::string::npos) << out;
  char after[128];
  write_fen(&engine.search.game_td->pos, after, 1);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(engine.search.game_td->hist_len, 7);
  EXPECT_EQ(engine.search.game_td->states[7].move, redo);  // the move "]" would replay is kept
  // One move earlier the same kind of book move is fine.
  play({"g1f3", "g8f6", "f3g1"});
  path = book("c.bin", {{key(), book_move_code("f6", "g8"), 1, 0}});
  copy_field(engine.settings.own_book_file, sizeof engine.settings.own_book_file, path.c_str());
  testing::internal::CaptureStdout();
  m = game_book_move();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(text_of(m), "f6g8");
}

TEST_F(BookProbe, ConsoleBookListsBothBooks) {
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  std::string a = book("a.bin", {{START, book_move_code("e2", "e4"), 1, 0}});
  std::string b = book("b.bin", {{START, book_move_code("c2", "c4"), 1, 0}});
  copy_field(engine.settings.own_book_file, sizeof engine.settings.own_book_file, a.c_str());
  copy_field(engine.settings.own_book2_file, sizeof engine.settings.own_book2_file, b.c_str());
  // Switches the first book off and gives the second no depth: the listing must show both all the
  // same.
  engine.settings.own_book = 0;
  engine.settings.own_book2_depth = 0;
  testing::internal::CaptureStdout();
  std::string line = "book";
  console_command(line.data());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "  e2e4  cnt=     1, weight= 100.00% -> 100.00%\nselecting e2e4\n\n"
            "  c2c4  cnt=     1, weight= 100.00% -> 100.00%\nselecting c2c4\n\n");
}

// Debian's book from the start position: many probes follow its weights;
// with variety 0 the light moves never come.
TEST_F(BookProbe, RealBookChoicesFollowTheWeights) {
  REQUIRE_REAL_BOOK();
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  engine.shell_state.noise = 9999;
  BookCandidates cands;
  ASSERT_GT(book_read_candidates(REAL_BOOK, START, &cands), 3);
  // Kept as a double so that the shares below are not cut by integer division.
  double total = 0;
  std::map<std::string, double> share;
  for (int i = 0; i < cands.count; ++i) total += cands.entry[i].weight;
  for (int i = 0; i < cands.count; ++i)
    share[text_of(polyglot_to_move(cands.entry[i].move))] = cands.entry[i].weight / total;

  // With 4000 probes the standard deviation of a share is at most sqrt(0.25 / 4000), about 0.008,
  // so the tolerance of 0.03 is nearly four times that.
  constexpr int PROBES = 4000;
  for (int variety : {25, 0}) {
    engine.settings.own_book_variety = int16_t(variety);
    std::map<std::string, int> seen;
    for (int i = 0; i < PROBES; ++i) {
      Move m = book_probe(&engine.search.game_td->pos, REAL_BOOK);
      ASSERT_NE(m, MOVE_NONE);
      seen[text_of(m)]++;
    }
    if (variety == 25) {
      for (const auto& [move, p] : share) EXPECT_NEAR(double(seen[move]) / PROBES, p, 0.03) << move;
    } else {
      // Entry 0 is the heaviest. If it weighs 400 the bonus is -100, so moves weighing 100 or less
      // fall to zero or below and must not be chosen.
      int bonus = -cands.entry[0].weight / 4;
      for (int i = 0; i < cands.count; ++i)
        if (cands.entry[i].weight + bonus <= 0) {
          // A move that never came up has no entry in the map, and the lookup then yields 0.
          EXPECT_EQ(seen[text_of(polyglot_to_move(cands.entry[i].move))], 0);
        }
    }
  }
}

}  // namespace

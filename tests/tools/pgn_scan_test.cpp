// The PGN scanner: comment scores, the four output modes on small games with
// known answers, and hostile files.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"
#include "test_support.h"
#include "tools/pgn_scan.h"

namespace {

// Two forms with different points of view. A leading score such as "-1.5/12" is in pawns from the
// mover's side, so Black's gives -150 unchanged. "eval 40" is already in hundredths and from
// White's side, so it turns to -40 when Black moved.
TEST(CommentScore, FormsWrittenByMatchManagers) {
  struct Case {
    const char* comment;
    bool black_moved;
    int score;
  };
  // A mate score keeps its sign but not its distance: M5 and M17 give the same size. Book comments
  // score 0 even with a number behind the word, which is different from SCORE_UNREADABLE, and
  // 99999.00 is held at the limit.
  const Case cases[] = {
      {"+0.35/20 1.2s", false, 35},
      {"-1.5/12 0.5s", true, -150},
      {"+0.29/10 0.1s", false, 29},  // exact digits, no 28.999 truncation
      {" +0.42/12 0.349s", false, 42},
      {"-M5/30", false, -SCORE_MATE_FORM},
      {"+M17/8 0.273s", true, SCORE_MATE_FORM},
      {"book", false, 0},
      {"out of book +0.30/5", false, 0},
      {"eval 40, depth 12", false, 40},
      {"eval 40, depth 12", true, -40},
      {"eval , depth 12", false, SCORE_UNREADABLE},
      {"+99999.00/10", false, SCORE_COMMENT_LIMIT},
      {"12/3", false, SCORE_UNREADABLE},            // too short to be a score
      {"see http://x/y", false, SCORE_UNREADABLE},  // not a number
      {"[%clk 0:03:00]", false, SCORE_UNREADABLE},
      {"", false, SCORE_UNREADABLE},
  };
  for (const Case& c : cases) EXPECT_EQ(comment_score(c.comment, c.black_moved), c.score) << c.comment;
}

// Only the two decisive results have codes of their own; a draw and an unfinished game share the
// third.
TEST(CommentScore, ResultTags) {
  EXPECT_EQ(result_code_of("1-0"), SCAN_WHITE_WINS);
  EXPECT_EQ(result_code_of("0-1"), SCAN_BLACK_WINS);
  EXPECT_EQ(result_code_of("1/2-1/2"), SCAN_OTHER_RESULT);
  EXPECT_EQ(result_code_of("*"), SCAN_OTHER_RESULT);
}

// 40 plies from the start position, no check on the way.
const char* const RUY_LOPEZ[] = {"e4",   "e5",  "Nf3", "Nc6", "Bb5", "a6",  "Ba4", "Nf6", "O-O", "Be7",
                                 "Re1",  "b5",  "Bb3", "d6",  "c3",  "O-O", "h3",  "Nb8", "d4",  "Nbd7",
                                 "Nbd2", "Bb7", "Bc2", "Re8", "Nf1", "Bf8", "Ng3", "g6",  "a4",  "c5",
                                 "d5",   "c4",  "Bg5", "h6",  "Be3", "Nc5", "Qd2", "h5",  "Bg5", "Be7"};
// Must equal the number of moves in RUY_LOPEZ: movetext gets a bare pointer and this count, and a
// larger value would read past the array.
constexpr int RUY_PLIES = 40;

// A score as fastchess writes it, or a given comment text.
std::string comment_for(int cp) {
  char buf[64];
  // The plus flag writes a sign for positive scores and zero too: 35 gives "{+0.35/12 0.100s}" and
  // 0 gives "{+0.00/12 0.100s}".
  std::snprintf(buf, sizeof buf, "{%+.2f/12 0.100s}", cp / 100.0);
  return buf;
}

// Writes numbered moves, each followed by its comment if there is one; `comments` may be shorter
// than the moves or hold empty entries, which leave a move bare. With black_first the count is
// shifted by one ply, so {"e5", "Nf3"} from move 1 gives "1... e5 2. Nf3".
std::string movetext(const char* const* moves, int count, const std::vector<std::string>& comments,
                     int first_number = 1, bool black_first = false) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    bool white = ((i + (black_first ? 1 : 0)) % 2) == 0;
    int number = first_number + (i + (black_first ? 1 : 0)) / 2;
    // Black's moves carry no number, except the first of a text that begins with Black.
    if (white) text += std::to_string(number) + ". ";
    else if (i == 0) text += std::to_string(number) + "... ";
    text += moves[i];
    if (i < int(comments.size()) && !comments[i].empty()) text += " " + comments[i];
    // Breaks the line after every sixth ply, so longer games span several lines.
    text += (i % 6 == 5) ? "\n" : " ";
  }
  return text;
}

// Wraps the moves in tags and repeats the result after them. A start position adds both the SetUp
// and the FEN tag; the closing blank line lets games be joined by simple concatenation.
std::string game_pgn(const std::string& moves, const char* result, const char* fen = nullptr) {
  std::string g = "[Event \"test\"]\n[Round \"1\"]\n[Result \"" + std::string(result) + "\"]\n";
  if (fen) g += "[SetUp \"1\"]\n[FEN \"" + std::string(fen) + "\"]\n";
  return g + "\n" + moves + " " + result + "\n\n";
}

std::vector<std::string> scores_as_comments(const std::vector<int>& cp) {
  std::vector<std::string> c;
  for (int s : cp) c.push_back(comment_for(s));
  return c;
}

// Lines of an output file without the empty ones.
std::vector<std::string> content_lines(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& l : split_lines(file_text(path)))
    if (!l.empty()) out.push_back(l);
  return out;
}

// Reads the number right after `key`: stoi stops at the semicolon, so " ce " in "ce 105; gr 1.0;"
// gives 105. A missing key returns -99999, which fails the comparison; a key with no number behind
// it makes stoi throw.
int field_int(const std::string& line, const std::string& key) {
  size_t at = line.find(key);
  return at == std::string::npos ? -99999 : std::stoi(line.substr(at + key.size()));
}

// Calls scan_pgn inside the test process, on files in a folder of its own. The base SetUp has to
// run first, as it prepares the engine state.
class PgnScan : public GameBlockTest {
 protected:
  void SetUp() override {
    GameBlockTest::SetUp();
    dir = make_temp_dir();
    pgn = dir + "/games.pgn";
    out = dir + "/out.epd";
    bm = dir + "/tmpX.epd";
  }
  // Puts `text` in the input file and returns the scanner's status, 0 for success. Later calls in
  // the same test reuse the same paths, so read the output before scanning again.
  int scan(const std::string& text, int mode) {
    write_text_file(pgn, text);
    return scan_pgn(pgn.c_str(), out.c_str(), mode, bm.c_str());
  }
  std::string dir, pgn, out, bm;
};

TEST_F(PgnScan, EvalModeSkipsBookMovesAtTheStartAndTheLastFourMoves) {
  // Scores 100 + i name the move; plies 0..21 are book moves (score 0) except ply 5.
  std::vector<int> cp(RUY_PLIES);
  // Ply 4 gets 0, ply 5 gets 105 and ply 30 gets 130, so each line written tells which move it
  // came from.
  for (int i = 0; i < RUY_PLIES; ++i) cp[i] = (i < 22 && i != 5) ? 0 : 100 + i;
  ASSERT_EQ(scan(game_pgn(movetext(RUY_LOPEZ, RUY_PLIES, scores_as_comments(cp)), "0-1"), SCAN_EVAL_RESULT), 0);
  std::vector<std::string> lines = content_lines(out);
  std::vector<int> ce;
  for (const std::string& l : lines) ce.push_back(field_int(l, " ce "));
  // Ply 5 has a score; plies 20 and 21 are past the first 20 though scored 0;
  // the last four plies (36..39) are left out.
  std::vector<int> expected = {105, 0, 0};
  // Adds 122 to 135, fourteen values, which with the three above makes 17 lines.
  for (int i = 22; i < RUY_PLIES - 4; ++i) expected.push_back(100 + i);
  EXPECT_EQ(ce, expected);
  ASSERT_EQ(lines.size(), expected.size());
  // The position before 3. Bb5 ... a6 (ply 5), Black to move in a game Black won.
  EXPECT_EQ(lines[0], "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - ce 105; gr 1.0;");
  // White to move loses: gr 0.0.
  EXPECT_NE(lines[1].find("; gr 0.0;"), std::string::npos) << lines[1];
}

// Gives each of the first moves another comment form and reads the scores back from the output, so
// the parser is tested together with the scanner's knowledge of who moved.
TEST_F(PgnScan, CommentFormsGiveTheMoveScores) {
  std::vector<std::string> comments = {"{+0.35/20 1.2s}", "{eval 40, depth 9}", "{book}", "{-M5/30}",
                                       "{+0.10/5 0.1s}"};
  ASSERT_EQ(scan(game_pgn(movetext(RUY_LOPEZ, 5, comments), "1/2-1/2"), SCAN_MOVE_PLAYED), 0);
  std::vector<std::string> lines = content_lines(out);
  // Move played mode stops after the mate score: four lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0 bm e4; ce 35;");
  EXPECT_EQ(field_int(lines[1], " ce "), -40);  // "eval" is White's view; Black moved
  // The book move's 0 is written here, whereas the eval mode drops zeros among the early plies.
  EXPECT_EQ(field_int(lines[2], " ce "), 0);
  EXPECT_EQ(field_int(lines[3], " ce "), -SCORE_MATE_FORM);
  EXPECT_NE(lines[3].find(" bm Nc6;"), std::string::npos) << lines[3];
}

// The first score that counts as decided is still written and then closes the game: 501 is the
// fifth line, and the -600 and the two calm scores after it are not used.
TEST_F(PgnScan, MovePlayedModeStopsAfterADecidedScore) {
  std::vector<int> cp = {10, -20, 30, -40, 501, -600, 10, 10};
  ASSERT_EQ(scan(game_pgn(movetext(RUY_LOPEZ, 8, scores_as_comments(cp)), "1-0"), SCAN_MOVE_PLAYED), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(field_int(lines[4], " ce "), 501);
  EXPECT_NE(lines[4].find(" bm Bb5;"), std::string::npos) << lines[4];
  // A move without a score ends the game too: it has no label to write.
  std::vector<std::string> partial = {comment_for(10), comment_for(-20), "", comment_for(5)};
  // The third move has no comment, so two lines remain; the fourth move's score is never reached.
  ASSERT_EQ(scan(game_pgn(movetext(RUY_LOPEZ, 4, partial), "1-0"), SCAN_MOVE_PLAYED), 0);
  EXPECT_EQ(content_lines(out).size(), 2u);
}

TEST_F(PgnScan, RookEndingModeWritesRookAgainstRookWithOnePawn) {
  // Two pawns until 2. exd5 leaves one; 3. Rxa8 ends the rook ending.
  const char* moves[] = {"e4", "d5", "exd5", "Kd7", "Rxa8", "Kd6"};
  std::vector<int> cp = {20, -30, 40, -50, 60, -900};
  // The start has a rook each and pawns on d7 and e2, one too many. After e4, d5 and exd5 just the
  // d5 pawn is left, and from then on positions qualify.
  std::string g = game_pgn(movetext(moves, 6, scores_as_comments(cp)), "1-0", "r3k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1");
  ASSERT_EQ(scan(g, SCAN_ROOK_ENDINGS), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_EQ(lines.size(), 2u);
  // The move number 3 counts the plies played so far. "tune" is the result for the side to move:
  // White won, so Black's line has 0 and White's next one 1.
  EXPECT_EQ(lines[0], "r3k3/8/8/3P4/8/8/8/R3K3 b - - 0 3 bm Kd7; ce -50; tune 0.00000;");
  EXPECT_EQ(lines[1], "r7/3k4/8/3P4/8/8/8/R3K3 w - - 1 4 bm Rxa8; ce 60; tune 1.00000;");
}

// A mistake is marked "?" on the move itself and "!" on the reply that shows it. The position
// after the mistake, with that reply as best move, goes to the second output file.
TEST_F(PgnScan, ListingMarksAMistakeAndItsRefutation) {
  // Ply 12 (7. Bb3) lets the opponent's evaluation rise over the next moves.
  std::vector<int> cp(24, 0);
  // Odd plies are Black's and the scores are the mover's own, so +100 is good for Black. The
  // listing prints White's view, which is why d6 appears with -1.00.
  cp[13] = cp[15] = cp[19] = 100;
  ASSERT_EQ(scan(game_pgn(movetext(RUY_LOPEZ, 24, scores_as_comments(cp)), "1-0"), SCAN_LISTING), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[Event \"test\"]");
  EXPECT_EQ(lines[1], "[Round \"1\"]");
  EXPECT_EQ(lines[2], "[Tag \"game_0\"]");
  EXPECT_EQ(lines[4], "  1.  e4      {  0.00}");
  // Counting over all lines makes a second, wrongly placed mark fail the test as well.
  int marked = 0, refuted = 0;
  for (const std::string& l : lines) {
    if (l.find(" ? ") != std::string::npos) {
      ++marked;
      // Ply 12 is White's seventh move, 12 / 2 + 1 = 7, and the am operation names the move to
      // avoid.
      EXPECT_EQ(l.rfind("  7.  Bb3     {  0.00 ? ", 0), 0u) << l;
      EXPECT_NE(l.find(" am Bb3;}"), std::string::npos) << l;
    }
    if (l.find(" ! ") != std::string::npos) {
      ++refuted;
      EXPECT_NE(l.find("d6      { -1.00 ! "), std::string::npos) << l;
    }
  }
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(refuted, 1);
  std::vector<std::string> bm_lines = content_lines(bm);
  ASSERT_EQ(bm_lines.size(), 1u);
  // The position is the one after 7. Bb3 with Black to move, thirteen plies into the game.
  EXPECT_EQ(bm_lines[0], "r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq - 1 13 bm d6;");
}

TEST_F(PgnScan, FenTagGamesStartFromTheirPositionAndOthersFromTheStart) {
  const char* fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  const char* from_fen[] = {"Nf3", "Nc6", "Bc4", "Bc5"};
  std::vector<int> cp = {30, -30, 30, -30};
  // The FEN is the position after 1. e4 e5, so the move text begins at number 2.
  std::string text = game_pgn(movetext(from_fen, 4, scores_as_comments(cp), 2), "1-0", fen);
  text += game_pgn(movetext(RUY_LOPEZ, 6, scores_as_comments({11, 12, 13, 14, 15, 16})), "0-1");
  ASSERT_EQ(scan(text, SCAN_MOVE_PLAYED), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_EQ(lines.size(), 10u);
  // The ply count starts at 0 for the game, although its FEN tag ends in "0 2".
  EXPECT_EQ(lines[0], "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 0 bm Nf3; ce 30;");
  EXPECT_EQ(lines[4], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0 bm e4; ce 11;");
}

TEST_F(PgnScan, BlackToMoveFenReadsTheEvalFormFromBlacksMove) {
  const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  const char* moves[] = {"e5", "Nf3"};
  // Both comments say 25 from White's side, so Black's e5 must give -25 and White's Nf3 25. Taking
  // the side from the move's index instead of the position would swap the signs.
  std::string text = game_pgn(movetext(moves, 2, {"{eval 25, d 3}", "{eval 25, d 3}"}, 1, true), "1-0", fen);
  ASSERT_EQ(scan(text, SCAN_MOVE_PLAYED), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(field_int(lines[0], " ce "), -25);
  EXPECT_EQ(field_int(lines[1], " ce "), 25);
}

TEST_F(PgnScan, RefusedFenTagSkipsOnlyThatGame) {
  // An empty board is refused. The moves e4 and e5 would be legal from the start position, so
  // falling back to it would give four lines instead of two.
  std::string text = game_pgn("1. e4 {+0.10/5} e5 {-0.10/5}", "1-0", "8/8/8/8/8/8/8/8 w - - 0 1");
  text += game_pgn(movetext(RUY_LOPEZ, 2, scores_as_comments({10, -10})), "1-0");
  ASSERT_EQ(scan(text, SCAN_MOVE_PLAYED), 0);
  std::vector<std::string> lines = content_lines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0), 0u);
}

TEST_F(PgnScan, WholeGameOnOneLongLineReadsAsOnManyLines) {
  std::vector<int> cp(RUY_PLIES);
  // No score is 0, so no early move is dropped and the last four alone are missing.
  for (int i = 0; i < RUY_PLIES; ++i) cp[i] = 10 + i;
  std::string text = movetext(RUY_LOPEZ, RUY_PLIES, scores_as_comments(cp));
  ASSERT_EQ(scan(game_pgn(text, "1-0"), SCAN_EVAL_RESULT), 0);
  std::string many_lines = file_text(out);
  // Joins only the moves; the tags added by game_pgn keep their own lines.
  for (char& c : text)
    if (c == '\n') c = ' ';
  // Makes sure the joined line is long enough for the test to mean something, should the moves or
  // comments be shortened.
  ASSERT_GT(text.size(), 254u * 2);
  ASSERT_EQ(scan(game_pgn(text, "1-0"), SCAN_EVAL_RESULT), 0);
  EXPECT_EQ(file_text(out), many_lines);
  EXPECT_EQ(content_lines(out).size(), size_t(RUY_PLIES - 4));
}

// A normal game after something hostile must still be read whole.
std::string normal_game() {
  // The same score for all moves serves as a mark by which this game's lines are found in an
  // output that may hold others.
  std::vector<int> cp(RUY_PLIES, 25);
  return game_pgn(movetext(RUY_LOPEZ, RUY_PLIES, scores_as_comments(cp)), "1-0");
}

TEST_F(PgnScan, HostileInputNeverStopsTheFollowingGame) {
  std::string thousands_of_moves;
  // The knights go out and back in a cycle of four plies, Nf3 Nf6 Ng1 Ng8, so all 1500 moves are
  // legal and the position keeps coming back to the start.
  for (int i = 0; i < 1500; ++i)
    thousands_of_moves += i % 2 ? (i % 4 == 1 ? "Nf6 " : "Ng8 ") : (i % 4 == 0 ? "Nf3 " : "Ng1 ");
  std::string garbage;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed sequence with unsigned wrap-around, so a failure can be repeated with the same
    // bytes.
    x = x * 1103515245u + 12345u;
    garbage += char(x >> 24);
  }
  // In turn: a very long game, a comment left open, a stray closing brace with an overlong move,
  // random bytes after valid tags, and an overlong tag. The open comment meets no closing brace
  // before the one in the next game's first comment.
  const std::vector<std::string> hostile = {
      game_pgn(thousands_of_moves, "1/2-1/2"),
      game_pgn("1. e4 {+0.30/10 this comment never closes e5 2. Nf3", "1-0"),
      game_pgn("1. e4} e5 Nf3xxxxxxxxxxxxxxxxxxxxxxxxxx Nc6", "1-0"),
      std::string("[Event \"x\"]\n[Result \"1-0\"]\n") + garbage + "\n",
      std::string("[Event \"") + std::string(5000, 'E') + "\"]\n[Result \"1-0\"]\n1. e4 e5\n",
  };
  for (size_t k = 0; k < hostile.size(); ++k) {
    ASSERT_EQ(scan(hostile[k] + normal_game(), SCAN_EVAL_RESULT), 0) << k;
    std::vector<std::string> lines = content_lines(out);
    int normal = 0;
    // Counts just the lines with the normal game's score of 25; whatever the hostile part yields
    // is not judged.
    for (const std::string& l : lines)
      if (l.find(" ce 25; gr ") != std::string::npos) ++normal;
    // All 40 plies but the last four must be there; a smaller number means the hostile part
    // swallowed the start of the game.
    EXPECT_EQ(normal, RUY_PLIES - 4) << "case " << k;
  }
}

TEST_F(PgnScan, GarbageAloneWritesNothingAndSucceeds) {
  std::string garbage(100000, '\0');
  // The bytes run from 0 to 250, NUL and line feed among them.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) % 251);
  // Finding no game is still success for the scanner, unlike the book builder, which exits with 1.
  ASSERT_EQ(scan(garbage, SCAN_LISTING), 0);
  EXPECT_EQ(content_lines(bm).size(), 0u);
}

TEST_F(PgnScan, RefusesToOverwriteItsInputAndNamesMissingFiles) {
  std::string text = normal_game();
  write_text_file(pgn, text);
  EXPECT_EQ(scan_pgn(pgn.c_str(), pgn.c_str(), SCAN_EVAL_RESULT, bm.c_str()), 1);
  // The extra "./" makes the text differ while the file is the same, so the refusal cannot rest on
  // comparing names.
  std::string same_by_other_name = dir + "/./games.pgn";
  EXPECT_EQ(scan_pgn(pgn.c_str(), same_by_other_name.c_str(), SCAN_EVAL_RESULT, bm.c_str()), 1);
  // Checked after both refusals: neither may have opened the input for writing.
  EXPECT_EQ(file_text(pgn), text);
  std::string missing = dir + "/none.pgn";
  EXPECT_EQ(scan_pgn(missing.c_str(), out.c_str(), SCAN_EVAL_RESULT, bm.c_str()), 1);
  EXPECT_EQ(scan_pgn(dir.c_str(), out.c_str(), SCAN_EVAL_RESULT, bm.c_str()), 1);  // a folder
}

// The match manager's own file through the engine binary.
std::vector<int> ply_counts(const std::string& pgn_text) {
  std::vector<int> counts;
  // The prefix is eleven characters long and stoi stops at the closing quote, so the tag for 85
  // plies gives 85. The counts come in file order, one per tag.
  for (const std::string& l : split_lines(pgn_text))
    if (l.rfind("[PlyCount \"", 0) == 0) counts.push_back(std::stoi(l.substr(11)));
  return counts;
}

// Replays real games through the binary in two modes: the listing must hold each game to its last
// ply, and the eval output must have the exact form checked at the end.
TEST(PgnScanBinary, FastchessSampleIsReplayedToEveryGamesEnd) {
  std::string sample = std::string(RILK_SHARED_DIR) + "/pgn/fastchess-sample.pgn";
  std::string dir = make_temp_dir();
  EngineRun run = run_engine({"-use_hce", "-scan_pgn1", sample, "-o", "list.txt"}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The listing mode reports 0 positions, since it writes moves and not position records.
  EXPECT_NE(run.output.find("games= 20, positions= 0"), std::string::npos) << run.output;
  // Listing lines per game against the manager's own ply count.
  std::vector<int> listed;
  for (const std::string& l : split_lines(file_text(dir + "/list.txt"))) {
    // An Event tag opens a new count; other lines that are neither empty nor tags are moves, one
    // for each ply.
    if (l.rfind("[Event ", 0) == 0) listed.push_back(0);
    else if (!listed.empty() && !l.empty() && l[0] != '[') ++listed.back();
  }
  // Comparing whole vectors checks the number of games as well as the length of each.
  EXPECT_EQ(listed, ply_counts(file_text(sample)));
  EXPECT_GT(content_lines(dir + "/tmpX.epd").size(), 0u);

  run = run_engine({"-use_hce", "-scan_pgn2", sample}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = content_lines(dir + "/tmp.epd");
  ASSERT_FALSE(lines.empty());
  // First game: from its FEN tag, White's "+0.42/12" on 1. d4, White won.
  EXPECT_EQ(lines[0], "r1bqkb1r/pppp1p1p/2n4n/4p1p1/6PP/8/PPPPPP1N/RNBQKB1R w KQkq - ce 42; gr 1.0;");
  // The total the program reports must equal the lines really in the file.
  EXPECT_NE(run.output.find("games= 20, positions= " + std::to_string(lines.size())), std::string::npos)
      << run.output;
  for (const std::string& l : lines) {
    // Four FEN fields, then exactly the two operations a trainer reads.
    size_t ce = l.find(" ce "), gr = l.find("; gr ");
    ASSERT_NE(ce, std::string::npos) << l;
    ASSERT_NE(gr, std::string::npos) << l;
    int spaces = 0;
    for (size_t i = 0; i < ce; ++i) spaces += l[i] == ' ';
    // Four fields have three spaces between them; the move counters that other modes write would
    // add two more.
    EXPECT_EQ(spaces, 3) << l;
    // "; gr " is five characters long, so `g` is the rest of the line, and the exact match below
    // allows nothing after the result.
    std::string g = l.substr(gr + 5);
    EXPECT_TRUE(g == "1.0;" || g == "0.0;" || g == "0.5;") << l;
  }
}

}  // namespace

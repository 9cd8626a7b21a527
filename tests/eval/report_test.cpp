// The printed evaluation report and the console commands built on it.
#include <sstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "eval/eval_report.h"
#include "shell/console.h"
#include "hce_test_support.h"
#include "shell/engine.h"

namespace {

// Captures what the evaluation prints and checks its text line by line. A test sets a position in
// an HceBlock, report() runs the evaluation at a given level, and the captured text is split into
// lines that are addressed by fixed offsets. Level 1 gives the section table and score line; level
// 2 adds the parameters and piece-square tables behind them. The console test reaches the same
// output through typed commands, after pointing the global engine at its own block.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The position is set before capture starts, so only the evaluation's own output is returned. The
// score is from the view of the side to move.
std::string report(HceBlock& b, const char* fen, int level) {
  b.set(fen);
  testing::internal::CaptureStdout();
  evaluate_hce(b.td, b.pos()->side, 1, 0, level);
  return testing::internal::GetCapturedStdout();
}

TEST(Report, StartPositionBalancesEverySection) {
  HceBlock b;
  std::vector<std::string> lines = lines_of(report(b, START_FEN, 1));
  // One heading, nine sections, the score line and a closing blank line. Later indexing relies on
  // this count.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "           white  black    pos    mtl");
  const char* labels[] = {"pawns:", "knights:", "bishops:", "rooks:",  "queens:",
                          "king:",  "ppawns:",  "threats:", "special:"};
  for (int i = 0; i < 9; i++) {
    char label[16];
    int w, bl, pos, mtl;
    ASSERT_EQ(std::sscanf(lines[1 + i].c_str(), "%15s %d %d %d %d", label, &w, &bl, &pos, &mtl), 5) << lines[1 + i];
    EXPECT_STREQ(label, labels[i]);
    EXPECT_EQ(mtl, 0);
    if (i < 8) {
      EXPECT_EQ(w, bl) << label;
      EXPECT_EQ(pos, 0) << label;
    } else {
      // With all other rows level, the special row supplies the whole score: 21 is the middlegame
      // half of stm_bonus.
      EXPECT_EQ(w, 21);
      EXPECT_EQ(bl, 0);
    }
  }
  // sscanf skips blanks, so the padding of the label column needs its own check.
  EXPECT_EQ(lines[1].substr(0, 10), "pawns:    ");
  EXPECT_EQ(lines[10], "eval= 21, phase= 0.00, sf= 1.00, rule50= 0");
  EXPECT_EQ(lines[11], "");
}

TEST(Report, MaterialColumnAndPositionalPart) {
  HceBlock b;
  // White is a knight up: the knights row shows 365 in the material column.
  std::vector<std::string> lines = lines_of(report(b, "r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1));
  int w, bl, pos, mtl;
  ASSERT_EQ(std::sscanf(lines[2].c_str(), "knights: %d %d %d %d", &w, &bl, &pos, &mtl), 4) << lines[2];
  EXPECT_EQ(mtl, 365);
  // Only the material figure is pinned; the positional part is compared with the two columns, so
  // knight terms can be retuned without touching this test.
  EXPECT_EQ(pos, w - bl);
}

TEST(Report, HungPiecesAndFreePawnsAreListed) {
  HceBlock b;
  // The rook on c1 attacks c6 along the open file, and the king on e8 is too far away to defend
  // the knight.
  std::string text = report(b, "4k3/8/2n5/8/8/8/3PP3/2R1K3 w - -", 1);
  EXPECT_NE(text.find("\nhung pieces on:  c6\n"), std::string::npos) << text;
  text = report(b, "4k3/7p/1P6/8/8/8/8/4K3 w - -", 1);
  EXPECT_NE(text.find("\nfree pawns on:  b6 h7\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("hung pieces"), std::string::npos);
  // A black knight hanging while Black is to move: the score line is from Black's view.
  text = report(b, "4k3/8/2n5/8/8/8/3PP3/2R1K3 b - -", 1);
  std::vector<std::string> lines = lines_of(text);
  int e = 0;
  // rfind with position 0 tests for a prefix; the 6 skips "eval= " to reach the number.
  for (const std::string& l : lines)
    if (l.rfind("eval= ", 0) == 0) e = std::atoi(l.c_str() + 6);
  EXPECT_EQ(e, evaluate_hce(b.td, BLACK, 1, 0, 0));
}

TEST(Report, ParameterListingOnlyAtLevelTwo) {
  HceBlock b;
  EXPECT_EQ(report(b, START_FEN, 1).find("mtl_pawn"), std::string::npos);
  std::vector<std::string> lines = lines_of(report(b, START_FEN, 2));
  // Requires at least 12 + 166 + 130 = 308 lines, so the fixed offsets below stay inside the
  // vector; the check after the loop makes the count exact.
  ASSERT_GT(lines.size(), 12u + 166u + 13u * 10u - 1u);
  EXPECT_EQ(lines[12], "mtl_pawn                 100 ,  100");
  EXPECT_EQ(lines[12 + 133], "stm_bonus                 21 ,   17");
  EXPECT_EQ(lines[12 + 165], "ttune                      0 ,    0");
  // Titles follow the printed order, not the table order: Pawn2 comes second and King last. Each
  // block takes ten lines: title, eight ranks, blank.
  const char* titles[] = {"Pawn1",   "Pawn2", "Connected Pawn", "Defended Pawn", "Knight1", "Knight2", "Bishop1",
                          "Bishop2", "Rook1", "Rook2",          "Queen1",        "Queen2",  "King"};
  size_t at = 12 + 166;
  for (const char* t : titles) {
    EXPECT_EQ(lines[at], t);
    EXPECT_EQ(lines[at + 9], "");
    at += 10;
  }
  EXPECT_EQ(at, lines.size());
  size_t king = 12 + 166 + 12 * 10;
  // Rank 8 is printed first, middlegame on the left and endgame on the right, so king + 8 is rank
  // 1.
  EXPECT_EQ(lines[king + 1], "   0   0   0   0 -17 -12  -7 -13        0   0   0   0  -2  -2  -1 -46");
  EXPECT_EQ(lines[king + 8], "   0   0   0   0 -18 -32   8   1        0   0   0   0 -49 -34 -59 -87");
  EXPECT_EQ(lines[12 + 166 + 2], "  28  26  27  25  20  12   0 -16       34  32  22   5   2   0   5  -7");
}

std::string console_output(const char* command) {
  // console_command takes a writable buffer, hence the copy of the literal.
  std::string line = command;
  testing::internal::CaptureStdout();
  console_command(line.data());
  return testing::internal::GetCapturedStdout();
}

TEST(Report, ConsoleCommands) {
  HceBlock b;
  // The engine is global, so its game thread is put back at the end, before the block it was lent
  // goes away.
  ThreadData* saved = engine.search.game_td;
  engine.search.game_td = b.td;
  b.set(START_FEN);
  std::string text = console_output("ev");
  EXPECT_EQ(text.rfind("           white", 0), 0u) << text;  // no last move yet
  EXPECT_NE(text.find("\neval= 21, phase= 0.00, sf= 1.00, rule50= 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("mtl_pawn"), std::string::npos);

  // Square 12 is e2 (1 * 8 + 4) and 28 is e4 (3 * 8 + 4).
  ASSERT_TRUE(game_make_move(b.pos(), make_move_word(12, 28)));  // e2e4
  text = console_output("ev");
  EXPECT_EQ(text.rfind("last move was 1. e2e4\n           white", 0), 0u) << text;

  text = console_output("sp");
  EXPECT_NE(text.find("\nmtl_pawn                 100 ,  100\n"), std::string::npos);
  EXPECT_NE(text.find("\nKing\n"), std::string::npos);

  testing::internal::CaptureStdout();
  print_nn_eval(37);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NN eval= 37\n\n");
  engine.search.game_td = saved;
}

}  // namespace

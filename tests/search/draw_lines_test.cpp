// Lines that end where a GUI sees the game drawn: at the hundredth half-move
// without capture or pawn move, and at a position's third occurrence.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

Lines search(const std::string& position, const std::string& go) {
  EngineRun run = run_engine({"-use_hce"}, position + "\n" + go + "\n", make_temp_dir(), 30000);
  return split_lines(run.output);
}

int pv_length(const std::string& info) {
  size_t at = info.find(" pv ");
  if (at == std::string::npos) return -1;
  std::istringstream in(info.substr(at + 4));
  int n = 0;
  for (std::string move; in >> move;) ++n;
  return n;
}

TEST(DrawLines, PrincipalVariationsStopAtTheFiftyMoveDraw) {
  // Four half-moves left before the count reaches 100: no line may run past them.
  Lines lines = search("position fen 4k3/8/8/8/8/8/8/Q3K3 w - - 96 100", "go depth 9");
  std::string last;
  for (const std::string& l : lines) {
    if (l.rfind("info depth", 0) != 0 || pv_length(l) < 0) continue;
    last = l;
    EXPECT_LE(pv_length(l), 4) << l;
  }
  EXPECT_NE(last.find(" score cp 0 "), std::string::npos) << last;  // deep enough, every line is drawn
}

TEST(DrawLines, ADoubleStepNobodyCanTakeRepeatsAsTheSamePosition) {
  // The position after 1.e2e4 comes back twice by knight moves; e4-e3 is no
  // en-passant square (no black pawn), so f3g1 makes it three times: a draw
  // that saves White, a queen down.
  Lines lines =
      search("position fen 3qk1n1/8/8/8/8/8/4P3/4K1N1 w - - 0 1 moves e2e4 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8",
             "go depth 5");
  std::string best, info;
  for (const std::string& l : lines) {
    if (l.rfind("bestmove ", 0) == 0) best = l;
    if (l.rfind("info depth 5 ", 0) == 0) info = l;
  }
  EXPECT_EQ(best.substr(0, 13), "bestmove f3g1");
  EXPECT_NE(info.find(" score cp 0 "), std::string::npos) << info;
}

}  // namespace

// What the progress lines tell a GUI: MultiPV lines in order, bounds marked
// as bounds, analysis of chosen moves, and a real search on a low clock.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

Lines run_uci(const std::string& input) {
  EngineRun run = run_engine({"-use_hce"}, "uci\n" + input, make_temp_dir(), 30000);
  return split_lines(run.output);
}

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// The word after `key` in a line, or "".
std::string word_after(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + " ");
  if (at == std::string::npos) return "";
  std::istringstream in(line.substr(at + key.size() + 2));
  std::string w;
  in >> w;
  return w;
}

int cp_score(const std::string& line) { return std::stoi(word_after(line, "cp")); }

TEST(UciLines, MultiPvLinesOfADepthComeBestFirstAndLineOneIsTheMove) {
  for (const char* fen :
       {"7k/8/8/8/8/8/6PP/6BK w - -", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"}) {
    Lines lines = run_uci(std::string("setoption name MultiPV value 3\nposition fen ") + fen + "\ngo depth 7\n");
    std::string best, last_first;
    int checked = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (starts(lines[i], "bestmove ")) best = word_after(" " + lines[i], "bestmove");
      if (!starts(lines[i], "info multipv 1 ")) continue;
      // A full set: lines 1, 2, 3 of one depth, scores never rising.
      if (i + 2 >= lines.size() || !starts(lines[i + 1], "info multipv 2 ")) continue;
      ASSERT_TRUE(starts(lines[i + 2], "info multipv 3 ")) << lines[i + 2];
      EXPECT_EQ(word_after(lines[i], "depth"), word_after(lines[i + 2], "depth"));
      EXPECT_GE(cp_score(lines[i]), cp_score(lines[i + 1])) << lines[i] << "\n" << lines[i + 1];
      EXPECT_GE(cp_score(lines[i + 1]), cp_score(lines[i + 2])) << lines[i + 1] << "\n" << lines[i + 2];
      last_first = word_after(lines[i], "pv");
      ++checked;
    }
    EXPECT_GE(checked, 5) << fen;
    EXPECT_EQ(best, last_first) << fen;
  }
}

TEST(UciLines, AMultiPvChangeDuringASearchWaitsForTheNextOne) {
  EnginePipe engine({"-use_hce"});
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 10000));
  engine.send("position startpos");
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for("info depth", 5000));
  engine.send("setoption name MultiPV value 3");
  engine.send("isready");
  Lines seen;
  ASSERT_TRUE(engine.wait_for("readyok", 5000, nullptr, &seen));
  engine.send("stop");
  ASSERT_TRUE(engine.wait_for("bestmove", 5000, nullptr, &seen));
  for (const std::string& l : seen) EXPECT_FALSE(starts(l, "info multipv")) << l;
  engine.send("go depth 4");
  seen.clear();
  ASSERT_TRUE(engine.wait_for("bestmove", 5000, nullptr, &seen));
  int third = 0;
  for (const std::string& l : seen) {
    EXPECT_EQ(l.find("multipv 0"), std::string::npos) << l;
    third += starts(l, "info multipv 3 ");
  }
  EXPECT_GT(third, 0);  // the next search has the three lines
  EXPECT_EQ(engine.quit(), 0);
}

TEST(UciLines, AspirationFailuresAreMarkedAsBounds) {
  // The score jumps between depths here: some window fails.
  Lines lines = run_uci("position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1\ngo depth 9\n");
  int bounds = 0;
  std::string last;
  for (const std::string& l : lines) {
    if (!starts(l, "info depth")) continue;
    std::string after_score = word_after(l, "score");
    if (after_score.empty()) continue;
    last = l;
    // The marker stands right after the score's value.
    std::string marker = word_after(l, after_score + " " + word_after(l, after_score));
    bounds += marker == "lowerbound" || marker == "upperbound";
  }
  EXPECT_GT(bounds, 0);
  // The last line, after the search ended by its depth, is exact.
  EXPECT_EQ(last.find("bound"), std::string::npos) << last;
}

TEST(UciLines, SearchmovesRestrictsTheRoot) {
  Lines lines = run_uci("position startpos\ngo depth 6 searchmoves a2a3 h2h3\n");
  std::string best;
  for (const std::string& l : lines) {
    if (starts(l, "bestmove ")) best = l.substr(9, 4);
    if (starts(l, "info depth")) {
      std::string first = word_after(l, "pv");
      EXPECT_TRUE(first == "a2a3" || first == "h2h3") << l;
    }
  }
  EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
  // A list with no legal move in it leaves the whole root.
  lines = run_uci("position startpos\ngo depth 3 searchmoves e2e5\n");
  bool answered = false;
  for (const std::string& l : lines) answered |= starts(l, "bestmove ") && l != "bestmove null";
  EXPECT_TRUE(answered);
}

TEST(UciLines, ALowClockWithAnIncrementStillSearches) {
  for (const char* go : {"go wtime 300 btime 300 winc 1000 binc 1000", "go wtime 300 btime 300",
                         "go wtime 120 btime 120 winc 20 binc 20"}) {
    Lines lines = run_uci(std::string("position startpos\n") + go + "\n");
    int depth = 0;
    for (const std::string& l : lines)
      if (starts(l, "info depth ") && !word_after(l, "pv").empty())
        depth = std::max(depth, std::stoi(word_after(" " + l, "depth")));
    // At least the first iteration, whatever the clock; with the increment a real search.
    EXPECT_GE(depth, 1) << go;
    if (std::string(go).find("winc 1000") != std::string::npos) {
      EXPECT_GE(depth, 4) << go;
    }
  }
}

TEST(UciLines, ANearlyEmptyClockClaimsNoMateItHasNotProved) {
  // Rxd7 is searched first (a capture) and walks into Re1 mate; the other
  // moves do not. A search cut after that first move would report being
  // mated and play it.
  for (int i = 0; i < 3; ++i) {
    Lines lines = run_uci("position fen 4r1k1/3p1ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo wtime 150 btime 150\n");
    for (const std::string& l : lines) {
      if (starts(l, "info depth")) {
        EXPECT_EQ(l.find("score mate -"), std::string::npos) << l;
      }
      if (starts(l, "bestmove ")) {
        EXPECT_NE(l.substr(9, 4), "d1d7") << l;
      }
    }
  }
}

}  // namespace

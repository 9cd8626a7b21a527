// Every "go" limit through the real engine, as a GUI sends them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine_process.h"
#include "hce_session.h"

namespace {

using Session = HceSession;

// The spaces around the word keep "depth" from matching "seldepth", but also miss a word that ends
// the line. With no match the result is empty, from which info_field gives -1.
std::string last_info_with(const std::vector<std::string>& lines, const std::string& word) {
  std::string found;
  for (auto& l : lines)
    if (l.rfind("info", 0) == 0 && l.find(" " + word + " ") != std::string::npos) found = l;
  return found;
}

// All cases share one engine, so a missing answer is fatal: a late "bestmove" would be taken for
// the next case's. The lower bounds catch a search that gives up its time too early.
TEST(GoLimits, EachLimitEndsTheSearchInTime) {
  struct Case {
    const char* go;
    double min_seconds, max_seconds;  // generous: the machine is shared
  };
  const Case cases[] = {
      {"go movetime 300", 0.25, 1.0},
      {"go wtime 2000 btime 2000", 0.0, 1.0},  // 2 s / 33 moves
      {"go wtime 3000 btime 3000 winc 200 binc 200", 0.0, 1.2},
      {"go wtime 5000 btime 5000 movestogo 2", 0.5, 3.5},  // a third of the clock, time to spare
      {"go depth 4", 0.0, 3.0},
      {"go nodes 20000", 0.0, 3.0},
  };
  Session s;
  for (const Case& c : cases) {
    s.engine.send("position startpos moves e2e4 e7e5");
    // Taken before the command is sent, so the measured time includes the engine's start of the
    // search and the trip through both pipes.
    double start = seconds_now();
    s.engine.send(c.go);
    std::string line;
    ASSERT_TRUE(s.engine.wait_for("bestmove", 10000, &line)) << c.go;
    double took = seconds_now() - start;
    EXPECT_GE(took, c.min_seconds) << c.go;
    EXPECT_LE(took, c.max_seconds) << c.go;
    EXPECT_NE(line, "bestmove null") << c.go;
  }
}

TEST(GoLimits, DepthAndNodeBudgetsAreKept) {
  Session s;
  std::vector<std::string> seen;
  s.engine.send("position startpos");
  s.engine.send("go depth 5");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 10000, nullptr, &seen));
  std::string last = last_info_with(seen, "depth");
  EXPECT_EQ(info_field(last, "depth"), 5) << last;

  // Without this, a node count left from the depth search could pass for the result of this one.
  seen.clear();
  s.engine.send("go nodes 30000");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 10000, nullptr, &seen));
  last = last_info_with(seen, "nodes");
  long long nodes = info_field(last, "nodes");
  // The budget varies by up to 4 % per search; one node past it stops.
  EXPECT_GT(nodes, 0) << last;
  // 30000 plus 4 % is 31200; the 2 leaves room for the nodes that notice the limit.
  EXPECT_LE(nodes, 31200 + 2) << last;
}

TEST(GoLimits, InfiniteRunsUntilStopAndAnswersIsready) {
  Session s;
  s.engine.send("position startpos");
  s.engine.send("go infinite");
  std::string line;
  // No bestmove of its own accord.
  EXPECT_FALSE(s.engine.wait_for("bestmove", 600, &line)) << line;
  s.engine.send("isready");
  // An answer here shows that the engine reads its input while the search is still running.
  ASSERT_TRUE(s.engine.wait_for("readyok", 1000));
  double start = seconds_now();
  s.engine.send("stop");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 2000, &line));
  EXPECT_LT(seconds_now() - start, 0.25);  // a few ms normally; the bound allows a loaded machine
  EXPECT_NE(line, "bestmove null");
}

TEST(GoLimits, StopRightAfterGoStillGivesALegalMove) {
  Session s;
  s.engine.send("position startpos moves d2d4");
  s.engine.send("go infinite");
  // Sent without waiting for any output, so it may arrive before the first iteration has finished;
  // a move must be ready even then.
  s.engine.send("stop");
  std::string line;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 2000, &line));
  EXPECT_NE(line, "bestmove null");
}

TEST(GoLimits, PonderWaitsForPonderhitThenKeepsTheClock) {
  Session s;
  s.engine.send("position startpos moves e2e4");
  s.engine.send("go ponder wtime 2000 btime 2000");
  std::string line;
  // By the share noted above, 2 s / 33 is about 60 ms, so an engine that let the clock run out
  // while pondering would have answered well within these 700 ms.
  EXPECT_FALSE(s.engine.wait_for("bestmove", 700, &line)) << "a ponder search is never stopped by time";
  double start = seconds_now();
  s.engine.send("ponderhit");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 3000, &line));
  EXPECT_LT(seconds_now() - start, 1.0);  // the time already spent pondering counts
  EXPECT_NE(line, "bestmove null");
}

TEST(GoLimits, PonderSearchThatEndsByItselfWaitsForTheGui) {
  Session s;
  // White mates in one: the iterations end at once, but while pondering the
  // answer must wait for "ponderhit" or "stop".
  s.engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -");
  s.engine.send("go ponder wtime 10000 btime 10000");
  std::string line;
  EXPECT_FALSE(s.engine.wait_for("bestmove", 500, &line)) << line;
  s.engine.send("stop");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 1000, &line));
  // Thirteen characters are "bestmove " and a four-character move; a ponder move that may follow
  // is left out.
  EXPECT_EQ(line.substr(0, 13), "bestmove d1d8");
}

TEST(GoLimits, NewGoFirstAnswersTheRunningSearch) {
  // Every "go" gets its own "bestmove": the running search answers, then the new one.
  Session s;
  s.engine.send("position startpos");
  s.engine.send("go infinite");
  // Makes sure the first search is already printing before the second "go" arrives, so that it
  // really interrupts something.
  s.engine.wait_for("info", 2000);
  s.engine.send("go depth 3");
  std::vector<std::string> seen;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, nullptr, &seen));
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, nullptr, &seen));
  // "readyok" serves as a fence: whatever the engine printed before it lands in `after`, where a
  // surplus answer would show.
  s.engine.send("isready");
  std::vector<std::string> after;
  ASSERT_TRUE(s.engine.wait_for("readyok", 2000, nullptr, &after));
  // rfind with position 0 gives 0 only for a line that starts with the word.
  for (auto& l : after) EXPECT_NE(l.rfind("bestmove", 0), 0u) << "a third bestmove for two go commands";
}

TEST(GoLimits, MateInTwoIsFoundAndReported) {
  Session s;
  // 1.Nf6+ gxf6 2.Bxf7 mate.
  s.engine.send("position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -");
  s.engine.send("go depth 6");
  std::vector<std::string> seen;
  std::string line;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 10000, &line, &seen));
  EXPECT_EQ(line.substr(0, 13), "bestmove d5f6");
  std::string last = last_info_with(seen, "score");
  // The count is in moves, not half-moves: the mate comes on White's second move, the third
  // half-move. The closing space keeps "mate 2" from matching "mate 20".
  EXPECT_NE(last.find("score mate 2 "), std::string::npos) << last;
}

TEST(GoLimits, BeingMatedIsReportedWithANegativeCount) {
  Session s;
  // After 1.Nf6+ Black is mated next move whatever it does.
  s.engine.send("position fen r2qkb1r/pp2nppp/3p1N2/2pN2B1/2BnP3/3P4/PPP2PPP/R2bK2R b KQkq -");
  s.engine.send("go depth 4");
  std::vector<std::string> seen;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 10000, nullptr, &seen));
  std::string last = last_info_with(seen, "score");
  // Scores are from the side to move, here Black, hence the minus sign.
  EXPECT_NE(last.find("score mate -1 "), std::string::npos) << last;
}

TEST(GoLimits, OverTheFiftyMoveCountAnswersAtOnceWithALegalMove) {
  Session s;
  std::string moves;
  // Each round brings both pieces back to where they started, so the position stays the same while
  // the count grows by four: 26 rounds make 104, past the limit of 100.
  for (int i = 0; i < 26; i++) moves += " a1a2 e5e6 a2a1 e6e5";  // 104 plies, nothing captured
  s.engine.send("position fen 8/8/8/4k3/8/8/8/KQ6 w - - moves" + moves);
  double start = seconds_now();
  s.engine.send("go wtime 60000 btime 60000");
  std::string line;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &line));
  // A 1/33 share of this clock would be about 1.8 s, so half a second tells an immediate answer
  // from a timed search.
  EXPECT_LT(seconds_now() - start, 0.5);  // no search is run
  EXPECT_NE(line, "bestmove null");
}

TEST(GoLimits, PonderOverTheFiftyMoveCountWaitsForPonderhit) {
  Session s;
  std::string moves;
  for (int i = 0; i < 26; i++) moves += " a1a2 e5e6 a2a1 e6e5";
  s.engine.send("position fen 8/8/8/4k3/8/8/8/KQ6 w - - moves" + moves);
  s.engine.send("go ponder wtime 60000 btime 60000");
  std::string line;
  // The move is available at once here, yet the rule that a pondering engine stays silent comes
  // first.
  EXPECT_FALSE(s.engine.wait_for("bestmove", 500, &line)) << "bestmove while pondering: " << line;
  s.engine.send("ponderhit");
  ASSERT_TRUE(s.engine.wait_for("bestmove", 2000, &line));
  EXPECT_NE(line, "bestmove null");
}

TEST(GoLimits, MultiPvSearchesNoMoreLinesThanMoves) {
  Session s;
  s.engine.send("setoption name MultiPV value 3");
  // The rook checks along the h-file, which leaves the king only g7 and g8: one line fewer than
  // the three asked for.
  s.engine.send("position fen 7k/8/8/8/8/8/8/K6R b - -");  // in check, two replies
  s.engine.send("go depth 4");
  std::vector<std::string> seen;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, nullptr, &seen));
  // Indexed by the line number itself, so slot 0 stays unused. Lines without the field give -1 and
  // are filtered out by the range check.
  int lines[4] = {0, 0, 0, 0};
  for (auto& l : seen) {
    long long n = info_field(l, "multipv");
    if (n >= 1 && n <= 3) lines[n]++;
  }
  EXPECT_GT(lines[1], 0);
  EXPECT_GT(lines[2], 0);
  EXPECT_EQ(lines[3], 0);
}

TEST(GoLimits, ShowPrintsThePruningSettings) {
  Session s;
  s.engine.send("setoption name Selectivity value 0");
  s.engine.send("_show");
  std::string line;
  // The order of the two waits matters: lines read on the way to a prefix are dropped, so a
  // setting printed earlier couldn't be found afterwards.
  ASSERT_TRUE(s.engine.wait_for("BP_margin= ", 3000, &line));
  EXPECT_EQ(line, "BP_margin= 5000");
  ASSERT_TRUE(s.engine.wait_for("NMP_depth= ", 3000, &line));
  EXPECT_EQ(line, "NMP_depth= 100");
}

TEST(GoLimits, TerminalPositionsAnswerWithoutAMove) {
  Session s;
  s.engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - -");  // stalemate
  s.engine.send("go depth 5");
  std::string line;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &line));
  // "0000" is the UCI null move. The whole line is compared, so nothing may follow it.
  EXPECT_EQ(line, "bestmove 0000");
}

}  // namespace

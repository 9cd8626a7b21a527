// How searches start, end and answer as a GUI or a script drives them: one
// "bestmove" for every "go", and only when the protocol allows it.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "engine_process.h"
#include "hce_session.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

using Session = HceSession;

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

int count_starting(const Lines& lines, const std::string& prefix) {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return starts(l, prefix); }));
}

TEST(UciFlow, GoAfterARefusedPositionAnswersTheNullMove) {
  Session s;
  const char* refused[] = {
      "position fen 8/8/8/8/8/8/8/8 w - -",       // no kings
      "position fen 4k3/8/8/8/8/8/8/4QK2 w - -",  // the side not to move is in check
      "position fen 3Pk3/8/8/8/8/8/8/4K3 w - -",  // a pawn on the last rank
      "position startpos moves e2e4 e7e5 e1e3",   // an illegal move
  };
  for (const char* position : refused) {
    s.engine.send("position startpos moves e2e4");
    s.engine.send(position);
    s.engine.send("go depth 3");
    Lines seen;
    std::string best;
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best, &seen)) << position;
    EXPECT_EQ(best, "bestmove 0000") << position;
    EXPECT_GE(count_starting(seen, "info string no search: "), 1) << position;
  }
  // A sound position afterwards is searched again.
  s.engine.send("position startpos moves e2e4");
  s.engine.send("go depth 3");
  std::string best;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best));
  EXPECT_NE(best, "bestmove 0000");
  EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;  // a Black move after 1.e4
}

TEST(UciFlow, PonderOnARefusedPositionWaitsForStop) {
  Session s;
  s.engine.send("position fen 8/8/8/8/8/8/8/8 w - -");
  s.engine.send("go ponder");
  Lines seen = s.sync();
  EXPECT_EQ(count_starting(seen, "bestmove"), 0);
  s.engine.send("stop");
  std::string best;
  ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best));
  EXPECT_EQ(best, "bestmove 0000");
}

TEST(UciFlow, CommandsThatChangeTheGameAnswerTheRunningSearchFirst) {
  for (const char* change : {"position startpos moves e2e4", "ucinewgame"}) {
    Session s;
    s.engine.send("position startpos");
    s.engine.send("go infinite");
    ASSERT_TRUE(s.engine.wait_for("info depth", 5000)) << change;
    s.engine.send(change);
    std::string best;
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best)) << change << ": the search was dropped";
    EXPECT_TRUE(best[10] == '2' || best[10] == '3' || best[10] == '4') << best;  // a White move
    s.engine.send("position startpos moves e2e4");
    s.engine.send("go depth 3");
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best)) << change;
    EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;  // then a Black move after 1.e4
    EXPECT_EQ(count_starting(s.sync(), "bestmove"), 0) << change;
  }
}

TEST(UciFlow, PonderAtARootWithoutMovesWaitsForTheGui) {
  struct Case {
    const char* fen;
    const char* score;
    const char* release;
  } cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", "info depth 0 score mate 0", "stop"},  // mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", "info depth 0 score cp 0", "stop"},    // stalemate
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", "info depth 0 score cp 0", "ponderhit"},
  };
  for (const Case& c : cases) {
    Session s;
    s.engine.send(std::string("position fen ") + c.fen);
    s.engine.send("go ponder wtime 10000 btime 10000");
    // The result comes first, and then nothing until the GUI's word.
    Lines seen;
    ASSERT_TRUE(s.engine.wait_for(c.score, 5000, nullptr, &seen)) << c.fen;
    s.listen(300, &seen);
    EXPECT_EQ(count_starting(seen, "bestmove"), 0) << c.fen;
    s.engine.send(c.release);
    std::string best;
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best)) << c.fen;
    EXPECT_EQ(best, "bestmove 0000");
  }
}

TEST(UciFlow, InfiniteSearchThatEndsByItselfWaitsForStop) {
  const char* roots[] = {
      "k7/8/1K6/8/8/8/8/7R w - -",  // mate in one: found at once
      "7k/8/8/8/8/8/8/K5R1 b - -",  // a single legal reply (Kh7)
  };
  for (const char* fen : roots) {
    Session s;
    s.engine.send(std::string("position fen ") + fen);
    s.engine.send("go infinite");
    Lines seen;
    ASSERT_TRUE(s.engine.wait_for("info depth", 5000, nullptr, &seen)) << fen;
    s.listen(1500, &seen);  // long past the end of the search
    EXPECT_EQ(count_starting(seen, "bestmove"), 0) << fen << ": answered before stop";
    s.engine.send("stop");
    std::string best;
    ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, &best)) << fen;
    EXPECT_NE(best, "bestmove 0000") << fen;
  }
}

EngineRun run_piped(const std::string& input, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-use_hce"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_engine(args, input, make_temp_dir(), 60000);
}

TEST(UciFlow, EndOfInputLetsALimitedSearchFinishAndEndsAnInfiniteOne) {
  EngineRun run = run_piped("uci\nposition startpos\ngo depth 9\n");
  Lines lines = split_lines(run.output);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_GE(count_starting(lines, "info depth 9 "), 1) << run.output;  // ran to its own end
  EXPECT_EQ(count_starting(lines, "bestmove "), 1) << run.output;

  for (const char* go : {"go infinite", "go ponder wtime 10000 btime 10000"}) {
    run = run_piped(std::string("position startpos\n") + go + "\n");
    EXPECT_EQ(run.exit_code, 0) << go;
    EXPECT_EQ(count_starting(split_lines(run.output), "bestmove "), 1) << go << "\n" << run.output;
  }
  // "quit" keeps its meaning: the search ends unreported.
  run = run_piped("position startpos\ngo infinite\nquit\n");
  EXPECT_EQ(count_starting(split_lines(run.output), "bestmove "), 0) << run.output;
}

TEST(UciFlow, EndOfInputReportsAPipedConsoleSearch) {
  for (const char* go : {"go 6", "go", "mv"}) {
    EngineRun run = run_piped(std::string("set level 0 3 0\n") + go + "\n", {"-c"});
    EXPECT_EQ(run.exit_code, 0) << go;
    EXPECT_EQ(count_starting(split_lines(run.output), "move= "), 1) << go << "\n" << run.output;
  }
}

}  // namespace

// The console commands that search, typed as a person would.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine_process.h"

namespace {

struct Console {
  EnginePipe engine{{"-use_hce", "-c"}};
  std::vector<std::string> seen;
  // Sends a line and collects output until a line starting with `until`.
  bool run(const std::string& line, const std::string& until, int timeout_ms = 10000) {
    engine.send(line);
    return engine.wait_for(until, timeout_ms, nullptr, &seen);
  }
  bool saw(const std::string& text) const {
    for (auto& l : seen)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  ~Console() { EXPECT_EQ(engine.quit(), 0); }
};

TEST(ConsoleSearch, AnalyseToDepthThenWalkThePrincipalVariation) {
  Console c;
  ASSERT_TRUE(c.run("go 5", "move= "));
  EXPECT_TRUE(c.saw("Ply= 0, cnt50= 0"));
  ASSERT_TRUE(c.run("bd", "Hash fill= "));  // the statistics line follows the result
  ASSERT_TRUE(c.run("pv", "PV: "));
  EXPECT_NE(c.seen.back().size(), std::string("PV: ").size()) << "an empty line after a search";
}

TEST(ConsoleSearch, DotStopsAnEndlessAnalysis) {
  Console c;
  c.run("an", "00] 05");
  double start = seconds_now();
  ASSERT_TRUE(c.run(".", "move= ", 3000));
  EXPECT_LT(seconds_now() - start, 1.0);
}

TEST(ConsoleSearch, SetReportsWhatItChanged) {
  Console c;
  struct Case {
    const char* command;
    const char* reply;
  };
  const Case cases[] = {
      {"set level 40 5:00 2", "set level to 40 moves in 300.00 seconds, inc 2.00"},
      {"set NMP_depth 5", "NMP_depth set to 5"},
      {"set Selectivity 0", "Selectivity set to 0"},
      {"set ss 0", "selectivity set to OFF"},
      {"set ss 1", "set default personality"},
      {"set target_nps 5000", "target_nps set to 5000"},
  };
  for (const Case& k : cases) EXPECT_TRUE(c.run(k.command, k.reply, 3000)) << k.command;
  ASSERT_TRUE(c.run("lmr", "LMR table:", 3000));
  EXPECT_TRUE(c.saw("NMP_depth= 3"));  // "ss 1" restored the defaults
}

TEST(ConsoleSearch, SelfPlayRunsToTheEndOfTheGame) {
  Console c;
  c.engine.send("fen 8/8/8/4k3/8/8/8/KQ6 w - -");
  c.engine.send("set depth 6");
  c.engine.send("self");
  // King and queen mate in a few moves; self-play stops when no move is left.
  ASSERT_TRUE(c.engine.wait_for("move= null", 30000, nullptr, &c.seen));
  int moves = 0;
  for (auto& l : c.seen) moves += l.rfind("move= ", 0) == 0;
  EXPECT_GT(moves, 2);
}

}  // namespace

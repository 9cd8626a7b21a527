// The benchmark through the engine binary: its lines and its repeatability.
#include <gtest/gtest.h>
#include <string>
#include "engine_process.h"
#include "shell/uci.h"

namespace {

struct BenchRun {
  std::vector<std::string> pos_lines;
  std::string header, total;
};

BenchRun run_bench_switch(const std::vector<std::string>& args) {
  EnginePipe engine(args);
  BenchRun r;
  std::string line;
  while (engine.read_line(&line, 60000)) {
    if (line.rfind("pos ", 0) == 0) r.pos_lines.push_back(line);
    if (line.find("running benchmark") != std::string::npos) r.header = line;
    if (line.rfind("total time= ", 0) == 0) r.total = line;
  }
  return r;
}

std::string nodes_of(const std::string& total) {
  size_t at = total.find("nodes= ");
  if (at == std::string::npos) return "";
  size_t begin = at + 7, end = begin;
  while (end < total.size() && total[end] >= '0' && total[end] <= '9') end++;
  return total.substr(begin, end - begin);
}

TEST(Bench, TwentyPositionsAndARepeatableNodeTotal) {
  BenchRun a = run_bench_switch({"-use_hce", "-bench", "-d", "5"});
  ASSERT_EQ(a.pos_lines.size(), 20u);
  EXPECT_EQ(a.pos_lines[0].rfind("pos  0: ", 0), 0u) << a.pos_lines[0];
  EXPECT_EQ(a.pos_lines[19].rfind("pos 19: ", 0), 0u) << a.pos_lines[19];
  EXPECT_EQ(a.header, std::string(ENGINE_NAME) + " running benchmark using 1 threads");
  std::string nodes = nodes_of(a.total);
  ASSERT_FALSE(nodes.empty()) << a.total;
  EXPECT_NE(nodes, "0");
  // One thread at a fixed depth from an empty table: the same tree every time.
  BenchRun b = run_bench_switch({"-use_hce", "-bench", "-d", "5"});
  EXPECT_EQ(nodes_of(b.total), nodes);
}

TEST(Bench, MainThreadVariantRunsTenPositions) {
  BenchRun r = run_bench_switch({"-use_hce", "-pbench", "-d", "4"});
  EXPECT_EQ(r.pos_lines.size(), 10u);
  EXPECT_FALSE(nodes_of(r.total).empty()) << r.total;
}

TEST(Bench, HeaderNamesTheThreadCount) {
  BenchRun r = run_bench_switch({"-use_hce", "-threads", "4", "-bench", "-d", "3"});
  EXPECT_EQ(r.header, std::string(ENGINE_NAME) + " running benchmark using 4 threads");
  EXPECT_EQ(r.pos_lines.size(), 20u);
}

}  // namespace

namespace {

// A command that ends the running search itself ("go" and its kinds, a new
// game, a position) ends only that position: the benchmark goes on with its
// own depth, and "quit" ends it after the current position.
TEST(Bench, CommandsDuringTheRunEndOnePositionEach) {
  struct Case {
    const char* command;
    size_t positions;
  };
  const Case cases[] = {{"go depth 3", 20}, {"go infinite", 20},       {"go ponder", 20}, {"ucinewgame", 20},
                        {"stop", 20},       {"position startpos", 20}, {"isready", 20},   {"quit", 1}};
  for (const Case& c : cases) {
    EnginePipe engine({"-use_hce", "-d", "8", "-bench"});
    engine.send(c.command);
    BenchRun r;
    std::string line;
    // Depth 8 takes well under a second per position; "go infinite" left in
    // force would search the next one for ever.
    while (engine.read_line(&line, 30000)) {
      if (line.rfind("pos ", 0) == 0) r.pos_lines.push_back(line);
      if (line.rfind("total time= ", 0) == 0) r.total = line;
      if (line == "readyok") r.header = line;
    }
    EXPECT_EQ(r.pos_lines.size(), c.positions) << c.command;
    EXPECT_FALSE(r.total.empty()) << c.command;
    if (std::string(c.command) == "isready") {
      EXPECT_EQ(r.header, "readyok");
    }
  }
}

}  // namespace

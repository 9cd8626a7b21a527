// A short self-play match at a fast time control through the match harness:
// every move legal, no crash, no hang, no loss on time, ponder on. Long
// matches are run by hand with the same program (see the README).
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

void expect_clean_match(const std::string& options) {
  std::string cmd = std::string(RILK_MATCH_BINARY) + " " + RILK_BINARY + " " + options + " -- -use_hce 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("faults 0"), std::string::npos) << out;
}

}  // namespace

TEST(SelfPlayMatch, FastGamesWithPonderEndRegularly) {
  // A little more clock than the opt-in fast matches: the default suite runs
  // beside other tests on machines with as few as two cores.
  expect_clean_match("-games 2 -tc 2 -inc 0.05 -ponder -maxply 160 -seed 7");
}

// Opt-in (--gtest_also_run_disabled_tests): hundreds of games, about an hour.
TEST(SelfPlayMatch, DISABLED_LongMatches) {
  expect_clean_match("-games 200 -tc 1 -inc 0.01 -seed 1 -quiet");
  expect_clean_match("-games 100 -tc 1 -inc 0.01 -ponder -threads 2 -seed 2 -quiet");
  expect_clean_match("-games 40 -tc 10 -inc 0.1 -ponder -seed 3 -quiet");
  expect_clean_match("-games 100 -tc 1 -inc 0.01 -ponder -threads 4 -seed 4 -quiet");
  expect_clean_match("-games 10 -tc 2 -inc 0 -movestogo 10 -ponder -threads 2 -seed 5 -quiet");
}

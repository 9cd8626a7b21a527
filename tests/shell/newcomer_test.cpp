// What a new user tries first: the help and version switches, installing the
// engine where a GUI finds it, and driving it from an xboard GUI through polyglot.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// The match is at the start of a line only, so a switch mentioned inside another switch's
// description does not count as listed.
bool has_line_starting(const Lines& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// A file that cannot be opened gives an empty text, which lets the polyglot test start polling
// before its output file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Newcomer, HelpListsTheSwitchesAndStartsNothing) {
  for (const char* form : {"--help", "-h"}) {
    // The input stays open-ended: an engine that started would answer "uci".
    EngineRun run = run_engine({form}, "uci\nisready\n", make_temp_dir());
    EXPECT_EQ(run.exit_code, 0) << form << "\n" << run.output;
    Lines lines = split_lines(run.output);
    for (const char* sw : {"  -c ", "  -hash MB ", "  -threads N ", "  -use_hce ", "  -bench ", "  --version "})
      EXPECT_TRUE(has_line_starting(lines, sw)) << form << " lacks " << sw << "\n" << run.output;
    EXPECT_EQ(run.output.find("Hello from"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("uciok"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("readyok"), std::string::npos) << run.output;
  }
}

TEST(Newcomer, VersionPrintsNameAndVersionOnly) {
  EngineRun run = run_engine({"--version"}, "uci\n", make_temp_dir());
  EXPECT_EQ(run.exit_code, 0);
  // The whole output is compared, so a greeting or an answer to the "uci" on the input would fail
  // the test.
  EXPECT_EQ(split_lines(run.output), Lines{"Rilk 5.00"}) << run.output;
}

TEST(Newcomer, InstallPutsTheEngineInThePrefixBinFolder) {
  std::string prefix = make_temp_dir();
  std::string build_dir = RILK_BUILD_DIR;
  // The --prefix option sends the installation into the temporary folder, whatever prefix the
  // build was configured with. The output goes to install.log, which the failure messages print.
  std::string cmd = std::string("\"") + RILK_CMAKE_COMMAND + "\" --install \"" + build_dir + "\" --prefix \"" +
                    prefix + "\" > \"" + prefix + "/install.log\" 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(prefix + "/install.log");
  std::string installed = prefix + "/bin/rilk";
  ASSERT_EQ(access(installed.c_str(), X_OK), 0) << read_file(prefix + "/install.log");
  // Only the engine goes there: the test programs stay in the build.
  EXPECT_NE(access((prefix + "/bin/rilk_tests").c_str(), F_OK), 0);
  EXPECT_NE(access((prefix + "/bin/rilk_match").c_str(), F_OK), 0);
  // The installed copy is run, not the one in the build folder, to show that it starts from its
  // new place.
  FILE* p = popen(("\"" + installed + "\" --version").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(std::string(line), "Rilk 5.00\n");
}

// The README's xboard route: polyglot translates xboard to UCI.
TEST(Newcomer, PlaysAMoveForAnXboardGuiThroughPolyglot) {
  const char* polyglot = "/usr/games/polyglot";
  ASSERT_EQ(access(polyglot, X_OK), 0) << "polyglot is missing: run scripts/deps.sh";
  std::string dir = make_temp_dir();
  std::string out = dir + "/polyglot.out";
  // popen gives a pipe in one direction only, so commands go in through it and the replies go to a
  // file that the loop below polls. The exec replaces the shell, so pclose waits for polyglot
  // itself.
  std::string cmd = std::string("cd \"") + dir + "\" && exec " + polyglot + " -noini -ec \"" + RILK_BINARY +
                    " -use_hce\" > \"" + out + "\" 2>&1";
  FILE* gui = popen(cmd.c_str(), "w");
  ASSERT_NE(gui, nullptr);
  std::fputs("xboard\nprotover 2\nnew\nsd 3\ngo\n", gui);
  // Without the flush the commands could sit in the stdio buffer until pclose, and the loop would
  // wait out its 60 seconds.
  std::fflush(gui);
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    seen = read_file(out);
    if (seen.find("\nmove ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Polyglot is told to quit and waited for before any check on its output, so a failed check
  // leaves no process behind.
  std::fputs("quit\n", gui);
  pclose(gui);
  EXPECT_NE(seen.find("feature done=1"), std::string::npos) << seen;
  // The leading newline ties the match to the start of a line. The searched text is 6 characters
  // long, so the move starts at at + 6: from "move e2e4" it takes "e2e4", and move[1] is the rank
  // '2'. White's first move can only start on rank 1 (a knight) or rank 2 (a pawn).
  size_t at = seen.find("\nmove ");
  ASSERT_NE(at, std::string::npos) << seen;
  // A move of White from the start position, in coordinate form.
  std::string move = seen.substr(at + 6, 4);
  EXPECT_TRUE(move[1] == '1' || move[1] == '2') << seen;
}

}  // namespace

// The log file's life and the command-line switches.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "eval/nn_embedded.h"
#include "temp_dir.h"
#include "search/records.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "app/switches.h"
#include "shell/uci.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

const std::string GREETING = std::string("Hello from ") + ENGINE_NAME;

// A missing file gives a marker text instead of an empty one, so a log that was never created can
// be told from one that was created but holds nothing.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogFile, SwitchReplacesAnOldLogAndRecordsCommands) {
  std::string dir = make_temp_dir();
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the engine starts.
  std::ofstream(dir + "/rilk.log") << "OLD CONTENT\n";
  EngineRun run = run_engine({"-use_hce", "-log"}, "isready\n\nquit\n", dir);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::string log = read_file(dir + "/rilk.log");
  EXPECT_EQ(log.find("OLD CONTENT"), std::string::npos) << log;
  EXPECT_NE(log.find(GREETING + "\nusing hand-crafted evaluation\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CMD: isready\nreadyok\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CMD: quit\n"), std::string::npos) << log;
  EXPECT_EQ(run.output.find("CMD:"), std::string::npos);  // the echo stays out of the GUI's sight
}

// The comparison is exact, so it also proves what is left out: the greeting, the first isready and
// the option's own message all come before logging starts. Of the two isready commands sent, only
// the second is in the log.
TEST(LogFile, OptionStartsLoggingAfterItsOwnMessage) {
  std::string dir = make_temp_dir();
  EngineRun run = run_engine({"-use_hce"}, "isready\nsetoption name Log value true\nisready\nquit\n", dir);
  ASSERT_EQ(run.exit_code, 0);
  std::string log = read_file(dir + "/rilk.log");
  EXPECT_EQ(log, "CMD: isready\nreadyok\nCMD: quit\n");
}

// The later switch wins in both directions. Both runs share one folder, and the first leaves no
// log there, so the text found after the second run was written by that run.
TEST(LogFile, QuietOverridesAnEarlierLogSwitch) {
  std::string dir = make_temp_dir();
  run_engine({"-use_hce", "-log", "-quiet"}, "isready\nquit\n", dir);
  EXPECT_EQ(read_file(dir + "/rilk.log"), "<missing>");
  run_engine({"-use_hce", "-quiet", "-log"}, "isready\nquit\n", dir);
  EXPECT_NE(read_file(dir + "/rilk.log").find("readyok"), std::string::npos);
}

// Runs the switch parser inside the test process and returns its code: the tests expect -1 when
// the switches are accepted and 1 when the start is refused. The limits and the tool mode are put
// back by hand first, so that one call's switches do not carry over into the next.
int switches(std::vector<std::string> args) {
  prepare_shell_globals();
  engine.search.search_control.depth_limit = 66;
  engine.search.search_control.node_limit = 0;
  engine.tool_mode = TOOL_ENGINE;
  args.insert(args.begin(), "rilk");
  std::vector<char*> argv;
  // The parser wants writable C strings, which data() gives. The program name has to be inserted
  // before this loop, since a later insert could move the strings and leave these pointers
  // dangling.
  for (std::string& a : args) argv.push_back(a.data());
  int code = read_switches(int(argv.size()), argv.data());
  // The table size depends on the depth and node limits as well as on -hash, so it is settled only
  // after every switch has been read.
  size_table_for_limits();
  return code;
}

TEST(Switches, ClampAndApplyInOrder) {
  EXPECT_EQ(switches({"-c", "-threads", "4", "-hash", "256"}), -1);
  EXPECT_EQ(engine.shell_state.protocol, PROTOCOL_CONSOLE);
  EXPECT_EQ(engine.settings.threads, 4);
  EXPECT_EQ(engine.settings.hash_mb, 256);

  // Values out of range are clamped, not refused: 0 threads becomes 1, a hash of -5 becomes 0, and
  // 500 threads below becomes 160.
  switches({"-threads", "0", "-hash", "-5"});
  EXPECT_EQ(engine.settings.threads, 1);
  EXPECT_EQ(engine.settings.hash_mb, 0);
  switches({"-threads", "500"});
  EXPECT_EQ(engine.settings.threads, 160);

  // A name too long for its field is refused, never cut, and the program does not start.
  EXPECT_EQ(switches({"-cfg", std::string(300, 'c')}), 1);
  EXPECT_STREQ(engine.settings.config_file, "");
  // A number switch given last has no number: the start ends.
  EXPECT_EQ(switches({"-use_hce", "-hash"}), 1);
}

TEST(Switches, FixedLimitsShrinkTheTable) {
  struct Case {
    std::vector<std::string> args;
    int hash_mb;
  };
  // A small fixed limit overrides -hash: depth 5 turns 512 MB into 1, while depth 13 leaves the
  // 512 alone. In between the size grows with the depth, 8 MB at 10 and 32 MB at 12. Node limits
  // work the same way, with 1 MB for 32000 nodes, 2 for 50000 and 64 for 2000000.
  const Case cases[] = {
      {{"-d", "5", "-hash", "512"}, 1},
      {{"-d", "10", "-bench"}, 8},
      {{"-d", "12"}, 32},
      {{"-d", "13", "-hash", "512"}, 512},
      {{"-n", "50000"}, 2},
      {{"-n", "32000"}, 1},
      {{"-n", "2000000"}, 64},
      {{"-hash", "100"}, 100},
  };
  // Each case needs at least two arguments, because the failure message reads args[1].
  for (const Case& c : cases) {
    switches(c.args);
    EXPECT_EQ(engine.settings.hash_mb, c.hash_mb) << c.args[0] << " " << c.args[1];
  }
  switches({"-d", "99"});
  EXPECT_EQ(engine.search.search_control.depth_limit, 66);
  switches({"-n", "50000", "-anepd", "suite.epd"});
  EXPECT_EQ(engine.tool_mode, TOOL_EPD_ANALYSIS);
  EXPECT_STREQ(engine.shell_state.input_file, "suite.epd");
  switches({"-scan_pgn2", "games.pgn", "-o", "out.epd"});
  EXPECT_EQ(engine.tool_mode, TOOL_SCAN_PGN2);
  EXPECT_STREQ(engine.shell_state.pgn_file, "games.pgn");
  EXPECT_STREQ(engine.shell_state.output_file, "out.epd");
  switches({"-bench", "-pbench"});  // the last tool switch wins
  EXPECT_EQ(engine.tool_mode, TOOL_PBENCH);
}

TEST(Switches, ProcessLevelOutcomes) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string output;  // must appear; empty: nothing may be printed
  };
  const Case cases[] = {
      {{"-tune", "f", "x"}, 1, ""},
      {{"-mktraindata"}, 1, ""},
      {{"-tune", "f", "1.5", "3"}, 1, "Need to compile with 'make ttune'\n"},
      {{"-use_hce", "-train_nn"}, 1, "Need to compile with 'make ttune'\n"},
      {{"-use_hce", "-nps", "100000", "-bench2"}, 0, "Elo= 2776\n"},
      {{"-use_hce", "-bench2"}, 0, GREETING + "\nusing hand-crafted evaluation\n"},
      {{"-use_hce", "-mkconfig"}, 0, GREETING + "\n"},
      // Default: a network is wanted; without a file the built-in one serves, if any.
      nn_embedded_network().data ? Case{{}, 0, GREETING + "\nnetwork built-in nn.bin"}
                                 : Case{{}, 1, GREETING + "\nerror loading NN\n"},
  };
  for (const Case& c : cases) {
    EngineRun run = run_engine(c.args, "", make_temp_dir());
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(run.exit_code, c.exit_code) << joined << "\n" << run.output;
    // An empty expected text has to take the else branch: find would match it in any output, and
    // the check could never fail.
    if (!c.output.empty()) EXPECT_NE(run.output.find(c.output), std::string::npos) << joined << "\n" << run.output;
    else EXPECT_EQ(run.output, "") << joined;
  }
}

}  // namespace

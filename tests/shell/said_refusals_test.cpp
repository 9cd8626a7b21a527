// Refusals the engine names instead of swallowing: a log another engine
// holds or that cannot be written, options a running search cannot take,
// values that are not numbers, unknown switches, unreadable configuration
// files, a table the machine cannot give, and a perft that "quit" must end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

bool has(const Lines& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct CommandReply {
  const char* command;
  const char* reply;
};

// Sends each command and waits for its reply line.
template <size_t N>
void expect_replies(EnginePipe& engine, const CommandReply (&cases)[N]) {
  for (const CommandReply& c : cases) {
    engine.send(c.command);
    EXPECT_TRUE(engine.wait_for(c.reply, 10000)) << c.command;
  }
}

// The Hash and Threads values "uci" reports: the ones in force.
void expect_reported(EnginePipe& engine, int hash_mb, int threads) {
  engine.send("uci");
  Lines seen;
  ASSERT_TRUE(engine.wait_for("uciok", 10000, nullptr, &seen));
  EXPECT_TRUE(has(seen, "option name Hash type spin default " + std::to_string(hash_mb) + " min 0 max 32768"));
  EXPECT_TRUE(has(seen, "option name Threads type spin default " + std::to_string(threads) + " min 1 max 160"));
}

// The second engine in a folder leaves the first one's log alone, whether it
// asks by switch or by option; once the first has gone the log is free again.
TEST(LogLock, SecondEngineRunsWithoutTheLogTheFirstHolds) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {{{"-use_hce", "-log"}, "isready\nquit\n"},
                        {{"-use_hce"}, "setoption name Log value true\nisready\nquit\n"}};
  for (const Case& c : cases) {
    std::string dir = make_temp_dir();
    EngineStart start;
    start.work_dir = dir;
    EnginePipe first({"-use_hce", "-log"}, start);
    first.send("isready");
    ASSERT_TRUE(first.wait_for("readyok", 10000));

    EngineRun second = run_engine(c.args, c.input, dir);
    EXPECT_EQ(second.exit_code, 0) << second.output;
    Lines lines = split_lines(second.output);
    EXPECT_TRUE(has(lines, "info string log file in use.")) << second.output;
    EXPECT_TRUE(has(lines, "readyok")) << second.output;

    // The first engine's log still has its start and goes on filling.
    first.send("isready");
    ASSERT_TRUE(first.wait_for("readyok", 10000));
    EXPECT_EQ(first.quit(), 0);
    std::string log = read_text_file(dir + "/rilk.log");
    EXPECT_NE(log.find("Hello from "), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "CMD: isready\nreadyok\n"), 2u) << log;
    EXPECT_EQ(log.find("log file in use"), std::string::npos) << log;

    EngineRun third = run_engine({"-use_hce", "-log"}, "isready\nquit\n", dir);
    EXPECT_EQ(third.output.find("log file in use"), std::string::npos) << third.output;
    EXPECT_EQ(count_of(read_text_file(dir + "/rilk.log"), "CMD: isready"), 1u);
  }
}

TEST(LogLock, ALogThatCannotBeWrittenIsNamed) {
  const std::string message = "info string cannot write the log file rilk.log (Is a directory), logging off";
  for (const char* input : {"isready\nquit\n", "setoption name Log value true\nisready\nquit\n"}) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(mkdir((dir + "/rilk.log").c_str(), 0755), 0);  // in the way of the file, even for root
    bool by_switch = input[0] == 'i';
    EngineRun run =
        run_engine(by_switch ? std::vector<std::string>{"-use_hce", "-log"} : std::vector<std::string>{"-use_hce"},
                   input, dir);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    Lines lines = split_lines(run.output);
    EXPECT_TRUE(has(lines, message)) << run.output;
    EXPECT_TRUE(has(lines, "readyok")) << run.output;
  }
  // A folder the engine may not write, where permissions bind.
  if (geteuid() != 0) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    EngineRun run = run_engine({"-use_hce", "-log"}, "isready\nquit\n", dir);
    chmod(dir.c_str(), 0755);
    EXPECT_NE(run.output.find("info string cannot write the log file rilk.log (Permission denied), logging off"),
              std::string::npos)
        << run.output;
  }
}

// Options that replace what a running search uses say so and stay as they
// were; "uci" afterwards still reports the old values.
TEST(SearchRefusals, OptionsARunningSearchCannotTakeAreNamed) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/other.cfg") << "Threads = 3\n";
  EngineStart start;
  start.work_dir = dir;
  EnginePipe engine({"-use_hce", "-hash", "16"}, start);
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 10000));
  engine.send("position startpos");
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for("info depth", 10000));
  const CommandReply cases[] = {
      {"setoption name Hash value 128", "info string Hash not changed while a search runs"},
      {"setoption name Threads value 2", "info string Threads not changed while a search runs"},
      {"setoption name NN_file value other.bin", "info string NN_file not changed while a search runs"},
      {"setoption name ConfigFilePath value other.cfg", "info string ConfigFilePath not changed while a search runs"},
      {"setoption name Clear_Hash", "info string Hash table not cleared while a search runs"},
  };
  expect_replies(engine, cases);
  engine.send("stop");
  ASSERT_TRUE(engine.wait_for("bestmove", 10000));
  expect_reported(engine, 16, 1);
  EXPECT_EQ(engine.quit(), 0);
}

TEST(SearchRefusals, ATableTooLargeAtStartIsNamed) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "needs a plain build";
  EngineRun run = run_engine({"-use_hce", "-hash", "4096"}, "quit\n", make_temp_dir(), 10000, 1024);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(has(split_lines(run.output), "info string cannot allocate 4096 MB for the hash table")) << run.output;
}

TEST(ConfigRefusals, AFileThatCannotBeReadIsNamed) {
  std::string dir = make_temp_dir();
  ASSERT_EQ(mkdir((dir + "/folder.cfg").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {{"-use_hce", "-cfg", "missing.cfg"},
       "isready\nquit\n",
       "info string configuration file missing.cfg not read: no such file"},
      {{"-use_hce"},
       "setoption name ConfigFilePath value missing.cfg\nisready\nquit\n",
       "info string configuration file missing.cfg not read: no such file"},
      {{"-use_hce", "-cfg", "folder.cfg"},
       "isready\nquit\n",
       "info string configuration file folder.cfg not read: not an ordinary file"},
  };
  for (const Case& c : cases) {
    EngineRun run = run_engine(c.args, c.input, dir);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    Lines lines = split_lines(run.output);
    EXPECT_TRUE(has(lines, c.message)) << run.output;
    EXPECT_TRUE(has(lines, "readyok")) << run.output;
  }
  // An empty path names no file: nothing to read, nothing to complain about.
  EngineRun run = run_engine({"-use_hce"}, "setoption name ConfigFilePath value\nisready\nquit\n", dir);
  EXPECT_EQ(run.output.find("cannot read"), std::string::npos) << run.output;
}

// A value that is not wholly a number is refused and the option keeps its
// value, from a GUI and from a configuration file alike; a real number out
// of range is still clamped.
TEST(NumberRefusals, OptionValuesMustBeWholeNumbers) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/numbers.cfg") << "Threads = 2x\nMultiPV = 3   # three lines\n";
  const CommandReply cases[] = {
      {"setoption name Hash value abc", "info string Hash value 'abc' is not a number, not changed"},
      {"setoption name Hash value 1e12", "info string Hash value '1e12' is not a number, not changed"},
      {"setoption name Hash value 32.5", "info string Hash value '32.5' is not a number, not changed"},
      {"setoption name Contempt value 0x10", "info string Contempt value '0x10' is not a number, not changed"},
      {"setoption name Contempt value -999", "info string Contempt set to -150"},
      {"setoption name Threads value 99999999999999999999", "info string Threads set to 160"},
      {"setoption name ConfigFilePath value numbers.cfg",
       "info string Threads value '2x' is not a number, not changed"},
  };
  EngineStart start;
  start.work_dir = dir;
  EnginePipe engine({"-use_hce", "-hash", "16"}, start);
  expect_replies(engine, cases);
  EXPECT_TRUE(engine.wait_for("info string MultiPV set to 3", 10000));
  expect_reported(engine, 16, 160);
  EXPECT_EQ(engine.quit(), 0);
}

// The command line ends the start with the switch named: a typo or a value
// that is not a number must not run the engine in place of the tool meant.
TEST(SwitchRefusals, UnknownSwitchesAndBadNumbersEndTheStart) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-use_hce", "-scan_pgn5", "games.pgn"}, "unknown switch '-scan_pgn5' (rilk --help lists them)"},
      {{"-use_hce", "x-scan_pgn2", "games.pgn"}, "unknown switch 'x-scan_pgn2' (rilk --help lists them)"},
      {{"--hash", "16"}, "unknown switch '--hash' (rilk --help lists them)"},
      {{"-use_hce", "-hash", "abc"}, "switch -hash needs a whole number, not 'abc'"},
      {{"-use_hce", "-threads", "1e2"}, "switch -threads needs a whole number, not '1e2'"},
      {{"-use_hce", "-d", "5", "-n"}, "switch -n needs a whole number, not ''"},
      {{"-use_hce", "-t", "nan", "-bench"}, "switch -t needs a number of seconds, not 'nan'"},
      {{"-use_hce", "-noise", "2s"}, "switch -noise needs a number of seconds, not '2s'"},
  };
  for (const Case& c : cases) {
    EngineRun run = run_engine(c.args, "quit\n", make_temp_dir());
    EXPECT_EQ(run.exit_code, 1) << c.args[1];
    EXPECT_EQ(run.output, c.message + "\n") << c.args[1];
  }
  EngineRun run =
      run_engine({"-use_hce", "-hash", " 16 ", "-t", "0.5", "-noise", "1"}, "isready\nquit\n", make_temp_dir());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(has(split_lines(run.output), "info string allocated 16 Mbytes for hash table")) << run.output;
}

// A perft of hours ends on "quit", and so does the engine.
TEST(ConsolePerft, QuitEndsALongCount) {
  EnginePipe engine({"-use_hce", "-c"});
  engine.send("perft 9");
  engine.send("quit");
  EXPECT_TRUE(engine.wait_for("perft stopped after ", 10000));
  EXPECT_EQ(engine.wait_exit(10000), 0);  // -1: still counting, killed
}

}  // namespace

// Scripted sessions with the real engine binary over pipes.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Only whole lines count: a reply with extra text before or after it is not a match.
int count_of(const Lines& lines, const std::string& text) {
  return int(std::count(lines.begin(), lines.end(), text));
}

bool has(const Lines& lines, const std::string& text) { return count_of(lines, text) > 0; }

// The whole script goes in as one string, so a test using this cannot react to what the engine
// prints. Tests that must wait for a reply before sending more use EnginePipe instead.
EngineRun run_hce(const std::string& input, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-use_hce"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_engine(args, input, make_temp_dir());
}

// What the engine's main thread has cost so far: CPU ticks and the times it
// went to sleep by itself. A loop that polls sleeps hundreds of times a
// second; one that spins costs ticks.
struct ThreadCost {
  // -1 means the value could not be read, which callers must tell apart from a true 0.
  long ticks = -1;
  long sleeps = -1;
};

// On Linux the main thread's id equals the process id, so the pid stands twice in the path. Other
// threads of the engine are not measured.
ThreadCost main_thread_cost(int pid) {
  ThreadCost c;
  std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  std::string stat = read_text_file(task + "/stat");
  // The program name stands in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last ')'.
  size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    // After the name: state, then fields 4..; utime and stime are fields 14 and 15.
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < stat.size()) {
      size_t end = stat.find(' ', pos);
      // The last field has no space after it. Taking the rest of the text moves pos past the end,
      // which stops the loop.
      if (end == std::string::npos) end = stat.size();
      fields.push_back(stat.substr(pos, end - pos));
      pos = end + 1;
    }
    // The first entry is field 3, the state, so field 14 sits at index 11 and field 15 at index
    // 12. The size check makes sure both exist.
    if (fields.size() > 12) c.ticks = std::stol(fields[11]) + std::stol(fields[12]);
  }
  // Matching at the start of the line keeps out "nonvoluntary_ctxt_switches:". The label is 24
  // characters long, and stol skips the blank space before the number.
  for (const std::string& line : split_lines(read_text_file(task + "/status")))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.sleeps = std::stol(line.substr(24));
  return c;
}

TEST(UciSession, IdleEngineSleepsUntilACommandIsComplete) {
  EnginePipe engine({"-use_hce"});
  engine.send("uci");
  engine.send("isready");
  // Measuring starts only after this reply, so that start-up work is not counted as idle cost.
  ASSERT_TRUE(engine.wait_for("readyok", 20000));
  // Half a command waits for its line end without waking the loop.
  engine.send_raw("isre");
  ThreadCost before = main_thread_cost(engine.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ThreadCost after = main_thread_cost(engine.pid());
  // If /proc could not be read, both samples would be -1 and their difference 0, which would pass
  // the limits below. These two checks stop the test first.
  ASSERT_GE(before.ticks, 0);
  ASSERT_GE(before.sleeps, 0);
  // A loop polling every 10 ms would add about 100 sleeps in this second, so 20 leaves room for
  // stray wake-ups but not for polling.
  EXPECT_LT(after.sleeps - before.sleeps, 20);
  // At the usual 100 ticks a second, a spinning thread would add about 100.
  EXPECT_LT(after.ticks - before.ticks, 10);
  // Joined to the half sent before, this completes "isready". A reply shows that the first part
  // was kept while the engine slept.
  engine.send("ady");
  EXPECT_TRUE(engine.wait_for("readyok", 5000));
  EXPECT_EQ(engine.quit(), 0);
}

TEST(UciSession, IdentifiesAndListsTheOptionsInOrder) {
  EngineRun run = run_hce("uci\nquit\n");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Lines lines = split_lines(run.output);
  auto id = std::find(lines.begin(), lines.end(), "id name Rilk 5.00");
  ASSERT_NE(id, lines.end()) << run.output;
  // Guards the indexing below: the author is id[1] and the 22 options fill id[2] to id[23].
  ASSERT_LT(id + 24, lines.end());
  EXPECT_EQ(id[1], "id author Quillon");
  const Lines expected = {
      "option name ConfigFilePath type string default ",
      "option name Hash type spin default 64 min 0 max 32768",
      "option name Threads type spin default 1 min 1 max 160",
      "option name Clear_Hash type button",
      "option name NN_File type string default nn.bin",
      "option name Use_NN_eval type check default false",
      "option name OwnBook type check default false",
      "option name OwnBook_File type string default ",
      "option name OwnBook_Depth type spin default 24 min 0 max 60",
      "option name OwnBook2_File type string default ",
      "option name OwnBook2_Depth type spin default 0 min 0 max 60",
      "option name OwnBook_Variety type spin default 25 min 0 max 100",
      "option name SyzygyPath type string default ",
      "option name SyzygyProbeDepth6 type spin default 1 min -5 max 100",
      "option name Log type check default false",
      "option name Ponder type check default true",
      "option name MultiPV type spin default 1 min 1 max 255",
      "option name MoveOverhead type spin default 50 min 0 max 5000",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 3300 min 1500 max 3300",
      "option name Contempt type spin default 0 min -150 max 150",
      "option name Selectivity type spin default 100 min 0 max 200",
  };
  // EXPECT rather than ASSERT, so that one changed option does not hide the others. The number in
  // the message counts from 1.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(id[2 + i], expected[i]) << "option line " << i + 1;
  // The evaluation in use is named before "uciok".
  ASSERT_LT(id + 3 + expected.size(), lines.end());
  // With 22 options, this is id[24] and "uciok" is id[25]. Adding an option to the list moves both
  // along.
  EXPECT_EQ(id[2 + expected.size()], "info string evaluation: hand-crafted");
  EXPECT_EQ(id[3 + expected.size()], "uciok");
}

TEST(UciSession, AnswersEveryIsreadyAndIgnoresBlankAndUnknownLines) {
  // Four replies are due: one for the line ending in \r\n, two for the line split at '@', and one
  // for the last isready. The empty line, the spaces and "foo bar" give none.
  EngineRun run = run_hce("isready\r\nisready@isready\n\n   \nfoo bar\nisready\nquit\n");
  ASSERT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  // After start-up, nothing but the replies.
  auto ready = std::find(lines.begin(), lines.end(), "using hand-crafted evaluation");
  ASSERT_NE(ready, lines.end()) << run.output;
  ++ready;
  // Engine mode measures its speed once before reading commands.
  if (ready != lines.end() && ready->rfind("info string et= ", 0) == 0) ++ready;
  // Then the tables are loaded (none here); a GUI gets no blank line after the count.
  if (ready != lines.end() && *ready == "info string found 0 tablebases") ++ready;
  // Compares everything up to the end of the output, so a stray notice or blank line fails as
  // surely as a missing reply.
  EXPECT_EQ(Lines(ready, lines.end()), Lines(4, "readyok")) << run.output;
}

TEST(UciSession, SetoptionReportsClampedValues) {
  // Out-of-range numbers are pulled to the nearest limit: Hash -5 becomes 0, contempt -900 becomes
  // -150 and UCI_Elo 100000 becomes 3300. The report repeats the option name as it was typed,
  // hence the small "contempt". TRUE in capitals is expected to turn Ponder off.
  EngineRun run = run_hce(
      "setoption name Hash value -5\n"
      "setoption name Threads value 0\n"
      "setoption name MultiPV value 0\n"
      "setoption name contempt value -900\n"
      "setoption name Ponder value TRUE\n"
      "setoption name UCI_Elo value 100000\n"
      "setoption name Clear_Hash\n"
      "setoption name NoSuchOption value 3\n"
      "setoption name NN_File value x.bin\n"
      "quit\n");
  ASSERT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  for (const char* line :
       {"info string Hash set to 0", "info string Threads set to 1", "info string MultiPV set to 1",
        "info string contempt set to -150", "info string Ponder set to 0", "info string UCI_Elo set to 3300",
        "info string Hash table cleared", "info string NN_path set to 'x.bin'"})
    EXPECT_TRUE(has(lines, line)) << line << "\n" << run.output;
  // An unknown option is passed over in silence, so its name may not turn up anywhere in the
  // output, not even in an error.
  EXPECT_EQ(run.output.find("NoSuchOption"), std::string::npos);
}

TEST(UciSession, SetoptionValuesBecomeTheReportedDefaults) {
  // The option must be set before "uci" is sent, because the list shows the values in force at
  // that moment: 120 here in place of the usual 50.
  EngineRun run = run_hce("setoption name MoveOverhead value 120\nuci\nquit\n");
  EXPECT_TRUE(has(split_lines(run.output), "option name MoveOverhead type spin default 120 min 0 max 5000"))
      << run.output;
}

TEST(UciSession, IllegalMoveInPositionIsReportedAndTheRestDropped) {
  // A king cannot jump from e1 to e3. The g1f3 after it would be legal by itself, so its absence
  // from the output shows that no further move was reported on.
  EngineRun run = run_hce("position startpos moves e2e4 e7e5 e1e3 g1f3\nisready\nquit\n");
  ASSERT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "info string illegal move e1e3")) << run.output;
  EXPECT_EQ(run.output.find("g1f3"), std::string::npos);
  EXPECT_TRUE(has(lines, "readyok"));
}

TEST(UciSession, FenTheEngineCannotSearchIsRefused) {
  // An empty board has no kings. The refusal is looked for as part of the output, so the engine
  // may add a reason after it.
  EngineRun run = run_hce("position fen 8/8/8/8/8/8/8/8 w - -\nisready\nquit\n");
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("info string position refused"), std::string::npos) << run.output;
}

TEST(UciSession, EndOfInputWithoutQuitExitsPromptly) {
  // A steady clock is used because a change of the system time must not affect the measured span,
  // which includes starting the engine.
  auto start = std::chrono::steady_clock::now();
  EngineRun run = run_hce("uci\nisready\n");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(has(split_lines(run.output), "readyok")) << run.output;
  EXPECT_LT(seconds, 5.0);
}

TEST(UciSession, LastLineWithoutNewlineStillRuns) {
  // Here the end of input has to finish the line and also end the session, as there is neither a
  // newline nor a quit.
  EngineRun run = run_hce("isready");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(has(split_lines(run.output), "readyok")) << run.output;
}

TEST(UciSession, OverlongLinesDoNotDisturbTheSession) {
  // Two knights go out and back every four half-moves, so all 600 are legal and end in the start
  // position. At five characters each they make a command of some 3000 characters, after a junk
  // line of 20000.
  std::string moves;
  for (int i = 0; i < 600; ++i)
    moves += (i % 4 == 0) ? " g1f3" : (i % 4 == 1) ? " g8f6" : (i % 4 == 2) ? " f3g1" : " f6g8";
  std::string junk(20000, 'z');
  EngineRun run = run_hce(junk + "\nposition startpos moves" + moves + "\nisready\nquit\n");
  // Only the start of the output is shown on failure, since it could be very long.
  ASSERT_EQ(run.exit_code, 0) << run.output.substr(0, 500);
  EXPECT_TRUE(has(split_lines(run.output), "readyok"));
}

TEST(UciSession, ConsoleModeIgnoresUciUntilUciArrives) {
  // The first isready comes before "uci" and must stay unanswered, so exactly one readyok is
  // expected from two requests.
  EngineRun run = run_engine({"-use_hce", "-c"}, "isready\nuci\nisready\nquit\n", make_temp_dir());
  ASSERT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  EXPECT_EQ(count_of(lines, "readyok"), 1) << run.output;
  EXPECT_TRUE(has(lines, "uciok"));
}

}  // namespace

namespace {

TEST(UciSession, HashTheMachineCannotGiveKeepsTheOldTable) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "needs a plain build";
  // The 16 MB table from the command line is the one to fall back on, and the message must name
  // that size. The readyok and the exit code 0 show that the failed request did not end the
  // session.
  EngineRun run = run_engine({"-use_hce", "-hash", "16"}, "setoption name Hash value 4096\nisready\nquit\n",
                             make_temp_dir(), 10000, 1024);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "info string cannot allocate 4096 MB for the hash table, keeping 16 MB")) << run.output;
  EXPECT_TRUE(has(lines, "readyok"));
}

TEST(UciSession, StartupWithATableThatCannotBeAllocatedFails) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "needs a plain build";
  // At start-up there is no earlier table to keep, so the size that a running session merely
  // reports as refused must end the process with code 1.
  EngineRun run = run_engine({"-use_hce", "-hash", "4096"}, "quit\n", make_temp_dir(), 10000, 1024);
  EXPECT_EQ(run.exit_code, 1) << run.output;
}

}  // namespace

namespace {

TEST(ConsoleSession, TypedMovesArePlayedAndAnnounced) {
  // A move is announced in the form it was typed, and Black's reply carries the same number as
  // White's move. After undo, "]" plays the knight move again, this time announced as g1f3.
  EngineRun run = run_engine({"-use_hce", "-c"}, "e4\nmove e7e5\nNf3\nundo\n]\nquit\n", make_temp_dir());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Lines lines = split_lines(run.output);
  for (const char* line : {"1. move e4", "1. move e7e5", "2. move Nf3", "2. move g1f3"})
    EXPECT_TRUE(has(lines, line)) << line << "\n" << run.output;
}

}  // namespace

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(UciSession, ClosedOutputEndsTheProcessQuietly) {
  int in_pipe[2], out_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ASSERT_EQ(pipe(out_pipe), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    // The child gives up its copies of the parent's ends. If it kept the read end of the output
    // pipe, the engine would itself count as a reader and its writes would not fail.
    close(in_pipe[1]);
    close(out_pipe[0]);
    // The list of arguments is variadic, so its end mark needs the cast to be passed as a pointer.
    execl(RILK_BINARY, RILK_BINARY, "-use_hce", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the test program's own exit
    // handlers or flushing its copied buffers, and 127 fails the exit code check below.
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(out_pipe[0]);  // the GUI stops reading before the engine has said anything
  // Set after the fork, because an ignored signal stays ignored through exec and the engine would
  // inherit it. The parent needs it in case the engine is gone before the write below, which then
  // returns an error instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  const char script[] = "uci\nisready\n";
  // The size less one leaves out the closing NUL. The result does not matter, as the engine may
  // already have left.
  ssize_t written = write(in_pipe[1], script, sizeof script - 1);
  (void)written;
  int status = 0;
  waitpid(pid, &status, 0);  // stdin stays open: the engine must leave on its own
  close(in_pipe[1]);
  // An engine killed by SIGPIPE would show up here as ended by a signal, not as an exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

TEST(UciSession, ConfigFileValuesAreTheReportedDefaults) {
  std::string dir = make_temp_dir();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // engine starts. The line behind '#' must have no effect: Hash is expected at 64, not 1.
  std::ofstream(dir + "/my.cfg") << "Threads = 3\nOwnBook = true\nSyzygyPath = /tb\n# Hash = 1\n";
  EngineRun run = run_engine({"-use_hce", "-cfg", "my.cfg"}, "uci\nquit\n", dir);
  ASSERT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  for (const char* line :
       {"info string loading parameters from my.cfg", "info string Threads set to 3",
        "option name Threads type spin default 3 min 1 max 160", "option name OwnBook type check default true",
        "option name SyzygyPath type string default /tb", "option name Hash type spin default 64 min 0 max 32768"})
    EXPECT_TRUE(has(lines, line)) << line << "\n" << run.output;
}

}  // namespace

namespace {

TEST(UciSession, HostileBytesLeaveAPlayableGame) {
  // NUL ends a line like a newline, '@' splits one, and nothing here may
  // crash the engine or leave a search limit behind for the real move.
  EnginePipe engine({"-use_hce"});
  std::string garbage;
  // 7919 is odd, so each run of 256 steps gives every byte value once, including NUL, newline and
  // '@'. The formula makes the same bytes on each run.
  for (int i = 0; i < 3000; ++i) garbage += char((i * 7919 + 13) % 256);
  // The length is needed to keep the NUL inside the string; without it the text would stop at
  // "isr". Neither half is a command, so no readyok comes from it.
  engine.send(std::string("isr\0eady", 8));
  engine.send("isready@isready");
  engine.send(garbage);
  engine.send("position fen total garbage here moves e2e4");
  engine.send("setoption name");
  engine.send("setoption value 3 name Threads");
  engine.send("setoption name Threads value");
  // Shared by all the waits below, since the checks at the end look at the session as a whole.
  std::vector<std::string> seen;
  for (const char* go : {"go depth -5 nodes -100 movetime -1 wtime -1 btime 99999999999999999999999", "go nodes 1"}) {
    engine.send(go);
    ASSERT_TRUE(engine.wait_for("bestmove", 10000, nullptr, &seen)) << go;
  }
  engine.send("position startpos moves e2e4");
  engine.send("go wtime 5000 btime 5000");
  std::string best;
  ASSERT_TRUE(engine.wait_for("bestmove", 10000, &best, &seen));
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for("readyok", 5000, nullptr, &seen));
  // Two come from "isready@isready" and one from the last isready.
  EXPECT_EQ(count_of(seen, "readyok"), 3);
  EXPECT_TRUE(has(seen, "info string Threads needs a value, not changed"));
  // A Black reply after 1.e4, from a search the earlier "go nodes 1" did not cap.
  ASSERT_GE(best.size(), 13u) << best;
  // "bestmove " takes up indexes 0 to 8, so index 9 is the file and index 10 the rank of the
  // starting square. Black's pieces all stand on ranks 7 and 8 here.
  EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;
  bool deep = false;
  // The space after the 3 keeps depths such as 30 from matching.
  for (const std::string& l : seen) deep |= l.rfind("info depth 3 ", 0) == 0;
  EXPECT_TRUE(deep) << "the timed search was capped";
  EXPECT_EQ(engine.quit(), 0);
}

TEST(UciSession, StrengthDefaultStaysInsideItsRange) {
  // -nps can name a strength beyond what the machine measured, or below the floor.
  for (const char* rate : {"10", "1000000000"}) {
    EngineRun run = run_hce("uci\nquit\n", {"-nps", rate});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    int def = 0, lo = 0, hi = 0;
    bool found = false;
    for (const std::string& l : split_lines(run.output))
      if (std::sscanf(l.c_str(), "option name UCI_Elo type spin default %d min %d max %d", &def, &lo, &hi) == 3)
        found = true;
    // Without a parsed line all three numbers would still be 0 and the range checks would pass.
    ASSERT_TRUE(found) << run.output;
    EXPECT_GE(def, lo) << rate;
    EXPECT_LE(def, hi) << rate;
  }
}

}  // namespace

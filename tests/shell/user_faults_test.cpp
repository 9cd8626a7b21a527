// Faults found by using the engine as GUIs, scripts and people do, each shown
// through the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Pass a dir when the engine has to find files made by the test; when it is empty the run gets a
// temporary folder.
EngineRun run_hce(const std::string& input, std::vector<std::string> extra = {}, const std::string& dir = "") {
  std::vector<std::string> args = {"-use_hce"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_engine(args, input, dir.empty() ? make_temp_dir() : dir, 30000);
}

// Adds -c, so that input is read as typed console commands.
EngineRun run_console(const std::string& input, const std::string& dir = "") { return run_hce(input, {"-c"}, dir); }

bool has(const Lines& lines, const std::string& text) { return std::count(lines.begin(), lines.end(), text) > 0; }

// The last line that starts with `prefix`, or "".
std::string last_starting(const Lines& lines, const std::string& prefix) {
  // Each match replaces the one before, so for "info depth" the result is the last line the search
  // printed, not its first guess.
  std::string found;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) found = l;
  return found;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FenCounters, HalfMoveClockOfAFenIsRead) {
  // Every White move is the hundredth half-move without capture or pawn move: a draw.
  EngineRun run = run_hce("position fen 4k3/8/8/8/8/8/R7/4K3 w - - 99 120\ngo depth 1\n");
  Lines lines = split_lines(run.output);
  // The closing space in the pattern matters: it makes sure that the score is 0 and not a longer
  // number.
  std::string info = last_starting(lines, "info depth");
  EXPECT_TRUE(contains(info, " score cp 0 ")) << run.output;
  // Without the clock the same position is simply won.
  run = run_hce("position fen 4k3/8/8/8/8/8/R7/4K3 w - -\ngo depth 1\n");
  info = last_starting(split_lines(run.output), "info depth");
  EXPECT_FALSE(contains(info, " score cp 0 ")) << run.output;
}

TEST(FenCounters, MateOnTheHundredthHalfMoveStands) {
  // Rh8 is mate and also brings the clock from 99 to 100. Mate goes before the draw, so the score
  // must be mate in 1 and not 0.
  EngineRun run = run_hce("position fen k7/8/1K6/8/8/8/8/7R w - - 99 120\ngo depth 3\n");
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(contains(last_starting(lines, "info depth"), " score mate 1 ")) << run.output;
  EXPECT_TRUE(has(lines, "bestmove h1h8")) << run.output;
}

TEST(FenCounters, AtTheHundredthHalfMoveGoStillSearches) {
  // Every move draws by the rule, but the root is searched: a legal move with
  // its line and a draw score, found at once.
  EngineRun run = run_hce("position fen 4k3/8/8/8/8/8/R7/4K3 w - - 100 120\ngo wtime 60000 btime 60000\n");
  Lines lines = split_lines(run.output);
  std::string best = last_starting(lines, "bestmove ");
  // With no bestmove line the string would be empty and would pass the comparison with "0000", the
  // null move, so both checks are needed.
  EXPECT_FALSE(best.empty()) << run.output;
  EXPECT_NE(best, "bestmove 0000");
  EXPECT_TRUE(contains(last_starting(lines, "info depth"), " score cp 0 ")) << run.output;
  // With a mate on the board the mate is played.
  run = run_hce("position fen k7/8/1K6/8/8/8/8/7R w - - 100 120\ngo wtime 60000 btime 60000\n");
  lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "bestmove h1h8")) << run.output;
  EXPECT_TRUE(contains(last_starting(lines, "info depth"), " score mate 1 ")) << run.output;
}

TEST(FenCounters, ConsoleFenKeepsTheClockAndEpdTextHasNone) {
  std::string dir = make_temp_dir();
  {
    // The inner block closes the file, so its text is written out before the engine reads it.
    std::ofstream epd(dir + "/test.epd");
    epd << "4k3/8/8/8/8/8/R7/4K3 w - - bm Ra8; id \"t1\";\n";
  }
  EngineRun run = run_console("fen 4k3/8/8/8/8/8/R7/4K3 w - - 37 120\nget t1\nquit\n", dir);
  Lines lines = split_lines(run.output);
  // The clock of 37 is kept, but the 120 is not: the last number counts half-moves played from
  // this position, which is 0 here and 80 or 880 in the load tests.
  EXPECT_TRUE(has(lines, "4k3/8/8/8/8/8/R7/4K3 w - - 37 0")) << run.output;
  EXPECT_TRUE(has(lines, "4k3/8/8/8/8/8/R7/4K3 w - - 0 0")) << run.output;
}

TEST(UciNotices, IllegalEpdIsAnInfoStringForAGui) {
  // The FEN claims all four castling rights with no rook on the board. A GUI must see the
  // complaint only behind "info string", hence the second check that no line starts with the bare
  // text.
  EngineRun run = run_hce("position fen 4k3/8/8/8/8/8/8/4K3 w KQkq -\nisready\n");
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "info string Illegal EPD - 4k3/8/8/8/8/8/8/4K3 w KQkq -")) << run.output;
  EXPECT_TRUE(last_starting(lines, "Illegal EPD").empty()) << run.output;
}

TEST(UciNotices, AnOptionThatNeedsAValueIsRefusedWithoutOne) {
  // "value" with nothing behind it counts as no value, as for MultiPV here. The closing "uci"
  // lists the options, which shows that the old values 64, true and 1 are still in force.
  EngineRun run = run_hce(
      "setoption name Hash\nsetoption name Ponder\nsetoption name MultiPV value \nsetoption name Clear_Hash\n"
      "uci\n");
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "info string Hash needs a value, not changed")) << run.output;
  EXPECT_TRUE(has(lines, "info string Ponder needs a value, not changed")) << run.output;
  EXPECT_TRUE(has(lines, "info string MultiPV needs a value, not changed")) << run.output;
  EXPECT_TRUE(has(lines, "info string Hash table cleared")) << run.output;  // a button needs none
  EXPECT_TRUE(has(lines, "option name Hash type spin default 64 min 0 max 32768")) << run.output;
  EXPECT_TRUE(has(lines, "option name Ponder type check default true")) << run.output;
  EXPECT_TRUE(has(lines, "option name MultiPV type spin default 1 min 1 max 255")) << run.output;
}

TEST(ConsoleInput, AShortMoveTwoPiecesShareIsAmbiguous) {
  // The knights on b1 and f3 can both reach d2. Naming the file settles it, and the number 1 in
  // the reply shows that the ambiguous try was not played.
  EngineRun run = run_console("fen 4k3/8/8/8/8/5N2/8/1N2K3 w - -\nNd2\nNbd2\nquit\n");
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "ambiguous move")) << run.output;
  EXPECT_TRUE(has(lines, "1. move Nbd2")) << run.output;
}

TEST(ConsoleInput, GarbageClocksStillGiveAFiniteTimePlan) {
  // 1e40 is beyond the range of a float and 1e300 beyond that of any built-in integer, while the
  // negative level asks for less than no time.
  const char* levels[] = {"set level 40 1 1e40", "set level 40 1e40:1e40 1", "set level 40 -5 -3",
                          "set level 0 99999999999999999999 1e300"};
  for (const char* level : levels) {
    // A new engine for each level, so that no clock setting carries over to the next.
    EnginePipe engine({"-use_hce", "-c"});
    engine.send(level);
    engine.send("mv");
    std::string plan, result;
    ASSERT_TRUE(engine.wait_for("Ply= ", 10000, &plan)) << level;
    // A sum that went out of range would print as "inf" or "nan", and a comparison with a time
    // limit could then fail to stop the search.
    EXPECT_FALSE(contains(plan, "nan") || contains(plan, "inf")) << level << ": " << plan;
    engine.send(".");
    ASSERT_TRUE(engine.wait_for("move= ", 20000, &result)) << level;
    EXPECT_FALSE(contains(result, "move= null")) << level << ": " << result;
    engine.send("quit");
  }
}

// Knights out and back, `rounds` times, all on one line with clock comments
// as web sites write it.
std::string knight_dance_pgn(int rounds) {
  std::string pgn = "[Event \"web\"]\n[Site \"somewhere\"]\n\n";
  for (int i = 0; i < rounds; ++i) {
    // Each round holds two full moves, or four half-moves: round 0 writes moves 1 and 2, round 1
    // writes 3 and 4.
    int n = 2 * i + 1;
    pgn += std::to_string(n) + ". Nf3 { [%clk 0:03:00] } Nf6 { [%clk 0:03:00] } " + std::to_string(n + 1) +
           ". Ng1 { [%clk 0:02:59] } Ng8 { [%clk 0:02:59] } ";
  }
  // The only line break after the headers, so all the moves stand on a single line.
  return pgn + "1/2-1/2\n";
}

TEST(ConsoleInput, LoadReadsAWholeGameOnOneLongLine) {
  std::string dir = make_temp_dir();
  std::string pgn = knight_dance_pgn(20);
  // Makes sure the text is still long enough to test long lines if the number of rounds or the
  // comments change.
  ASSERT_GT(pgn.size(), 2000u);
  std::ofstream(dir + "/web.pgn") << pgn;
  EngineRun run = run_console("load web.pgn\nquit\n", dir);
  Lines lines = split_lines(run.output);
  // 80 half-moves played: the start position with both counters at 80.
  EXPECT_TRUE(has(lines, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 80 80")) << run.output;
  EXPECT_FALSE(contains(run.output, "can't parse")) << run.output;
}

TEST(ConsoleInput, LoadTakesAGameLongerThanTheKeptHistory) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/long.pgn") << knight_dance_pgn(220);  // 880 half-moves
  EngineRun run = run_console("load long.pgn\nquit\n", dir);
  Lines lines = split_lines(run.output);
  // The first counter stops at 100 while the second goes on to 880, so a long game must not be cut
  // short or refused.
  EXPECT_TRUE(has(lines, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 100 880")) << run.output;
  EXPECT_FALSE(contains(run.output, "can't parse")) << run.output;
}

TEST(ConsoleInput, TraceIntoAFileThatCannotBeMadeSaysSoAndSearchesOn) {
  std::string dir = make_temp_dir();
  // A folder of that name blocks the file even for root, whom missing write permission would not
  // stop.
  ASSERT_EQ(mkdir((dir + "/trace.txt").c_str(), 0755), 0);  // a folder where the file should go
  EngineRun run = run_console("trace 2\ngo 3\n.\nquit\n", dir);
  EXPECT_EQ(run.exit_code, 0);
  Lines lines = split_lines(run.output);
  EXPECT_TRUE(has(lines, "cannot create trace.txt, no trace")) << run.output;
  // The search must still end in a move after the trace was given up.
  EXPECT_FALSE(last_starting(lines, "move= ").empty()) << run.output;
}

}  // namespace

// The tables as a GUI meets them: the SyzygyPath option, the "-tbpath"
// switch, progress lines of table roots and damaged folders.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"
#include "tablebase/tb_fixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

bool has(const Lines& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

// Searching backwards from position 0 can match only at the start of the line, so text further
// along does not count.
bool has_prefix(const Lines& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// Feeds the whole input at once and collects the output after the engine has ended, so the input
// should finish with "quit". The exit code is checked with EXPECT because ASSERT cannot be used in
// a function that returns a value.
Lines run_uci(const std::string& input, std::vector<std::string> args = {"-use_hce"}) {
  EngineRun run = run_engine(args, input, make_temp_dir(), 30000);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return split_lines(run.output);
}

TEST(TablesUci, SyzygyPathLoadsReplacesAndTurnsTablesOff) {
  std::string tables = shared_tables();
  Lines out = run_uci("setoption name SyzygyPath value " + tables +
                      "\nisready\n"
                      "setoption name SyzygyPath value /nonexistent;" +
                      tables +
                      "\nisready\n"
                      "setoption name SyzygyPath value /nonexistent:" +
                      tables +
                      "\nisready\n"
                      "setoption name SyzygyPath value <empty>\nisready\n"
                      "setoption name SyzygyPath value /nonexistent\nisready\nquit\n");
  int found35 = 0, found0 = 0;
  for (const std::string& l : out) {
    found35 += l == "info string found 35 tablebases";
    found0 += l == "info string found 0 tablebases";
  }
  // One for the plain path and one for each separator. The missing folder listed first in the last
  // two must not stop the search of the folder after it.
  EXPECT_EQ(found35, 3);
  EXPECT_EQ(found0, 3);  // start-up, "<empty>" and the missing folder
  // The reply repeats the path as it was given, separator included, not the folders it was split
  // into.
  EXPECT_TRUE(has(out, "info string SyzygyPath set to '/nonexistent;" + tables + "'"));
}

TEST(TablesUci, SwitchLoadsTheTablesAtStartUp) {
  // Passing arguments replaces the default list, so "-use_hce" has to be named again.
  Lines out = run_uci("quit\n", {"-use_hce", "-tbpath", shared_tables()});
  EXPECT_TRUE(has(out, "info string found 35 tablebases"));
}

// King moves that leave White's queen ending as it was, ten plies of them.
const char* const KQVK_SHUFFLE =
    "position fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1 moves e1e2 e5e6 e2e1 e6e5 e1e2 e5e6 e2e1 e6e5 d1d2 e5e6";

TEST(TablesUci, TableMoveAtOnceWithDepth99) {
  EnginePipe engine{{"-use_hce", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  // None of the ten plies captures or moves a pawn, so the fifty-move counter goes from 0 to 10,
  // the point from which a table move is played without a search.
  engine.send(KQVK_SHUFFLE);
  engine.send("go wtime 10000 btime 10000");
  std::string best;
  Lines seen;
  ASSERT_TRUE(engine.wait_for("bestmove", 20000, &best, &seen));
  // Stops the test if no such line came; otherwise the loop below would have nothing to check and
  // would pass.
  ASSERT_TRUE(has_prefix(seen, "info depth 99 ")) << best;
  for (const std::string& l : seen) {
    if (l.rfind("info depth 99 ", 0) != 0) continue;
    EXPECT_NE(l.find(" score cp 9800 "), std::string::npos) << l;
    // The single hit is the probe of the root itself.
    EXPECT_NE(l.find(" tbhits 1 "), std::string::npos) << l;
    // The text after the last space is the last move of the line shown. "bestmove " takes nine
    // characters, so four from index 9 are the move played, and both must agree.
    EXPECT_EQ(l.substr(l.rfind(' ') + 1), best.substr(9, 4)) << l;
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(TablesUci, PonderingOnATableMoveWaitsForPonderhit) {
  EnginePipe engine{{"-use_hce", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  engine.send("setoption name Ponder value true");
  engine.send(KQVK_SHUFFLE);
  engine.send("go ponder wtime 10000 btime 10000");
  // This wait is meant to run out: the move is known at once from the table but has to be held
  // back until "ponderhit".
  EXPECT_FALSE(engine.wait_for("bestmove", 500)) << "a bestmove while pondering";
  engine.send("ponderhit");
  std::string best;
  ASSERT_TRUE(engine.wait_for("bestmove", 20000, &best));
  // Thirteen characters cover "bestmove " and a four-character move, so anything that follows the
  // move is ignored.
  EXPECT_EQ(best.substr(0, 13), "bestmove e1e2") << best;
  EXPECT_EQ(engine.quit(), 0);
}

TEST(TablesUci, TableMovePromotes) {
  EnginePipe engine{{"-use_hce", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  // Only the kings move in these ten plies. A pawn move would reset the counter and the table move
  // would no longer be played at once.
  engine.send("position fen 8/4P3/8/8/8/1k6/8/4K3 w - - 0 1 moves e1d1 b3a3 d1e1 a3b3 e1d1 b3a3 d1e1 a3b3 e1d1 b3a3");
  engine.send("go wtime 10000 btime 10000");
  std::string best;
  Lines seen;
  ASSERT_TRUE(engine.wait_for("bestmove", 20000, &best, &seen));
  EXPECT_TRUE(has_prefix(seen, "info depth 99 "));
  // A promotion has a fifth character for the new piece, hence 9 + 5 = 14 characters; the queen
  // must be named.
  EXPECT_EQ(best.substr(0, 14), "bestmove e7e8q");
  EXPECT_EQ(engine.quit(), 0);
}

TEST(TablesUci, BelowTenPliesTheSearchRunsAndShowsTheTableWin) {
  EnginePipe engine{{"-use_hce", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  // Two plies fewer: White to move with the counter at 8.
  std::string eight(KQVK_SHUFFLE);
  // Each call cuts from the last space on, dropping one move: first e5e6, then d1d2. What remains
  // ends with both kings and the queen back on the squares of the FEN, so only the counter differs
  // from a fresh position.
  eight.erase(eight.rfind(' '));
  eight.erase(eight.rfind(' '));
  engine.send(eight);
  engine.send("go depth 1");
  std::string best;
  Lines seen;
  ASSERT_TRUE(engine.wait_for("bestmove", 20000, &best, &seen));
  // The space after the number matters: without it, "info depth 1" would also match depth 10 and
  // above.
  EXPECT_TRUE(has_prefix(seen, "info depth 1 ")) << best;
  EXPECT_FALSE(has_prefix(seen, "info depth 99 "));
  for (const std::string& l : seen) {
    if (l.rfind("info depth 1 ", 0) != 0) continue;
    EXPECT_NE(l.find(" score cp 9800 "), std::string::npos) << l;
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(TablesUci, PathChangeIsRefusedWhileASearchRuns) {
  EnginePipe engine{{"-use_hce", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  engine.send("position fen 8/8/8/4k3/8/8/8/3QK3 w - -");
  engine.send("go infinite");
  // A progress line proves that the search is running before the option is sent; sent too early,
  // the change could be accepted.
  ASSERT_TRUE(engine.wait_for("info depth", 20000));
  engine.send("setoption name SyzygyPath value <empty>");
  ASSERT_TRUE(engine.wait_for("info string SyzygyPath not changed while a search runs", 20000));
  engine.send("stop");
  // The infinite search has to be over before the next "go", which reuses the position already
  // set.
  ASSERT_TRUE(engine.wait_for("bestmove", 20000));
  // The tables are still in use.
  engine.send("go depth 1");
  std::string line;
  ASSERT_TRUE(engine.wait_for("info depth 1 ", 20000, &line));
  EXPECT_NE(line.find(" score cp 9800 "), std::string::npos) << line;
  ASSERT_TRUE(engine.wait_for("bestmove", 20000));
  EXPECT_EQ(engine.quit(), 0);
}

// Four threads probe the tables at once below a root outside them; at a
// table root the helpers wait for the main thread's probe and stay idle.
TEST(TablesUci, SearchThreadsShareTheTables) {
  EnginePipe engine{{"-use_hce", "-threads", "4", "-tbpath", shared_tables()}};
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok", 20000));
  // Five pieces, one more than the largest shared table holds, so table hits can come only from
  // positions after a capture.
  engine.send("position fen 7k/8/8/p7/8/8/3r4/2K1Q3 w - -");
  engine.send("go depth 9");
  std::string best;
  ASSERT_TRUE(engine.wait_for("bestmove", 60000, &best));
  // Either capture of the rook on d2 leaves king and queen against king and pawn, which is in the
  // tables. The queen's capture must be the whole line, while the king's may be followed by more
  // text.
  EXPECT_TRUE(best == "bestmove e1d2" || best.rfind("bestmove c1d2", 0) == 0) << best;
  engine.send("position fen 8/8/8/4k3/8/8/8/3QK3 w - -");
  engine.send("go depth 7");
  Lines seen;
  ASSERT_TRUE(engine.wait_for("bestmove", 60000, &best, &seen));
  ASSERT_TRUE(has_prefix(seen, "info depth 7 ")) << best;
  for (const std::string& l : seen) {
    // Progress lines without a line of play are passed over; those that have one must show the
    // table win at every depth reported.
    if (l.rfind("info depth ", 0) != 0 || l.find(" pv ") == std::string::npos) continue;
    EXPECT_NE(l.find(" score cp 9800 "), std::string::npos) << l;
  }
  EXPECT_EQ(engine.quit(), 0);
}

TEST(TablesUci, DamagedFolderIsReportedAndPlayGoesOn) {
  std::string dir = make_temp_dir();
  for (const auto& e : fs::directory_iterator(shared_tables()))
    fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  // Right length and header, garbage after it: the library would abort on it.
  fs::path victim = fs::path(dir) / "KQvKR.rtbw";
  std::string bytes;
  {
    // The inner block closes this reader before the same file is truncated and rewritten below.
    std::ifstream in(victim, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (size_t i = 4; i < bytes.size(); i++) bytes[i] = char((i * 7919u) >> 3);
  std::ofstream(victim, std::ios::binary | std::ios::trunc) << bytes;
  std::ofstream(fs::path(dir) / "KQvK.rtbz", std::ios::trunc) << "short";

  EnginePipe engine{{"-use_hce"}};
  engine.send("setoption name SyzygyPath value " + dir);
  std::string line;
  Lines seen;
  // The prefix skips the start-up report of 0 tablebases but accepts any count in the thirties, so
  // a wrong count fails the comparison below with the line shown instead of running into the time
  // limit.
  ASSERT_TRUE(engine.wait_for("info string found 3", 20000, &line, &seen));
  EXPECT_EQ(line, "info string found 34 tablebases");
  // Two files are left out but just one table is lost, since KQvK keeps its win/draw/loss file: 35
  // - 1 = 34.
  EXPECT_TRUE(has(seen, "info string 2 damaged or unreadable tablebase files left out, first " + dir + "/KQvK.rtbz"));
  // The first position needs the table that was left out, the second the one that lost only its
  // DTZ file. Both searches must still end with a move.
  for (const char* fen : {"8/8/8/4k3/8/2r5/8/3QK3 w - -", "8/8/8/4k3/8/8/8/3QK3 w - -"}) {
    engine.send(std::string("position fen ") + fen);
    engine.send("go depth 6");
    ASSERT_TRUE(engine.wait_for("bestmove", 20000)) << fen;
  }
  // The engine is ended before the folder it loaded from is removed.
  EXPECT_EQ(engine.quit(), 0);
  fs::remove_all(dir);
}

}  // namespace

// Books in the running engine: the book move at "go" and the "-mkbook" tool,
// read back by Debian's polyglot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "book/book_file.h"
#include "book/book_fixture.h"
#include "book/pgn_generator.h"
#include "book/real_book.h"
#include "engine_process.h"
#include "shell/book_build.h"
#include "shell_fixture.h"
#include "temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// compare() stops at the end of s, so a line shorter than the prefix is merely unequal.
bool starts(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

int count_prefix(const Lines& lines, const std::string& prefix) {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return starts(l, prefix); }));
}

// Ends with "isready", so a test on a live pipe can wait for "readyok" before its first "go". The
// same text serves as piped input or, split into lines, for EnginePipe.
std::string uci_book_setup(const std::string& path, int depth = 24) {
  return "uci\nsetoption name OwnBook value true\nsetoption name OwnBook_File value " + path +
         "\nsetoption name OwnBook_Depth value " + std::to_string(depth) + "\nisready\n";
}

TEST(BookSession, RealBookAnswersGoWithoutSearching) {
  REQUIRE_REAL_BOOK();
  EngineRun run = run_engine({"-use_hce"},
                             uci_book_setup(REAL_BOOK) + "position startpos\ngo wtime 60000 btime 60000\nquit\n",
                             make_temp_dir());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Lines lines = split_lines(run.output);
  auto book = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return starts(l, "info string book move is "); });
  // Checked before the iterator is used: the tests below read the lines on both sides of it, which
  // must be the listing, the book move and "bestmove" in direct succession.
  ASSERT_NE(book, lines.end()) << run.output;
  std::string move = book->substr(std::string("info string book move is ").size());
  ASSERT_LT(book + 1, lines.end());
  EXPECT_EQ(book[1], "bestmove " + move);
  EXPECT_TRUE(starts(book[-1], "info string ( book moves are: ")) << book[-1];
  // The spaces on both sides make sure a whole move of the listing is matched.
  EXPECT_NE(book[-1].find(" " + move + " "), std::string::npos);
  // No depth line at all means the search did not start.
  EXPECT_EQ(count_prefix(lines, "info depth"), 0) << run.output;
}

// "-book" names the first book; the console's "book" lists it whatever OwnBook says.
TEST(BookSession, ConsoleListsTheBookNamedOnTheCommandLine) {
  REQUIRE_REAL_BOOK();
  // The first "book" lists White's moves at the start, the second Black's replies after e4. That
  // is why e2e4 and e7e5 must each be listed exactly once.
  EngineRun run = run_engine({"-use_hce", "-c", "-book", REAL_BOOK}, "book\ne4\nbook\nquit\n", make_temp_dir());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  Lines lines = split_lines(run.output);
  EXPECT_EQ(count_prefix(lines, "selecting "), 2) << run.output;
  EXPECT_EQ(count_prefix(lines, "  e2e4  cnt= "), 1) << run.output;
  EXPECT_EQ(count_prefix(lines, "  e7e5  cnt= "), 1) << run.output;
  auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return starts(l, "selecting "); });
  // Guards first[1] when "selecting" is the last line or was not found.
  ASSERT_LT(first + 1, lines.end());
  EXPECT_EQ(first[1], "");  // each listing ends with an empty line
}

// Pondering and analysis ("go infinite") want the search, not the book.
TEST(BookSession, PonderAndInfiniteSearchesNeverTakeABookMove) {
  REQUIRE_REAL_BOOK();
  // A live pipe is needed here, because these searches run until "stop" is sent.
  EnginePipe engine({"-use_hce"});
  std::istringstream setup(uci_book_setup(REAL_BOOK));
  for (std::string l; std::getline(setup, l);) engine.send(l);
  ASSERT_TRUE(engine.wait_for("readyok", 10000));
  for (const char* go : {"go ponder wtime 60000 btime 60000", "go infinite"}) {
    engine.send("position startpos moves e2e4 e7e5");
    engine.send(go);
    Lines seen;
    // Waiting for depth 2 proves that a search is really running. The same list is handed to both
    // waits, so a book line before or after "stop" would be counted.
    ASSERT_TRUE(engine.wait_for("info depth 2", 10000, nullptr, &seen)) << go;
    engine.send("stop");
    ASSERT_TRUE(engine.wait_for("bestmove", 10000, nullptr, &seen)) << go;
    EXPECT_EQ(count_prefix(seen, "info string book move is"), 0) << go;
  }
  // The next plain "go" plays from the book again.
  engine.send("go wtime 60000 btime 60000");
  Lines seen;
  ASSERT_TRUE(engine.wait_for("bestmove", 10000, nullptr, &seen));
  EXPECT_EQ(count_prefix(seen, "info string book move is"), 1);
  EXPECT_EQ(engine.quit(), 0);
}

// A book of one line of six plies with a book depth of four: the game takes
// four book moves and searches from then on, though the book goes further.
TEST(BookSession, GameLeavesTheBookAtItsDepth) {
  std::string dir = make_temp_dir();
  const Lines line = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"};
  // Each move 3 wins, 3 losses and 4 draws for its side: all kept.
  std::string pgn;
  // The scoring checked in BookOfGeneratedGamesReadsBackEverywhere gives 4 * 3 - 2 * 3 + 4 = 10,
  // just above the limit of 9, and 3 wins pass the minimum of more than 2. Wins and losses are
  // equal so that the moves of both sides pass; one draw fewer would give 9 and leave the book
  // empty.
  for (int i = 0; i < 3; ++i) pgn += "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n";
  for (int i = 0; i < 3; ++i) pgn += "[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1\n";
  for (int i = 0; i < 4; ++i) pgn += "[Result \"1/2-1/2\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the engine starts.
  std::ofstream(dir + "/line.pgn") << pgn;
  EngineRun build = run_engine({"-use_hce", "-mkbook", "line.pgn"}, "", dir);
  ASSERT_EQ(build.exit_code, 0) << build.output;
  // Six positions with one move each make six entries.
  ASSERT_EQ(read_book(dir + "/tmp_book.bin").size(), line.size());

  EnginePipe engine({"-use_hce"});
  std::istringstream setup(uci_book_setup(dir + "/tmp_book.bin", 4));
  for (std::string l; std::getline(setup, l);) engine.send(l);
  ASSERT_TRUE(engine.wait_for("readyok", 10000));
  std::string moves;
  for (size_t ply = 0; ply < line.size(); ++ply) {
    // The word "moves" is left out while no move has been played. At ply 2 the command reads
    // "position startpos moves e2e4 e7e5".
    engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
    engine.send("go depth 3");
    Lines seen;
    std::string best;
    ASSERT_TRUE(engine.wait_for("bestmove", 20000, &best, &seen)) << ply;
    bool from_book = count_prefix(seen, "info string book move is") == 1;
    // Plies 0 to 3 come from the book. At ply 4 four moves have been played, the depth is reached,
    // and the search must answer although the book holds f1b5.
    EXPECT_EQ(from_book, ply < 4) << "ply " << ply;
    if (from_book) {
      EXPECT_EQ(best, "bestmove " + line[ply]);
      EXPECT_EQ(count_prefix(seen, "info depth"), 0);
    } else {
      EXPECT_GT(count_prefix(seen, "info depth"), 0);
    }
    moves += " " + line[ply];  // follow the line whatever the search chose
  }
  EXPECT_EQ(engine.quit(), 0);
}

// The tool writes to the fixed name tmp_book.bin in its working directory, so each test gets a
// directory of its own.
class MakeBook : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  std::string dir_;
};

// Three ways to fail: a file that does not exist, a device that never reaches its end, and a
// directory. In each case the tool must exit with 1 and leave an existing book as it was.
TEST_F(MakeBook, PgnThatCannotBeReadWritesNothing) {
  // A marker in place of an earlier book; reading it back unchanged shows that the file was not
  // touched.
  std::ofstream(dir_ + "/tmp_book.bin") << "old";
  for (const char* pgn : {"missing.pgn", "/dev/zero", "."}) {
    EngineRun run = run_engine({"-use_hce", "-mkbook", pgn}, "", dir_);
    EXPECT_EQ(run.exit_code, 1) << pgn << run.output;
    EXPECT_NE(run.output.find("no book written"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("done"), std::string::npos);
    std::ifstream old(dir_ + "/tmp_book.bin");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
  }
}

// Too many positions: the builder stops, says why and leaves the old book alone.
TEST_F(MakeBook, NodeLimitWritesNothing) {
  // build_book is called inside the test process, since the limit is one of its arguments. The
  // globals the engine would set up at its own start are therefore prepared here.
  prepare_shell_globals();
  std::ofstream(dir_ + "/games.pgn") << generate_games(50, 20, 7).pgn;
  std::ofstream(dir_ + "/tmp_book.bin") << "old";
  // The returned string is allocated with malloc, or null on failure, so it is copied and then
  // freed.
  char* cwd = get_current_dir_name();
  std::string old_dir = cwd ? cwd : "/";
  std::free(cwd);
  // build_book works with relative names, so the process itself has to move into the directory for
  // the call.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  testing::internal::CaptureStdout();
  int code = build_book("games.pgn", 100);
  std::string out = testing::internal::GetCapturedStdout();
  // The directory is restored before the checks on the result, so a failure there cannot leave
  // later tests in the wrong place.
  ASSERT_EQ(chdir(old_dir.c_str()), 0);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("more positions than the builder may hold; no book written"), std::string::npos) << out;
  EXPECT_NE(out.find("ngames= "), std::string::npos) << out;
  std::ifstream old(dir_ + "/tmp_book.bin");
  std::string text;
  old >> text;
  EXPECT_EQ(text, "old");
  struct stat st;
  // stat must fail: no partly written file may stay behind either.
  EXPECT_NE(stat((dir_ + "/tmp_book.bin.part").c_str(), &st), 0);
}

// Error output is merged into the text and the exit status is added as a last line, "exit=0" on
// success, so callers check both in one string. A failed cd skips the program and shows up in that
// status as well.
std::string run_polyglot(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && " + POLYGLOT_PROGRAM + " " + args + " 2>&1; echo \"exit=$?\"";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // The empty result has no "exit=0" in it, so the caller's check fails.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Waits for the command to end, so the files it wrote can be examined afterwards.
  pclose(p);
  return out;
}

TEST_F(MakeBook, BookOfGeneratedGamesReadsBackEverywhere) {
  REQUIRE_POLYGLOT();
  // The progress output prints one dot per 1024 games: 2100 games contain two full groups, hence
  // the ".." expected below.
  const int GAMES = 2100;
  GeneratedGames games = generate_games(GAMES, 24, 12345);
  std::ofstream(dir_ + "/games.pgn") << games.pgn;
  EngineRun run = run_engine({"-use_hce", "-mkbook", "games.pgn"}, "", dir_, 120000);
  ASSERT_EQ(run.exit_code, 0) << run.output;

  // Progress: the start line, a dot per 1024 games, the totals.
  EXPECT_NE(run.output.find(
                " Creating file tmp_book.bin from games in games.pgn\n..\nwriting book file ...\nngames= " +
                std::to_string(GAMES) + ", nmoves= "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\ndone\n"), std::string::npos) << run.output;

  std::vector<BookEntry> book = read_book(dir_ + "/tmp_book.bin");
  ASSERT_GT(book.size(), 20u);
  // Keys must ascend, because readers search the file by key. Within one key the heaviest move
  // comes first.
  for (size_t i = 1; i < book.size(); ++i) {
    ASSERT_LE(book[i - 1].key, book[i].key) << i;
    if (book[i - 1].key == book[i].key) {
      ASSERT_GE(book[i - 1].weight, book[i].weight) << i;
    }
  }

  // The start position's kept moves, heaviest first, from the games' own tally.
  std::vector<std::pair<int64_t, std::string>> expected;
  for (const auto& [move, r] : games.first_moves) {
    // Counts of {5, 2, 3} give 3 + 20 - 4 = 19, so the move is kept. {2, 0, 9} scores 17 and is
    // still dropped, because the first count must be above 2.
    int64_t f = r[2] + 4 * int64_t(r[0]) - 2 * int64_t(r[1]);
    if (r[0] > 2 && f > 9) expected.push_back({f, move});
  }
  // A stable sort keeps moves of equal score in the order of first_moves. The comparison below
  // goes index by index, so the order of ties is checked too.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_FALSE(expected.empty());
  BookCandidates c;
  // The count is asserted first, so the loop below does not read past the candidates.
  ASSERT_EQ(book_read_candidates((dir_ + "/tmp_book.bin").c_str(), 0x463b96181691fc9cull, &c), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string from = expected[i].second.substr(0, 2), to = expected[i].second.substr(2, 2);
    EXPECT_EQ(c.entry[i].move, book_move_code(from.c_str(), to.c_str())) << i;
    // A weight has 16 bits in the file, and scores are capped at 60000 to fit: a score of 70000 is
    // stored as 60000.
    EXPECT_EQ(int64_t(c.entry[i].weight), std::min<int64_t>(expected[i].first, 60000)) << i;
  }

  // Debian's polyglot reads it without complaint.
  std::string info = run_polyglot(dir_, "info-book -bin tmp_book.bin");
  EXPECT_NE(info.find("Lines for white"), std::string::npos) << info;
  EXPECT_NE(info.find("exit=0"), std::string::npos) << info;
  // Dumped once per colour; a clean exit is not enough, the text file must also have content.
  for (const char* colour : {"white", "black"}) {
    std::string dump =
        run_polyglot(dir_, std::string("dump-book -bin tmp_book.bin -color ") + colour + " -out " + colour + ".txt");
    EXPECT_NE(dump.find("exit=0"), std::string::npos) << dump;
    struct stat st;
    EXPECT_TRUE(stat((dir_ + "/" + colour + ".txt").c_str(), &st) == 0 && st.st_size > 0) << colour;
  }

  // Polyglot's own book of the same games holds every position and move of ours:
  // the keys, the move encoding and castling agree with an independent reader of the PGN.
  std::string made = run_polyglot(dir_, "make-book -pgn games.pgn -bin theirs.bin -max-ply 60 -min-game 1");
  ASSERT_NE(made.find("exit=0"), std::string::npos) << made;
  std::vector<BookEntry> theirs = read_book(dir_ + "/theirs.bin");
  std::set<std::pair<uint64_t, uint16_t>> their_pairs;
  // Only key and move are compared; the weights are left out, as the two programs score moves in
  // their own way.
  for (const BookEntry& e : theirs) their_pairs.insert({e.key, e.move});
  // Checked in one direction only: Polyglot's book may hold more, since ours drops moves with too
  // few wins or too low a score.
  int missing = 0;
  for (const BookEntry& e : book)
    if (!their_pairs.count({e.key, e.move})) ++missing;
  EXPECT_EQ(missing, 0) << "of " << book.size();
}

}  // namespace

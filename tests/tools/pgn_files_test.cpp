// The PGN tools through the binary: damaged line ends and bytes read alike
// everywhere, and no user file is emptied or replaced by a run that failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

const std::string SAMPLE = std::string(RILK_SHARED_DIR) + "/pgn/fastchess-sample.pgn";

// stat follows symbolic links and accepts folders too, so this is true for anything the path leads
// to.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line of the output that starts with `prefix`, or "".
std::string line_starting(const std::string& output, const std::string& prefix) {
  for (const std::string& l : split_lines(output))
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

// Replaces each line feed by `end` and copies the rest unchanged: "a\nb" with "\r\n" becomes
// "a\r\nb", and with "\r" no line feed is left at all.
std::string with_line_ends(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += end;
    else out += c;
  }
  return out;
}

// A NUL byte after every piece letter and capture sign: inside most moves.
std::string with_nuls_in_moves(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == 'N' || c == 'B' || c == 'R' || c == 'Q' || c == 'x') out += '\0';
  }
  return out;
}

// Scans the unchanged sample and builds a book from it to get reference outputs, then repeats both
// with each damaged copy and requires the same totals and the same bytes in the output files.
TEST(PgnFiles, LineEndsAndNulBytesReadAlikeInEveryTool) {
  const std::string sample = file_text(SAMPLE);
  ASSERT_FALSE(sample.empty()) << SAMPLE;
  std::string dir = make_temp_dir();
  write_text_file(dir + "/games.pgn", sample);
  EngineRun scan = run_engine({"-use_hce", "-scan_pgn2", "games.pgn"}, "", dir, 60000);
  // The references are checked with ASSERT, because two failed runs would both give empty strings
  // and would compare as equal.
  ASSERT_EQ(scan.exit_code, 0) << scan.output;
  const std::string positions = file_text(dir + "/tmp.epd");
  const std::string scan_totals = line_starting(scan.output, "games= ");
  // rfind with position 0 tests for a prefix; the game count is fixed by the sample, the position
  // count is left open.
  ASSERT_EQ(scan_totals.rfind("games= 20, positions= ", 0), 0u) << scan.output;
  EngineRun book = run_engine({"-use_hce", "-mkbook", "games.pgn"}, "", dir, 60000);
  ASSERT_EQ(book.exit_code, 0) << book.output;
  const std::string book_totals = line_starting(book.output, "ngames= ");
  ASSERT_EQ(book_totals.rfind("ngames= 20, nmoves= ", 0), 0u) << book.output;
  const std::string book_bytes = file_text(dir + "/tmp_book.bin");

  struct Variant {
    const char* name;
    std::string text;
  } variants[] = {
      {"CRLF", with_line_ends(sample, "\r\n")},
      {"CR", with_line_ends(sample, "\r")},
      {"NUL", with_nuls_in_moves(sample)},
  };
  for (const Variant& v : variants) {
    // Each variant gets a fresh folder, so an output file left by the run before cannot pass for
    // its own.
    std::string d = make_temp_dir();
    write_text_file(d + "/games.pgn", v.text);
    EngineRun s = run_engine({"-use_hce", "-scan_pgn2", "games.pgn"}, "", d, 60000);
    EXPECT_EQ(s.exit_code, 0) << v.name;
    EXPECT_EQ(line_starting(s.output, "games= "), scan_totals) << v.name;
    EXPECT_EQ(file_text(d + "/tmp.epd"), positions) << v.name;
    EngineRun b = run_engine({"-use_hce", "-mkbook", "games.pgn"}, "", d, 60000);
    EXPECT_EQ(b.exit_code, 0) << v.name;
    EXPECT_EQ(line_starting(b.output, "ngames= "), book_totals) << v.name;
    EXPECT_EQ(file_text(d + "/tmp_book.bin"), book_bytes) << v.name;
  }
}

// Variations are not the game, and zero-style castling is castling: the whole
// game is replayed, every scored move written.
TEST(PgnFiles, ScannerReadsTheMainLineOnly) {
  std::string dir = make_temp_dir();
  // Ten moves belong to the game: five by each side. The bracketed line holds a variation nested
  // in another and has no scores; playing its d4 or d6 would spoil every later position.
  write_text_file(
      dir + "/v.pgn",
      "[Event \"v\"]\n[Result \"1-0\"]\n\n1. e4 {+0.20/10 0.1s} e5 {-0.20/10 0.1s} 2. Nf3 {+0.30/10 0.1s}\n"
      "(2. d4 exd4 (2... d6) 3. c3) Nc6 {-0.30/10 0.1s} 3. Bc4 {+0.25/10 0.1s} Nf6 {-0.25/10 0.1s}\n"
      "4. 0-0 {+0.40/10 0.1s} Bc5 {-0.40/10 0.1s} 5. d3 {+0.10/10 0.1s} 0-0 {-0.10/10 0.1s} 1-0\n");
  EngineRun r = run_engine({"-use_hce", "-scan_pgn3", "v.pgn"}, "", dir, 30000);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "games= 1, positions= 10")) << r.output;
  std::vector<std::string> lines = split_lines(file_text(dir + "/tmp.epd"));
  ASSERT_GE(lines.size(), 10u);
  // Index 4 is 3. Bc4, reached by the four plies before it. "+0.25" becomes ce 25, and the last
  // FEN number, 4, counts plies and not full moves.
  EXPECT_EQ(lines[4], "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 4 bm Bc4; ce 25;");
  // The board shows White's king on g1 and the rook on f1, so "0-0" was really played and not
  // skipped. Black's own castling is written in the zero style of the input.
  EXPECT_EQ(lines[9], "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQ1RK1 b kq - 0 9 bm 0-0; ce -10;");
}

// Gives each test its own folder holding a copy of the sample, so a run that goes wrong cannot
// touch the shared file.
class PgnToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    write_text_file(dir + "/sample.pgn", file_text(SAMPLE));
  }
  // Runs the engine with `args` inside the test's folder; the relative names in the tests, and the
  // tools' default output names, resolve there.
  EngineRun run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-use_hce"};
    all.insert(all.end(), args.begin(), args.end());
    return run_engine(all, "", dir, 60000);
  }
  std::string dir;
};

// A book build that reads no games, or no moves, must fail and leave the book of an earlier run
// byte for byte as it was.
TEST_F(PgnToolFiles, NoGamesReadWritesNoBook) {
  const std::string old_book(16 * 288, '\x2a');
  std::string garbage;
  uint32_t x = 99;
  for (int i = 0; i < 50000; ++i) {
    // Unsigned arithmetic wraps, so a fixed start value gives the same bytes on every run; the top
    // byte of each step is used.
    x = x * 1103515245u + 12345u;
    garbage += char(x >> 24);
  }
  write_text_file(dir + "/garbage.pgn", garbage);
  // This game is found but its result is "*", and none of its moves are read, so it reaches the
  // second message and not the first.
  write_text_file(dir + "/unfinished.pgn", "[Event \"x\"]\n[Result \"*\"]\n1. e4 e5 *\n");
  struct Case {
    const char* pgn;
    const char* message;
  } cases[] = {
      {"garbage.pgn", "no games found in garbage.pgn: no book written"},
      {"unfinished.pgn", "no moves read from the 1 games in unfinished.pgn: no book written"},
  };
  for (const Case& c : cases) {
    // Written again for each case, so that the second does not depend on what the first left
    // behind.
    write_text_file(dir + "/tmp_book.bin", old_book);
    EngineRun r = run({"-mkbook", c.pgn});
    EXPECT_EQ(r.exit_code, 1) << c.pgn;
    EXPECT_TRUE(contains(r.output, c.message)) << r.output;
    EXPECT_FALSE(contains(r.output, "done")) << r.output;
    EXPECT_EQ(file_text(dir + "/tmp_book.bin"), old_book) << c.pgn;
    // New content is built under a ".part" name; a failed run must not leave that behind either.
    EXPECT_FALSE(exists(dir + "/tmp_book.bin.part"));
  }
}

TEST_F(PgnToolFiles, ListingRefusesToWriteOverTheMistakesFile) {
  const std::string old = "kept\n";
  write_text_file(dir + "/tmpX.epd", old);
  ASSERT_EQ(link((dir + "/tmpX.epd").c_str(), (dir + "/hard.epd").c_str()), 0);
  // A relative link target is resolved from the link's own folder, so this leads to the tmpX.epd
  // beside it.
  ASSERT_EQ(symlink("tmpX.epd", (dir + "/soft.epd").c_str()), 0);
  for (const char* out : {"tmpX.epd", "./tmpX.epd", "hard.epd", "soft.epd"}) {
    EngineRun r = run({"-scan_pgn1", "sample.pgn", "-o", out});
    EXPECT_EQ(r.exit_code, 1) << out;
    EXPECT_TRUE(
        contains(r.output, std::string("output file ") + out + " is the mistakes file tmpX.epd: nothing done"))
        << r.output;
    // The old text must survive each refusal, including those through a link, which would reach
    // the same content.
    EXPECT_EQ(file_text(dir + "/tmpX.epd"), old) << out;
  }
  // The mistakes file as the input: the message names it, not the listing.
  write_text_file(dir + "/o1.epd", old);
  EngineRun r = run({"-scan_pgn1", "tmpX.epd", "-o", "o1.epd"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.output, "output file tmpX.epd is the input file: nothing done")) << r.output;
  // The run stops before either output is touched, so the listing file keeps its text as well.
  EXPECT_EQ(file_text(dir + "/o1.epd"), old);
}

// With two outputs, failing to make one must not cost the user the other: o.epd could be written,
// yet it keeps its old text because tmpX.epd could not.
TEST_F(PgnToolFiles, AnOutputThatCannotBeMadeLeavesTheOthersAlone) {
  const std::string old = "listing of an earlier run\n";
  write_text_file(dir + "/o.epd", old);
  ASSERT_EQ(mkdir((dir + "/tmpX.epd").c_str(), 0755), 0);  // a folder where the mistakes go
  EngineRun r = run({"-scan_pgn1", "sample.pgn", "-o", "o.epd"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.output, "can't create tmpX.epd")) << r.output;
  EXPECT_EQ(file_text(dir + "/o.epd"), old);
  EXPECT_FALSE(exists(dir + "/o.epd.part"));
  // The other modes write no mistakes file, so the folder is no obstacle; each
  // output replaces the old file only once it is complete.
  for (const char* mode : {"-scan_pgn2", "-scan_pgn3", "-scan_pgn4"}) {
    write_text_file(dir + "/o.epd", old);
    r = run({mode, "sample.pgn", "-o", "o.epd"});
    EXPECT_EQ(r.exit_code, 0) << mode << r.output;
    // Checks that the old listing was replaced; what each mode writes is not compared here.
    EXPECT_NE(file_text(dir + "/o.epd"), old) << mode;
    EXPECT_FALSE(exists(dir + "/o.epd.part")) << mode;
  }
  // A listing without the folder in the way writes both files.
  ASSERT_EQ(rmdir((dir + "/tmpX.epd").c_str()), 0);
  r = run({"-scan_pgn1", "sample.pgn", "-o", "o.epd"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(file_text(dir + "/o.epd"), "[Tag \"game_0\"]"));
  // Mistakes are written as records with a best move, so one " bm " proves the second file was
  // filled.
  EXPECT_TRUE(contains(file_text(dir + "/tmpX.epd"), " bm "));
}

}  // namespace

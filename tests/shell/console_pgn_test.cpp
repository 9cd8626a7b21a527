// Console "load" and "save" through the binary, checked against a standard
// PGN reader (pgn-extract) that reads every saved game back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

using Moves = std::vector<std::string>;

// The fixture's SetUp stops a test at once when this path is absent, so a missing reader shows as
// a failure and not as a skipped check.
constexpr const char* PGN_EXTRACT = "/usr/games/pgn-extract";
const std::string SAMPLE = std::string(RILK_SHARED_DIR) + "/pgn/fastchess-sample.pgn";
// Asserted against the number of games read before a test indexes into the list, so a short read
// fails cleanly instead of running past the end.
constexpr int SAMPLE_GAMES = 20;

bool present(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The games of a PGN file as pgn-extract reads them, in coordinate notation.
std::vector<Moves> standard_reader_moves(const std::string& dir, const std::string& file) {
  std::string out = dir + "/extracted.pgn";
  // The options drop comments, NAGs and variations and write coordinate moves without numbers. The
  // word loop below depends on that: whatever is not a result counts as a move.
  std::string cmd = std::string(PGN_EXTRACT) + " -s -Wuci -C -N -V -o '" + out + "' '" + dir + "/" + file + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<Moves> games;
  for (const std::string& line : split_lines(file_text(out))) {
    // A game opens at its Event tag, not at its first move, so a game without moves still takes
    // its place and the indexes stay in step with the file.
    if (line.rfind("[Event ", 0) == 0) games.emplace_back();
    if (line.empty() || line[0] == '[' || games.empty()) continue;
    // Long games wrap over several lines, so words are added to the last game opened. Lower case
    // makes a promotion read "e7e8q", the form replayed_move returns.
    std::istringstream words(line);
    for (std::string w; words >> w;)
      if (w != "1-0" && w != "0-1" && w != "1/2-1/2" && w != "*") games.back().push_back(lower(w));
  }
  return games;
}

// The move of a replay line "12. move e2e4" or "12... move e7e8=Q", written as a
// standard reader writes it ("e7e8q"); empty for any other line.
std::string replayed_move(const std::string& line) {
  // For "12. move e2e4" the match is at 3, the digits end at 2, the dots are "." and the move
  // starts at 3 + 6 = 9. A position below 2 leaves no room for a digit and a dot.
  size_t at = line.find(" move ");
  if (at == std::string::npos || at < 2) return "";
  // Cannot come back as npos, because the space found at `at` is itself no digit. That also keeps
  // the length `at - digits` from going below zero.
  size_t digits = line.find_first_not_of("0123456789");
  std::string dots = line.substr(digits, at - digits);
  if (digits == 0 || (dots != "." && dots != "...")) return "";
  std::string move = line.substr(at + 6);
  bool coords = move.size() >= 4 && move[0] >= 'a' && move[0] <= 'h' && move[2] >= 'a' && move[2] <= 'h';
  // Four characters make a plain move and six with '=' a promotion: "e7e8=Q" passes and is
  // returned as "e7e8q", while "e7e8Q" is rejected.
  if (!coords || (move.size() != 4 && !(move.size() == 6 && move[4] == '='))) return "";
  return move.size() == 6 ? move.substr(0, 4) + lower(move.substr(5)) : move;
}

// The moves the console replays with "]" after "jump 1", game by game: the
// record the engine itself loaded.
std::vector<Moves> replayed_moves(const std::string& output, const std::string& file) {
  std::vector<Moves> games;
  for (const std::string& line : split_lines(output)) {
    // Replay lines belong to the latest load of this file. Moves printed before the first such
    // line have no game to go to and are dropped.
    if (line.rfind("loading " + file + ", tag ", 0) == 0) games.emplace_back();
    std::string m = replayed_move(line);
    if (!games.empty() && !m.empty()) games.back().push_back(m);
  }
  return games;
}

EngineRun run_console(const std::string& input, const std::string& dir) {
  return run_engine({"-use_hce", "-c"}, input, dir, 60000);
}

// Loads each game, saves it, and walks it again from its start.
std::string load_save_and_walk(const std::string& file, int games, int longest) {
  std::string input;
  for (int g = 1; g <= games; ++g) {
    input += "load " + file + " " + std::to_string(g) + "\nsave\njump 1\n";
    // Two steps more than the longest game, so a record with a move too many would show it.
    // Shorter games run past their end, where "]" must print no further move line.
    for (int i = 0; i < longest + 2; ++i) input += "]\n";
  }
  return input + "quit\n";
}

class ConsolePgn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(present(PGN_EXTRACT)) << PGN_EXTRACT << " is missing: install pgn-extract (scripts/deps.sh)";
    dir = make_temp_dir();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before another
  // process opens the file.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
  std::string dir;
};

// Three readings must agree: the source file by pgn-extract, the console's replay of what it
// loaded, and the saved file by pgn-extract. Comparing in two steps tells a loading error from a
// saving one.
TEST_F(ConsolePgn, EverySampleGameLoadsSavesAndReadsBackTheSame) {
  write("sample.pgn", file_text(SAMPLE));
  std::vector<Moves> original = standard_reader_moves(dir, "sample.pgn");
  ASSERT_EQ(original.size(), size_t(SAMPLE_GAMES));
  size_t longest = 0;
  for (const Moves& g : original) longest = std::max(longest, g.size());

  EngineRun run = run_console(load_save_and_walk("sample.pgn", SAMPLE_GAMES, int(longest)), dir);
  ASSERT_EQ(run.exit_code, 0) << run.output.substr(0, 2000);
  EXPECT_FALSE(contains(run.output, "can't parse")) << run.output.substr(0, 2000);
  std::vector<Moves> loaded = replayed_moves(run.output, "sample.pgn");
  std::vector<Moves> saved = standard_reader_moves(dir, "tmp.pgn");
  ASSERT_EQ(loaded.size(), size_t(SAMPLE_GAMES));
  ASSERT_EQ(saved.size(), size_t(SAMPLE_GAMES));
  for (int g = 0; g < SAMPLE_GAMES; ++g) {
    EXPECT_EQ(loaded[g], original[g]) << "game " << g + 1;
    EXPECT_EQ(saved[g], loaded[g]) << "game " << g + 1;
  }
  // Export form: the seven tags first, the set-up position of opening-suite games.
  std::string text = file_text(dir + "/tmp.pgn");
  // Anchored at the start of the file. The pattern breaks off at the date and the next one resumes
  // after it, so the day of the run does not matter.
  EXPECT_EQ(text.rfind("[Event \"Unknown\"]\n[Site \"?\"]\n[Date \"", 0), 0u) << text.substr(0, 400);
  EXPECT_TRUE(contains(text, "\"]\n[Round \"-\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \""));
  EXPECT_TRUE(contains(text,
                       "[SetUp \"1\"]\n[FEN \"r1bqkb1r/pppp1p1p/2n4n/4p1p1/6PP/8/PPPPPP1N/RNBQKB1R w KQkq - 0 1\"]\n"
                       "\n1. d4 gxh4 2. d5 Nb4 "))
      << text.substr(0, 800);
  for (const std::string& line : split_lines(text)) EXPECT_LT(line.size(), 80u) << line;
}

// The text nests variations three deep, puts a lone "(" inside a comment, which must not open a
// variation, and writes castling with zeros, whose start looks like the result "0-1".
TEST_F(ConsolePgn, LoadReadsTheSetUpPositionSkipsVariationsAndTakesZeroCastling) {
  write("v.pgn",
        "[Event \"a\"]\n[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n"
        "1... e5 2. Nf3 (2. d4 exd4 (2... d6 3. dxe5 (3. Nf3 {deep}) dxe5)) Nc6 {x ( y } 3. Bc4 Nf6\n"
        "4. 0-0 Bc5 5. d3 0-0 *\n");
  std::string input = "load v.pgn\nsave\njump 1\n";
  // Twelve steps for nine half-moves; the last three must add nothing.
  for (int i = 0; i < 12; ++i) input += "]\n";
  EngineRun run = run_console(input + "quit\n", dir);
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_FALSE(contains(run.output, "can't parse")) << run.output;
  // Main line alone, with castling given as the king's two-square move.
  const Moves expected = {"e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f8c5", "d2d3", "e8g8"};
  std::vector<Moves> loaded = replayed_moves(run.output, "v.pgn");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], expected);
  // Black moved first: the export numbers from "1..." after its FEN tag.
  std::string saved = file_text(dir + "/tmp.pgn");
  EXPECT_TRUE(contains(saved,
                       "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"]\n\n"
                       "1... e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O Bc5 5. d3 O-O *\n"))
      << saved;
  EXPECT_EQ(standard_reader_moves(dir, "tmp.pgn"), std::vector<Moves>{expected});
}

TEST_F(ConsolePgn, LoadReadsCrOnlyLineEndsAndNulBytesAsAnyFile) {
  const std::string sample = file_text(SAMPLE);
  write_text_file(dir + "/sample.pgn", sample);
  std::vector<Moves> original = standard_reader_moves(dir, "sample.pgn");
  ASSERT_EQ(original.size(), size_t(SAMPLE_GAMES));
  std::string damaged;
  for (char c : sample) {
    // With '\r' for each '\n' the file holds no newline at all, so a reader that splits on '\n'
    // alone would see one huge line.
    damaged += c == '\n' ? '\r' : c;
    // "exd5" becomes "ex", a NUL, "d5". A loader that treats the text as a C string would cut the
    // move short there.
    if (c == 'x') damaged += '\0';  // inside every capture
  }
  write_text_file(dir + "/damaged.pgn", damaged);
  // Counted from 1 as the console does, hence `game - 1` as the index. Reaching it means the six
  // games before it were told apart despite the damage.
  const int game = 7;
  std::string input = "load damaged.pgn " + std::to_string(game) + "\njump 1\n";
  for (size_t i = 0; i < original[game - 1].size() + 2; ++i) input += "]\n";
  EngineRun run = run_console(input + "quit\n", dir);
  EXPECT_FALSE(contains(run.output, "can't parse")) << run.output.substr(0, 2000);
  std::vector<Moves> loaded = replayed_moves(run.output, "damaged.pgn");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], original[game - 1]);
}

// Covers a square off the board, an unknown piece letter and a position without kings, then a tag
// text and a game number that match nothing.
TEST_F(ConsolePgn, LoadSaysWhichMoveItCouldNotRead) {
  write("bad.pgn",
        "[Event \"1\"]\n\n1. e4 e5 2. Nf3 Nf6 3. Qh9 Nc6 1-0\n\n"
        "[Event \"2\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\"]\n\n1... Kd7 2. e4 Zz9 0-1\n\n"
        "[Event \"3\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n");
  EngineRun run =
      run_console("load bad.pgn 1\nload bad.pgn 2\nload bad.pgn 3\nload bad.pgn Nobody\nload bad.pgn 4\nquit\n", dir);
  ASSERT_EQ(run.exit_code, 0);
  std::vector<std::string> lines = split_lines(run.output);
  auto has = [&](const std::string& l) { return std::count(lines.begin(), lines.end(), l) > 0; };
  EXPECT_TRUE(has("can't parse move 'Qh9' at 3.")) << run.output;
  // Game 2 starts with Black, so after 1... Kd7 2. e4 the bad move is Black's second, written with
  // three dots. White's bad third move above gets one dot.
  EXPECT_TRUE(has("can't parse move 'Zz9' at 2...")) << run.output;
  EXPECT_TRUE(has("FEN tag of game 3 refused (each side needs exactly one king), loading stopped")) << run.output;
  EXPECT_TRUE(has("no game in bad.pgn has 'Nobody' in its tags")) << run.output;
  EXPECT_TRUE(has("no game 4 in bad.pgn")) << run.output;
  // Game 3 exists but was refused, so it must not also be reported as absent.
  EXPECT_FALSE(has("no game 3 in bad.pgn")) << run.output;
  // The moves before an unreadable one stay: the position after 2... Nf6, and after 2. e4.
  EXPECT_TRUE(contains(run.output, "\nrnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 4"))
      << run.output;
  // The last two fields are the quiet-move count and the half-moves played since the set-up, not a
  // move number: the pawn move resets the first to 0, and two half-moves give 2.
  EXPECT_TRUE(contains(run.output, "\n8/3k4/8/8/4P3/8/8/4K3 b - - 0 2")) << run.output;
}

}  // namespace

// Files that are not what their names promise, through the engine binary:
// pipes, devices and folders where a file should be, names too long for their
// fields, a book with moves the position does not have, EPD lines that are no
// positions. Each is named with its reason and the engine goes on.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "book/book_fixture.h"
#include "shell/console.h"
#include "engine_process.h"
#include "shell_fixture.h"
#include "temp_dir.h"
#include "shell/engine.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The two entries every folder has are dropped, so a test can compare the result with the exact
// set of files it put there. A folder that can't be opened gives an empty set.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Each kind misbehaves in its own way for a plain open and read: a pipe without a writer blocks
// the open, the two devices never reach an end, and a folder can't be read as a file.
enum class Kind { PIPE, DEV_ZERO, DEV_URANDOM, FOLDER };

// Puts something that is not an ordinary file at `path`.
void make_hostile(const std::string& path, Kind kind) {
  // A failed ASSERT leaves this function only; the calling test is marked failed but runs on.
  switch (kind) {
    case Kind::PIPE: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; break;
    case Kind::DEV_ZERO: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path; break;
    case Kind::DEV_URANDOM: ASSERT_EQ(symlink("/dev/urandom", path.c_str()), 0) << path; break;
    case Kind::FOLDER: ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path; break;
  }
}

const std::string NOT_ORDINARY = "not an ordinary file";

// The hand-crafted evaluation of a position with a pawn more: it moves with mtl_pawn.
const std::string EVAL_INPUT = "fen r3k3/pp6/8/8/8/8/PPP5/R3K3 w - - 0 1\nev\nquit\n";

// Returns the first line that starts with the prefix, since rfind from position 0 can match only
// there. Empty means that no score was printed.
std::string eval_line(const std::string& output) {
  for (const std::string& l : split_lines(output))
    if (l.rfind("eval= ", 0) == 0) return l;
  return "";
}

// Compares scores rather than messages alone: a run in an empty folder gives the built-in score, a
// readable params.txt must change it, and each unreadable one must bring it back exactly.
TEST(HostileFiles, ParamsFileThatCannotBeReadLeavesTheBuiltInValues) {
  const std::string built_in = eval_line(run_engine({"-c", "-use_hce"}, EVAL_INPUT, make_temp_dir(), 30000).output);
  // Without this, two runs that print no score would compare as equal further down.
  ASSERT_FALSE(built_in.empty());
  std::string dir = make_temp_dir();
  write_text(dir + "/params.txt", "fset(\"mtl_pawn\", 90, 110)\n");
  ASSERT_NE(eval_line(run_engine({"-c", "-use_hce"}, EVAL_INPUT, dir, 30000).output), built_in)
      << "a params.txt that is read changes the score";

  // Each line is 26 bytes, so the loop stops after 40330 lines at 1048580 bytes, just 4 over the
  // limit of 1048576. Every line is a valid setting, so the size is the sole reason to refuse it,
  // and reading even a part would show in the score.
  std::string too_large;
  while (too_large.size() <= (size_t(1) << 20)) too_large += "fset(\"mtl_pawn\", 90, 110)\n";
  struct Case {
    const char* what;
    Kind kind;
    bool regular;  // an ordinary file that is too large instead of `kind`
    std::string reason;
  } cases[] = {
      {"a pipe", Kind::PIPE, false, NOT_ORDINARY},
      {"a link to /dev/zero", Kind::DEV_ZERO, false, NOT_ORDINARY},
      {"a link to /dev/urandom", Kind::DEV_URANDOM, false, NOT_ORDINARY},
      {"a folder", Kind::FOLDER, false, NOT_ORDINARY},
      {"too large", Kind::PIPE, true, "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    dir = make_temp_dir();
    // For the oversized case the kind in the table is only a filler and is not looked at.
    if (c.regular) write_text(dir + "/params.txt", too_large);
    else make_hostile(dir + "/params.txt", c.kind);
    EngineRun run = run_engine({"-c", "-use_hce"}, EVAL_INPUT, dir, 30000);
    // An engine stuck opening the pipe or reading a device without end would be killed at 30
    // seconds and fail here.
    EXPECT_FALSE(run.timed_out) << c.what;
    EXPECT_EQ(run.exit_code, 0) << c.what << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "params.txt not read: " + c.reason + ", using the built-in values"))
        << c.what << "\n"
        << run.output.substr(0, 2000);
    EXPECT_EQ(eval_line(run.output), built_in) << c.what;
    // Bounds the output, so a reader that complained about the content of a device piece by piece
    // would fail even if the score came out right.
    EXPECT_LT(split_lines(run.output).size(), 100u) << c.what;
  }

  // A GUI gets its "uciok" with a pipe in the way.
  dir = make_temp_dir();
  make_hostile(dir + "/params.txt", Kind::PIPE);
  // Without "-c" the engine speaks UCI, where the same message has to carry the "info string"
  // prefix.
  EngineRun run = run_engine({}, "uci\nisready\nquit\n", dir, 30000);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "info string params.txt not read: " + NOT_ORDINARY)) << run.output;
  // The newlines on both sides demand a line of its own, not the word inside another message.
  EXPECT_TRUE(contains(run.output, "\nuciok\n")) << run.output;
  EXPECT_TRUE(contains(run.output, "\nreadyok\n")) << run.output;
}

// Covers the two ways to name a configuration file, the switch at start and the option later, plus
// a book set by option. The engine must stay responsive through all of them, so one session
// carries the whole sequence.
TEST(HostileFiles, ConfigurationFilesAndBooksThatAreNotFilesAreNamed) {
  std::string dir = make_temp_dir();
  make_hostile(dir + "/start.cfg", Kind::PIPE);
  make_hostile(dir + "/zero.cfg", Kind::DEV_ZERO);
  make_hostile(dir + "/book.bin", Kind::PIPE);
  EngineStart start;
  start.work_dir = dir;
  EnginePipe e({"-use_hce", "-cfg", "start.cfg"}, start);
  std::vector<std::string> seen;
  e.send("uci");
  // Lines are gathered from the start, because the complaint about start.cfg can come before the
  // answer to "uci".
  ASSERT_TRUE(e.wait_for("uciok", 30000, nullptr, &seen));
  e.send("setoption name ConfigFilePath value zero.cfg");
  e.send("setoption name OwnBook value true");
  e.send("setoption name OwnBook_File value book.bin");
  e.send("position startpos");
  e.send("go depth 3");
  // With its book unreadable the engine still owes a move, which then has to come from the search;
  // the last check below makes sure that no book move was announced.
  ASSERT_TRUE(e.wait_for("bestmove ", 30000, nullptr, &seen));
  EXPECT_EQ(e.quit(), 0);
  std::string all;
  for (const std::string& l : seen) all += l + "\n";
  EXPECT_TRUE(contains(all, "configuration file start.cfg not read: " + NOT_ORDINARY)) << all;
  EXPECT_TRUE(contains(all, "info string configuration file zero.cfg not read: " + NOT_ORDINARY)) << all;
  EXPECT_TRUE(contains(all, "info string book book.bin not read: " + NOT_ORDINARY)) << all;
  EXPECT_FALSE(contains(all, "book move is")) << all;
}

// The tools run without a session, so the exit code is what a calling script sees. It must be 1:
// run_engine reports 127 when the binary can't be started and -1 when it is killed at the
// deadline.
TEST(HostileFiles, ToolInputsThatAreNotFilesEndTheToolAtOnce) {
  struct Case {
    const char* tool;
    Kind kind;
  } cases[] = {
      {"-anepd", Kind::PIPE},    {"-anepd", Kind::DEV_ZERO},   {"-mkbook", Kind::PIPE},
      {"-mkbook", Kind::FOLDER}, {"-scan_pgn1", Kind::PIPE},   {"-scan_pgn2", Kind::DEV_URANDOM},
      {"-mktune1", Kind::PIPE},  {"-mktune2", Kind::DEV_ZERO},
  };
  for (const Case& c : cases) {
    std::string dir = make_temp_dir();
    make_hostile(dir + "/input", c.kind);
    // The name is relative and resolves inside the fresh folder, because run_engine changes to it
    // before starting the binary.
    EngineRun run = run_engine({"-use_hce", "-quiet", c.tool, "input"}, "", dir, 30000);
    EXPECT_FALSE(run.timed_out) << c.tool;
    EXPECT_EQ(run.exit_code, 1) << c.tool << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "input")) << c.tool << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, NOT_ORDINARY)) << c.tool << "\n" << run.output;
    // The exact set also catches an output file that was created before the input was found to be
    // unusable.
    EXPECT_EQ(names_in(dir), std::set<std::string>{"input"}) << c.tool << ": nothing is written";
  }
}

// A path of `length` characters inside `dir` whose cut forms would also be names there.
std::string long_path(const std::string& dir, size_t length) {
  std::string path = dir + "/";
  // Pads with 'x' up to the wanted total. A folder such as /tmp/rilk_test_XXXXXX has 21
  // characters, 22 with the slash, so a length of 176 adds 154. If the folder alone uses up the
  // length, a single 'x' is added and the path comes out longer than asked; tests that need an
  // exact size check it.
  return path + std::string(length > path.size() ? length - path.size() : 1, 'x');
}

// Each switch has its own limit, and the message must quote that number. Refusal means exit code 1
// with nothing written, not a shortened name quietly used.
TEST(HostileFiles, SwitchesRefuseNamesTooLongForTheirFields) {
  struct Case {
    const char* name;
    int limit;
  } cases[] = {
      {"-o", 139},       {"-anepd", 139}, {"-scan_pgn1", 139}, {"-mkbook", 140},
      {"-mktune1", 140}, {"-cfg", 143},   {"-book", 143},      {"-tbpath", 143},
  };
  // Rd8 is mate in one, so a search of depth 1 is enough to find the move.
  const std::string suite_line = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#;\n";
  for (const Case& c : cases) {
    std::string dir = make_temp_dir();
    write_text(dir + "/suite.epd", suite_line);
    // At 176 characters the path exceeds every limit in the table, the largest being 143.
    std::string path = long_path(dir, 176);
    // The longest name that fits is the limit itself; one more is refused.
    std::vector<std::string> args = {"-use_hce", "-quiet", "-d", "1", c.name, path};
    // The output switch needs a tool that writes something, so it is paired with a valid suite;
    // the only thing left to object to is the output name.
    if (std::string(c.name) == "-o") args = {"-use_hce", "-quiet", "-d", "1", "-anepd", "suite.epd", "-o", path};
    EngineRun run = run_engine(args, "quit\n", dir, 30000);
    EXPECT_EQ(run.exit_code, 1) << c.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, std::string(c.name) + ": the name is longer than " + std::to_string(c.limit) +
                                         " characters, not started"))
        << c.name << "\n"
        << run.output;
    // Any name cut at 139 characters or more would still lie inside this folder, as the folder
    // part is much shorter, so a file created under it would show up here.
    EXPECT_EQ(names_in(dir), std::set<std::string>{"suite.epd"}) << c.name << ": no file under a cut name";
  }

  // A name exactly at the limit is taken whole.
  std::string dir = make_temp_dir();
  write_text(dir + "/suite.epd", suite_line);
  std::string out = long_path(dir, 139);
  // Guards the boundary: with a longer temporary folder the path would miss 139 and the test would
  // prove nothing about the limit.
  ASSERT_EQ(out.size(), 139u);
  EngineRun run = run_engine({"-use_hce", "-quiet", "-d", "1", "-anepd", "suite.epd", "-o", out}, "", dir, 30000);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Reading back through the full name shows that the file was created under all 139 characters.
  EXPECT_TRUE(contains(read_text(out), "bm d1d8;")) << run.output;
}

// Sends names that are too long through "setoption" and through a configuration file, then asks
// for the option list again. The refusal message and the value still in force are checked
// separately, since an engine could report one and do the other.
TEST(HostileFiles, OptionsRefuseNamesTooLongForTheirFields) {
  std::string dir = make_temp_dir();
  // Two folders in 165 characters: cut at 143 the second one would be lost.
  std::string first = "/no-such-tables";
  // The first folder has 15 characters and the colon one, which leaves 149 for the second and 165
  // in all.
  std::string two_folders = first + ":" + long_path(dir, 165 - first.size() - 1);
  ASSERT_EQ(two_folders.size(), 165u);
  // This option is reached through the file, so the length check is also tested on the
  // configuration reader's path; the file's own name is short and must be accepted.
  write_text(dir + "/long.cfg", "OwnBook2_File = " + long_path(dir, 150) + "\n");
  EngineStart start;
  start.work_dir = dir;
  EnginePipe e({"-use_hce"}, start);
  std::vector<std::string> seen;
  e.send("uci");
  ASSERT_TRUE(e.wait_for("uciok", 30000));
  // A value that fits goes in first, so that the refused one after it has something to leave
  // unchanged.
  e.send("setoption name SyzygyPath value " + first);
  e.send("setoption name SyzygyPath value " + two_folders);
  e.send("setoption name NN_File value " + long_path(dir, 150));
  e.send("setoption name OwnBook_File value " + long_path(dir, 144));
  e.send("setoption name ConfigFilePath value " + long_path(dir, 170));
  e.send("setoption name ConfigFilePath value long.cfg");
  e.send("uci");
  // The second "uciok" comes after the replies to all the options, so the lines gathered up to it
  // hold the refusals as well as the new option list.
  ASSERT_TRUE(e.wait_for("uciok", 30000, nullptr, &seen));
  EXPECT_EQ(e.quit(), 0);
  std::string all;
  for (const std::string& l : seen) all += l + "\n";
  // These are the spellings the engine prints, which can differ in case from what was sent, as
  // with NN_File.
  for (const char* refused : {"SyzygyPath", "NN_file", "OwnBook_File", "ConfigFilePath", "OwnBook2_File"})
    EXPECT_TRUE(contains(all, std::string("info string ") + refused + " not changed: the name is longer than"))
        << refused << "\n"
        << all;
  EXPECT_TRUE(contains(all, "info string SyzygyPath set to '" + first + "'\n")) << all;
  // The colon could follow the first folder only if the joined list had been accepted, whole or
  // cut.
  EXPECT_FALSE(contains(all, "info string SyzygyPath set to '" + first + ":")) << all;
  // What was in force before stays in force, and "uci" says so.
  EXPECT_TRUE(contains(all, "option name SyzygyPath type string default " + first + "\n")) << all;
  // Nothing after "default " but the line end means that the field is still empty.
  EXPECT_TRUE(contains(all, "option name OwnBook_File type string default \n")) << all;
  EXPECT_TRUE(contains(all, "option name OwnBook2_File type string default \n")) << all;
}

// Calls the console handler inside the test process, so the loaded game can be checked directly.
// Both names point into the same folder, and only the cut one exists as a file.
TEST(HostileFiles, ConsoleLoadRefusesANameLongerThanItsWord) {
  prepare_shell_globals();
  engine.shell_state.protocol = PROTOCOL_CONSOLE;
  std::string name = long_path(make_temp_dir(), 200);
  // A game under the name cut to the word's size: loading it would read another file.
  std::string cut = name.substr(0, CONSOLE_WORD_LIMIT);
  // Two half-moves are enough to tell a loaded game from an untouched one through hist_len.
  write_text(cut, "[Event \"x\"]\n\n1. e4 e5 *\n");
  auto load = [](const std::string& file) {
    // The handler takes a writable buffer, so the command is built in a string of its own for each
    // call.
    std::string line = "load " + file;
    testing::internal::CaptureStdout();
    console_command(line.data());
    return testing::internal::GetCapturedStdout();
  };
  std::string out = load(name);
  EXPECT_TRUE(contains(out, "can't read the file: its name is longer than 127 characters")) << out;
  // Still 0: neither the long name nor its cut form was loaded.
  EXPECT_EQ(engine.search.game_td->hist_len, 0);
  // The positive control: the same file loads when its name is given in full, so the refusal above
  // was due to length and not to the game.
  load(cut);
  EXPECT_EQ(engine.search.game_td->hist_len, 2) << "the name that fits loads";
}

// Checks the same book in the console listing and in real play over UCI. An illegal entry has to
// be reported, take no share of the weights and never be played.
TEST(HostileFiles, IllegalBookEntriesAreLeftOutOfTheListingAndTheChoice) {
  std::string dir = make_temp_dir();
  const uint64_t start_key = 0x463b96181691fc9cull;
  // The heaviest entry moves from an empty square; it must not hide the others.
  write_book(dir + "/b.bin", {{start_key, book_move_code("e3", "e4"), 60000, 0},
                              {start_key, book_move_code("e2", "e4"), 1, 0},
                              {start_key, book_move_code("d2", "d4"), 3, 0}});

  EngineRun console = run_engine({"-c", "-use_hce", "-book", "b.bin"}, "book\nquit\n", dir, 30000);
  EXPECT_EQ(console.exit_code, 0) << console.output;
  EXPECT_TRUE(contains(console.output, "book moves not legal here, left out: e3e4\n")) << console.output;
  // Shares of the legal entries' weights alone.
  EXPECT_TRUE(contains(console.output, "  e2e4  cnt=     1, weight= 25.00% -> 25.00%\n")) << console.output;
  EXPECT_TRUE(contains(console.output, "  d2d4  cnt=     3, weight= 75.00% -> 75.00%\n")) << console.output;
  EXPECT_FALSE(contains(console.output, "selecting e3e4")) << console.output;

  EngineStart start;
  start.work_dir = dir;
  EnginePipe e({"-use_hce"}, start);
  e.send("uci");
  ASSERT_TRUE(e.wait_for("uciok", 30000));
  e.send("setoption name OwnBook value true");
  e.send("setoption name OwnBook_File value b.bin");
  std::set<std::string> played;
  // Repeats the choice, since a single draw could miss the illegal entry by luck.
  for (int i = 0; i < 12; ++i) {
    e.send("position startpos");
    e.send("go wtime 60000 btime 60000");
    std::vector<std::string> seen;
    std::string best;
    ASSERT_TRUE(e.wait_for("bestmove ", 30000, &best, &seen));
    std::string all;
    for (const std::string& l : seen) all += l + "\n";
    EXPECT_TRUE(contains(all, "info string ( book moves are: e2e4 d2d4  )\n")) << all;
    EXPECT_TRUE(contains(all, "info string book moves not legal here, left out: e3e4\n")) << all;
    EXPECT_TRUE(contains(all, "info string book move is ")) << all;
    // "bestmove " is 9 characters long, so the four after it are the from and to squares.
    played.insert(best.substr(9, 4));
  }
  EXPECT_EQ(e.quit(), 0);
  // Either legal move will do, and neither is required to turn up, so the result does not hang on
  // how the draws fall.
  for (const std::string& m : played) EXPECT_TRUE(m == "e2e4" || m == "d2d4") << m;
}

// One suite mixes good lines, silent ones and bad ones of different kinds. Line numbers count
// comments and blank lines too, so a report can be matched to the file as an editor shows it.
TEST(HostileFiles, EpdLinesThatAreNoPositionsAreReportedByLine) {
  std::string dir = make_temp_dir();
  const std::string text =
      "# a suite with bad lines\n"                                 // 1: a comment, silent
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"mate\";\n"  // 2
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w id \"three fields\";\n"       // 3
      + std::string(130, '1') + " w - - bm e4;\n" +                // 4
      "8/8/8/8/8/8/8/8 w\n"                                        // 5
      "\n"                                                         // 6: blank, silent
      "8/8/8/8/8/8/8/8 w - - bm e4;\n"                             // 7: no kings
      "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5;\n"                    // 8
      " 4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5;\n"                   // 9
      "k7\n";                                                      // 10
  write_text(dir + "/suite.epd", text);
  EngineRun run = run_engine({"-use_hce", "-quiet", "-d", "4", "-anepd", "suite.epd"}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  struct Skipped {
    int line;
    const char* reason;
  } skipped[] = {
      {3, "the castling field is not - or letters of KQkq"},
      {4, "the position is longer than 127 characters"},
      {5, "fewer than four fields"},
      {7, ""},
      {9, "it begins with a space"},
      {10, "too short for a position"},
  };
  for (const Skipped& s : skipped)
    EXPECT_TRUE(contains(run.output, "line " + std::to_string(s.line) + " not searched: " + s.reason))
        << s.line << "\n"
        << run.output;
  for (int searched : {1, 2, 6, 8})
    EXPECT_FALSE(contains(run.output, "line " + std::to_string(searched) + " ")) << searched << "\n" << run.output;
  EXPECT_TRUE(contains(run.output, "2 / 2 correct best moves")) << run.output;
  // No "-o" is given here, so the records are read from analysis.epd in the working folder.
  std::vector<std::string> records = split_lines(read_text(dir + "/analysis.epd"));
  ASSERT_EQ(records.size(), 2u);
  // The suite's Rd8# and Rxd5 come back in coordinate form as d1d8 and d1d5. Only the start of
  // each record is compared, so whatever follows the best move is left open.
  EXPECT_EQ(records[0].rfind("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm d1d8;", 0), 0u) << records[0];
  EXPECT_EQ(records[1].rfind("4k3/8/8/3q4/8/8/8/3RK3 w - - bm d1d5;", 0), 0u) << records[1];
}

}  // namespace

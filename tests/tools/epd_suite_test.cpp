// The EPD runner: reading records, judging moves, and whole runs through the binary.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"
#include "board/position.h"
#include "search/records.h"
#include "test_support.h"
#include "tools/epd_judge.h"
#include "tools/epd_record.h"
#include "shell/engine.h"

namespace {

// Runs parse_epd over a table of lines. Where an opcode appears twice the last one counts: "bm
// Kd2" followed by "bm Kf2" leaves Kf2, and the upper-case "BM Ke2" between them changes nothing.
TEST(EpdRecord, OperationsAndTheirLimits) {
  // Longer than the operand a record keeps: the expected string in the table is a shortened run of
  // x, and the line is still accepted.
  const std::string long_bm(100, 'x');
  struct Case {
    std::string line;
    bool ok;
    const char* position;
    const char* bm;  // null: absent
    const char* id;  // null: absent
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - bm Qg6 Rxf7; id \"s1\";", true, "4k3/8/8/8/8/8/8/4K2R w K -", "Qg6 Rxf7",
       "\"s1\""},
      // Counters of a full FEN are skipped.
      {"6k1/8/8/8/8/8/8/3R2K1 w - - 0 1 bm Rd8#;", true, "6k1/8/8/8/8/8/8/3R2K1 w - -", "Rd8#", nullptr},
      // A last operation without ';' is ignored.
      {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"no end\"", true, "4k3/8/8/8/8/8/8/4K3 w - -", "Kd2", nullptr},
      // The later of two operations wins; unknown and upper-case opcodes are skipped.
      {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; xx 1 2; BM Ke2; bm Kf2;", true, "4k3/8/8/8/8/8/8/4K3 w - -", "Kf2",
       nullptr},
      {"4k3/8/8/8/8/8/8/4K3 w - - bm " + long_bm + ";", true, "4k3/8/8/8/8/8/8/4K3 w - -",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", nullptr},
      {"4k3/8/8/8/8/8/8/4K3 w", false, "", nullptr, nullptr},
      {std::string(130, '8') + " w - -", false, "", nullptr, nullptr},
  };
  // The whole line is printed with each failed check, because the cases have no names of their
  // own.
  for (const Case& c : cases) {
    EpdRecord r;
    ASSERT_EQ(parse_epd(c.line.c_str(), &r), c.ok) << c.line;
    // A refused line has no fields worth comparing, so the empty position in those table rows is
    // never looked at.
    if (!c.ok) continue;
    EXPECT_STREQ(r.position, c.position) << c.line;
    // The flag is checked apart from the text, so that an operation that is missing differs from
    // one that is present with other content.
    EXPECT_EQ(r.has_bm, c.bm != nullptr) << c.line;
    if (c.bm) {
      EXPECT_STREQ(r.bm, c.bm) << c.line;
    }
    EXPECT_EQ(r.has_id, c.id != nullptr) << c.line;
    if (c.id) {
      EXPECT_STREQ(r.id, c.id) << c.line;
    }
  }
}

// Operands are kept as text and not converted: the quotes stay part of c0, and "-4" and "0.5" come
// back as written. An am operation does not set has_bm.
TEST(EpdRecord, ScoringOperations) {
  EpdRecord r;
  ASSERT_TRUE(parse_epd("4k3/8/8/8/8/8/8/4K3 b - - c0 \"Kd7=10, Ke7=3\"; ce 12; sc -4; gr 0.5; am Kf8;", &r));
  EXPECT_STREQ(r.c0, "\"Kd7=10, Ke7=3\"");
  EXPECT_STREQ(r.ce, "12");
  EXPECT_STREQ(r.sc, "-4");
  EXPECT_STREQ(r.gr, "0.5");
  EXPECT_STREQ(r.am, "Kf8");
  EXPECT_FALSE(r.has_bm);
}

// Judges moves against records on the start position. GameBlockTest prepares the engine's game
// block, whose position record() then sets.
class EpdJudge : public GameBlockTest {
 protected:
  // Parses `ops` behind the start position and puts that position on the game block. The judging
  // calls receive just the record and the move, not a board, so call this before them for each
  // case.
  EpdRecord record(const std::string& ops) {
    EpdRecord r;
    std::string line = std::string(START_FEN) + " " + ops;
    EXPECT_TRUE(parse_epd(line.c_str(), &r));
    set_from_fen(&engine.search.game_td->pos, r.position);
    return r;
  }
};

// Correctness and points are separate answers. With "Nf3=10, e4=7, d4=5" and e4 played, 7 of 10
// points are scored: the possible total is the highest entry, not the sum of 22. The move is still
// not counted correct, because c0 alone names no best move; adding "bm Nf3" is what makes Nf3
// correct as well as worth 10.
TEST_F(EpdJudge, BestMovesAvoidMovesAndPoints) {
  struct Case {
    const char* ops;
    Move played;
    bool correct;
    int scored, possible;
  };
  const Case cases[] = {
      {"bm e4 Nf3;", mv("e2", "e4"), true, 0, 0},
      {"bm e4 Nf3;", mv("g1", "f3"), true, 0, 0},
      {"bm e4 Nf3;", mv("d2", "d4"), false, 0, 0},
      {"bm \"e4\",d4;", mv("d2", "d4"), true, 0, 0},
      {"am e4;", mv("d2", "d4"), true, 0, 0},
      {"am e4;", mv("e2", "e4"), false, 0, 0},
      {"am e4 d4;", mv("d2", "d4"), false, 0, 0},
      {"am Qxb2;", mv("d2", "d4"), false, 0, 0},       // no such move here: nothing to avoid
      {"bm d4; am e4;", mv("g1", "f3"), false, 0, 0},  // bm decides
      {"c0 Nf3=10, e4=7, d4=5;", mv("e2", "e4"), false, 7, 10},
      {"c0 \"Nf3=10, e4=7, d4=5\";", mv("c2", "c4"), false, 0, 10},
      {"c0 \"Nf3=10\"; bm Nf3;", mv("g1", "f3"), true, 10, 10},
      {"c0 e4;", mv("e2", "e4"), false, 0, 0},  // no points without '='
  };
  for (const Case& c : cases) {
    EpdRecord r = record(c.ops);
    EXPECT_EQ(epd_move_correct(r, c.played), c.correct) << c.ops;
    EpdPoints p = epd_points(r, c.played);
    EXPECT_EQ(p.scored, c.scored) << c.ops;
    EXPECT_EQ(p.possible, c.possible) << c.ops;
  }
}

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// an engine process opens the file.
std::string write_suite(const std::string& dir, const std::string& text) {
  std::string path = dir + "/suite.epd";
  std::ofstream(path) << text;
  return path;
}

// A file that cannot be opened gives an empty string, which callers then see as a wrong number of
// records.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Finds the first line that ends with `suffix` and has something before it, and returns that whole
// line, count included. No match gives "", which callers must test for.
std::string summary_value(const std::string& output, const std::string& suffix) {
  for (const std::string& l : split_lines(output))
    if (l.size() > suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) return l;
  return "";
}

// One suite record with the answer in UCI form, for judging a move without the runner. Exactly one
// of the two move fields is set in each row of SUITE.
struct SuitePosition {
  const char* epd;
  const char* correct_uci;  // a move counted correct, or null for an "am" record
  const char* avoided_uci;
};

// Easy positions: two mates in one, a hanging queen, an avoided move, and a
// best move the engine does not play.
const SuitePosition SUITE[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; c0 \"Rd8=10, Rd7=3\";", "d1d8", nullptr},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"mate\";", "h5f7", nullptr},
    {"4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5;", "d1d5", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - am g4;", nullptr, "g2g4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm h3;", "h2h3", nullptr},
};

// Runs the suite twice, once through the EPD runner and once through UCI with the same time per
// position, and requires both to count the same number of correct moves. The UCI side is judged
// here from SUITE, independently of the runner's own judging.
TEST(EpdSuiteBinary, CorrectCountAgreesWithUciMovetime) {
  std::string dir = make_temp_dir();
  std::string text = "# easy positions\n\n";
  // The comment line and the blank line placed before the records must not count as positions: the
  // summary is expected to say 5.
  for (const SuitePosition& p : SUITE) text += std::string(p.epd) + "\n";
  std::string suite = write_suite(dir, text);
  // 0.2 seconds per position, matching the "go movetime 200" sent below; change the two together.
  EngineRun run = run_engine({"-use_hce", "-quiet", "-t", "0.2", "-anepd", suite}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("pos= "), std::string::npos) << "quiet run printed positions";
  EXPECT_NE(run.output.find("Analyzing " + suite + "..."), std::string::npos) << run.output;
  std::string correct_line = summary_value(run.output, "correct best moves");
  ASSERT_FALSE(correct_line.empty()) << run.output;
  // Just the first record carries c0, and its best entry Rd8=10 is the move that mates, so the
  // suite's total is 10 of 10.
  EXPECT_NE(run.output.find("score= 10 / 10"), std::string::npos) << run.output;

  // The same positions searched as a GUI asks.
  EnginePipe uci({"-use_hce"});
  uci.send("uci");
  ASSERT_TRUE(uci.wait_for("uciok", 10000));
  int correct = 0;
  for (const SuitePosition& p : SUITE) {
    std::string epd = p.epd;
    size_t fields_end = 0;
    // Steps past the fourth space, which ends the FEN fields. For "4k3/8/8/3q4/8/8/8/3RK3 w - -
    // bm" that space is at index 28 and the loop leaves fields_end at 29, so the substr below
    // takes 28 characters and drops the space.
    for (int spaces = 0; spaces < 4; ++fields_end)
      if (epd[fields_end] == ' ') ++spaces;
    uci.send("position fen " + epd.substr(0, fields_end - 1));
    uci.send("go movetime 200");
    std::string line;
    ASSERT_TRUE(uci.wait_for("bestmove", 10000, &line));
    // "bestmove " is nine characters long. The move runs to the next space, if a ponder move
    // follows, or else to the end of the line, since npos minus 9 is still far beyond it.
    std::string move = line.substr(9, line.find(' ', 9) - 9);
    // A record with a best move needs that very move; the "am" record accepts anything but the
    // avoided one.
    if (p.correct_uci ? move == p.correct_uci : move != p.avoided_uci) ++correct;
  }
  uci.quit();
  EXPECT_EQ(correct_line, std::to_string(correct) + " / 5 correct best moves");
  EXPECT_EQ(correct, 4);  // the engine does not play 1. h3

  // Without -o the results go to analysis.epd in the folder the engine was run in.
  std::vector<std::string> records = split_lines(read_file(dir + "/analysis.epd"));
  ASSERT_EQ(records.size(), 5u);
  // The written operations are the engine's own: bm holds the move it played, in from-to form, in
  // place of the suite's "Rd8#", and c0 is not carried over.
  EXPECT_EQ(records[0], "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm d1d8; ce 9998;");
  // Only the start is compared, as the score after "ce" may vary with the search.
  EXPECT_EQ(records[2].rfind("4k3/8/8/3q4/8/8/8/3RK3 w - - bm d1d5; ce ", 0), 0u) << records[2];
}

TEST(EpdSuiteBinary, ResultRecordsKeepTheLineAndPromotionsReadBack) {
  std::string dir = make_temp_dir();
  std::string suite = write_suite(dir,
                                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ce 10; gr 1.0;\n"
                                  "8/4P1k1/8/8/8/8/8/4K3 w - - bm e8=Q;\n"
                                  "8/8/8/8/8/8/8/8 w - - bm e4;\n");
  EngineRun run = run_engine({"-use_hce", "-quiet", "-d", "6", "-anepd", suite, "-o", "out.epd"}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("line 3 not searched"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 / 2 correct best moves"), std::string::npos) << run.output;
  std::vector<std::string> records = split_lines(read_file(dir + "/out.epd"));
  ASSERT_EQ(records.size(), 2u);
  // This line already has ce and gr, so it is kept as it stands and the new score is added under
  // sc.
  EXPECT_EQ(records[0].rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ce 10; gr 1.0; sc ", 0), 0u)
      << records[0];
  // The suite's "e8=Q" was matched with the played move, which is written with a lower-case
  // promotion letter.
  EXPECT_EQ(records[1].rfind("8/4P1k1/8/8/8/8/8/4K3 w - - bm e7e8q; ce ", 0), 0u) << records[1];
}

// Three unusable lines come before one good record; the run must reach the good one and end
// normally with 1 / 1.
TEST(EpdSuiteBinary, HostileLinesAreReportedAndTheRunGoesOn) {
  std::string dir = make_temp_dir();
  std::string garbage;
  // The remainder lies between 0 and 253, so the bytes run from 1 to 254 and none is NUL.
  for (int i = 0; i < 3000; ++i) garbage += char(1 + (i * 7919) % 254);
  // A line feed inside the garbage would split it and shift the numbers of the lines after it.
  for (char& c : garbage)
    if (c == '\n') c = 'x';
  // In order: a line far over the length limit, the garbage, four fields that are no position with
  // a 400-digit point value, and the good record.
  std::string text = std::string(20000, 'k') + " w - - bm e4;\n" + garbage + "\n" +
                     "zz yy xx ww bm e4; c0 \"e4=" + std::string(400, '9') + "\";\n" + SUITE[2].epd + "\n";
  std::string suite = write_suite(dir, text);
  EngineRun run = run_engine({"-use_hce", "-quiet", "-d", "4", "-anepd", suite}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("line 1 is longer than 4096 characters: skipped"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 / 1 correct best moves"), std::string::npos) << run.output;
  std::vector<std::string> records = split_lines(read_file(dir + "/analysis.epd"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("4k3/8/8/3q4/8/8/8/3RK3 w - - bm d1d5; ce ", 0), 0u) << records[0];
}

// A suite of comments alone, in both the '#' and the ';' style, succeeds with an average depth of
// 0.0 although there is nothing to divide by. Naming the suite as its own output is refused.
TEST(EpdSuiteBinary, EmptySuiteAndRefusedOutput) {
  std::string dir = make_temp_dir();
  std::string suite = write_suite(dir, "# nothing here\n; nor here\n");
  EngineRun run = run_engine({"-use_hce", "-quiet", "-anepd", suite}, "", dir, 30000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("0 / 0 correct best moves"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("avg depth= 0.0"), std::string::npos) << run.output;

  std::string text = std::string(SUITE[0].epd) + "\n";
  suite = write_suite(dir, text);
  run = run_engine({"-use_hce", "-anepd", suite, "-o", suite}, "", dir, 30000);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("is the input file"), std::string::npos) << run.output;
  // The refusal has to come before the output is opened for writing, or the suite would already be
  // empty.
  EXPECT_EQ(read_file(suite), text);
}

// Commands read while a position is searched: "stop" ends that position,
// "quit" the run, and a command that ends the search itself ("go",
// "ucinewgame", "position") lets the run go on with its own limits.
TEST(EpdSuiteBinary, CommandsDuringTheRun) {
  std::string dir = make_temp_dir();
  std::string text;
  // Three identical positions, so the number of results tells how many the run reached.
  for (int i = 0; i < 3; ++i) text += "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5;\n";
  std::string suite = write_suite(dir, text);
  struct Case {
    const char* command;
    int positions;
  };
  const Case cases[] = {{"stop", 3},        {"quit", 1},       {"go depth 2", 3},
                        {"go infinite", 3}, {"ucinewgame", 3}, {"position startpos moves e2e4", 3}};
  for (const Case& c : cases) {
    // Ten minutes per position unless a command ends it.
    EnginePipe engine({"-use_hce", "-t", "600", "-anepd", suite, "-o", dir + "/out.epd"});
    // One command per position, each sent once that position's search runs;
    // each of them ends that search.
    for (int i = 0; i < c.positions; ++i) {
      ASSERT_TRUE(engine.wait_for("info depth", 10000)) << c.command;
      engine.send(c.command);
      ASSERT_TRUE(engine.wait_for("move= ", 10000)) << c.command;
    }
    std::string line;
    ASSERT_TRUE(engine.wait_for(std::to_string(c.positions) + " / ", 10000, &line)) << c.command;
    // Even a search cut short has found Rxd5, so all positions reached are correct: "3 / 3", or "1
    // / 1" after "quit".
    EXPECT_EQ(line, std::to_string(c.positions) + " / " + std::to_string(c.positions) + " correct best moves")
        << c.command;
    ASSERT_TRUE(engine.wait_for("score= 0 / 0", 10000)) << c.command;
    // The cases share one output file. One record after "quit", following three after "stop",
    // shows that a run replaces the file and does not append.
    EXPECT_EQ(split_lines(read_file(dir + "/out.epd")).size(), size_t(c.positions)) << c.command;
  }
}

}  // namespace

// The EPD re-scorer through the binary: its filters, its stop on a refused
// position, and the principal-variation walk of kind 1.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/nn_eval.h"
#include "eval/nn_network.h"
#include "eval/nn_test_support.h"
#include "search/records.h"
#include "test_support.h"
#include "tools/rescore.h"
#include "shell/engine.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error, so a run that wrote
// nothing shows up in the callers' line counts.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The positions stop after the en passant field, with no move counters. Input lines and expected
// output lines are both built by appending operations to these same strings.
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const char* const CAPTURES = "4k3/8/2p5/3q4/4P3/8/8/3RK3 w - -";
const char* const QUEEN_UP = "3qk3/8/8/8/8/8/8/3QK2Q w - -";

TEST(Rescore, LogisticMapping) {
  EXPECT_DOUBLE_EQ(result_probability(0), 0.5);
  EXPECT_NEAR(result_probability(300), 0.858, 0.001);
  EXPECT_NEAR(result_probability(-300), 0.142, 0.001);
}

// Of the ten positions, four come through. The line after the refused board is valid and would
// pass the filters, so it would appear as a fifth output line if the run went on.
TEST(RescoreBinary, FiltersContradictionsAndStopsAtARefusedPosition) {
  std::string dir = make_temp_dir();
  std::string s = START;
  std::string text = std::string(CAPTURES) + " ce 500; gr 1.0;\n" +  // kept
                     s + " ce 300; gr 0.0;\n" +                      // stored labels contradict
                     s + " ce -300; gr 1.0;\n" +                     // likewise
                     s + " ce 400; gr 0.5;\n" +                      // a draw scored as a win
                     "# a comment\n" + s + " ce 10; gr 0.5;\n" +     // kept
                     QUEEN_UP + " gr 0.0;\n" +                       // the search says otherwise
                     QUEEN_UP + " gr 1.0;\n" +                       // kept
                     s + " ce 10;\n" +                               // kept, no result to check
                     "8/8/8/8/8/8/8/8 w - - ce 3;\n" +               // refused: the run stops
                     s + " ce 11;\n";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // engine starts.
  std::ofstream(dir + "/in.epd") << text;
  EngineRun run = run_engine({"-use_hce", "-d", "1", "-mktune2", "in.epd", "-o", "out.epd"}, "", dir, 60000);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("Creating file out.epd"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" n= 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("refused (each side needs exactly one king): 8/8/8/8/8/8/8/8 w - - ce 3;"),
            std::string::npos)
      << run.output;
  // The exit code is 1, yet the lines finished before the refused position must still be in the
  // output file.
  std::vector<std::string> lines = split_lines(read_file(dir + "/out.epd"));
  ASSERT_EQ(lines.size(), 4u) << read_file(dir + "/out.epd");
  // Each prefix ends where the search's own score begins, so the test does not depend on
  // evaluation values. A line with a result but no ce gets "ce -9999", while a line with ce but no
  // result loses its ce and keeps only sc.
  const std::string prefixes[] = {std::string(CAPTURES) + " ce 500; sc ", s + " ce 10; sc ",
                                  std::string(QUEEN_UP) + " ce -9999; sc ", s + " sc "};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].rfind(prefixes[i], 0), 0u) << lines[i];
  EXPECT_NE(lines[0].find("; gr 1.0;"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("; gr 0.5;"), std::string::npos) << lines[1];
}

// Kind 1 writes the position at the end of the principal variation: the one
// a GUI sees for the same search.
class RescorePvWalk : public GameBlockTest {};

// The expected lines come from a second engine process: it searches the same positions to the same
// depth over UCI, and the test replays the variation it prints on its own board. Both runs must
// use the same evaluation and depth, or the variations may part.
TEST_F(RescorePvWalk, WritesTheEndOfTheVariationWithSignsFromItsSideToMove) {
  struct Case {
    const char* fen;
    const char* ops;
  };
  // One case for each shape of input: score with result, score alone, and a bare position, the
  // last with Black to move.
  const Case cases[] = {{CAPTURES, " ce 500; gr 1.0;"}, {START, " ce 20;"}, {"4k3/8/8/8/8/8/8/4K2R b - -", ""}};
  std::string dir = make_temp_dir();
  std::string text;
  for (const Case& c : cases) text += std::string(c.fen) + c.ops + "\n";
  std::ofstream(dir + "/in.epd") << text;
  EngineRun run = run_engine({"-use_hce", "-d", "3", "-mktune1", "in.epd"}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = split_lines(read_file(dir + "/tune_new.epd"));
  ASSERT_EQ(lines.size(), 3u);

  EnginePipe uci({"-use_hce"});
  uci.send("uci");
  ASSERT_TRUE(uci.wait_for("uciok", 10000));
  for (size_t k = 0; k < 3; ++k) {
    // Each position is announced as a new game, so that a search is not treated as a continuation
    // of the case before.
    uci.send("ucinewgame");
    uci.send(std::string("position fen ") + cases[k].fen);
    uci.send("go depth 3");
    std::vector<std::string> seen;
    ASSERT_TRUE(uci.wait_for("bestmove", 10000, nullptr, &seen));
    std::string pv, score;
    for (const std::string& l : seen) {
      size_t at = l.find(" pv ");
      // Later matches overwrite earlier ones, so the last depth 3 line with a variation counts.
      // The space after the 3 keeps depths such as 30 from matching.
      if (l.rfind("info depth 3 ", 0) == 0 && at != std::string::npos) {
        pv = l.substr(at + 4);
        size_t cp = l.find("score cp ");
        // The 9 is the length of "score cp ". A mate score would leave the string empty and make
        // std::stoi below throw, so the cases must end in centipawn scores.
        score = cp == std::string::npos ? "" : l.substr(cp + 9, l.find(' ', cp + 9) - cp - 9);
      }
    }
    ASSERT_FALSE(pv.empty()) << cases[k].fen;
    // Play the variation here and write the position it ends in.
    ASSERT_EQ(set_from_fen(&engine.search.game_td->pos, cases[k].fen), 0);
    int played = 0;
    std::istringstream words(pv);
    std::string w;
    while (words >> w) {
      // "e4d5" is read as from e4, to d5. A fifth letter for a promotion is not read, so the
      // variations must not promote.
      Move m = make_move_word(sq(w.substr(0, 2).c_str()), sq(w.substr(2, 2).c_str()));
      ASSERT_TRUE(game_make_move(&engine.search.game_td->pos, m)) << w;
      ++played;
    }
    char fen[128];
    write_fen(&engine.search.game_td->pos, fen, 0);
    int s = std::stoi(score);
    std::string expected = fen;
    // Scores are for the side to move, so an odd number of moves turns them round: after three
    // moves "ce 500; gr 1.0;" becomes "ce -500; gr 0.0;", and the search score changes sign too.
    if (k == 0) {
      expected += played % 2 ? " ce -500; sc " + std::to_string(-s) + "; gr 0.0;"
                             : " ce 500; sc " + std::to_string(s) + "; gr 1.0;";
    } else if (k == 1) {
      // With a score but no result, kind 1 writes only the stored score with its sign adjusted,
      // and no sc.
      expected += played % 2 ? " ce -20;" : " ce 20;";
    } else {
      expected += " sc " + std::to_string(played % 2 ? -s : s) + ";";
    }
    EXPECT_EQ(lines[k], expected) << "pv " << pv;
  }
  uci.quit();
}

// The queen's side wins, so the same board gives 9800 with White to move and -9800 with Black to
// move. The rook ending is a draw and gives 0.
TEST(RescoreBinary, KindTwoScoresTableWinsLossesAndDraws) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/in.epd") << "8/8/8/4k3/8/8/8/KQ6 w - -\n8/8/8/4k3/8/8/8/KQ6 b - -\n"
                                    "4k3/7r/8/8/8/8/8/R3K3 w - -\n";
  std::string tables = std::string(RILK_SHARED_DIR) + "/syzygy";
  for (const char* depth : {"0", "2"}) {
    EngineRun run = run_engine({"-use_hce", "-d", depth, "-tbpath", tables, "-mktune2", "in.epd"}, "", dir, 60000);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The count depends on the contents of the shared table folder and has to change with it.
    EXPECT_NE(run.output.find("found 35 tablebases"), std::string::npos) << run.output;
    std::vector<std::string> lines = split_lines(read_file(dir + "/tune_new.epd"));
    ASSERT_EQ(lines.size(), 3u) << depth;
    EXPECT_EQ(lines[0], "8/8/8/4k3/8/8/8/KQ6 w - - sc 9800;") << depth;
    EXPECT_EQ(lines[1], "8/8/8/4k3/8/8/8/KQ6 b - - sc -9800;") << depth;
    EXPECT_EQ(lines[2], "4k3/7r/8/8/8/8/8/R3K3 w - - sc 0;") << depth;
  }
  // Without tables the search's own score stands.
  EngineRun run = run_engine({"-use_hce", "-d", "0", "-mktune2", "in.epd"}, "", dir, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> lines = split_lines(read_file(dir + "/tune_new.epd"));
  ASSERT_EQ(lines.size(), 3u);
  // This run has the same input but no -tbpath, which shows that the 9800 above came from the
  // tables and not from the search.
  EXPECT_NE(lines[0], "8/8/8/4k3/8/8/8/KQ6 w - - sc 9800;");
}

// "-mktune2nn" keeps the network for the search; "-mktune2" switches to the
// hand-crafted evaluation. Depth 0 on positions without captures or checks
// is the static evaluation itself.
TEST(RescoreBinary, NetworkKindSearchesWithTheNetwork) {
  const char* const fens[] = {START, "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - -", "4k3/pppp4/8/8/8/8/PPPP4/4K3 b - -"};
  std::string dir = make_temp_dir();
  // Neither command line names the network, so the engine has to pick up nn.bin from the directory
  // it runs in.
  const std::vector<uint8_t> net = network_file_bytes({net_header(896, 42, 16, 8, 2)}, 3);
  write_bytes(dir + "/nn.bin", net);
  {
    // The inner block closes the stream, which flushes the positions before the engine reads them.
    std::ofstream in(dir + "/in.epd");
    for (const char* fen : fens) in << fen << "\n";
  }
  EngineRun with_net = run_engine({"-d", "0", "-mktune2nn", "in.epd", "-o", "nn.epd"}, "", dir, 60000);
  ASSERT_EQ(with_net.exit_code, 0) << with_net.output;
  EngineRun with_hce = run_engine({"-d", "0", "-mktune2", "in.epd", "-o", "hce.epd"}, "", dir, 60000);
  ASSERT_EQ(with_hce.exit_code, 0) << with_hce.output;
  const std::vector<std::string> nn_lines = split_lines(read_file(dir + "/nn.epd"));
  const std::vector<std::string> hce_lines = split_lines(read_file(dir + "/hce.epd"));
  ASSERT_EQ(nn_lines.size(), std::size(fens));
  ASSERT_EQ(hce_lines.size(), std::size(fens));

  // Declared before the load, so the shared networks are released even when a failed ASSERT leaves
  // the test early.
  struct Unload {
    ~Unload() { unload_networks(test_networks()); }
  } unload;
  char message[NN_MESSAGE_LIMIT];
  // The same bytes are loaded into the test process, whose static score is the reference for the
  // engine's lines.
  ASSERT_EQ(load_network_bytes(test_networks(), net.data(), net.size(), "test", message, sizeof message), NN_LOAD_OK)
      << message;
  TestBlock b;
  int differ = 0;
  for (size_t i = 0; i < std::size(fens); i++) {
    ASSERT_EQ(set_from_fen(b.pos(), fens[i]), 0);
    const std::string expected = std::string(fens[i]) + " sc " +
                                 std::to_string(nn_static_score(test_networks(), b.pos())) + ";";
    EXPECT_EQ(nn_lines[i], expected);
    // One differing line is enough, as the two evaluations may agree on a position by chance.
    // Without this count, a "-mktune2" that also used the network would go unnoticed.
    differ += hce_lines[i] != nn_lines[i];
  }
  EXPECT_GT(differ, 0) << "the hand-crafted lines equal the network's";
}

// The output is spelled "./in.epd", so comparing the two names as text would not reveal that they
// are one file.
TEST(RescoreBinary, RefusesToOverwriteItsInput) {
  std::string dir = make_temp_dir();
  std::string text = std::string(START) + " ce 10;\n";
  std::ofstream(dir + "/in.epd") << text;
  EngineRun run = run_engine({"-use_hce", "-mktune1", "in.epd", "-o", "./in.epd"}, "", dir, 30000);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("is the input file"), std::string::npos) << run.output;
  // Opening the output before the check would already have emptied the input, so the contents are
  // compared as well as the message.
  EXPECT_EQ(read_file(dir + "/in.epd"), text);
}

}  // namespace

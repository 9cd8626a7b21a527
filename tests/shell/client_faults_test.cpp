// What strict UCI clients (python-chess and the GUIs built on it) met: every
// case through the real binary.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "engine_process.h"
#include "hce_session.h"
#include "temp_dir.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

EngineRun run_hce(const std::string& input, std::vector<std::string> extra = {}, const std::string& dir = "") {
  std::vector<std::string> args = {"-use_hce"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_engine(args, input, dir.empty() ? make_temp_dir() : dir, 30000);
}

// The line before the first "bestmove", and that line itself.
struct Answer {
  std::string before, best;
};
Answer answer_of(const Lines& lines) {
  Answer a;
  for (size_t i = 0; i < lines.size(); ++i)
    if (starts(lines[i], "bestmove")) {
      a.best = lines[i];
      if (i > 0) a.before = lines[i - 1];
      break;
    }
  return a;
}

// The same for the last "bestmove".
Answer last_answer_of(const Lines& lines) {
  Lines reversed(lines.rbegin(), lines.rend());
  Answer a;
  for (size_t i = 0; i < reversed.size(); ++i)
    if (starts(reversed[i], "bestmove")) {
      a.best = reversed[i];
      if (i + 1 < reversed.size()) a.before = reversed[i + 1];
      break;
    }
  return a;
}

std::vector<Move> legal_moves(Position* pos) {
  std::vector<Move> moves;
  gen_all_moves(pos);
  BoardBlock* td = pos->thread;
  for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; ++e)
    if (e->move && is_legal(pos, pos->side, e->move)) moves.push_back(e->move);
  return moves;
}

std::string fen_text(const Position* pos) {
  char buf[128];
  write_fen(pos, buf, 0);
  return buf;
}

std::string uci_text(Move m) {
  char text[MOVE_TEXT_SIZE];
  move_to_text(m, text, MOVE_TEXT_UCI);
  return text;
}

// A legal game of `plies` half-moves from the start, as a GUI sends it, with
// its final position in `pos`. Quiet moves are preferred so that material
// stays on the board, and no move mates or stalemates the other side.
std::string long_game(Position* pos, int plies) {
  set_from_fen(pos, START_FEN);
  uint32_t seed = 12345;
  std::string text;
  for (int i = 0; i < plies; ++i) {
    std::vector<Move> moves = legal_moves(pos), quiet;
    for (Move m : moves)
      if (!pos->board[move_to(m)]) quiet.push_back(m);
    const std::vector<Move>& pool = quiet.empty() ? moves : quiet;
    for (size_t tries = 0;; ++tries) {
      seed = seed * 1103515245u + 12345u;
      Move m = pool[(seed >> 8) % pool.size()];
      play_game_move(pos, m);
      if (!legal_moves(pos).empty() || tries > 50) {
        text += ' ';
        text += uci_text(m);
        break;
      }
      game_unmake_move(pos);
    }
  }
  return text;
}

TEST(ClientFaults, NoLegalMoveAnswersTheNullMoveAfterTheDepthZeroLine) {
  struct Root {
    const char* fen;
    const char* result;
  } roots[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", "info depth 0 score mate 0"},  // mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", "info depth 0 score cp 0"},    // stalemate
  };
  // The modes that answer by themselves, and the ones that answer on "stop".
  struct Mode {
    const char* go;
    bool until_stop;
  } modes[] = {
      {"go depth 5", false}, {"go wtime 10000 btime 10000", false},       {"go movetime 200", false},
      {"go infinite", true}, {"go ponder wtime 10000 btime 10000", true},
  };
  for (const Root& root : roots)
    for (const Mode& mode : modes) {
      HceSession s;
      s.engine.send(std::string("position fen ") + root.fen);
      s.engine.send(mode.go);
      if (mode.until_stop) {
        ASSERT_TRUE(s.engine.wait_for("info depth 0", 5000)) << mode.go;
        s.engine.send("stop");
      }
      Lines seen;
      ASSERT_TRUE(s.engine.wait_for("bestmove", 5000, nullptr, &seen)) << root.fen << " " << mode.go;
      if (mode.until_stop) seen.insert(seen.begin(), root.result);  // read while waiting for it
      Answer a = answer_of(seen);
      EXPECT_EQ(a.best, "bestmove 0000") << root.fen << " " << mode.go;
      EXPECT_EQ(a.before, root.result) << root.fen << " " << mode.go;
    }
}

TEST(ClientFaults, AGameOfTwoThousandPliesGetsALegalMove) {
  TestBlock b;
  std::string moves = long_game(b.pos(), 2000);
  ASSERT_GT(moves.size(), 8000u);  // longer than a line used to be
  std::vector<Move> legal = legal_moves(b.pos());
  ASSERT_FALSE(legal.empty());
  // A client resends the whole game each move; the last two sends must both
  // be taken, the second after a shorter one.
  std::string cut = moves.substr(0, moves.rfind(' '));
  EngineRun run = run_hce("uci\nposition startpos moves" + cut + "\ngo depth 2\nposition startpos moves" + moves +
                          "\ngo wtime 2000 btime 2000\n");
  Lines lines = split_lines(run.output);
  for (const char* refusal : {"illegal move", "no search", "too long"})
    EXPECT_EQ(run.output.find(refusal), std::string::npos) << refusal;
  Lines answers;
  for (const std::string& l : lines)
    if (starts(l, "bestmove")) answers.push_back(l);
  ASSERT_EQ(answers.size(), 2u) << run.output;
  std::string best = answers[1].substr(9, answers[1].find(' ', 9) - 9);
  bool is_legal_here = std::any_of(legal.begin(), legal.end(), [&](Move m) { return uci_text(m) == best; });
  EXPECT_TRUE(is_legal_here) << best << " in " << fen_text(b.pos());
}

TEST(ClientFaults, ConsoleLoadsAGameOfTwoThousandPlies) {
  std::string dir = make_temp_dir();
  {
    std::ofstream pgn(dir + "/long.pgn");
    pgn << "[Event \"long\"]\n\n";
    for (int n = 1; n <= 1000; n += 2) pgn << n << ". Nf3 Nf6 " << n + 1 << ". Ng1 Ng8\n";
    pgn << "1/2-1/2\n";
  }
  EngineRun run = run_hce("load long.pgn\nundo\njump 1000\njump 1\nsave\nquit\n", {"-c"}, dir);
  Lines lines = split_lines(run.output);
  auto shown = [&](const std::string& fen) { return std::count(lines.begin(), lines.end(), fen) > 0; };
  // Every half-move played, and the count of quiet ones at the rule's mark.
  EXPECT_TRUE(shown(std::string(START_FEN) + " 100 2000")) << run.output;
  EXPECT_EQ(run.output.find("can't parse"), std::string::npos) << run.output;
  // A take-back and a jump within the kept moves work as ever.
  EXPECT_TRUE(shown("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 100 1999")) << run.output;
  EXPECT_TRUE(shown("rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 100 1998")) << run.output;
  // Before them the earliest kept position, and "jump" and "save" say why.
  std::string kept_from = std::string(START_FEN) + " 100 ";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return starts(l, kept_from) && l != kept_from + "2000";
  })) << run.output;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return starts(l, "the game's first "); }),
            2)
      << run.output;
}

TEST(ClientFaults, TinyClocksStillFinishTheFirstIteration) {
  // A mate in one that the first generated move misses: only a search finds it.
  const char* mate = "position fen k7/8/1K6/8/8/8/8/7R w - -";
  struct Case {
    const char* before;
    const char* go;
  } cases[] = {
      {nullptr, "go wtime 1 btime 1000"},
      {nullptr, "go wtime 0 btime 0"},
      {nullptr, "go wtime 50 btime 50 winc 0 binc 0"},                      // at the move overhead
      {"go wtime 1 btime 1", "go btime 50"},                                // White's clock is still the 1 ms
      {"setoption name MoveOverhead value 500", "go wtime 400 btime 400"},  // below the overhead
  };
  for (const Case& c : cases) {
    std::string input = "uci\n";
    if (c.before) input += std::string(mate) + "\n" + c.before + "\n";
    input += std::string(mate) + "\n" + c.go + "\n";  // the end of input lets the search finish
    Answer a = last_answer_of(split_lines(run_hce(input).output));
    EXPECT_EQ(a.best, "bestmove h1h8") << c.go;
    EXPECT_TRUE(starts(a.before, "info depth 1 ")) << c.go << ": " << a.before;
  }
}

TEST(ClientFaults, UciEloKeepsAFixedRangeAndDefault) {
  const std::string fixed = "option name UCI_Elo type spin default 3300 min 1500 max 3300";
  // Two starts, and a search and an option change in between: the calibration stays inside.
  for (int start = 0; start < 2; ++start) {
    EngineRun run = run_hce("uci\ngo depth 2\nsetoption name Hash value 8\nuci\nquit\n");
    Lines lines = split_lines(run.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fixed), 2) << run.output;
  }
}

TEST(ClientFaults, NoEmptyLineUnderUciButTheConsoleKeepsItsBlanks) {
  std::string input = "uci\nsetoption name Hash value 16\nsetoption name SyzygyPath value " +
                      std::string(RILK_SHARED_DIR) + "/syzygy\nisready\nposition startpos\ngo depth 4\n";
  EnginePipe engine({"-use_hce"});
  std::string out;
  engine.send_and_close(input);
  ASSERT_TRUE(engine.read_rest(&out, 20000));
  EXPECT_NE(out.find("tablebases"), std::string::npos) << out;
  EXPECT_NE(out.find("bestmove"), std::string::npos) << out;
  EXPECT_EQ(out.find("\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find('\n'), 0u) << out;
  // The console's greeting keeps its blank line.
  EngineRun console = run_hce("quit\n", {"-c"});
  EXPECT_NE(console.output.find("Hello from Rilk 5.00\n\n"), std::string::npos) << console.output;
}

TEST(ClientFaults, NodesZeroOrWithoutANumberSetsNoBudget) {
  for (const char* go : {"go depth 6 nodes 0", "go nodes depth 6", "go depth 6 nodes"}) {
    Lines lines = split_lines(run_hce(std::string("position startpos\n") + go + "\n").output);
    bool deep =
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return starts(l, "info depth 6 "); });
    EXPECT_TRUE(deep) << go;
  }
  // A real budget still ends the search early.
  Lines lines = split_lines(run_hce("position startpos\ngo depth 20 nodes 3000\n").output);
  EXPECT_FALSE(
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return starts(l, "info depth 20 "); }));
}

TEST(ClientFaults, APlacementAloneIsWhiteToMove) {
  // After a game with Black to move, the placement of 1.e4 alone is White's turn.
  const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
  Lines lines =
      split_lines(run_hce("position startpos moves e2e4\nposition fen " + after_e4 + "\ngo depth 3\n").output);
  std::string best = answer_of(lines).best;
  ASSERT_EQ(best.size() >= 13, true) << best;
  EXPECT_TRUE(best[10] >= '1' && best[10] <= '4') << best;  // a White move
  // Black in check with White to move is no position: refused with its reason.
  lines = split_lines(run_hce("position fen 4k3/8/8/8/8/8/8/4RK2\ngo depth 3\n").output);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return starts(l, "info string position refused: "); }));
  EXPECT_EQ(answer_of(lines).best, "bestmove 0000");
  // The console reads it the same way.
  EngineRun console = run_hce("fen " + after_e4 + "\nquit\n", {"-c"});
  EXPECT_NE(console.output.find(after_e4 + " w - - 0 0"), std::string::npos) << console.output;
}

TEST(ClientFaults, NpsThatIsNoRateIsRefusedAndTheEngineRunsUnlimited) {
  for (const char* rate : {"0", "nan", "-5", "fast", ""}) {
    std::vector<std::string> args = {"-nps"};
    if (*rate) args.push_back(rate);
    EngineRun run = run_hce("position startpos\ngo depth 5\n", args);
    EXPECT_FALSE(run.timed_out) << rate;
    EXPECT_NE(run.output.find("-nps needs a positive node rate"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Elo= "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("info depth 5 "), std::string::npos) << rate << run.output;
  }
  EngineRun run = run_hce("quit\n", {"-nps", "100000"});
  EXPECT_NE(run.output.find("Elo= 2776\n"), std::string::npos) << run.output;
}

TEST(ClientFaults, PastTheFiftyMoveCountAMateIsStillPlayed) {
  for (const char* clock : {"100 120", "150 200"}) {
    Lines lines = split_lines(
        run_hce(std::string("position fen k7/8/1K6/8/8/8/8/7R w - - ") + clock + "\ngo wtime 10000 btime 10000\n")
            .output);
    Answer a = answer_of(lines);
    EXPECT_EQ(a.best, "bestmove h1h8") << clock;
    EXPECT_TRUE(starts(a.before, "info depth 1 ") && a.before.find("score mate 1 ") != std::string::npos) << a.before;
  }
}

}  // namespace

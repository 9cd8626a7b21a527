#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "search/perft.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "shell/engine.h"

namespace {

struct PerftCase {
  const char* fen;
  int depth;
  uint64_t leaves;
};

uint64_t run_perft(const char* fen, int depth) {
  TestBlock block;
  EXPECT_EQ(0, set_from_fen(block.pos(), fen)) << fen;
  block.td->nodes = 0;
  perft(block.td, block.pos()->side, 1, depth);
  return block.td->nodes;
}

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// Published counts: the standard perft positions and small positions aimed
// at one rule each (en passant, castling, promotion, pins, mates).
const PerftCase CASES[] = {
    {START_FEN, 1, 20},
    {START_FEN, 3, 8902},
    {START_FEN, 5, 4865609},
    {KIWIPETE, 1, 48},
    {KIWIPETE, 2, 2039},
    {KIWIPETE, 3, 97862},
    {KIWIPETE, 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 4, 2103487},
    // en passant that would expose the own king, and one that gives check
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - -", 6, 1134888},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - -", 6, 1015133},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", 6, 1440467},
    // castling that gives check, castling rights, castling through check
    {"5k2/8/8/8/8/8/8/4K2R w K -", 6, 661072},
    {"3k4/8/8/8/8/8/8/R3K3 w Q -", 6, 803711},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq -", 4, 1720476},
    // promotions out of check, with check and under-promotions
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - -", 6, 3821001},
    {"4k3/1P6/8/8/8/8/K7/8 w - -", 6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - -", 6, 92683},
    // discovered check, stalemate and checkmate
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - -", 5, 1004658},
    {"K1k5/8/P7/8/8/8/8/8 w - -", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - -", 7, 567584},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - -", 4, 23527},
};

TEST(Perft, PublishedCounts) {
  for (const PerftCase& c : CASES) EXPECT_EQ(c.leaves, run_perft(c.fen, c.depth)) << c.fen << " depth " << c.depth;
}

TEST(Perft, DISABLED_StartDepth6) { EXPECT_EQ(119060324u, run_perft(START_FEN, 6)); }
TEST(Perft, DISABLED_KiwipeteDepth5) { EXPECT_EQ(193690690u, run_perft(KIWIPETE, 5)); }

// The console command works on the game block.
class PerftCommand : public GameBlockTest {
 protected:
  std::string run(const char* fen, int n) {
    set_from_fen(&engine.search.game_td->pos, fen);
    testing::internal::CaptureStdout();
    perft_command(n);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(PerftCommand, ReportsLeafCount) {
  std::string out = run(START_FEN, 3);
  EXPECT_EQ(0u, out.rfind("visited 8902 nodes in ", 0)) << out;
  EXPECT_NE(std::string::npos, out.find(" seconds, nps= ")) << out;
  EXPECT_EQ(0, engine.search.game_td->hist_len) << "perft must leave the game as it was";
}

TEST_F(PerftCommand, DepthBelowOneCountsNothing) {
  for (int n : {0, -5}) {
    std::string out = run(START_FEN, n);
    EXPECT_EQ(0u, out.rfind("visited 0 nodes in ", 0)) << out;
  }
}

TEST_F(PerftCommand, RefusesUnsoundPosition) {
  std::string out = run("8/8/8/8/8/8/8/4K3 w - -", 2);
  EXPECT_EQ(std::string::npos, out.find("visited")) << out;
  EXPECT_NE(std::string::npos, out.find("perft refused")) << out;
}

}  // namespace

// Opt-in speed figure: full evaluations per second without caches.
// Run with --gtest_also_run_disabled_tests --gtest_filter='*EvalSpeed*'.
#include <chrono>
#include <cstdio>
#include <vector>
#include "hce_test_support.h"

namespace {

const char* const BENCH_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
    "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/PP3PPP/R2Q1RK1 b - -",
    "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq -",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PN1PN2/PBQ1BPPP/2RR2K1 w - -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "1k1r3r/pp3pp1/2p1bn1p/4p3/4P3/2N1BP2/PPP3PP/2KR3R w - -",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - -",
    "8/5pk1/6p1/3B4/8/6P1/5PK1/2b5 w - -",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
    "6k1/5ppp/8/8/8/8/r4PPP/3R2K1 w - -",
    "8/2p5/8/1P6/8/4k3/8/4K2R w - -",
    "3r2k1/p4ppp/1p6/8/8/1P6/P4PPP/3R2K1 w - -",
    "8/p4pk1/1p4p1/8/8/1P4P1/P4PK1/8 w - -",
    "4rrk1/pp3ppp/3q4/3p4/3P4/3Q4/PP3PPP/4RRK1 w - -",
};

TEST(EvalBench, DISABLED_EvalSpeed) {
  HceBlock b;
  std::vector<Position> positions;
  for (const char* fen : BENCH_FENS) {
    b.set(fen);
    positions.push_back(*b.pos());
  }
  const int rounds = 100000;
  long long sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++) {
    for (const Position& p : positions) {
      b.td->pos = p;
      b.td->pos.thread = b.td;
      sink += evaluate_hce(b.td, p.side, 1, 0, 0);
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double evals = double(rounds) * double(positions.size());
  std::printf("hce: %.0f evaluations in %.3f s = %.0f evals/s (checksum %lld)\n", evals, seconds, evals / seconds,
              sink);
  EXPECT_GT(evals, 0);
}

}  // namespace

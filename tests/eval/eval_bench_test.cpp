// Opt-in speed figure: full evaluations per second without caches.
// Run with --gtest_also_run_disabled_tests --gtest_filter='*EvalSpeed*'.
#include <chrono>
#include <cstdio>
#include <vector>
#include "eval_positions.h"
#include "hce_test_support.h"

namespace {

// Times a fixed number of rounds over all positions. The scores are summed and printed, so the
// evaluations have a visible result and cannot be optimised away.
double evals_per_second(HceBlock& b, const std::vector<Position>& positions, const char* label) {
  const int rounds = 30000;
  long long sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++) {
    for (const Position& p : positions) {
      b.td->pos = p;
      // The copied position brings along its own thread pointer, so it is set back to the block
      // whose td is evaluated.
      b.td->pos.thread = b.td;
      sink += evaluate_hce(b.td, p.side, 1, 0, 0);
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double evals = double(rounds) * double(positions.size());
  std::printf("hce %s: %zu positions, %.0f evaluations in %.3f s = %.0f evals/s (checksum %lld)\n", label,
              positions.size(), evals, seconds, evals / seconds, sink);
  return evals / seconds;
}

TEST(EvalBench, DISABLED_EvalSpeed) {
  HceBlock b;
  std::vector<Position> all, full;
  for (const char* fen : EVAL_TEST_FENS) {
    b.set(fen);
    all.push_back(*b.pos());
    int ignored;
    // Positions answered by a special endgame return early and would flatter the figure, so the
    // second list leaves them out.
    if (!special_endgame(b.pos(), 0, &ignored)) full.push_back(*b.pos());
  }
  EXPECT_GT(evals_per_second(b, all, "all"), 0);
  EXPECT_GT(evals_per_second(b, full, "full evaluations only"), 0);
}

}  // namespace

// Opt-in speed figures of the network evaluation, to set beside the
// hand-crafted ones of EvalSpeed. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*NnEvalSpeed*'.
#include <chrono>
#include <cstdio>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/nn_eval.h"
#include "eval_positions.h"
#include "nn_test_support.h"
#include "test_support.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* shape, const std::vector<NetHeader>& headers) {
  LoadedNetworks nets(headers);
  TestBlock b;
  std::vector<Position> positions;
  for (const char* fen : EVAL_TEST_FENS) {
    set_from_fen(b.pos(), fen);
    positions.push_back(*b.pos());
  }
  const int rounds = 20000;
  long long sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; r++)
    for (const Position& p : positions) sink += nn_static_score(test_networks(), &p);
  double scratch = double(rounds) * double(positions.size()) / seconds_since(start);

  // As in a search: every legal move made, evaluated and taken back, so each
  // evaluation differs from the one before by a move or two.
  long evals = 0;
  start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds / 20; r++) {
    for (const Position& p : positions) {
      b.td->pos = p;
      b.td->pos.thread = b.td;
      b.td->hist_len = 0;
      b.td->ply = 1;
      gen_all_moves(b.pos());
      for (MoveEntry* e = b.td->plies[1].list_begin; e->move != MOVE_END; e++) {
        if (!e->move || !is_legal(b.pos(), b.pos()->side, e->move)) continue;
        make_move(b.pos(), e->move);
        b.td->ply = 1;  // below the cache's plies: every call evaluates
        sink += evaluate_nn(b.td, 0);
        b.td->ply = 2;
        evals++;
        unmake_move(b.pos());
      }
    }
  }
  double incremental = double(evals) / seconds_since(start);
  std::printf("nn %s: from scratch %.0f evals/s, by difference %.0f evals/s (checksum %lld)\n", shape, scratch,
              incremental, sink);
  EXPECT_GT(scratch, 0);
  EXPECT_GT(incremental, 0);
}

TEST(NnEvalBench, DISABLED_NnEvalSpeed) {
  // The sizes a network may be trained at, largest first.
  measure("1792+42 x 512 x 32 x 2", {net_header(1792, 42, 512, 32, 2)});
  measure("1792+42 x 256 x 32 x 2", {net_header(1792, 42, 256, 32, 2)});
  measure("1792+42 x 128 x 32 x 2", {net_header(1792, 42, 128, 32, 2)});
  measure("896+42 x 68 x 32 x 2", {net_header(896, 42, 68, 32, 2)});
  measure("896+42 x 64 x 32 x 2", {net_header(896, 42, 64, 32, 2)});
  measure("896+42 x 64 x 16 x 2", {net_header(896, 42, 64, 16, 2)});
  measure("896+42 x 48 x 16 x 2", {net_header(896, 42, 48, 16, 2)});
  measure("896+42 x 32 x 32 x 2", {net_header(896, 42, 32, 32, 2)});
  measure("896+42 x 32 x 16 x 2", {net_header(896, 42, 32, 16, 2)});
  measure("896+42 x 32 x 8 x 2", {net_header(896, 42, 32, 8, 2)});
  measure("1792+42 x 64 x 32 x 2", {net_header(1792, 42, 64, 32, 2)});
}

}  // namespace

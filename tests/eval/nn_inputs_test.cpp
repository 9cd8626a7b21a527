// Input encoding of the network and its score curve.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "board/position.h"
#include "eval/nn_inputs.h"
#include "test_support.h"

namespace {

std::vector<int> inputs_of(const char* fen, int piece_inputs) {
  TestBlock b;
  EXPECT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
  int16_t out[NN_MAX_INPUTS];
  int n = nn_inputs(b.pos(), piece_inputs, out);
  return std::vector<int>(out, out + n);
}

struct InputCase {
  const char* fen;
  int piece_inputs;
  std::vector<int> expected;
};

TEST(NnInputs, EncodesPositionsFromTheSideToMove) {
  const InputCase cases[] = {
      // King, pawn, its passed input, then Black's king; balance 0 at C + 22.
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 896, {4, 76, 396, 508, 918}},
      // Black to move: the board is seen from Black's side, Black's block first.
      {"4k3/8/8/8/8/8/4P3/4K3 b - -", 896, {508, 564, 884, 4, 918}},
      // Black's king on the queen's wing mirrors Black's squares only.
      {"1k6/8/8/8/8/8/8/6KR w - -", 896, {6, 263, 510, 923}},
      // Kings on opposite wings with split blocks move both colours up.
      {"1k6/8/8/8/8/8/8/6KR w - -", 1792, {902, 1159, 1406, 1819}},
      // Kings on the same wing keep the first blocks even with split blocks.
      {"6k1/8/8/8/8/8/8/6KR w - -", 1792, {6, 263, 510, 1819}},
      // Pawns that block or guard each other's paths are not passed.
      {"4k3/8/8/3p4/8/8/2P1P3/4K3 w - -", 896, {4, 74, 76, 508, 547, 918}},
      // A pawn past the enemy pawn is passed, and so is the enemy pawn.
      {"4k3/8/4P3/3p4/8/8/8/4K3 w - -", 896, {4, 108, 428, 508, 547, 867, 918}},
      // Pawns on the a- and h-files do not stop pawns on the far side of the board.
      {"4k3/8/8/p7/8/7P/8/4K3 w - -", 896, {4, 87, 407, 508, 544, 864, 918}},
      {"4k3/p7/8/7P/8/8/8/4K3 w - -", 896, {4, 103, 423, 508, 560, 880, 918}},
      // Material balance clamps at 19 either way.
      {"4k3/8/8/8/8/8/8/QQQ1K3 w - -", 896, {4, 320, 321, 322, 508, 937}},
      {"4k3/8/8/8/8/8/8/QQQ1K3 b - -", 896, {508, 824, 825, 826, 4, 899}},
  };
  for (const InputCase& c : cases) EXPECT_EQ(inputs_of(c.fen, c.piece_inputs), c.expected) << c.fen;
}

TEST(NnInputs, FullBoardFitsAndIsColourSymmetric) {
  auto white = inputs_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", 896);
  auto black = inputs_of("rnbqk2r/pppp1ppp/5n2/2b1p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq -", 896);
  EXPECT_EQ(white.size(), 33u);
  // The mirrored position from the other side gives the same set of inputs.
  std::sort(white.begin(), white.end());
  std::sort(black.begin(), black.end());
  EXPECT_EQ(white, black);
}

TEST(NnInputs, OvercrowdedBoardNeverOverrunsTheList) {
  TestBlock b;
  Position& pos = *b.pos();
  position_clear(&pos);
  put_piece(&pos, WHITE, KING, 0);
  put_piece(&pos, BLACK, KING, 63);
  for (int s = 8; s < 56; s++) put_piece(&pos, s < 32 ? WHITE : BLACK, PAWN, s);
  for (int s = 1; s < 8; s++) put_piece(&pos, WHITE, QUEEN, s);
  compute_keys(&pos);
  int16_t out[NN_MAX_INPUTS + 8];
  for (int16_t& v : out) v = -1;
  int n = nn_inputs(&pos, 896, out);
  EXPECT_EQ(n, NN_MAX_INPUTS);
  EXPECT_EQ(out[NN_MAX_INPUTS], -1);
  EXPECT_EQ(out[n - 1], 896 + NN_BALANCE_CENTRE + NN_BALANCE_LIMIT);
}

TEST(NnInputs, BlendWeightAndPieceCount) {
  TestBlock b;
  Position& pos = *b.pos();
  set_from_fen(&pos, START_FEN);
  EXPECT_FLOAT_EQ(nn_blend_weight(&pos), 1.0f);
  EXPECT_EQ(nn_piece_count(&pos), 7);
  set_from_fen(&pos, "4k3/8/8/8/8/8/4P3/4K3 w - -");
  EXPECT_FLOAT_EQ(nn_blend_weight(&pos), 0.0f);
  EXPECT_EQ(nn_piece_count(&pos), 0);
  set_from_fen(&pos, "3rk3/8/8/8/8/8/4P3/2B1K1N1 w - -");  // 6 + 5 points
  EXPECT_FLOAT_EQ(nn_blend_weight(&pos), float(11 * 0.016));
  EXPECT_EQ(nn_piece_count(&pos), 2);
}

TEST(NnInputs, ScoreCurveAndClamps) {
  const struct {
    float z;
    int score;
  } cases[] = {{0.0f, 0},
               {1.0f, 166},
               {-1.0f, -166},
               {7.7f, NN_SCORE_CLAMP},
               {-7.7f, -NN_SCORE_CLAMP},
               {50.0f, 1266},
               {-50.0f, -1266},
               {std::numeric_limits<float>::infinity(), 1266},
               {-std::numeric_limits<float>::infinity(), -1266},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(nn_output_to_score(c.z), c.score) << c.z;
  // Training targets run the same curve the other way.
  EXPECT_NEAR(nn_score_to_probability(166.66666521794266), 1.0 / (1.0 + std::exp(-1.0)), 1e-12);
  EXPECT_DOUBLE_EQ(nn_score_to_probability(0), 0.5);
}

}  // namespace

// The trainer: its reading of training lines, the gradient of its loss, and
// the files it writes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/eval_state.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/nn_inputs.h"
#include "net.h"
#include "samples.h"
#include "temp_dir.h"
#include "test_support.h"
#include "train.h"

namespace {

// Positions with castling, passed pawns, kings on both wings and little material.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R b KQ -",
    "8/5pk1/6p1/3P4/1K6/8/5PPP/8 w - -",
    "2kr3r/ppp2ppp/8/8/3n4/8/PPP2PPP/4RK2 b - -",
    "8/8/4k3/8/2B5/8/4K3/3n4 w - -",
};

SampleSet sample_set(int piece_inputs) {
  TestBlock block;
  SampleSet set;
  int16_t in[NN_MAX_INPUTS];
  int scores[] = {20, -150, 400, 900, -30};
  float results[] = {0.5f, 0.0f, 1.0f, 1.0f, 0.5f};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(set_from_fen(block.pos(), FENS[i]), 0);
    int n = nn_inputs(block.pos(), piece_inputs, in);
    append_sample(&set, in, n, scores[i], results[i], nn_blend_weight(block.pos()), nn_piece_count(block.pos()));
  }
  set.piece_inputs = piece_inputs;
  return set;
}

// A training file holding `text`, in a folder removed when the tests end.
std::string training_file(const std::string& text) {
  static int made = 0;
  static const std::string dir = make_temp_dir();
  const std::string path = dir + "/train_" + std::to_string(made++) + ".epd";
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

// What scoring by the hand-crafted evaluation needs: the tables and a
// parameter set of the test's own, with the built-in values.
std::unique_ptr<EvalState> hand_crafted_state() {
  init_for_tests();
  build_kpk_table();
  auto state = std::make_unique<EvalState>();
  ScopedTempDir empty;  // no params.txt to read
  init_eval_params(&state->params);
  return state;
}

TrainNet tiny_net(int piece_inputs, int outputs, uint32_t seed, int hidden1 = 8) {
  TrainNet net;
  const char* why = nullptr;
  EXPECT_TRUE(init_net(&net, piece_inputs, NN_MIN_EXTRA_INPUTS, hidden1, 4, outputs, seed, &why)) << why;
  // Biases away from zero so both sides of the leaky bend are reached.
  net.w[size_t(net.layout.finals + NN_FINAL_BIAS1)] = 0.1f;
  net.w[size_t(net.layout.finals + NN_FINAL_BIAS2)] = -0.05f;
  return net;
}

}  // namespace

TEST(TrainingLine, FieldsAndRejects) {
  struct Case {
    const char* line;
    bool ok;
    int ce;
    float gr;
  } cases[] = {
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 35; gr 1.0;", true, 35, 1.0f},
      {"8/8/4k3/8/8/4K3/4P3/8 b - - ce -120; gr 0.5;", true, -120, 0.5f},
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 35;", false, 0, 0},             // no result
      {"8/8/4k3/8/8/4K3/4P3/8 w - - gr 1.0;", false, 0, 0},            // no score
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 99999; gr 1.0;", false, 0, 0},  // beyond any score
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 35; gr 2.0;", false, 0, 0},     // not a result
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 3x5; gr 1.0;", false, 0, 0},    // not a number
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 35 gr 1.0", false, 0, 0},       // no terminators
      // Searched positions from no game: a score and no result.
      {"8/8/4k3/8/8/4K3/4P3/8 w - - sc 35;", true, 35, SEARCHED_RESULT},
      {"8/8/4k3/8/8/4K3/4P3/8 b - - sc -7; gr 1.0;", true, -7, SEARCHED_RESULT},
      {"8/8/4k3/8/8/4K3/4P3/8 w - - ce 35; sc 40;", false, 0, 0},  // a game score still needs its result
      {"8/8/4k3/8/8/4K3/4P3/8 w - - sc 99999;", false, 0, 0},
      {"8/8/4k3/8/8/4K3/4P3/8 w - - sc ;", false, 0, 0},
  };
  for (auto& c : cases) {
    std::string fen;
    int ce = 0;
    float gr = 0;
    EXPECT_EQ(parse_training_line(c.line, &fen, &ce, &gr), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(fen, "8/8/4k3/8/8/4K3/4P3/8 " + std::string(c.line).substr(22, 5)) << c.line;
      EXPECT_EQ(ce, c.ce);
      EXPECT_FLOAT_EQ(gr, c.gr);
    }
  }
}

TEST(TrainingFile, KeepsGoodLinesInOrderOnEveryThreadCount) {
  init_for_tests();
  const std::string path = training_file(
      std::string(FENS[0]) + " ce 10; gr 1.0;\n" + "8/8/8/8/8/8/8/8 w - - ce 10; gr 1.0;\n" +   // no kings
      FENS[1] + " ce -40; gr 0.0;\r\n" + FENS[2] + " ce 5;\n" + FENS[2] + " ce 400; gr 0.5;");  // no final newline
  for (int threads : {1, 3, 8}) {
    SampleSet set;
    ReadStats stats;
    ReadOptions options;
    options.piece_inputs = NN_PIECE_INPUTS_SAME_WING;
    options.threads = threads;
    options.quiet_only = false;
    ASSERT_TRUE(read_training_file(path.c_str(), options, &set, &stats));
    EXPECT_EQ(stats.lines, 5u);
    EXPECT_EQ(stats.kept, 3u);
    EXPECT_EQ(stats.bad_fen, 1u);
    EXPECT_EQ(stats.no_result, 1u);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.score[0], 10);
    EXPECT_EQ(set.score[1], -40);
    EXPECT_EQ(set.score[2], 400);
    EXPECT_FLOAT_EQ(set.result[2], 0.5f);
    // The inputs are the engine's own encoding of each position.
    TestBlock block;
    ASSERT_EQ(set_from_fen(block.pos(), FENS[1]), 0);
    int16_t in[NN_MAX_INPUTS];
    int n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SAME_WING, in);
    ASSERT_EQ(int(set.offsets[2] - set.offsets[1]), n);
    for (int k = 0; k < n; k++) EXPECT_EQ(set.inputs[set.offsets[1] + size_t(k)], in[k]);
  }
  SampleSet none;
  ReadStats stats;
  EXPECT_FALSE(read_training_file("/nonexistent/rilk.epd", ReadOptions(), &none, &stats));
}

// The backward pass against central differences of the loss, for one and
// two outputs and both input layouts, over every kind of weight.
TEST(TrainerGradient, MatchesFiniteDifferences) {
  init_for_tests();
  for (int outputs : {1, 2}) {
    for (int c : {NN_PIECE_INPUTS_SAME_WING, NN_PIECE_INPUTS_SPLIT_WING}) {
      SampleSet set = sample_set(c);
      TrainNet net = tiny_net(c, outputs, 7);
      std::vector<uint32_t> all = {0, 1, 2, 3, 4};
      const float lambda = 0.6f;
      std::vector<float> grad;
      evaluate_loss(net, set, all, 0, all.size(), lambda, 2, &grad);
      // evaluate_loss returns the mean; its gradient is the sum.
      const double scale = 1.0 / double(all.size());
      std::vector<size_t> probe;
      for (uint32_t i = 0; i < set.size(); i++)  // a few weights of every active first-layer row
        for (uint32_t k = set.offsets[i]; k < set.offsets[i + 1]; k += 5)
          probe.push_back(size_t(net.layout.w1 + set.inputs[k] * net.hidden1() + int(k % 8)));
      for (int64_t k = net.layout.w2; k < net.layout.unused_outputs; k++) probe.push_back(size_t(k));
      probe.push_back(size_t(net.layout.finals + NN_FINAL_BIAS1));
      probe.push_back(size_t(net.layout.finals + NN_FINAL_BIAS2));
      int checked = 0;
      for (size_t w : probe) {
        const float saved = net.w[w];
        const float eps = 1e-3f;
        net.w[w] = saved + eps;
        double up = evaluate_loss(net, set, all, 0, all.size(), lambda, 1, nullptr);
        net.w[w] = saved - eps;
        double down = evaluate_loss(net, set, all, 0, all.size(), lambda, 1, nullptr);
        net.w[w] = saved;
        double numeric = (up - down) / (2 * eps);
        double analytic = grad[w] * scale;
        EXPECT_NEAR(analytic, numeric, 2e-3 * std::max(1.0, std::fabs(numeric)) + 2e-4)
            << "weight " << w << " outputs " << outputs << " C " << c;
        if (std::fabs(analytic) > 1e-4) checked++;
      }
      // The probes must have met weights that matter, or the check proves nothing.
      EXPECT_GT(checked, 20);
    }
  }
}

TEST(TrainerGradient, TrainingLowersTheLoss) {
  init_for_tests();
  SampleSet set = sample_set(NN_PIECE_INPUTS_SAME_WING);
  // A first layer as small as they come, and one far wider than the 68
  // units the engine once had room for.
  for (int hidden1 : {8, 256}) {
    SCOPED_TRACE(hidden1);
    TrainNet net = tiny_net(NN_PIECE_INPUTS_SAME_WING, 2, 3, hidden1);
    std::vector<uint32_t> all = {0, 1, 2, 3, 4};
    double before = evaluate_loss(net, set, all, 0, all.size(), 0.5f, 1, nullptr);
    TrainConfig cfg;
    cfg.epochs = 200;
    cfg.batch = 5;
    cfg.learning_rate = 0.01f;
    cfg.lr_decay = 1.0f;
    cfg.threads = 2;
    cfg.quiet = true;
    cfg.lambda = 0.5f;
    train_net(&net, set, all, all, cfg, nullptr, nullptr);
    double after = evaluate_loss(net, set, all, 0, all.size(), 0.5f, 1, nullptr);
    EXPECT_LT(after, before * 0.2);
  }
}

TEST(TrainerGradient, TrainingGoesOnAcrossCallsAsInOne) {
  init_for_tests();
  SampleSet set = sample_set(NN_PIECE_INPUTS_SAME_WING);
  std::vector<uint32_t> all = {0, 1, 2, 3, 4};
  TrainConfig cfg;
  cfg.batch = 2;  // several steps an epoch, in shuffled order
  cfg.learning_rate = 0.01f;
  cfg.lr_decay = 0.5f;
  cfg.threads = 1;
  cfg.quiet = true;
  TrainNet whole = tiny_net(NN_PIECE_INPUTS_SAME_WING, 2, 5), parts = whole;
  cfg.epochs = 4;
  TrainState one;
  train_net(&whole, set, all, all, cfg, nullptr, nullptr, &one);
  cfg.epochs = 2;
  TrainState two;
  train_net(&parts, set, all, all, cfg, nullptr, nullptr, &two);
  train_net(&parts, set, all, all, cfg, nullptr, nullptr, &two);
  // Moments, step, learning rate and shuffling all carry over.
  EXPECT_EQ(parts.w, whole.w);
  EXPECT_EQ(two.epoch, 4);
  EXPECT_FLOAT_EQ(two.lr, one.lr);
  EXPECT_EQ(two.best_w, one.best_w);
  EXPECT_NE(parts.w, tiny_net(NN_PIECE_INPUTS_SAME_WING, 2, 5).w);
}

TEST(TrainerFile, WidenedNetworkScoresTheSame) {
  init_for_tests();
  TestBlock block;
  const TrainNet narrow = tiny_net(NN_PIECE_INPUTS_SAME_WING, 2, 21);
  TrainNet wide;
  ASSERT_TRUE(widen_net(narrow, &wide));
  EXPECT_EQ(wide.header.piece_inputs, NN_PIECE_INPUTS_SPLIT_WING);
  EXPECT_FALSE(widen_net(wide, &wide));
  Activations act;
  int16_t in[NN_MAX_INPUTS];
  // FENS[3] has the kings on opposite wings: the new block's inputs.
  for (const char* fen : FENS) {
    ASSERT_EQ(set_from_fen(block.pos(), fen), 0) << fen;
    const float u = nn_blend_weight(block.pos());
    int n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SAME_WING, in);
    const float z_narrow = forward(narrow, in, n, u, &act);
    n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SPLIT_WING, in);
    EXPECT_EQ(forward(wide, in, n, u, &act), z_narrow) << fen;
  }
}

// The new units start with no weight into the second layer, so the grown
// network scores every position as before, and training reaches them.
TEST(TrainerFile, GrownFirstLayerScoresTheSameAndLearns) {
  init_for_tests();
  TestBlock block;
  const TrainNet narrow = tiny_net(NN_PIECE_INPUTS_SPLIT_WING, 2, 25);
  TrainNet grown;
  const char* why = nullptr;
  ASSERT_TRUE(grow_hidden1(narrow, 16, 3, &grown, &why)) << why;
  EXPECT_EQ(grown.hidden1(), 16);
  EXPECT_EQ(grown.bias1(), narrow.bias1());
  EXPECT_EQ(grown.bias2(), narrow.bias2());
  Activations act;
  int16_t in[NN_MAX_INPUTS];
  for (const char* fen : FENS) {
    ASSERT_EQ(set_from_fen(block.pos(), fen), 0) << fen;
    const float u = nn_blend_weight(block.pos());
    const int n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SPLIT_WING, in);
    const float z = forward(narrow, in, n, u, &act);
    EXPECT_NEAR(forward(grown, in, n, u, &act), z, 1e-5f * (1 + std::fabs(z))) << fen;
    // The new units are live: they take part in the gradient of W2.
    std::vector<float> grad(grown.w.size(), 0.0f);
    forward(grown, in, n, u, &act);
    backward(grown, in, n, u, act, 1.0f, grad.data());
    const float* g2 = grad.data() + grown.layout.w2;
    float new_units = 0;
    for (int k = 0; k < grown.hidden2(); k++)
      for (int j = narrow.hidden1(); j < grown.hidden1(); j++) new_units += std::fabs(g2[k * grown.hidden1() + j]);
    EXPECT_GT(new_units, 0.0f) << fen;
  }
  EXPECT_FALSE(grow_hidden1(narrow, 8, 3, &grown, &why));
  EXPECT_FALSE(grow_hidden1(narrow, NN_MAX_HIDDEN1 + 4, 3, &grown, &why));
}

// Copied, the low-material network scores a position with either output as
// the first network's second output does; with another output count it
// starts afresh.
TEST(TrainerFile, LowMaterialNetworkStartsFromTheFirstOnesSecondOutput) {
  init_for_tests();
  TestBlock block;
  const TrainNet first = tiny_net(NN_PIECE_INPUTS_SAME_WING, 2, 23);
  TrainNet low;
  const char* why = nullptr;
  ASSERT_TRUE(add_low_material_net(first, 2, 5, &low, &why)) << why;
  Activations act;
  int16_t in[NN_MAX_INPUTS];
  for (const char* fen : FENS) {
    ASSERT_EQ(set_from_fen(block.pos(), fen), 0) << fen;
    const int n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SAME_WING, in);
    const float second_output = forward(first, in, n, 0.0f, &act);
    EXPECT_EQ(forward(low, in, n, 1.0f, &act), second_output) << fen;
    EXPECT_EQ(forward(low, in, n, 0.0f, &act), second_output) << fen;
    EXPECT_NE(forward(first, in, n, 1.0f, &act), second_output) << fen;
  }
  ASSERT_TRUE(add_low_material_net(first, 1, 5, &low, &why)) << why;
  EXPECT_EQ(low.outputs(), 1);
  EXPECT_EQ(low.hidden1(), first.hidden1());
  EXPECT_FALSE(add_low_material_net(first, 3, 5, &low, &why));
}

TEST(TrainerFile, WrittenNetworksReadBackIdentical) {
  init_for_tests();
  TrainNet nets[2] = {tiny_net(NN_PIECE_INPUTS_SPLIT_WING, 2, 11), tiny_net(NN_PIECE_INPUTS_SPLIT_WING, 1, 12)};
  char path[] = "/tmp/rilk_net_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (int count : {1, 2}) {
    ASSERT_TRUE(save_nets(nets, count, path));
    TrainNet back[2];
    int got = 0;
    ASSERT_TRUE(load_nets(back, &got, path));
    ASSERT_EQ(got, count);
    for (int n = 0; n < count; n++) {
      EXPECT_EQ(back[n].header.hidden1, nets[n].header.hidden1);
      EXPECT_EQ(back[n].header.outputs, nets[n].header.outputs);
      EXPECT_EQ(back[n].w, nets[n].w);
    }
  }
  TrainNet back[2];
  int got = 0;
  // Bytes after the networks mean a wrong header, as the engine reads it.
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs("note", f);
    std::fclose(f);
  }
  EXPECT_FALSE(load_nets(back, &got, path));
  // A cut file is refused, not half read.
  ASSERT_EQ(truncate(path, 1000), 0);
  EXPECT_FALSE(load_nets(back, &got, path));
  std::remove(path);
}

TEST(TrainingFile, QuietMeansNoCaptureWinsMaterial) {
  TestBlock block;
  set_see_piece_values();
  struct Case {
    const char* fen;
    bool quiet;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", true},  // exd5 only trades
      {"rnb1kbnr/pppppppp/8/8/8/3q4/PPPPBPPP/RNBQK1NR w KQkq -", false},   // cxd3 wins the queen
      {"rnbqkbnr/ppp2ppp/3p4/4p3/3Q4/8/PPP1PPPP/RNB1KBNR w KQkq -",
       true},                                    // every capture gives the queen for a pawn
      {"4k3/8/8/8/8/8/3q4/3RK3 w - -", false},   // the king or rook takes a free queen
      {"4k3/8/8/8/1b6/8/3P4/4K3 w - -", true},   // nothing to take
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", true},   // en passant only trades pawns
      {"4k3/8/8/8/8/2n5/8/R3K3 w - -", true},    // the knight is out of reach
      {"4k3/8/8/8/8/2n5/8/2R1K3 w - -", false},  // the rook wins the knight
  };
  for (auto& c : cases) {
    ASSERT_EQ(set_from_fen(block.pos(), c.fen), 0) << c.fen;
    EXPECT_EQ(is_quiet(block.pos()), c.quiet) << c.fen;
  }
}

TEST(TrainingFile, ExtraPositionsCarryTheHandCraftedScoreAndNoResult) {
  const auto eval = hand_crafted_state();
  const std::string path = training_file(std::string(FENS[0]) + " ce 10; gr 1.0;\n" + FENS[1] + " ce -40; gr 0.0;\n");
  ReadOptions options;
  options.eval_state = eval.get();
  options.hce_extra = 5;
  SampleSet set;
  ReadStats stats;
  ASSERT_TRUE(read_training_file(path.c_str(), options, &set, &stats));
  EXPECT_EQ(stats.kept, 2u);
  EXPECT_GT(stats.extra, 0u);
  ASSERT_EQ(set.size(), stats.kept + stats.extra);
  // Each game position comes first, its extra positions right after it.
  EXPECT_TRUE(from_game(set, 0));
  EXPECT_EQ(set.score[0], 10);
  size_t games = 0;
  for (size_t i = 0; i < set.size(); i++) {
    if (from_game(set, i)) {
      games++;
      continue;
    }
    // Positions one move from the start or a quiet middlegame stay near balance.
    EXPECT_LT(std::abs(set.score[i]), 300) << i;
    EXPECT_FLOAT_EQ(sample_target(set, i, 0.3f), float(nn_score_to_probability(set.score[i])));
  }
  EXPECT_EQ(games, 2u);
  EXPECT_FLOAT_EQ(sample_target(set, 0, 0.25f), 0.25f * float(nn_score_to_probability(10)) + 0.75f);
}

TEST(TrainingFile, ExtraPositionsAsTextAreTheOnesEncoded) {
  const auto eval = hand_crafted_state();
  const std::string games = std::string(FENS[0]) + " ce 10; gr 1.0;\n" + FENS[1] + " ce -40; gr 0.0;\n";
  ReadOptions options;
  options.eval_state = eval.get();
  options.hce_extra = 8;
  options.hce_walk = 6;
  options.seed = 5;
  SampleSet encoded;
  ReadStats stats;
  ASSERT_TRUE(read_training_file(training_file(games).c_str(), options, &encoded, &stats));
  ASSERT_GT(stats.extra, 4u);

  options.extra_fens_only = true;
  SampleSet text;
  ReadStats text_stats;
  ASSERT_TRUE(read_training_file(training_file(games).c_str(), options, &text, &text_stats));
  EXPECT_EQ(text.size(), 0u);
  ASSERT_EQ(text.extra_fens.size(), stats.extra);

  // Searched and read back as "sc" lines, they are the same positions, from
  // no game, and have no extra positions of their own.
  std::string searched;
  for (size_t i = 0; i < text.extra_fens.size(); i++)
    searched += text.extra_fens[i] + " sc " + std::to_string(int(i) - 3) + ";\n";
  options.extra_fens_only = false;
  SampleSet back;
  ReadStats back_stats;
  ASSERT_TRUE(read_training_file(training_file(searched).c_str(), options, &back, &back_stats));
  EXPECT_EQ(back_stats.searched, stats.extra);
  EXPECT_EQ(back_stats.kept + back_stats.extra, 0u);
  ASSERT_EQ(back.size(), stats.extra);
  std::vector<size_t> extras;
  for (size_t i = 0; i < encoded.size(); i++)
    if (!from_game(encoded, i)) extras.push_back(i);
  ASSERT_EQ(extras.size(), back.size());
  for (size_t k = 0; k < back.size(); k++) {
    const size_t i = extras[k];
    const std::vector<int16_t> a(encoded.inputs.begin() + encoded.offsets[i],
                                 encoded.inputs.begin() + encoded.offsets[i + 1]);
    const std::vector<int16_t> b(back.inputs.begin() + back.offsets[k], back.inputs.begin() + back.offsets[k + 1]);
    EXPECT_EQ(a, b) << text.extra_fens[k];
    EXPECT_TRUE(is_searched(back, k));
    EXPECT_FALSE(from_game(back, k));
    EXPECT_EQ(back.score[k], int(k) - 3);
    EXPECT_FLOAT_EQ(sample_target(back, k, 0.3f), float(nn_score_to_probability(back.score[k])));
  }
}

TEST(TrainingFile, HandCraftedScoresOnRequest) {
  const auto eval = hand_crafted_state();
  const std::string path =
      training_file(std::string(FENS[1]) + " ce 700; gr 1.0;\n" + FENS[2] + " ce -900; gr 0.0;\n");
  int hce[2];
  for (int i = 0; i < 2; i++) {
    TestBlock block;
    ASSERT_EQ(set_from_fen(block.pos(), FENS[i + 1]), 0);
    hce[i] = evaluate_hce(block.td, block.pos()->side, 1, 0, 0);
  }
  struct Case {
    bool score, baseline;
  } cases[] = {{false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    ReadOptions options;
    options.eval_state = eval.get();
    options.hce_score = c.score;
    options.hce_baseline = c.baseline;
    options.hce_extra = 6;
    options.hce_walk = 5;
    SampleSet set;
    ReadStats stats;
    ASSERT_TRUE(read_training_file(path.c_str(), options, &set, &stats));
    ASSERT_EQ(stats.kept, 2u);
    ASSERT_EQ(set.size(), stats.kept + stats.extra);
    std::vector<size_t> games;
    for (size_t i = 0; i < set.size(); i++)
      if (from_game(set, i)) games.push_back(i);
    ASSERT_EQ(games.size(), 2u);
    const int searched[2] = {700, -900};
    for (int g = 0; g < 2; g++) {
      // The result stays; the score is replaced only when asked.
      EXPECT_EQ(set.score[games[size_t(g)]], c.score ? hce[g] : searched[g]);
      EXPECT_FLOAT_EQ(set.result[games[size_t(g)]], g == 0 ? 1.0f : 0.0f);
    }
    if (c.baseline) {
      ASSERT_EQ(set.hce.size(), set.size());
      for (int g = 0; g < 2; g++) EXPECT_EQ(set.hce[games[size_t(g)]], hce[g]);
      for (size_t i = 0; i < set.size(); i++) {
        if (!from_game(set, i)) {
          EXPECT_EQ(set.hce[i], set.score[i]);
        }
      }
    }
  }
}

TEST(TrainingFile, WalksReachPositionsFartherAway) {
  const auto eval = hand_crafted_state();
  const std::string path = training_file(std::string(FENS[0]) + " ce 10; gr 0.5;\n");
  auto most_moved = [&](int walk, uint32_t seed) {
    ReadOptions options;
    options.eval_state = eval.get();
    options.hce_extra = 40;
    options.hce_walk = walk;
    options.seed = seed;
    SampleSet set;
    ReadStats stats;
    EXPECT_TRUE(read_training_file(path.c_str(), options, &set, &stats));
    EXPECT_GT(stats.extra, 20u);
    TestBlock block;
    EXPECT_EQ(set_from_fen(block.pos(), FENS[0]), 0);
    int16_t start[NN_MAX_INPUTS];
    const int n = nn_inputs(block.pos(), NN_PIECE_INPUTS_SAME_WING, start);
    std::vector<int16_t> home(start, start + n);
    int most = 0;
    for (size_t i = 1; i < set.size(); i++) {
      int away = 0;
      for (uint32_t k = set.offsets[i]; k < set.offsets[i + 1]; k++)
        if (std::find(home.begin(), home.end(), set.inputs[k]) == home.end()) away++;
      most = std::max(most, away);
    }
    return most;
  };
  // Inputs not in the start position: one move changes one piece's square
  // (the view turns to the other side, but the start looks the same from
  // both); walks of up to eight moves change several.
  EXPECT_LE(most_moved(1, 3), 1);
  EXPECT_GE(most_moved(8, 3), 4);
  // A different seed draws different walks.
  ReadOptions a, b;
  a.eval_state = b.eval_state = eval.get();
  a.hce_extra = b.hce_extra = 10;
  a.hce_walk = b.hce_walk = 6;
  b.seed = 99;
  SampleSet sa, sb;
  ReadStats ra, rb;
  ASSERT_TRUE(read_training_file(path.c_str(), a, &sa, &ra));
  ASSERT_TRUE(read_training_file(path.c_str(), b, &sb, &rb));
  EXPECT_NE(sa.inputs, sb.inputs);
}

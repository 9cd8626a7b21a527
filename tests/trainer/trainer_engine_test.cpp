// The trainer's forward pass against the engine's evaluator on the same file.
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include "eval/nn_eval.h"
#include "eval/nn_inputs.h"
#include "eval/nn_network.h"
#include "net.h"
#include "test_support.h"

namespace {

// Openings, middlegames with kings on opposite wings, passed pawns, and the
// low-material positions the second network takes.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R b KQ -",
    "2kr3r/ppp2ppp/8/8/3n4/8/PPP2PPP/4RK2 b - -",
    "8/5pk1/6p1/3P4/1K6/8/5PPP/8 w - -",
    "8/5pk1/6p1/3P4/1K6/8/5PPP/8 b - -",
    "4k3/8/8/3b4/8/8/3PP3/4K1N1 w - -",
    "6k1/5ppp/8/8/8/8/1r3PPP/3R2K1 b - -",
};

}  // namespace

TEST(TrainerMatchesEngine, ForwardPassGivesTheEngineScore) {
  init_for_tests();
  TrainNet nets[2];
  const char* why = nullptr;
  // The widths the engine has always taken, and first layers beyond them.
  struct Shape {
    int piece_inputs, hidden1;
  } shapes[] = {{NN_PIECE_INPUTS_SAME_WING, 16}, {NN_PIECE_INPUTS_SPLIT_WING, 16}, {NN_PIECE_INPUTS_SPLIT_WING, 512}};
  for (const Shape& shape : shapes) {
    const int c = shape.piece_inputs;
    SCOPED_TRACE(shape.hidden1);
    ASSERT_TRUE(init_net(&nets[0], c, NN_MIN_EXTRA_INPUTS, shape.hidden1, 8, 2, 5, &why)) << why;
    ASSERT_TRUE(init_net(&nets[1], c, NN_MIN_EXTRA_INPUTS, shape.hidden1, 8, 2, 6, &why)) << why;
    for (auto& n : nets) {
      n.w[size_t(n.layout.finals + NN_FINAL_BIAS1)] = 0.05f;
      n.w[size_t(n.layout.finals + NN_FINAL_BIAS2)] = -0.02f;
    }
    char path[] = "/tmp/rilk_pair_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (int count : {1, 2}) {
      ASSERT_TRUE(save_nets(nets, count, path));
      char message[NN_MESSAGE_LIMIT];
      ASSERT_EQ(load_network(test_networks(), path, message, sizeof message), NN_LOAD_OK) << message;
      TestBlock block;
      int16_t in[NN_MAX_INPUTS];
      for (const char* fen : POSITIONS) {
        ASSERT_EQ(set_from_fen(block.pos(), fen), 0) << fen;
        float u = 0;
        const bool second =
            network_for_position(nets, count, nn_piece_count(block.pos()), nn_blend_weight(block.pos()), &u) == 1;
        Activations act;
        int n = nn_inputs(block.pos(), c, in);
        float z = forward(nets[second ? 1 : 0], in, n, u, &act);
        float engine_u = 0;
        const Network* chosen = nn_choose_network(test_networks(), block.pos(), &engine_u);
        EXPECT_EQ(chosen == &test_networks()->nets[1], second) << fen;
        EXPECT_FLOAT_EQ(engine_u, u) << fen;
        // Same sums in a different order may move the truncated score by one.
        EXPECT_NEAR(nn_static_score(test_networks(), block.pos()), nn_score_of_output(block.pos(), z), 1) << fen;
      }
    }
    unload_networks(test_networks());
    std::remove(path);
  }
}

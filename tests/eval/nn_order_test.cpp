// The network's sums in their exact rounding: the evaluator's vector code
// against plain scalar arithmetic in the fixed order, bit for bit, so a
// faster kernel can never change a score.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/nn_eval.h"
#include "eval/nn_inputs.h"
#include "eval_positions.h"
#include "nn_test_support.h"
#include "search/records.h"
#include "test_support.h"

namespace {

uint32_t bits_of(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float leaky_ref(float x) { return x >= 0.0f ? x : x * 0.0625f; }

// Four lanes by index mod 4, each from 0 in increasing index order, combined
// as lane3 + (lane2 + ((lane0 + lane1) + bias)).
float dot_ref(const float* a, const float* w, int n, float bias) {
  float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < n; i++) lane[i % 4] += a[i] * w[i];
  return lane[3] + (lane[2] + ((lane[0] + lane[1]) + bias));
}

std::vector<float> first_layer_ref(const Network* net, const int16_t* list, int count) {
  std::vector<float> sums(size_t(net->hidden1), 0.0f);
  for (int i = 0; i < count; i++)
    for (int j = 0; j < net->hidden1; j++) sums[size_t(j)] += net->w1[int64_t(list[i]) * net->hidden1 + j];
  return sums;
}

float output_ref(const Network* net, const float* sums, float u) {
  const int h1 = net->hidden1, h2 = net->hidden2;
  std::vector<float> a1(static_cast<size_t>(h1)), a2(static_cast<size_t>(h2));
  for (int j = 0; j < h1; j++) a1[size_t(j)] = leaky_ref(sums[j] + net->bias1);
  for (int k = 0; k < h2; k++)
    a2[size_t(k)] = leaky_ref(dot_ref(a1.data(), net->w2 + int64_t(k) * h1, h1, net->bias2));
  const float y0 = dot_ref(a2.data(), net->w3, h2, 0.0f);
  if (net->outputs == 1) return y0;
  const float y1 = dot_ref(a2.data(), net->w3 + h2, h2, 0.0f);
  return float(double(u * y0) + (1.0 - double(u)) * double(y1));
}

// Shapes with full blocks of second-layer units, a short last block, a
// single short block, the widest first layer, and first layers that end in
// every width of leftover strip of both builds of the kernels.
const NetHeader SHAPES[] = {
    net_header(896, 42, 64, 32, 2),  net_header(896, 42, 68, 36, 2),   net_header(896, 42, 8, 4, 1),
    net_header(1792, 42, 44, 20, 1), net_header(896, 42, 32, 8, 2),    net_header(896, 42, 60, 12, 2),
    net_header(896, 42, 128, 32, 2), net_header(1792, 42, 260, 36, 1), net_header(896, 42, 516, 32, 2),
    net_header(896, 42, 1024, 8, 2),
};

TEST(NnOrder, ForwardPassRoundsExactlyAsTheScalarOrder) {
  for (const NetHeader& h : SHAPES) {
    SCOPED_TRACE(testing::Message() << h.hidden1 << "x" << h.hidden2 << "x" << h.outputs);
    LoadedNetworks nets({h}, 7);
    const Network* net = &test_networks()->nets[0];
    TestBlock b;
    for (const char* fen : EVAL_TEST_FENS) {
      ASSERT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
      int16_t list[NN_MAX_INPUTS];
      const int count = nn_inputs(b.pos(), net->piece_inputs, list);
      float sums[NN_MAX_HIDDEN1], a1[NN_MAX_HIDDEN1], a2[NN_MAX_HIDDEN2];
      nn_first_layer_full(net, list, count, sums);
      const std::vector<float> ref = first_layer_ref(net, list, count);
      for (int j = 0; j < net->hidden1; j++)
        ASSERT_EQ(bits_of(sums[j]), bits_of(ref[size_t(j)])) << fen << " unit " << j;
      const float u = nn_blend_weight(b.pos());
      EXPECT_EQ(bits_of(nn_output_from_sums(net, sums, u, a1, a2)), bits_of(output_ref(net, sums, u))) << fen;
    }
  }
}

// A slot moved to the next position subtracts the rows of the inputs that
// left in the old list's order, then adds those that came in the new list's.
TEST(NnOrder, DifferenceUpdateTakesRowsInListOrder) {
  const NetHeader shapes[] = {net_header(896, 42, 68, 8, 2), net_header(1792, 42, 36, 8, 1),
                              net_header(1792, 42, 200, 16, 2)};
  for (const NetHeader& h : shapes) {
    SCOPED_TRACE(testing::Message() << h.piece_inputs << " piece inputs");
    LoadedNetworks nets({h}, 9);
    const Network* net = &test_networks()->nets[0];
    TestBlock b;
    b.td->ply = 1;  // below the cache's plies, and never below a slot's
    int with_changes = 0, king_changed_wing = 0;
    for (const char* fen : EVAL_TEST_FENS) {
      ASSERT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
      std::vector<Move> moves;
      gen_all_moves(b.pos());
      for (MoveEntry* e = b.td->plies[b.td->ply].list_begin; e->move != MOVE_END; e++)
        if (e->move && is_legal(b.pos(), b.pos()->side, e->move)) moves.push_back(e->move);
      for (Move first : moves) {
        evaluate_nn(b.td, 0);
        const FeatureSlot& slot = b.td->eval.nn.slots[b.pos()->side];
        const FeatureSlot before = slot;  // the sums lie in the thread's buffer: keep a copy
        const std::vector<float> before_sums(slot.sums, slot.sums + net->hidden1);
        // A move and the reply that gives the same side the move again.
        make_move(b.pos(), first);
        gen_all_moves(b.pos());
        Move reply = 0;
        for (MoveEntry* e = b.td->plies[b.td->ply].list_begin; e->move != MOVE_END; e++)
          if (e->move && is_legal(b.pos(), b.pos()->side, e->move)) reply = e->move;
        if (!reply) {
          unmake_move(b.pos());
          continue;
        }
        make_move(b.pos(), reply);
        evaluate_nn(b.td, 0);
        // Short lists are summed afresh instead.
        const bool by_difference = before.inputs.count > 6 && slot.inputs.count > 6;
        int16_t list[NN_MAX_INPUTS];
        const std::vector<int16_t> old_list(list, list + nn_input_list(&before.inputs, list));
        const std::vector<int16_t> new_list(list, list + nn_input_list(&slot.inputs, list));
        std::vector<float> ref = before_sums;
        int changes = 0;
        for (int16_t x : old_list)
          if (std::find(new_list.begin(), new_list.end(), x) == new_list.end()) {
            changes++;
            for (int j = 0; j < net->hidden1; j++) ref[size_t(j)] -= net->w1[int64_t(x) * net->hidden1 + j];
          }
        for (int16_t x : new_list)
          if (std::find(old_list.begin(), old_list.end(), x) == old_list.end()) {
            changes++;
            for (int j = 0; j < net->hidden1; j++) ref[size_t(j)] += net->w1[int64_t(x) * net->hidden1 + j];
          }
        if (by_difference && changes) with_changes++;
        // A king crossing the wing boundary moves every input of its colour.
        if (by_difference && (before.inputs.transform[WHITE] != slot.inputs.transform[WHITE] ||
                              before.inputs.transform[BLACK] != slot.inputs.transform[BLACK]))
          king_changed_wing++;
        for (int j = 0; j < net->hidden1 && by_difference; j++)
          ASSERT_EQ(bits_of(slot.sums[j]), bits_of(ref[size_t(j)])) << fen << " unit " << j;
        unmake_move(b.pos());
        unmake_move(b.pos());
      }
    }
    EXPECT_GT(with_changes, 500);
    EXPECT_GT(king_changed_wing, 0);
  }
}

}  // namespace

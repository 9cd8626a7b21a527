// First layers of any width: the generic and wide-register kernels bit for
// bit, the thread's buffers following the network loaded, and the loader's
// limits that protect them.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include "board/position.h"
#include "eval/nn_eval.h"
#include "eval/nn_kernels.h"
#include "eval/nn_state.h"
#include "eval_positions.h"
#include "nn_test_support.h"
#include "search/records.h"
#include "test_support.h"

namespace {

std::vector<float> random_floats(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> dist(0.0f, 0.3f);
  std::vector<float> v(n);
  for (float& x : v) x = dist(gen);
  return v;
}

// Widths that end in every kind of leftover strip of both builds.
const int WIDTHS[] = {4, 8, 12, 16, 28, 32, 36, 60, 64, 68, 100, 128, 132, 200, 256, 260, 508, 512, 516, 1020, 1024};

TEST(NnWidth, WideFirstLayerKernelAddsAsTheGenericOne) {
  const NnKernels generic = nn_generic_kernels(), wide = nn_wide_kernels();
  if (!wide.update_rows) GTEST_SKIP() << "no wide registers on this processor";
  constexpr int ROWS = 40;
  const int16_t removed[] = {3, 17, 0, 39}, added[] = {5, 38, 11, 2, 30, 21};
  for (int h1 : WIDTHS) {
    SCOPED_TRACE(h1);
    const std::vector<float> w1 = random_floats(size_t(ROWS * h1), uint32_t(h1));
    std::vector<float> a = random_floats(size_t(h1), uint32_t(h1) + 1), b = a;
    generic.update_rows(a.data(), w1.data(), h1, removed, 4, added, 6);
    wide.update_rows(b.data(), w1.data(), h1, removed, 4, added, 6);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And both as plain scalar arithmetic in the same order.
    std::vector<float> ref = random_floats(size_t(h1), uint32_t(h1) + 1);
    for (int16_t r : removed)
      for (int j = 0; j < h1; j++) ref[size_t(j)] -= w1[size_t(r * h1 + j)];
    for (int16_t r : added)
      for (int j = 0; j < h1; j++) ref[size_t(j)] += w1[size_t(r * h1 + j)];
    EXPECT_EQ(std::memcmp(a.data(), ref.data(), a.size() * sizeof(float)), 0);
  }
}

TEST(NnWidth, WideSecondLayerAddsAsTheGenericOneAtEveryWidth) {
  const NnKernels generic = nn_generic_kernels(), wide = nn_wide_kernels();
  if (!wide.second_layer) GTEST_SKIP() << "no wide registers on this processor";
  for (int h1 : WIDTHS) {
    for (int h2 : {4, 8, 12, 32, 36}) {
      SCOPED_TRACE(testing::Message() << h1 << "x" << h2);
      LoadedNetworks nets({net_header(896, 42, h1, h2, 1)}, uint32_t(h1 + h2));
      const Network* net = &test_networks()->nets[0];
      const std::vector<float> a1 = random_floats(size_t(h1), uint32_t(h1));
      std::vector<float> x(static_cast<size_t>(h2)), y(static_cast<size_t>(h2));
      generic.second_layer(a1.data(), h1, net->w2_blocked, h2, net->bias2, x.data());
      wide.second_layer(a1.data(), h1, net->w2_blocked, h2, net->bias2, y.data());
      EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    }
  }
}

// A block that evaluated with a narrow network takes a wider one loaded
// later, and a narrower one after that, without a stale sum.
TEST(NnWidth, ThreadBuffersFollowTheNetworkLoaded) {
  TestBlock b;
  const NnThreadState& st = b.td->eval.nn;
  const int shapes[] = {16, 512, 64, 1024};
  for (int h1 : shapes) {
    SCOPED_TRACE(h1);
    LoadedNetworks nets({net_header(896, 42, h1, 32, 2)}, uint32_t(h1));
    for (const char* fen : EVAL_TEST_FENS) {
      ASSERT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
      b.td->ply = 1;
      EXPECT_EQ(evaluate_nn(b.td, 0), nn_static_score(test_networks(), b.pos())) << fen;
    }
    EXPECT_GE(st.hidden1_room, h1);
    EXPECT_NE(st.slots[0].sums, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(st.slots[1].sums) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(st.a1) % 32, 0u);
  }
  // The buffers only grow: the widest network loaded set their room.
  EXPECT_EQ(st.hidden1_room, 1024);
}

// A header that claims more weights than the file holds is refused before
// any memory is asked for: a hostile file cannot make the engine allocate.
TEST(NnWidth, HeaderClaimingMoreThanTheFileAllocatesNothing) {
  static int allocations;
  allocations = 0;
  NnAllocFn saved = test_networks()->alloc;
  test_networks()->alloc = [](size_t bytes) -> void* {
    allocations++;
    return std::aligned_alloc(32, (bytes + 31) / 32 * 32);
  };
  const std::vector<uint8_t> good = network_file_bytes({net_header(896, 42, 8, 4, 1)}, 5);
  struct Case {
    uint16_t hidden1;
    size_t keep;  // bytes of the file kept
    NnLoadStatus status;
  } cases[] = {
      {1024, good.size(), NN_LOAD_REJECTED},    // widest allowed, far more weights than the file has
      {0xFFFC, good.size(), NN_LOAD_REJECTED},  // beyond the limit
      {8, good.size() - 4, NN_LOAD_REJECTED},   // one weight short
      {8, good.size(), NN_LOAD_OK},             // the file as written: one allocation
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden1);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + long(c.keep));
    bytes[8] = uint8_t(c.hidden1);
    bytes[9] = uint8_t(c.hidden1 >> 8);
    char message[NN_MESSAGE_LIMIT];
    EXPECT_EQ(load_network_bytes(test_networks(), bytes.data(), bytes.size(), "bytes", message, sizeof message),
              c.status)
        << message;
    if (c.status == NN_LOAD_OK) expected++;
    EXPECT_EQ(allocations, expected) << message;
  }
  test_networks()->alloc = saved;
  unload_networks(test_networks());
}

// The bound on the forward pass's sums: a network with every weight scaled
// up a million times still loads and scores every position within the curve's
// range; a thousand times more and some sum could leave the float range.
TEST(NnWidth, WeightsAreRefusedOnlyWhenASumCouldOverflow) {
  const NetHeader h = net_header(896, 42, 256, 32, 2);
  const std::vector<uint8_t> good = network_file_bytes({h}, 3);
  const int64_t count = nn_layout(&h).count;
  struct Case {
    float scale;
    NnLoadStatus status;
  } cases[] = {{1.0f, NN_LOAD_OK}, {1e6f, NN_LOAD_OK}, {1e9f, NN_LOAD_REJECTED}, {-1e9f, NN_LOAD_REJECTED}};
  TestBlock b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    std::vector<uint8_t> bytes = good;
    for (int64_t i = 0; i < count; i++) {
      float w;
      std::memcpy(&w, bytes.data() + NN_HEADER_BYTES + 4 * i, 4);
      w *= c.scale;
      std::memcpy(bytes.data() + NN_HEADER_BYTES + 4 * i, &w, 4);
    }
    char message[NN_MESSAGE_LIMIT];
    ASSERT_EQ(load_network_bytes(test_networks(), bytes.data(), bytes.size(), "bytes", message, sizeof message),
              c.status)
        << message;
    if (c.status != NN_LOAD_OK) {
      EXPECT_STREQ(message, "network 1: weights so large that evaluations could overflow");
      continue;
    }
    for (const char* fen : EVAL_TEST_FENS) {
      ASSERT_EQ(set_from_fen(b.pos(), fen), 0) << fen;
      b.td->ply = 1;
      const int v = evaluate_nn(b.td, 0);
      EXPECT_LE(std::abs(v), 1266) << fen;
      EXPECT_EQ(v, nn_static_score(test_networks(), b.pos())) << fen;
    }
  }
  unload_networks(test_networks());
}

}  // namespace

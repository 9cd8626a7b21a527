// Network file layout, header limits and the writer's byte format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "eval/nn_format.h"

namespace {

// Base header that the tests alter before use. Its 896 + 42 = 938 inputs and 8x4x2 shape pass the
// header check as they stand, and h{} leaves the reserved and ignored fields at zero until a test
// sets them.
NetHeader small_header() {
  NetHeader h{};
  h.net_count = 1;
  h.piece_inputs = 896;
  h.extra_inputs = 42;
  h.hidden1 = 8;
  h.hidden2 = 4;
  h.outputs = 2;
  return h;
}

// Offsets count floats, not bytes, from the start of one network's weights. For this header w2
// starts at 7504, w3 at 7536, the unused outputs at 7544 and the final block of 8 at 7546, so the
// count is 7554.
TEST(NnFormat, LayoutPlacesEachBlock) {
  NetHeader h = small_header();
  NetLayout l = nn_layout(&h);
  EXPECT_EQ(l.inputs, 938);
  EXPECT_EQ(l.w2, 938 * 8);
  EXPECT_EQ(l.w3, 938 * 8 + 4 * 8);
  EXPECT_EQ(l.unused_outputs, l.w3 + 2 * 4);
  EXPECT_EQ(l.finals, l.unused_outputs + 2);
  EXPECT_EQ(l.count, (938 * 8) + (8 * 4) + (4 * 2) + 2 + 8);
}

// Each case starts from the small header and changes as little as it needs, so a wrong verdict
// points at one limit. The second flag has the header checked as a follower of the 32x16x2 header
// instead of on its own. Values sit at the edges where possible: 1792 + 208 inputs make exactly
// 2000 and pass, while 209 extra inputs make 2001 and fail.
TEST(NnFormat, HeaderLimits) {
  NetHeader first = small_header();
  first.hidden1 = 32;
  first.hidden2 = 16;
  struct Case {
    const char* what;
    void (*change)(NetHeader*);
    bool second;
    bool ok;
  } cases[] = {
      {"as written", [](NetHeader*) {}, false, true},
      {"split-wing blocks", [](NetHeader* h) { h->piece_inputs = 1792; }, false, true},
      {"largest allowed", [](NetHeader* h) { h->piece_inputs = 1792, h->extra_inputs = 208, h->hidden1 = 1024; },
       false, true},
      {"net_count 0 counts as one", [](NetHeader* h) { h->net_count = 0; }, false, true},
      {"piece inputs 900", [](NetHeader* h) { h->piece_inputs = 900; }, false, false},
      {"piece inputs 0", [](NetHeader* h) { h->piece_inputs = 0; }, false, false},
      {"extra inputs 41", [](NetHeader* h) { h->extra_inputs = 41; }, false, false},
      {"over 2000 inputs", [](NetHeader* h) { h->piece_inputs = 1792, h->extra_inputs = 209; }, false, false},
      {"H1 72", [](NetHeader* h) { h->hidden1 = 72; }, false, true},
      {"H1 1028", [](NetHeader* h) { h->hidden1 = 1028; }, false, false},
      {"H1 65532", [](NetHeader* h) { h->hidden1 = 65532; }, false, false},
      {"H1 6", [](NetHeader* h) { h->hidden1 = 6; }, false, false},
      {"H1 0", [](NetHeader* h) { h->hidden1 = 0; }, false, false},
      {"H2 10", [](NetHeader* h) { h->hidden2 = 10; }, false, false},
      {"H2 0", [](NetHeader* h) { h->hidden2 = 0; }, false, false},
      {"H2 256", [](NetHeader* h) { h->hidden2 = 256; }, false, true},
      {"H2 260", [](NetHeader* h) { h->hidden2 = 260; }, false, false},
      {"outputs 0", [](NetHeader* h) { h->outputs = 0; }, false, false},
      {"outputs 3", [](NetHeader* h) { h->outputs = 3; }, false, false},
      {"three networks", [](NetHeader* h) { h->net_count = 3; }, false, false},
      {"equal second", [](NetHeader* h) { h->hidden1 = 32, h->hidden2 = 16; }, true, true},
      {"second with wider H1", [](NetHeader* h) { h->hidden1 = 36; }, true, false},
      {"second with wider H2", [](NetHeader* h) { h->hidden2 = 20; }, true, false},
  };
  for (const Case& c : cases) {
    NetHeader h = small_header();
    c.change(&h);
    // The check returns null for a usable header and otherwise a text with the reason, which is
    // printed when the verdict differs from the table.
    const char* problem = nn_header_problem(&h, c.second ? &first : nullptr);
    EXPECT_EQ(problem == nullptr, c.ok) << c.what << ": " << (problem ? problem : "accepted");
  }
  // A one-output first network cannot be followed by a two-output one.
  first.outputs = 1;
  // Its H1 of 8 and H2 of 4 are below the first network's 32 and 16, so the output count is the
  // only thing left to refuse.
  NetHeader two = small_header();
  two.hidden1 = 8;
  EXPECT_NE(nn_header_problem(&two, &first), nullptr);
}

TEST(NnFormat, WriterProducesLittleEndianHeaderAndWeights) {
  NetHeader h = small_header();
  h.reserved = 0x1234;
  h.ignored = 0xA1B2C3D4u;
  // The writer gets only a pointer for each network, so the array must hold the full count that
  // the layout gives for that header, here 7554 floats.
  std::vector<float> w(size_t(nn_layout(&h).count));
  // Steps of one half from -3.0 are exact in a float, so the bytes of the first weight are known
  // in advance.
  for (size_t i = 0; i < w.size(); i++) w[i] = float(i) * 0.5f - 3.0f;
  std::string path = ::testing::TempDir() + "nn_format_writer.bin";
  const float* nets[1] = {w.data()};
  ASSERT_TRUE(nn_write_file(path.c_str(), &h, nets, 1));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // One byte more than the file should hold: if the writer appended anything, fread would return a
  // larger count and the size check below would fail.
  std::vector<uint8_t> bytes(NN_HEADER_BYTES + 4 * w.size() + 1);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(got, NN_HEADER_BYTES + 4 * w.size());
  // Low byte first in each field: 0x80, 3 is 0x0380 = 896, and the last four bytes are the 32-bit
  // ignored field. Both spare fields were given values above so that their place in the file shows
  // too.
  const uint8_t expected_header[NN_HEADER_BYTES] = {0x34, 0x12, 1, 0, 0x80, 3,    42,   0,    8,
                                                    0,    4,    0, 2, 0,    0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_EQ(std::memcmp(bytes.data(), expected_header, NN_HEADER_BYTES), 0);
  // -3.0f is 0xC0400000.
  const uint8_t first_weight[4] = {0x00, 0x00, 0x40, 0xC0};
  EXPECT_EQ(std::memcmp(bytes.data() + NN_HEADER_BYTES, first_weight, 4), 0);
  NetHeader back;
  nn_decode_header(bytes.data(), &back);
  EXPECT_EQ(back.reserved, 0x1234);
  EXPECT_EQ(back.piece_inputs, 896);
  EXPECT_EQ(back.ignored, 0xA1B2C3D4u);
}

TEST(NnFormat, WriterRefusesWhatTheLoaderRefuses) {
  NetHeader h[2] = {small_header(), small_header()};
  // 12 is an allowed H1 by itself, so only the comparison with the first network's 8 can make the
  // writer refuse.
  h[1].hidden1 = 12;  // wider than the first
  std::vector<float> w0(size_t(nn_layout(&h[0]).count)), w1(size_t(nn_layout(&h[1]).count));
  const float* nets[2] = {w0.data(), w1.data()};
  std::string path = ::testing::TempDir() + "nn_format_refused.bin";
  // A file left by an earlier run would make the check that nothing was written fail.
  std::remove(path.c_str());
  EXPECT_FALSE(nn_write_file(path.c_str(), h, nets, 2));
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  // The arrays hold two entries, so a count of 3 has to be refused before a third header or weight
  // pointer is read.
  EXPECT_FALSE(nn_write_file(path.c_str(), h, nets, 3));
}

}  // namespace

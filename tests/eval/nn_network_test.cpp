// Loading network files: the layout in memory, and every way a file can be
// unusable (each rejected, with the earlier networks kept).
#include <cmath>
#include <cstring>
#include <limits>
#include "eval/nn_network.h"
#include "nn_test_support.h"

namespace {

struct LoadResult {
  NnLoadStatus status;
  std::string message;
};

// Loads into the shared set from test_networks(), so the result of one call is still there for the
// next call, and tests that need an empty set unload it first. The message starts empty, so text
// in the result came from the loader.
LoadResult load_bytes(const std::vector<uint8_t>& bytes) {
  char message[NN_MESSAGE_LIMIT] = "";
  NnLoadStatus s = load_network_bytes(test_networks(), bytes.data(), bytes.size(), "bytes", message, sizeof message);
  return {s, message};
}

// The offset is in bytes. Weights follow an 18-byte header and so are not aligned for float
// access, which is why the value is copied out and not read through a cast pointer.
float weight_at(const std::vector<uint8_t>& bytes, size_t offset) {
  float w;
  std::memcpy(&w, bytes.data() + offset, 4);  // the test machine is little-endian like the file
  return w;
}

TEST(NnNetwork, LoadsOneNetworkWithItsBlocksAndBiases) {
  NetHeader h = net_header(896, 42, 8, 4, 2);
  std::vector<uint8_t> bytes = network_file_bytes({h}, 5);
  ASSERT_EQ(load_bytes(bytes).status, NN_LOAD_OK);
  ASSERT_EQ(test_networks()->count, 1);
  const Network& n = test_networks()->nets[0];
  NetLayout l = nn_layout(&h);
  EXPECT_EQ(n.inputs, 938);
  EXPECT_EQ(n.count, l.count);
  // The weights must start on a 32-byte boundary in memory, although the file gives them no such
  // alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(n.weights) % 32, 0u);
  const size_t base = NN_HEADER_BYTES;
  EXPECT_EQ(n.w1[0], weight_at(bytes, base));
  // Float indexes from the layout become file offsets as header bytes + 4 * index. With w2 at
  // 7504, w2[3] is float 7507 and lies at byte 18 + 30028 = 30046.
  EXPECT_EQ(n.w2[3], weight_at(bytes, base + 4 * size_t(l.w2 + 3)));
  EXPECT_EQ(n.w3[5], weight_at(bytes, base + 4 * size_t(l.w3 + 5)));
  EXPECT_EQ(n.bias1, weight_at(bytes, base + 4 * size_t(l.finals + 1)));
  EXPECT_EQ(n.bias2, weight_at(bytes, base + 4 * size_t(l.finals + 2)));
  EXPECT_STREQ(test_networks()->source, "bytes");
  char text[100];
  describe_networks(test_networks(), text, sizeof text);
  EXPECT_STREQ(text, "896+42 inputs, 8x4x2");
  unload_networks(test_networks());
  EXPECT_EQ(test_networks()->count, 0);
}

TEST(NnNetwork, CountOfTheLastHeaderDecidesWhetherAnotherFollows) {
  // The second network has more inputs than the first (1840 against 938) and is still accepted:
  // the limits for a second network concern H1, H2 and the outputs.
  NetHeader first = net_header(896, 42, 8, 8, 2), second = net_header(1792, 48, 4, 4, 1);
  std::vector<uint8_t> bytes = network_file_bytes({first, second}, 7);
  // First header says two, the second says one: exactly two networks.
  bytes[NN_HEADER_BYTES + 4 * size_t(nn_layout(&first).count) + 2] = 1;
  ASSERT_EQ(load_bytes(bytes).status, NN_LOAD_OK);
  EXPECT_EQ(test_networks()->count, 2);
  EXPECT_EQ(test_networks()->nets[1].piece_inputs, 1792);
  // Two networks loaded from one file must still have different ids.
  EXPECT_NE(test_networks()->nets[0].id, test_networks()->nets[1].id);
  // net_count 0 counts as one network.
  std::vector<uint8_t> single = network_file_bytes({net_header(896, 42, 4, 4, 1)}, 8);
  // Byte 2 is the low byte of net_count. The high byte is already 0 for a count of one, so this
  // makes the whole field 0.
  single[2] = 0;
  ASSERT_EQ(load_bytes(single).status, NN_LOAD_OK);
  EXPECT_EQ(test_networks()->count, 1);
  unload_networks(test_networks());
}

// Each field of the header pushed out of range in the raw bytes.
TEST(NnNetwork, HostileHeadersAreRejectedAndTheEarlierNetworkStays) {
  LoadedNetworks kept({net_header(896, 42, 8, 4, 1)}, 3);
  // The good file below has the same shape as the network kept here, so the shape could not show a
  // replacement; the id can.
  const uint32_t kept_id = test_networks()->nets[0].id;
  const std::vector<uint8_t> good = network_file_bytes({net_header(896, 42, 8, 4, 1)}, 4);
  struct Field {
    int offset;
    uint16_t value;
  } fields[] = {
      {2, 3},  {2, 0xFFFF},                              // three or more networks
      {4, 0},  {4, 895},    {4, 2000},    {4, 0xFFFF},   // piece inputs
      {6, 0},  {6, 41},     {6, 1105},    {6, 0xFFFF},   // extra inputs (896 + 1105 > 2000)
      {8, 0},  {8, 6},      {8, 1028},    {8, 0xFFFC},   // H1
      {10, 0}, {10, 2},     {10, 260},    {10, 0xFFFF},  // H2
      {12, 0}, {12, 3},     {12, 0xFFFF},                // outputs
  };
  // Every round patches a fresh copy, low byte first: 895 is 0x037F, so 0x7F goes to the offset
  // and 0x03 after it. After each rejection the count and the id show that the set was left as it
  // was.
  for (const Field& f : fields) {
    std::vector<uint8_t> bytes = good;
    bytes[size_t(f.offset)] = uint8_t(f.value);
    bytes[size_t(f.offset) + 1] = uint8_t(f.value >> 8);
    LoadResult r = load_bytes(bytes);
    EXPECT_EQ(r.status, NN_LOAD_REJECTED) << "offset " << f.offset << " value " << f.value;
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(test_networks()->count, 1);
    EXPECT_EQ(test_networks()->nets[0].id, kept_id);
  }
  // The reserved and ignored fields do not matter.
  std::vector<uint8_t> bytes = good;
  for (int i : {0, 1, 14, 15, 16, 17}) bytes[size_t(i)] = 0xAB;
  EXPECT_EQ(load_bytes(bytes).status, NN_LOAD_OK);
}

// Each pair exceeds the first network in just one respect: H1 12 over 8, H2 12 over 8, or two
// outputs over one. The set is emptied first, so a count of 0 at the end proves that the valid
// first network of a rejected file is not kept either.
TEST(NnNetwork, SecondNetworkLargerThanTheFirstIsRejected) {
  unload_networks(test_networks());
  struct Pair {
    NetHeader first, second;
  } pairs[] = {
      {net_header(896, 42, 8, 8, 2), net_header(896, 42, 12, 8, 2)},
      {net_header(896, 42, 8, 8, 2), net_header(896, 42, 8, 12, 2)},
      {net_header(896, 42, 8, 8, 1), net_header(896, 42, 8, 8, 2)},
  };
  for (const Pair& p : pairs) {
    // The writer refuses such files, so build the bytes from two single files.
    std::vector<uint8_t> a = network_file_bytes({p.first}, 1), b = network_file_bytes({p.second}, 2);
    // The first header has to announce two networks, or the loader would not go on to the header
    // of the second.
    a[2] = 2;
    a.insert(a.end(), b.begin(), b.end());
    LoadResult r = load_bytes(a);
    EXPECT_EQ(r.status, NN_LOAD_REJECTED);
    // The text is checked as well as the status, because a file rejected for its length would give
    // the same status.
    EXPECT_NE(r.message.find("second network larger"), std::string::npos) << r.message;
    EXPECT_EQ(test_networks()->count, 0);
  }
}

TEST(NnNetwork, FileCutAnywhereIsRejected) {
  NetHeader first = net_header(896, 42, 4, 4, 2), second = net_header(896, 42, 4, 4, 1);
  const std::vector<uint8_t> full = network_file_bytes({first, second}, 9);
  ASSERT_EQ(load_bytes(full).status, NN_LOAD_OK);
  const uint32_t kept_id = test_networks()->nets[0].id;
  // Tries every length from 0 to one byte short. This includes the cut at byte 15162, where the
  // first network (18 + 4 * 3786 bytes) is complete but its header still promises a second.
  for (size_t cut = 0; cut < full.size(); cut++) {
    std::vector<uint8_t> part(full.begin(), full.begin() + long(cut));
    LoadResult r = load_bytes(part);
    ASSERT_EQ(r.status, NN_LOAD_REJECTED) << "cut at " << cut;
    ASSERT_EQ(test_networks()->nets[0].id, kept_id);
  }
  unload_networks(test_networks());
}

TEST(NnNetwork, FilesFromDiskMissingEmptyOrShort) {
  std::string dir = ::testing::TempDir();
  char message[NN_MESSAGE_LIMIT];
  // A file that is not there has a status of its own, so a caller can tell it from a file that
  // exists but is unusable, such as the empty one below.
  EXPECT_EQ(load_network(test_networks(), (dir + "no_such_network.bin").c_str(), message, sizeof message),
            NN_LOAD_NO_FILE);
  std::string empty = dir + "nn_empty.bin";
  write_bytes(empty, {});
  EXPECT_EQ(load_network(test_networks(), empty.c_str(), message, sizeof message), NN_LOAD_REJECTED);
  EXPECT_NE(std::string(message).find("empty"), std::string::npos) << message;
  std::vector<uint8_t> bytes = network_file_bytes({net_header(896, 42, 4, 4, 1)}, 10);
  std::string good = dir + "nn_good.bin";
  write_bytes(good, bytes);
  EXPECT_EQ(load_network(test_networks(), good.c_str(), message, sizeof message), NN_LOAD_OK);
  EXPECT_STREQ(test_networks()->source, good.c_str());
  // A single missing byte is enough for rejection. The source must then still name the good file,
  // since a failed load leaves the earlier set in place.
  bytes.pop_back();
  std::string shorter = dir + "nn_short.bin";
  write_bytes(shorter, bytes);
  EXPECT_EQ(load_network(test_networks(), shorter.c_str(), message, sizeof message), NN_LOAD_REJECTED);
  EXPECT_STREQ(test_networks()->source, good.c_str());
  unload_networks(test_networks());
  for (const std::string& p : {empty, good, shorter}) std::remove(p.c_str());
}

TEST(NnNetwork, WeightsThatAreNotNumbersAreRejected) {
  unload_networks(test_networks());
  NetHeader h = net_header(896, 42, 4, 4, 1);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    std::vector<uint8_t> bytes = network_file_bytes({h}, 11);
    // Overwrites the third float from the end, which is finals + 5 in the last block of 8. That is
    // neither bias1 (finals + 1) nor bias2 (finals + 2), so the check has to reach beyond the
    // values the first test reads.
    std::memcpy(bytes.data() + bytes.size() - 4 * 3, &bad, 4);
    EXPECT_EQ(load_bytes(bytes).status, NN_LOAD_REJECTED);
    EXPECT_EQ(test_networks()->count, 0);
  }
}

TEST(NnNetwork, OutOfMemoryKeepsTheEarlierNetwork) {
  LoadedNetworks kept({net_header(896, 42, 8, 4, 1)}, 12);
  const uint32_t kept_id = test_networks()->nets[0].id;
  // The allocator belongs to the shared set, so it is put back straight after the load and before
  // any check; otherwise later loads in this process would fail too.
  NnAllocFn saved = test_networks()->alloc;
  test_networks()->alloc = [](size_t) -> void* { return nullptr; };
  // The file itself is valid, which leaves the failed allocation as the only cause, and the status
  // must say so instead of reporting a rejected file.
  LoadResult r = load_bytes(network_file_bytes({net_header(896, 42, 4, 4, 1)}, 13));
  test_networks()->alloc = saved;
  EXPECT_EQ(r.status, NN_LOAD_NO_MEMORY);
  EXPECT_EQ(test_networks()->nets[0].id, kept_id);
}

}  // namespace

// Damaged copies of the shipped network through the binary: each refused with
// its reason at start-up and through NN_File, the network in use kept and
// still named by "uci"; and wide networks loaded and searched with.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine_process.h"
#include "eval/nn_embedded.h"
#include "eval/nn_format.h"
#include "eval/nn_test_support.h"
#include "temp_dir.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> text_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> shipped() {
  EmbeddedNetwork e = nn_embedded_network();
  return std::vector<uint8_t>(e.data, e.data + e.size);
}

void put_float(std::vector<uint8_t>* bytes, size_t index, float w) {
  std::memcpy(bytes->data() + NN_HEADER_BYTES + 4 * index, &w, 4);  // little-endian like the file
}

struct Damage {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reason;
};

std::vector<Damage> damaged_copies() {
  const std::vector<uint8_t> good = shipped();
  NetHeader h;
  nn_decode_header(good.data(), &h);
  const NetLayout l = nn_layout(&h);
  std::vector<Damage> out;

  std::vector<uint8_t> narrow = good;  // H1 4: the header describes a small part of the file
  narrow[8] = 4;
  narrow[9] = 0;
  out.push_back({"narrow.bin", narrow, "the file is longer than its headers describe"});

  std::vector<uint8_t> text = good;
  const std::string words = "these bytes are a note someone pasted after the weights\n";
  while (text.size() < good.size() + 7000) text.insert(text.end(), words.begin(), words.end());
  out.push_back({"text.bin", text, "the file is longer than its headers describe"});

  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  out.push_back({"cut.bin", cut, "the file ends inside the weights"});

  std::vector<uint8_t> huge = good;  // each weight finite, their sums not
  for (int64_t i = 0; i < l.count; i += 97) put_float(&huge, size_t(i), 3e38f);
  out.push_back({"huge.bin", huge, "weights so large that evaluations could overflow"});

  std::vector<uint8_t> scaled = good;  // every weight a million million times larger
  for (int64_t i = 0; i < l.count; i++) {
    float w;
    std::memcpy(&w, scaled.data() + NN_HEADER_BYTES + 4 * i, 4);
    put_float(&scaled, size_t(i), w * 1e12f);
  }
  out.push_back({"scaled.bin", scaled, "weights so large that evaluations could overflow"});

  std::vector<uint8_t> hostile = good;  // H1 65532
  hostile[8] = 0xFC;
  hostile[9] = 0xFF;
  out.push_back({"hostile.bin", hostile, "first layer size must be a multiple of 4 from 4 to 1024"});

  std::vector<uint8_t> widest = std::vector<uint8_t>(good.begin(), good.begin() + 4096);  // H1 1024, 4 KB of weights
  widest[8] = 0x00;
  widest[9] = 0x04;
  out.push_back({"widest.bin", widest, "the file ends inside the weights"});
  return out;
}

TEST(NetworkFiles, DamagedCopiesOfTheShippedNetworkEndStartUp) {
  if (!nn_embedded_network().data) GTEST_SKIP() << "built without a network";
  for (const Damage& d : damaged_copies()) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "/" + d.name, d.bytes);
    write_bytes(dir + "/net.cfg", text_bytes("NN_file = " + std::string(d.name) + "\n"));
    EngineRun run = run_engine({"-cfg", "net.cfg"}, "quit\n", dir);
    EXPECT_EQ(run.exit_code, 1) << d.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "network file " + std::string(d.name) + " rejected: ")) << d.name << "\n"
                                                                                             << run.output;
    EXPECT_TRUE(contains(run.output, d.reason)) << d.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "error loading NN\n")) << d.name;
    EXPECT_FALSE(contains(run.output, "loaded NN")) << d.name;
  }
}

TEST(NetworkFiles, ADamagedCopyThroughNnFileKeepsTheNetworkAndItsName) {
  if (!nn_embedded_network().data) GTEST_SKIP() << "built without a network";
  std::string dir = make_temp_dir();
  std::string input = "uci\n";
  std::vector<Damage> copies = damaged_copies();
  for (const Damage& d : copies) {
    write_bytes(dir + "/" + d.name, d.bytes);
    input += "setoption name NN_File value " + std::string(d.name) + "\nuci\n";
  }
  // The engine still plays with the network it kept.
  input += "position startpos\ngo depth 4\n";
  EnginePipe engine({}, EngineStart{dir});
  engine.send_and_close(input);
  std::string out;
  ASSERT_TRUE(engine.read_rest(&out, 60000)) << out;
  for (const Damage& d : copies) {
    EXPECT_TRUE(
        contains(out, "info string NN_path set to '" + std::string(d.name) + "'\ninfo string network not loaded: "))
        << d.name << "\n"
        << out;
    EXPECT_TRUE(contains(out, d.reason)) << d.name;
    EXPECT_FALSE(contains(out, "option name NN_File type string default " + std::string(d.name))) << d.name;
  }
  EXPECT_FALSE(contains(out, " loaded\n")) << out;
  // Every "uci" after a refusal still offers and names the network in use.
  const std::vector<std::string> lines = split_lines(out);
  int offered = 0, named = 0;
  for (const std::string& line : lines) {
    if (line == "option name NN_File type string default nn.bin") offered++;
    if (line.rfind("info string evaluation: network built-in nn.bin (1792+42 inputs, 64x32x2)", 0) == 0) named++;
  }
  EXPECT_EQ(offered, int(copies.size()) + 1) << out;
  EXPECT_EQ(named, int(copies.size()) + 1) << out;
  EXPECT_TRUE(contains(out, "bestmove ")) << out;
}

// An exact copy loads: the checks refuse damage, not the shipped network.
TEST(NetworkFiles, AnExactCopyLoads) {
  if (!nn_embedded_network().data) GTEST_SKIP() << "built without a network";
  std::string dir = make_temp_dir();
  write_bytes(dir + "/copy.bin", shipped());
  EngineRun run = run_engine({}, "setoption name NN_File value copy.bin\nuci\nquit\n", dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "info string network copy.bin (1792+42 inputs, 64x32x2) loaded")) << run.output;
  EXPECT_TRUE(contains(run.output, "option name NN_File type string default copy.bin")) << run.output;
}

// Networks wider than the 64 units of the shipped one, searched by four
// threads (the test that ThreadSanitizer runs over the wide buffers).
TEST(NetworkFiles, WideNetworksLoadAndSearchWithFourThreads) {
  for (int h1 : {128, 512}) {
    SCOPED_TRACE(h1);
    std::string dir = make_temp_dir();
    write_bytes(dir + "/wide.bin", network_file_bytes({net_header(1792, 42, h1, 32, 2)}, uint32_t(h1)));
    EnginePipe engine({}, EngineStart{dir});
    engine.send("setoption name Threads value 4");
    engine.send("setoption name NN_File value wide.bin");
    engine.send("uci");
    const std::string shape = "(1792+42 inputs, " + std::to_string(h1) + "x32x2)";
    std::string line;
    ASSERT_TRUE(engine.wait_for("info string evaluation: network", 20000, &line));
    EXPECT_EQ(line, "info string evaluation: network wide.bin " + shape);
    // The middlegame stays shallow: a random wide network's trees are big,
    // and ThreadSanitizer on a busy machine is slow.
    struct Search {
      const char* commands;
      const char* deepest;
    };
    for (const Search& search :
         {Search{"position startpos moves e2e4 c7c5 g1f3\ngo depth 6", "info depth 6 "},
          Search{"position fen 8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1\ngo depth 10", "info depth 8 "}}) {
      engine.send(search.commands);
      std::vector<std::string> seen;
      EXPECT_TRUE(engine.wait_for("bestmove ", 60000, &line, &seen)) << search.commands;
      bool deepest = false;
      for (const std::string& l : seen) deepest = deepest || l.rfind(search.deepest, 0) == 0;
      EXPECT_TRUE(deepest) << search.commands;
    }
    EXPECT_EQ(engine.quit(), 0);
  }
}

}  // namespace

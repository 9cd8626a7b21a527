// The network through the engine's front door: start-up, the built-in
// network, NN_file and Use_NN_eval, "uci", console "ev" and searching.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include "engine_process.h"
#include "eval/nn_embedded.h"
#include "eval/nn_test_support.h"
#include "temp_dir.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A work folder holding the given files.
std::string folder_with(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  std::string dir = make_temp_dir();
  for (const auto& f : files) write_bytes(dir + "/" + f.first, f.second);
  return dir;
}

// A valid network with a small first layer. The header numbers come back in the engine's own
// description, "(896+42 inputs, 16x8x2)", which the tests search for.
std::vector<uint8_t> small_net(uint32_t seed = 1) {
  return network_file_bytes({net_header(896, 42, 16, 8, 2)}, seed);
}

std::vector<uint8_t> text_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(NetworkStartup, LoadsTheFileAndSaysWhichNetworkIsInUse) {
  std::string dir = folder_with({{"nn.bin", small_net()}});
  EngineRun run = run_engine({}, "uci\nquit\n", dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The text spans several lines on purpose: it fixes their order and shows that nothing is
  // printed between the network's description, "loaded NN" and the first info string.
  EXPECT_TRUE(contains(run.output, "network nn.bin (896+42 inputs, 16x8x2)\nloaded NN\ninfo string")) << run.output;
  EXPECT_TRUE(contains(run.output, "info string evaluation: network nn.bin (896+42 inputs, 16x8x2)\nuciok"))
      << run.output;
  EXPECT_TRUE(contains(run.output, "option name Use_NN_eval type check default true")) << run.output;
}

// Each case names its network in a config file and expects the start to end with code 1. The last
// case matters most: a damaged nn.bin must stop the engine, although an absent nn.bin may be
// replaced by the built-in network.
TEST(NetworkStartup, AnUnusableFileEndsStartUp) {
  std::vector<uint8_t> cut = small_net();
  // Half the file still holds the whole header, so the header is accepted and the loader fails
  // only when the weights run out.
  cut.resize(cut.size() / 2);
  std::vector<uint8_t> wide = small_net();
  // The low byte comes first: 0xFC + 256 * 0xFF = 252 + 65280 = 65532. That is a multiple of 4, so
  // the value breaks only the upper limit.
  wide[8] = 0xFC;  // H1 65532: far beyond the limit
  wide[9] = 0xFF;
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
    const char* reason;  // empty: no such file
  } cases[] = {
      {"missing", "missing.bin", {}, ""},
      {"empty", "empty.bin", {}, "the file is empty"},
      {"cut short", "cut.bin", cut, "the file ends inside the weights"},
      {"header out of range", "wide.bin", wide, "first layer size"},
      {"a folder", "folder.bin", {}, "is not an ordinary file"},
      {"broken default file", "nn.bin", cut, "the file ends inside the weights"},
  };
  for (const Case& c : cases) {
    std::string dir = make_temp_dir();
    // Opening a folder is a different failure from a missing name, so this case creates a real
    // directory instead of writing bytes.
    if (c.name == "folder.bin") mkdir((dir + "/folder.bin").c_str(), 0700);
    else if (c.reason[0]) write_bytes(dir + "/" + c.name, c.bytes);
    write_bytes(dir + "/net.cfg", text_bytes("NN_file = " + c.name + "\n"));
    EngineRun run = run_engine({"-cfg", "net.cfg"}, "quit\n", dir);
    EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "error loading NN\n")) << c.what << "\n" << run.output;
    // The missing file has no reason text and is not held to the "rejected" line. Its exit code,
    // the error line and the absence of "loaded NN" are what it proves.
    if (c.reason[0]) {
      EXPECT_TRUE(contains(run.output, "network file " + c.name + " rejected: ")) << c.what << "\n" << run.output;
    }
    EXPECT_TRUE(contains(run.output, c.reason)) << c.what << "\n" << run.output;
    EXPECT_FALSE(contains(run.output, "loaded NN")) << c.what;
  }
}

TEST(NetworkStartup, DefaultNameWithoutAFileUsesTheBuiltInNetwork) {
  EngineRun run = run_engine({}, "uci\nquit\n", make_temp_dir());
  // The outcome depends on the build: with a network compiled in the engine starts on it, and
  // without one the same start must fail.
  if (nn_embedded_network().data) {
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "network built-in nn.bin (")) << run.output;
    EXPECT_TRUE(contains(run.output, "loaded NN\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "info string evaluation: network built-in nn.bin")) << run.output;
  } else {
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "error loading NN\n")) << run.output;
  }
  // A short name means the hand-crafted evaluation.
  std::string dir = folder_with({{"net.cfg", text_bytes("NN_file = x\n")}});
  // No file called x exists in the folder, yet the start succeeds, because a name this short is
  // never looked up as a network.
  run = run_engine({"-cfg", "net.cfg"}, "quit\n", dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "using hand-crafted evaluation")) << run.output;
}

TEST(NetworkStartup, SettingNnFileLoadsFromDiskAndKeepsTheNetworkOnFailure) {
  // The input counts differ, 896 against 1792, so the "uci" lines below show which network is
  // really in use and not just which name was set.
  std::vector<uint8_t> other = network_file_bytes({net_header(1792, 42, 8, 4, 1)}, 2);
  std::string dir = folder_with({{"nn.bin", small_net()}, {"other.bin", other}});
  // The first "uci" comes after the failed load and must still name nn.bin; the second comes after
  // the good load and must name other.bin. The option name is spelled in two ways, and both have
  // to be recognised.
  EngineRun run = run_engine({},
                             "setoption name NN_file value missing.bin\nuci\n"
                             "setoption name NN_File value other.bin\nuci\nquit\n",
                             dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output,
                       "info string NN_path set to 'missing.bin'\n"
                       "info string network not loaded: cannot open missing.bin; network in use: nn.bin\n"))
      << run.output;
  EXPECT_TRUE(contains(run.output, "info string evaluation: network nn.bin (896+42")) << run.output;
  EXPECT_TRUE(contains(run.output, "info string network other.bin (1792+42 inputs, 8x4x1) loaded")) << run.output;
  EXPECT_TRUE(contains(run.output, "info string evaluation: network other.bin (1792+42")) << run.output;
}

TEST(NetworkStartup, UseNnEvalLoadsTheNamedNetworkOrStaysHandCrafted) {
  std::string dir = folder_with({{"nn.bin", small_net()}});
  // With -use_hce the start loads no network, so the one reported by the second "uci" can only
  // have been loaded by the option itself.
  EngineRun run = run_engine({"-use_hce"}, "uci\nsetoption name Use_NN_eval value true\nuci\nquit\n", dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "info string evaluation: hand-crafted\nuciok")) << run.output;
  EXPECT_TRUE(contains(run.output, "info string Use_NN_eval set to 1")) << run.output;
  EXPECT_TRUE(contains(run.output, "info string evaluation: network nn.bin")) << run.output;

  std::string empty = folder_with({{"net.cfg", text_bytes("NN_file = missing.bin\n")}});
  // Without -use_hce the missing file would end the start. Here the engine is already running when
  // the load fails, so it falls back to the hand-crafted evaluation and reports the option as 0,
  // not the 1 that was asked for.
  run = run_engine({"-use_hce", "-cfg", "net.cfg"}, "setoption name Use_NN_eval value true\nuci\nquit\n", empty);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output,
                       "info string no network loaded, using hand-crafted evaluation\n"
                       "info string Use_NN_eval set to 0"))
      << run.output;
  EXPECT_TRUE(contains(run.output, "option name Use_NN_eval type check default false")) << run.output;
}

TEST(NetworkStartup, ConsoleEvShowsTheNetworkScore) {
  std::string dir = folder_with({{"nn.bin", small_net()}});
  EngineRun run = run_engine({"-c"}, "e4\nev\nquit\n", dir);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "last move was 1. e2e4\nNN eval= ")) << run.output;
  run = run_engine({"-c", "-use_hce"}, "ev\nquit\n", dir);
  // This check has to stand beside the next one: "NN eval= " contains "eval= ", so the next line
  // alone would also pass on a network score.
  EXPECT_FALSE(contains(run.output, "NN eval= ")) << run.output;
  EXPECT_TRUE(contains(run.output, "eval= ")) << run.output;
}

}  // namespace

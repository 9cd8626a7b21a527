// Searches with the network on several threads, as a GUI runs them (the
// ThreadSanitizer build runs this too).
#include <gtest/gtest.h>
#include <string>
#include "engine_process.h"
#include "eval/nn_test_support.h"

namespace {

TEST(NnSearch, FourThreadsSearchWithTheNetwork) {
  std::string path = ::testing::TempDir() + "nn_search_network.bin";
  // The network file is generated for the test, so only the arrival of an answer is checked below,
  // not which move it names.
  write_bytes(path, network_file_bytes({net_header(896, 42, 16, 8, 2)}, 77));
  EnginePipe engine({"-use_hce"});
  engine.send("setoption name NN_file value " + path);
  engine.send("setoption name Use_NN_eval value true");
  engine.send("setoption name Threads value 4");
  engine.send("uci");
  std::string line;
  // The engine was started with -use_hce; without this check the searches could run on the
  // hand-crafted evaluation and still pass.
  ASSERT_TRUE(engine.wait_for("info string evaluation: network", 10000, &line));
  const char* searches[] = {
      "position startpos moves e2e4 e7e5 g1f3\ngo depth 9",
      "position fen 8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1\ngo depth 12",
      "position fen r3k2r/pPppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPpP/R3K2R w KQkq - 0 1\ngo movetime 500",
  };
  for (const char* search : searches) {
    // Each string holds two commands; send adds the newline that ends the second.
    engine.send(search);
    EXPECT_TRUE(engine.wait_for("bestmove ", 60000, &line)) << search;
  }
  EXPECT_EQ(engine.quit(), 0);
  // Removed only after the engine has quit, so the file exists for as long as it runs.
  std::remove(path.c_str());
}

}  // namespace

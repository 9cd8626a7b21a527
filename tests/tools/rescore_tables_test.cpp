// Both tuning-file kinds score a position the tables decide by its result.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"

namespace {

// Kind 1 writes the end of the principal variation, so the written side to
// move decides the sign: the side with the rook wins, the rook pair draws.
TEST(RescoreTables, KindOneScoresTableResultsFromTheWrittenSide) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/in.epd") << "8/8/8/4k3/8/8/8/KR6 w - -\n8/8/8/4k3/8/8/8/KR6 b - -\n"
                                    "4k3/7r/8/8/8/8/8/R3K3 w - -\n";
  const std::string tables = std::string(RILK_SHARED_DIR) + "/syzygy";
  for (const char* depth : {"0", "3"}) {
    EngineRun run = run_engine({"-use_hce", "-d", depth, "-tbpath", tables, "-mktune1", "in.epd"}, "", dir, 60000);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> lines = split_lines(read_text_file(dir + "/tune_new.epd"));
    ASSERT_EQ(lines.size(), 3u) << depth;
    for (size_t i = 0; i < 3; ++i) {
      const std::string& l = lines[i];
      bool white_to_move = l.find(" w - - ") != std::string::npos;
      const char* expected = i == 2 ? " sc 0;" : white_to_move ? " sc 9800;" : " sc -9800;";
      EXPECT_NE(l.find(expected), std::string::npos) << "depth " << depth << ": " << l;
    }
    if (depth[0] == '0') {  // no variation to walk: the input positions themselves
      EXPECT_EQ(lines[0], "8/8/8/4k3/8/8/8/KR6 w - - sc 9800;");
      EXPECT_EQ(lines[1], "8/8/8/4k3/8/8/8/KR6 b - - sc -9800;");
    }
  }
}

}  // namespace

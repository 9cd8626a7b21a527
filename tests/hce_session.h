// A hand-crafted-evaluation engine past its "uci" handshake, for tests that
// talk to it while it searches; it must quit cleanly at the end.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine_process.h"

struct HceSession {
  EnginePipe engine{{"-use_hce"}};
  HceSession() {
    engine.send("uci");
    EXPECT_TRUE(engine.wait_for("uciok", 10000));
  }
  ~HceSession() { EXPECT_EQ(engine.quit(), 0); }
  // Everything printed within `ms` milliseconds.
  void listen(int ms, std::vector<std::string>* seen) {
    double end = seconds_now() + ms / 1000.0;
    std::string line;
    for (double left; (left = end - seconds_now()) > 0;)
      if (engine.read_line(&line, int(left * 1000) + 1)) seen->push_back(line);
  }
  // Lines up to readyok: what arrived meanwhile.
  std::vector<std::string> sync() {
    engine.send("isready");
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.wait_for("readyok", 5000, nullptr, &seen));
    return seen;
  }
};

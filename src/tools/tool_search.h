// The one way the offline tools search a position: started in the tool state
// and waited for while the command step keeps reading input.
#pragma once
#include <cstdint>

// The limits a tool runs with. A command read during the run ("go",
// "ucinewgame") rewrites the shared limits; each search starts from these again.
struct ToolLimits {
  int8_t depth_limit;
  uint64_t node_limit;
  uint8_t level_moves;
  float level_time;
  float increment;
  float clock[2];
  int16_t moves_to_go;
};
ToolLimits tool_limits_capture();

enum ToolWait : int {
  TOOL_WAIT_SLEEP = 1,     // sleep 1 ms between polls (else only yield: tiny searches)
  TOOL_WAIT_COMMANDS = 2,  // run the command step between polls
};

// Searches the game position and waits for the search to end: by itself, by
// "stop", or by a command that ends it and resets the state ("go", "quit",
// "ucinewgame", "position"). Leaves the state Idle and the clock updated.
void run_tool_search(const ToolLimits& limits, int wait_flags);

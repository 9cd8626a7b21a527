// The one way the offline tools search a position: started in the tool state
// and waited for while the command step keeps reading input.
#pragma once
#include <cstdint>

enum ToolWait : int {
  TOOL_WAIT_SLEEP = 1,     // sleep 1 ms between polls (else only yield: tiny searches)
  TOOL_WAIT_COMMANDS = 2,  // run the command step between polls
};

// Searches the game position and waits for the search to end: by itself, by
// "stop", or by a command that ends it and resets the state ("go", "quit",
// "ucinewgame", "position"). Leaves the state Idle and the clock updated.
// Each search takes the tool's own limits whole: a command read during the
// run ("go", "ucinewgame") may have changed the limits in force.
struct GoLimits;
void run_tool_search(const GoLimits& limits, int wait_flags);

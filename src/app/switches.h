// Command-line switches: settings before the configuration file, the
// protocol, fixed search limits and the choice of an offline tool.
#pragma once

enum ToolMode : int {
  TOOL_ENGINE = 1,
  TOOL_EPD_ANALYSIS = 2,
  TOOL_SCAN_PGN1 = 3,
  TOOL_SCAN_PGN2 = 4,
  TOOL_SCAN_PGN3 = 5,
  TOOL_SCAN_PGN4 = 6,
  TOOL_BENCH = 8,
  TOOL_BENCH2 = 9,
  TOOL_PBENCH = 10,
  TOOL_MKBOOK = 11,
  TOOL_MKCONFIG = 12,
  TOOL_MKTUNE1 = 13,
  TOOL_MKTUNE2 = 14,
  TOOL_TUNE = 15,
  TOOL_TUNE2 = 16,
  TOOL_MKTRAINDATA = 17,
  // Ours: "-mktune2" searched with the evaluation in use, so that a network
  // can learn from its own search.
  TOOL_MKTUNE2_NN = 18,
};

extern int tool_mode;

// Reads every switch in order. Returns -1 to go on, or the exit code when the
// command line itself ends the process.
int read_switches(int argc, char** argv);
// Small fixed searches ("-d", "-n") need only a small table.
void size_table_for_limits();

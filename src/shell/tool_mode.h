// What the process runs: the engine, or one of the offline tools the
// command line chose. The application dispatches on it; the engine object
// keeps it.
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

// The shell's global flags.
#pragma once
#include <cstdint>

enum ProtocolMode : int16_t { PROTOCOL_CONSOLE = 0, PROTOCOL_UCI = 1 };

struct ShellState {
  uint8_t quit;
  int16_t protocol;
  float noise;
  uint8_t nn_mode;
  uint8_t numa;
  uint8_t trace_level;
  uint8_t show_eval;
  uint8_t self_play;
  uint8_t analysis;  // the search asked for is analysis ("go infinite", console "an"), not a move to play
  char input_file[150];
  char pgn_file[150];
  char output_file[150];
};

// In-process set-up for tests that drive the shell's handlers directly.
#pragma once
#include "board/attacks.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/shell_state.h"

inline void prepare_shell_globals() {
  install_reporter();
  static bool tables = false;
  if (!tables) {
    init_board_tables();
    generate_zobrist();
    tables = true;
  }
  if (!game_td) game_td = alloc_thread_data(GAME_THREAD_INDEX);
  set_from_fen(&game_td->pos, START_FEN);
  default_settings = builtin_settings();
  settings = default_settings;
  search_control.state = STATE_IDLE;
  search_control.stop = 0;
  search_control.hash_mb = settings.hash_mb;
  search_control.threads = uint8_t(settings.threads);
  shell_state.protocol = PROTOCOL_UCI;
  shell_state.noise = 0;  // search tests run quiet; the shell's notes must show
}

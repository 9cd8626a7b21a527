// In-process set-up for tests that run the search in the test's own thread.
#pragma once
#include <cstring>
#include "board/attacks.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/params.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/search_params.h"
#include "search/tt.h"
#include "shell/report.h"
#include "shell/snapshot.h"
#include "shell/settings.h"
#include "shell/shell_state.h"

inline void prepare_search_globals() {
  static bool once = false;
  SearchControl& sc = search_control;
  if (!once) {
    once = true;
    init_board_tables();
    build_kpk_table();
    generate_zobrist();
    default_settings = builtin_settings();
    settings = default_settings;
    init_eval_params();
    sc.hash_mb = 16;
    tt_alloc();
  }
  if (!game_td) game_td = alloc_thread_data(GAME_THREAD_INDEX);
  default_settings = builtin_settings();
  settings = default_settings;
  settings.params_reload = 0;
  shell_state.nn_mode = 0;
  shell_state.noise = 9999;  // no progress lines
  shell_state.protocol = PROTOCOL_UCI;
  shell_state.self_play = 0;
  sc.use_hash = 1;
  sc.hash_mb = 16;
  sc.threads = 1;
  sc.depth_limit = 66;
  sc.node_limit = 0;
  sc.level_moves = 1;
  sc.level_time = 1000;
  sc.increment = 0;
  sc.calib_nps = 1e6f;
  sc.calib_elo = 3122;
  sc.state.store(STATE_IDLE);
  sc.stop.store(0);
  install_reporter();
  search_snapshot = current_snapshot();
}

// The settings changed by a test, taken as a search set up now would take them.
inline void apply_settings() {
  search_snapshot = current_snapshot();
  set_search_params();
}

// Searches `fen` in the calling thread to `depth`; the result is in search_control.
inline void search_position(const char* fen, int depth) {
  prepare_search_globals();
  set_from_fen(&game_td->pos, fen);
  search_control.depth_limit = int8_t(depth);
  tt_clear();
  prepare_search();
  search_control.state.store(STATE_TOOL_SEARCH);
  search_in_calling_thread();
  search_control.state.store(STATE_IDLE);
  search_control.stop.store(0);
}

// In-process set-up for tests that run the search in the test's own thread.
#pragma once
#include <cstring>
#include "shell/engine.h"
#include "engine_state.h"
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

// On top of the fresh state every test starts from: no progress lines, a
// search limited by depth only, a fixed calibration.
inline void prepare_search_globals() {
  SearchControl& sc = engine.search.search_control;
  engine.shell_state.noise = NOISE_NEVER;  // no progress lines
  sc.level_moves = 1;
  sc.level_time = 1000;
  sc.calib_nps = 1e6f;
  sc.calib_elo = 3122;
  engine.search.search_snapshot = current_snapshot();
}

// The settings changed by a test, taken as a search set up now would take them.
inline void apply_settings() {
  engine.search.search_snapshot = current_snapshot();
  set_search_params(engine.search);
}

// Searches the game position in the calling thread to `depth`, from a clear
// table; the result is in engine.search.search_control.
inline void search_game_position(int depth) {
  engine.search.search_control.depth_limit = int8_t(depth);
  tt_clear(engine.search, &engine.tt);
  prepare_search();
  engine.search.search_control.state.store(STATE_TOOL_SEARCH);
  search_in_calling_thread(engine.search);
  engine.search.search_control.state.store(STATE_IDLE);
  engine.search.search_control.stop.store(0);
}

// Searches `fen` in the calling thread to `depth`; the result is in engine.search.search_control.
inline void search_position(const char* fen, int depth) {
  prepare_search_globals();
  set_from_fen(&engine.search.game_td->pos, fen);
  search_game_position(depth);
}

#include "engine_state.h"
#include <gtest/gtest.h>
#include <new>
#include "board/attacks.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/nn_network.h"
#include "eval/params.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/command_loop.h"
#include "shell/engine.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/options.h"
#include "shell/report.h"
#include "shell/requests.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/snapshot.h"
#include "app/startup.h"
#include "app/switches.h"
#include "shell/trace.h"
#include "shell/uci.h"
#include "temp_dir.h"

void init_tables_once() {
  static bool done = false;
  if (done) return;
  done = true;
  init_board_tables();
  build_kpk_table();
  generate_zobrist();
}

// The shell's part of the engine as a new engine has it, in whole values of
// its structs; set_defaults() then fills the settings and flags as start-up
// does. The trace's and the log's files close before their state goes.
static void fresh_shell_part() {
  close_trace();
  set_trace_level(0);
  close_log();
  engine.settings = Settings{};
  engine.default_settings = Settings{};
  engine.shell_state = ShellState{};
  reset_search_request();
  engine.go_base = GoBase{};
  reader_reset(&engine.input_reader);
  engine.input_eof_quits = false;
  engine.echo_commands = true;
  engine.tool_mode = TOOL_ENGINE;
}

void reset_engine_state() {
  init_tables_once();
  // A fresh search context, as the engine starts with: its threads stop and
  // its blocks go with the old one, before the networks they may point at.
  engine.search.~SearchContext();
  new (&engine.search) SearchContext();
  engine.search.tablebases = &engine.tablebases;
  engine.search.game_td = alloc_thread_data(GAME_THREAD_INDEX, &engine.search);
  install_reporter();  // lower layers hand their text to the shell, as in the engine
  fresh_shell_part();
  unload_networks(&engine.eval.networks);
  engine.eval.networks.alloc = nullptr;

  SearchControl& sc = engine.search.search_control;
  set_defaults();
  engine.shell_state.nn_mode = 0;  // "-use_hce": no network file is looked for
  sc.threads = uint8_t(engine.settings.threads);
  remember_go_base_limits();

  // The table keeps its block when the size is right; a test that freed or
  // resized it gets the small one back.
  sc.hash_mb = TEST_HASH_MB;
  if (engine.tt.entries != uint32_t(TEST_HASH_MB) * 65536) {
    testing::internal::CaptureStdout();
    tt_alloc(engine.search, &engine.tt);
    testing::internal::GetCapturedStdout();
  } else {
    tt_clear(engine.search, &engine.tt);
  }
  sc.tt_age = 0;

  engine.search.game_td->tt = &engine.tt;
  engine.search.game_td->eval_state = &engine.eval;
  engine.search.game_td->hist_len = 0;
  engine.search.game_td->last_move = 0;
  set_from_fen(&engine.search.game_td->pos, START_FEN);

  {
    ScopedTempDir empty;  // no params.txt to read: the built-in values
    init_eval_params(&engine.eval.params);
  }
  engine.settings.params_reload = 0;
  engine.search.search_snapshot = current_snapshot();
}

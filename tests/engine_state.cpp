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

// What start-up does before it reads the command line, with the test's small
// table and the hand-crafted evaluation ("-use_hce": no network file is looked for).
static void start_test_engine() {
  install_reporter();  // lower layers hand their text to the shell, as in the engine
  set_trace_level(0);  // the board's move hook is the process's, not the engine's
  ASSERT_TRUE(engine_open_game(engine));
  set_defaults();
  engine.shell_state.nn_mode = 0;
  SearchControl& sc = engine.search.search_control;
  sc.threads = uint8_t(engine.settings.threads);
  remember_go_base_limits();
  sc.hash_mb = TEST_HASH_MB;
  testing::internal::CaptureStdout();
  bool table = tt_alloc(engine.search, &engine.tt);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(table);
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  {
    ScopedTempDir empty;  // no params.txt to read: the built-in values
    init_eval_params(&engine.eval.params);
  }
  engine.settings.params_reload = 0;
  engine.search.search_snapshot = current_snapshot();
}

void reset_engine_state() {
  init_tables_once();
  close_log();  // the log is the process's output, not the engine's
  // A new engine in place of the last test's: its threads stop, its table,
  // networks, blocks and trace file go, and every field starts afresh.
  engine.~Engine();
  new (&engine) Engine();
  start_test_engine();
}

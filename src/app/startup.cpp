/*
 * Brings the process up in stages, then either runs one offline tool or stays in the supervisor
 * loop until it returns. The stages share the global engine object and depend on their order:
 * defaults come first, switches overwrite them, the table is sized from the resulting limits, and
 * the configuration file is read after that. A stage that fails returns a non-zero exit code at
 * once. Once the defaults are in place, each way out of engine_main goes through shutdown, which
 * closes the log.
 */
#include "app/startup.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "board/attacks.h"
#include "shell/display.h"
#include "board/position.h"
#include "book/book_builder.h"
#include "eval/endgame.h"
#include "eval/params.h"
#include "search/snapshot.h"
#include "search/tt.h"
#include "shell/book_build.h"
#include "shell/command_loop.h"
#include "shell/log.h"
#include "shell/network_setup.h"
#include "platform/numbers.h"
#include "shell/options.h"
#include "services/output.h"
#include "platform/platform.h"
#include "shell/report.h"
#include "shell/requests.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "app/switches.h"
#include "shell/tablebases.h"
#include "shell/uci.h"
#include "tools/bench.h"
#include "tools/epd_suite.h"
#include "tools/pgn_scan.h"
#include "tools/rescore.h"
#include "shell/engine.h"

// Writes into the shared engine object, so it has to run before read_switches; called later it
// would wipe what the command line chose. The search starts with no node or speed limit and five
// seconds for each move.
void set_defaults() {
  SearchControl& sc = engine.search.search_control;
  sc.use_hash = 1;
  sc.depth_limit = MAX_SEARCH_DEPTH;
  sc.level_moves = LEVEL_PER_MOVE;
  sc.level_time = 5.0f;
  sc.clock[0] = sc.clock[1] = 5.0f;
  sc.increment = 0;
  sc.node_limit = 0;
  sc.target_nps = 0;
  engine.shell_state.noise = 0;
  engine.shell_state.nn_mode = 1;
  engine.shell_state.protocol = PROTOCOL_UCI;
  engine.shell_state.quit = 0;
  engine.default_settings = builtin_settings();
  engine.settings = engine.default_settings;
}

// True for the two tune modes, for the training-data mode and for -train_nn, which sets nn_mode to
// 2. engine_main then prints a notice and exits with 1 before it allocates the table.
static bool tool_needs_tuning_build() {
  return engine.tool_mode == TOOL_TUNE || engine.tool_mode == TOOL_TUNE2 || engine.tool_mode == TOOL_MKTRAINDATA ||
         engine.shell_state.nn_mode == 2;
}

// The engine frees its threads, table, networks, blocks and trace file when
// it is destroyed at exit; the log is the process's output.
static void shutdown() { close_log(); }

// Depths above these mean "no depth given" to the tuning-file tools.
constexpr int MKTUNE1_DEPTH_CAP = 10;
constexpr int MKTUNE2_DEPTH_CAP = 15;

// Runs the tool the switches chose; returns the exit code.
static int run_tool() {
  switch (engine.tool_mode) {
    case TOOL_BENCH2:
    case TOOL_MKCONFIG: return 0;  // accepted, nothing to run
    case TOOL_BENCH: run_bench(20, false); return 0;
    case TOOL_PBENCH: run_bench(10, true); return 0;
    case TOOL_EPD_ANALYSIS:
      // An empty name means that no -o switch was given, so the tool's default name is filled in;
      // a name from the user is kept.
      if (!engine.shell_state.output_file[0])
        copy_field(engine.shell_state.output_file, sizeof engine.shell_state.output_file, EPD_DEFAULT_OUTPUT);
      return run_epd_suite(engine.shell_state.input_file, engine.shell_state.output_file);
    case TOOL_SCAN_PGN1:
    case TOOL_SCAN_PGN2:
    case TOOL_SCAN_PGN3:
    case TOOL_SCAN_PGN4:
      if (!engine.shell_state.output_file[0])
        copy_field(engine.shell_state.output_file, sizeof engine.shell_state.output_file, SCAN_DEFAULT_OUTPUT);
      // Maps the tool mode to the scan mode by its offset: TOOL_SCAN_PGN3 gives SCAN_LISTING + 2.
      // The four scan tools must therefore stay consecutive and in the same order as the scan
      // modes.
      return scan_pgn(engine.shell_state.pgn_file, engine.shell_state.output_file,
                      engine.tool_mode - TOOL_SCAN_PGN1 + SCAN_LISTING);
    case TOOL_MKTUNE1:
    case TOOL_MKTUNE2:
    case TOOL_MKTUNE2_NN: {
      // The cap differs by tool: "-d 12" exceeds 10 and becomes 0 for -mktune1, but stays 12 for
      // the other two, whose cap is 15. Without -d the limit is still MAX_SEARCH_DEPTH from
      // set_defaults.
      bool pv_end = engine.tool_mode == TOOL_MKTUNE1;
      engine.shell_state.noise = NOISE_NEVER;
      // Deep searches are not what tuning files want: the default searches
      // the quiescence line alone.
      if (engine.search.search_control.depth_limit > (pv_end ? MKTUNE1_DEPTH_CAP : MKTUNE2_DEPTH_CAP))
        engine.search.search_control.depth_limit = 0;
      if (!engine.shell_state.output_file[0])
        copy_field(engine.shell_state.output_file, sizeof engine.shell_state.output_file, RESCORE_DEFAULT_OUTPUT);
      return rescore_epd(engine.shell_state.input_file, engine.shell_state.output_file,
                         pv_end ? RESCORE_PV_END : RESCORE_WITH_TABLES, engine.tool_mode == TOOL_MKTUNE2_NN);
    }
    case TOOL_MKBOOK: return build_book(engine.shell_state.pgn_file, BOOK_DEFAULT_NODE_LIMIT);
    default: print_line("this tool is not built into this version"); return 1;
  }
}

int engine_main(int argc, char** argv) {
  ignore_broken_pipe();
  install_reporter();
  int64_t secs, nanos;
  monotonic_parts(&secs, &nanos);
  seed_random(engine.random, uint64_t(secs) * 1000000000ULL + uint64_t(nanos));

  if (!engine_open_game(engine)) return 1;

  init_board_tables();
  build_kpk_table();
  set_defaults();

  int code = read_switches(argc, argv);
  // Zero or more is a finished command line, such as 0 after --help or 1 after an unknown switch;
  // -1 means go on.
  if (code >= 0) {
    shutdown();
    return code;
  }
  if (tool_needs_tuning_build()) {
    // A GUI reads no empty line; the console keeps its blank line.
    std::printf(engine.shell_state.protocol == PROTOCOL_UCI ? "Need to compile with 'make ttune'\n"
                                                            : "Need to compile with 'make ttune'\n\n");
    std::fflush(stdout);
    shutdown();
    return 1;
  }

  engine.search.search_control.threads = uint8_t(engine.settings.threads);
  // Must come before hash_mb is copied below, since it may replace the setting, even one given by
  // -hash. With "-d 10" it picks 1 << 3 = 8 MB; with "-n 100000" the count passes two bounds and
  // gives 4 MB.
  size_table_for_limits();
  remember_go_base_limits();
  engine.search.search_control.hash_mb = engine.settings.hash_mb;
  if (!tt_alloc(engine.search, &engine.tt)) {  // also draws the Zobrist keys
    print_linef("%scannot allocate %d MB for the hash table", info_prefix(), engine.settings.hash_mb);
    shutdown();
    return 1;
  }

  if (engine.settings.log && !log_file) open_log();
  // The timer resolution needs no request here: sleeps are already fine-grained.

  engine.default_settings = engine.settings;
  // The defaults copied just above hold the values from the switches but not those of this file,
  // which is read only afterwards.
  if (engine.settings.config_file[0]) load_config_file();

  init_eval_params(&engine.eval.params);
  engine.settings.params_reload = 0;

  print_linef("Hello from %s\n", ENGINE_NAME);

  if (int failed = startup_network()) {
    shutdown();
    return failed;
  }

  // A tool ends the process here, so the speed calibration, the tablebase call and the command
  // loop below are reached in engine mode alone.
  if (engine.tool_mode != TOOL_ENGINE) {
    int tool_code = run_tool();
    shutdown();
    return tool_code;
  }

  set_from_fen(&engine.search.game_td->pos, START_FEN);
  calibrate_speed();
  init_tablebases(engine.settings.syzygy_path);
  // Set up a second time so that the console board and the command loop begin at the start
  // position, whatever the two calls above left in the game block.
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  if (engine.shell_state.protocol == PROTOCOL_CONSOLE) print_board(&engine.search.game_td->pos);

  engine.shell_state.quit = 0;
  engine.settings.vary_eval = 1;
  supervisor_loop();
  shutdown();
  return 0;
}

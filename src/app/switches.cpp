#include "app/switches.h"
#include "tablebase/tablebase.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "search/records.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "shell/path_field.h"
#include "shell/settings.h"
#include "search/snapshot.h"
#include "shell/shell_state.h"
#include "app/usage.h"
#include "shell/engine.h"


// The one conventional folder of tables on this system.
static const char* const TBX_PATH = TB_DEFAULT_PATH;

int read_switches(int argc, char** argv) {
  SearchControl& sc = engine.search.search_control;
  // A value switch given last reads an empty value.
  auto value = [&](int& i) -> const char* { return i + 1 < argc ? argv[++i] : ""; };
  // A file name is taken whole or the program does not start: a cut one would
  // read or overwrite another file, or lose a folder of a path list.
  bool refused = false;
  auto file_arg = [&](int& i, char* field, int limit) {
    const char* name = argv[i];
    if (store_path(field, limit + 1, value(i))) return;
    print_linef("%s: the name is longer than %d characters, not started", name, limit);
    refused = true;
  };
  // A number that is not wholly one (a missing one too) ends the start: the
  // tool or engine would otherwise run with a setting nobody asked for.
  bool bad_number = false;
  auto refuse = [&](const char* name, const char* text, const char* wanted) {
    if (!bad_number) print_linef("switch %s needs %s, not '%s'", name, wanted, text);
    bad_number = true;
  };
  auto number = [&](int& i) -> int64_t {
    const char* name = argv[i];
    const char* text = value(i);
    int64_t v = 0;
    if (!parse_int(text, &v)) refuse(name, text, "a whole number");
    return v;
  };
  auto seconds = [&](int& i) -> double {
    const char* name = argv[i];
    const char* text = value(i);
    double v = 0;
    if (!parse_float(text, &v)) refuse(name, text, "a number of seconds");
    return clamp_seconds(v);
  };

  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto is = [a](const char* s) { return std::strcmp(a, s) == 0; };
    // A person asking what the program is: answer and leave, start nothing.
    if (is("-h") || is("--help")) {
      print_usage();
      return 0;
    }
    if (is("--version")) {
      print_version();
      return 0;
    }
    if (is("-uci")) engine.shell_state.protocol = PROTOCOL_UCI;
    else if (is("-c")) engine.shell_state.protocol = PROTOCOL_CONSOLE;
    else if (is("-log")) engine.settings.log = 1;
    else if (is("-numa")) engine.shell_state.numa = 1;
    else if (is("-noise")) engine.shell_state.noise = float(seconds(i));
    else if (is("-quiet")) {
      engine.settings.log = 0;
      engine.shell_state.noise = NOISE_NEVER;
    } else if (is("-cfg")) file_arg(i, engine.settings.config_file, 143);
    else if (is("-d")) {
      sc.level_moves = LEVEL_PER_MOVE;
      sc.level_time = 10000;
      sc.depth_limit = int8_t(clamp_int(number(i), 0, MAX_SEARCH_DEPTH));
    } else if (is("-t")) {
      sc.level_moves = LEVEL_PER_MOVE;
      sc.level_time = float(seconds(i));
    } else if (is("-n")) {
      sc.level_moves = LEVEL_PER_MOVE;
      sc.level_time = 1000;
      sc.node_limit = uint64_t(clamp_int(number(i), 0, int64_t(1) << 50));
    } else if (is("-nps")) {
      const char* text = value(i);
      char* end = nullptr;
      double rate = std::strtod(text, &end);
      // Zero, a negative rate, "nan" or a word would throttle the search to
      // a node a second or worse: refused, and the engine runs unlimited.
      if (end == text || *end || !std::isfinite(rate) || !(rate > 0)) {
        std::printf("-nps needs a positive node rate, not '%s': no strength limit\n", text);
        std::fflush(stdout);
        continue;
      }
      if (rate < 1) rate = 1;
      if (rate > 1e10) rate = 1e10;  // far above any machine's rate
      sc.target_nps = float(rate);
      engine.settings.limit_strength = 1;
      engine.settings.uci_elo = int16_t(clamp_int(int64_t(150 * std::log(rate) + 1050), 0, 32767));
      std::printf("Elo= %d\n", engine.settings.uci_elo);
      std::fflush(stdout);
    } else if (is("-hash")) engine.settings.hash_mb = int32_t(clamp_int(number(i), 0, 32768));
    else if (is("-threads")) engine.settings.threads = int16_t(clamp_int(number(i), 1, MAX_THREADS));
    else if (is("-book")) file_arg(i, engine.settings.own_book_file, 143);
    else if (is("-tbpath")) file_arg(i, engine.settings.syzygy_path, 143);
    else if (is("-tbx")) copy_field(engine.settings.syzygy_path, sizeof engine.settings.syzygy_path, TBX_PATH);
    else if (is("-use_hce")) engine.shell_state.nn_mode = 0;
    else if (is("-use_nn")) engine.shell_state.nn_mode = 1;
    else if (is("-train_nn")) engine.shell_state.nn_mode = 2;
    else if (is("-dump_epd")) engine.shell_state.nn_mode = 3;
    else if (is("-o")) file_arg(i, engine.shell_state.output_file, 139);
    else if (is("-anepd")) {
      engine.tool_mode = TOOL_EPD_ANALYSIS;
      file_arg(i, engine.shell_state.input_file, 139);
    } else if (is("-scan_pgn1") || is("-scan_pgn2") || is("-scan_pgn3") || is("-scan_pgn4")) {
      engine.tool_mode = TOOL_SCAN_PGN1 + (a[9] - '1');
      file_arg(i, engine.shell_state.pgn_file, 139);
    } else if (is("-bench")) engine.tool_mode = TOOL_BENCH;
    else if (is("-bench2")) engine.tool_mode = TOOL_BENCH2;
    else if (is("-pbench")) engine.tool_mode = TOOL_PBENCH;
    else if (is("-mkconfig")) engine.tool_mode = TOOL_MKCONFIG;
    else if (is("-mkbook")) {
      engine.tool_mode = TOOL_MKBOOK;
      file_arg(i, engine.shell_state.pgn_file, 140);
    } else if (is("-mktune1") || is("-mktune2") || is("-mktune2nn")) {
      engine.tool_mode = is("-mktune1") ? TOOL_MKTUNE1 : is("-mktune2") ? TOOL_MKTUNE2 : TOOL_MKTUNE2_NN;
      file_arg(i, engine.shell_state.input_file, 140);
    } else if (is("-mktraindata")) {
      if (argc <= 2) return 1;
      engine.tool_mode = TOOL_MKTRAINDATA;
      file_arg(i, engine.shell_state.input_file, 140);
      value(i);  // a number that nothing uses
    } else if (is("-tune") || is("-tune2")) {
      if (argc <= 4) return 1;
      engine.tool_mode = is("-tune") ? TOOL_TUNE : TOOL_TUNE2;
      file_arg(i, engine.shell_state.input_file, 140);
      value(i);
      value(i);
      if (i + 1 < argc && (argv[i + 1][0] == '0' || argv[i + 1][0] == '1')) ++i;
      engine.settings.hash_mb = 0;
      copy_field(engine.settings.syzygy_path, sizeof engine.settings.syzygy_path, TBX_PATH);
    } else {
      // A typo must not start the engine in place of the tool that was meant.
      print_linef("unknown switch '%s' (rilk --help lists them)", a);
      return 1;
    }
    if (bad_number || refused) return 1;
  }
  return -1;
}

void size_table_for_limits() {
  int depth = engine.search.search_control.depth_limit;
  if (depth <= 7) engine.settings.hash_mb = 1;
  else if (depth <= 12) engine.settings.hash_mb = 1 << (depth - 7);
  uint64_t n = engine.search.search_control.node_limit;
  if (n) {
    static const uint64_t bounds[] = {32000, 64000, 128000, 256000, 512000, 1024000};
    int mb = 1;
    int k = 0;
    while (k < 6 && n > bounds[k]) {
      mb *= 2;
      ++k;
    }
    engine.settings.hash_mb = mb;
  }
}

// The reply to "uci": identity, the option list with its defaults, "uciok".
#include "search/records.h"
#include "shell/network_setup.h"
#include "services/output.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/uci.h"

static void spin(const char* name, int def, int lo, int hi) {
  print_linef("option name %s type spin default %d min %d max %d", name, def, lo, hi);
}

static void check(const char* name, int on) {
  print_linef("option name %s type check default %s", name, on ? "true" : "false");
}

static void text(const char* name, const char* def) {
  print_linef("option name %s type string default %s", name, def);
}

void uci_print_identity_and_options() {
  const Settings& d = default_settings;

  print_linef("id name %s", ENGINE_NAME);
  print_linef("id author %s", ENGINE_AUTHOR);
  text("ConfigFilePath", d.config_file);
  spin("Hash", d.hash_mb, 0, 32768);
  spin("Threads", d.threads, 1, 160);
  print_line("option name Clear_Hash type button");
  text("NN_File", settings.nn_file);
  check("Use_NN_eval", shell_state.nn_mode != 0);
  check("OwnBook", d.own_book);
  text("OwnBook_File", d.own_book_file);
  spin("OwnBook_Depth", d.own_book_depth, 0, 60);
  text("OwnBook2_File", d.own_book2_file);
  spin("OwnBook2_Depth", d.own_book2_depth, 0, 60);
  spin("OwnBook_Variety", d.own_book_variety, 0, 100);
  text("SyzygyPath", d.syzygy_path);
  spin("SyzygyProbeDepth6", d.syzygy_probe_depth6, -5, 100);
  check("Log", d.log);
  check("Ponder", d.ponder);
  spin("MultiPV", d.multipv, 1, 255);
  spin("MoveOverhead", d.move_overhead, 0, 5000);
  check("UCI_LimitStrength", d.limit_strength);
  // A fixed range, the one the option accepts, so a value a GUI saved is
  // taken on every start; a strength from "-nps" may lie outside it.
  int elo = d.uci_elo < UCI_ELO_MIN ? UCI_ELO_MIN : d.uci_elo > UCI_ELO_MAX ? UCI_ELO_MAX : d.uci_elo;
  spin("UCI_Elo", elo, UCI_ELO_MIN, UCI_ELO_MAX);
  spin("Contempt", d.contempt, -150, 150);
  spin("Selectivity", d.selectivity, 0, 200);
  print_network_in_use();
  print_line("uciok");
}

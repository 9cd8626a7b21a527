#include "shell/settings.h"
#include <cstring>

Settings settings;
Settings default_settings;

Settings builtin_settings() {
  Settings s{};
  s.params_reload = 1;
  s.hash_mb = 64;
  s.threads = 1;
  s.move_overhead = 50;
  s.ponder = 1;
  s.multipv = 1;
  s.limit_strength = 0;
  s.uci_elo = UCI_ELO_MAX;
  s.log = 0;
  s.own_book = 0;
  s.own_book_variety = 25;
  s.own_book_depth = 24;
  s.own_book2_depth = 0;
  s.vary_eval = 0;
  std::strcpy(s.nn_file, "nn.bin");
  s.syzygy_probe_depth = 0;
  s.syzygy_probe_depth6 = 1;
  s.contempt = 0;
  s.selectivity = 100;
  s.sep_depth = 3;
  s.sep_margin_unit = 75;
  s.nmp_depth = 3;
  s.fp_depth = 3;
  s.fp_margin_unit = 125;
  s.lmp_depth = 6;
  s.lmp_count_unit = 3;
  s.lmr_depth = 3;
  return s;
}

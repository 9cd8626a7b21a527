// Option values in force and the ones reported as defaults.
#pragma once
#include <cstdint>

// The strengths UCI_Elo accepts. The top is full strength: a limit the
// machine's measured speed cannot reach is dropped at the search's set-up.
constexpr int UCI_ELO_MIN = 1500;
constexpr int UCI_ELO_MAX = 3300;

struct Settings {
  int16_t params_reload;
  int32_t hash_mb;
  int16_t threads;
  int16_t move_overhead;
  int16_t ponder;
  int16_t multipv;
  int16_t limit_strength;
  int16_t uci_elo;
  int16_t log;
  int16_t own_book;
  int16_t own_book_variety;
  int16_t own_book_depth;
  int16_t own_book2_depth;
  int16_t vary_eval;
  char nn_file[150];
  char config_file[144];
  char own_book_file[144];
  char own_book2_file[144];
  char syzygy_path[144];
  int16_t syzygy_probe_depth;
  int16_t syzygy_probe_depth6;
  int16_t contempt;
  int16_t selectivity;
  int16_t sep_depth;
  int16_t sep_margin_unit;
  int16_t nmp_depth;
  int16_t fp_depth;
  int16_t fp_margin_unit;
  int16_t lmp_depth;
  int16_t lmp_count_unit;
  int16_t lmr_depth;
};

// The built-in defaults of every field, from the option table.
Settings builtin_settings();

#include "shell/options.h"
#include <cstdio>
#include <cstring>
#include <cctype>
#include "search/records.h"
#include "search/tt.h"
#include "shell/log.h"
#include "shell/network_setup.h"
#include "shell/numbers.h"
#include "shell/output.h"
#include "shell/platform.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tablebases.h"

static bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

static bool searching() { return search_control.state.load() != STATE_IDLE; }
static bool yes(const char* value) { return std::strstr(value, "true") != nullptr; }

// Numeric options: clamp, report the stored value, store it.
static int set_number(const char* name, const char* value, int lo, int hi) {
  int v = int(clamp_int(read_int(value), lo, hi));
  print_linef("info string %s set to %d", name, v);
  return v;
}

static void set_hash(const char* name, const char* value) {
  int v = set_number(name, value, 0, 32768);
  settings.hash_mb = v;
  if (v == search_control.hash_mb) return;
  search_control.hash_mb = v;
  // A size the machine cannot give must not end the game: keep what we have.
  if (!tt_alloc()) {
    int kept = int(tt_entries / 65536);
    search_control.hash_mb = kept;
    settings.hash_mb = kept;
    print_linef("info string cannot allocate %d MB for the hash table, keeping %d MB", v, kept);
    return;
  }
  // A search under Hash 0 switched the table off; asking for a size again means using it.
  if (v > 0) search_control.use_hash = 1;
}

static void set_threads(const char* name, const char* value) {
  int v = set_number(name, value, 1, MAX_THREADS);
  if (v != search_control.threads) {
    search_control.threads = uint8_t(v);
    settings.threads = int16_t(v);
  }
}

static void set_log(const char* name, const char* value) {
  if (yes(value)) {
    print_linef("info string %s set to %d", name, 1);
    settings.log = 1;
    if (!log_file) open_log();  // prints "log file in use." and turns logging off on failure
  } else {
    print_linef("info string %s set to %d", name, 0);
    settings.log = 0;
  }
}

static void set_use_nn(const char* name, const char* value) {
  // Without a network to load the hand-crafted evaluation stays in use.
  bool wanted = yes(value);
  int v = wanted && network_for_option() ? 1 : 0;
  if (wanted && !v) print_linef("%sno network loaded, using hand-crafted evaluation", info_prefix());
  print_linef("info string %s set to %d", name, v);
  shell_state.nn_mode = uint8_t(v);
}

static void clear_hash() {
  tt_clear();  // does nothing when the table is off or missing
  print_line("info string Hash table cleared");
}

// Numbers and switches: without a value there is nothing to set, and reading
// the missing text as 0 would empty the hash table or turn pondering off.
static bool needs_value(const char* name) {
  static const char* const NAMES[] = {"Hash",     "Threads",           "MoveOverhead",      "Ponder",
                                      "Contempt", "Selectivity",       "MultiPV",           "Use_NN_eval",
                                      "OwnBook",  "OwnBook_Variety",   "OwnBook_Depth",     "OwnBook2_Depth",
                                      "Log",      "SyzygyProbeDepth6", "UCI_LimitStrength", "UCI_Elo"};
  for (const char* n : NAMES)
    if (same_name(name, n)) return true;
  return false;
}

static bool blank(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return *text == 0;
}

void apply_option(const char* name, const char* value) {
  auto is = [name](const char* option) { return same_name(name, option); };
  if (needs_value(name) && blank(value)) {
    print_linef("info string %s needs a value, not changed", name);
    return;
  }
  if (is("ConfigFilePath")) {
    if (searching()) return;
    copy_field(settings.config_file, sizeof settings.config_file, value);
    print_linef("info string ConfigFilePath set to '%s'", settings.config_file);
    load_config_file();
  } else if (is("Hash")) {
    if (!searching()) set_hash(name, value);
  } else if (is("Threads")) {
    if (!searching()) set_threads(name, value);
  } else if (is("MoveOverhead")) {
    settings.move_overhead = int16_t(set_number(name, value, 0, 5000));
  } else if (is("Ponder")) {
    settings.ponder = int16_t(set_number(name, yes(value) ? "1" : "0", 0, 1));
  } else if (is("Contempt")) {
    settings.contempt = int16_t(set_number(name, value, -150, 150));
  } else if (is("Selectivity")) {
    settings.selectivity = int16_t(set_number(name, value, 0, 200));
  } else if (is("MultiPV")) {
    settings.multipv = int16_t(set_number(name, value, 1, 255));
  } else if (is("NN_file")) {
    // The search threads read the network without locks: it is replaced only between searches.
    if (searching()) return;
    char previous[sizeof settings.nn_file];
    std::memcpy(previous, settings.nn_file, sizeof previous);
    copy_field(settings.nn_file, sizeof settings.nn_file, value);
    print_linef("info string NN_path set to '%s'", settings.nn_file);
    option_load_network(previous);
  } else if (is("Use_NN_eval")) {
    set_use_nn(name, value);
  } else if (is("OwnBook")) {
    settings.own_book = int16_t(set_number(name, yes(value) ? "1" : "0", 0, 1));
  } else if (is("OwnBook_File")) {
    copy_field(settings.own_book_file, sizeof settings.own_book_file, value);
    print_linef("info string OwnBook_File set to '%s'", settings.own_book_file);
  } else if (is("OwnBook2_File")) {
    copy_field(settings.own_book2_file, sizeof settings.own_book2_file, value);
    print_linef("info string OwnBook2_File set to '%s'", settings.own_book2_file);
  } else if (is("OwnBook_Variety")) {
    settings.own_book_variety = int16_t(set_number(name, value, 0, 100));
  } else if (is("OwnBook_Depth")) {
    settings.own_book_depth = int16_t(set_number(name, value, 0, 60));
  } else if (is("OwnBook2_Depth")) {
    settings.own_book2_depth = int16_t(set_number(name, value, 0, 60));
  } else if (is("Log")) {
    set_log(name, value);
  } else if (is("Clear_Hash")) {
    if (!searching()) clear_hash();
  } else if (is("SyzygyPath")) {
    // The running search reads the tables: they cannot be replaced under it.
    if (searching()) {
      print_line("info string SyzygyPath not changed while a search runs");
      return;
    }
    copy_field(settings.syzygy_path, sizeof settings.syzygy_path, value);
    print_linef("info string SyzygyPath set to '%s'", settings.syzygy_path);
    init_tablebases(settings.syzygy_path);
  } else if (is("SyzygyProbeDepth6")) {
    settings.syzygy_probe_depth6 = int16_t(set_number(name, value, -5, 100));
  } else if (is("UCI_LimitStrength")) {
    settings.limit_strength = int16_t(set_number(name, yes(value) ? "1" : "0", 0, 1));
  } else if (is("UCI_Elo")) {
    settings.uci_elo = int16_t(set_number(name, value, 1500, 3300));
  }
}

// Reads one line into buf (size bytes); the rest of an over-long line is
// dropped, and a NUL byte inside a line cuts it there. False at end of file.
static bool read_config_line(FILE* f, char* buf, int size) {
  int n = 0, c;
  bool any = false, cut = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == 0) cut = true;
    if (!cut && n < size - 1) buf[n++] = char(c);
  }
  buf[n] = 0;
  return any;
}

static void apply_config_line(char* line) {
  line[std::strcspn(line, "\r\n")] = 0;
  if (std::strlen(line) < 3) return;
  if (char* hash = std::strchr(line, '#')) *hash = 0;
  char* eq = std::strchr(line, '=');
  if (!eq) return;
  char* name = line;
  while (*name == ' ' || *name == '\t') ++name;
  char* name_end = eq;
  while (name_end > name && (name_end[-1] == ' ' || name_end[-1] == '\t')) --name_end;
  *name_end = 0;
  char* value = eq + 1;
  while (*value == ' ' || *value == '\t') ++value;
  char name_buf[OPTION_NAME_LIMIT + 1], value_buf[OPTION_VALUE_LIMIT + 1];
  copy_field(name_buf, sizeof name_buf, name);
  copy_field(value_buf, sizeof value_buf, value);
  apply_option(name_buf, value_buf);
}

int load_config_file() {
  // A file may name another through ConfigFilePath, even itself: bound the chain.
  static int nesting = 0;
  if (nesting >= CONFIG_NESTING_LIMIT) {
    print_linef("info string configuration files nested too deeply, '%s' not read", settings.config_file);
    return 0;
  }
  char path[sizeof settings.config_file];
  copy_field(path, sizeof path, settings.config_file);
  // A device such as /dev/zero would feed lines without end.
  FILE* f = is_regular_file(path) ? std::fopen(path, "r") : nullptr;
  if (!f) return 0;
  print_linef("info string loading parameters from %s", path);
  ++nesting;
  char line[255];
  while (read_config_line(f, line, sizeof line)) apply_config_line(line);
  --nesting;
  std::fclose(f);
  settings.params_reload = 1;
  default_settings = settings;
  return 1;
}

#include "shell/options.h"
#include <cstdio>
#include <cstring>
#include <cctype>
#include "book/line_reader.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/log.h"
#include "shell/network_setup.h"
#include "platform/numbers.h"
#include "shell/output.h"
#include "shell/path_field.h"
#include "platform/input_file.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tablebases.h"
#include "shell/engine.h"

static bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

static bool searching() { return search_control.state.load() != STATE_IDLE; }
static bool yes(const char* value) { return std::strstr(value, "true") != nullptr; }

// Numeric options: a value that is not wholly a number is refused and the
// option keeps its value; a number out of range is clamped, and the stored
// value reported.
static bool read_number_value(const char* name, const char* value, int lo, int hi, int* out) {
  int64_t v = 0;
  if (!parse_int(value, &v)) {
    print_linef("info string %s value '%s' is not a number, not changed", name, value);
    return false;
  }
  *out = int(clamp_int(v, lo, hi));
  print_linef("info string %s set to %d", name, *out);
  return true;
}

static void set_short(const char* name, const char* value, int lo, int hi, int16_t* field) {
  int v = 0;
  if (read_number_value(name, value, lo, hi, &v)) *field = int16_t(v);
}

static void set_yes_no(const char* name, const char* value, int16_t* field) {
  set_short(name, yes(value) ? "1" : "0", 0, 1, field);
}

// Structures the search threads use cannot be replaced or cleared under them.
static bool refused_while_searching(const char* what, const char* verb = "changed") {
  if (!searching()) return false;
  print_linef("info string %s not %s while a search runs", what, verb);
  return true;
}

static void set_hash(const char* name, const char* value) {
  int v = 0;
  if (!read_number_value(name, value, 0, 32768, &v)) return;
  settings.hash_mb = v;
  if (v == search_control.hash_mb) return;
  search_control.hash_mb = v;
  // A size the machine cannot give must not end the game: keep what we have.
  if (!tt_alloc(&engine.tt)) {
    int kept = int(engine.tt.entries / 65536);
    search_control.hash_mb = kept;
    settings.hash_mb = kept;
    print_linef("info string cannot allocate %d MB for the hash table, keeping %d MB", v, kept);
    return;
  }
  // A search under Hash 0 switched the table off; asking for a size again means using it.
  if (v > 0) search_control.use_hash = 1;
}

static void set_threads(const char* name, const char* value) {
  int v = 0;
  if (!read_number_value(name, value, 1, MAX_THREADS, &v)) return;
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

// The whole name or nothing: a cut one would name another file.
static bool set_path(const char* option, char* field, int size, const char* value) {
  if (store_path(field, size, value)) return true;
  print_linef("info string %s not changed: the name is longer than %d characters", option, size - 1);
  return false;
}
// A value cut to the option limit must still be too long for its field, or a cut name could pass.
static_assert(sizeof settings.nn_file <= OPTION_VALUE_LIMIT && sizeof settings.config_file <= OPTION_VALUE_LIMIT &&
              sizeof settings.own_book_file <= OPTION_VALUE_LIMIT &&
              sizeof settings.own_book2_file <= OPTION_VALUE_LIMIT &&
              sizeof settings.syzygy_path <= OPTION_VALUE_LIMIT);

static void clear_hash() {
  tt_clear(&engine.tt);  // does nothing when the table is off or missing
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
    if (refused_while_searching("ConfigFilePath")) return;
    if (!set_path("ConfigFilePath", settings.config_file, sizeof settings.config_file, value)) return;
    print_linef("info string ConfigFilePath set to '%s'", settings.config_file);
    if (settings.config_file[0]) load_config_file();  // an empty path names no file
  } else if (is("Hash")) {
    if (!refused_while_searching("Hash")) set_hash(name, value);
  } else if (is("Threads")) {
    if (!refused_while_searching("Threads")) set_threads(name, value);
  } else if (is("MoveOverhead")) {
    set_short(name, value, 0, 5000, &settings.move_overhead);
  } else if (is("Ponder")) {
    set_yes_no(name, value, &settings.ponder);
  } else if (is("Contempt")) {
    set_short(name, value, -150, 150, &settings.contempt);
  } else if (is("Selectivity")) {
    set_short(name, value, 0, 200, &settings.selectivity);
  } else if (is("MultiPV")) {
    set_short(name, value, 1, 255, &settings.multipv);
  } else if (is("NN_file")) {
    // The search threads read the network without locks: it is replaced only between searches.
    if (refused_while_searching("NN_file")) return;
    char previous[sizeof settings.nn_file];
    std::memcpy(previous, settings.nn_file, sizeof previous);
    if (!set_path("NN_file", settings.nn_file, sizeof settings.nn_file, value)) return;
    print_linef("info string NN_path set to '%s'", settings.nn_file);
    option_load_network(previous);
  } else if (is("Use_NN_eval")) {
    set_use_nn(name, value);
  } else if (is("OwnBook")) {
    set_yes_no(name, value, &settings.own_book);
  } else if (is("OwnBook_File")) {
    if (!set_path("OwnBook_File", settings.own_book_file, sizeof settings.own_book_file, value)) return;
    print_linef("info string OwnBook_File set to '%s'", settings.own_book_file);
  } else if (is("OwnBook2_File")) {
    if (!set_path("OwnBook2_File", settings.own_book2_file, sizeof settings.own_book2_file, value)) return;
    print_linef("info string OwnBook2_File set to '%s'", settings.own_book2_file);
  } else if (is("OwnBook_Variety")) {
    set_short(name, value, 0, 100, &settings.own_book_variety);
  } else if (is("OwnBook_Depth")) {
    set_short(name, value, 0, 60, &settings.own_book_depth);
  } else if (is("OwnBook2_Depth")) {
    set_short(name, value, 0, 60, &settings.own_book2_depth);
  } else if (is("Log")) {
    set_log(name, value);
  } else if (is("Clear_Hash")) {
    if (!refused_while_searching("Hash table", "cleared")) clear_hash();
  } else if (is("SyzygyPath")) {
    // The running search reads the tables: they cannot be replaced under it.
    if (refused_while_searching("SyzygyPath")) return;
    if (!set_path("SyzygyPath", settings.syzygy_path, sizeof settings.syzygy_path, value)) return;
    print_linef("info string SyzygyPath set to '%s'", settings.syzygy_path);
    init_tablebases(settings.syzygy_path);
  } else if (is("SyzygyProbeDepth6")) {
    set_short(name, value, -5, 100, &settings.syzygy_probe_depth6);
  } else if (is("UCI_LimitStrength")) {
    set_yes_no(name, value, &settings.limit_strength);
  } else if (is("UCI_Elo")) {
    set_short(name, value, UCI_ELO_MIN, UCI_ELO_MAX, &settings.uci_elo);
  }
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
  // A device such as /dev/zero would feed lines without end, a pipe block the open.
  // Only a named file is read, so a missing one is a mistake worth a line too.
  InputFileStatus status;
  FILE* f = open_input_file(path, "r", CONFIG_FILE_MAX_BYTES, &status);
  if (!f) {
    print_linef("info string configuration file %s not read: %s", path, input_file_reason(status));
    return 0;
  }
  print_linef("info string loading parameters from %s", path);
  ++nesting;
  char line[255];
  bool cut;
  // The rest of an over-long line is dropped.
  while (read_bounded_line(f, line, sizeof line, &cut)) apply_config_line(line);
  --nesting;
  std::fclose(f);
  settings.params_reload = 1;
  default_settings = settings;
  return 1;
}

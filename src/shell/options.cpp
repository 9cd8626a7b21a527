#include "shell/options.h"
#include <cstdio>
#include <cstring>
#include "book/line_reader.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/log.h"
#include "shell/network_setup.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "shell/option_table.h"
#include "shell/path_field.h"
#include "platform/input_file.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tablebases.h"
#include "shell/engine.h"

namespace {

// What a stored value hands to the option's effect.
struct OptionChange {
  int number;            // the number stored (spin, check)
  const char* previous;  // a string's text before
  int config_depth;      // configuration files being read around this setting
};

bool searching() { return engine.search.search_control.state.load() != STATE_IDLE; }
bool yes(const char* value) { return std::strstr(value, "true") != nullptr; }

bool blank(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return *text == 0;
}

// Numeric options: a value that is not wholly a number is refused and the
// option keeps its value; a number out of range is clamped.
bool read_number_value(const char* name, const char* value, int lo, int hi, int* out) {
  int64_t v = 0;
  if (!parse_int(value, &v)) {
    print_linef("info string %s value '%s' is not a number, not changed", name, value);
    return false;
  }
  *out = int(clamp_int(v, lo, hi));
  return true;
}

// The value the engine can take of the one asked for, before it is reported.
int settle(OptionEffect effect, int asked) {
  if (effect != EFFECT_EVAL_MODE || !asked) return asked;
  // Without a network to load the hand-crafted evaluation stays in use.
  if (network_for_option()) return 1;
  print_linef("%sno network loaded, using hand-crafted evaluation", info_prefix());
  return 0;
}

void resize_hash(int mb) {
  if (mb == engine.search.search_control.hash_mb) return;
  engine.search.search_control.hash_mb = mb;
  // A size the machine cannot give must not end the game: keep what we have.
  if (!tt_alloc(engine.search, &engine.tt)) {
    int kept = int(engine.tt.entries / 65536);
    engine.search.search_control.hash_mb = kept;
    engine.settings.hash_mb = kept;
    print_linef("info string cannot allocate %d MB for the hash table, keeping %d MB", mb, kept);
    return;
  }
  // A search under Hash 0 switched the table off; asking for a size again means using it.
  if (mb > 0) engine.search.search_control.use_hash = 1;
}

int read_config_file(int depth);

void run_effect(OptionEffect effect, const OptionChange& change) {
  switch (effect) {
    case EFFECT_NONE: break;
    case EFFECT_READ_CONFIG:
      if (engine.settings.config_file[0]) read_config_file(change.config_depth);  // an empty path names no file
      break;
    case EFFECT_RESIZE_HASH: resize_hash(change.number); break;
    case EFFECT_SET_THREADS: engine.search.search_control.threads = uint8_t(change.number); break;
    case EFFECT_CLEAR_HASH:
      tt_clear(engine.search, &engine.tt);  // does nothing when the table is off or missing
      print_line("info string Hash table cleared");
      break;
    case EFFECT_LOAD_NETWORK: option_load_network(change.previous); break;
    case EFFECT_EVAL_MODE: engine.shell_state.nn_mode = uint8_t(change.number); break;
    case EFFECT_OPEN_LOG:
      if (change.number && !log_file) open_log();  // prints "log file in use." and turns logging off on failure
      break;
    case EFFECT_LOAD_TABLES: init_tablebases(engine.settings.syzygy_path); break;
  }
}

// `name` is the name as received: numbers are reported under it.
void apply_row(const OptionRow& row, const char* name, const char* value, int config_depth) {
  bool number = row.type == OPTION_SPIN || row.type == OPTION_CHECK;
  // Without a value there is nothing to set, and reading the missing text as
  // 0 would empty the hash table or turn pondering off.
  if (number && blank(value)) {
    print_linef("info string %s needs a value, not changed", name);
    return;
  }
  // Structures the search threads use cannot be replaced or cleared under them.
  if (row.busy && searching()) {
    print_linef("info string %s", row.busy);
    return;
  }
  OptionChange change{0, nullptr, config_depth};
  char previous[OPTION_VALUE_LIMIT + 1];
  if (number) {
    int v = yes(value) ? 1 : 0;
    if (row.type == OPTION_SPIN && !read_number_value(name, value, row.min, row.max, &v)) return;
    v = settle(row.effect, v);
    print_linef("info string %s set to %d", name, v);
    if (row.field.kind == FIELD_NUMBER) row.field.set(engine.settings, v);
    change.number = v;
  } else if (row.type == OPTION_STRING) {
    char* field = row.field.text(engine.settings);
    copy_field(previous, sizeof previous, field);
    const char* said = row.said ? row.said : row.name;
    // The whole name or nothing: a cut one would name another file.
    if (!store_path(field, row.field.text_size, value)) {
      print_linef("info string %s not changed: the name is longer than %d characters", said, row.field.text_size - 1);
      return;
    }
    print_linef("info string %s set to '%s'", row.said_set ? row.said_set : said, field);
    change.previous = previous;
  }
  run_effect(row.effect, change);
}

void apply_named(const char* name, const char* value, int config_depth) {
  if (const OptionRow* row = find_option(name)) apply_row(*row, name, value, config_depth);
}

void apply_config_line(char* line, int depth) {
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
  apply_named(name_buf, value_buf, depth);
}

// `depth`: the files being read around this one. A file may name another
// through ConfigFilePath, even itself: the chain is bounded.
int read_config_file(int depth) {
  if (depth >= CONFIG_NESTING_LIMIT) {
    print_linef("info string configuration files nested too deeply, '%s' not read", engine.settings.config_file);
    return 0;
  }
  char path[sizeof engine.settings.config_file];
  copy_field(path, sizeof path, engine.settings.config_file);
  // A device such as /dev/zero would feed lines without end, a pipe block the open.
  // Only a named file is read, so a missing one is a mistake worth a line too.
  InputFileStatus status;
  FILE* f = open_input_file(path, "r", CONFIG_FILE_MAX_BYTES, &status);
  if (!f) {
    print_linef("info string configuration file %s not read: %s", path, input_file_reason(status));
    return 0;
  }
  print_linef("info string loading parameters from %s", path);
  char line[255];
  bool cut;
  // The rest of an over-long line is dropped.
  while (read_bounded_line(f, line, sizeof line, &cut)) apply_config_line(line, depth + 1);
  std::fclose(f);
  engine.settings.params_reload = 1;
  engine.default_settings = engine.settings;
  return 1;
}

}  // namespace

void apply_option(const char* name, const char* value) { apply_named(name, value, 0); }

int load_config_file() { return read_config_file(0); }

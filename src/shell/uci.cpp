/*
 * Takes one input line, looks up its first word in a command table and passes the rest of the line
 * to that handler; a word not in the table is dropped silently. The line must be writable, since
 * the "position" handler cuts it in place. "ponderhit" and "stop" run no search themselves: they
 * only change the state and flags shared with it.
 */
#include "shell/uci.h"
#include <cstring>
#include "search/records.h"
#include "search/search_params.h"
#include "shell/input.h"
#include "shell/log.h"
#include "shell/options.h"
#include "services/output.h"
#include "shell/pruning_tables.h"
#include "shell/requests.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

static void uci_uci(char*) {
  engine.shell_state.protocol = PROTOCOL_UCI;
  uci_print_identity_and_options();
}

static void uci_isready(char*) { print_line("readyok"); }

static void uci_debug(char*) { engine.echo_commands = true; }

static void uci_setoption(char* args) {
  char name[OPTION_NAME_LIMIT + 1], value[OPTION_VALUE_LIMIT + 1];
  parse_setoption(args, name, value);
  if (name[0]) apply_option(name, value);
  // A later "uci" reports this copy as the defaults, so values set by the GUI show up there.
  engine.default_settings = engine.settings;
}

static void uci_newgame(char*) { uci_ucinewgame(); }
static void uci_position_cmd(char* args) { uci_position(args); }
static void uci_go_cmd(char* args) { uci_go(args); }

static void uci_ponderhit(char*) {
  uint8_t expected = STATE_PONDERING;
  // The exchange succeeds only while the state is still pondering, so a search that finishes at
  // the same moment is not marked as running again. A failed exchange overwrites expected with the
  // state it found, which is why it is set anew before the second try.
  if (engine.search.search_control.state.compare_exchange_strong(expected, STATE_SEARCHING)) return;
  // A ponder request that needed no search is held finished until the GUI's word.
  expected = STATE_PONDERING | STATE_FINISHED;
  engine.search.search_control.state.compare_exchange_strong(expected, STATE_SEARCHING | STATE_FINISHED);
}

static void uci_stop(char*) {
  // With no search requested, running or held, neither flag is touched.
  if (engine.search.search_control.state.load() == STATE_IDLE) return;
  engine.search_request.released = true;
  engine.search.search_control.stop = 1;
}

static void uci_quit(char*) { request_quit(); }
static void uci_show(char*) { print_search_params(); }

struct UciCommand {
  const char* word;
  void (*handler)(char* args);
};

static const UciCommand UCI_COMMANDS[] = {
    {"uci", uci_uci},     {"isready", uci_isready},     {"setoption", uci_setoption},
    {"debug", uci_debug}, {"ucinewgame", uci_newgame},  {"position", uci_position_cmd},
    {"go", uci_go_cmd},   {"ponderhit", uci_ponderhit}, {"stop", uci_stop},
    {"quit", uci_quit},   {"_show", uci_show},
};

void uci_command(char* line) {
  if (line[0] == 0 || line[0] == '\n') return;
  if (engine.echo_commands && engine.settings.log) {
    char buf[LINE_LIMIT + 8];
    std::snprintf(buf, sizeof buf, "CMD: %s", line);
    log_only(buf);
  }
  Token token = read_token(line);
  const char* command = token.text;
  // Arguments start after the word and one separator.
  char* args = line;
  while (*args == ' ') ++args;
  // For "go depth 5" this skips "go" and one space, leaving "depth 5"; a bare "go" leaves an empty
  // string.
  args += std::strlen(command);
  if (*args) ++args;
  for (const UciCommand& c : UCI_COMMANDS)
    if (std::strcmp(command, c.word) == 0) {
      c.handler(args);
      return;
    }
}

// Both buffers need one byte beyond their limit for the terminator, and longer text is cut. "name
// Hash value 64" gives "Hash" and "64"; without "value" the name runs to the end of the line and
// value stays empty.
void parse_setoption(const char* args, char* name, char* value) {
  name[0] = value[0] = 0;
  const char* n = std::strstr(args, "name");
  const char* v = std::strstr(args, "value");
  if (!n || (v && v < n)) return;
  const char* start = n + 4;
  while (*start == ' ') ++start;
  const char* end = v ? v : start + std::strlen(start);
  if (end < start) end = start;
  while (end > start && end[-1] == ' ') --end;
  int len = int(end - start);
  if (len > OPTION_NAME_LIMIT) len = OPTION_NAME_LIMIT;
  std::memcpy(name, start, size_t(len));
  name[len] = 0;
  if (v) {
    const char* val = v + 5;
    while (*val == ' ') ++val;
    int vlen = int(std::strlen(val));
    if (vlen > OPTION_VALUE_LIMIT) vlen = OPTION_VALUE_LIMIT;
    std::memcpy(value, val, size_t(vlen));
    value[vlen] = 0;
  }
}

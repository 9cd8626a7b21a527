/*
 * Splits a typed line into words and runs the handler that a table holds for the first one. The
 * .def list is expanded twice, to declare the handlers and to fill the table, so both stay in
 * step.
 */
#include "shell/console.h"
#include <cstring>
#include "search/records.h"
#include "shell/engine.h"

#define CONSOLE_COMMAND(name, handler, during_search) void handler(const ConsoleWords& words);
#include "shell/console_commands.def"
#undef CONSOLE_COMMAND

// Any word that is not a command is tried as a move.
void console_play_word(const ConsoleWords& words);

struct ConsoleCommand {
  const char* name;
  ConsoleHandler handler;
  bool during_search;
};

static const ConsoleCommand CONSOLE_COMMANDS[] = {
#define CONSOLE_COMMAND(name, handler, during_search) {name, handler, during_search},
#include "shell/console_commands.def"
#undef CONSOLE_COMMAND
};

void console_command(char* line) {
  ConsoleWords words;
  split_console_words(line, &words);
  if (!words.word[0][0]) return;
  bool searching = engine.search.search_control.state.load() != STATE_IDLE;
  for (const ConsoleCommand& c : CONSOLE_COMMANDS)
    if (std::strcmp(words.word[0], c.name) == 0) {
      // A known command barred during a search is dropped silently, and never tried as a move.
      if (!searching || c.during_search) c.handler(words);
      return;
    }
  if (!searching) console_play_word(words);
}

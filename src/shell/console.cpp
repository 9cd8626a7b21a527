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

void split_console_words(const char* line, ConsoleWords* out) {
  std::memset(out->word, 0, sizeof out->word);
  out->line = line;
  const char* p = line;
  for (int w = 0; w < CONSOLE_WORD_COUNT; ++w) {
    while (*p == ' ') ++p;
    if (!*p) break;
    int n = 0;
    while (*p && *p != ' ') {
      if (n < CONSOLE_WORD_LIMIT) out->word[w][n++] = *p;
      ++p;
    }
  }
}

bool console_word_cut(const ConsoleWords& words, int index) {
  const char* p = words.line;
  for (int w = 0; p && *p; ++w) {
    while (*p == ' ') ++p;
    size_t len = std::strcspn(p, " ");
    if (w == index) return len > size_t(CONSOLE_WORD_LIMIT);
    p += len;
  }
  return false;
}

void console_command(char* line) {
  static ConsoleWords words;
  split_console_words(line, &words);
  if (!words.word[0][0]) return;
  bool searching = engine.search.search_control.state.load() != STATE_IDLE;
  for (const ConsoleCommand& c : CONSOLE_COMMANDS)
    if (std::strcmp(words.word[0], c.name) == 0) {
      if (!searching || c.during_search) c.handler(words);
      return;
    }
  if (!searching) console_play_word(words);
}

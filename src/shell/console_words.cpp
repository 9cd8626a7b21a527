// A console line split into its words.
#include "shell/console.h"
#include <cstring>

// Keeps a pointer to the line, not a copy, so the line must outlive out.
void split_console_words(const char* line, ConsoleWords* out) {
  std::memset(out->word, 0, sizeof out->word);
  out->line = line;
  const char* p = line;
  for (int w = 0; w < CONSOLE_WORD_COUNT; ++w) {
    while (*p == ' ') ++p;
    if (!*p) break;
    int n = 0;
    while (*p && *p != ' ') {
      // Letters past the limit are dropped but still stepped over, so a long word's tail never
      // becomes the next word.
      if (n < CONSOLE_WORD_LIMIT) out->word[w][n++] = *p;
      ++p;
    }
  }
}

// Measures the word again in the original line, since the stored copy is already cut.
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

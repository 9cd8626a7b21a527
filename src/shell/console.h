// Console mode: commands typed by a person, found in one table.
#pragma once

constexpr int CONSOLE_WORD_COUNT = 10;
constexpr int CONSOLE_WORD_LIMIT = 127;

struct ConsoleWords {
  char word[CONSOLE_WORD_COUNT][CONSOLE_WORD_LIMIT + 1];  // missing words are empty
  const char* line;                                       // the whole command line
};

using ConsoleHandler = void (*)(const ConsoleWords& words);

void split_console_words(const char* line, ConsoleWords* out);
// True when word `index` of the line was longer than CONSOLE_WORD_LIMIT and
// holds only its start: a file name must not be used so.
bool console_word_cut(const ConsoleWords& words, int index);
void console_command(char* line);

// Helpers the handlers share.
// Board display, with the last move and evaluation first when show_eval is on.
void console_show_board();
void print_last_move_and_eval();
// True when the game position can be searched or played on; otherwise says why.
bool console_position_playable();
// A long game keeps only its recent moves: says so when its first ones are gone.
void say_history_dropped();

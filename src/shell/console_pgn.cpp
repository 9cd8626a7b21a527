// Console "load" and "save": games in PGN files.
#include <cctype>
#include <cstdio>
#include <cstring>
#include "shell/display.h"
#include "board/makemove.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/console.h"
#include "board/notation.h"
#include "shell/numbers.h"
#include "shell/output.h"
#include "shell/platform.h"

constexpr int PGN_LINE_LIMIT = 1023;

// Reads one line of at most `capacity - 1` characters; the rest of a longer
// line is dropped. False at end of file.
static bool read_pgn_line(FILE* f, char* out, int capacity) {
  int n = 0, c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n < capacity - 1) out[n++] = char(c);
  }
  out[n] = 0;
  if (n > 0 && out[n - 1] == '\r') out[--n] = 0;
  return any;
}

// Which game of the file to load: by number, by a text in one of its lines, or the first.
struct GameChoice {
  int number;  // 0 when chosen by text
  const char* text;
};

static int find_game_by_text(FILE* f, const char* text) {
  char line[PGN_LINE_LIMIT + 1];
  int game = 0;
  while (read_pgn_line(f, line, sizeof line)) {
    if (std::strstr(line, "[Event ")) ++game;
    if (std::strstr(line, text)) return game < 1 ? 1 : game;
  }
  return 0;
}

// Plays the move words of one line of movetext; false at the first word that
// is not a move of the position.
static bool play_movetext(char* text) {
  for (char* word = std::strtok(text, " \t"); word; word = std::strtok(nullptr, " \t")) {
    while (*word && !std::isalpha(static_cast<unsigned char>(*word))) ++word;
    if (!*word) continue;
    Move m;
    if (!parse_move(&game_td->pos, word, &m) || !game_make_move(&game_td->pos, m)) {
      print_linef("can't parse move '%s'", word);
      return false;
    }
  }
  return true;
}

void console_load(const ConsoleWords& w) {
  const char* file = w.word[1];
  const char* tag = w.word[2];
  print_linef("loading %s, tag %s\n", file, tag);
  SearchControl& sc = search_control;
  // Only an ordinary file: a device or a pipe could feed a line without end.
  FILE* f = is_regular_file(file) ? std::fopen(file, "r") : nullptr;
  if (!f) {
    sc.clock[0] = sc.clock[1] = sc.level_time;
    return;
  }
  set_from_fen(&game_td->pos, START_FEN);
  int wanted = 1;
  if (std::isdigit(static_cast<unsigned char>(tag[0]))) {
    int64_t n = read_int(tag);
    wanted = n >= 1 && n <= 1000 ? int(n) : 1;
  } else if (tag[0]) {
    wanted = find_game_by_text(f, tag);
    std::rewind(f);
  }
  char line[PGN_LINE_LIMIT + 1];
  char text[PGN_LINE_LIMIT + 1];  // movetext of the line outside comments
  int game = 0, text_len = 0;
  bool in_comment = false;
  bool ok = wanted > 0;
  while (ok && read_pgn_line(f, line, sizeof line)) {
    if (std::strstr(line, "[Event ")) {
      ++game;
      if (game > wanted) break;
    }
    if (game != wanted) continue;
    if (!in_comment && line[0] == '[') continue;
    for (const char* p = line; *p; ++p) {
      if (in_comment) {
        if (*p == '}') in_comment = false;
      } else if (*p == '{') {
        in_comment = true;
      } else if (text_len < PGN_LINE_LIMIT) {
        text[text_len++] = *p;
      }
    }
    if (in_comment) {
      if (text_len < PGN_LINE_LIMIT) text[text_len++] = ' ';
      continue;  // the comment goes on in the next line
    }
    text[text_len] = 0;
    ok = play_movetext(text);
    text_len = 0;
  }
  std::fclose(f);
  game_td->states[game_td->hist_len].move = MOVE_NONE;
  print_board(&game_td->pos);
  sc.clock[0] = sc.clock[1] = sc.level_time;
}

void console_save(const ConsoleWords&) {
  FILE* f = std::fopen("tmp.pgn", "a");
  if (!f) return;
  ThreadData* td = game_td;
  int count = td->hist_len;
  while (td->hist_len > 0) game_unmake_move(&td->pos);
  std::fputs("[Event \"Unknown\"]\n", f);
  for (int i = 0; i < count; ++i) {
    Move m = td->states[td->hist_len].move;
    char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], san_file[MOVE_TEXT_SIZE], san_rank[MOVE_TEXT_SIZE];
    move_to_san(&td->pos, m, coord, san, san_file, san_rank);
    std::fprintf(f, "%s ", san);
    game_make_move(&td->pos, m);
    if (i % 11 == 10) std::fputc('\n', f);
  }
  std::fputs("\n\n", f);
  std::fclose(f);
}

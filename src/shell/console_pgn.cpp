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
#include "platform/input_file.h"
#include "shell/platform.h"

#include <string>

// PGN from web sites keeps a whole game with its clock comments on one line,
// so lines are read whole; only a line no game could fill is refused.
constexpr size_t PGN_LINE_LIMIT = size_t(1) << 20;

enum class LineRead { Line, End, TooLong };

// Reads one line without its line break. A line over the limit is skipped to
// its end and reported as TooLong.
static LineRead read_pgn_line(FILE* f, std::string* out) {
  out->clear();
  int c;
  bool any = false, too_long = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (out->size() < PGN_LINE_LIMIT) out->push_back(char(c));
    else too_long = true;
  }
  if (!out->empty() && out->back() == '\r') out->pop_back();
  if (too_long) return LineRead::TooLong;
  return any ? LineRead::Line : LineRead::End;
}

static int find_game_by_text(FILE* f, const char* text) {
  std::string line;
  int game = 0;
  for (LineRead r; (r = read_pgn_line(f, &line)) != LineRead::End;) {
    if (r == LineRead::TooLong) continue;
    if (line.find("[Event ") != std::string::npos) ++game;
    if (line.find(text) != std::string::npos) return game < 1 ? 1 : game;
  }
  return 0;
}

// Plays the move words of one line of movetext; false at the first word that
// is not a move of the position.
static bool play_movetext(std::string& text) {
  for (char* word = std::strtok(text.data(), " \t"); word; word = std::strtok(nullptr, " \t")) {
    while (*word && !std::isalpha(static_cast<unsigned char>(*word))) ++word;
    if (!*word) continue;
    Move m;
    if (!parse_move(&game_td->pos, word, &m)) {
      print_linef("can't parse move '%s'", word);
      return false;
    }
    play_game_move(&game_td->pos, m);
  }
  return true;
}

void console_load(const ConsoleWords& w) {
  const char* file = w.word[1];
  const char* tag = w.word[2];
  print_linef("loading %s, tag %s\n", file, tag);
  SearchControl& sc = search_control;
  // Only an ordinary file: a device or a pipe could feed a line without end.
  // A name cut to the word's size would be another file.
  InputFileStatus status = INPUT_FILE_MISSING;
  bool cut = console_word_cut(w, 1);
  FILE* f = cut ? nullptr : open_input_file(file, "r", INPUT_FILE_ANY_SIZE, &status);
  if (!f) {
    if (cut) print_linef("can't read the file: its name is longer than %d characters", CONSOLE_WORD_LIMIT);
    else if (status != INPUT_FILE_MISSING) print_linef("can't read %s: %s", file, input_file_reason(status));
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
  std::string line;
  std::string text;  // movetext of the line outside comments
  int game = 0, line_number = 0;
  bool in_comment = false;
  bool ok = wanted > 0;
  for (LineRead r; ok && (r = read_pgn_line(f, &line)) != LineRead::End;) {
    ++line_number;
    if (line.find("[Event ") != std::string::npos) {
      ++game;
      if (game > wanted) break;
    }
    if (game != wanted) continue;
    if (r == LineRead::TooLong) {
      print_linef("line %d is too long, loading stopped", line_number);
      break;
    }
    if (!in_comment && line[0] == '[') continue;
    for (char c : line) {
      if (in_comment) {
        if (c == '}') in_comment = false;
      } else if (c == '{') {
        in_comment = true;
      } else {
        text.push_back(c);
      }
    }
    if (in_comment) {
      text.push_back(' ');
      // The comment goes on in the next line; a comment that never closes
      // cannot make the kept text grow past a line.
      if (text.size() > PGN_LINE_LIMIT) text.clear();
      continue;
    }
    ok = play_movetext(text);
    text.clear();
  }
  std::fclose(f);
  game_td->states[game_td->hist_len].move = MOVE_NONE;
  print_board(&game_td->pos);
  sc.clock[0] = sc.clock[1] = sc.level_time;
}

void console_save(const ConsoleWords&) {
  FILE* f = std::fopen("tmp.pgn", "a");
  if (!f) return;
  say_history_dropped();  // the game is saved from its earliest kept position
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

// Console "load" and "save": games in PGN files.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/pgn_reader.h"
#include "search/records.h"
#include "shell/console.h"
#include "shell/display.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "platform/input_file.h"
#include "platform/platform.h"
#include "shell/engine.h"

namespace {

constexpr int GAME_NUMBER_LIMIT = 1000;
constexpr int FEN_TEXT_SIZE = 128;
constexpr int EXPORT_LINE_WIDTH = 79;  // PGN export lines stay below 80 characters

// Games are counted from 1: one starts at its Event tag, or at a tag that
// follows the moves of the game before.
struct GameCount {
  int game = 1;
  bool seen = false;      // a tag or a move of the current game
  bool in_moves = false;  // its move text has begun
};

void count_game(GameCount* c, const PgnItem& item) {
  if (item.kind == PGN_TAG) {
    if ((pgn_tag_is(item.text, "Event") && c->seen) || c->in_moves) c->game++;
    c->seen = true;
    c->in_moves = false;
  } else if (item.kind == PGN_MOVE || item.kind == PGN_RESULT) {
    c->seen = true;
    c->in_moves = true;
  }
}

// The game whose tags hold `text`; 0 when none does.
int find_game_by_text(FILE* f, const char* text) {
  PgnReader r;
  pgn_reader_start(&r, f);
  GameCount count;
  PgnItem item;
  for (pgn_read(&r, &item); item.kind != PGN_END; pgn_read(&r, &item)) {
    count_game(&count, item);
    if (item.kind == PGN_TAG && std::strstr(item.text, text)) return count.game;
  }
  return 0;
}

// "12." before White's move, "12..." before Black's, counted from the game's start.
void move_number(int plies, int first_side, char* out, size_t size) {
  int n = plies + first_side;
  std::snprintf(out, size, "%d%s", n / 2 + 1, (n & 1) ? "..." : ".");
}

// Sets the position of a FEN tag; false (with a message, and the standard
// start position) when the board refuses it.
bool play_fen_tag(const char* tag_line, int game) {
  char fen[FEN_TEXT_SIZE];
  pgn_tag_value(tag_line, fen, sizeof fen);
  Position* pos = &engine.search.game_td->pos;
  if (set_from_fen(pos, fen) != 0) drop_unfit_castling(pos);
  const char* reason = position_unsound_reason(pos);
  if (!reason) return true;
  set_from_fen(pos, START_FEN);
  print_linef("FEN tag of game %d refused (%s), loading stopped", game, reason);
  return false;
}

// Plays one move of the game; false at a text that is not a move of the
// position. A game of any length loads: the record keeps what the draw rules need.
bool play_pgn_move(const char* word, int first_side) {
  Move m;
  if (!parse_move(&engine.search.game_td->pos, word, &m)) {
    char number[16];
    move_number(game_plies(engine.search.game_td), first_side, number, sizeof number);
    print_linef("can't parse move '%s' at %s", word, number);
    return false;
  }
  play_game_move(&engine.search.game_td->pos, m);
  return true;
}

// Reads the chosen game's tags and main line into the game record; false
// when the file has no such game.
bool load_game(FILE* f, int wanted) {
  PgnReader r;
  pgn_reader_start(&r, f);
  GameCount count;
  int first_side = WHITE;
  PgnItem item;
  for (pgn_read(&r, &item); item.kind != PGN_END; pgn_read(&r, &item)) {
    count_game(&count, item);
    if (count.game > wanted) break;
    if (count.game != wanted) continue;
    if (item.kind == PGN_TAG && pgn_tag_is(item.text, "FEN") && engine.search.game_td->hist_len == 0) {
      if (!play_fen_tag(item.text, wanted)) break;
      first_side = engine.search.game_td->pos.side;
    } else if (item.kind == PGN_MOVE) {
      // An over-long word is no move either, and reads as one that does not parse.
      if (!play_pgn_move(item.text, first_side)) break;
    } else if (item.kind == PGN_RESULT) {
      break;
    }
  }
  return count.game >= wanted && count.seen;
}

// The result the game's last position shows: mate, stalemate, or still open.
const char* game_result(Position* pos) {
  if (first_legal_move(pos) != MOVE_NONE) return "*";
  if (!is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1)) return "1/2-1/2";
  return pos->side == WHITE ? "0-1" : "1-0";
}

// Move text wrapped below 80 characters.
struct ExportLine {
  FILE* f;
  int width;
};

void export_word(ExportLine* l, const char* word) {
  int n = int(std::strlen(word));
  if (l->width > 0 && l->width + 1 + n > EXPORT_LINE_WIDTH) {
    std::fputc('\n', l->f);
    l->width = 0;
  }
  if (l->width > 0) {
    std::fputc(' ', l->f);
    l->width++;
  }
  std::fputs(word, l->f);
  l->width += n;
}

void write_tags(FILE* f, Position* start, const char* result) {
  char date[16] = "????.??.??";
  std::time_t now = std::time(nullptr);
  // The console runs on the main thread alone, so the shared result is safe here.
  if (const std::tm* local = std::localtime(&now)) std::strftime(date, sizeof date, "%Y.%m.%d", local);
  std::fprintf(f, "[Event \"Unknown\"]\n[Site \"?\"]\n[Date \"%s\"]\n[Round \"-\"]\n", date);
  std::fprintf(f, "[White \"?\"]\n[Black \"?\"]\n[Result \"%s\"]\n", result);
  char fen[FEN_TEXT_SIZE];
  write_fen(start, fen, 0);
  if (std::strcmp(fen, START_FEN) != 0 || start->fifty != 0)
    std::fprintf(f, "[SetUp \"1\"]\n[FEN \"%s %d 1\"]\n", fen, start->fifty);
  std::fputc('\n', f);
}

}  // namespace

void console_load(const ConsoleWords& w) {
  const char* file = w.word[1];
  const char* tag = w.word[2];
  print_linef("loading %s, tag %s\n", file, tag);
  SearchControl& sc = engine.search.search_control;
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
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  int wanted = 1;
  if (std::isdigit(static_cast<unsigned char>(tag[0]))) {
    int64_t n = read_int(tag);
    wanted = n >= 1 && n <= GAME_NUMBER_LIMIT ? int(n) : 1;
  } else if (tag[0]) {
    wanted = find_game_by_text(f, tag);
    if (wanted == 0) print_linef("no game in %s has '%s' in its tags", file, tag);
    std::rewind(f);
  }
  if (wanted > 0 && !load_game(f, wanted)) print_linef("no game %d in %s", wanted, file);
  std::fclose(f);
  engine.search.game_td->states[engine.search.game_td->hist_len].move = MOVE_NONE;
  print_board(&engine.search.game_td->pos);
  sc.clock[0] = sc.clock[1] = sc.level_time;
}

void console_save(const ConsoleWords&) {
  FILE* f = std::fopen("tmp.pgn", "a");
  if (!f) return;
  say_history_dropped();  // the game is saved from its earliest kept position
  ThreadData* td = engine.search.game_td;
  int count = td->hist_len;
  const char* result = game_result(&td->pos);
  while (td->hist_len > 0) game_unmake_move(&td->pos);
  write_tags(f, &td->pos, result);
  int first_side = td->pos.side;
  ExportLine line{f, 0};
  for (int i = 0; i < count; ++i) {
    Move m = td->states[td->hist_len].move;
    char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE], san_file[MOVE_TEXT_SIZE], san_rank[MOVE_TEXT_SIZE];
    move_to_san(&td->pos, m, coord, san, san_file, san_rank);
    if (i == 0 || td->pos.side == WHITE) {
      char number[16];
      move_number(i, first_side, number, sizeof number);
      export_word(&line, number);
    }
    export_word(&line, san);
    game_make_move(&td->pos, m);
  }
  export_word(&line, result);
  std::fputs("\n\n", f);
  std::fclose(f);
}

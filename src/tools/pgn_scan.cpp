// The PGN reader of the scanner: header lines, move tokens and their comments,
// one game at a time, streamed so no line or comment length can overrun it.
#include <cstring>
#include "board/position.h"
#include "search/records.h"
#include "shell/output.h"
#include "tools/pgn_scan.h"
#include "tools/tool_files.h"

namespace {

constexpr int HEADER_LIMIT = 1024;   // longer header lines are cut; no tag needs more
constexpr int COMMENT_LIMIT = 1024;  // the score forms stand at a comment's start
constexpr size_t READ_BLOCK = size_t(1) << 20;
constexpr int PROGRESS_GAMES = 100;

enum LineKind { LINE_START, LINE_BRACKET, LINE_HEADER, LINE_MOVES, LINE_SKIPPED };

struct PgnReader {
  ScanOutput* o;
  int mode;
  PgnGame game;
  bool skip;
  LineKind kind;
  char header[HEADER_LIMIT + 1];
  int header_len;
  int depth;  // brace depth
  char comment[COMMENT_LIMIT + 1];
  int comment_len;
  char token[PGN_TOKEN_SIZE];
  int token_len;  // -1: no token
  bool token_too_long;
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ends_token(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}'; }

void hand_over_game(PgnReader* r) {
  if (r->game.count > 0) scan_game(r->o, &r->game, r->mode);
  r->game.count = 0;
  r->game.fen[0] = 0;
  r->game.first_side = WHITE;
  r->comment_len = 0;
}

// Value between the first pair of double quotes, cut to `size`.
void quoted_value(const char* line, char* out, int size) {
  out[0] = 0;
  const char* a = std::strchr(line, '"');
  if (!a) return;
  const char* b = std::strchr(a + 1, '"');
  int n = b ? int(b - a - 1) : int(std::strlen(a + 1));
  if (n > size - 1) n = size - 1;
  std::memcpy(out, a + 1, size_t(n));
  out[n] = 0;
}

void end_header_line(PgnReader* r) {
  char* line = r->header;
  line[r->header_len] = 0;
  if (r->header_len > 0 && line[r->header_len - 1] == '\r') line[--r->header_len] = 0;
  r->header_len = 0;
  if (r->game.count > 0) hand_over_game(r);
  r->game.count = 0;
  r->comment_len = 0;
  // A comment left open by the game before ends at the next header.
  r->depth = 0;
  ScanOutput* o = r->o;
  if (r->mode == SCAN_LISTING) {
    std::fprintf(o->out, "%s\n", line);
    if (std::strstr(line, "Round ")) std::fprintf(o->out, "[Tag \"game_%d\"]\n", o->games);
  }
  if (std::strstr(line, "Event ")) {
    r->game.result_code = SCAN_OTHER_RESULT;
    r->skip = false;
    r->game.fen[0] = 0;
    r->game.first_side = WHITE;
  }
  if (std::strstr(line, "Result ")) {
    char value[32];
    quoted_value(line, value, sizeof value);
    r->game.result_code = result_code_of(value);
    if (!r->skip) {
      o->games++;
      if (o->games % PROGRESS_GAMES == 0) print_linef("game %d", o->games);
    }
  }
  if (std::strstr(line, "unterminated") || std::strstr(line, "time forfeit") || std::strstr(line, "abandoned"))
    r->skip = true;
  if (std::strncmp(line, "[FEN ", 5) == 0) {
    quoted_value(line, r->game.fen, FEN_TAG_SIZE);
    const char* side = std::strchr(r->game.fen, ' ');
    while (side && *side == ' ') ++side;
    r->game.first_side = side && *side == 'b' ? BLACK : WHITE;
  }
}

void end_token(PgnReader* r) {
  if (r->token_len < 0) return;
  PgnGame& g = r->game;
  if (g.count < MAX_GAME_MOVES) {
    PgnMove& m = g.moves[g.count++];
    // An over-long token is kept as one that never parses.
    int n = r->token_too_long ? 0 : r->token_len;
    std::memcpy(m.text, r->token, size_t(n));
    m.text[n] = 0;
    m.score = SCORE_NONE;
  }
  r->token_len = -1;
}

void end_comment(PgnReader* r) {
  PgnGame& g = r->game;
  r->comment[r->comment_len] = 0;
  // Nothing to score before the first move, nor after moves that did not fit.
  if (g.count == 0 || g.count >= MAX_GAME_MOVES) return;
  bool black_moved = ((g.first_side + g.count - 1) & 1) == BLACK;
  g.moves[g.count - 1].score = comment_score(r->comment, black_moved);
}

void move_text_char(PgnReader* r, char c) {
  if (r->token_len >= 0) {
    if (!ends_token(c)) {
      if (r->token_len < PGN_TOKEN_SIZE - 1) r->token[r->token_len++] = c;
      else r->token_too_long = true;
      return;
    }
    end_token(r);
  }
  if (r->depth > 0) {
    if (c == '{') {
      r->depth++;
    } else if (c == '}') {
      if (--r->depth == 0) end_comment(r);
    } else if (r->comment_len < COMMENT_LIMIT) {
      r->comment[r->comment_len++] = c == '\n' || c == '\r' ? ' ' : c;
    }
    return;
  }
  if (c == '{') {
    r->depth = 1;
  } else if (is_letter(c)) {
    r->token_len = 1;
    r->token[0] = c;
    r->token_too_long = false;
    r->comment_len = 0;
  }
  // Stray '}', move numbers, dots, results and parentheses are skipped.
}

void start_move_line(PgnReader* r) {
  r->kind = (r->skip || r->game.count >= MOVE_LINE_LIMIT) ? LINE_SKIPPED : LINE_MOVES;
}

void reader_char(PgnReader* r, char c) {
  switch (r->kind) {
    case LINE_START:
      if (c == '[') {
        r->kind = LINE_BRACKET;
        return;
      }
      start_move_line(r);
      break;
    case LINE_BRACKET:
      if (c == '%') {
        start_move_line(r);
        if (r->kind == LINE_MOVES) move_text_char(r, '[');
        break;
      }
      r->kind = LINE_HEADER;
      r->header[0] = '[';
      r->header_len = 1;
      break;
    default: break;
  }
  switch (r->kind) {
    case LINE_HEADER:
      if (c == '\n') {
        end_header_line(r);
        r->kind = LINE_START;
      } else if (r->header_len < HEADER_LIMIT) {
        r->header[r->header_len++] = c;
      }
      return;
    case LINE_MOVES: move_text_char(r, c); break;
    default: break;
  }
  if (c == '\n') r->kind = LINE_START;
}

void reader_end(PgnReader* r) {
  if (r->kind == LINE_BRACKET) {
    r->kind = LINE_HEADER;
    r->header[0] = '[';
    r->header_len = 1;
  }
  if (r->kind == LINE_HEADER) end_header_line(r);
  if (r->kind == LINE_MOVES) end_token(r);
  hand_over_game(r);
}

}  // namespace

int scan_pgn(const char* pgn_path, const char* out_path, int mode, const char* bm_path) {
  FILE *in, *out;
  if (!open_tool_files(pgn_path, "rb", out_path, mode == SCAN_LISTING ? bm_path : nullptr, &in, &out)) return 1;
  // The mistakes file has lines in mode 1 only; other modes leave an earlier one alone.
  FILE* bm_out = mode == SCAN_LISTING ? std::fopen(bm_path, "w") : nullptr;
  if (mode == SCAN_LISTING && !bm_out) {
    print_linef("can't create %s", bm_path);
    std::fclose(in);
    std::fclose(out);
    return 1;
  }
  static char out_buffer[READ_BLOCK];
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);

  ScanOutput o{out, bm_out, 0, 0};
  static PgnReader reader;
  PgnReader* r = &reader;
  std::memset(r, 0, sizeof *r);
  r->o = &o;
  r->mode = mode;
  r->kind = LINE_START;
  r->token_len = -1;
  r->game.result_code = SCAN_OTHER_RESULT;

  static char block[READ_BLOCK];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0)
    for (size_t i = 0; i < n; ++i) reader_char(r, block[i]);
  bool read_failed = std::ferror(in) != 0;
  reader_end(r);
  std::fputc('\n', out);

  std::fclose(in);
  bool write_failed = std::fclose(out) != 0;
  if (bm_out) write_failed |= std::fclose(bm_out) != 0;
  // Leave the game position a search could start from.
  set_from_fen(&game_td->pos, START_FEN);
  if (read_failed) print_linef("error reading %s", pgn_path);
  if (write_failed) print_linef("error writing %s", out_path);
  print_linef("games= %d, positions= %d", o.games, o.positions);
  return read_failed || write_failed ? 1 : 0;
}

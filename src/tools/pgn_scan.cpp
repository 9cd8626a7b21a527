// The PGN scanner: games collected from the PGN reader's items with the
// scores of their move comments, handed to the replay one at a time.
#include <cstring>
#include <memory>
#include "board/position.h"
#include "book/pgn_reader.h"
#include "search/records.h"
#include "services/output.h"
#include "tools/pgn_scan.h"
#include "tools/tool_files.h"
#include "shell/engine.h"

namespace {

constexpr size_t WRITE_BUFFER = size_t(1) << 20;
constexpr int PROGRESS_GAMES = 100;

struct ScanReader {
  ScanOutput* o;
  int mode;
  PgnGame game;
  bool skip;
  int move_line;                   // line of the last move seen
  bool line_read;                  // whether the moves of that line are collected
  char comment[PGN_TEXT_MAX + 1];  // the comments after the last move, joined
  int comment_len;
};

void hand_over_game(ScanReader* r) {
  if (r->game.count > 0) scan_game(r->o, &r->game, r->mode);
  r->game.count = 0;
  r->game.fen[0] = 0;
  r->game.first_side = WHITE;
  r->comment_len = 0;
}

void read_header(ScanReader* r, const char* line) {
  if (r->game.count > 0) hand_over_game(r);
  r->game.count = 0;
  r->comment_len = 0;
  r->move_line = 0;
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
    pgn_tag_value(line, value, sizeof value);
    r->game.result_code = result_code_of(value);
    if (!r->skip) {
      o->games++;
      if (o->games % PROGRESS_GAMES == 0) print_linef("game %d", o->games);
    }
  }
  if (std::strstr(line, "unterminated") || std::strstr(line, "time forfeit") || std::strstr(line, "abandoned"))
    r->skip = true;
  if (pgn_tag_is(line, "FEN")) {
    pgn_tag_value(line, r->game.fen, FEN_TAG_SIZE);
    const char* side = std::strchr(r->game.fen, ' ');
    while (side && *side == ' ') ++side;
    r->game.first_side = side && *side == 'b' ? BLACK : WHITE;
  }
}

void read_move(ScanReader* r, const PgnItem& item) {
  // Whether a line is collected is decided by the moves collected before it.
  if (item.line != r->move_line) {
    r->move_line = item.line;
    r->line_read = !r->skip && r->game.count < MOVE_LINE_LIMIT;
  }
  PgnGame& g = r->game;
  if (!r->line_read || g.count >= MAX_GAME_MOVES) return;
  PgnMove& m = g.moves[g.count++];
  // An over-long move is kept as one that never parses.
  size_t n = std::strlen(item.text);
  if (item.cut || n >= sizeof m.text) n = 0;
  std::memcpy(m.text, item.text, n);
  m.text[n] = 0;
  m.score = SCORE_NONE;
  r->comment_len = 0;
}

void read_comment(ScanReader* r, const PgnItem& item) {
  PgnGame& g = r->game;
  // Nothing to score before the first move, nor after moves that were not collected.
  if (g.count == 0 || g.count >= MAX_GAME_MOVES || !r->line_read) return;
  // Two comments after one move read as one text.
  int n = int(std::strlen(item.text));
  if (n > PGN_TEXT_MAX - r->comment_len) n = PGN_TEXT_MAX - r->comment_len;
  std::memcpy(r->comment + r->comment_len, item.text, size_t(n));
  r->comment_len += n;
  r->comment[r->comment_len] = 0;
  bool black_moved = ((g.first_side + g.count - 1) & 1) == BLACK;
  g.moves[g.count - 1].score = comment_score(r->comment, black_moved);
}

}  // namespace

int scan_pgn(const char* pgn_path, const char* out_path, int mode, const char* bm_path) {
  // The mistakes file has lines in mode 1 only; other modes leave an earlier one alone.
  const char* paths[] = {out_path, bm_path};
  ReplacedFile outs[2];
  int out_count = mode == SCAN_LISTING ? 2 : 1;
  if (mode == SCAN_LISTING && tool_paths_same(out_path, bm_path)) {
    print_linef("output file %s is the mistakes file %s: nothing done", out_path, bm_path);
    return 1;
  }
  FILE* in;
  if (!open_tool_job(pgn_path, "rb", paths, outs, out_count, &in)) return 1;
  FILE* out = outs[0].f;
  FILE* bm_out = mode == SCAN_LISTING ? outs[1].f : nullptr;
  // Both too large for a stack; the buffer outlives the file, closed below.
  const auto out_buffer = std::make_unique<char[]>(WRITE_BUFFER);
  std::setvbuf(out, out_buffer.get(), _IOFBF, WRITE_BUFFER);

  ScanOutput o{out, bm_out, 0, 0};
  const auto scan = std::make_unique<ScanReader>();
  ScanReader* r = scan.get();
  std::memset(r, 0, sizeof *r);
  r->o = &o;
  r->mode = mode;
  r->game.result_code = SCAN_OTHER_RESULT;

  PgnReader reader;
  pgn_reader_start(&reader, in);
  PgnItem item;
  for (pgn_read(&reader, &item); item.kind != PGN_END; pgn_read(&reader, &item)) {
    if (item.kind == PGN_TAG) read_header(r, item.text);
    else if (item.kind == PGN_MOVE) read_move(r, item);
    else if (item.kind == PGN_COMMENT) read_comment(r, item);
  }
  bool read_failed = reader.read_error;
  hand_over_game(r);
  std::fputc('\n', out);

  std::fclose(in);
  // A file read only in part replaces nothing.
  if (read_failed) print_linef("error reading %s: nothing written", pgn_path);
  bool written = close_tool_outputs(outs, out_count, !read_failed);
  // Leave the game position a search could start from.
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  print_linef("games= %d, positions= %d", o.games, o.positions);
  return read_failed || !written ? 1 : 0;
}

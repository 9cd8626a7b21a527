// Replaying one scanned game and writing its positions in the four formats.
#include <cstdlib>
#include <cstring>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "search/records.h"
#include "services/output.h"
#include "tools/pgn_scan.h"
#include "shell/engine.h"

namespace {

constexpr int FEN_TEXT_SIZE = 128;

// Mode 1: a move is suspected a mistake only away from the opening and the end.
constexpr int MISTAKE_FIRST_MOVE = 11;
constexpr int MISTAKE_END_MARGIN = 10;
constexpr int MISTAKE_LOW = -999;
constexpr int MISTAKE_HIGH = 249;
constexpr int MISTAKE_RISE_SOON = 30;
constexpr int MISTAKE_RISE_LATER = 50;
// Scores below this are shown as no score in the listing.
constexpr int LISTING_SCORE_FLOOR = -9999;

// Mode 2: book moves are skipped at the start, the decided end is left out.
constexpr int EVAL_BOOK_MOVES = 20;
constexpr int EVAL_END_MARGIN = 4;
constexpr int EVAL_MOVE_LIMIT = 280;
constexpr int EVAL_FIFTY_LIMIT = 25;
constexpr int EVAL_SCORE_LIMIT = 19999;

// Mode 3: the opening and middlegame, until the game is decided.
constexpr int PLAYED_MOVE_LIMIT = 200;
constexpr int PLAYED_DECIDED = 500;

// Mode 4: rook against rook with one pawn.
constexpr int ROOK_UNITS = 5;

bool in_check(const Position* pos) { return is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1); }

bool has_score(int16_t s) { return s != SCORE_NONE && s != SCORE_UNREADABLE; }

// Game result from the side to move's view: 1 win, 0.5 draw, 0 loss.
double result_for(int result_code, int side) {
  double white = result_code == SCAN_WHITE_WINS ? 1.0 : result_code == SCAN_BLACK_WINS ? 0.0 : 0.5;
  return side == WHITE ? white : 1.0 - white;
}

bool looks_like_mistake(const PgnGame* g, int i) {
  int b = g->moves[i - 1].score;
  int d = std::abs(b) / 10;
  if (b < MISTAKE_LOW || b > MISTAKE_HIGH) return false;
  if (g->moves[i + 7].score < MISTAKE_LOW) return false;
  return g->moves[i + 1].score > b + d + MISTAKE_RISE_SOON && g->moves[i + 3].score > b + d + MISTAKE_RISE_SOON &&
         g->moves[i + 7].score > b + d + MISTAKE_RISE_LATER;
}

void write_listing_line(ScanOutput* o, const PgnGame* g, int i, const Position* pos, bool* previous_mistake) {
  const PgnMove& m = g->moves[i];
  char prefix[16];
  if (pos->side == WHITE) std::snprintf(prefix, sizeof prefix, "%3d. ", (i + g->first_side) / 2 + 1);
  else std::strcpy(prefix, "     ");
  char comment[512] = "";
  size_t len = 0;
  auto add = [&](const char* text) {
    size_t n = std::strlen(text);
    if (len + n >= sizeof comment) n = sizeof comment - 1 - len;
    std::memcpy(comment + len, text, n);
    len += n;
    comment[len] = 0;
  };
  if (m.score >= LISTING_SCORE_FLOOR) {
    char s[32];
    int white_view = pos->side == WHITE ? m.score : -m.score;
    std::snprintf(s, sizeof s, "%6.2f", white_view / 100.0);
    add(s);
  }
  char fen[FEN_TEXT_SIZE];
  char epd[FEN_TEXT_SIZE + 64];
  if (*previous_mistake && m.score >= LISTING_SCORE_FLOOR) {
    write_fen(pos, fen, 1);
    std::snprintf(epd, sizeof epd, "%s bm %s;", fen, m.text);
    add(" ! ");
    add(epd);
    if (o->bm_out) std::fprintf(o->bm_out, "%s\n", epd);
  }
  *previous_mistake = false;
  if (i > MISTAKE_FIRST_MOVE && i < g->count - MISTAKE_END_MARGIN && looks_like_mistake(g, i)) {
    write_fen(pos, fen, 1);
    std::snprintf(epd, sizeof epd, "%s am %s;", fen, m.text);
    add(" ? ");
    add(epd);
    *previous_mistake = true;
  }
  std::fprintf(o->out, "%s %-6s  {%s}\n", prefix, m.text, comment);
}

// Sets up the game's first position; false (with a message) for a FEN tag the board refuses.
bool set_start(ScanOutput* o, const PgnGame* g) {
  Position* pos = &engine.search.game_td->pos;
  if (!g->fen[0]) {
    set_from_fen(pos, START_FEN);
    return true;
  }
  int r = set_from_fen(pos, g->fen);
  const char* why = r != 0 ? "castling rights do not fit the board" : position_unsound_reason(pos);
  if (!why) return true;
  print_linef("game %d not replayed: FEN tag refused (%s)", o->games, why);
  set_from_fen(pos, START_FEN);
  return false;
}

}  // namespace

void scan_game(ScanOutput* o, const PgnGame* g, int mode) {
  if (!set_start(o, g)) return;
  Position* pos = &engine.search.game_td->pos;
  bool previous_mistake = false;
  char fen[FEN_TEXT_SIZE];
  for (int i = 0; i < g->count; ++i) {
    const PgnMove& m = g->moves[i];
    Move move;
    if (!parse_move(pos, m.text, &move)) break;
    switch (mode) {
      case SCAN_LISTING: write_listing_line(o, g, i, pos, &previous_mistake); break;
      case SCAN_EVAL_RESULT:
        if (i < g->count - EVAL_END_MARGIN && (i >= EVAL_BOOK_MOVES || m.score != 0) && i < EVAL_MOVE_LIMIT &&
            pos->fifty <= EVAL_FIFTY_LIMIT && m.score >= -EVAL_SCORE_LIMIT && m.score <= EVAL_SCORE_LIMIT &&
            !in_check(pos)) {
          write_fen(pos, fen, 0);
          std::fprintf(o->out, "%s ce %d; gr %0.1f;\n", fen, m.score, result_for(g->result_code, pos->side));
          o->positions++;
        }
        break;
      case SCAN_MOVE_PLAYED:
        if (i > PLAYED_MOVE_LIMIT) return;
        // A move without a score has no label to write, and says nothing about
        // whether the game is still open.
        if (!has_score(m.score)) return;
        if (!in_check(pos)) {
          write_fen(pos, fen, 1);
          std::fprintf(o->out, "%s bm %s; ce %d;\n", fen, m.text, m.score);
          o->positions++;
        }
        break;
      case SCAN_ROOK_ENDINGS:
        if (pos->nonpawn_mat[WHITE] == ROOK_UNITS && pos->nonpawn_mat[BLACK] == ROOK_UNITS &&
            popcount(pos->bb[WHITE][PAWN] | pos->bb[BLACK][PAWN]) == 1 && has_score(m.score)) {
          write_fen(pos, fen, 1);
          std::fprintf(o->out, "%s bm %s; ce %d; tune %0.5f;\n", fen, m.text, m.score,
                       result_for(g->result_code, pos->side));
          o->positions++;
        }
        break;
    }
    if (!game_make_move(pos, move)) break;
    if (mode == SCAN_MOVE_PLAYED && std::abs(int(m.score)) > PLAYED_DECIDED) return;
  }
  if (mode == SCAN_LISTING) std::fputc('\n', o->out);
}

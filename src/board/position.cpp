#include "board/position.h"
#include <cassert>
#include <cstdio>
#include <cstring>
#include "board/attacks.h"
#include "board/block.h"
#include "board/makemove.h"
#include "board/text_hook.h"

uint64_t zobrist[16][64];

void generate_zobrist() {
  static bool done = false;
  if (done) return;
  done = true;
  uint32_t z = 1, w = 1;
  auto next = [&]() -> uint32_t {
    z = 36969 * (z & 0xFFFF) + (z >> 16);
    w = 18000 * (w & 0xFFFF) + (w >> 16);
    return (z << 16) + w;
  };
  uint64_t* keys = &zobrist[0][0];
  for (int i = 0; i < 1024; i++) {
    uint64_t k;
    do {
      uint64_t hi = next();
      uint64_t lo = next();
      k = (hi << 32) | lo;
    } while (std::popcount(k) < 24);
    keys[i] = k;
    for (int j = 0; j < i; j++) {
      if (std::popcount(keys[j] ^ k) <= 5) {
        emit_text(TEXT_LINE, "bad hashcode");
        break;
      }
    }
  }
}

void position_clear(Position* pos) {
  std::memset(pos->board, 0, sizeof pos->board);
  std::memset(pos->bb, 0, sizeof pos->bb);
  pos->mat_sig[0] = pos->mat_sig[1] = 0;
  pos->nonpawn_mat[0] = pos->nonpawn_mat[1] = 0;
  pos->fifty = 0;
  pos->castle = 15;
  pos->ep_square = NO_SQUARE;
  pos->king_sq[0] = pos->king_sq[1] = NO_SQUARE;
  BoardBlock* td = pos->thread;
  td->hist_len = 0;
  td->hist_dropped = 0;
  td->ply = 1;
  td->last_move = 0;
}

void put_piece(Position* pos, int colour, int type, int square) {
  assert(square >= 0 && square < 64 && type >= PAWN && type <= KING && (colour == WHITE || colour == BLACK));
  pos->board[square] = uint8_t(make_piece(colour, type));
  pos->mat_sig[colour] += MAT_SIG_VALUE[type];
  pos->nonpawn_mat[colour] += NONPAWN_VALUE[type];
  pos->bb[colour][0] |= bit(square);
  pos->bb[colour][type] |= bit(square);
  if (type == KING) pos->king_sq[colour] = uint8_t(square);
}

void compute_keys(Position* pos) {
  uint64_t key = 0, pawn_key = 0;
  for (int s = 0; s < 64; s++) {
    int p = pos->board[s];
    if (!p) continue;
    key ^= zobrist[p][s];
    if (piece_type(p) == PAWN) pawn_key ^= zobrist[p][s];
  }
  if (pos->ep_square != NO_SQUARE) key ^= zobrist[0][pos->ep_square];
  key ^= zobrist[0][pos->castle];
  pos->key = (key & ~uint64_t(1)) + pos->side;
  pos->pawn_key = pawn_key;
}

namespace {
constexpr int COUNT_LIMIT = 1 << 12;
// Longest part of a refused text echoed back (an input line is shorter).
constexpr int FEN_ECHO_LIMIT = 5000;

// The square was passed over by the last move, a double step of the side not to move.
bool ep_square_explained(const Position* pos, int ep) {
  int us = pos->side, them = us ^ 1;
  if (square_rank(ep) != (us == WHITE ? 5 : 2)) return false;
  int victim = us == WHITE ? ep - 8 : ep + 8;
  int origin = us == WHITE ? ep + 8 : ep - 8;
  // And a pawn of the side to move can take there, as after a move.
  return pos->board[ep] == 0 && pos->board[origin] == 0 && pos->board[victim] == make_piece(them, PAWN) &&
         (pawn_attacks[them][ep] & pos->bb[us][PAWN]);
}
// A field of digits alone, or -1. Long runs saturate instead of overflowing.
int read_count_field(const char* p) {
  int v = 0, digits = 0;
  for (; *p >= '0' && *p <= '9'; p++, digits++) v = v < COUNT_LIMIT ? v * 10 + (*p - '0') : v;
  return digits > 0 && (*p == 0 || *p == ' ') ? v : -1;
}

// Every count from 100 on is the same draw, so the clock is kept at most there.
int read_half_move_clock(const char* p) {
  int v = read_count_field(p);
  return v < 0 ? 0 : v > FIFTY_MOVE_PLIES ? FIFTY_MOVE_PLIES : v;
}
}  // namespace

int set_from_fen(Position* pos, const char* text) {
  position_clear(pos);
  const char* p = text;
  while (*p == ' ') p++;  // a leading space must not empty the placement
  int rank = 7, file = 0;
  static const char pieces[] = "PNBRQK";
  for (; *p && *p != ' '; p++) {
    char c = *p;
    // The counters saturate so an endless placement cannot overflow them;
    // nothing that far off the board is ever written.
    if (c == '/') {
      if (rank > -COUNT_LIMIT) rank--;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      if (file < COUNT_LIMIT) file += c - '0';
    } else {
      const char* w = std::strchr(pieces, c);
      const char* b = (c >= 'a' && c <= 'z') ? std::strchr(pieces, c - 32) : nullptr;
      if (c && (w || b)) {
        int sq = rank * 8 + file;
        // Squares counted past the board are not written, and neither is a
        // square an overrunning rank spills onto after it was filled.
        if (sq >= 0 && sq < 64 && !pos->board[sq]) {
          if (w) put_piece(pos, WHITE, int(w - pieces) + 1, sq);
          else put_piece(pos, BLACK, int(b - pieces) + 1, sq);
        }
        if (file < COUNT_LIMIT) file++;
      }
    }
  }
  pos->castle = 0;
  pos->ep_square = NO_SQUARE;
  // Fields are separated by runs of spaces: a doubled space must not lose
  // the side to move.
  while (*p == ' ') p++;
  // A text of the placement alone is White to move, as most readers take
  // it; the side of the position set before must never leak in.
  pos->side = *p == 'b' ? BLACK : WHITE;
  while (*p && *p != ' ') p++;  // rest of the side field
  while (*p == ' ') p++;
  for (; *p && *p != ' '; p++) {
    if (*p == 'K') pos->castle |= 1;
    else if (*p == 'Q') pos->castle |= 2;
    else if (*p == 'k') pos->castle |= 4;
    else if (*p == 'q') pos->castle |= 8;
  }
  while (*p == ' ') p++;
  int ep = NO_SQUARE;
  for (; *p && *p != ' '; p++) {
    if (*p >= 'a' && *p <= 'h') ep = *p - 'a';
    else if (*p >= '1' && *p <= '8' && ep < 64) ep += (*p - '1') * 8;
  }
  // Only a square a double step of the other side explains is kept: any
  // other would make an en-passant capture remove a pawn that is not there.
  if (ep < 64 && ep_square_explained(pos, ep)) pos->ep_square = uint8_t(ep);
  // The half-move clock, when the text has one: a GUI declares the fifty-move
  // draw from it. EPD operations after the four fields are words, never a count.
  while (*p == ' ') p++;
  pos->fifty = uint8_t(read_half_move_clock(p));
  BoardBlock* td = pos->thread;
  std::memset(&td->states[0], 0, 2 * sizeof(StateEntry));
  td->hist_len = 0;
  compute_keys(pos);
  if (unfit_castling_rights(pos)) {
    char line[FEN_ECHO_LIMIT + 32];
    std::snprintf(line, sizeof line, "Illegal EPD - %.*s", FEN_ECHO_LIMIT, text);
    emit_text(TEXT_NOTICE, line);
    return -1;
  }
  return 0;
}

int unfit_castling_rights(const Position* pos) {
  const uint8_t* b = pos->board;
  auto at = [b](int sq, int colour, int type) { return b[sq] == make_piece(colour, type); };
  bool white_king = at(4, WHITE, KING), black_king = at(60, BLACK, KING);
  int unfit = 0;
  if (!(white_king && at(7, WHITE, ROOK))) unfit |= 1;
  if (!(white_king && at(0, WHITE, ROOK))) unfit |= 2;
  if (!(black_king && at(63, BLACK, ROOK))) unfit |= 4;
  if (!(black_king && at(56, BLACK, ROOK))) unfit |= 8;
  return unfit & pos->castle;
}

void drop_unfit_castling(Position* pos) {
  int unfit = unfit_castling_rights(pos);
  if (!unfit) return;
  pos->castle = uint8_t(pos->castle & ~unfit);
  compute_keys(pos);
}

void square_name(int sq, char* out) {
  out[0] = char('a' + square_file(sq));
  out[1] = char('1' + square_rank(sq));
  out[2] = 0;
}

void write_fen(const Position* pos, char* buffer, int counters_flag) {
  static const char letters[] = " PNBRQK  pnbrqk ";
  char* o = buffer;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int p = pos->board[rank * 8 + file];
      if (!p) {
        empty++;
        continue;
      }
      if (empty) *o++ = char('0' + empty);
      empty = 0;
      *o++ = letters[p];
    }
    if (empty) *o++ = char('0' + empty);
    if (rank) *o++ = '/';
  }
  *o++ = ' ';
  *o++ = pos->side ? 'b' : 'w';
  *o++ = ' ';
  if (!pos->castle) *o++ = '-';
  if (pos->castle & 1) *o++ = 'K';
  if (pos->castle & 2) *o++ = 'Q';
  if (pos->castle & 4) *o++ = 'k';
  if (pos->castle & 8) *o++ = 'q';
  *o++ = ' ';
  if (pos->ep_square == NO_SQUARE) {
    *o++ = '-';
  } else {
    square_name(pos->ep_square, o);
    o += 2;
  }
  *o = 0;
  if (counters_flag) std::sprintf(o, " %d %d", pos->fifty, game_plies(pos->thread));
}

const char* position_unsound_reason(const Position* pos) {
  for (int c = 0; c < 2; c++) {
    if (popcount(pos->bb[c][KING]) != 1) return "each side needs exactly one king";
    if (popcount(pos->bb[c][PAWN]) > 8) return "more than 8 pawns of one colour";
    if (popcount(pos->bb[c][0]) > 16) return "more than 16 pieces of one colour";
  }
  constexpr Bitboard back_ranks = RANK_1 | RANK_8;
  if ((pos->bb[0][PAWN] | pos->bb[1][PAWN]) & back_ranks) return "pawn on the first or last rank";
  int other = pos->side ^ 1;
  if (is_attacked(pos, pos->king_sq[other], pos->side)) return "the side not to move is in check";
  return nullptr;
}

int set_from_fen_checked(Position* pos, const char* text, const char** reason) {
  // Parse into a scratch copy of the whole block state that set_from_fen touches,
  // so a refused text leaves the game exactly as it was.
  BoardBlock* td = pos->thread;
  Position saved = *pos;
  StateEntry saved_states[2] = {td->states[0], td->states[1]};
  int16_t hist_len = td->hist_len, ply = td->ply;
  int32_t dropped = td->hist_dropped;
  Move last = td->last_move;
  int r = set_from_fen(pos, text);
  const char* why = position_unsound_reason(pos);
  if (reason) *reason = why;
  if (!why) return r;
  *pos = saved;
  td->states[0] = saved_states[0];
  td->states[1] = saved_states[1];
  td->hist_len = hist_len;
  td->hist_dropped = dropped;
  td->ply = ply;
  td->last_move = last;
  emit_textf(TEXT_NOTICE, "position refused: %s", why);
  return -2;
}

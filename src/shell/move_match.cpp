/*
 * Finds the legal move that a coordinate text names by generating the position's moves and
 * comparing squares and promotion piece, so the result carries whatever the generator encoded in
 * it.
 */
#include "shell/move_match.h"
#include <cctype>
#include <cstring>
#include "board/movegen.h"
#include "search/records.h"

static int parse_square(const char* s) {
  if (s[0] < 'a' || s[0] > 'h' || s[1] < '1' || s[1] > '8') return NO_SQUARE;
  // Files count from a and ranks from 1: "e4" gives 4 + 3 * 8 = 28.
  return (s[0] - 'a') + (s[1] - '1') * 8;
}

static int promotion_letter_type(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'q': return QUEEN;
    case 'r': return ROOK;
    case 'b': return BISHOP;
    case 'n': return KNIGHT;
    default: return NO_TYPE;
  }
}

Move match_coordinate_move(Position* pos, const char* text) {
  size_t len = std::strlen(text);
  if (len != 4 && len != 5) return MOVE_NONE;
  int from = parse_square(text), to = parse_square(text + 2);
  if (from == NO_SQUARE || to == NO_SQUARE) return MOVE_NONE;
  int promo = len == 5 ? promotion_letter_type(text[4]) : NO_TYPE;
  if (len == 5 && promo == NO_TYPE) return MOVE_NONE;

  // The moves land in the list of the thread's current ply, ended by MOVE_END, so pos->thread must
  // be set.
  gen_all_moves(pos);
  ThreadData* td = pos->thread;
  for (const MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; ++e) {
    Move m = e->move;
    if (m == MOVE_NONE || move_from(m) != from || move_to(m) != to) continue;
    // A promotion needs its letter: "e7e8" never matches a promoting pawn, and "e2e4q" matches
    // nothing.
    if (promo == NO_TYPE ? is_promotion(m) : (!is_promotion(m) || promotion_type(m) != promo)) continue;
    if (is_legal(pos, pos->side, m)) return m;
  }
  return MOVE_NONE;
}

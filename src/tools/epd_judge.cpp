/*
 * Reads the moves listed in a record with parse_move and compares them with the move the engine
 * chose. The game position in engine.search must be the record's own when either function is
 * called, since the texts are read there.
 */
#include "tools/epd_judge.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include "board/notation.h"
#include "search/records.h"
#include "shell/engine.h"

namespace {

constexpr const char* MOVE_LIST_SEPARATORS = " ,;\"";
constexpr const char* POINTS_SEPARATORS = ", \"\n\r";

bool reads_as(const char* text, Move m) {
  Move parsed;
  return parse_move(&engine.search.game_td->pos, text, &parsed) && parsed == m;
}

}  // namespace

bool epd_move_correct(const EpdRecord& r, Move m) {
  if (r.has_bm) {
    bool found = false;
    // One correct answer per record, however often the move is listed.
    for_each_word(r.bm, MOVE_LIST_SEPARATORS, [&](const char* w) { found = found || reads_as(w, m); });
    return found;
  }
  if (!r.has_am) return false;
  // Unreadable words are passed over, and an am list with no readable move at all counts as not
  // correct.
  bool any_read = false, played = false;
  for_each_word(r.am, MOVE_LIST_SEPARATORS, [&](const char* w) {
    Move parsed;
    if (!parse_move(&engine.search.game_td->pos, w, &parsed)) return;
    any_read = true;
    played = played || parsed == m;
  });
  return any_read && !played;
}

EpdPoints epd_points(const EpdRecord& r, Move m) {
  EpdPoints p{0, 0};
  if (!r.has_c0 || !std::strchr(r.c0, '=')) return p;
  // INT_MIN marks that no item was read, so negative points can still be the best. With "e4=4,
  // Nf3=10" and e4 played, scored is 4 and possible is 10.
  int best = INT_MIN;
  for_each_word(r.c0, POINTS_SEPARATORS, [&](char* w) {
    char* eq = std::strchr(w, '=');
    if (!eq) return;
    *eq = 0;
    long v = std::strtol(eq + 1, nullptr, 10);
    int points = v > 1000000 ? 1000000 : v < -1000000 ? -1000000 : int(v);
    if (points > best) best = points;
    if (reads_as(w, m)) p.scored = points;
  });
  if (best != INT_MIN) p.possible = best;
  return p;
}

/*
 * Looks positions up in opening book files, prints what it finds and picks a move. A probe runs in
 * a fixed order: read the candidates under the position's key, take out the illegal ones, weigh
 * and choose, then list. The path for "go" adds a depth limit per book and tries the move on the
 * board to rule out a draw, while the console command probes both books for their listings alone.
 * Protocol and noise level decide what is printed.
 */
#include "shell/book_probe.h"
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "book/book_choice.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "search/records.h"
#include "shell/console.h"
#include "services/output.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

namespace {

// Console listings are silenced along with the search output.
constexpr float QUIET_NOISE = 9999;

// Needs five bytes in `out`: the second name starts on the terminator of the first, so "e2" and
// "e4" join as "e2e4".
void squares_text(Move m, char* out) {
  square_name(move_from(m), out);
  square_name(move_to(m), out + 2);
}

void print_listing(const Position* pos, const BookCandidates& cands, const BookChoice& choice) {
  char move[8];
  if (engine.shell_state.protocol == PROTOCOL_UCI) {
    // Up to 128 moves of five characters: more than print_linef holds.
    char line[64 + BOOK_MAX_CANDIDATES * 5];
    int n = std::snprintf(line, sizeof line, "info string ( book moves are: ");
    for (int i = 0; i < cands.count; ++i) {
      if (!book_entry_walked(cands.entry[i])) continue;
      squares_text(polyglot_to_move_at(pos, cands.entry[i].move), move);
      n += std::snprintf(line + n, sizeof line - size_t(n), "%s ", move);
    }
    std::snprintf(line + n, sizeof line - size_t(n), " )");
    print_line(line);
    return;
  }
  if (engine.shell_state.noise >= QUIET_NOISE) return;
  double s = double(choice.weight_sum), d = double(choice.adjusted_sum);
  for (int i = 0; i < cands.count; ++i) {
    const BookEntry& e = cands.entry[i];
    if (!book_entry_walked(e)) continue;
    squares_text(polyglot_to_move_at(pos, e.move), move);
    // Each share is taken of its own sum: weight 30 of 40 prints as 75.00%, an adjusted weight of
    // 20 out of 25 as 80.00%. An adjusted sum of zero prints 0.00% instead of dividing by it.
    print_linef("  %s  cnt= %5d, weight= %5.2f%% -> %5.2f%%", move, int(e.weight), 100.0 * e.weight / s,
                d > 0 ? 100.0 * double(choice.adjusted[i]) / d : 0.0);
  }
  squares_text(polyglot_to_move_at(pos, cands.entry[choice.chosen].move), move);
  print_linef("selecting %s", move);
}

bool quiet_console() {
  return engine.shell_state.protocol != PROTOCOL_UCI && engine.shell_state.noise >= QUIET_NOISE;
}

void print_dropped(const Position* pos, const BookCandidates& dropped) {
  if (quiet_console()) return;
  char line[96 + BOOK_MAX_CANDIDATES * 5];
  int n = std::snprintf(line, sizeof line, "%sbook moves not legal here, left out: ", info_prefix());
  char move[8];
  for (int i = 0; i < dropped.count; ++i) {
    squares_text(polyglot_to_move_at(pos, dropped.entry[i].move), move);
    n += std::snprintf(line + n, sizeof line - size_t(n), "%s%s", i ? " " : "", move);
  }
  print_line(line);
}

}  // namespace

Move book_probe(Position* pos, const char* path) {
  BookCandidates cands, dropped;
  InputFileStatus status;
  if (book_read_candidates(path, polyglot_key(pos), &cands, &status) == 0) {
    // A book that is not there says nothing; one that is there but cannot be read does.
    if (status != INPUT_FILE_OK && status != INPUT_FILE_MISSING && !quiet_console())
      print_linef("%sbook %s not read: %s", info_prefix(), path, input_file_reason(status));
    return MOVE_NONE;
  }
  // A book is outside input: only moves the position really has are listed and weighed.
  book_drop_illegal(pos, &cands, &dropped);
  if (dropped.count) print_dropped(pos, dropped);
  BookChoice choice;
  book_choose(cands, engine.settings.own_book_variety, int(next_random(engine.random) % BOOK_RANDOM_RANGE), &choice);
  // A negative index means nothing was chosen; leaving here keeps print_listing from indexing the
  // entries with it.
  if (choice.chosen < 0) return MOVE_NONE;
  print_listing(pos, cands, choice);
  return polyglot_to_move_at(pos, cands.entry[choice.chosen].move);
}

Move game_book_move() {
  ThreadData* td = engine.search.game_td;
  Position* pos = &td->pos;
  int n = td->hist_len;
  int played = game_plies(td);
  Move m = MOVE_NONE;
  // A limit of 8 covers half-moves 0 to 7, and 0 turns the book off. The second book is asked only
  // when the first gave no move.
  if (played < engine.settings.own_book_depth) m = book_probe(pos, engine.settings.own_book_file);
  if (!m && played < engine.settings.own_book2_depth) m = book_probe(pos, engine.settings.own_book2_file);
  if (!m) return MOVE_NONE;
  // Trying the move must not overwrite the move a take-back left for "]".
  StateEntry kept = td->states[n];
  if (!game_make_move(pos, m)) return MOVE_NONE;
  // The draw test needs the position after the move, so the move is made first and taken back
  // whatever the answer.
  bool draw = is_draw(pos, 0);
  game_unmake_move(pos);
  td->states[n] = kept;
  if (draw) return MOVE_NONE;
  char from[3], to[3];
  square_name(move_from(m), from);
  square_name(move_to(m), to);
  print_linef("%s book move is %s%s", engine.shell_state.protocol == PROTOCOL_UCI ? "info string" : "", from, to);
  return m;
}

// No depth limit applies here and the returned moves are ignored, so a listing can appear at any
// stage of the game.
void console_book(const ConsoleWords&) {
  Position* pos = &engine.search.game_td->pos;
  book_probe(pos, engine.settings.own_book_file);
  print_line("");
  book_probe(pos, engine.settings.own_book2_file);
  print_line("");
}

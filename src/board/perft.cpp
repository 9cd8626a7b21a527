/*
 * Counts the legal move sequences of a given length by walking the tree with make_move and
 * unmake_move, adding leaves to td->nodes. perft_command checks the position, resets the ply, list
 * start and counter, then times the walk.
 */
#include "board/perft.h"

#include <chrono>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/picker.h"
#include "search/records.h"
#include "shell/output.h"
#include "shell/shell_state.h"

namespace {
constexpr uint16_t PERFT_PICK_MODE = 0x60;  // all promotions, no hash move
constexpr int PERFT_MAX_DEPTH = 20;
}  // namespace

// depth must be at least 1, since the recursion ends only at exactly 1; side must be the side to
// move.
void perft(ThreadData* td, int side, int ply, int depth) {
  Position* pos = &td->pos;
  PlyRecord* pr = &td->plies[ply];
  pr->checker_sq = uint8_t(find_attacker(pos, pos->king_sq[side], 1 - side, occupancy(pos)));
  pr->in_check = pr->checker_sq != NO_SQUARE;
  pr->hash_move = MOVE_NONE;
  pr->pick_mode = PERFT_PICK_MODE;

  while (MoveEntry* e = pick_next(pos)) {
    Move m = e->move;
    if (m == MOVE_NONE || !is_legal(pos, side, m)) continue;
    // Last-level moves are counted without being played: depth 2 from the starting position plays
    // 20 moves and counts 400.
    if (depth == 1) {
      ++td->nodes;
      continue;
    }
    make_move(pos, m);
    perft(td, 1 - side, ply + 1, depth - 1);
    unmake_move(pos);
  }
}

void perft_command(int n) {
  ThreadData* td = game_td;
  if (!td) return;
  if (n > PERFT_MAX_DEPTH) n = PERFT_MAX_DEPTH;
  const char* reason = position_unsound_reason(&td->pos);
  if (reason) {
    print_linef("%sperft refused: %s", info_prefix(), reason);
    return;
  }
  td->ply = 1;
  td->plies[1].list_begin = &td->move_stack[2];
  auto start = std::chrono::steady_clock::now();
  td->nodes = 0;
  if (n >= 1) perft(td, td->pos.side, 1, n);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double count = double(td->nodes);
  // The added 0.001 avoids dividing by zero when the walk takes no measurable time.
  print_linef("visited %0.0f nodes in %0.3f seconds, nps= %0.0f", count, seconds, count / (seconds + 0.001));
}

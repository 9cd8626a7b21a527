/*
 * Walks the legal move tree recursively with the search's own staged picker and adds one to the
 * thread's node counter for each legal move at the last ply. perft_leaves sets up the first ply
 * and the counter, then count_leaves does the walk and unwinds once the optional stop check
 * reports true.
 */
#include "search/perft.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/picker.h"
#include "search/records.h"

namespace {

constexpr uint16_t PERFT_PICK_MODE = 0x60;  // all promotions, no hash move
// Nodes two plies above the leaves between stop checks: a few thousand checks
// a second, too few to show in the speed.
constexpr uint32_t STOP_CHECK_INTERVAL = 1024;

struct PerftStop {
  PerftStopCheck check;
  uint32_t countdown;
  bool stopped;
};

void count_leaves(ThreadData* td, int side, int ply, int depth, PerftStop* stop) {
  Position* pos = &td->pos;
  PlyRecord* pr = &td->plies[ply];
  pr->checker_sq = uint8_t(find_attacker(pos, pos->king_sq[side], 1 - side, occupancy(pos)));
  pr->in_check = pr->checker_sq != NO_SQUARE;
  pr->hash_move = MOVE_NONE;
  pr->pick_mode = PERFT_PICK_MODE;
  if (stop && depth == 2 && --stop->countdown == 0) {
    stop->countdown = STOP_CHECK_INTERVAL;
    stop->stopped = stop->check();
  }

  while (MoveEntry* e = pick_next(pos)) {
    Move m = e->move;
    if (m == MOVE_NONE || !is_legal(pos, side, m)) continue;
    // Leaf moves are counted without being made, which spares the largest ply its make and unmake.
    if (depth == 1) {
      ++td->nodes;
      continue;
    }
    make_move(pos, m);
    count_leaves(td, 1 - side, ply + 1, depth - 1, stop);
    unmake_move(pos);
    // Tested only after the move is taken back, so a count that ends early still unwinds every
    // move it made.
    if (stop && stop->stopped) return;
  }
}

}  // namespace

void perft(ThreadData* td, int side, int ply, int depth) { count_leaves(td, side, ply, depth, nullptr); }

uint64_t perft_leaves(ThreadData* td, int depth, PerftStopCheck stop_check, bool* stopped) {
  td->ply = 1;
  td->plies[1].list_begin = &td->move_stack[2];
  td->nodes = 0;
  PerftStop stop{stop_check, STOP_CHECK_INTERVAL, false};
  if (depth >= 1) count_leaves(td, td->pos.side, 1, depth, stop_check ? &stop : nullptr);
  if (stopped) *stopped = stop.stopped;
  return td->nodes;
}

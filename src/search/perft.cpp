#include "search/perft.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/picker.h"
#include "search/records.h"

namespace {
constexpr uint16_t PERFT_PICK_MODE = 0x60;  // all promotions, no hash move
}  // namespace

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
    if (depth == 1) {
      ++td->nodes;
      continue;
    }
    make_move(pos, m);
    perft(td, 1 - side, ply + 1, depth - 1);
    unmake_move(pos);
  }
}

uint64_t perft_leaves(ThreadData* td, int depth) {
  td->ply = 1;
  td->plies[1].list_begin = &td->move_stack[2];
  td->nodes = 0;
  if (depth >= 1) perft(td, td->pos.side, 1, depth);
  return td->nodes;
}

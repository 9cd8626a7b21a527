#include "search/records.h"
#include <cstdlib>
#include <cstring>

SearchControl search_control;
ThreadData* thread_blocks[MAX_THREADS];
ThreadData* game_td;

ThreadData* alloc_thread_data(uint8_t thread_index) {
  auto* td = static_cast<ThreadData*>(std::calloc(1, sizeof(ThreadData)));
  if (!td) return nullptr;
  td->thread_index = thread_index;
  td->ply = 1;
  td->pos.thread = td;
  td->pos.ep_square = NO_SQUARE;
  td->pos.king_sq[0] = td->pos.king_sq[1] = NO_SQUARE;
  td->move_stack[0].move = MOVE_END;
  td->move_stack[1].move = MOVE_END;
  for (auto& p : td->plies) p.list_begin = p.cursor = &td->move_stack[2];
  return td;
}

void free_thread_data(ThreadData* td) { std::free(td); }

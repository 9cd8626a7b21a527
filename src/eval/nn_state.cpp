// The network's per-thread buffers, sized from the networks loaded.
#include "eval/nn_state.h"
#include <cstdlib>
#include "board/types.h"

namespace {

// Whole 32-byte lines, so each part of the block starts aligned.
constexpr uint64_t LINE_FLOATS = 32 / sizeof(float);

}  // namespace

bool nn_grow_thread_state(NnThreadState* st, int hidden1, int hidden2) {
  if (hidden1 < st->hidden1_room) hidden1 = st->hidden1_room;
  if (hidden2 < st->hidden2_room) hidden2 = st->hidden2_room;
  const uint64_t part1 = round_up(uint64_t(hidden1), LINE_FLOATS), part2 = round_up(uint64_t(hidden2), LINE_FLOATS);
  // Two slots' sums, then a1, then a2.
  const uint64_t floats = 3 * part1 + part2;
  auto* block = static_cast<float*>(std::aligned_alloc(LINE_FLOATS * sizeof(float), floats * sizeof(float)));
  if (!block) return false;
  std::free(st->buffer);
  st->buffer = block;
  st->hidden1_room = hidden1;
  st->hidden2_room = hidden2;
  for (int s = 0; s < 2; s++) {
    st->slots[s].sums = block + uint64_t(s) * part1;
    st->slots[s].inputs.count = 0;
    st->slots[s].network_id = 0;
  }
  st->a1 = block + 2 * part1;
  st->a2 = block + 3 * part1;
  return true;
}

void nn_release_thread_state(NnThreadState* st) {
  std::free(st->buffer);
  st->buffer = st->a1 = st->a2 = nullptr;
  st->slots[0].sums = st->slots[1].sums = nullptr;
  st->slots[0].network_id = st->slots[1].network_id = 0;
  st->slots[0].inputs.count = st->slots[1].inputs.count = 0;
  st->hidden1_room = st->hidden2_room = 0;
}

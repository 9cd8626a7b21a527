// Per-thread state of the network evaluation, kept next to EvalInfo.
#pragma once
#include <cstdint>
#include "eval/nn_format.h"
#include "eval/nn_inputs.h"

// The first-layer sums of the last position evaluated with one side to
// move, so the next evaluation with that side adds and subtracts only the
// inputs that changed.
struct FeatureSlot {
  NnInputSet inputs;  // empty while inputs.count is 0
  int16_t ply;
  uint32_t network_id;  // 0: empty
  float* sums;          // H1 floats before bias and activation, in the thread's buffer
};

// A mark of the difference step. Not a character type, so writing marks
// cannot alias the lists and counts the compiler keeps in registers.
enum NnMark : uint8_t { MARK_NONE = 0, MARK_OLD = 1, MARK_NEW = 2, MARK_BOTH = 3 };

struct NnThreadState {
  uint8_t ready;
  NnInputSet features;  // of the position being evaluated
  FeatureSlot slots[2];
  // One block for both slots' sums and the activations, sized from the
  // first network in use when it was made and grown for a wider one.
  float* buffer;
  int hidden1_room;
  int hidden2_room;
  float* a1;
  float* a2;
  // Scratch marks of the difference step, left all zero between calls.
  NnMark marks[NN_MAX_TOTAL_INPUTS];
};

// Makes room for networks of these sizes; a new block empties both slots.
// False, with the state as it was, when memory runs out.
bool nn_grow_thread_state(NnThreadState* st, int hidden1, int hidden2);
inline bool nn_reserve_thread_state(NnThreadState* st, int hidden1, int hidden2) {
  if (st->buffer && hidden1 <= st->hidden1_room && hidden2 <= st->hidden2_room) return true;
  return nn_grow_thread_state(st, hidden1, hidden2);
}
// Returns the block (the thread block is going away).
void nn_release_thread_state(NnThreadState* st);

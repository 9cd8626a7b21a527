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
  uint32_t network_id;         // 0: empty
  float sums[NN_MAX_HIDDEN1];  // before bias and activation
};

// A mark of the difference step. Not a character type, so writing marks
// cannot alias the lists and counts the compiler keeps in registers.
enum NnMark : uint8_t { MARK_NONE = 0, MARK_OLD = 1, MARK_NEW = 2, MARK_BOTH = 3 };

struct NnThreadState {
  uint8_t ready;
  NnInputSet features;  // of the position being evaluated
  FeatureSlot slots[2];
  float a1[NN_MAX_HIDDEN1];
  float a2[NN_MAX_HIDDEN2];
  float out[NN_MAX_OUTPUTS];
  // Scratch marks of the difference step, left all zero between calls.
  NnMark marks[NN_MAX_TOTAL_INPUTS];
};

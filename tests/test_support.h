// Shared set-up for the unit tests: board tables and keys built once.
#pragma once
#include "board/attacks.h"
#include "board/position.h"
#include "search/records.h"

inline void init_for_tests() {
  static bool done = false;
  if (done) return;
  done = true;
  init_board_tables();
  generate_zobrist();
}

// A zero-filled block of its own, freed with the owner.
struct TestBlock {
  ThreadData* td;
  TestBlock() : td(alloc_thread_data(0)) { init_for_tests(); }
  ~TestBlock() { free_thread_data(td); }
  Position* pos() { return &td->pos; }
  TestBlock(const TestBlock&) = delete;
  TestBlock& operator=(const TestBlock&) = delete;
};

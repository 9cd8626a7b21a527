// Shared set-up for the unit tests: board tables and keys built once.
#pragma once
#include <gtest/gtest.h>
#include "board/attacks.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/report.h"
#include "shell/shell_state.h"

// Square index of a name such as "e4", and a move word from two names.
inline int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
inline Move mv(const char* from, const char* to, Move promo = 0) {
  return Move(make_move_word(sq(from), sq(to)) | promo);
}

inline void init_for_tests() {
  // Lower layers hand their text to the shell, as in the engine.
  install_reporter();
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

// Tests of code that works on the game block, in console mode.
class GameBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_for_tests();
    if (!game_td) game_td = alloc_thread_data(GAME_THREAD_INDEX);
    saved_protocol = shell_state.protocol;
    shell_state.protocol = PROTOCOL_CONSOLE;
  }
  void TearDown() override { shell_state.protocol = saved_protocol; }
  int16_t saved_protocol = 0;
};

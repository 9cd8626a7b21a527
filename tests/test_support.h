// Shared set-up for the unit tests: board tables and keys built once.
#pragma once
#include <gtest/gtest.h>
#include "board/attacks.h"
#include "engine_state.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/engine.h"
#include "shell/report.h"
#include "shell/shell_state.h"

// Square index of a name such as "e4", and a move word from two names.
inline int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
inline Move mv(const char* from, const char* to, Move promo = 0) {
  return Move(make_move_word(sq(from), sq(to)) | promo);
}

// The tables are ready before every test (see engine_state.h); kept for the
// helpers that build their own blocks.
inline void init_for_tests() { init_tables_once(); }

// The networks the engine evaluates with, which the network tests load.
inline NetworkSet* test_networks() { return &engine.eval.networks; }

// A zero-filled block of its own, freed with the owner.
struct TestBlock {
  ThreadData* td;
  TestBlock() : td(alloc_thread_data(0)) {
    init_for_tests();
    td->tt = &engine.tt;
    td->eval_state = &engine.eval;
    td->ctx = &engine.search;
  }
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
    engine.shell_state.protocol = PROTOCOL_CONSOLE;
  }
};
